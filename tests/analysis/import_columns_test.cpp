// The import column dialog's decisions without widgets, over the real S7
// driver: the guess of separator and kinds, the one page of rows, what the
// handlers write into the engine's column table and what OK accepts.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "analysis/import/import_columns.h"
#include "core/config/project_config.h"
#include "import_test_support.h"

using namespace korvex::analysis;
namespace fs = std::filesystem;

namespace {

// 7 pixels a byte: enough to see which texts count.
int measure(const std::string& text) { return int(text.size()) * 7; }

struct Col {
    uint8_t kind;
    std::string text;
    uint16_t format;
};

}  // namespace

class ImportColumns : public ImportRoadTest {
protected:
    // A model over `text` written to a file, initialised with `page` rows.
    ImportDialogModel& open(const std::string& text, int page = 5) {
        const fs::path p = dir_ / "table.txt";
        std::ofstream(p, std::ios::binary) << text;
        model_ = std::make_unique<ImportDialogModel>(&engine_, measure);
        model_->SetPath(p.string());
        EXPECT_EQ(model_->Init(page), 1);
        return *model_;
    }
    std::vector<Col> columns() const {
        std::vector<Col> out;
        for (int i = 0; i < model_->ColumnCount(); ++i) {
            Col c{0xFF, "", 0};
            int32_t type = 0;
            EXPECT_EQ(engine_.GetColumn(i, &c.kind, &type, &c.format, &c.text), 1);
            if (c.kind == kColumnSignal) {
                EXPECT_EQ(type, kS7TypeId);
            }
            out.push_back(c);
        }
        return out;
    }
    std::vector<uint8_t> kinds() const {
        std::vector<uint8_t> out;
        for (const Col& c : columns()) out.push_back(c.kind);
        return out;
    }
    CTextImport engine_;
    std::unique_ptr<ImportDialogModel> model_;
};

TEST_F(ImportColumns, HeadingNamesFixKindsAndSignalsTakeTheDriversFormat) {
    ImportDialogModel& m = open(
        "Relativzeit;Datum;Absolutzeit;E 0.0;MW 2\n"
        "0;01.02.2005;12:00:00.000;1;17\n"
        "10;01.02.2005;12:00:00.010;0;18\n");
    EXPECT_EQ(m.SeparatorRadio(), kIdcSeparatorSemicolon);
    EXPECT_TRUE(m.Heading());
    EXPECT_EQ(m.Driver(), s7_);
    const std::vector<Col> c = columns();
    ASSERT_EQ(c.size(), 5u);
    EXPECT_EQ(kinds(), (std::vector<uint8_t>{0, 2, 1, 3, 3}));
    EXPECT_EQ(c[3].text, "E 0.0");
    EXPECT_EQ(c[4].text, "MW 2");
    EXPECT_EQ(c[3].format, CTextImport::DefaultFormatOfAddress(s7_, "E 0.0"));
    EXPECT_EQ(c[3].format, 1);  // a bit
    EXPECT_EQ(c[4].format, CTextImport::DefaultFormatOfAddress(s7_, "MW 2"));
    EXPECT_EQ(c[4].format, 3);  // a word, unsigned

    // Headings from the first line, rows from the second; widths from the
    // widest text + 15.
    EXPECT_EQ(m.Headings(), (std::vector<std::string>{"Relativzeit", "Datum", "Absolutzeit", "E 0.0", "MW 2"}));
    ASSERT_EQ(m.Rows().size(), 2u);
    EXPECT_EQ(m.Rows()[1][2], "12:00:00.010");
    EXPECT_EQ(m.Widths()[2], 12 * 7 + 15);
    EXPECT_EQ(m.Widths()[4], 4 * 7 + 15);

    // Column 0 is shown: relative time, signal controls off.
    EXPECT_EQ(m.CurrentColumn(), 0);
    EXPECT_EQ(m.KindRadio(), kIdcKindRelativeTime);
    EXPECT_FALSE(m.SignalControlsEnabled());
    // A signal column shows its format and text.
    ASSERT_TRUE(m.HighlightColumn(4));
    EXPECT_EQ(m.KindRadio(), kIdcKindSignal);
    EXPECT_TRUE(m.SignalControlsEnabled());
    EXPECT_EQ(m.Address(), "MW 2");
    ASSERT_GE(m.FormatIndex(), 0);
    EXPECT_EQ(m.Formats()[size_t(m.FormatIndex())].data, 3);
    // A column beyond the last is the last.
    EXPECT_FALSE(m.HighlightColumn(9));
    EXPECT_EQ(m.CurrentColumn(), 4);
}

TEST_F(ImportColumns, DataInTheFirstLineIsGuessedFromTheSecond) {
    ImportDialogModel& m = open("5;12:30:45.000;1.5\n10;12:30:45.100;4.5\n");
    EXPECT_EQ(kinds(), (std::vector<uint8_t>{3, 1, 3}));
    EXPECT_EQ(m.OnOk(), 0u);  // the absolute-time column suffices
    EXPECT_EQ(engine_.ColumnCount(), 3);
    EXPECT_EQ(engine_.Separator(), ';');
    EXPECT_TRUE(engine_.Heading());
    EXPECT_FALSE(engine_.FileOpen());
}

// A spreadsheet's table: a date-time column is a time column, and a column
// whose values have fractions (decimal comma or point) is proposed as REAL.
TEST_F(ImportColumns, DateTimesAndFractionsAreRecognised) {
    open("Zeit;Druck;Zaehler;Lage\n"
         "13.12.2026 08:00:00,250;20,25;17;1.5\n"
         "13.12.2026 08:00:00,500;20,5;18;2\n");
    const std::vector<Col> c = columns();
    ASSERT_EQ(c.size(), 4u);
    EXPECT_EQ(kinds(), (std::vector<uint8_t>{1, 3, 3, 3}));
    EXPECT_EQ(c[1].format, kFormatIdReal);
    EXPECT_EQ(c[2].format, CTextImport::DefaultFormatOfAddress(s7_, "Zaehler"));
    EXPECT_NE(c[2].format, kFormatIdReal);
    EXPECT_EQ(c[3].format, kFormatIdReal);
    EXPECT_EQ(model_->OnOk(), 0u);
}

// A table this program exported ends with its trigger and error columns:
// they are offered as not imported. Elsewhere such headings name signals.
TEST_F(ImportColumns, AnExportedTableLeavesOutItsTriggerAndErrorColumns) {
    const struct {
        const char* text;
        std::vector<uint8_t> kinds;
    } cases[] = {
        {"Relativzeit;Datum;Absolutzeit;Wert;Trigger;Fehler\n10;15.12.2026;12:00:00.010;1;0;0\n",
         {0, 2, 1, 3, 4, 4}},
        {"Zyklus;Absolutzeit;Wert;Trigger;Fehler\n1 - ;12:00:00.010;1;0;0\n", {0, 1, 3, 4, 4}},
        {"Zeit;Trigger;Fehler\n13.12.2026 08:00:00,250;1;0\n", {1, 3, 3}},
        {"Relativzeit;Fehler;Trigger\n0;1;0\n", {0, 3, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        open(c.text);
        EXPECT_EQ(kinds(), c.kinds);
    }
}

TEST_F(ImportColumns, OkNeedsATimeColumn) {
    ImportDialogModel& m = open("Datum;Wert\n01.02.2005;1\n");
    EXPECT_EQ(kinds(), (std::vector<uint8_t>{2, 3}));
    EXPECT_EQ(m.OnOk(), kMsgImportNoTimeColumn);
    EXPECT_TRUE(engine_.FileOpen());  // the dialog stays
    EXPECT_EQ(engine_.ColumnCount(), 0);

    // Column 1 made relative time by hand: its heading is the caption.
    m.HighlightColumn(1);
    m.OnKind(kIdcKindRelativeTime, "Relativzeit [ms]");
    EXPECT_EQ(m.Headings()[1], "Relativzeit [ms]");
    EXPECT_EQ(m.Widths()[1], 16 * 7 + 15);  // widened for the caption
    EXPECT_FALSE(m.SignalControlsEnabled());
    EXPECT_EQ(m.OnOk(), 0u);
    EXPECT_EQ(engine_.ColumnCount(), 2);
    EXPECT_FALSE(engine_.FileOpen());
}

TEST_F(ImportColumns, SignalHandlersWriteTheChosenColumn) {
    ImportDialogModel& m = open("Relativzeit;A;B\n0;1;2\n");
    m.HighlightColumn(2);
    m.OnKind(kIdcKindIgnored, "Ignoriert");
    EXPECT_EQ(kinds(), (std::vector<uint8_t>{0, 3, 4}));

    // Back to a signal: the address edit's text names the column.
    m.SetAddressText("MB 7");
    m.OnSignal();
    EXPECT_TRUE(m.SignalControlsEnabled());
    EXPECT_EQ(m.Headings()[2], "MB 7");
    // The format box's item data is the format.
    int real = -1;
    for (size_t i = 0; i < m.Formats().size(); ++i)
        if (m.Formats()[i].data == 7) real = int(i);
    ASSERT_GE(real, 0);
    m.OnSelchangeFormat(real);
    m.SetAddressText("Temperatur");
    m.OnKillfocusAddress();
    EXPECT_EQ(m.Headings()[2], "Temperatur");
    const std::vector<Col> c = columns();
    EXPECT_EQ(c[2].kind, kColumnSignal);
    EXPECT_EQ(c[2].text, "Temperatur");
    EXPECT_EQ(c[2].format, 7);
    // The other columns are as guessed.
    EXPECT_EQ(c[1].text, "A");

    // Shown again after another column, the column brings back its values.
    m.HighlightColumn(0);
    EXPECT_EQ(m.KindRadio(), kIdcKindRelativeTime);
    m.HighlightColumn(2);
    EXPECT_EQ(m.Address(), "Temperatur");
    EXPECT_EQ(m.FormatIndex(), real);
}

TEST_F(ImportColumns, ASeparatorThatChangesTheColumnCountGuessesAgain) {
    ImportDialogModel& m = open("Relativzeit;Datum;Wert\n0;01.02.2005;3\n");
    m.HighlightColumn(2);
    m.OnKind(kIdcKindIgnored, "Ignoriert");
    EXPECT_EQ(kinds(), (std::vector<uint8_t>{0, 2, 4}));

    m.OnSeparator(kIdcSeparatorComma);  // no commas: one column
    EXPECT_EQ(m.ColumnCount(), 1);
    EXPECT_EQ(m.CurrentColumn(), 0);
    // The sample line's two dots make the one column a date.
    EXPECT_EQ(kinds(), (std::vector<uint8_t>{2}));
    EXPECT_EQ(m.KindRadio(), kIdcKindDate);  // the new guess is shown
    EXPECT_FALSE(m.SignalControlsEnabled());
    EXPECT_EQ(m.OnOk(), kMsgImportNoTimeColumn);

    m.OnSeparator(kIdcSeparatorSemicolon);  // back: guessed again, the hand-made kind is gone
    EXPECT_EQ(kinds(), (std::vector<uint8_t>{0, 2, 3}));
    EXPECT_EQ(m.Headings()[2], "Wert");
}

TEST_F(ImportColumns, TheHeadingCheckOnlyChangesTheRows) {
    ImportDialogModel& m = open("Relativzeit;Wert\n0;1\n10;2\n20;3\n30;4\n", 3);
    m.HighlightColumn(1);
    m.OnKind(kIdcKindIgnored, "Ignoriert");
    ASSERT_EQ(m.Rows().size(), 3u);
    EXPECT_EQ(m.Rows()[0][0], "0");

    m.OnHeadingCheck(false);
    EXPECT_FALSE(m.Heading());
    ASSERT_EQ(m.Rows().size(), 3u);  // still one page
    EXPECT_EQ(m.Rows()[0][0], "Relativzeit");
    EXPECT_EQ(kinds(), (std::vector<uint8_t>{0, 4}));  // the table is kept
    EXPECT_EQ(m.Headings()[1], "Ignoriert");
    EXPECT_EQ(m.OnOk(), 0u);
    EXPECT_FALSE(engine_.Heading());
}

TEST_F(ImportColumns, BadFiles) {
    struct Case {
        const char* name;
        std::string text;
        int columns;
        size_t rows;
        std::vector<uint8_t> kinds;
    };
    const std::string huge = "Relativzeit;" + std::string(1500, 'x') + "\n0;1\n";
    std::string wide = "Relativzeit";
    for (int i = 0; i < 3000; ++i) wide += ";" + std::to_string(i % 10);
    wide += "\n0";
    for (int i = 0; i < 3000; ++i) wide += ";1";
    wide += "\n";
    const std::string two_megabytes = "Relativzeit;Wert\n0;" + std::string(2 << 20, '7') + "\n10;1\n";
    const Case cases[] = {
        // Only the first 999 characters make the first line; its rest is
        // no row of its own.
        {"huge line", huge, 2, 1, {0, 3}},
        // The first 999 characters hold 495 fields; a data line as long is
        // one row.
        {"thousands of columns", wide, 495, 1, {}},
        // A 2 MB line is one row of the list, the next line the next.
        {"2 MB line", two_megabytes, 2, 2, {0, 3}},
        {"heading only", "Relativzeit;Wert\n", 2, 0, {0, 3}},
        {"empty file", "", 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportDialogModel& m = open(c.text);
        EXPECT_EQ(m.ColumnCount(), c.columns);
        EXPECT_EQ(m.Rows().size(), c.rows);
        EXPECT_EQ(m.Widths().size(), size_t(c.columns));
        if (!c.kinds.empty()) {
            EXPECT_EQ(kinds(), c.kinds);
        }
        // An empty file has no column to choose: the import says it is empty.
        EXPECT_EQ(m.OnOk(), !c.columns || m.Headings()[0] == "Relativzeit" ? 0u : kMsgImportNoTimeColumn);
    }
}

// A file of nothing but blank lines, the heading box ticked: no column
// needs a kind; the dialog lets the import say what the file lacks.
TEST_F(ImportColumns, BlankLinesUnderAHeadingAskForNoTimeColumn) {
    ImportDialogModel& m = open("\n\n\n\n");
    ASSERT_EQ(m.ColumnCount(), 1);
    EXPECT_EQ(m.OnOk(), 0u);
    EXPECT_FALSE(engine_.FileOpen());
    // A data line makes the kinds count again.
    ImportDialogModel& data = open("\n\nWert\n");
    EXPECT_EQ(data.OnOk(), kMsgImportNoTimeColumn);
}

TEST_F(ImportColumns, AnUnopenableFileGivesAnEmptyList) {
    model_ = std::make_unique<ImportDialogModel>(&engine_, measure);
    model_->SetPath((dir_ / "missing.txt").string());
    ASSERT_EQ(model_->Init(5), 1);
    EXPECT_EQ(model_->ColumnCount(), 0);
    EXPECT_TRUE(model_->Rows().empty());
    EXPECT_FALSE(model_->HighlightColumn(3));
    // No column to choose: the import says why.
    EXPECT_EQ(model_->OnOk(), 0u);
    EXPECT_EQ(engine_.Import((dir_ / "missing.txt").string()), int(kMsgImportCannotOpen));
}

TEST_F(ImportColumns, HeadingsThatAreNoUtf8ReadAsWindows1252) {
    ImportDialogModel& m = open("Relativzeit;Temp \xB0" "C;Stra\xDF" "e\n0;1;2\n");
    EXPECT_EQ(m.Headings()[1], "Temp \xC2\xB0" "C");
    EXPECT_EQ(m.Headings()[2], "Stra\xC3\x9F" "e");
    EXPECT_EQ(columns()[2].text, "Stra\xC3\x9F" "e");
}

TEST_F(ImportColumns, OneDriverThroughoutTheSelectedOneFirst) {
    SoftDriverSlot* second = load_copy(kS7TypeId);
    ASSERT_NE(second, nullptr);
    korvex::core::g_project_config->live()->selected_driver = second;
    EXPECT_EQ(open("Relativzeit;A\n0;1\n").Driver(), second);
    korvex::core::g_project_config->live()->selected_driver = nullptr;
    EXPECT_EQ(open("Relativzeit;A\n0;1\n").Driver(), s7_);
    EXPECT_FALSE(open("Relativzeit;A\n0;1\n").Formats().empty());
}

TEST(ImportColumnsWithoutDrivers, InitRefuses) {
    CTextImport engine;
    ImportDialogModel m(&engine, measure);
    m.SetPath("/nonexistent/table.txt");
    EXPECT_EQ(m.Init(5), 0);
    EXPECT_FALSE(engine.FileOpen());
}

TEST(ImportColumnsPointer, NearTheList) {
    // List from (10, 50) to (210, 250), right and bottom exclusive.
    const struct {
        int x, y;
        bool near;
    } cases[] = {{10, 50, true}, {209, 249, true}, {100, 30, true}, {100, 29, false},
                 {9, 100, false}, {210, 100, false}, {100, 250, false}};
    for (const auto& c : cases)
        EXPECT_EQ(ImportDialogModel::PointerNearList(c.x, c.y, 10, 50, 210, 250), c.near) << c.x << "," << c.y;
}
