// The trigger-event and analogue-value search dialogs offscreen, over a
// folder of signal files in real slots: the search that goes on into the
// other files and shows the file with the hit, the messages of a search
// without result, the value read through the signal's driver, and the
// services that open the dialogs.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cstring>
#include <memory>

#include "analysis/search/ui/search_dialogs.h"
#include "analysis/search/ui/search_resources.h"
#include "analysis/search/marker_choice.h"
#include "analysis/search/time_entry.h"
#include "analysis/search/ui/search_services.h"
#include "core/config/language_library.h"
#include "core/config/project_config.h"
#include "korvex/abi.h"
#include "language_resources.h"
#include "search_test_support.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

using namespace korvex::analysis;
using namespace korvex::analysis::search_res;
using namespace search_test;
using korvex::ui::find_control;

namespace {

void Click(QWidget* dialog, int id) {
    auto* b = find_control<QAbstractButton>(dialog, id);
    ASSERT_NE(b, nullptr) << id;
    b->click();
}

class SearchDialogs : public GermanSearchFolderTest {
protected:
    // The messages shown, in German.
    std::vector<std::string> Messages() const { return messages_; }
};

TEST_F(SearchDialogs, TriggerEventInTheThirdFileIsFoundAndItsFileShown) {
    kc::ProjectConfigRecord& live = *kc::g_project_config->live();
    live.trigger_count = 3;
    for (int i = 0; i < 3; ++i) std::snprintf(live.triggers[size_t(i)].name, 50, "Trigger %c", 'A' + i);
    kc::g_search_direction = kSearchBackward;

    CTriggerSearchDlg dialog(0);
    auto* list = find_control<QComboBox>(&dialog, kIdTriggerList);
    ASSERT_EQ(list->count(), 4);
    EXPECT_EQ(list->itemText(0).toStdString(), "Alle Trigger");
    EXPECT_EQ(list->itemText(3).toStdString(), "Trigger C");
    EXPECT_TRUE(find_control<QRadioButton>(&dialog, kIdBackward)->isChecked());
    EXPECT_TRUE(find_control<QProgressBar>(&dialog, kIdProgress)->isHidden());
    dialog.show();
    list->setCurrentIndex(3);
    Click(&dialog, kIdForward);
    EXPECT_EQ(kc::g_search_direction, kSearchForward);
    Click(&dialog, kIdOtherFiles);
    korvex::ui::test::save_screen(&dialog, "trigger_search");
    Click(&dialog, kIdTriggerSearch);

    // The window's file, then the other files in order of their start (the
    // older version passed over), each made active and searched without
    // moving the window; then the window's new file once more.
    std::vector<std::string> searched;
    for (const SearchCall& c : window_.calls) {
        EXPECT_EQ(c.argument, 2) << c.file;
        EXPECT_TRUE(c.active) << c.file;
        searched.push_back(c.file + (c.slot_arg < 0 ? " (window)" : ""));
    }
    EXPECT_EQ(searched, (std::vector<std::string>{"m_shown.sps (window)", "n_equal.sps", "b_open.sps",
                                                  "d_events.sps", "d_events.sps (window)"}));
    // The hit's file is shown before the searched one goes, so the search
    // never stands without a window.
    EXPECT_EQ(frame_.calls, (std::vector<std::string>{"open d_events.sps", "close m_shown.sps"}));
    EXPECT_EQ(ShownFile(), "d_events.sps");
    EXPECT_EQ(window_.positions.back(), 19999);  // just before the new file's start
    EXPECT_EQ(OpenSlots(), 2);                     // it and the file open elsewhere
    EXPECT_TRUE(kc::signal_slot_is_valid(other_slot_));
    auto* bar = find_control<QProgressBar>(&dialog, kIdProgress);
    EXPECT_EQ(bar->maximum(), 7);
    EXPECT_EQ(bar->value(), 5);  // the step began at the older version, the fifth file
    EXPECT_TRUE(Messages().empty());
    EXPECT_FALSE(dialog.Busy());
}

TEST_F(SearchDialogs, TriggerSearchWithoutEventSaysSoAndKeepsTheWindowsFile) {
    kc::g_search_direction = kSearchBackward;
    CTriggerSearchDlg dialog(0);
    dialog.show();
    Click(&dialog, kIdOtherFiles);
    Click(&dialog, kIdTriggerSearch);
    ASSERT_EQ(window_.calls.size(), 2u);  // the window's file, then a_early
    EXPECT_EQ(window_.calls[0].argument, -1);
    EXPECT_EQ(window_.calls[1].file, "a_early.sps");
    ASSERT_EQ(Messages().size(), 1u);
    // The other files were searched too: the message names their folder.
    EXPECT_EQ(Messages()[0], "Es wurde kein Triggerereignis gefunden, auch nicht in den anderen Signaldateien des Ordners " +
                                 folder_.string() + ".");
    EXPECT_TRUE(frame_.calls.empty());
    EXPECT_EQ(kc::signal_slot_active(), window_.state.displayed_slot);
    EXPECT_EQ(ShownFile(), "m_shown.sps");
    EXPECT_EQ(OpenSlots(), 2);
    EXPECT_TRUE(find_control<QProgressBar>(&dialog, kIdProgress)->isHidden());
}

TEST_F(SearchDialogs, AnalogueValueIsReadByTheDriverAndReportedWithAPoint) {
    // A signal as a project holds it: checked by the driver (a bit address
    // split off its byte) in the driver's default format.
    auto record = [this](const char* address, const char* symbol) {
        auto r = std::make_unique<AddressRecord>();
        std::memset(r.get(), 0, sizeof *r);
        std::strcpy(r->address, address);
        r->driver = s7_;
        if (const int bit = s7_->adr_check(r.get(), 1); bit > 0) {
            AddressRecord byte = *r;
            s7_->adr_get_split(&byte, bit - 1, r.get());
        }
        r->value_format = uint16_t(s7_->adr_get_default_format(&r->type));
        std::strcpy(r->symbol, symbol);
        return r;
    };
    auto bit = record("M 1.0", "Ventil");
    auto real = record("MD 10", "Druck");
    auto row = [](AddressRecord* r) {
        return kc::WindowSignalRow{r, r->address, "S7", r->symbol, r->type};
    };
    ASSERT_NE(bit->type & 2, 0);
    ASSERT_EQ(real->type & 2, 0);
    kc::g_address_display = 1;
    kc::g_search_direction = kSearchForward;

    // Only bit signals: nothing to choose, nothing searched.
    window_.rows = {row(bit.get())};
    {
        CAnalogSearchDlg dialog(0);
        EXPECT_EQ(find_control<QComboBox>(&dialog, kIdSignal)->count(), 0);
        Click(&dialog, kIdAnalogSearch);
        EXPECT_TRUE(window_.analog_calls.empty());
        EXPECT_TRUE(Messages().empty());
    }

    window_.rows = {row(bit.get()), row(real.get())};
    CAnalogSearchDlg dialog(0);
    dialog.show();
    auto* signals = find_control<QComboBox>(&dialog, kIdSignal);
    ASSERT_EQ(signals->count(), 1);
    EXPECT_EQ(signals->itemText(0).toStdString(), "Druck - MD    10");
    EXPECT_EQ(find_control<QLineEdit>(&dialog, kIdValue)->text(), "0");
    // Typing into the signal's field is undone.
    QTest::keyClicks(signals->lineEdit(), "xy");
    EXPECT_EQ(signals->currentText(), signals->itemText(0));
    find_control<QComboBox>(&dialog, kIdOperator)->setCurrentIndex(3);
    Click(&dialog, kIdOtherFiles);
    korvex::ui::test::save_screen(&dialog, "analog_search");

    const struct {
        const char* typed;
        size_t searches;  // the window's file and the three other files it can open
        const char* message;  // null: the driver's refusal
    } cases[] = {
        {"1,5", 4, "Es wurde keine Stelle gefunden, an der gilt: Druck - MD    10 <> 1.5, auch nicht in den anderen "
                   "Signaldateien des Ordners "},
        {"abc", 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        window_.analog_calls.clear();
        messages_.clear();
        find_control<QLineEdit>(&dialog, kIdValue)->setText(c.typed);
        Click(&dialog, kIdAnalogSearch);
        ASSERT_EQ(window_.analog_calls.size(), c.searches);
        for (const auto& call : window_.analog_calls) {
            EXPECT_EQ(call.record, real.get());
            EXPECT_DOUBLE_EQ(call.value, 1.5);
            EXPECT_EQ(call.op, "<>");
        }
        if (c.searches) {
            EXPECT_EQ(window_.analog_calls[0].slot, -1);
        }
        // The driver's name as the last activated file's configuration gave it.
        const std::string message = c.message ? c.message + folder_.string() + "."
                                              : "Ein Wert kann vom Treiber " + std::string(s7_->name) +
                                                    " nicht gelesen werden.";
        EXPECT_EQ(messages_, std::vector<std::string>{message});
        EXPECT_EQ(kc::signal_slot_active(), window_.state.displayed_slot);
        EXPECT_EQ(ShownFile(), "m_shown.sps");
    }
}

// The signal list names each signal as the window's name pane does: a
// symbol or comment with its address, the address alone where the name is
// missing or is the address, and an imported column's name without the
// address made up for it.
TEST_F(SearchDialogs, AnalogueSignalsAreNamedAsTheNamePaneShowsThem) {
    struct Case {
        const char* what;
        int display;
        const char* symbol;
        const char* comment;
        bool imported;
        const char* shown;
    };
    const Case cases[] = {
        {"symbol and address", 1, "Druck", "", false, "Druck - MB 30"},
        {"symbol that is the address", 1, "MB 30", "", false, "MB 30"},
        {"no symbol", 1, "", "", false, "MB 30"},
        {"imported column", 1, "W", "", true, "W"},
        {"comment and address", 2, "Druck", "Kessel", false, "Kessel - MB 30"},
        {"no comment", 2, "Druck", "", false, "MB 30"},
        {"address only", 0, "Druck", "Kessel", false, "MB 30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddressRecord r{};
        std::strcpy(r.address, "MB 30");
        std::strcpy(r.symbol, c.symbol);
        std::string comment = c.comment;
        r.comment = comment.data();
        r.row_extra = c.imported ? 1 : 0;
        window_.rows = {kc::WindowSignalRow{&r, r.address, "S7", r.symbol, r.type}};
        const std::vector<AnalogSearchItem> items = analog_search_items(0, c.display);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].text, c.shown);
    }
}

TEST_F(SearchDialogs, ServicesOpenEverySearch) {
    struct Next : kc::HeadlessAnalysis {
        int searches = 0;
        int RunSearchDialog(kc::SearchDialog, int, bool) override { return ++searches; }
    } next;
    CSearchServices services(next);
    std::vector<std::string> opened;
    korvex::ui::set_dialog_script([&](QDialog& d) {
        opened.push_back(d.windowTitle().toStdString());
        return int(QDialog::Rejected);
    });
    for (kc::SearchDialog kind : {kc::SearchDialog::Trigger, kc::SearchDialog::Analog, kc::SearchDialog::BitPattern,
                                  kc::SearchDialog::Edge, kc::SearchDialog::Time, kc::SearchDialog::Marker})
        EXPECT_EQ(services.RunSearchDialog(kind, 0, false), kc::kIdCancel);
    korvex::ui::set_dialog_script(nullptr);
    EXPECT_EQ(opened, (std::vector<std::string>{"Triggerereignis suchen", "Analogwert suchen", "Bitmustersuche",
                                                "Flankensuche", "Gehe zu Zeit", "Markierung suchen"}));
    EXPECT_EQ(next.searches, 0);
}

class SearchResources : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { korvex::ui::ResourceSource::instance().UseBuiltIn(); }
};

TEST_P(SearchResources, EveryIdInUseExists) {
    korvex::ui::test::MessageTextFn text = nullptr;
    ASSERT_TRUE(korvex::ui::test::use_language_resources(GetParam(), &text));
    korvex::ui::test::expect_resources_exist(kUsedStrings, kUsedDialogTexts);
    if (!text) return;
    for (unsigned code : {kMsgNoTriggerEvent, kMsgNoAnalogValue, kMsgValueNotReadable, kMsgNoPattern, kMsgNoEdge,
                          kMsgNoMarker, kMsgTimeOutsideFile, kMsgNoTriggerEventInFolder, kMsgNoAnalogValueInFolder,
                          kMsgNoPatternInFolder, kMsgNoEdgeInFolder})
        EXPECT_NE(text(code), nullptr) << std::hex << code;
}

INSTANTIATE_TEST_SUITE_P(Sources, SearchResources,
                         ::testing::Values(nullptr, "talmuna_de.so", "talmuna_en.so", "talmuna_fr.so"));

}  // namespace
