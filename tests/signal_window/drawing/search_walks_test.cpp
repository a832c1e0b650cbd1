// The searches' walks over fixture files, replayed through the real runtime
// and packet consumer: where each walk stops, in which direction, and what
// it reports when nothing is found.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/signal_slots.h"
#include "core/triggers/trigger_engine_consumer.h"
#include "signal_window/drawing/condition_tests.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "signal_window/drawing/search_walks.h"
#include "sigwin_fixtures.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

constexpr uint8_t kBit0 = 1, kBit3 = 8;  // rows 0 and 1 of the fixture's byte

// Bytes of a file with bit 0 set at the given records.
std::vector<uint8_t> ones_at(size_t count, const std::vector<size_t>& ones) {
    std::vector<uint8_t> v(count, 0);
    for (size_t k : ones) v[k] = kBit0;
    return v;
}

class SearchWalk : public RuntimeWindowTest {
protected:
    void SetUp() override {
        triggers_ = &trigger_engine_;  // replayed trigger events are marked fired
        RuntimeWindowTest::SetUp();
    }
    void TearDown() override {
        window_.reset();
        if (channel_taken_) core::g_quellix_api.softdriver_free_ch_num(kFixtureChannel);
        RuntimeWindowTest::TearDown();
    }
    // Shows `file` with `rows` rows of `type` (bits 0 and 3 of its byte as
    // bit rows) in the window's group 0, with the rows' conditions.
    void Open(const FixtureFile& file, uint16_t type, const std::vector<uint8_t>& conditions) {
        file_ = file;
        MakeRows(int(conditions.size()), type);
        Show(file);
        Set().window_index = 0;
        SetGroup(0, records);
        for (size_t i = 0; i < conditions.size(); ++i) Set().rows[i].search_condition = conditions[i];
        window_.reset(create_signal_window(0));
        window_->m_state.displayed_slot = slot;
        window_->m_time_origin = file.start;
    }
    void OpenCycles(const FixtureFile& file, uint16_t type, const std::vector<uint8_t>& conditions) {
        TestDriver::status = 0x10;
        ASSERT_EQ(1, core::g_quellix_api.softdrv_use_ch_num(TestDriver::Slot(), kFixtureChannel));
        channel_taken_ = true;
        Open(file, type, conditions);
    }
    SearchStart At(int direction, int64_t cursor) const {
        SearchStart s;
        s.slot = slot;
        s.direction = direction;
        s.file_start = file_.start;
        s.file_end = file_.end;
        s.cursor_time = cursor;
        s.channel = kFixtureChannel;
        return s;
    }
    SearchStart AtScan(int direction, int record, int scan) const {
        SearchStart s = At(direction, 0);
        s.record = record, s.scan = scan, s.left_scan_entry = scan;  // the column left shows the scan before
        return s;
    }
    StepTest Pattern(int kind, int direction) {
        core::g_search_direction = uint8_t(direction);
        return [this, kind] { return window_->TestPatternCondition(kind) == -1; };
    }
    // The first row's value compared with `value` after latching group 0.
    StepTest Holds(double value, const char* op) {
        return [this, value, op] {
            core::channel_group_update_values(0);
            return CompareAnalogValues(records[0]->scaled_value, value, op, float(records[0]->factor)) == 1;
        };
    }

    // A walk's result and hit against the place expected: none for a
    // negative `found`; with `to_end`, anywhere from there to the file's end.
    void ExpectFound(int result, const SearchHit& hit, int64_t found, bool to_end) const {
        if (found < 0) {
            EXPECT_EQ(kWalkNotFound, result);
            return;
        }
        ASSERT_EQ(kWalkFound, result);
        if (to_end) {
            EXPECT_GE(hit.time, found);
            EXPECT_LE(hit.time, file_.end);
        } else {
            EXPECT_EQ(found, hit.time);
        }
    }

    core::TriggerEngineConsumerLink trigger_engine_;
    FixtureFile file_;
    std::unique_ptr<COnlineWnd> window_;
    bool channel_taken_ = false;
};

TEST_F(SearchWalk, PatternAndEdgeWalksOverATimedFile) {
    // Records every 100 units from 1000.
    const std::vector<uint8_t> level = {1, 1, 1, 0, 0, 1, 1, 0};
    // (bit 0, bit 3): (0,1) (1,1) (0,0) (0,1) (1,0) (0,1)
    const std::vector<uint8_t> flips = {kBit3, kBit0 | kBit3, 0, kBit3, kBit0, kBit3};
    const std::vector<uint8_t> bytes = {0, 9, 0, 9, 0, 9};
    struct Case {
        const char* what;
        const std::vector<uint8_t>* bytes;
        uint16_t type;
        std::vector<uint8_t> conditions;
        int kind, direction;
        int64_t cursor;
        int expected;
        int64_t time;
        int64_t held = 0;  // backward level hits: the last step that held
    };
    const Case cases[] = {
        {"holding at the cursor: where it begins again", &level, kAddrTypeBit, {0x10}, kTestLevel, kSearchForward,
         1100, kWalkFound, 1500},
        {"it begins on the sample right after the cursor", &level, kAddrTypeBit, {0x10}, kTestLevel,
         kSearchForward, 1499, kWalkFound, 1500},
        {"it never begins again", &level, kAddrTypeBit, {0x10}, kTestLevel, kSearchForward, 1500, kWalkNotFound, 0},
        {"forward from the file's end: nothing left", &level, kAddrTypeBit, {0x20}, kTestLevel, kSearchForward, 1700,
         kWalkNotFound, 0},
        {"forward from past the end", &flips, kAddrTypeBit, {0x01, 0x02}, kTestEdge, kSearchForward, 9000,
         kWalkNotFound, 0},
        {"backward: where, read forward, it stopped holding", &level, kAddrTypeBit, {0x10}, kTestLevel,
         kSearchBackward, 1600, kWalkFound, 1300, 1200},
        {"backward for 0: the run before the one at the cursor", &level, kAddrTypeBit, {0x20},
         kTestLevel, kSearchBackward, 1700, kWalkFound, 1500, 1400},
        {"rising and falling edge in one step", &flips, kAddrTypeBit, {0x01, 0x02}, kTestEdge, kSearchForward, 1000,
         kWalkFound, 1400},
        {"both edges on the sample right after the cursor", &flips, kAddrTypeBit, {0x01, 0x02}, kTestEdge,
         kSearchForward, 1399, kWalkFound, 1400},
        {"no later step flips both", &flips, kAddrTypeBit, {0x01, 0x02}, kTestEdge, kSearchForward, 1400,
         kWalkNotFound, 0},
        {"the two edges backward", &flips, kAddrTypeBit, {0x01, 0x02}, kTestEdge, kSearchBackward, 1500, kWalkFound,
         1400},
        {"edges without bit rows", &bytes, kAddrTypeByte, {0x04, 0x04}, kTestEdge, kSearchForward, 1000,
         kWalkNotFound, 0},
        {"edges without bit rows, backward", &bytes, kAddrTypeByte, {0x04, 0x04}, kTestEdge, kSearchBackward, 1500,
         kWalkNotFound, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(write_timed_bytes(scratch_dir(), 1000, 100, *c.bytes), c.type, c.conditions);
        SearchHit hit;
        EXPECT_EQ(c.expected, walk_pattern_times(At(c.direction, c.cursor), Pattern(c.kind, c.direction), &hit));
        if (c.expected == kWalkFound) {
            EXPECT_EQ(c.time, hit.time);
            if (c.held) {
                EXPECT_EQ(c.held, hit.held_time);
            }
        }
        window_.reset();
        core::signal_slot_close(&slot);
    }
}

TEST_F(SearchWalk, BackwardPatternReadsWindowsOf180SecondsBackToTheHit) {
    // A record every 0.1 s for 700 s; the cursor 651 s in.
    constexpr int64_t kStart = 10000, kStep = 1000;
    const int64_t cursor = kStart + 6510 * kStep;
    struct Case {
        const char* what;
        size_t one;       // the one record holding 1; the hit is the record after it
        int max_tests;    // tests the walk may run
    };
    const Case cases[] = {
        {"10 min back: the fourth window", 500, 6600},
        {"on the border of the second and third windows", 2909, 6600},
        {"1 min back: the first window only", 5900, 1802},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(write_timed_bytes(scratch_dir(), kStart, kStep, ones_at(7000, {c.one})), kAddrTypeBit, {0x10});
        int tests = 0;
        const StepTest pattern = Pattern(kTestLevel, kSearchBackward);
        SearchHit hit;
        ASSERT_EQ(kWalkFound, walk_pattern_times(At(kSearchBackward, cursor), [&] { return ++tests, pattern(); }, &hit));
        EXPECT_EQ(kStart + int64_t(c.one + 1) * kStep, hit.time);
        EXPECT_EQ(kStart + int64_t(c.one) * kStep, hit.held_time) << "the last step at 1";
        EXPECT_LE(tests, c.max_tests);
        window_.reset();
        core::signal_slot_close(&slot);
    }
    // Nothing back to the file's start.
    Open(write_timed_bytes(scratch_dir(), kStart, kStep, ones_at(7000, {6600})), kAddrTypeBit, {0x11});
    SearchHit hit;
    EXPECT_EQ(kWalkNotFound, walk_pattern_times(At(kSearchBackward, cursor), Pattern(kTestLevel, kSearchBackward), &hit));
    EXPECT_EQ(kWalkNotFound, walk_pattern_times(At(kSearchBackward, cursor), Pattern(kTestEdge, kSearchBackward), &hit));
}

TEST_F(SearchWalk, TriggerEventsInTheSearchDirection) {
    const std::vector<std::pair<int64_t, int32_t>> events = {{1500, 3}, {2500, 1}, {3500, 3}};
    Open(write_timed_bytes(scratch_dir(), 1000, 100, std::vector<uint8_t>(40, 0), events), kAddrTypeByte, {0});
    struct Case {
        const char* what;
        int direction;
        int64_t cursor;
        int trigger;
        int expected;
        int64_t time;
    };
    const Case cases[] = {
        {"any trigger: the first event", kSearchForward, 1000, -1, kWalkFound, 1500},
        {"trigger 1 passes the others", kSearchForward, 1000, 1, kWalkFound, 2500},
        {"from an event to the next of its trigger", kSearchForward, 1500, 3, kWalkFound, 3500},
        {"a trigger that never fired", kSearchForward, 1000, 7, kWalkNotFound, 0},
        {"backward", kSearchBackward, 3500, 3, kWalkFound, 1500},
        {"backward from the first event", kSearchBackward, 1500, -1, kWalkNotFound, 0},
        {"no direction", 0, 1000, -1, kWalkNotFound, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchHit hit;
        EXPECT_EQ(c.expected, walk_trigger_events(At(c.direction, c.cursor), c.trigger, &hit));
        if (c.expected == kWalkFound) {
            EXPECT_EQ(c.time, hit.time);
        }
    }
}

TEST_F(SearchWalk, TriggersFiredInCycleExactScans) {
    OpenCycles(write_cycle_bytes(scratch_dir(), {std::vector<uint8_t>(20, 0), std::vector<uint8_t>(20, 0)},
                                 {{0, 5, 2}, {1, 3, 4}, {1, 12, 2}}),
               kAddrTypeByte, {0});
    struct Case {
        const char* what;
        int direction, record, scan, trigger, expected, hit_record, hit_scan;
    };
    const Case cases[] = {
        {"any trigger", kSearchForward, 0, 0, -1, kWalkFound, 0, 5},
        {"the cursor's own scan is not searched", kSearchForward, 0, 5, 2, kWalkFound, 1, 12},
        {"across records", kSearchForward, 0, 0, 4, kWalkFound, 1, 3},
        {"never fired", kSearchForward, 0, 0, 9, kWalkNotFound, -1, -1},
        {"backward", kSearchBackward, 1, 10, 2, kWalkFound, 0, 5},
        {"backward from the first", kSearchBackward, 0, 5, -1, kWalkNotFound, -1, -1},
        {"a cursor column without a scan", kSearchForward, -1, -1, -1, kWalkNotFound, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SearchHit hit;
        EXPECT_EQ(c.expected, walk_trigger_cycles(AtScan(c.direction, c.record, c.scan), c.trigger, &hit));
        EXPECT_EQ(c.hit_record, hit.record);
        EXPECT_EQ(c.hit_scan, hit.scan);
    }
}

TEST_F(SearchWalk, CycleExactPatternBothWays) {
    OpenCycles(write_cycle_bytes(scratch_dir(), {{0, 1, 1, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0, 0, 0}}), kAddrTypeBit,
               {0x10});
    SearchHit hit;
    // Forward from a scan where it holds: the next place it begins.
    ASSERT_EQ(kWalkFound, walk_pattern_cycles(AtScan(kSearchForward, 0, 1), Pattern(kTestLevel, kSearchForward), &hit));
    EXPECT_EQ(0, hit.record);
    EXPECT_EQ(5, hit.scan);
    ASSERT_EQ(kWalkFound, walk_pattern_cycles(AtScan(kSearchForward, 0, 5), Pattern(kTestLevel, kSearchForward), &hit));
    EXPECT_EQ(1, hit.record);
    EXPECT_EQ(3, hit.scan);
    // Backward from (1, 5): record 1 up to scan 2 has none; record 0's
    // last hit is where it stopped holding at scan 6.
    ASSERT_EQ(kWalkFound, walk_pattern_cycles(AtScan(kSearchBackward, 1, 5), Pattern(kTestLevel, kSearchBackward), &hit));
    EXPECT_EQ(0, hit.record);
    EXPECT_EQ(6, hit.scan);
    EXPECT_EQ(kWalkNotFound, walk_pattern_cycles(AtScan(kSearchForward, 1, 4), Pattern(kTestLevel, kSearchForward), &hit));
    EXPECT_EQ(kWalkNotFound, walk_pattern_cycles(AtScan(kSearchBackward, -1, -1), Pattern(kTestLevel, kSearchBackward), &hit));
}

TEST_F(SearchWalk, AnalogForwardNeedsAFailureFirst) {
    Open(write_timed_bytes(scratch_dir(), 1000, 100, {5, 5, 5, 2, 2, 5, 5, 2}), kAddrTypeByte, {0});
    SearchHit hit;
    ASSERT_EQ(kWalkFound, walk_analog_times(At(kSearchForward, 1100), Holds(5, "="), &hit));
    EXPECT_EQ(1500, hit.time);
    EXPECT_EQ(kWalkNotFound, walk_analog_times(At(kSearchForward, 1500), Holds(5, "="), &hit));
    EXPECT_EQ(kWalkNotFound, walk_analog_times(At(kSearchForward, 1000), Holds(5, "=="), &hit));
}

// Forward from a cursor just before a sample, that sample is the first
// step: the cursor's column shows the values before it. Also on a file's
// last sample with its channel's end right behind it.
TEST_F(SearchWalk, AnalogForwardTakesTheSampleRightAfterTheCursor) {
    for (const bool ended : {false, true}) {
        SCOPED_TRACE(ended ? "the channel ends after the last sample" : "no channel end");
        Open(ended ? write_timed_bytes_ended(scratch_dir(), 1000, 100, {2, 2, 5})
                   : write_timed_bytes(scratch_dir(), 1000, 100, {2, 2, 5}),
             kAddrTypeByte, {0});
        for (const int64_t cursor : {1101, 1150, 1198, 1199}) {
            SCOPED_TRACE(cursor);
            SearchHit hit;
            ASSERT_EQ(kWalkFound, walk_analog_times(At(kSearchForward, cursor), Holds(5, "="), &hit));
            EXPECT_EQ(1200, hit.time);
        }
        window_.reset();
        core::signal_slot_close(&slot);
    }
}

TEST_F(SearchWalk, AnalogBackwardSkipsTheRunAtTheCursor) {
    Open(write_timed_bytes(scratch_dir(), 1000, 100, {5, 5, 2, 5, 5, 2, 5, 5, 5}), kAddrTypeByte, {0});
    SearchHit hit;
    ASSERT_EQ(kWalkFound, walk_analog_times(At(kSearchBackward, 1700), Holds(5, "="), &hit));
    EXPECT_EQ(1400, hit.time);
    EXPECT_EQ(1500, hit.next_time);  // the reader stands on the hit again
    // The run at the file's start ends before the first failure: the start
    // itself is never a candidate, record 1 is.
    ASSERT_EQ(kWalkFound, walk_analog_times(At(kSearchBackward, 1300), Holds(5, "="), &hit));
    EXPECT_EQ(1100, hit.time);
    // The cursor on the first failing sample shows that sample: the run
    // before it ended there.
    ASSERT_EQ(kWalkFound, walk_analog_times(At(kSearchBackward, 1200), Holds(5, "="), &hit));
    EXPECT_EQ(1100, hit.time);
    // From the hit, the next search goes to the run before.
    EXPECT_EQ(kWalkNotFound, walk_analog_times(At(kSearchBackward, 1100), Holds(5, "="), &hit));
    EXPECT_EQ(kWalkNotFound, walk_analog_times(At(kSearchBackward, 1199), Holds(5, "="), &hit));
}

// The walk through other files starts just outside a file: before its
// first sample forward, after its end backward. A value held only on the
// file's first or last sample is found there, also in a file that starts
// at time 0; from inside the file the run at the cursor stays no hit.
struct AnalogEdge {
    const char* what;
    int64_t start;
    std::vector<uint8_t> values;
    int direction;
    bool from_outside;
    int64_t found;  // -1 none
    bool to_end;    // a run that the file's end ends: found anywhere from there to the end
};

class SearchWalkAtAFilesEdge : public SearchWalk, public ::testing::WithParamInterface<AnalogEdge> {};

TEST_P(SearchWalkAtAFilesEdge, AnalogFindsAValueOnTheFirstOrLastSample) {
    const AnalogEdge& c = GetParam();
    Open(write_timed_bytes(scratch_dir(), c.start, 100, c.values), kAddrTypeByte, {0});
    const bool forward = c.direction == kSearchForward;
    const int64_t cursor = !c.from_outside ? file_.start : forward ? file_.start - 1 : file_.end + 1;
    SearchHit hit;
    ExpectFound(walk_analog_times(At(c.direction, cursor), Holds(5, "="), &hit), hit, c.found, c.to_end);
}

const AnalogEdge kAnalogEdges[] = {
    {"ForwardFirstSample", 1000, {5, 2, 2}, kSearchForward, true, 1000, false},
    {"ForwardFirstSampleOfAFileAt0", 0, {5, 2, 2}, kSearchForward, true, 0, false},
    {"BackwardLastSample", 1000, {2, 2, 5}, kSearchBackward, true, 1200, true},
    {"BackwardFirstSampleOfAFileAt0", 0, {5, 2, 2}, kSearchBackward, true, 0, false},
    {"BackwardALastRunOfTwo", 1000, {2, 5, 5}, kSearchBackward, true, 1100, true},
    {"ForwardFromTheStartInside", 1000, {5, 2, 2}, kSearchForward, false, -1, false},
};

INSTANTIATE_TEST_SUITE_P(Edges, SearchWalkAtAFilesEdge, ::testing::ValuesIn(kAnalogEdges),
                         [](const ::testing::TestParamInfo<AnalogEdge>& info) { return std::string(info.param.what); });

// Backward from past a file's end, as the walk through other files starts,
// a pattern that holds on the last sample ends there. Where the channel's
// end follows that sample, the end brings no value and says nothing of the
// pattern: the last run found is the one the values show.
struct PatternEnd {
    const char* what;
    std::vector<uint8_t> values;  // bit 0 sought at 1, every 100 from 1000
    bool channel_ends;
    int64_t found;  // -1 none
    int64_t held;   // the last step at 1
    bool to_end;    // a run that the file's end ends: found anywhere from there to the end
};

class SearchWalkAtAFilesEnd : public SearchWalk, public ::testing::WithParamInterface<PatternEnd> {};

TEST_P(SearchWalkAtAFilesEnd, BackwardPatternFindsTheLastRunTheValuesShow) {
    const PatternEnd& c = GetParam();
    Open(c.channel_ends ? write_timed_bytes_ended(scratch_dir(), 1000, 100, c.values)
                        : write_timed_bytes(scratch_dir(), 1000, 100, c.values),
         kAddrTypeBit, {0x10});
    SearchHit hit;
    const int r = walk_pattern_times(At(kSearchBackward, file_.end + 1), Pattern(kTestLevel, kSearchBackward), &hit,
                                     [this] { return window_->m_last_pattern_state == 1; });
    ExpectFound(r, hit, c.found, c.to_end);
    if (r == kWalkFound && !c.to_end) {
        EXPECT_EQ(c.held, hit.held_time);
    }
}

const PatternEnd kPatternEnds[] = {
    {"HeldOnTheLastSample", {0, 0, 1}, false, 1200, 1200, true},
    {"HeldOnTheLastSampleBeforeTheChannelsEnd", {0, 0, 1}, true, 1200, 1200, true},
    {"AnEarlierRun", {1, 1, 0, 0}, false, 1200, 1100, false},
    {"AnEarlierRunBeforeTheChannelsEnd", {1, 1, 0, 0}, true, 1200, 1100, false},
    {"NeverHeldBeforeTheChannelsEnd", {0, 0, 0}, true, -1, -1, false},
};

INSTANTIATE_TEST_SUITE_P(Edges, SearchWalkAtAFilesEnd, ::testing::ValuesIn(kPatternEnds),
                         [](const ::testing::TestParamInfo<PatternEnd>& info) { return std::string(info.param.what); });

TEST_F(SearchWalk, CycleExactAnalogSkipsScanZeroOfLaterRecords) {
    OpenCycles(write_cycle_bytes(scratch_dir(), {{5, 5, 1, 1}, {5, 5, 5}}), kAddrTypeByte, {0});
    SearchHit hit;
    ASSERT_EQ(kWalkFound, walk_analog_cycles(AtScan(kSearchForward, 0, 0), Holds(5, "="), &hit));
    EXPECT_EQ(1, hit.record);
    EXPECT_EQ(1, hit.scan);
    // Backward: scan by scan from the cursor's own; the hit is where it
    // holds again after failing, read backward.
    ASSERT_EQ(kWalkFound, walk_analog_cycles(AtScan(kSearchBackward, 1, 1), Holds(5, "="), &hit));
    EXPECT_EQ(0, hit.record);
    EXPECT_EQ(1, hit.scan);
}

}  // namespace
