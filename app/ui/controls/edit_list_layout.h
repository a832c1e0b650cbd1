#pragma once
// The arithmetic of the editable list: which cell a point hits, whether and
// where the in-place editor opens, how far it grows. Rectangles keep the
// right and bottom edges exclusive, in the list's client coordinates.
#include <vector>

namespace korvex::ui::controls {

struct CellRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const CellRect&) const = default;
};

// The rows as the list lays them out: all rows one height, the top visible
// row at `top_row_y`, the rows' left edge at `left` (negative when scrolled
// to the right), the columns' widths in header order.
struct ListLayout {
    int item_count = 0;
    int top_row = 0;
    int rows_per_page = 0;  // fully visible rows
    int top_row_y = 0;
    int row_height = 0;
    int left = 0;
    std::vector<int> column_widths;
};

// Bounds of a row; rows past the last continue downwards with the last
// row's height. False in an empty list (no row gives a height).
bool row_bounds(const ListLayout& layout, int row, CellRect* bounds);

// The row under the point, from the top visible row to one row past the
// page, and its column in `*column`; a point below the last item gives the
// item count (or more). -1 outside every column and in an empty list.
int hit_test_cell(const ListLayout& layout, int x, int y, int* column);

// Where the in-place editor of one cell opens.
struct EditorPlacement {
    bool editable = false;  // false: no such column, or 4 px wide or less
    int scroll_by = 0;      // horizontal scroll before opening
    int offset = 0;         // widths of the columns before the cell
};
EditorPlacement place_editor(const std::vector<int>& column_widths, int column, int row_left, int client_right);

// The editor's rectangle over a cell whose row (after scrolling) has the
// bounds given; its right edge never passes the client's right edge.
CellRect editor_rect(const CellRect& row, int offset, int width, int client_right);

// The editor's right edge after typing: when narrower than the text + 5 it
// widens to that, but never beyond the client's right edge.
int grown_editor_right(int left, int right, int text_width, int client_right);

}  // namespace korvex::ui::controls
