#pragma once
// The arithmetic of a signal window's view of a stored file: where a cursor
// request lands, the horizontal scroll bar's range, and the mapping between
// columns and recorded cycles of a cycle-exact file.
#include <cstdint>
#include <vector>

namespace korvex::sigwin {

// The column a cursor request at x lands on in a cycle-exact file, from
// the current column `current`: x when its column holds a scan; else the
// first column with one within 5 in the direction of the movement; else
// the nearest one to the left, else to the right; within left..right.
// `records` holds kColumnCount entries, 0 where a column has no scan.
int place_cycle_cursor(const int32_t* records, int current, int x, int left, int right);

// The column a cursor request at x lands on in a time-stamped file: the
// column of the file's end right of it, of its start left of it.
struct TimeCursorView {
    int left = 0, right = 0;
    int64_t scroll_x = 0;
    int64_t origin = 0;
    float scale = 0;  // pixels per 0.1 ms
    int64_t start = 0, end = 0;
};
int place_time_cursor(const TimeCursorView& v, int x);

// The horizontal scroll bar for content `range` pixels wider than the
// signal area of width `width`: at most 32767, the page scaled with it.
struct ScrollBarRange {
    int maximum = 0;
    int page = 0;
};
ScrollBarRange scroll_bar_range(int64_t range, int width);
// How much wider than the area a time-stamped file is.
int64_t time_scroll_range(int64_t start, int64_t end, float scale, int width);
// The same for the blocks of a cycle-exact file (each followed by a 5-column gap).
int64_t cycle_scroll_range(const std::vector<int>& block_scans, float scale, int width);

// Columns per scan C and scans per column S of a cycle-exact view.
struct CycleStep {
    int columns = 1;
    int scans = 1;
};
CycleStep cycle_step(float scale);

// The recorded cycle under column x: block (-1 none), scan counted from 1
// and the column within the scan. 1 when the scan lies in the block; else
// 0, and the scan says how far past the block's end x lies.
struct CyclePosition {
    int block = -1;
    int scan = 0;
    int offset = 0;
};
int column_to_cycle_position(const std::vector<int>& block_scans, float scale, int left, int64_t scroll_x, int x,
                             CyclePosition* out);
// The column of scan `scan` (from 0) of block `block` (from 0).
int64_t cycle_position_to_column(const std::vector<int>& block_scans, float scale, int left, int64_t scroll_x, int block,
                                 int scan);

}  // namespace korvex::sigwin
