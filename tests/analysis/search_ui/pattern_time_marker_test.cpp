// The bit-pattern and edge search, the time jump and the marker dialogs
// offscreen over signal files in real slots and a recording window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidget>

#include "analysis/search/ui/marker_dialogs.h"
#include "analysis/search/ui/pattern_search_dialog.h"
#include "analysis/search/ui/time_search_dialog.h"
#include "analysis/search/ui/search_resources.h"
#include "analysis/search/ui/search_services.h"
#include "core/config/language_library.h"
#include "core/config/project_config.h"
#include "search_test_support.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui_test_support.h"

using namespace korvex::analysis;
using namespace korvex::analysis::search_res;
using namespace search_test;
using korvex::ui::find_control;

namespace {

class PatternTimeMarker : public GermanSearchFolderTest {
protected:
    // `bits` bit-signal rows named B1.. over the live configuration's records,
    // with one register row between them.
    void MakeRows(int bits) {
        auto& records = kc::g_project_config->live()->address_records;
        window_.signal_rows.assign(size_t(bits + 1), SignalRow{});
        for (int i = 0; i <= bits; ++i) {
            SignalRow& r = window_.signal_rows[size_t(i)];
            r.record = &records[size_t(i)];
            r.type = i == 1 ? 0x0008 : 0x0102;
            r.search_condition = 0x88;
            std::snprintf(r.symbol, sizeof r.symbol, i == 1 ? "W" : "B%d", i < 1 ? i + 1 : i);
        }
        window_.rows_slot = kc::signal_slot_active();
    }
    static QLineEdit* Field(QWidget* d, int row) { return find_control<QLineEdit>(d, kIdPatternField + row); }
    // Types over the field's whole text, as a user who selects it first.
    static void TypeOver(QWidget* d, int row, const char* text) {
        Field(d, row)->selectAll();
        QTest::keyClicks(Field(d, row), text);
    }
};

TEST_F(PatternTimeMarker, ConditionsTypedAndSpunInBothModesShareTheRows) {
    MakeRows(11);
    CPatternSearchDlg pattern(kPatternMode, 0);
    EXPECT_EQ(pattern.windowTitle(), "Bitmustersuche");
    auto* bar = pattern.findChild<QScrollBar*>(QStringLiteral("rowScroll"));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 1);
    TypeOver(&pattern, 0, "+");
    EXPECT_EQ(Field(&pattern, 0)->text(), "1");
    TypeOver(&pattern, 1, "7");
    EXPECT_EQ(Field(&pattern, 1)->text(), "0");
    find_control<StepSpin>(&pattern, kIdPatternSpin + 1)->stepBy(-1);  // below the first entry
    EXPECT_EQ(Field(&pattern, 1)->text(), "X");
    Field(&pattern, 2)->setText("0");
    EXPECT_EQ(window_.signal_rows[0].search_condition, 0x18);  // B1: 1
    EXPECT_EQ(window_.signal_rows[2].search_condition, 0x88);  // B2: X
    EXPECT_EQ(window_.signal_rows[3].search_condition, 0x28);  // B3: 0
    // Row 10 shows bit signal 10, scrolled one on bit signal 11.
    EXPECT_EQ(find_control<QLabel>(&pattern, kIdPatternLabel + 9)->text(), "B10");
    bar->setValue(1);
    EXPECT_EQ(find_control<QLabel>(&pattern, kIdPatternLabel + 9)->text(), "B11");
    korvex::ui::test::save_screen(&pattern, "pattern_search");

    CPatternSearchDlg edges(kEdgeMode, 0);
    EXPECT_EQ(edges.windowTitle(), "Flankensuche");
    EXPECT_EQ(Field(&edges, 0)->text(), "X");
    TypeOver(&edges, 0, "q");
    EXPECT_EQ(Field(&edges, 0)->text(), "beliebige Flanke");
    TypeOver(&edges, 1, "7");
    EXPECT_EQ(Field(&edges, 1)->text(), "X");
    find_control<StepSpin>(&edges, kIdPatternSpin + 2)->stepBy(-1);
    EXPECT_EQ(Field(&edges, 2)->text(), "beliebige Flanke");
    // "X" in the edge dialog is "X" in the bit-pattern dialog as well.
    Field(&edges, 2)->setText("X");
    CPatternSearchDlg again(kPatternMode, 0);
    EXPECT_EQ(Field(&again, 0)->text(), "1");
    EXPECT_EQ(Field(&again, 2)->text(), "X");
}

TEST_F(PatternTimeMarker, PatternHitInAnotherFileKeepsTheUsersConditions) {
    MakeRows(3);
    kc::g_search_direction = kSearchForward;
    CPatternSearchDlg dialog(kPatternMode, 0);
    dialog.show();
    Field(&dialog, 0)->setText("1");
    Field(&dialog, 2)->setText("0");
    const std::vector<uint8_t> users = {0x18, 0x88, 0x88, 0x28};
    find_control<QCheckBox>(&dialog, kIdOtherFiles)->setChecked(true);
    find_control<QAbstractButton>(&dialog, kIdPatternSearch)->click();

    EXPECT_EQ(ShownFile(), "d_events.sps");
    // The window's file, n, b, the older version converted, d, then its new file.
    ASSERT_EQ(window_.calls.size(), 6u);
    EXPECT_EQ(window_.calls.back().argument, 1);  // that search moves the cursor
    for (const auto& seen : window_.pattern_bytes) EXPECT_EQ(seen, users);
    int count = 0;
    SignalRow* rows = window_.SearchRows(0, &count);
    for (int i = 0; i < count; ++i) EXPECT_EQ(rows[i].search_condition, users[size_t(i)]) << i;
    EXPECT_EQ(Field(&dialog, 0)->text(), "1");
    ASSERT_EQ(messages_.size(), 1u);  // the question before the conversion
    EXPECT_NE(messages_[0].find("c_older.BAK"), std::string::npos) << messages_[0];
    messages_.clear();

    // Nothing found in a file without events: the message of the mode.
    frame_.CloseSignalFile(1, -1);
    ASSERT_EQ(frame_.OpenSignalFile(Path("m_shown.sps")), 1);
    CPatternSearchDlg edges(kEdgeMode, 0);
    find_control<QAbstractButton>(&edges, kIdPatternSearch)->click();
    EXPECT_EQ(messages_, std::vector<std::string>{"Die Flanken wurden nicht gefunden."});
}

TEST_F(PatternTimeMarker, TimeJumpGoesInsideTheFileOnly) {
    // The shown file runs from 2 s to 12 s.
    CTimeSearchDlg relative(0, false);
    EXPECT_TRUE(find_control<QLineEdit>(&relative, kIdDateField)->isHidden());
    auto* time = find_control<QLineEdit>(&relative, kIdTimeField);
    EXPECT_EQ(time->text(), "0000:00:02,001");
    const struct {
        const char* typed;
        int64_t goes_to;  // -1: message, no move
    } cases[] = {{"0:00:12,000", 120000}, {"0000:00:05,5", 50050}, {"0000:00:12,001", -1}, {"1", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        window_.goto_times.clear();
        messages_.clear();
        time->setText(c.typed);
        find_control<QAbstractButton>(&relative, kIdTimeSearch)->click();
        EXPECT_EQ(window_.goto_times, c.goes_to < 0 ? std::vector<int64_t>{} : std::vector<int64_t>{c.goes_to});
        EXPECT_EQ(messages_.size(), c.goes_to < 0 ? 1u : 0u);
    }
    CTimeSearchDlg absolute(0, true);
    EXPECT_FALSE(find_control<QLineEdit>(&absolute, kIdDateField)->isHidden());
    EXPECT_EQ(find_control<QLineEdit>(&absolute, kIdDateField)->text(), "01.03.2023");
    EXPECT_EQ(find_control<QLineEdit>(&absolute, kIdTimeField)->text(), "10:00:02,001");
    korvex::ui::test::save_screen(&absolute, "time_search");
}

TEST_F(PatternTimeMarker, MarkersAreListedChosenAndSearched) {
    window_.markers = {{"Start\r\nder Pumpe", 500}, {"Null", 0}, {"Mitte", 200}, {"Ende", 900}, {"Noch", 700}};
    CSearchServices services(kc::analysis_services());
    korvex::ui::set_dialog_script([](QDialog& d) {
        auto* list = find_control<QTreeWidget>(&d, kIdMarkerList);
        EXPECT_EQ(list->topLevelItem(0)->text(0), "Start...");
        EXPECT_EQ(list->topLevelItem(0)->text(1), "500");
        list->clearSelection();
        for (int i : {1, 4, 2}) list->topLevelItem(i)->setSelected(true);
        d.accept();
        return d.result();
    });
    std::vector<int> selected;
    EXPECT_EQ(services.RunMarkerList(0, kMarkerDeleteMode, &selected), kc::kIdOk);
    korvex::ui::set_dialog_script(nullptr);
    EXPECT_EQ(selected, (std::vector<int>{4, 2, 1}));

    kc::g_search_direction = kSearchForward;
    window_.cursor_time = 600;
    CSearchMarkierung search(0);
    auto click = [&] { find_control<QAbstractButton>(&search, kIdMarkerSearch)->click(); };
    click();  // 700
    click();  // 900
    click();  // past the last: message, the last found time stays
    EXPECT_EQ(window_.cursor_xs, (std::vector<int>{70, 90}));
    EXPECT_EQ(messages_, std::vector<std::string>{"Es wurde keine Markierung gefunden."});
    EXPECT_EQ(search.LastFound(), 900);
    find_control<QAbstractButton>(&search, kIdBackward)->click();
    for (int i = 0; i < 5; ++i) click();  // 700, 500, 200, 0 (a marker at time 0), then none
    EXPECT_EQ(window_.cursor_xs, (std::vector<int>{70, 90, 70, 50, 20, 0}));
    EXPECT_EQ(search.LastFound(), 0);
    // A chosen marker: the directions are off and the search goes there.
    auto* box = find_control<QComboBox>(&search, kIdMarkerCombo);
    box->setCurrentIndex(3);
    EXPECT_FALSE(find_control<QRadioButton>(&search, kIdForward)->isEnabled());
    click();
    EXPECT_EQ(window_.cursor_xs.back(), 20);
    korvex::ui::test::save_screen(&search, "marker_search");
}

}  // namespace
