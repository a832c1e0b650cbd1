// The trigger page's widgets over its model: read-only while a recording
// runs, and a picture of the page for review.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTreeWidget>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "config_dialogs/triggers/ui/adr_trigger_list.h"
#include "config_dialogs/triggers/ui/condition_value_dialogs.h"
#include "config_dialogs/triggers/ui/trigger_page.h"
#include "core/config/config_chunk.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "trigger_page_fixture.h"
#include "core/services.h"
#include "platform/message_box.h"
#include "ui/message_box.h"
#include "platform/registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/help_service.h"
#include "ui/menus/menu_bridge.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::config_dialogs;
namespace core = korvex::core;
namespace ui = korvex::ui;

// Every control the page enables or disables by its rules.
constexpr int kEditing[] = {1096, 1269, 1071, 1111, 1112, 1272, 1270, 1271, 1278, 1063, 1049, 1083, 1061, 1064,
                            1048, 1041, 1051, 1065, 1052, 1043, 1053, 1062};

class TriggerPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ResourceSource::instance().UseBuiltIn();
        core::ProjectConfigRecord& r = *config_->edited();
        const char* addresses[] = {"MW 10", "E 1.0", "MD 20", "A 4.1"};
        for (int i = 0; i < 4; ++i) {
            trigger_test::make_signal(r.address_records[size_t(i)], &slot_, addresses[i], i % 2 ? kAddrTypeBit : kAddrTypeWord);
            std::snprintf(r.address_records[size_t(i)].symbol, 40, "Signal_%d", i);
            ++r.signal_count;
        }
        r.trigger_count = 2;
        std::strcpy(r.triggers[0].name, "Übertemperatur");
        std::strcpy(r.triggers[1].name, "Druckabfall");
        std::strcpy(r.triggers[0].comment, "Kessel 2 über 90 °C");
        r.triggers[0].actions.action_flags = 0x0001 | 0x2000;
        r.triggers[0].page_values[0] = 1;
        r.triggers[0].page_values[1] = 1;
        auto cell = [&](int s, int row, char op, int position, int value) {
            TriggerCell& c = r.address_records[size_t(s)].cells[0][row];
            c.op = op, c.kept = uint16_t(position), c.compare_value = value;
        };
        cell(0, 0, '>', 0, 90);
        cell(2, 1, '<', 0, 5);
        cell(1, 1, '=', 1, 1);
    }
    void TearDown() override {
        ui::menus::MenuBridge::SetPopupRunner(nullptr);
        ui::set_dialog_script(nullptr);
        ui::set_help_service(nullptr);
    }
    std::unique_ptr<CAdrTrigger50> Open(int w, int h) {
        auto page = std::make_unique<CAdrTrigger50>();
        page->resize(w, h);
        page->show();
        page->OnSetActive();
        QApplication::processEvents();
        return page;
    }

    trigger_test::EditedStore store_;
    SoftDriverSlot& slot_ = store_.slot;
    std::unique_ptr<core::CProjectConfig>& config_ = store_.config;
};

TEST_F(TriggerPageTest, EveryEditingControlIsDisabledDuringARecording) {
    for (uint8_t state : {0, 1, 2, 3, 4}) {
        SCOPED_TRACE(int(state));
        core::g_recording_state = state;
        auto page = Open(1000, 640);
        const bool editable = state == 0 || state == 4;
        // Stop and start: both time rows follow the start/stop rule when editable.
        for (int id : kEditing) {
            const bool post_of_start_trigger = id == 1052 || id == 1043 || id == 1053 || id == 1062;
            EXPECT_EQ(ui::find_control(page.get(), id)->isEnabled(), editable && !post_of_start_trigger) << id;
        }
        EXPECT_EQ(ui::find_control<CAdrTriggerList>(page.get(), 1017)->isEnabled(), editable);
        EXPECT_TRUE(ui::find_control(page.get(), 1268)->isEnabled());
    }
}

TEST_F(TriggerPageTest, PageShowsTheCurrentTriggerAndItsConditions) {
    auto page = Open(1000, 640);
    auto* list = ui::find_control<QListWidget>(page.get(), 1096);
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), "Übertemperatur");
    const ConditionGridModel& grid = page->Model().Grid();
    EXPECT_EQ(grid.SingleCount(), 1);
    EXPECT_EQ(grid.GroupCount(), 2);
    EXPECT_EQ(grid.GroupSize(0), 2);
    // A switch stores the grid and shows the other trigger.
    list->setCurrentRow(1);
    EXPECT_EQ(page->Model().Current(), 1);
    EXPECT_EQ(page->Model().Grid().GetConditionCount(), 0);
    EXPECT_EQ(config_->edited()->triggers[0].page_values[0], 1);
}

// The screen point at the middle of a grid slot.
QPoint centre_of(const CAdrTriggerList& grid, const GridRect& r) {
    return grid.viewport()->mapToGlobal(QPoint((r.left + r.right) / 2 - grid.ScrollX(), (r.top + r.bottom) / 2 - grid.ScrollY()));
}

// Value dialogs answered with OK as they open.
void accept_value_dialogs() {
    ui::set_dialog_script([](QDialog& d) {
        if (auto* reg = dynamic_cast<CTriggerRegValue*>(&d)) reg->SetValueText("7");
        d.accept();
        return d.result();
    });
}

using Drag = CAdrTrigger50::DragFrom;

TEST_F(TriggerPageTest, DragsMoveDeleteAndAddConditionsAndEveryReleaseStores) {
    auto page = Open(1000, 640);
    auto* grid = ui::find_control<CAdrTriggerList>(page.get(), 1017);
    auto* list = ui::find_control<QTreeWidget>(page.get(), 1269);
    ConditionGridModel& m = page->Model().Grid();
    core::ProjectConfigRecord& r = *config_->edited();
    ASSERT_EQ(m.SingleCount(), 1);
    ASSERT_EQ(m.GroupSize(0), 2);

    // The single entry dragged out of the grid goes, and the cells follow.
    m.Select(kHitSingle, -1, 0);
    page->BeginDrag(Drag::Grid, centre_of(*grid, m.GetSingleRect(0)));
    EXPECT_EQ(page->Dragging(), Drag::Grid);
    page->OnLButtonUp(list->mapToGlobal(QPoint(5, 5)));
    EXPECT_EQ(page->Dragging(), Drag::None);
    EXPECT_EQ(m.SingleCount(), 0);
    EXPECT_EQ(r.triggers[0].page_values[0], 0);
    EXPECT_EQ(r.address_records[0].cells[0][0].op, kTriggerOpUnused);
    EXPECT_EQ(r.address_records[2].cells[0][0].op, '<');  // the AND row moved up

    // A group entry dropped on the empty single slot becomes a single.
    m.Select(kHitGroup, 0, 1);
    page->BeginDrag(Drag::Grid, centre_of(*grid, m.GetGroupEntryRect(0, 1)));
    page->OnLButtonUp(centre_of(*grid, m.GetSingleRect(0)));
    EXPECT_EQ(m.SingleCount(), 1);
    EXPECT_EQ(m.GroupSize(0), 1);
    EXPECT_EQ(r.triggers[0].page_values[0], 1);

    // A list signal dropped on the empty last group makes a new group;
    // dropped beside the grid it adds nothing.
    accept_value_dialogs();
    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    page->BeginDrag(Drag::Signals, list->mapToGlobal(QPoint(5, 5)));
    page->OnLButtonUp(list->mapToGlobal(QPoint(10, 10)));
    EXPECT_EQ(m.GetConditionCount(), 2);
    page->BeginDrag(Drag::Signals, list->mapToGlobal(QPoint(5, 5)));
    page->OnLButtonUp(centre_of(*grid, m.GetGroupEntryRect(1, 0)));
    EXPECT_EQ(m.GroupCount(), 3);
    EXPECT_EQ(m.GroupSize(1), 1);
    EXPECT_EQ(r.triggers[0].page_values[1], 2);

    // The same by the mouse: pressed on a list row, moved, released.
    const QRect row = list->visualItemRect(list->topLevelItem(1));
    auto send = [](QWidget* to, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, to->mapToGlobal(local), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      buttons, Qt::NoModifier);
        QApplication::sendEvent(to, &e);
    };
    send(list->viewport(), QEvent::MouseButtonPress, row.center(), Qt::LeftButton);
    send(list->viewport(), QEvent::MouseMove, row.center() + QPoint(30, 0), Qt::LeftButton);
    EXPECT_EQ(page->Dragging(), Drag::Signals);
    const QPoint target = page->mapFromGlobal(centre_of(*grid, m.GetSingleRect(1)));
    send(page.get(), QEvent::MouseButtonRelease, target, Qt::NoButton);
    EXPECT_EQ(page->Dragging(), Drag::None);
    EXPECT_EQ(m.SingleCount(), 2);
    EXPECT_EQ(r.triggers[0].page_values[0], 2);
}

TEST_F(TriggerPageTest, DragTextsAndTipsNameTheSignalAsTheDisplayModeSays) {
    AddressRecord s{};
    std::strcpy(s.address, "MW 10");
    SoftDriverSlot driver{};
    std::strcpy(driver.name, "brisel_1");
    s.driver = &driver;
    char comment[] = "Kesseldruck";
    struct Case {
        const char* symbol;
        bool with_comment;
        int mode;
        const char* drag;
    } cases[] = {
        {"", false, 1, "   (MW 10 )"},          {"MW 10", false, 1, "MW 10"},
        {"Druck", false, 0, "MW 10   (Druck )"}, {"MW 10", false, 0, "MW 10"},
        {"Druck", true, 2, "Kesseldruck   (MW 10 )"}, {"Druck", false, 2, "MW 10"},
    };
    for (const Case& c : cases) {
        std::strcpy(s.symbol, c.symbol);
        s.comment = c.with_comment ? comment : nullptr;
        EXPECT_EQ(drag_text(s, c.mode), c.drag) << c.symbol << " " << c.mode;
    }
    std::strcpy(s.symbol, "");
    EXPECT_EQ(condition_tip_text(s), "MW 10 []\r\nbrisel_1");
    std::strcpy(s.symbol, "MW 10");
    s.comment = comment;
    EXPECT_EQ(condition_tip_text(s), "MW 10\r\nKesseldruck\r\nbrisel_1");

    // On the page: one tip per condition, from 2222, over its box.
    auto page = Open(1000, 640);
    ConditionGridModel& m = page->Model().Grid();
    const auto& tips = page->ConditionTips();
    ASSERT_EQ(tips.size(), 3u);
    EXPECT_EQ(tips[0].id, 2222);
    EXPECT_EQ(tips[2].id, 2224);
    EXPECT_EQ(tips[0].box, m.GetSingleRect(0));
    EXPECT_EQ(tips[0].text, "MW 10 [Signal_0]\r\nfake_1");
    EXPECT_EQ(tips[2].box, m.GetGroupEntryRect(0, 1));
    // The image shows the name from (5, 5) on a 300 x 50 field.
    m.Select(kHitSingle, -1, 0);
    const QImage image = page->DragImage(Drag::Grid).toImage();
    ASSERT_EQ(image.size(), QSize(300, 50));
    const QRgb field = image.pixel(299, 49);
    int inked_left = 300;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 300; ++x)
            if (image.pixel(x, y) != field) inked_left = std::min(inked_left, x);
    EXPECT_GE(inked_left, 5);
    EXPECT_LT(inked_left, 12);
    m.Select(kHitSingle, -1, 1);  // the empty slot: no signal, no text
    const QImage empty = page->DragImage(Drag::Grid).toImage();
    EXPECT_EQ(empty.pixel(10, 12), empty.pixel(299, 49));
}

TEST_F(TriggerPageTest, ContextMenusDeleteKeyHelpAndColumnWidths) {
    platform::Registry::instance().delete_value(core::kSettingsKey, "AdrTriggerHeaderWidth50");
    struct RecordingHelp : ui::HelpService {
        std::vector<std::pair<uint32_t, int>> calls;
        void WinHelp(uint32_t data, int command) override { calls.push_back({data, command}); }
    } help;
    ui::set_help_service(&help);
    std::vector<std::vector<QString>> menus;
    std::vector<QString> choices;
    ui::menus::MenuBridge::SetPopupRunner([&](QMenu& menu, const QPoint&) -> QAction* {
        std::vector<QString> texts;
        QAction* chosen = nullptr;
        for (QAction* a : menu.actions()) {
            if (a->isSeparator()) continue;
            texts.push_back(a->text() + (a->isEnabled() ? "" : " (grey)"));
            if (!choices.empty() && a->text() == choices.front()) chosen = a;
        }
        menus.push_back(texts);
        if (!choices.empty()) choices.erase(choices.begin());
        return chosen;
    });
    auto page = Open(1000, 640);
    auto* triggers = ui::find_control<QListWidget>(page.get(), 1096);
    auto* grid = ui::find_control<CAdrTriggerList>(page.get(), 1017);
    const QString new_text = ui::find_control<QAbstractButton>(page.get(), 1071)->text();
    const QString delete_text = ui::find_control<QAbstractButton>(page.get(), 1111)->text();
    const QPoint on_list = triggers->mapToGlobal(QPoint(10, 10));

    // Copy, then Paste (grey until something is copied).
    choices = {"Kopieren"};
    page->OnContextMenu(on_list);
    choices = {"Einfügen"};
    page->OnContextMenu(on_list);
    ASSERT_EQ(menus.size(), 2u);
    EXPECT_EQ(menus[0], (std::vector<QString>{new_text, "Kopieren", "Einfügen (grey)", delete_text, "Umbenennen"}));
    EXPECT_EQ(menus[1][2], "Einfügen");
    ASSERT_EQ(config_->edited()->trigger_count, 3);
    EXPECT_STREQ(config_->edited()->triggers[2].name, "Kopie von Übertemperatur");
    EXPECT_EQ(triggers->count(), 3);

    // Delete on a grid entry removes it and stores; the tips follow.
    ConditionGridModel& m = page->Model().Grid();
    ASSERT_EQ(m.GetConditionCount(), 3);  // the pasted trigger's conditions
    choices = {"Löschen"};
    page->OnContextMenu(centre_of(*grid, m.GetGroupEntryRect(0, 0)));
    EXPECT_EQ(menus.back(), std::vector<QString>{"Löschen"});
    EXPECT_EQ(m.GetConditionCount(), 2);
    EXPECT_EQ(page->ConditionTips().size(), 2u);
    EXPECT_EQ(config_->edited()->address_records[2].cells[2][1].op, kTriggerOpUnused);

    // Del in the trigger list asks and deletes the current trigger.
    int asked = 0;
    platform::set_message_box_hook([&](const std::string&, const std::string&, int, int) { return ++asked, 6; });
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(triggers, &del);
    // The Qt box again, which the tests after this one play the user on.
    ui::install_qt_message_box();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(config_->edited()->trigger_count, 2);

    // "Direkthilfe" where a control has a topic, none on the comment.
    menus.clear();
    choices = {"Direkthilfe"};
    page->OnContextMenu(ui::find_control(page.get(), 1061)->mapToGlobal(QPoint(3, 3)));
    page->OnContextMenu(ui::find_control(page.get(), 1063)->mapToGlobal(QPoint(3, 3)));
    EXPECT_EQ(menus.size(), 1u);
    EXPECT_EQ(help.calls, (std::vector<std::pair<uint32_t, int>>{{0x10076, core::kHelpContextPopup}}));
    EXPECT_EQ(page->GetControlHelpId(ui::find_control(page.get(), 1062)->mapToGlobal(QPoint(2, 2))), 0x10078u);

    // The signal list's widths are kept for the next page.
    auto* list = ui::find_control<QTreeWidget>(page.get(), 1269);
    const int client = list->viewport()->width();
    EXPECT_EQ(list->columnWidth(0), client * 27 / 100);
    list->setColumnWidth(1, 77);
    page->OnKillActive();
    auto again = Open(800, 600);
    EXPECT_EQ(ui::find_control<QTreeWidget>(again.get(), 1269)->columnWidth(1), 77);
}

bool page_under_xvfb() { return std::getenv("KORVEX_XVFB") != nullptr; }

class XvfbTriggerPage : public TriggerPageTest {};

TEST_F(XvfbTriggerPage, PageForReview) {
    if (!page_under_xvfb()) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    for (int w : {1140, 960, 780}) {
        auto page = Open(w, 620);
        ui::test::save_screen(page.get(), "trigger_page_" + std::to_string(w));
        const QRect list = ui::find_control(page.get(), 1096)->geometry();
        for (int id : {1269, 1017, 1063, 1071})
            EXPECT_FALSE(list.intersects(ui::find_control(page.get(), id)->geometry())) << id;
    }
}

}  // namespace
