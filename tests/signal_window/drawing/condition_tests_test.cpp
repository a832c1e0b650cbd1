// The condition tests of the searches: bit pattern, edge and change tests
// against the previous step, the analogue comparison, the choice of the
// nearer change; and the snapping of a column to a change in a shown file.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/consumer/channel_table.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/drawing/condition_tests.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "sigwin_fixtures.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

TEST(CompareAnalogValues, OperatorsAndTheEqualityTolerance) {
    struct Case {
        double a, b;
        const char* op;
        float tolerance;
        int expected;
    };
    const Case cases[] = {
        {1.0, 1.04, "=", 0.5f, 1},   // 0.5 > 10 x 0.04
        {1.0, 1.06, "=", 0.5f, 0},   // 0.5 < 10 x 0.06
        {1.0, 1.04, "=", 1.5f, 0},   // from 0.99 on the tolerance is 0.0001
        {1.0, 1.0, "=", 1.5f, 1},    // equal values always
        {1.0, 1.009, "=", 0.1f, 1},  // a factor of 0.1: within 0.01
        {1.0, 0.991, "=", 0.1f, 1},
        {1.0, 1.02, "=", 0.1f, 0},
        {2.0, 1.0, ">", 0.5f, 1},
        {1.0, 1.0, ">", 0.5f, 0},
        {1.0, 2.0, "<", 0.5f, 1},
        {2.0, 2.0, "<", 0.5f, 0},
        {1.0, 1.04, "<>", 0.5f, 1},  // no tolerance for "<>"
        {1.0, 1.0, "<>", 0.5f, 0},
        {1.0, 1.0, "==", 0.5f, 0},   // unknown operators never hold
        {1.0, 1.0, "", 0.5f, 0},
        {1.0, 1.0, "=<", 0.5f, 0},
        {1.0, 1.0, nullptr, 0.5f, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CompareAnalogValues(c.a, c.b, c.op, c.tolerance))
            << c.a << " " << (c.op ? c.op : "null") << " " << c.b << " tolerance " << c.tolerance;
}

TEST(NearestChange, TheNearerOneAndTheEarlierOnATie) {
    const int64_t t = 1000;
    int64_t chosen = -1;
    const int64_t b900 = 900, b950 = 950, a1100 = 1100, a1040 = 1040;
    ASSERT_TRUE(nearest_change(t, &b900, &a1100, &chosen));
    EXPECT_EQ(900, chosen);  // tie
    ASSERT_TRUE(nearest_change(t, &b950, &a1100, &chosen));
    EXPECT_EQ(950, chosen);
    ASSERT_TRUE(nearest_change(t, &b900, &a1040, &chosen));
    EXPECT_EQ(1040, chosen);
    ASSERT_TRUE(nearest_change(t, nullptr, &a1100, &chosen));
    EXPECT_EQ(1100, chosen);
    ASSERT_TRUE(nearest_change(t, &b900, nullptr, &chosen));
    EXPECT_EQ(900, chosen);
    chosen = -1;
    EXPECT_FALSE(nearest_change(t, nullptr, nullptr, &chosen));
    EXPECT_EQ(-1, chosen);
}

// Rows over records whose latched values a test sets step by step.
class PatternSteps : public ::testing::Test {
protected:
    void Make(const std::vector<uint8_t>& conditions, uint16_t type = kRowTypeBit) {
        records_.assign(conditions.size(), AddressRecord{});
        rows_.assign(conditions.size(), SignalRow{});
        pointers_.clear();
        for (size_t i = 0; i < conditions.size(); ++i) {
            rows_[i].record = &records_[i];
            rows_[i].type = type;
            rows_[i].search_condition = conditions[i];
            pointers_.push_back(&records_[i]);
        }
        group_ = {int32_t(pointers_.size()), pointers_.data()};
        last_ = 0;
    }
    // Latches `values` and tests: -1 a hit.
    int Step(const std::vector<uint32_t>& values, int kind, int direction) {
        for (size_t i = 0; i < values.size(); ++i) {
            records_[i].current_raw = values[i];
            records_[i].new_value = 1;
        }
        return test_pattern_condition({rows_.data(), int(rows_.size()), &group_}, kind, direction, &last_);
    }
    // The steps after a reference step at values[0] that hit.
    std::vector<int> Hits(const std::vector<std::vector<uint32_t>>& values, int kind, int direction) {
        std::vector<int> hits;
        Step(values[0], kind, direction);
        for (size_t k = 1; k < values.size(); ++k)
            if (Step(values[k], kind, direction) == -1) hits.push_back(int(k));
        return hits;
    }

    std::vector<AddressRecord> records_;
    std::vector<SignalRow> rows_;
    std::vector<AddressRecord*> pointers_;
    core::ChannelGroup group_{};
    int32_t last_ = 0;
};

TEST_F(PatternSteps, LevelPatternHitsWhereItTurnsInTheSearchDirection) {
    // Row 0 asks for 1, row 1 for 0, row 2 takes no part.
    Make({0x10, 0x20, 0x00});
    const std::vector<std::vector<uint32_t>> values = {
        {1, 1, 0}, {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 0, 0},
    };
    // Forward: met now and not before; backward (read forward): not met
    // now and met before. A change of the row without a part is none.
    EXPECT_EQ((std::vector<int>{1, 3, 6}), Hits(values, kTestLevel, kSearchForward));
    EXPECT_EQ((std::vector<int>{2, 5}), Hits(values, kTestLevel, kSearchBackward));
    // The table holds the last step's values; the state whether it was met.
    EXPECT_EQ(1, g_pattern_saved_values[0]);
    EXPECT_EQ(0, g_pattern_saved_values[1]);
    EXPECT_EQ(0, g_pattern_saved_values[2]);
    EXPECT_EQ(1, last_);
}

// A walk saves all rows at its first step and then only the rows it tests,
// and asks only those whether their condition holds: the level and edge
// tests hit where saving and asking every row hits, and the rows it does not
// test keep the values of the first step.
TEST_F(PatternSteps, SavingOnlyTheTestedRowsHitsAsSavingAll) {
    const std::vector<std::vector<uint32_t>> values = {
        {1, 1, 0}, {1, 0, 1}, {0, 0, 0}, {1, 0, 1}, {1, 0, 1}, {0, 1, 0}, {1, 0, 1},
    };
    for (const int kind : {kTestLevel, kTestEdge}) {
        const std::vector<uint8_t> conditions =
            kind == kTestLevel ? std::vector<uint8_t>{0x10, 0x20, 0x00} : std::vector<uint8_t>{0x01, 0x02, 0x00};
        for (const int direction : {kSearchForward, kSearchBackward}) {
            Make(conditions);
            const std::vector<int> all = Hits(values, kind, direction);
            Make(conditions);
            const std::vector<int> tested = pattern_tested_entries({rows_.data(), int(rows_.size()), &group_}, kind);
            ASSERT_EQ(tested, (std::vector<int>{0, 1}));
            std::vector<int> narrowed;
            for (size_t k = 0; k < values.size(); ++k) {
                for (size_t i = 0; i < values[k].size(); ++i) {
                    records_[i].current_raw = values[k][i];
                    records_[i].new_value = 1;
                }
                if (test_pattern_condition({rows_.data(), int(rows_.size()), &group_}, kind, direction, &last_,
                                           k == 0 ? nullptr : &tested, &tested) == -1 &&
                    k > 0)
                    narrowed.push_back(int(k));
            }
            EXPECT_EQ(narrowed, all) << "kind " << kind << ", direction " << direction;
            EXPECT_EQ(g_pattern_saved_values[2], 0) << "the untested row keeps its first step's value";
        }
    }
}

TEST_F(PatternSteps, TwoRowEdgeTestHitsOnlyWhenBothFlipTogether) {
    Make({0x01, 0x02});  // a rising edge on row 0, a falling one on row 1
    const std::vector<std::vector<uint32_t>> values = {
        {0, 1}, {1, 1}, {0, 0}, {0, 1}, {1, 0}, {0, 1}, {1, 0},
    };
    for (int direction : {kSearchForward, kSearchBackward})
        EXPECT_EQ((std::vector<int>{4, 6}), Hits(values, kTestEdge, direction)) << direction;
    Make({0x04, 0x00});  // any edge of row 0
    EXPECT_EQ((std::vector<int>{1, 2, 4, 5, 6}), Hits(values, kTestEdge, kSearchForward));
}

TEST_F(PatternSteps, WithoutBitRowsOrEdgeConditionsNothingHits) {
    const std::vector<std::vector<uint32_t>> values = {{0, 1}, {1, 0}, {0, 1}, {1, 0}};
    struct Case {
        const char* what;
        std::vector<uint8_t> conditions;
        uint16_t type;
        int kind;
    };
    const Case cases[] = {
        {"edge, no row asks for one", {0x00, 0x10}, kRowTypeBit, kTestEdge},
        {"edge, register rows", {0x04, 0x04}, 0, kTestEdge},
        {"level, register rows", {0x10, 0x20}, 0, kTestLevel},
        {"change, register rows", {0x10, 0x04}, 0, kTestChange},
    };
    for (const Case& c : cases) {
        Make(c.conditions, c.type);
        for (int direction : {kSearchForward, kSearchBackward})
            EXPECT_TRUE(Hits(values, c.kind, direction).empty()) << c.what << ", direction " << direction;
    }
}

TEST_F(PatternSteps, ChangeTestHitsOnAnyBitRowChangeWhateverTheConditions) {
    Make({0x00, 0x21});
    const std::vector<std::vector<uint32_t>> values = {{0, 0}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {1, 1}};
    EXPECT_EQ((std::vector<int>{2, 4}), Hits(values, kTestChange, kSearchForward));
}

TEST_F(PatternSteps, RowsWithoutANewValueDoNotDecideTheLevel) {
    Make({0x10, 0x10});
    Step({0, 0}, kTestLevel, kSearchForward);
    // Row 1 has no value yet: row 0 alone meets the pattern.
    records_[0].current_raw = 1;
    records_[1].new_value = 0;
    EXPECT_EQ(-1, test_pattern_condition({rows_.data(), 2, &group_}, kTestLevel, kSearchForward, &last_));
    EXPECT_EQ(1, last_);
}

// A step at which no marked row has a value (its channel ended) leaves the
// state of the step before, whether the pattern held there or not; a value
// of a row without a condition changes nothing of that.
TEST_F(PatternSteps, AStepWithoutAValueOfAMarkedRowKeepsTheState) {
    for (const uint32_t held : {0u, 1u}) {
        for (const int direction : {kSearchForward, kSearchBackward}) {
            Make({0x10, 0x20, 0x00});
            Step({held, 1 - held, 0}, kTestLevel, direction);
            ASSERT_EQ(int32_t(held), last_);
            records_[0].new_value = records_[1].new_value = 0;
            records_[2].current_raw = 1;
            EXPECT_EQ(0, test_pattern_condition({rows_.data(), 3, &group_}, kTestLevel, direction, &last_));
            EXPECT_EQ(int32_t(held), last_) << "held " << held << ", direction " << direction;
        }
    }
}

// ---- snapping over a shown file --------------------------------------------------------

class SnapFile : public RuntimeWindowTest {
protected:
    // Bit 0 of the file's byte as a bit row of the window's group; 100
    // units a record and a column.
    std::unique_ptr<COnlineWnd> Open(const std::vector<uint8_t>& bytes) {
        MakeRows(1, kAddrTypeBit);
        file_ = write_timed_bytes(scratch_dir(), 10000, 100, bytes);
        Show(file_);
        Set().window_index = 0;
        Set().time_scale = 0.01f;
        SetGroup(0, {records[0]});
        std::unique_ptr<COnlineWnd> w(create_signal_window(0));
        w->m_state.displayed_slot = slot;
        w->m_signal_area = {120, 0, 1130, 400};
        w->m_time_origin = file_.start;
        return w;
    }
    FixtureFile file_;
};

TEST_F(SnapFile, SnapsToTheNearerChangeAndTheEarlierOnATie) {
    struct Case {
        const char* what;
        std::vector<int> changes;  // records at which the bit flips
        int expected_record;       // -1: x stays
    };
    // x lies over record 20; 30 columns reach 30 records either side.
    const Case cases[] = {
        {"tie", {10, 30}, 10},
        {"nearer before", {12, 30}, 12},
        {"nearer after", {5, 27}, 27},
        {"right under x", {20, 22}, 20},
        {"only after", {45}, 45},
        {"beyond the reach", {55}, -1},
        {"none", {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes(80, 0);
        uint8_t v = 0;
        for (size_t k = 0, next = 0; k < bytes.size(); ++k) {
            if (next < c.changes.size() && int(k) == c.changes[next]) v ^= 1, ++next;
            bytes[k] = v;
        }
        auto w = Open(bytes);
        const int x = w->TimeToX(file_.start + 2000, 0);
        ASSERT_EQ(file_.start + 2000, w->XToTime(0, x));
        const int expected = c.expected_record < 0 ? x : w->TimeToX(file_.start + 100 * c.expected_record, 0);
        EXPECT_EQ(expected, w->SnapToNearestChange(x));
        if (c.changes.size() == 2 && c.expected_record == 10) {
            // The project's own slot is never snapped.
            w->m_state.displayed_slot = core::kProjectSlot;
            EXPECT_EQ(x, w->SnapToNearestChange(x));
        }
        w.reset();
        core::signal_slot_close(&slot);
    }
}

}  // namespace
