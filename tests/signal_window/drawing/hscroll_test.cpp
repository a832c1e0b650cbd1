// The arithmetic of horizontal scrolling: bar mapping, message steps and
// the scale of a marked range.
#include "signal_window/drawing/hscroll.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace korvex::sigwin;

namespace {

constexpr int kWidth = 1000;

TEST(HScrollMapping, BelowTheLimitTheBarCountsPixelsAtTheLimitItScales) {
    // A bar of 0..1500 over a 1000-column area: P = 500, one unit a pixel.
    const HScrollMapping small = hscroll_mapping(0, 1500, kWidth, 123456);
    EXPECT_EQ(500, small.largest);
    EXPECT_EQ(500, small.thumb_range);
    for (int64_t p : {int64_t(0), int64_t(7), int64_t(499), int64_t(500)}) {
        EXPECT_EQ(p, hscroll_bar_position(small, p));
        EXPECT_EQ(p, hscroll_thumb_to_position(small, int(p)));
    }
    // At the limit P comes from the file, also beyond 2^31 pixels.
    const int64_t big = int64_t(1) << 40;
    const HScrollMapping large = hscroll_mapping(0, kScrollBarLimit, kWidth, big);
    EXPECT_EQ(big, large.largest);
    EXPECT_EQ(kScrollBarLimit - 1, large.thumb_range);  // the area's share of the bar truncated off
    EXPECT_EQ(big, hscroll_thumb_to_position(large, large.thumb_range));
    EXPECT_EQ(big, hscroll_thumb_to_position(large, kScrollBarLimit));  // at most P
    EXPECT_EQ(big / 2, hscroll_thumb_to_position(large, large.thumb_range / 2));
    EXPECT_EQ(kScrollBarLimit, hscroll_bar_position(large, big));
    EXPECT_EQ(kScrollBarLimit / 2, hscroll_bar_position(large, big / 2));
    // A position beyond the bar's range stays on the bar.
    EXPECT_EQ(kScrollBarLimit, hscroll_bar_position(large, big * 4));
    EXPECT_EQ(0, hscroll_bar_position(large, -big));
}

TEST(HScrollMapping, ARangeOfZeroMapsEverythingToTheStart) {
    struct Case {
        const char* what;
        int maximum;
        int64_t file_largest;
    };
    const Case cases[] = {
        {"bar maximum 0", 0, 5000},
        {"area wider than the bar", 800, 5000},
        {"file shorter than the area at the limit", kScrollBarLimit, -40},
        {"file exactly the area", kScrollBarLimit, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const HScrollMapping m = hscroll_mapping(0, c.maximum, kWidth, c.file_largest);
        EXPECT_EQ(0, m.largest);
        EXPECT_EQ(0, hscroll_thumb_to_position(m, 300));
        EXPECT_EQ(0, hscroll_bar_position(m, 0));
        const HScrollStep right = hscroll_step(kLineRight, 0, 0, 5, kWidth, kLineRight, m);
        EXPECT_EQ(0, right.position);
    }
    // A thumb range of 0 (P no larger than the area) divides by nothing.
    HScrollMapping m = hscroll_mapping(0, kScrollBarLimit, 32767, 32767);
    EXPECT_EQ(0, m.thumb_range);
    EXPECT_EQ(0, hscroll_thumb_to_position(m, 100));
}

TEST(HScrollStep, MessagesMoveThePositionAsTheTableSays) {
    const HScrollMapping m = hscroll_mapping(0, 5000, kWidth, 0);  // P = 4000
    ASSERT_EQ(4000, m.largest);
    struct Case {
        const char* what;
        int code, thumb;
        bool fine;
        int last_code;
        int64_t from;
        int64_t to;
        bool all_rows;
    };
    const Case cases[] = {
        {"first line step moves 1", kLineRight, 0, false, kEndScroll, 100, 101, true},
        {"repeated line steps move 5", kLineRight, 0, false, kLineRight, 100, 105, true},
        {"a left step repeats a right one", kLineLeft, 0, false, kLineRight, 100, 95, true},
        {"fine step moves 1 even when repeated", kLineRight, 0, true, kLineRight, 100, 101, true},
        {"position 10 moves 10", kLineRight, kTenPixelStep, true, kLineRight, 100, 110, true},
        {"line left from 3 by 5 stays", kLineLeft, 0, false, kLineLeft, 3, 3, true},
        {"line left from 3 by 1 moves", kLineLeft, 0, false, kEndScroll, 3, 2, true},
        {"line right near the end stops at P", kLineRight, kTenPixelStep, false, kEndScroll, 3995, 4000, true},
        {"page left from 3 gives 0", kPageLeft, 0, false, kEndScroll, 3, 0, false},
        {"page left", kPageLeft, 0, false, kEndScroll, 2500, 1500, false},
        {"page right stops at P", kPageRight, 0, false, kEndScroll, 3500, 4000, false},
        {"line right past P moves no further left", kLineRight, 0, false, kEndScroll, 4100, 4100, true},
        {"page right past P moves no further left", kPageRight, 0, false, kEndScroll, 4100, 4100, false},
        {"thumb position at the end gives P", kThumbPosition, 4000, false, kEndScroll, 0, 4000, true},
        {"thumb track draws visible rows", kThumbTrack, 1234, false, kThumbTrack, 0, 1234, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int step = hscroll_line_step(c.thumb, c.fine, c.last_code);
        const HScrollStep s = hscroll_step(c.code, c.thumb, c.from, step, kWidth, c.last_code, m);
        EXPECT_TRUE(s.handled);
        EXPECT_EQ(c.to, s.position);
        EXPECT_EQ(c.all_rows, s.all_rows);
        EXPECT_FALSE(s.complete);
    }
}

TEST(HScrollStep, EndScrollCompletesOnlyAfterPageAndThumbSteps) {
    const HScrollMapping m = hscroll_mapping(0, 5000, kWidth, 0);
    for (int last = -1; last <= 9; ++last) {
        const HScrollStep s = hscroll_step(kEndScroll, 0, 700, 1, kWidth, last, m);
        EXPECT_FALSE(s.handled) << last;
        EXPECT_EQ(700, s.position) << last;
        EXPECT_EQ(last >= kPageLeft && last <= kThumbTrack, s.complete) << last;
    }
    for (int other : {6, 7, 9}) EXPECT_FALSE(hscroll_step(other, 0, 700, 1, kWidth, kLineLeft, m).handled) << other;
}

TEST(HScrollMapping, LargestPositionsOfTimedAndCycleExactFiles) {
    EXPECT_EQ(6000000 - kWidth - 1, timed_largest_position(1000, 1000 + 60000000, 0.1f, kWidth));
    // 3 records of 400 scans at 62.5 columns a scan, each with a 5-column gap.
    EXPECT_EQ(3 * 400 * 125 / 2 + 15 - kWidth - 1, cycle_largest_position(1200, 3, 0.0625f, kWidth));
}

TEST(MarkedRange, ScaleFitsTheWholeRangeIntoTheAreaLessTenColumns) {
    struct Case {
        const char* what;
        uint64_t a, b;
        int width;
        bool zooms;
        float scale;
        unsigned message;
    };
    const Case cases[] = {
        {"no start", 0, 5000, 1010, false, 0, kMsgNoMarkedRange},
        {"no end", 5000, 0, 1010, false, 0, kMsgNoMarkedRange},
        {"empty", 5000, 5000, 1010, false, 0, kMsgEmptyMarkedRange},
        {"area of 10 columns", 5000, 9000, 10, false, 0, 0},
        {"area of 5 columns", 5000, 9000, 5, false, 0, 0},
        {"1000 columns over 100000 ticks", 5000, 105000, 1010, true, 0.01f, 0},
        {"ends in either order", 105000, 5000, 1010, true, 0.01f, 0},
        {"a fraction of a tick per column: the whole range", 5000, 5000 + 2999, 1010, true, 1000.0f / 2999, 0},
        {"1.9 area widths", 5000, 5000 + 1900, 1010, true, 1000.0f / 1900, 0},
        {"half the area: spread over it", 5000, 5500, 1010, true, 2.0f, 0},
        {"finer than the finest scale: the finest", 5000, 5005, 1010, true, 100.0f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        float scale = -1;
        unsigned message = 1;
        EXPECT_EQ(c.zooms, marked_range_scale(c.a, c.b, c.width, 100.0f, &scale, &message));
        EXPECT_EQ(c.message, message);
        if (c.zooms) EXPECT_FLOAT_EQ(c.scale, scale);
        else EXPECT_EQ(-1, scale);
    }
}

TEST(ShiftLine, ContentMovesAndTheUncoveredStripIsFilled) {
    struct Case {
        const char* what;
        int64_t delta;
        int extra;
        std::vector<int> want;
    };
    const Case cases[] = {
        {"right by 2", 2, 0, {0, 0, 1, 2, 3, 4}},
        {"right by 2, one more", 2, 1, {0, 0, 0, 2, 3, 4}},
        {"left by 2", -2, 0, {3, 4, 5, 6, 0, 0}},
        {"left by 2, one more", -2, 1, {3, 4, 5, 0, 0, 0}},
        {"past the width", -9, 0, {0, 0, 0, 0, 0, 0}},
        {"beyond 2^31", int64_t(1) << 40, 0, {0, 0, 0, 0, 0, 0}},
        {"the width less the extra column", 5, 1, {0, 0, 0, 0, 0, 0}},
        {"not at all", 0, 1, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        std::vector<int> line = {1, 2, 3, 4, 5, 6};
        shift_line(line.data(), int(line.size()), c.delta, 0, c.extra);
        EXPECT_EQ(c.want, line) << c.what;
    }
}

}  // namespace
