// Symbol tables: STEP 7 symbol lists (dBase III) and ".SEQ" files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/s7_address.h"
#include "common/symbol_table.h"
#include "dbase_writer.h"

using namespace drv;
namespace fs = std::filesystem;

namespace {

struct Row {
    std::string operand, symbol, comment;
    uint16_t area;
};

std::vector<Row> rows_of(const SymbolReadResult& r) {
    std::vector<Row> out;
    for (const SymbolEntry& e : r.rows) out.push_back({e.operand, e.symbol, e.comment, e.area_class});
    return out;
}

bool operator==(const Row& a, const Row& b) {
    return a.operand == b.operand && a.symbol == b.symbol && a.comment == b.comment && a.area == b.area;
}
void PrintTo(const Row& r, std::ostream* os) {
    *os << "{" << r.operand << "|" << r.symbol << "|" << r.comment << "|" << std::hex << r.area << "}";
}

void write(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

class TempProject : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("korvex-sym-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

const std::vector<DbaseRow> kStep7Rows = {
    {' ', {"E       1.3", "Start", "Start button"}},
    {'*', {"E       1.4", "Old", "deleted record"}},
    {' ', {"A       4.0", "Lamp", ""}},
    {' ', {"MW     10", "", "only a comment"}},
    {' ', {"PEW  256", "Analog", "periphery is not kept by S7"}},
    {' ', {"T      5", "", ""}},
    {' ', {"DB    12", "Recipe", "data block"}},
    {' ', {"Z      7", "Parts", "counter"}},
};

TEST(SymbolTable, Step7ListGivesTheKeptRowsInFileOrder) {
    const SymbolReadResult r = parse_step7_symbol_list(step7_symbol_list(kStep7Rows), s7_operand_accepted);
    EXPECT_EQ(r.error, SymbolFileError::kNone) << r.message;
    const std::vector<Row> want = {
        {"E       1.3", "Start", "Start button", kSymbolAreaInput},
        {"A       4.0", "Lamp", "", kSymbolAreaOutput},
        {"MW     10", "", "only a comment", kSymbolAreaFlag},
        {"DB    12", "Recipe", "data block", kSymbolAreaOther},
        {"Z      7", "Parts", "counter", kSymbolAreaCounter},
    };
    EXPECT_EQ(rows_of(r), want);
}

TEST(SymbolTable, SeqLinesAndTheirShapes) {
    const std::string text =
        "x\tE 1.3\tStart\tStart button\r\n"
        "only\ttwo tabs\n"
        "x\t\tno operand\tskipped\n"
        "x\tMW 10\t\t\n"                                  // neither symbol nor comment
        "x\tP 4\tPeri\tnot an S7 operand\n"
        "x\tT 5\tTimer\tcomment\twith a tab\n"
        "x\tZ 7\t" + std::string(200, 'S') + "\tlong\n"
        "x\tA 4.0\tLast\tno line feed at the end";
    const SymbolReadResult r = parse_seq_symbols(text, s7::normalize_address_text, s7_operand_accepted);
    ASSERT_EQ(r.error, SymbolFileError::kNone);
    const std::vector<Row> want = {
        {"E      1.3", "Start", "Start button", kSymbolAreaInput},
        {"T      5", "Timer", "comment\twith a tab", kSymbolAreaTimer},
        {"Z      7", std::string(149, 'S'), "long", kSymbolAreaCounter},
        {"A      4.0", "Last", "no line feed at the end", kSymbolAreaOutput},
    };
    EXPECT_EQ(rows_of(r), want);
}

TEST(SymbolTable, BadTablesGiveClearErrors) {
    const std::string good = step7_symbol_list(kStep7Rows);
    const struct {
        const char* what;
        std::string bytes;
        SymbolFileError error;
        size_t rows;
    } cases[] = {
        {"empty file", "", SymbolFileError::kNotDbase, 0},
        {"text file", "x\tE 1.3\tStart\tStart button\n", SymbolFileError::kNotDbase, 0},
        {"header cut", good.substr(0, 40), SymbolFileError::kNotDbase, 0},
        {"records cut", good.substr(0, 129 + 3 * 129 + 50), SymbolFileError::kTruncated, 2},
        {"other fields", dbase_table({{"NAME", 10}}, {{' ', {"x"}}}), SymbolFileError::kNoFields, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const SymbolReadResult r = parse_step7_symbol_list(c.bytes, s7_operand_accepted);
        EXPECT_EQ(r.error, c.error);
        EXPECT_FALSE(c.error != SymbolFileError::kNone && r.message.empty());
        EXPECT_EQ(r.rows.size(), c.rows);
    }
}

TEST(SymbolTable, Windows1252TextBecomesUtf8) {
    const SymbolReadResult r =
        parse_step7_symbol_list(step7_symbol_list({{' ', {"M 1.0", "T\xfcr", "Stra\xdf" "e"}}}), nullptr);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_STREQ(r.rows[0].symbol, "T\xc3\xbcr");
    EXPECT_STREQ(r.rows[0].comment, "Stra\xc3\x9f" "e");
}

TEST_F(TempProject, Step7ProjectFoldersAreFoundWhateverTheirCase) {
    write(root_ / "YDBS" / "SymLists.DBF",
          dbase_table({{"_UNAME", 32}, {"_DBPATH", 16}},
                      {{'*', {"Gone", "00000009"}}, {' ', {"S7 program(1)", "00000001"}}}));
    write(root_ / "YDBS" / "00000001" / "SYMLIST.DBF", step7_symbol_list(kStep7Rows));
    write(root_ / "lists" / "Plant.SEQ", "x\tM 2.0\tMotor\ton\n");

    std::string error;
    const std::vector<SymbolSet> sets = read_symbol_sets(root_.string(), &error);
    ASSERT_EQ(sets.size(), 1u) << error;
    EXPECT_EQ(sets[0].name, "S7 program(1)");
    EXPECT_EQ(sets[0].record, 1u);
    const std::string list = symbol_list_path(root_.string(), sets[0]);
    const SymbolReadResult r = read_step7_symbol_list(list, s7_operand_accepted);
    EXPECT_EQ(r.rows.size(), 5u) << r.message;

    // A path stored on Windows, in its own case.
    const std::string stored = root_.string() + "\\ydbs\\00000001\\symlist.dbf";
    EXPECT_EQ(read_step7_symbol_list(stored, s7_operand_accepted).rows.size(), 5u);
    EXPECT_EQ(symbol_set_of_path(stored), "S7 program(1)");
    EXPECT_EQ(project_of_path(stored), root_.string());
    const std::string seq = (root_ / "lists" / "Plant.SEQ").string();
    EXPECT_EQ(symbol_set_of_path(seq), "Plant.SEQ");
    EXPECT_EQ(project_of_path(seq), (root_ / "lists").string());
    EXPECT_EQ(read_seq_symbol_file(seq, s7::normalize_address_text, s7_operand_accepted).rows.size(), 1u);
    EXPECT_EQ(symbol_set_of_path(root_.string() + "/other.txt"), "");
    EXPECT_EQ(read_step7_symbol_list((root_ / "missing.dbf").string(), nullptr).error, SymbolFileError::kOpen);
}

// A STEP 7 project as it comes from Windows: upper-case folders and files,
// Windows-1252 text, a deleted record.
TEST(SymbolTable, Step7ProjectFixture) {
    const std::string project = std::string(S7_FIXTURE_DIR) + "step7_project";
    const std::string stored = project + "\\ydbs\\00000001\\symlist.dbf";
    const SymbolReadResult r = read_step7_symbol_list(stored, s7_operand_accepted);
    ASSERT_EQ(r.error, SymbolFileError::kNone) << r.message;
    const std::vector<Row> want = {
        {"E       0.0", "Not-Aus", "Not-Aus-Taster, \xc3\xb6" "ffner", kSymbolAreaInput},
        {"A       4.1", "Band_ein", "", kSymbolAreaOutput},
        {"MW     20", "Stueckzahl", "Zaehler der Teile", kSymbolAreaFlag},
        {"T      3", "Verz", "", kSymbolAreaTimer},
    };
    EXPECT_EQ(rows_of(r), want);
    EXPECT_EQ(symbol_set_of_path(stored), "S7-Programm(1)");
    EXPECT_EQ(project_of_path(stored), project);
}

}  // namespace
