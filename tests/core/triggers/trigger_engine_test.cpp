#include "core/triggers/trigger_engine.h"

#include <bit>
#include <cfloat>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "consumer_test_support.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/acquisition/timer_queue.h"
#include "core/triggers/trigger_engine_consumer.h"
#include "driver_stand_in.h"

using namespace korvex::core;

namespace {

using korvex::core::test::kDriver;

constexpr uint16_t kTypeBit = 0x102;
constexpr uint16_t kTypeByte = 0x104;
constexpr uint16_t kTypeSByte = 0x105;
constexpr uint16_t kTypeWord = 0x108;
constexpr uint16_t kTypeSWord = 0x109;
constexpr uint16_t kTypeDword = 0x110;
constexpr uint16_t kTypeSDword = 0x111;
constexpr uint16_t kTypeFloat = 0x720;

uint32_t bits_of(float f) { return std::bit_cast<uint32_t>(f); }
uint32_t bits_of(int32_t v) { return static_cast<uint32_t>(v); }

// Stands in for the timer queue: one pending deadline per slot, a new
// schedule replacing the old one, as the real queue does.
struct FakeTimerQueue {
    std::map<int, int64_t> pending;
    int schedules = 0;
    bool earliest(int64_t up_to, int& slot, int64_t& deadline) const {
        bool found = false;
        for (auto [s, d] : pending)
            if (d <= up_to && (!found || d < deadline)) found = true, slot = s, deadline = d;
        return found;
    }
};

// A live record with bound signals, the engine's hooks pointing at a fake
// clock and a fake timer queue, and a consumer stand-in that delivers scans
// and expired delays in time order.
class TriggerEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec = std::make_unique<ProjectConfigRecord>();
        trigger_engine_set_record(rec.get());
        TriggerEngineHooks hooks;
        hooks.current_sample_time = [this] { return now; };
        hooks.schedule_wakeup = [this](int slot, int64_t deadline) {
            timers.pending[slot] = deadline;
            ++timers.schedules;
        };
        hooks.recording_state = [this] { return recording_state; };
        trigger_engine_set_hooks(std::move(hooks));
        trigger_engine_init();
    }
    void TearDown() override {
        trigger_engine_free();
        trigger_engine_set_hooks({});
        trigger_engine_set_record(nullptr);
    }

    AddressRecord& add_signal(int slot, uint16_t type) {
        AddressRecord& r = rec->address_records[slot];
        r.type = type;
        address_record_set_new_defaults(r, 1, false);
        r.driver = kDriver;
        r.reference_count = 1;
        r.data_type = static_cast<uint8_t>(type & 0xFF);
        ++rec->signal_count;
        return r;
    }

    void set_cell(AddressRecord& r, int t, int row, char op, uint32_t value, uint32_t tolerance) {
        r.cells[t][row].op = op;
        r.cells[t][row].compare_value = static_cast<int32_t>(value);
        r.cells[t][row].tolerance = static_cast<int32_t>(tolerance);
        if (rec->trigger_count <= t) rec->trigger_count = static_cast<int16_t>(t + 1);
    }

    // A word signal in `slot` watched by trigger t, row `row`: above 10.
    AddressRecord& watch(int slot, int t, int row) {
        AddressRecord& r = add_signal(slot, kTypeWord);
        set_cell(r, t, row, '>', 10, 0);
        rec->triggers[t].enabled = 1;
        return r;
    }

    // Hooks with the fake clock only.
    // Recording windows through the engine's hooks: each one added, in
    // order, with its history and flag; the drops counted.
    std::vector<std::pair<int64_t, int>> windows;
    int dropped = 0;
    void watch_windows() {
        TriggerEngineHooks hooks = clock_hooks();
        hooks.drop_recording_windows = [this] { ++dropped; };
        hooks.add_recording_window = [this](int64_t history, int flag) {
            windows.push_back({history, flag});
            return static_cast<int32_t>(windows.size() - 1);
        };
        trigger_engine_set_hooks(std::move(hooks));
    }

    TriggerEngineHooks clock_hooks() {
        TriggerEngineHooks hooks;
        hooks.current_sample_time = [this] { return now; };
        return hooks;
    }

    // The consumer's handling of an expired delay: the packet is dropped
    // unless its deadline is later than the current time.
    void expire_timers_up_to(int64_t time) {
        int slot = 0;
        int64_t deadline = 0;
        while (timers.earliest(time, slot, deadline)) {
            timers.pending.erase(slot);
            if (deadline <= now) continue;
            now = deadline;
            pass();
        }
    }

    void pass() {
        trigger_evaluate_all();
        for (const TriggerFired& f : trigger_take_fired()) fires.push_back({f.trigger, f.time});
    }

    void scan(int64_t time, AddressRecord& r, uint32_t raw) {
        expire_timers_up_to(time - 1);
        now = time;
        r.current_raw = raw;
        pass();
    }

    std::vector<int64_t> fire_times(int t) const {
        std::vector<int64_t> out;
        for (auto [trigger, time] : fires)
            if (trigger == t) out.push_back(time);
        return out;
    }

    std::unique_ptr<ProjectConfigRecord> rec;
    FakeTimerQueue timers;
    int64_t now = 0;
    int recording_state = 0;
    std::vector<std::pair<int, int64_t>> fires;
};

// ---- one leaf: operators, edges, tolerances, delays ----------------------

struct Scan {
    int64_t time;
    uint32_t raw;
};

struct ConditionCase {
    const char* name;
    uint16_t type;
    char op;
    uint32_t value;
    uint32_t tolerance;
    int64_t on_delay;
    int64_t off_delay;
    std::vector<Scan> scans;
    std::vector<int64_t> fires;  // expected fire times
    int64_t run_until;           // timers expire up to here after the last scan
};

class ConditionCases : public TriggerEngineTest, public ::testing::WithParamInterface<ConditionCase> {};

TEST_P(ConditionCases, FireTimesFollowTheScanSequence) {
    const ConditionCase& c = GetParam();
    AddressRecord& r = add_signal(0, c.type);
    set_cell(r, 0, 0, c.op, c.value, c.tolerance);
    rec->triggers[0].enabled = 1;
    rec->triggers[0].on_delay = c.on_delay;
    rec->triggers[0].off_delay = c.off_delay;
    trigger_build_trees(0);
    for (const Scan& s : c.scans) scan(s.time, r, s.raw);
    expire_timers_up_to(c.run_until);
    EXPECT_EQ(fire_times(0), c.fires);
}

const ConditionCase kConditionCases[] = {
    // '>' switches on above the value and off only at value - tolerance.
    {"AboveWithHysteresis", kTypeWord, '>', 100, 5, 0, 0,
     {{0, 50}, {10, 101}, {20, 120}, {30, 97}, {40, 101}, {50, 95}, {60, 101}}, {10, 60}, 0},
    // The value itself does not switch a '>' on (rising edge needs "above").
    {"AboveNotAtTheValue", kTypeWord, '>', 100, 5, 0, 0, {{0, 100}, {10, 100}, {20, 101}}, {20}, 0},
    // '<' on a signed word: on below -10, off again at -7 (upper edge).
    {"BelowSignedWithHysteresis", kTypeSWord, '<', bits_of(-10), 3, 0, 0,
     {{0, 0}, {10, bits_of(-11)}, {20, bits_of(-8)}, {30, bits_of(-7)}, {40, bits_of(-20)}}, {10, 40}, 0},
    // '=' on a byte: 250 +- 10 saturates at 255; falling out below 240 resets.
    {"EqualSaturatedByte", kTypeByte, '=', 250, 10, 0, 0,
     {{0, 200}, {10, 240}, {20, 255}, {30, 239}, {40, 250}}, {10, 40}, 0},
    // 'u': on outside the band, off inside it.
    {"Unequal", kTypeWord, 'u', 50, 5, 0, 0, {{0, 50}, {10, 56}, {20, 54}, {30, 44}, {40, 40}}, {10, 30}, 0},
    // A bit: rising edges fire, the falling edge resets.
    {"BitRisingEdges", kTypeBit, '=', 1, 0, 0, 0, {{0, 0}, {10, 1}, {20, 1}, {30, 0}, {40, 1}}, {10, 40}, 0},
    // A falling edge: '<' fires when the value drops below.
    {"FallingEdge", kTypeDword, '<', 1000, 0, 0, 0, {{0, 5000}, {10, 999}, {20, 1000}, {30, 2}}, {10, 30}, 0},
    // Unsigned double word near zero: lower edge 0, not a wrapped value.
    {"DwordLowerEdgeAtZero", kTypeDword, '=', 5, 10, 0, 0, {{0, 100}, {10, 0}, {20, 16}, {30, 15}}, {10, 30}, 0},
    // Signed double word near its top: the upper edge saturates.
    {"SDwordUpperSaturates", kTypeSDword, '=', 0x7FFFFFFE, 5, 0, 0,
     {{0, 0}, {10, 0x7FFFFFFF}, {20, 0x7FFFFFF8}, {30, 0x7FFFFFF7}}, {10}, 0},
    // On-delay: true at 10, fires at 110 from the timer queue without data.
    {"OnDelayFromTimer", kTypeWord, '>', 100, 0, 100, 0, {{0, 0}, {10, 150}, {50, 150}}, {110}, 1000},
    // An on-delay that is interrupted starts again.
    {"OnDelayInterrupted", kTypeWord, '>', 100, 0, 100, 0, {{0, 150}, {50, 0}, {60, 150}}, {160}, 1000},
    // A scan at exactly the end of the delay fires with that scan.
    {"OnDelayEndsOnAScan", kTypeWord, '>', 100, 0, 100, 0, {{0, 150}, {100, 150}}, {100}, 1000},
    // Off-delay: the reset test must hold 50 before the leaf switches off;
    // an interruption restarts it.
    {"OffDelay", kTypeWord, '>', 100, 0, 0, 50,
     {{0, 150}, {10, 50}, {30, 150}, {40, 50}, {100, 150}}, {0, 100}, 1000},
    // The same scans without off-delay fire at 30 as well.
    {"WithoutOffDelay", kTypeWord, '>', 100, 0, 0, 0,
     {{0, 150}, {10, 50}, {30, 150}, {40, 50}, {100, 150}}, {0, 30, 100}, 1000},
    // Float with a negative limit: -5 +- 1 keeps a '>' on down to -6.
    {"FloatNegativeLimit", kTypeFloat, '>', bits_of(-5.0f), bits_of(1.0f), 0, 0,
     {{0, bits_of(-10.0f)}, {10, bits_of(-4.5f)}, {20, bits_of(-5.5f)}, {25, bits_of(-4.8f)},
      {30, bits_of(-6.0f)}, {40, bits_of(-4.0f)}},
     {10, 40}, 0},
    // Float '=' around zero: the band is -0.5 .. 0.5.
    {"FloatEqualAroundZero", kTypeFloat, '=', bits_of(0.0f), bits_of(0.5f), 0, 0,
     {{0, bits_of(2.0f)}, {10, bits_of(0.2f)}, {20, bits_of(-0.3f)}, {30, bits_of(0.1f)},
      {40, bits_of(-0.7f)}, {50, bits_of(0.0f)}},
     {10, 50}, 0},
    // Float '<' on a negative limit without tolerance.
    {"FloatBelowNegative", kTypeFloat, '<', bits_of(-1.0f), 0, 0, 0,
     {{0, bits_of(0.0f)}, {10, bits_of(-1.5f)}, {20, bits_of(-1.0f)}, {30, bits_of(-2.0f)}}, {10, 30}, 0},
};

INSTANTIATE_TEST_SUITE_P(Table, ConditionCases, ::testing::ValuesIn(kConditionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- edges ---------------------------------------------------------------

struct EdgeCase {
    uint16_t type;
    uint32_t value, tolerance;
    uint32_t upper, lower;
    int exact;
};

TEST(TriggerEdges, SaturateByTheTypeOfTheSignal) {
    const EdgeCase cases[] = {
        {kTypeByte, 250, 10, 255, 240, 0},
        {kTypeByte, 5, 10, 15, 0, 0},
        {kTypeWord, 100, 5, 105, 95, 1},
        {kTypeWord, 65530, 10, 65535, 65520, 0},
        {kTypeSByte, bits_of(-120), 10, bits_of(-110), bits_of(-128), 0},
        {kTypeSWord, 32760, 10, 32767, 32750, 0},
        {kTypeDword, 0xFFFFFFF0u, 0x20, 0xFFFFFFFFu, 0xFFFFFFD0u, 0},
        {kTypeDword, 5, 10, 15, 0, 0},
        {kTypeSDword, 0x7FFFFFFE, 5, 0x7FFFFFFF, 0x7FFFFFF9, 0},
        {kTypeSDword, bits_of(INT32_MIN + 1), 5, bits_of(INT32_MIN + 6), bits_of(INT32_MIN), 0},
        {kTypeBit, 1, 0, 1, 1, 1},
        {kTypeFloat, bits_of(0.0f), bits_of(0.5f), bits_of(0.5f), bits_of(-0.5f), 1},
        {kTypeFloat, bits_of(-5.0f), bits_of(1.0f), bits_of(-4.0f), bits_of(-6.0f), 1},
        {kTypeFloat, bits_of(3e38f), bits_of(1e38f), bits_of(FLT_MAX), bits_of(3e38f - 1e38f), 0},
        {kTypeFloat, bits_of(-3e38f), bits_of(1e38f), bits_of(-3e38f + 1e38f), bits_of(-FLT_MAX), 0},
    };
    for (const EdgeCase& c : cases) {
        AddressRecord r{};
        r.type = c.type;
        uint32_t upper = 0, lower = 0;
        int exact = trg_calc_edges(r, c.value, c.tolerance, &upper, &lower);
        SCOPED_TRACE(testing::Message() << "type " << c.type << " value " << c.value);
        EXPECT_EQ(upper, c.upper);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(exact, c.exact);
    }
}

[[noreturn]] void throwing_exit(const char* message) { throw std::runtime_error(message); }

TEST(TriggerEdges, UnknownTypeEndsTheProgramWithItsLowByte) {
    set_fatal_exit(&throwing_exit);
    AddressRecord r{};
    r.type = 0x106;
    uint32_t upper, lower;
    try {
        trg_calc_edges(r, 1, 0, &upper, &lower);
        ADD_FAILURE() << "no fatal exit";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "trg_calc_edges: unknown addr-type (6)\n");
    }
    set_fatal_exit(nullptr);
}

// ---- trees, rows, passes --------------------------------------------------

TEST_F(TriggerEngineTest, CompareValueIsMaskedExceptForFloats) {
    AddressRecord& a = add_signal(0, kTypeWord);
    a.value_mask = 0xFFF0;
    set_cell(a, 0, 0, '>', 0x0105, 0);  // masked to 0x100
    rec->triggers[0].enabled = 1;
    trigger_build_trees(0);
    scan(0, a, 0x0100);
    scan(10, a, 0x0101);
    EXPECT_EQ(fire_times(0), (std::vector<int64_t>{10}));
}

TEST_F(TriggerEngineTest, EitherRowFiresEachTimeItSwitchesOn) {
    AddressRecord& a = watch(0, 0, 0);
    AddressRecord& b = watch(3, 0, 3);
    trigger_build_trees(0);
    scan(0, a, 0);
    scan(10, a, 20);  // row 0 on
    scan(20, b, 20);  // row 3 on
    scan(30, a, 0);
    scan(40, b, 0);
    scan(50, a, 20);  // row 0 on again
    EXPECT_EQ(fire_times(0), (std::vector<int64_t>{10, 20, 50}));
}

TEST_F(TriggerEngineTest, RowNeedsAllItsLeavesAndUnboundLeafIsUndecided) {
    AddressRecord& a = add_signal(0, kTypeWord);
    AddressRecord& b = add_signal(1, kTypeWord);
    set_cell(a, 0, 0, '>', 10, 0);
    set_cell(b, 0, 0, '<', 5, 0);
    rec->triggers[0].enabled = 1;
    trigger_build_trees(0);
    b.current_raw = 100;
    scan(0, a, 20);  // b not below 5
    b.data_type = 0;  // b loses its channel: the row is undecided
    scan(10, a, 20);
    EXPECT_EQ(trigger_condition_true(0), 0);
    b.data_type = kTypeWord & 0xFF;
    b.current_raw = 1;
    scan(20, a, 20);
    EXPECT_EQ(fire_times(0), (std::vector<int64_t>{20}));
    EXPECT_EQ(trigger_condition_true(0), 1);
}

TEST_F(TriggerEngineTest, UncertainCycleIsUndecidedUntilTheMaskIsLifted) {
    AddressRecord& a = watch(0, 0, 0);
    trigger_build_trees(0);
    a.flags |= kAddrFlagUncertainCycle;
    scan(0, a, 20);
    EXPECT_TRUE(fires.empty());
    trigger_set_availability_mask(0);
    scan(10, a, 20);
    trigger_set_availability_mask(1);
    EXPECT_EQ(fire_times(0), (std::vector<int64_t>{10}));
}

TEST_F(TriggerEngineTest, CellsOfUnusedOrDriverlessRecordsMakeNoTree) {
    AddressRecord& a = watch(0, 0, 0);
    a.driver = nullptr;
    AddressRecord& b = watch(1, 1, 2);
    rec->triggers[1].enabled = 0;
    trigger_build_trees(0);
    EXPECT_EQ(rec->runtime_triggers[0].root, nullptr);
    ASSERT_NE(rec->runtime_triggers[1].root, nullptr);
    EXPECT_EQ(trigger_collect_used(), 1);
    EXPECT_EQ(trigger_is_armed(1), 0);
    scan(0, b, 20);  // not armed: not stepped
    EXPECT_TRUE(fires.empty());
}

TEST_F(TriggerEngineTest, BuildAllocatesRecordingWindowsAndCopiesSettings) {
    watch_windows();
    AddressRecord& a = watch(0, 0, 0);
    set_cell(a, 1, 0, '>', 10, 0);
    set_cell(a, 2, 0, '>', 10, 0);
    rec->triggers[0].actions.action_flags = 0x1001;
    rec->triggers[0].actions.pre_trigger_time = 5000;
    rec->triggers[0].actions.triggers_arm = {2};
    rec->triggers[1].actions.action_flags = 0x4001;
    rec->triggers[2].actions.action_flags = 0x0002;
    trigger_build_trees(0);
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(windows, (std::vector<std::pair<int64_t, int>>{{5000, 1}, {0, 0}}));
    EXPECT_EQ(rec->runtime_triggers[0].settings.recording_window, 0);
    EXPECT_EQ(rec->runtime_triggers[1].settings.recording_window, 1);
    EXPECT_EQ(rec->runtime_triggers[0].settings.triggers_arm, (std::vector<int32_t>{2}));
    // The copy is the engine's own.
    rec->triggers[0].actions.triggers_arm.clear();
    EXPECT_EQ(rec->runtime_triggers[0].settings.triggers_arm, (std::vector<int32_t>{2}));
}

TEST_F(TriggerEngineTest, RebuildStartsEveryTriggerFromOff) {
    AddressRecord& a = watch(0, 0, 0);
    trigger_build_trees(0);
    scan(0, a, 20);
    trigger_build_trees(0);
    scan(10, a, 20);
    EXPECT_EQ(fire_times(0), (std::vector<int64_t>{0, 10}));
}

// A pass without trees skips the lock; every change of the trees must
// still reach the next pass.
TEST_F(TriggerEngineTest, PassesFollowTheTreesThroughEveryRebuildAndRelease) {
    AddressRecord& a = watch(0, 0, 0);
    scan(0, a, 20);  // no trees yet
    trigger_build_trees(0);
    scan(10, a, 20);
    trigger_engine_free();
    scan(20, a, 0);
    scan(30, a, 20);  // released: nothing steps
    trigger_build_trees(0);
    scan(40, a, 20);
    trigger_engine_init();
    EXPECT_EQ(trigger_collect_used(), 0);
    scan(50, a, 0);
    scan(60, a, 20);
    rec->triggers[0].enabled = 0;
    trigger_build_trees(0);  // a tree, but not armed
    scan(70, a, 0);
    scan(80, a, 20);
    trigger_arm(0);
    scan(90, a, 0);
    scan(100, a, 20);
    EXPECT_EQ(fire_times(0), (std::vector<int64_t>{10, 40, 100}));
}

TEST_F(TriggerEngineTest, FiredTableHoldsATriggerOnceUntilTaken) {
    trigger_mark_fired(4, 100);
    trigger_mark_fired(4, 200);
    trigger_mark_fired(2, 300);
    trigger_mark_fired(15, 1);
    trigger_mark_fired(-1, 1);
    std::vector<TriggerFired> fired = trigger_take_fired();
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].trigger, 2);
    EXPECT_EQ(fired[0].time, 300);
    EXPECT_EQ(fired[1].trigger, 4);
    EXPECT_EQ(fired[1].time, 100);
    EXPECT_TRUE(trigger_take_fired().empty());
    trigger_mark_fired(1, 5);
    trigger_reset_fired();
    EXPECT_TRUE(trigger_take_fired().empty());
}

TEST_F(TriggerEngineTest, BlockModeListsTheScanInsteadOfFiring) {
    AddressRecord& a = watch(0, 0, 0);
    AddressRecord& b = watch(1, 1, 0);
    trigger_build_trees(0);
    trigger_set_block_mode(1);
    trigger_set_availability_mask(0);
    for (int i = 0; i < 10; ++i) {
        trigger_set_block_scan(i);
        b.current_raw = (i == 2 || i == 8) ? 20 : 0;
        scan(1000 + i, a, i >= 7 ? 20 : 0);
    }
    trigger_set_availability_mask(1);
    trigger_set_block_mode(0);
    std::vector<TriggerBlockFired> block = trigger_take_block_fired();
    ASSERT_EQ(block.size(), 2u);
    EXPECT_EQ(block[0].trigger, 1);
    EXPECT_EQ(block[0].scan, 2);  // once per trigger, its first firing
    EXPECT_EQ(block[1].trigger, 0);
    EXPECT_EQ(block[1].scan, 7);
    EXPECT_TRUE(fires.empty());
    trigger_set_block_mode(1);
    EXPECT_TRUE(trigger_take_block_fired().empty());
    trigger_set_block_mode(0);
}

// The consumer's view: a block of scans through its trigger interface,
// the firings cut to the room it offers.
TEST_F(TriggerEngineTest, ConsumerLinkEvaluatesABlockOfScans) {
    AddressRecord& a = watch(0, 0, 0);
    AddressRecord& b = watch(1, 1, 0);
    TriggerEngineConsumerLink link;
    trigger_build_trees(0);
    a.flags |= kAddrFlagUncertainCycle;  // recording inside the PLC
    b.flags |= kAddrFlagUncertainCycle;
    link.set_block_mode(1);
    link.set_availability_mask(0);
    for (int i = 0; i < 5; ++i) {
        link.set_block_scan(i);
        a.current_raw = i >= 1 ? 20 : 0;
        b.current_raw = i >= 3 ? 20 : 0;
        link.evaluate_all();
    }
    link.set_availability_mask(1);
    link.set_block_mode(0);
    AcqBlockFiring out[2] = {};
    ASSERT_EQ(link.take_block_fired(out, 1), 1);
    EXPECT_EQ(out[0].trigger, 0);
    EXPECT_EQ(out[0].scan, 1);
    EXPECT_EQ(link.take_block_fired(out, 2), 2);
    EXPECT_EQ(out[1].scan, 3);
    link.mark_fired(5, 99);
    EXPECT_EQ(trigger_take_fired().size(), 1u);
}

TEST_F(TriggerEngineTest, ArmingDuringAPassStepsTheArmedTriggerOnceAndTheFirerActsOnce) {
    AddressRecord& a = watch(0, 0, 0);
    set_cell(a, 1, 0, '>', 10, 0);
    rec->triggers[1].enabled = 0;
    int actions0 = 0;
    TriggerEngineHooks hooks = clock_hooks();
    hooks.fire = [&](ConditionNode* root) {
        if (root->id == 0) {
            ++actions0;
            trigger_arm(1);
            trigger_arm(0);  // puts the firer into the list again: its budget stops it
        }
        trigger_mark_fired(root->id, now);
    };
    trigger_engine_set_hooks(std::move(hooks));
    trigger_build_trees(0);
    scan(10, a, 20);
    EXPECT_EQ(actions0, 1);
    EXPECT_EQ(trigger_is_armed(1), 1);
    EXPECT_EQ(fire_times(1), (std::vector<int64_t>{10}));
    EXPECT_EQ(trigger_step_budget(1), 3);
}

TEST_F(TriggerEngineTest, ConditionTrueFollowsLeafOutputsOrTestsWhileAFileIsShown) {
    AddressRecord& a = watch(0, 3, 0);
    rec->triggers[3].on_delay = 1000;
    trigger_build_trees(0);
    scan(0, a, 20);  // timing, not yet on
    EXPECT_EQ(trigger_condition_true(3), 0);
    recording_state = kStateShowingStoredFile;
    EXPECT_EQ(trigger_condition_true(3), 1);
    recording_state = 0;
    scan(1000, a, 20);
    EXPECT_EQ(trigger_condition_true(3), 1);
    trigger_set_suspended(1);
    EXPECT_EQ(trigger_condition_true(3), 0);
    scan(1010, a, 0);  // passes do nothing while suspended
    trigger_set_suspended(0);
    EXPECT_EQ(trigger_condition_true(3), 1);
    EXPECT_EQ(trigger_condition_true(4), 0);  // no tree
}

TEST_F(TriggerEngineTest, MarkOnlyTreesRecordTheFireAtTheSampleTime) {
    AddressRecord& a = watch(0, 0, 0);
    bool fire_called = false;
    TriggerEngineHooks hooks = clock_hooks();
    hooks.fire = [&](ConditionNode*) { fire_called = true; };
    trigger_engine_set_hooks(std::move(hooks));
    trigger_build_trees(1);
    scan(77, a, 20);
    EXPECT_FALSE(fire_called);
    EXPECT_EQ(fire_times(0), (std::vector<int64_t>{77}));
}

// Two leaves of one trigger share its timer slot: the later request must
// not push back the earlier one's wake-up.
TEST_F(TriggerEngineTest, SharedTimerSlotKeepsTheEarliestWakeup) {
    AddressRecord& a = watch(0, 0, 0);
    AddressRecord& b = watch(1, 0, 1);
    rec->triggers[0].on_delay = 100;
    trigger_build_trees(0);
    scan(0, a, 20);   // a due at 100
    scan(50, b, 20);  // b due at 150
    expire_timers_up_to(1000);
    EXPECT_EQ(fire_times(0), (std::vector<int64_t>{100, 150}));
}

// Without a schedule hook a delay asks the real timer queue, in the
// trigger's slot, at the deadline converted by the runtime.
class TriggerTimerQueueTest : public RuntimeQueueTest {};

TEST_F(TriggerTimerQueueTest, DelayIsScheduledInTheTriggersSlot) {
    ASSERT_EQ(timer_queue_create_events(), 1);
    ASSERT_EQ(timer_queue_start(), 1);
    auto rec = std::make_unique<ProjectConfigRecord>();
    AddressRecord& r = rec->address_records[0];
    r.type = kTypeWord;
    address_record_set_new_defaults(r, 1, false);
    r.driver = kDriver;
    r.reference_count = 1;
    r.data_type = 8;
    r.current_raw = 20;
    rec->signal_count = 1;
    r.cells[6][0] = {'>', {}, 10, 0, 0, {}};
    rec->trigger_count = 7;
    const int64_t hour = 3600LL * 10000;
    rec->triggers[6].on_delay = hour;
    const int64_t now = now_stamp();
    trigger_engine_set_record(rec.get());
    TriggerEngineHooks hooks;
    hooks.current_sample_time = [now] { return now; };
    trigger_engine_set_hooks(std::move(hooks));
    trigger_engine_init();
    trigger_build_trees(0);
    trigger_evaluate_all();
    TimerQueueEntry pending[kTimerEntryCount];
    ASSERT_EQ(timer_queue_pending(pending, kTimerEntryCount), 1);
    EXPECT_EQ(pending[0].slot, kTimerSlotTriggerBase + 6);
    EXPECT_EQ(pending[0].deadline, now + hour);
    EXPECT_EQ(pending[0].wake_ticks, g_quellix_api.timer_sdrv_timestamp_to_ticks(now + hour, nullptr, 1));
    EXPECT_EQ(timer_queue_stop(), 1);
    timer_queue_close_events();
    trigger_engine_free();
    trigger_engine_set_hooks({});
    trigger_engine_set_record(nullptr);
}

}  // namespace
