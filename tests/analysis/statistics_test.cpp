// The statistics over recordings made by the real road, and over a scripted
// source for what an import cannot record (gaps, cycle-exact block records).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <vector>

#include "analysis/statistics/signal_statistics.h"
#include "statistics_test_support.h"

using namespace korvex::analysis;

namespace {

const CycleUnits kUnits{"Zyklus", "Zyklen"};

// 8 pixels a character; a field 0 wide never widens.
int measure_text(const std::string& s) { return int(s.size()) * 8; }

// Points in time (kinds 0, 2) or block records of scans (kind 1).
class ScriptedSource : public StatisticsSource {
public:
    std::map<int64_t, StatSample> points;
    std::vector<std::vector<StatSample>> records;
    int64_t file_start = 0, file_end = 0;
    int seeks = 0;
    std::function<void()> on_seek;

    int TimeRange(int64_t* s, int64_t* e) override {
        *s = file_start;
        *e = file_end;
        return 1;
    }
    int SeekActive(int64_t) override { return 1; }
    int Seek(int64_t time, int64_t* next, StatSample* sample) override {
        ++seeks;
        if (on_seek) on_seek();
        auto it = points.upper_bound(time);
        if (it == points.begin()) return 0;
        *next = it == points.end() ? time : it->first;
        *sample = std::prev(it)->second;
        return 1;
    }
    int RecordCount() override { return int(records.size()); }
    int RecordScans(int r) override { return r >= 0 && r < int(records.size()) ? int(records[size_t(r)].size()) : 0; }
    int LoadScan(int r, int scan, StatSample* sample) override {
        ++seeks;
        if (on_seek) on_seek();
        if (scan < 0 || scan >= RecordScans(r)) return -9;
        *sample = records[size_t(r)][size_t(scan)];
        return 0;
    }
};

StatWalk walk_of(int kind, int64_t start, int64_t end) {
    StatWalk w;
    w.kind = kind;
    w.start = start;
    w.end = end;
    return w;
}

StatSample bit(bool b) { return {true, b, b ? 1.0 : 0.0}; }
StatSample reg(double v) { return {true, v != 0, v}; }
const StatSample kGap{};

}  // namespace

TEST(StatisticsTexts, Durations) {
    const struct {
        int kind;
        int64_t value;
        const char* text;
    } cases[] = {
        {kStatTimeStamped, 999, "999 ms"},
        {kStatTimeStamped, 1000, "1000 ms"},
        {kStatTimeStamped, -5, "-5 ms"},
        {kStatTimeStamped, 1500, "1.500 s"},
        {kStatTimeStamped, 60000, "60.000 s"},
        {kStatTimeStamped, 61000, "1 min  1 s"},
        {kStatTimeStamped, 7500000, "2 h  5 min"},
        {kStatTimeStamped, int64_t(1) << 33, "2386 h  5 min"},  // past 32 bits
        {kStatCycleExact, 1, "1 Zyklus"},
        {kStatCycleExact, 3, "3 Zyklen"},
        {kStatPlcRecorded, 5000000000, "5000000000 Zyklen"},
    };
    for (const auto& c : cases) EXPECT_EQ(format_duration(c.kind, c.value, kUnits), c.text) << c.value;

    EXPECT_EQ(format_duration_percent(0, 3000, 30.0, kUnits, measure_text, 0), "3.000 s (30.0 %)");
    // Widened by blanks after the duration up to the field less 5 pixels.
    EXPECT_EQ(format_duration_percent(0, 3000, 30.0, kUnits, measure_text, 16 * 8 + 5 + 3 * 8), "3.000 s    (30.0 %)");
    EXPECT_EQ(format_duration_percent(0, 3000, 30.0, kUnits, measure_text, 1000),
              "3.000 s" + std::string(20, ' ') + " (30.0 %)");
    EXPECT_EQ(format_duration_percent(0, 3000, 30.0, kUnits, nullptr, 1000), "");
    // In the reader's decimal mark: fractions of seconds and the share, not
    // the whole milliseconds, cycles or counts.
    const CycleUnits comma{"Zyklus", "Zyklen", ','};
    EXPECT_EQ(format_duration_percent(0, 1512, 38.1, comma, measure_text, 0), "1,512 s (38,1 %)");
    EXPECT_EQ(format_duration_percent(2, 5000, 15.3, comma, measure_text, 0), "5000 Zyklen (15,3 %)");
    EXPECT_EQ(format_duration(0, 1000, comma), "1000 ms");
    BitStatistics bits;
    bits.time_at_1 = 15120;
    bits.share_1 = 381;
    bits.longest_0 = 24610;
    bits.changes = 1234;
    const BitTexts texts = statistics_bit_texts(kStatTimeStamped, bits, comma, measure_text, 0);
    EXPECT_EQ(texts.time_at_1, "1,512 s (38,1 %)");
    EXPECT_EQ(texts.longest_0, "2,461 s");
    EXPECT_EQ(texts.changes, "1234");

    for (auto [status, kind] : {std::pair{255, 0}, {240, 2}, {224, 2}, {0, 1}, {1, 1}, {-1, 1}})
        EXPECT_EQ(statistics_recording_kind(status), kind) << status;
}

TEST(StatisticsScripted, GapEndsAPhaseWithoutAChange) {
    ScriptedSource src;
    // 1 from 0, a gap from 2 s, 1 again from 3 s, 0 from 6 s; range 0..10 s.
    src.points = {{0, bit(true)}, {20000, kGap}, {30000, bit(true)}, {60000, bit(false)}, {100000, bit(false)}};
    BitStatistics s;
    ASSERT_EQ(compute_bit_statistics(src, walk_of(0, 0, 100000), true, &s), kStatDone);
    EXPECT_EQ(s.changes, 1);
    EXPECT_EQ(s.time_at_1, 50000);
    EXPECT_EQ(s.shortest_1, 20000);
    EXPECT_EQ(s.longest_1, 30000);
    EXPECT_EQ(s.time_at_0, 40000);
    EXPECT_EQ(s.share_1, 500);
    EXPECT_EQ(s.share_0, 400);

    // Periods between the edges of the chosen direction.
    src.points = {{0, bit(true)}, {10, bit(false)}, {30, bit(true)}, {60, bit(false)}, {100, bit(true)}};
    for (auto [rising, period] : {std::pair{true, 70}, {false, 50}}) {
        ASSERT_EQ(compute_bit_statistics(src, walk_of(0, 0, 200), rising, &s), kStatDone);
        EXPECT_EQ(s.changes, 4);
        EXPECT_EQ(s.longest_period, period);
        EXPECT_EQ(s.shortest_period, period);
        EXPECT_EQ(s.mean_period, period);
    }

    // The register mean leaves the gap out; the value before it counts for
    // its own stretch only.
    src.points = {{0, reg(2)}, {20000, kGap}, {30000, reg(4)}, {100000, reg(4)}};
    RegisterStatistics r;
    ASSERT_EQ(compute_register_statistics(src, walk_of(0, 0, 100000), &r), kStatDone);
    EXPECT_DOUBLE_EQ(r.mean, (2.0 * 2 + 4.0 * 7) / 9);
    EXPECT_DOUBLE_EQ(r.minimum, 2);
    EXPECT_DOUBLE_EQ(r.maximum, 4);

    // Gaps only: no value, no mean, no share, no division.
    src.points = {{0, kGap}, {50000, kGap}};
    EXPECT_EQ(compute_register_statistics(src, walk_of(0, 0, 100000), &r), kStatNoValue);
    ComparisonResult c;
    EXPECT_EQ(compute_comparison(src, walk_of(1, 0, 0), "=", 0, &c), kStatEmptyRange);
    EXPECT_EQ(compute_comparison(src, walk_of(0, 0, 100000), "=", 0, &c), kStatNoValue);
    EXPECT_EQ(c.share, 0);
}

// Cycle-exact: scans are the time line, across block records, and the
// shares count only scans with a value.
TEST(StatisticsScripted, CycleExactCountsScans) {
    ScriptedSource src;
    src.records = {{bit(false), bit(false), bit(true)}, {bit(true), bit(true), bit(false)}, {}, {kGap, bit(false)}};
    int64_t start = 0, end = 0;
    ASSERT_EQ(statistics_get_range(src, kStatCycleExact, true, 0, 0, &start, &end), 1);
    EXPECT_EQ(start, statistics_pack_position(1, 0));
    EXPECT_EQ(end, statistics_pack_position(4, 2));
    std::vector<int> progress;
    StatWalk walk = walk_of(kStatCycleExact, start, end);
    walk.progress = [&](int p) { progress.push_back(p); };
    BitStatistics s;
    ASSERT_EQ(compute_bit_statistics(src, walk, false, &s), kStatDone);
    EXPECT_EQ(s.changes, 2);
    EXPECT_EQ(s.time_at_0, 2 + 1 + 1);  // scans 0-1, 5, and the last after the gap
    EXPECT_EQ(s.time_at_1, 3);          // scans 2-4 across the record boundary
    EXPECT_EQ(s.share_1, 429);          // 3 of 7 valued scans
    EXPECT_EQ(statistics_bit_texts(kStatCycleExact, s, kUnits, measure_text, 0).longest_1, "3 Zyklen");
    EXPECT_EQ(statistics_bit_texts(kStatCycleExact, s, kUnits, measure_text, 0).shortest_0, "1 Zyklus");
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_LT(progress.back(), 100);

    ComparisonResult c;
    ASSERT_EQ(compute_comparison(src, walk, ">=", 1, &c), kStatDone);
    EXPECT_EQ(c.duration, 3);
    EXPECT_EQ(c.share, 429);

    // Records without scans: nothing to walk, nothing divided.
    src.records = {{}, {}};
    ASSERT_EQ(statistics_get_range(src, kStatCycleExact, true, 0, 0, &start, &end), 1);
    RegisterStatistics r;
    EXPECT_EQ(compute_register_statistics(src, walk_of(kStatCycleExact, start, end), &r), kStatNoValue);
}

TEST(StatisticsScripted, StopFlagEndsTheWalkAtItsNextStep) {
    ScriptedSource src;
    for (int64_t t = 0; t <= 1000; t += 10) src.points[t] = bit(t % 20 == 0);
    std::atomic<bool> stop{false};
    src.on_seek = [&] {
        if (src.seeks == 5) stop = true;
    };
    StatWalk walk = walk_of(0, 0, 1000);
    walk.stop = &stop;
    BitStatistics s;
    EXPECT_EQ(compute_bit_statistics(src, walk, true, &s), kStatStopped);
    EXPECT_EQ(src.seeks, 5);
}

class StatisticsRoad : public StatisticsRoadTest {};

TEST_F(StatisticsRoad, BitPhasesOfARecording) {
    // 0 from 1 s, 1 from 3 s, 0 from 6 s; the range 1 s .. 11 s.
    Record("Ventil", "0;0\n1000;0\n3000;1\n6000;0\n11000;0\n12000;0\n", {1});
    Group(0, {"Ventil"});
    auto source = Source(0, 0);
    int64_t start = 0, end = 0;
    ASSERT_EQ(statistics_get_range(source, kStatTimeStamped, false, 10000, 110000, &start, &end), 1);
    std::vector<int> progress;
    StatWalk walk = walk_of(kStatTimeStamped, start, end);
    walk.progress = [&](int p) { progress.push_back(p); };
    BitStatistics s;
    ASSERT_EQ(compute_bit_statistics(source, walk, true, &s), kStatDone);
    const BitTexts t = statistics_bit_texts(kStatTimeStamped, s, kUnits, measure_text, 0);
    EXPECT_EQ(t.time_at_1, "3.000 s (30.0 %)");
    EXPECT_EQ(t.time_at_0, "7.000 s (70.0 %)");
    EXPECT_EQ(t.changes, "2");
    EXPECT_EQ(t.longest_1, "3.000 s");
    EXPECT_EQ(t.shortest_1, "3.000 s");
    EXPECT_EQ(t.shortest_0, "2.000 s");
    EXPECT_EQ(t.longest_0, "5.000 s");
    for (const auto& period : {t.longest_period, t.shortest_period, t.mean_period}) EXPECT_EQ(period, "   -");
    EXPECT_EQ(progress, (std::vector<int>{0, 20, 50, 100}));

    walk.end = walk.start;
    EXPECT_EQ(compute_bit_statistics(source, walk, true, &s), kStatEmptyRange);
    EXPECT_EQ(s.changes, 0);
}

TEST_F(StatisticsRoad, ConstantRegisterAndItsComparisons) {
    Record("Wert", "0;5\n4000;5\n9000;5\n", {7});
    Group(0, {"Wert"});
    auto source = Source(0, 0);
    int64_t start = 0, end = 0;
    ASSERT_EQ(statistics_get_range(source, kStatTimeStamped, true, 0, 0, &start, &end), 1);
    ASSERT_LT(start, end);
    const StatWalk walk = walk_of(kStatTimeStamped, start, end);
    RegisterStatistics r;
    ASSERT_EQ(compute_register_statistics(source, walk, &r), kStatDone);
    EXPECT_DOUBLE_EQ(r.minimum, 5);
    EXPECT_DOUBLE_EQ(r.maximum, 5);
    EXPECT_DOUBLE_EQ(r.mean, 5);

    const struct {
        const char* op;
        int share;
    } cases[] = {{"<>", 0}, {"=", 1000}, {">=", 1000}, {"<", 0}, {"~", 0}};
    for (const auto& c : cases) {
        ComparisonResult result;
        ASSERT_EQ(compute_comparison(source, walk, c.op, 5, &result), kStatDone) << c.op;
        EXPECT_EQ(result.share, c.share) << c.op;
        if (c.share == 0) {
            EXPECT_EQ(format_duration_percent(0, statistics_shown_duration(0, result.duration), result.share / 10.0,
                                              kUnits, measure_text, 0),
                      "0 ms (0.0 %)");
        }
    }
}
