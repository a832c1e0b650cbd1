// The online-set page's widgets with synthetic mouse events: signals
// dragged into the member list, members dragged out, the selection's
// common values, and OK and Cancel through the opener. The page's picture
// needs a display (xvfb-run).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QHeaderView>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "config_dialogs/config_dialog_services.h"
#include "config_dialogs/online_sets/ui/online_member_list.h"
#include "config_dialogs/online_sets/ui/online_set_page.h"
#include "config_dialogs/sheet/ui/settings_sheet.h"
#include "core/acquisition/acq_locks.h"
#include "core/config/config_chunk.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/pickers/color_combo_box.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace {

using namespace korvex;
using config_dialogs::CAdrOnline50;
using config_dialogs::OnlineListMember;
namespace oi = config_dialogs::oi;

std::vector<uint8_t> set_bytes_of(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    return {b, b + n};
}

void mouse(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
           Qt::KeyboardModifiers mods = Qt::NoModifier, QWidget* over = nullptr) {
    // `over`: the widget whose coordinates `at` are in, when the events go
    // to the widget that holds the mouse.
    const QPoint global = (over ? over : target)->mapToGlobal(at);
    const QPoint local = target->mapFromGlobal(global);
    QMouseEvent event(type, local, global, button, held, mods);
    QApplication::sendEvent(target, &event);
}

class OnlineSetPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ResourceSource::instance().UseBuiltIn();
        config_dialogs::set_screen_size_source([] { return QSize(1280, 1024); });
        saved_settings_ = core::g_settings_block;
        std::memcpy(saved_modes_, core::g_window_display_mode, sizeof saved_modes_);
        std::memset(core::g_window_display_mode, 1, sizeof saved_modes_);
        core::g_signal_bin_default = 15;
        core::g_signal_reg_default = 100;
        core::g_address_display = 0;
        saved_config_ = core::g_project_config;
        saved_computed_ = core::g_computed_signals;
        config_ = std::make_unique<core::CProjectConfig>();
        core::g_project_config = config_.get();
        table_ = std::make_unique<core::CPseudoSignalTable>(config_->live());
        core::g_computed_signals = table_.get();
        core::ProjectConfigRecord& r = *config_->live();
        r.online_set_count = 2;
        for (int s = 0; s < 2; ++s) {
            std::snprintf(r.online_sets[size_t(s)].name, 50, "Fenster %d", s + 1);
            r.online_sets[size_t(s)].time_scale = 0.005f;
        }
        core::g_project_modified = 0;
    }
    void TearDown() override {
        page_.reset();
        config_->EndEdit(false);
        ui::set_dialog_script(nullptr);
        config_dialogs::set_screen_size_source(nullptr);
        core::g_computed_signals = saved_computed_;
        core::g_project_config = saved_config_;
        core::g_settings_block = saved_settings_;
        std::memcpy(core::g_window_display_mode, saved_modes_, sizeof saved_modes_);
        core::g_project_modified = 0;
    }
    // A used signal of the live record, a member of set 0 with those rows
    // when `top` is given.
    AddressRecord* Signal(const char* address, bool bit, int top = -1, int bottom = 0, uint32_t colour = 0) {
        core::ProjectConfigRecord& r = *config_->live();
        AddressRecord& rec = r.address_records[size_t(r.signal_count++)];
        std::strcpy(rec.address, address);
        std::strcpy(rec.symbol, address);
        rec.type = bit ? kAddrTypeBit : kAddrTypeWord;
        rec.reference_count = 1;
        rec.colours[0] = int32_t(colour);
        if (top >= 0) {
            rec.positions[0] = ++r.online_sets[0].member_count;
            rec.row_top[0] = int16_t(top);
            rec.row_bottom[0] = int16_t(bottom);
        }
        return &rec;
    }
    // The page alone on the working copy, shown.
    CAdrOnline50& Page() {
        config_->BeginEdit();
        page_ = std::make_unique<CAdrOnline50>(0);
        page_->resize(1000, 600);
        page_->show();
        page_->OnSetActive();
        QApplication::processEvents();
        return *page_;
    }
    config_dialogs::CAdrOnlineList& List() { return *page_->MemberList(); }
    QWidget* ListView() { return List().viewport(); }
    OnlineListMember* Member(const char* address) {
        for (OnlineListMember* m = List().GetFirstMember(); m; m = List().GetNextMember(m))
            if (std::strcmp(m->signal->address, address) == 0) return m;
        return nullptr;
    }
    // A point on a member's bracket, in the list's client coordinates.
    QPoint OnBracket(const OnlineListMember* m) {
        return {m->bracket_x, (m->top + m->bottom) / 2 - List().VerticalOffset()};
    }
    void Click(const OnlineListMember* m, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const QPoint at = OnBracket(m);
        mouse(ListView(), QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, mods);
        mouse(ListView(), QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, mods);
    }
    int Open(const core::SettingsSheetRequest& request) {
        config_->BeginEdit();
        const int result = dialogs_.RunSettingsSheet(request);
        config_->EndEdit(result == core::kIdOk);
        return result;
    }
    static core::SettingsSheetRequest OnePage() {
        core::SettingsSheetRequest request;
        request.caption_string_id = 83;
        request.pages = {core::ConfigPage::AdrOnline50};
        return request;
    }

    std::unique_ptr<core::CProjectConfig> config_;
    std::unique_ptr<core::CPseudoSignalTable> table_;
    std::unique_ptr<CAdrOnline50> page_;
    config_dialogs::CConfigDialogs dialogs_;
    core::SettingsBlock saved_settings_;
    uint8_t saved_modes_[core::kWindowCount];
    core::CProjectConfig* saved_config_ = nullptr;
    core::CPseudoSignalTable* saved_computed_ = nullptr;
};

TEST_F(OnlineSetPageTest, SignalsDroppedAboveTheFirstRowStartOnTheFirstGridRowOneGapApart) {
    Signal("E 1.0", true);
    Signal("E 1.1", true);
    Signal("MW 10", false);
    Page();
    auto* view = ui::find_control<QTableView>(page_.get(), oi::kSignalList);
    ASSERT_EQ(view->model()->rowCount(), 3);
    view->selectionModel()->select(QItemSelection(view->model()->index(0, 0), view->model()->index(1, 3)),
                                   QItemSelectionModel::ClearAndSelect);
    QWidget* from = view->viewport();
    const QPoint row0 = view->visualRect(view->model()->index(0, 0)).center();
    mouse(from, QEvent::MouseButtonPress, row0, Qt::LeftButton, Qt::LeftButton);
    mouse(from, QEvent::MouseMove, row0 + QPoint(0, 5), Qt::NoButton, Qt::LeftButton);
    mouse(from, QEvent::MouseMove, row0 + QPoint(0, 40), Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(page_->Dragging());
    // The signal list holds the mouse; the drop point lies over the member
    // list's header band.
    mouse(from, QEvent::MouseMove, {40, 5}, Qt::NoButton, Qt::LeftButton, {}, ListView());
    mouse(from, QEvent::MouseButtonRelease, {40, 5}, Qt::LeftButton, Qt::NoButton, {}, ListView());
    EXPECT_FALSE(page_->Dragging());
    ASSERT_EQ(List().GetMemberCount(), 2);
    const OnlineListMember* first = List().GetFirstMember();
    const OnlineListMember* second = List().GetNextMember(first);
    const int gap = 5;
    EXPECT_EQ(first->top, config_dialogs::kMemberHeaderBand + gap);  // the first grid row
    EXPECT_EQ(second->top, first->bottom + gap);
    EXPECT_STREQ(first->signal->address, "E 1.0");
    EXPECT_EQ(view->model()->rowCount(), 1);
    // Written into the working copy in stored form.
    EXPECT_EQ(first->signal->row_top[0], gap);
    EXPECT_EQ(first->signal->positions[0], 1);
    EXPECT_EQ(second->signal->positions[0], 2);
}

TEST_F(OnlineSetPageTest, MembersDraggedOutAreRemovedAndDroppedInsideGoToTheFirstLane) {
    Signal("MW 10", false, 5, 90);
    Signal("MW 12", false, 200, 285);
    Page();
    OnlineListMember* b = Member("MW 12");
    ASSERT_NE(b, nullptr);
    b->bracket_x = 30;  // a lane of its own
    const int top = b->top, bottom = b->bottom;
    mouse(ListView(), QEvent::MouseButtonPress, OnBracket(b), Qt::LeftButton, Qt::LeftButton);
    mouse(ListView(), QEvent::MouseMove, {30, -40}, Qt::NoButton, Qt::LeftButton);
    ASSERT_TRUE(page_->Dragging());
    EXPECT_TRUE(List().HideSelection());
    mouse(ListView(), QEvent::MouseMove, {30, 120}, Qt::NoButton, Qt::LeftButton);
    mouse(ListView(), QEvent::MouseButtonRelease, {30, 120}, Qt::LeftButton, Qt::NoButton);
    b = Member("MW 12");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->bracket_x, 10);
    EXPECT_EQ(b->top, top);
    EXPECT_EQ(b->bottom, bottom);
    EXPECT_FALSE(List().HideSelection());

    OnlineListMember* a = Member("MW 10");
    mouse(ListView(), QEvent::MouseButtonPress, OnBracket(a), Qt::LeftButton, Qt::LeftButton);
    const QPoint outside(ListView()->width() + 60, 30);
    mouse(ListView(), QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton);
    mouse(ListView(), QEvent::MouseButtonRelease, outside, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(Member("MW 10"), nullptr);
    EXPECT_EQ(List().GetMemberCount(), 1);
    EXPECT_EQ(config_->edited()->address_records[0].positions[0], 0);
    auto* view = ui::find_control<QTableView>(page_.get(), oi::kSignalList);
    ASSERT_EQ(view->model()->rowCount(), 1);
    EXPECT_EQ(view->model()->index(0, 0).data().toString(), "MW 10");
}

TEST_F(OnlineSetPageTest, MixedColoursShowNoColourAndABitMemberDisablesTheHeight) {
    Signal("MW 10", false, 5, 90, 0x0000FF);
    Signal("MW 12", false, 100, 185, 0xFF0000);
    Signal("E 1.0", true, 200, 215, 0xFF0000);
    Page();
    auto* colour = ui::find_control<ui::CColorComboBox>(page_.get(), oi::kColourBox);
    QWidget* height = ui::find_control(page_.get(), oi::kHeightField);
    QWidget* height_spin = ui::find_control(page_.get(), oi::kHeightSpin);
    auto* row = ui::find_control<QLineEdit>(page_.get(), oi::kRowField);
    Click(Member("MW 10"));
    EXPECT_EQ(colour->blank, 0);
    EXPECT_EQ(colour->GetSelectedColor(), 0x0000FFu);
    EXPECT_EQ(row->text(), "0");  // the first grid row
    Click(Member("MW 12"), Qt::ControlModifier);
    EXPECT_EQ(colour->blank, 1);  // two colours: none shown
    EXPECT_TRUE(row->text().isEmpty());
    EXPECT_TRUE(height->isEnabled());
    Click(Member("E 1.0"), Qt::ControlModifier);
    EXPECT_FALSE(height->isEnabled());
    EXPECT_FALSE(height_spin->isEnabled());
    Click(Member("MW 12"));
    EXPECT_TRUE(height->isEnabled());
    EXPECT_EQ(colour->blank, 0);
    // The box's colour goes to the selected members.
    colour->SelectColor(0x008000);
    Q_EMIT colour->activated(colour->currentIndex());
    EXPECT_EQ(Member("MW 12")->colour, 0x008000u);
    EXPECT_EQ(config_->edited()->address_records[1].colours[0], 0x008000);
    EXPECT_EQ(Member("MW 10")->colour, 0x0000FFu);
}

TEST_F(OnlineSetPageTest, AfterOkThePositionsFollowTheVerticalOrderWithoutComputedSignals) {
    Signal("MW 10", false, 200, 285);
    Signal("MW 12", false, 5, 90);
    ASSERT_EQ(table_->Add("Summe", nullptr, 0, -1), -1);  // a formula needs an expression
    ASSERT_EQ(table_->Add("Trigger 1", nullptr, 0, 0), 0);
    AddressRecord* x = table_->GetTypeFlags(0);
    x->positions[0] = 1;
    x->row_top[0] = 100;
    x->row_bottom[0] = 115;
    ui::set_dialog_script([](QDialog& dialog) {
        auto& sheet = static_cast<config_dialogs::CAdress&>(dialog);
        sheet.show();
        QApplication::processEvents();
        return sheet.PressButton(ui::kIdOk);
    });
    EXPECT_EQ(Open(OnePage()), core::kIdOk);
    const core::ProjectConfigRecord& live = *config_->live();
    EXPECT_EQ(live.address_records[1].positions[0], 1);  // MW 12, at the top
    EXPECT_EQ(live.address_records[0].positions[0], 2);
    EXPECT_EQ(x->positions[0], 1);
    EXPECT_EQ(live.address_records[1].row_top[0], 5);
    EXPECT_EQ(x->row_top[0], 105);  // snapped onto the grid, written live
}

TEST_F(OnlineSetPageTest, CancelThroughTheOpenerLeavesTheLiveRecordAndTheDisplayModes) {
    Signal("MW 10", false, 5, 90);
    Signal("MW 12", false);
    ASSERT_EQ(table_->Add("Trigger 1", nullptr, 0, 0), 0);
    config_->live()->triggers[0].page_values[0] = 1;
    table_->GetTypeFlags(0)->positions[0] = 1;
    table_->GetTypeFlags(0)->row_top[0] = 100;
    table_->GetTypeFlags(0)->row_bottom[0] = 115;
    const auto records = set_bytes_of(config_->live()->address_records.data(), sizeof(AddressRecord) * 3);
    const std::string name = config_->live()->online_sets[0].name;
    const auto modes = set_bytes_of(core::g_window_display_mode, core::kWindowCount);
    std::vector<uint8_t> computed(table_->Serialize(nullptr));
    table_->Serialize(computed.data());
    ui::test::ScriptedUser user;
    user.Answer(6);
    ui::set_dialog_script([](QDialog& dialog) {
        auto& sheet = static_cast<config_dialogs::CAdress&>(dialog);
        sheet.show();
        QApplication::processEvents();
        QWidget* page = sheet.GetActivePage();
        for (int id : {oi::kText, oi::kAddAll, oi::kStackRows, oi::kDefaultHeights, oi::kDeleteSet})
            ui::find_control<QAbstractButton>(page, id)->click();
        return sheet.PressButton(ui::kIdCancel);
    });
    EXPECT_EQ(Open(OnePage()), core::kIdCancel);
    EXPECT_EQ(user.Seen().size(), 1u);  // the question before the delete
    EXPECT_EQ(set_bytes_of(config_->live()->address_records.data(), sizeof(AddressRecord) * 3), records);
    EXPECT_EQ(config_->live()->online_set_count, 2);
    EXPECT_EQ(config_->live()->online_sets[0].name, name);
    EXPECT_EQ(set_bytes_of(core::g_window_display_mode, core::kWindowCount), modes);
    std::vector<uint8_t> after(table_->Serialize(nullptr));
    table_->Serialize(after.data());
    EXPECT_EQ(after, computed);
}

TEST_F(OnlineSetPageTest, OkWritesTheStagedDisplayModeAndTheSetList) {
    Signal("MW 10", false, 5, 90);
    ui::set_dialog_script([](QDialog& dialog) {
        auto& sheet = static_cast<config_dialogs::CAdress&>(dialog);
        sheet.show();
        QApplication::processEvents();
        ui::find_control<QAbstractButton>(sheet.GetActivePage(), oi::kText)->click();
        return sheet.PressButton(ui::kIdOk);
    });
    EXPECT_EQ(Open(OnePage()), core::kIdOk);
    EXPECT_EQ(core::g_window_display_mode[0], 2);
    EXPECT_EQ(core::g_window_display_mode[1], 1);
    EXPECT_EQ(core::g_project_modified, 1);
}

TEST_F(OnlineSetPageTest, EnterOnTheSheetAddsTheSelectedSignals) {
    Signal("MW 10", false);
    Signal("MW 12", false);
    int members = -1, offered = -1;
    ui::set_dialog_script([&](QDialog& dialog) {
        auto& sheet = static_cast<config_dialogs::CAdress&>(dialog);
        sheet.show();
        sheet.SetActivePage(1);
        QApplication::processEvents();
        sheet.RunCommand(ui::kIdOk);  // Enter inside the page
        auto* page = static_cast<CAdrOnline50*>(sheet.GetActivePage());
        members = page->MemberList()->GetMemberCount();
        offered = int(page->Model().Offered().size());
        return sheet.PressButton(ui::kIdCancel);
    });
    core::SettingsSheetRequest request;
    request.caption_string_id = 32;
    request.pages = {core::ConfigPage::AdrRecordMode50, core::ConfigPage::AdrOnline50};
    EXPECT_EQ(Open(request), core::kIdCancel);
    EXPECT_EQ(members, 1);
    EXPECT_EQ(offered, 1);
    EXPECT_EQ(config_->live()->address_records[0].positions[0], 0);
}

TEST_F(OnlineSetPageTest, TipsHelpHeaderSortAndColumnWidths) {
    Signal("MW 10", false, 5, 90);
    AddressRecord* b = Signal("MW 12", false, 100, 185);
    std::strcpy(b->symbol, "Druck");
    core::address_set_comment(*b, "Kessel");
    std::strcpy(Signal("MW 14", false)->symbol, "aaa");
    Page();
    // One tool per member, 2222 on, over its label.
    const auto& tips = page_->Tips();
    ASSERT_EQ(tips.size(), 2u);
    EXPECT_EQ(tips[0].id, 2222);
    EXPECT_EQ(tips[1].id, 2223);
    EXPECT_EQ(tips[0].text, "MW 10\r\n");  // the symbol equals the address
    EXPECT_EQ(tips[1].text, "MW 12 [Druck]\r\nKessel\r\n");
    const OnlineListMember* m = Member("MW 12");
    EXPECT_TRUE(tips[1].rect.contains(QPoint(m->label_box.left + 2, (m->label_box.top + m->label_box.bottom) / 2)));

    // Help: the table's popups, the page's topic for the others.
    const std::pair<int, uint32_t> help[] = {{1071, 0x10044}, {1110, 0x10045}, {1106, 0x10054}, {1109, 0x10054},
                                             {1103, 0x10057}, {1095, 0x10043}, {1262, 0x10048}, {1000, 0}, {1041, 0}};
    for (auto [id, topic] : help) {
        QWidget* w = ui::find_control(page_.get(), id);
        ASSERT_NE(w, nullptr) << id;
        EXPECT_EQ(page_->GetHelpIdAt(w->mapToGlobal(w->rect().center())), topic) << id;
    }

    // A click on the set list's header sorts the signal list by that column.
    auto* sets = ui::find_control<QTreeWidget>(page_.get(), oi::kSetList);
    Q_EMIT sets->header()->sectionClicked(1);
    EXPECT_EQ(page_->Model().SortColumn(), 1);

    // Column widths are kept per user.
    auto* view = ui::find_control<QTableView>(page_.get(), oi::kSignalList);
    view->setColumnWidth(2, 77);
    List().SetColumnWidth(0, 55);
    page_->OnKillActive();
    EXPECT_EQ(config_dialogs::load_column_widths(oi::kSignalWidthsValue, 4)[2], 77);
    EXPECT_EQ(config_dialogs::load_column_widths(oi::kMemberWidthsValue, 2)[0], 55);
}

// The page with members, for people to look at.
class XvfbOnlineSetPage : public OnlineSetPageTest {};

TEST_F(XvfbOnlineSetPage, PageWithMembersForReview) {
    if (!qEnvironmentVariableIsSet("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    Signal("E 1.0", true, 5, 20, 0x0000FF);
    Signal("E 1.1", true, 25, 40, 0x008000);
    Signal("MW 10", false, 45, 130, 0xFF0000);
    Signal("MW 12", false, 60, 145, 0x800080);
    Signal("MD 20", false);
    Signal("A 4.0", true);
    CAdrOnline50& page = Page();
    Click(Member("MW 10"));
    Click(Member("MW 12"), Qt::ControlModifier);
    QApplication::processEvents();
    ui::test::save_screen(&page, "online_set_page");
}

// Opened, closed with a click on Cancel and opened again in its sheet on
// the screen: the columns show their headings whole, as shares of the lists'
// widths. Widths an earlier version stored before the page was laid out
// (too narrow to read) are not taken.
TEST_F(XvfbOnlineSetPage, ReopenedPageShowsEveryColumnWhole) {
    if (!qEnvironmentVariableIsSet("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    config_dialogs::save_column_widths(oi::kSignalWidthsValue, {27, 27, 35, 65});
    config_dialogs::save_column_widths(oi::kMemberWidthsValue, {30, 70});
    Signal("E 1.0", true, 5, 20, 0x0000FF);
    std::strcpy(Signal("MW 10", false, 45, 130, 0xFF0000)->symbol, "Kesseldruck");
    AddressRecord* valve = Signal("MW 12", false);
    std::strcpy(valve->symbol, "Ventilstellung");
    core::address_set_comment(*valve, "Ventil vor dem Kessel");
    std::vector<std::string> clipped;
    for (int opening = 1; opening <= 2; ++opening) {
        ui::set_dialog_script([&, opening](QDialog& dialog) {
            auto& sheet = static_cast<config_dialogs::CAdress&>(dialog);
            sheet.show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&sheet));
            QApplication::processEvents();  // the posted relayout to the sheet's page size
            auto* page = static_cast<CAdrOnline50*>(sheet.GetActivePage());
            auto* view = ui::find_control<QTableView>(page, oi::kSignalList);
            for (int c = 0; c < 4; ++c) {
                const QString heading = view->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
                if (view->columnWidth(c) < view->fontMetrics().horizontalAdvance(heading) + 8 ||
                    view->columnWidth(c) < view->viewport()->width() / 5)
                    clipped.push_back(std::to_string(opening) + ": signal column " + std::to_string(c) + " " +
                                      std::to_string(view->columnWidth(c)));
            }
            config_dialogs::CAdrOnlineList& members = *page->MemberList();
            for (int c = 0; c < 2; ++c)
                if (members.ColumnWidth(c) < members.viewport()->width() / 4)
                    clipped.push_back(std::to_string(opening) + ": member column " + std::to_string(c) + " " +
                                      std::to_string(members.ColumnWidth(c)));
            if (opening == 2) ui::test::save_screen(&sheet, "online_set_page_reopened");
            auto* cancel = ui::find_control<QAbstractButton>(&sheet, ui::kIdCancel);
            QTest::mouseClick(cancel, Qt::LeftButton);
            return sheet.result();
        });
        EXPECT_EQ(Open(OnePage()), core::kIdCancel);
    }
    EXPECT_TRUE(clipped.empty()) << ::testing::PrintToString(clipped);
    // What the hides stored is readable too.
    const std::vector<int> stored = config_dialogs::load_column_widths(oi::kSignalWidthsValue, 4);
    ASSERT_EQ(stored.size(), 4u);
    for (int w : stored) EXPECT_GT(w, 65);
}

}  // namespace
