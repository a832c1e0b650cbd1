// Trigger times in their units and in cycles, and the condition lookups of
// one trigger, directly and through the installed dialog services.
#include <gtest/gtest.h>

#include <bit>

#include "config_dialogs/config_dialog_services.h"
#include "config_dialogs/triggers/trigger_conditions.h"
#include "core/services.h"
#include "trigger_test_support.h"
#include "ui/resources/resource_source.h"

namespace {

using namespace korvex::config_dialogs;
using korvex::core::ProjectConfigRecord;

class TriggerConditionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        korvex::ui::ResourceSource::instance().UseBuiltIn();
        trigger_test::g_cycle_status = 255;
        slot_ = trigger_test::fake_slot();
        record_ = std::make_unique<ProjectConfigRecord>();
    }
    AddressRecord& AddSignal(int index, const char* address, uint16_t type = kAddrTypeWord) {
        AddressRecord& r = record_->address_records[size_t(index)];
        trigger_test::make_signal(r, &slot_, address, type);
        ++record_->signal_count;
        return r;
    }

    SoftDriverSlot slot_{};
    std::unique_ptr<ProjectConfigRecord> record_;
};

struct TimeCase {
    int cycle_status;
    int64_t ticks;
    const char* value;
    const char* unit;
};

TEST_F(TriggerConditionsTest, TimesShowInTheLargestUnitReachedOrInCycles) {
    AddSignal(0, "MW 10");
    const TimeCase cases[] = {
        {255, 999, "99", "ms"},       {255, 9999, "999", "ms"},     {255, 10000, "1", "s"},
        {255, 15000, "1", "s"},       {255, 300000, "30", "s"},     {255, 600000, "1", "min"},
        {255, 900000, "1", "min"},    {255, 36000000, "1", "h"},    {255, 0, "0", "ms"},
        {255, -5, "0", "ms"},         {255, -36000000, "0", "ms"},  {240, 100, "1", "Zyklus"},
        {240, 200, "2", "Zyklen"},    {240, 0, "0", "Zyklen"},      {224, 600000, "1", "min"},
    };
    for (const TimeCase& c : cases) {
        trigger_test::g_cycle_status = c.cycle_status;
        std::string value, unit;
        FormatTriggerTime(*record_, c.ticks, &value, &unit);
        EXPECT_EQ(value, c.value) << c.ticks << " status " << c.cycle_status;
        EXPECT_EQ(unit, c.unit) << c.ticks << " status " << c.cycle_status;
    }
}

struct ParseCase {
    int cycle_status;
    const char* value;
    const char* unit;
    int64_t ticks;
};

TEST_F(TriggerConditionsTest, TimeTextsReadInTheirUnitAnUnknownUnitAsMs) {
    AddSignal(0, "MW 10");
    const ParseCase cases[] = {
        {255, "5", "min", 3000000},   {255, "5", "h", 180000000},  {255, "5", "s", 50000},
        {255, "5", "ms", 50},         {255, "5", "sec", 50},        {255, "5", "MIN", 50},
        {255, "  -3", "s", -30000},   {255, "+7x", "h", 252000000}, {255, "", "s", 0},
        {255, "abc", "min", 0},       {240, "5", "min", 500},       {240, "3", "Zyklen", 300},
        {255, "99999999999999999999", "h", INT64_MAX},
    };
    for (const ParseCase& c : cases) {
        trigger_test::g_cycle_status = c.cycle_status;
        EXPECT_EQ(ParseTriggerTime(*record_, c.value, c.unit), c.ticks) << '"' << c.value << "\" " << c.unit;
    }
    // Only used signals decide the cycle mode.
    trigger_test::g_cycle_status = 240;
    record_->address_records[0].reference_count = 0;
    record_->signal_count = 0;
    EXPECT_FALSE(IsCycleMode(*record_));
}

TEST_F(TriggerConditionsTest, LookupsWalkAcceptedUsedSignalsAndAndRowsComeInPositionOrder) {
    constexpr int kTrigger = 2, kRow = 3;
    AddressRecord& a = AddSignal(0, "MW 10");
    AddressRecord& b = AddSignal(1, "MW 12");
    AddressRecord& c = AddSignal(3, "MW 14");
    AddressRecord& refused = AddSignal(4, "MW 16");
    refused.marker = 0;  // the driver did not accept it
    AddressRecord& free_record = record_->address_records[2];
    trigger_test::make_signal(free_record, &slot_, "MW 99", kAddrTypeWord);
    free_record.reference_count = 0;
    a.cells[kTrigger][kRow] = {'=', {}, 1, 0, 2, {}};
    c.cells[kTrigger][kRow] = {'<', {}, 2, 0, 0, {}};
    b.cells[kTrigger][kRow] = {'X', {}, 3, 0, 1, {}};  // no condition
    free_record.cells[kTrigger][kRow] = {'>', {}, 4, 0, 1, {}};
    refused.cells[kTrigger][kRow] = {'>', {}, 4, 0, 1, {}};
    c.cells[kTrigger][kRow + 1] = {'>', {}, 5, 0, 1, {}};

    EXPECT_EQ(FindFirstConditionSignal(*record_, kTrigger, kRow), &a);
    EXPECT_EQ(FindFirstConditionSignal(*record_, kTrigger, kRow + 1), &c);
    EXPECT_EQ(FindFirstConditionSignal(*record_, kTrigger + 1, kRow), nullptr);
    std::vector<AddressRecord*> row;
    for (int position = 0;; ++position) {
        AddressRecord* found = FindConditionSignal(*record_, kTrigger, kRow, position);
        if (!found) break;
        row.push_back(found);
    }
    // Position 1 is held only by signals that do not count; the row ends there.
    EXPECT_EQ(row, (std::vector<AddressRecord*>{&c}));
    b.cells[kTrigger][kRow].op = '>';
    row.clear();
    for (int position = 0; AddressRecord* found = FindConditionSignal(*record_, kTrigger, kRow, position); ++position)
        row.push_back(found);
    EXPECT_EQ(row, (std::vector<AddressRecord*>{&c, &b, &a}));
    EXPECT_EQ(FindConditionSignal(*record_, kTrigger, 15, 0), nullptr) << "no row 15";
    EXPECT_EQ(FindConditionSignal(*record_, -1, kRow, 0), nullptr);
}

TEST_F(TriggerConditionsTest, ConditionTextsByTheSignalsTypeAndDriver) {
    AddressRecord& word = AddSignal(0, "MW 10", kAddrTypeWord);
    AddressRecord& signed_word = AddSignal(1, "MW 12", kAddrTypeWord | kAddrTypeSigned);
    AddressRecord& real = AddSignal(2, "MD 14", kAddrTypeFloat);
    word.cells[0][0] = {'u', {}, -1, 5, 0, {}};
    signed_word.cells[0][0] = {'<', {}, -1, 5, 0, {}};
    real.cells[0][0] = {'Q', {}, std::bit_cast<int32_t>(2.5f), std::bit_cast<int32_t>(0.25f), 0, {}};
    struct Case {
        AddressRecord* signal;
        const char *op, *value, *tolerance;
    } const cases[] = {{&word, "<>", "4.29497e+09", "5"}, {&signed_word, "<", "-1", "5"}, {&real, "", "2.5", "0.25"}};
    CConfigDialogs services;
    korvex::core::set_config_dialog_services(&services);
    for (const Case& c : cases) {
        std::string op, value, tolerance;
        korvex::core::config_dialog_services().FormatConditionValues(c.signal, 0, 0, &op, &value, &tolerance);
        EXPECT_EQ(op, c.op) << c.signal->address;
        EXPECT_EQ(value, c.value) << c.signal->address;
        EXPECT_EQ(tolerance, c.tolerance) << c.signal->address;
    }
    // The status report reaches the lookups and times the same way.
    EXPECT_EQ(korvex::core::config_dialog_services().FindFirstConditionSignal(*record_, 0, 0), &word);
    EXPECT_EQ(korvex::core::config_dialog_services().FindConditionSignal(*record_, 0, 0, 0), &word);
    std::string value, unit;
    korvex::core::config_dialog_services().FormatTriggerTime(*record_, 300000, &value, &unit);
    EXPECT_EQ(value + " " + unit, "30 s");
    korvex::core::set_config_dialog_services(nullptr);
    // A driver that went away writes nothing.
    word.driver = nullptr;
    std::string op, text, tolerance;
    FormatConditionValues(&word, 0, 0, &op, &text, &tolerance);
    EXPECT_EQ(op + text + tolerance, "<>");
}

}  // namespace
