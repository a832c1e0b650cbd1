#include "core/triggers/pseudo_signals.h"

#include <algorithm>
#include <cstdio>
#include <bit>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_file_format.h"
#include "core/triggers/trigger_engine.h"
#include "driver_stand_in.h"

using namespace korvex::core;

namespace {

using korvex::core::test::kDriver;

// Operand signals, some in slots whose index bytes look like operators,
// brackets, the operand mark or a terminating zero.
struct Operand {
    int slot;
    const char* symbol;
    double value;
    uint16_t type;
};
const Operand kOperands[] = {
    {0, "Temp", 10, 0x108},    // index bytes 00 00
    {1, "Temp2", 100, 0x108},  // a longer name that starts with "Temp"
    {2, "Flow", 4, 0x108},
    {3, "Valve", 0, 0x102},    // bit address: its raw 0/1
    {7, "Motor(1)", 7, 0x108}, // a bracket inside the name
    {9, "Zero", 0, 0x108},
    {40, "Open", 2, 0x108},    // 0x28 '('
    {41, "Close", 3, 0x108},   // 0x29 ')'
    {43, "Press", 3, 0x108},   // 0x2B '+'
    {45, "Minus", 5, 0x108},   // 0x2D '-'
    {255, "Level", 2, 0x108},  // 0xFF, the operand mark itself
    {300, "10", 42, 0x108},    // a name that reads like a number
};

class PseudoSignalTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_display_ = g_address_display;
        g_address_display = 1;
        rec = std::make_unique<ProjectConfigRecord>();
        rec->selected_driver = kDriver;
        for (const Operand& o : kOperands) {
            AddressRecord& r = add(o.slot, o.symbol, o.type);
            r.scaled_value = o.value;
        }
        rec->address_records[3].current_raw = 1;
        add(5, "Hidden", 0x108).option_word |= kAddrOptionExcluded;
        add(6, "Raw", 0x108).option_word = 0;
        table = std::make_unique<CPseudoSignalTable>(rec.get());
    }
    void TearDown() override { g_address_display = saved_display_; }

    AddressRecord& add(int slot, const char* symbol, uint16_t type) {
        AddressRecord& r = rec->address_records[slot];
        r.type = type;
        address_record_set_new_defaults(r, 1, false);
        std::snprintf(r.address, sizeof r.address, "MW %d", slot);
        std::snprintf(r.symbol, sizeof r.symbol, "%s", symbol);
        r.driver = kDriver;
        r.reference_count = 1;
        r.option_word = kAddrOptionFormulaOperand;
        ++rec->signal_count;
        return r;
    }

    double value_of(const char* text) {
        FormulaError error;
        const int n = table->AddFormula("f", text, &error);
        EXPECT_GE(n, 0) << text << ": " << error.message;
        return n < 0 ? -999.0 : table->GetValue(n);
    }

    std::unique_ptr<ProjectConfigRecord> rec;
    std::unique_ptr<CPseudoSignalTable> table;
    uint8_t saved_display_ = 1;
};

// ---- formulas and their values ---------------------------------------------

struct ValueCase {
    const char* text;
    double expected;
};

TEST_F(PseudoSignalTest, FormulasEvaluateToTheirValues) {
    const ValueCase cases[] = {
        {"(Temp)-(Flow)", 6},
        {"2*(Temp)+1", 21},
        {"(Temp)/(Flow)/(Level)", 1.25},
        {"10-2-3", 5},
        {"2*(3+4)", 14},
        {"1.5+.5", 2},
        {"(Flow)-(Temp)*2+(Level)", -14},
        {"(Valve)*5", 5},
        {"  ( Temp ) * 3 ", 30},
        // Unary minus after an operator and before a bracket.
        {"(Temp)*-(Flow)", -40},
        {"-((Temp)+(Flow))", -14},
        {"(Temp)--(Flow)", 14},
        {"(Temp)/-(Flow)*2", -5},
        // A name that is the start of another name.
        {"(Temp2)-(Temp)", 90},
        {"(Temp)-(Temp2)", -90},
        {"Temp2*2", 200},
        // A bracket around an expression is not taken for an operand's.
        {"(Temp+1)*2", 22},
        {"(Motor(1))*2", 14},
        {"(10)+10", 52},
        // Operand index bytes that look like '(' ')' '+' '-' 0xFF and 0.
        {"(Open)*((Close)+1)", 8},
        {"(Press)+(Press)*2", 9},
        {"(Minus)-(Minus)*(Minus)", -20},
        {"(Level)*(Temp)", 20},
        {"(Level)*(Level)-(Level)", 2},
    };
    for (const ValueCase& c : cases) EXPECT_DOUBLE_EQ(value_of(c.text), c.expected) << c.text;
}

TEST_F(PseudoSignalTest, ZeroSignalDivisorDividesByTheTinyValue) {
    EXPECT_DOUBLE_EQ(value_of("(Temp)/(Zero)"), 10 / kFormulaTiny);
}

TEST_F(PseudoSignalTest, CompiledFormHoldsOperandsAsMarkAndIndex) {
    uint8_t out[kFormulaCompiledSize];
    FormulaError error;
    ASSERT_EQ(formula_compile(out, "(Temp) - (Level)", *rec, 1, &error), 7) << error.message;
    const uint8_t expected[] = {0xFF, 0, 0, '-', 0xFF, 0xFF, 0};
    EXPECT_EQ(std::memcmp(out, expected, sizeof expected), 0);
}

TEST_F(PseudoSignalTest, GainAndOffsetScaleTheValue) {
    const int n = table->AddFormula("f", "(Temp)+1", nullptr);
    ASSERT_GE(n, 0);
    table->GetTypeFlags(n)->factor = 2.0;
    table->GetTypeFlags(n)->offset = 0.5f;
    EXPECT_DOUBLE_EQ(table->GetValue(n), 22.5);
}

TEST_F(PseudoSignalTest, DisplayRuleChoosesTheOperandNames) {
    address_set_comment(rec->address_records[2], "flow rate");
    g_address_display = 0;
    EXPECT_DOUBLE_EQ(value_of("(MW 0)+(MW 2)"), 14);
    g_address_display = 2;
    EXPECT_DOUBLE_EQ(value_of("(flow rate)*(MW 0)"), 40);  // comment, else address
    address_free_comment(rec->address_records[2]);
}

// ---- bad input -----------------------------------------------------------------

struct ErrorCase {
    std::string text;
    FormulaErrorCode code;
    int position;
};

TEST_F(PseudoSignalTest, BadFormulasAreRefusedWithTheirPositionAndLeaveTheTable) {
    std::string long_text;
    for (int i = 0; i < 50; ++i) long_text += "(Temp)+";  // 50 x 4 compiled bytes
    const ErrorCase cases[] = {
        {"(Temp)+(Foo)", FormulaErrorCode::kUnknownName, 8},
        {"(Temp)+Foo", FormulaErrorCode::kUnknownName, 7},
        {"(Hidden)*2", FormulaErrorCode::kUnknownName, 1},  // excluded signal
        {"(Raw)*2", FormulaErrorCode::kUnknownName, 1},     // not a formula operand
        {"((Temp)+1", FormulaErrorCode::kUnbalancedBracket, 0},
        {"(Temp)+1)", FormulaErrorCode::kUnbalancedBracket, 8},
        {"2*((Temp)+(1+", FormulaErrorCode::kUnbalancedBracket, 10},
        {"(Temp)/0", FormulaErrorCode::kDivisionByZero, 6},
        {"(Temp)/(2-2)", FormulaErrorCode::kDivisionByZero, 6},
        {"(Temp)/0.0*3", FormulaErrorCode::kDivisionByZero, 6},
        {"(Temp)+", FormulaErrorCode::kSyntax, 7},
        {"(Temp)(Flow)", FormulaErrorCode::kSyntax, 6},
        {"*(Temp)", FormulaErrorCode::kSyntax, 0},
        {"1.2.3", FormulaErrorCode::kSyntax, 0},
        {"()", FormulaErrorCode::kSyntax, 1},
        {"", FormulaErrorCode::kEmpty, 0},
        {"   ", FormulaErrorCode::kEmpty, 0},
        {long_text + "(Temp)", FormulaErrorCode::kTooLong, 350},
    };
    ASSERT_EQ(table->AddFormula("kept", "(Temp)", nullptr), 0);
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        FormulaError error;
        EXPECT_EQ(table->AddFormula("bad", c.text.c_str(), &error), -1);
        EXPECT_EQ(error.code, c.code) << error.message;
        EXPECT_EQ(error.position, c.position) << error.message;
        if (c.code != FormulaErrorCode::kEmpty) {
            EXPECT_NE(error.message.find("character " + std::to_string(c.position + 1)), std::string::npos)
                << error.message;
        }
        EXPECT_EQ(table->UpdateFormula(0, "bad", c.text.c_str(), &error), -1);
    }
    EXPECT_EQ(table->Count(), 1);
    EXPECT_STREQ(table->Entry(0)->name, "kept");
    EXPECT_EQ(table->Entry(0)->compiled_length, 3);
}

TEST_F(PseudoSignalTest, UnknownNameIsQuotedAndPositionsCountCharacters) {
    FormulaError error;
    EXPECT_EQ(table->AddFormula("bad", "(Temp)*\xC3\xA4(Größe)", &error), -1);
    EXPECT_EQ(error.code, FormulaErrorCode::kUnknownName);
    EXPECT_EQ(error.position, 7);
    EXPECT_NE(error.message.find("\"\xC3\xA4\""), std::string::npos) << error.message;
    EXPECT_NE(error.message.find("character 8"), std::string::npos) << error.message;
    EXPECT_EQ(table->AddFormula("bad", "(Gr\xC3\xB6\xC3\x9F" "e)+1.2.", &error), -1);
    EXPECT_EQ(error.position, 1);
}

TEST_F(PseudoSignalTest, CompiledFormMayFillItsFieldButNotMore) {
    std::string text;
    for (int i = 0; i < 49; ++i) text += "(Temp)+";
    uint8_t out[kFormulaCompiledSize];
    FormulaError error;
    EXPECT_EQ(formula_compile(out, (text + "1234").c_str(), *rec, 1, &error), 200) << error.message;
    EXPECT_EQ(formula_compile(out, (text + "12345").c_str(), *rec, 1, &error), -1);
    EXPECT_EQ(error.code, FormulaErrorCode::kTooLong);
    EXPECT_EQ(error.position, 49 * 7 + 4);
    const int n = table->AddFormula("full", (text + "1234").c_str(), nullptr);
    EXPECT_DOUBLE_EQ(table->GetValue(n), 49 * 10 + 1234);
}

TEST_F(PseudoSignalTest, MalformedStoredExpressionsAreRefusedNotRead) {
    const std::vector<std::vector<uint8_t>> bad = {
        {0xFF, 0x00},               // operand cut off
        {0xFF, 0xE8, 0x03},         // index 1000
        {'(', '1'},                 // bracket not closed
        {'1', '+', 0},              // a zero byte
        {'1', '.', '.', '2'},
    };
    for (const auto& b : bad) {
        double v = 5;
        EXPECT_FALSE(formula_check(b.data(), b.size()));
        EXPECT_FALSE(formula_evaluate(b.data(), b.size(), *rec, FormulaMode::kCurrent, &v));
        EXPECT_EQ(v, 0.0);
        EXPECT_EQ(table->Add("bad", b.data(), static_cast<int>(b.size()), -1), -1);
    }
    const uint8_t ok[] = {'1'};
    EXPECT_EQ(table->Add("too long", ok, 201, -1), -1);
    EXPECT_EQ(table->Count(), 0);
}

// ---- text rendering ------------------------------------------------------------

TEST_F(PseudoSignalTest, FormulaRendersWithCurrentNamesAndSpacedOperators) {
    uint8_t out[kFormulaCompiledSize];
    const int n = formula_compile(out, "(Temp)-(Level)*2/(1+(Flow))", *rec, 1, nullptr);
    ASSERT_GT(n, 0);
    EXPECT_EQ(table->FormulaToText(out, n), "(Temp) - (Level) * 2 / (1 + (Flow))");
    g_address_display = 0;
    EXPECT_EQ(table->FormulaToText(out, n), "(MW 0) - (MW 255) * 2 / (1 + (MW 2))");
    const uint8_t stale[] = {0xFF, 0xE8, 0x03, '+', '1'};
    EXPECT_EQ(table->FormulaToText(stale, sizeof stale), "(?) + 1");
}

struct ReadBackCase {
    const char* extra;  // one more operand's name, or null
    const char* text;
    const char* written;
};

// The written text compiles back to the same expression, also where a
// bracket's text spells a signal's name, and keeps its plain form elsewhere.
TEST_F(PseudoSignalTest, WrittenFormulaReadsBackAsTheSameFormula) {
    const ReadBackCase cases[] = {
        {nullptr, "(Temp)-(Level)*2/(1+(Flow))", "(Temp) - (Level) * 2 / (1 + (Flow))"},
        {nullptr, "(10)+10", "(10) + 10"},
        {nullptr, "(Temp+1)*2", "((Temp) + 1) * 2"},
        {nullptr, "(Motor(1))*-2", "(Motor(1)) *  - 2"},
        // A bracketed constant or expression whose text is a signal's name.
        {nullptr, "( 10)/2.5", "( 10) / 2.5"},
        {nullptr, "(( 10))*2", "(( 10)) * 2"},
        {nullptr, "(Temp)*( 10)-(10)", "(Temp) * ( 10) - (10)"},
        {"1 + 2", "(1+2)*3", "( 1 + 2) * 3"},
        {"(Temp", "( (Temp)+1)*2", "( (Temp) + 1) * 2"},
        {" 10", "(10 )/2", "(  10) / 2"},
        // A longer name that runs on past an operand's closing bracket.
        {"Temp)", "((Temp) )*2", "((Temp) ) * 2"},
        {"Temp) + (Flow", "(Temp)+(Flow)", "(Temp)  + (Flow)"},
    };
    constexpr int kExtraSlot = 500;
    for (const ReadBackCase& c : cases) {
        if (c.extra) add(kExtraSlot, c.extra, 0x108);
        uint8_t out[kFormulaCompiledSize];
        FormulaError error;
        const int n = formula_compile(out, c.text, *rec, 1, &error);
        ASSERT_GT(n, 0) << c.text << ": " << error.message;
        const std::string written = formula_to_text(out, size_t(n), rec.get(), 1);
        EXPECT_EQ(written, c.written) << c.text;
        uint8_t again[kFormulaCompiledSize];
        const int m = formula_compile(again, written.c_str(), *rec, 1, &error);
        EXPECT_EQ(std::vector<uint8_t>(again, again + std::max(m, 0)), std::vector<uint8_t>(out, out + n))
            << c.text << " -> " << written;
        if (c.extra) {
            rec->address_records[kExtraSlot].reference_count = 0;
            --rec->signal_count;
        }
    }
}

// ---- the table -----------------------------------------------------------------

TEST_F(PseudoSignalTest, AddSetsTheFieldsOfFormulaAndTriggerStateSignals) {
    const int f = table->AddFormula("Sum", "(Temp)+(Flow)", nullptr);
    const int t = table->Add("Alarm", nullptr, 0, 3);
    const PseudoSignalRecord& ef = *table->Entry(f);
    EXPECT_STREQ(ef.name, "Sum");
    EXPECT_STREQ(ef.record.address, "Sum");
    EXPECT_STREQ(ef.record.symbol, "(Temp) + (Flow)");
    EXPECT_EQ(ef.trigger_index, -1);
    EXPECT_EQ(ef.record.type, 0x310);
    EXPECT_EQ(ef.record.option_word, 15);
    EXPECT_EQ(ef.record.value_format, 4);
    EXPECT_EQ(ef.record.factor, 1.0);
    EXPECT_EQ(ef.record.driver, kDriver);
    const PseudoSignalRecord& et = *table->Entry(t);
    EXPECT_STREQ(et.record.symbol, "Alarm");  // no formula: the name
    EXPECT_EQ(et.trigger_index, 3);
    EXPECT_EQ(et.record.type, 0x302);
    EXPECT_EQ(et.record.option_word, 10);
    EXPECT_EQ(et.record.value_format, 1);
    // A condition on either masks its compare value with this: all of it
    // must count, or "= 5" compares with 0.
    EXPECT_EQ(ef.record.value_mask, 0xFFFFFFFFu);
    EXPECT_EQ(et.record.value_mask, 0xFFFFFFFFu);
}

TEST_F(PseudoSignalTest, FormulaTextIsCutTo149Characters) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "(Temp)+";
    const int n = table->AddFormula("long", (text + "1").c_str(), nullptr);
    ASSERT_GE(n, 0);
    EXPECT_EQ(std::strlen(table->Entry(n)->record.symbol), 149u);
}

TEST_F(PseudoSignalTest, RemovingATriggerStateSignalRenumbersTheLaterTriggers) {
    table->Add("t2", nullptr, 0, 2);
    table->Add("t3", nullptr, 0, 3);
    table->AddFormula("f", "(Temp)", nullptr);
    table->Add("t5", nullptr, 0, 5);
    table->Remove(0);
    ASSERT_EQ(table->Count(), 3);
    EXPECT_EQ(table->Entry(0)->trigger_index, 2);
    EXPECT_EQ(table->Entry(1)->trigger_index, -1);
    EXPECT_EQ(table->Entry(2)->trigger_index, 4);
    table->Remove(1);  // a formula: no renumbering
    EXPECT_EQ(table->Entry(1)->trigger_index, 4);
    table->Remove(7);
    EXPECT_EQ(table->Count(), 2);
}

TEST_F(PseudoSignalTest, WindowsPositionsAndNames) {
    const int n = table->AddFormula("Sum", "(Temp)", nullptr);
    rec->online_sets[3].skip_count = 1;
    rec->online_sets[0].skip_count = 1;
    table->SetWindowRow(n, 2, 4);
    EXPECT_EQ(table->IsInWindow(n, 3), 1);
    EXPECT_EQ(table->IsInWindow(n, 4), 0);
    EXPECT_EQ(table->IsInWindow(n, 0), 0);  // below its skip count
    EXPECT_EQ(table->IsInWindow(n, 50), 0);
    AddressRecord probe{};
    std::strcpy(probe.address, "Sum");
    EXPECT_EQ(table->FindByName(probe), n);
    std::strcpy(probe.address, "Su");
    EXPECT_EQ(table->FindByName(probe), table->Count());
    uint8_t out[kFormulaCompiledSize];
    EXPECT_EQ(table->GetFormula(n, out), 3);
    EXPECT_EQ(out[0], 0xFF);
}

TEST_F(PseudoSignalTest, TriggerStateSignalShowsTheCondition) {
    trigger_engine_set_record(rec.get());
    trigger_engine_set_hooks({});
    trigger_engine_init();
    AddressRecord& temp = rec->address_records[0];
    temp.data_type = 8;
    temp.cells[3][0] = {'>', {}, 5, 0, 0, {}};
    rec->trigger_count = 4;
    trigger_build_trees(0);
    const int n = table->Add("Alarm", nullptr, 0, 3);
    temp.current_raw = 10;
    trigger_evaluate_all();
    EXPECT_EQ(table->GetValue(n), 1.0);
    temp.current_raw = 1;
    trigger_evaluate_all();
    EXPECT_EQ(table->GetValue(n), 0.0);
    table->PrepareRange(n);
    EXPECT_EQ(table->GetMaxValue(n), 1.0);
    EXPECT_EQ(table->GetMinValue(n), 0.0);
    trigger_engine_free();
    trigger_engine_set_record(nullptr);
}

TEST_F(PseudoSignalTest, RangeFromRunningExtremesWithGainOrFixedOrEmpty) {
    const int n = table->AddFormula("Diff", "(Temp)-(Flow)", nullptr);
    AddressRecord& temp = rec->address_records[0];
    AddressRecord& flow = rec->address_records[2];
    temp.running_minimum = 0xFFFFFFFF;  // nothing observed yet
    temp.running_maximum = 0;
    flow.running_minimum = 2;
    flow.running_maximum = 8;
    table->PrepareRange(n);
    EXPECT_EQ(table->GetMaxValue(n), -kFormulaTiny);
    EXPECT_EQ(table->GetMinValue(n), kFormulaTiny);

    temp.running_minimum = 0;
    temp.running_maximum = 100;
    table->PrepareRange(n);
    EXPECT_DOUBLE_EQ(table->GetMaxValue(n), 92);  // highest of each operand
    EXPECT_DOUBLE_EQ(table->GetMinValue(n), -2);  // lowest of each operand
    table->GetTypeFlags(n)->factor = -2.0;
    table->PrepareRange(n);
    EXPECT_DOUBLE_EQ(table->GetMaxValue(n), 4);
    EXPECT_DOUBLE_EQ(table->GetMinValue(n), -184);

    AddressRecord& image = *table->GetTypeFlags(n);
    image.option_word |= kAddrOptionFixedRange;
    image.raw_minimum = 10;
    image.raw_maximum = 500;
    table->PrepareRange(n);
    EXPECT_EQ(table->GetMaxValue(n), 500);
    EXPECT_EQ(table->GetMinValue(n), 10);
    EXPECT_EQ(table->Entry(n)->computed_maximum, 500);
}

// ---- stored form ---------------------------------------------------------------

TEST_F(PseudoSignalTest, StoredEntriesHaveTheirLayoutAndRoundTripByteForByte) {
    table->AddFormula("Sum", "(Temp)+(Level)", nullptr);
    table->Add("Alarm", nullptr, 0, 3);
    AddressRecord& img = *table->GetTypeFlags(0);
    img.colours[1] = 0x00FF8000;
    img.positions[2] = 3;
    img.cells[4][5] = {'=', {}, 7, 1, 0, {}};
    img.row_top[0] = 12;
    img.display_digits = 3;
    ASSERT_EQ(table->Serialize(nullptr), 2 * kPseudoSignalRecordSize);
    std::vector<uint8_t> stored(table->Serialize(nullptr));
    table->Serialize(stored.data());
    const uint8_t* e = stored.data();
    EXPECT_STREQ(reinterpret_cast<const char*>(e), "Sum");
    EXPECT_EQ(sf_get_u16(e + 400), 7);
    EXPECT_EQ(e[200], 0xFF);
    EXPECT_EQ(sf_get_i32(e + 404), -1);
    EXPECT_EQ(sf_get_u16(e + 408), 0x310);
    EXPECT_STREQ(reinterpret_cast<const char*>(e + 411), "Sum");
    EXPECT_STREQ(reinterpret_cast<const char*>(e + 511), "(Temp) + (Level)");
    EXPECT_EQ(sf_get_u32(e + 664), 0u);  // no driver pointer in a file
    EXPECT_EQ(sf_get_u16(e + 668), 15);
    EXPECT_EQ(sf_get_u16(e + 686), 4);
    EXPECT_EQ(std::bit_cast<double>(sf_get_u64(e + 688)), 1.0);
    EXPECT_EQ(sf_get_u16(e + 408 + 304 + 4), 3);
    EXPECT_EQ(e[408 + 404 + (4 * 15 + 5) * 16], '=');
    EXPECT_EQ(sf_get_i32(e + 408 + 4172 + 4), 0x00FF8000);
    EXPECT_EQ(sf_get_u16(e + 408 + 4586), 12);
    EXPECT_EQ(e[408 + 4584], 3);
    EXPECT_EQ(sf_get_i32(e + kPseudoSignalRecordSize + 404), 3);

    // Bytes no field maps are carried through unchanged.
    stored[402] = 0x11;
    stored[408 + 262] = 0x22;
    stored[408 + 4576] = 0x33;
    stored[5320] = 0x44;
    stored[kPseudoSignalRecordSize + 5335] = 0x55;
    rec->selected_driver = nullptr;
    CPseudoSignalTable other(rec.get());
    ASSERT_EQ(other.ReplaceAll(stored.data(), stored.size()), 0);
    ASSERT_EQ(other.Count(), 2);
    EXPECT_EQ(other.GetTypeFlags(0)->driver, nullptr);
    EXPECT_DOUBLE_EQ(other.GetValue(0), 12);
    std::vector<uint8_t> again(other.Serialize(nullptr));
    other.Serialize(again.data());
    EXPECT_EQ(again, stored);
}

TEST_F(PseudoSignalTest, CorruptStoredEntriesLeaveTheTableAsItWas) {
    table->AddFormula("Sum", "(Temp)", nullptr);
    std::vector<uint8_t> stored(2 * kPseudoSignalRecordSize);
    EXPECT_EQ(table->ReplaceAll(stored.data(), stored.size() - 1), -1);
    sf_put_u16(stored.data() + kPseudoSignalRecordSize + 400, 201);
    EXPECT_EQ(table->ReplaceAll(stored.data(), stored.size()), -1);
    ASSERT_EQ(table->Count(), 1);
    EXPECT_STREQ(table->Entry(0)->name, "Sum");
    // Unterminated texts are read bounded and terminated.
    std::memset(stored.data(), 'A', kPseudoSignalRecordSize);
    sf_put_u16(stored.data() + 400, 0);
    sf_put_i32(stored.data() + 404, -1);
    sf_put_u16(stored.data() + kPseudoSignalRecordSize + 400, 0);
    ASSERT_EQ(table->ReplaceAll(stored.data(), stored.size()), 0);
    EXPECT_EQ(std::strlen(table->Entry(0)->name), kPseudoNameSize - 1);
    EXPECT_EQ(std::strlen(table->GetTypeFlags(0)->symbol), 149u);
    EXPECT_EQ(table->GetValue(0), 0.0);  // no expression: no value
    EXPECT_EQ(table->ReplaceAll(nullptr, 0), 0);
    EXPECT_EQ(table->Count(), 0);
}

// Another file's configuration (no computed signal, or one) loaded and this
// one's again: each entry is the record it was, as windows and channel
// groups point at it, with the contents of the last load.
TEST_F(PseudoSignalTest, EntriesKeepTheirRecordsAcrossLoadsOfOtherTables) {
    table->AddFormula("Sum", "(Temp)+(Level)", nullptr);
    table->AddFormula("Twice", "(Temp)*2", nullptr);
    std::vector<uint8_t> own(table->Serialize(nullptr));
    table->Serialize(own.data());
    const AddressRecord* first = table->GetTypeFlags(0);
    const AddressRecord* second = table->GetTypeFlags(1);
    CPseudoSignalTable other_file(rec.get());
    other_file.AddFormula("Other", "(Level)", nullptr);
    std::vector<uint8_t> other(other_file.Serialize(nullptr));
    other_file.Serialize(other.data());
    for (const auto& [between, length] : {std::pair{other.data(), other.size()}, std::pair{other.data(), size_t(0)}}) {
        ASSERT_EQ(table->ReplaceAll(between, length), 0);
        ASSERT_EQ(table->Count(), length ? 1 : 0);
        if (length) {
            EXPECT_EQ(table->GetTypeFlags(0), first);
            EXPECT_STREQ(table->Entry(0)->name, "Other");
        }
        ASSERT_EQ(table->ReplaceAll(own.data(), own.size()), 0);
        ASSERT_EQ(table->Count(), 2);
        EXPECT_EQ(table->GetTypeFlags(0), first);
        EXPECT_EQ(table->GetTypeFlags(1), second);
        EXPECT_STREQ(table->Entry(0)->name, "Sum");
        EXPECT_STREQ(table->Entry(1)->name, "Twice");
    }
}

// ---- the record being edited -------------------------------------------------

// A formula made during an edit indexes the working copy's records: its text
// names them, not the live record's; the commit names what it made live, and
// a stored text naming anything else is made again when read.
TEST(PseudoSignalEditTest, TextsNameTheOperandsOfTheRecordBeingEdited) {
    const uint8_t saved_display = g_address_display;
    g_address_display = 0;
    CProjectConfig store;
    CProjectConfig* saved_config = std::exchange(g_project_config, &store);
    const auto use = [](ProjectConfigRecord& r, const char* address) {
        AddressRecord& a = r.address_records[0];
        a.type = 0x108;
        address_record_set_new_defaults(a, 1, false);
        std::snprintf(a.address, sizeof a.address, "%s", address);
        a.driver = kDriver;
        a.reference_count = 1;
        a.option_word = kAddrOptionFormulaOperand;
        r.signal_count = 1;
    };
    use(*store.live(), "EB 1");  // the project open before
    CPseudoSignalTable table(store.live());
    store.hooks().refresh_computed_texts = [&table] { table.RefreshTexts(); };

    ASSERT_EQ(store.BeginEdit(), 1);
    use(*store.edited(), "MW 10");
    FormulaError error;
    EXPECT_EQ(table.AddFormula("Pseudo 1", "(MW 10)*2", &error), 0) << error.message;
    uint8_t compiled[kFormulaCompiledSize];
    const int length = formula_compile(compiled, "(MW 10)*2", *store.edited(), 0, nullptr);
    ASSERT_EQ(table.Add("Pseudo 2", compiled, length, -1), 1);
    for (int n = 0; n < 2; ++n) EXPECT_STREQ(table.GetTypeFlags(n)->symbol, "(MW 10) * 2") << n;

    // Changed once more before the commit.
    std::snprintf(store.edited()->address_records[0].address, sizeof(AddressRecord::address), "MW 14");
    store.EndEdit(true);
    for (int n = 0; n < 2; ++n) EXPECT_STREQ(table.GetTypeFlags(n)->symbol, "(MW 14) * 2") << n;

    std::vector<uint8_t> stored(table.Serialize(nullptr));
    table.Serialize(stored.data());
    const std::string right = "(MW 14) * 2";
    const auto text = std::search(stored.begin(), stored.end(), right.begin(), right.end());
    ASSERT_NE(text, stored.end());
    std::memcpy(&*text, "(EB 1) * 2", 11);
    CPseudoSignalTable read(store.live());
    ASSERT_EQ(read.ReplaceAll(stored.data(), stored.size()), 0);
    for (int n = 0; n < 2; ++n) EXPECT_STREQ(read.GetTypeFlags(n)->symbol, "(MW 14) * 2") << n;

    g_project_config = saved_config;
    g_address_display = saved_display;
}

}  // namespace
