// Cursor placement, scroll ranges and the cycle-exact column mapping of a
// signal window's view.
#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "signal_window/drawing/online_view.h"
#include "signal_window/drawing/time_scale.h"

using namespace korvex::sigwin;

namespace {

TEST(CursorPlacement, CycleExactSnapsToAColumnWithAScan) {
    std::vector<int32_t> records(kColumnCount, 0);
    for (int x : {200, 210, 300}) records[size_t(x)] = 1;
    struct Case {
        const char* what;
        int current, x, expected;
    };
    const Case cases[] = {
        {"on a scan", 100, 210, 210},
        {"moving right, within 5", 150, 205, 210},
        {"moving right, beyond 5: left", 150, 203, 200},
        {"moving left, within 5", 400, 214, 210},
        {"moving left, nothing within 5: left", 400, 216, 210},
        {"nothing to the left: right", 400, 150, 200},
        {"past the last: the last", 100, 900, 300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, place_cycle_cursor(records.data(), c.current, c.x, 120, 1130)) << c.what;
    // No scan anywhere: the request stays within the area.
    const std::vector<int32_t> none(kColumnCount, 0);
    EXPECT_EQ(1130, place_cycle_cursor(none.data(), 100, 500, 120, 1130));
}

TEST(CursorPlacement, TimeStampedStaysInTheFile) {
    TimeCursorView v;
    v.left = 120;
    v.right = 1130;
    v.origin = 1000;
    v.scale = 0.05f;  // 20 units a column
    v.start = 1000;
    v.end = 1000 + 20 * 300;  // column 420
    EXPECT_EQ(250, place_time_cursor(v, 250));
    EXPECT_EQ(420, place_time_cursor(v, 900));  // right of the end: the end's column
    v.scroll_x = 100;                            // the start lies left of the area
    EXPECT_EQ(120, place_time_cursor(v, 120));
    v.scroll_x = -50;  // the start lies at column 170
    EXPECT_EQ(170, place_time_cursor(v, 130));
}

TEST(ScrollRange, ShortAndLongFiles) {
    const int w = 1010;
    // A short file: one step beyond the area, a page of the area.
    const int64_t short_range = time_scroll_range(0, 1000, 0.5f, w);
    EXPECT_LT(short_range, 1);
    EXPECT_EQ(w + 1, scroll_bar_range(short_range, w).maximum);
    EXPECT_EQ(w, scroll_bar_range(short_range, w).page);
    // A long one: capped, the page scaled by 32767 / range.
    const int64_t long_range = time_scroll_range(0, 202022, 0.5f, w);
    EXPECT_EQ(100000, long_range);
    EXPECT_EQ(32767, scroll_bar_range(long_range, w).maximum);
    EXPECT_EQ(1010 * 32767 / 100000, scroll_bar_range(long_range, w).page);
    EXPECT_EQ(1, scroll_bar_range(int64_t(1) << 40, w).page);  // never 0
    // Blocks of a cycle-exact file with their gaps: 3 x 100 scans at 2 columns.
    EXPECT_EQ(600 + 15 - 500 - 1, cycle_scroll_range({100, 100, 100}, 0.002f, 500));
}

TEST(CyclePositions, ColumnsAndCyclesMapBothWays) {
    struct Case {
        float scale;
        int columns, scans;
        std::vector<int> blocks;  // several scans a column: whole columns
    };
    for (const Case& c : {Case{0.001f, 1, 1, {10, 7, 12}}, Case{0.002f, 2, 1, {10, 7, 12}},
                          Case{0.0005f, 1, 2, {10, 8, 12}}}) {
        SCOPED_TRACE(c.scale);
        const std::vector<int>& blocks = c.blocks;
        EXPECT_EQ(c.columns, cycle_step(c.scale).columns);
        EXPECT_EQ(c.scans, cycle_step(c.scale).scans);
        for (int64_t scroll : {int64_t(0), int64_t(7)}) {
            for (int b = 0; b < 3; ++b) {
                for (int a = 0; a < blocks[size_t(b)]; a += c.scans) {
                    const int64_t x = cycle_position_to_column(blocks, c.scale, 120, scroll, b, a);
                    CyclePosition p;
                    ASSERT_EQ(1, column_to_cycle_position(blocks, c.scale, 120, scroll, int(x), &p)) << b << "/" << a;
                    EXPECT_EQ(b, p.block);
                    // The column holds the scan; with several scans a column it names its last.
                    EXPECT_EQ(a + c.scans, p.scan) << b << "/" << a;
                    EXPECT_EQ(x, cycle_position_to_column(blocks, c.scale, 120, scroll, p.block, p.scan - 1))
                        << b << "/" << a;
                }
            }
        }
    }
    // In the gap after the first block: outside, how far past its end.
    const std::vector<int> blocks = {10, 7, 12};
    CyclePosition p;
    EXPECT_EQ(0, column_to_cycle_position(blocks, 0.001f, 120, 0, 120 + 11, &p));
    EXPECT_EQ(0, p.block);
    EXPECT_EQ(2, p.scan);
    EXPECT_EQ(0, column_to_cycle_position(blocks, 0.001f, 120, 0, 100, &p));  // left of the content
    EXPECT_EQ(-1, p.block);
    // Far right of the content at the coarsest scale: more scans past the
    // end than an int holds, held at its end.
    EXPECT_EQ(0, column_to_cycle_position(blocks, kMinZoom, 120, 0, 120 + 1000, &p));
    EXPECT_EQ(2, p.block);
    EXPECT_EQ(INT_MAX, p.scan);
}

}  // namespace
