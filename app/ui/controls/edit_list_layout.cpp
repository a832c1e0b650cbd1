#include "ui/controls/edit_list_layout.h"

#include <algorithm>

namespace korvex::ui::controls {

bool row_bounds(const ListLayout& layout, int row, CellRect* bounds) {
    if (layout.item_count <= 0 || layout.row_height <= 0 || row < 0) return false;
    // One height for every row, so a row past the end is the last row moved
    // down by its own height as often as needed.
    const int top = layout.top_row_y + (row - layout.top_row) * layout.row_height;
    int right = layout.left;
    for (int width : layout.column_widths) right += width;
    *bounds = {layout.left, top, right, top + layout.row_height};
    return true;
}

int hit_test_cell(const ListLayout& layout, int x, int y, int* column) {
    *column = 0;
    for (int row = layout.top_row; row <= layout.top_row + layout.rows_per_page; ++row) {
        CellRect bounds;
        if (!row_bounds(layout, row, &bounds)) return -1;
        if (x < bounds.left || x >= bounds.right || y < bounds.top || y >= bounds.bottom) continue;
        int left = bounds.left;
        for (int j = 0; j < int(layout.column_widths.size()); ++j) {
            const int width = layout.column_widths[j];
            if (left <= x && x <= left + width) {
                *column = j;
                return row;
            }
            left += width;
        }
    }
    return -1;
}

EditorPlacement place_editor(const std::vector<int>& column_widths, int column, int row_left, int client_right) {
    EditorPlacement placement;
    if (column < 0 || column >= int(column_widths.size()) || column_widths[column] <= 4) return placement;
    placement.editable = true;
    for (int j = 0; j < column; ++j) placement.offset += column_widths[j];
    const int start = row_left + placement.offset;
    if (start < 0 || start > client_right) placement.scroll_by = start;
    return placement;
}

CellRect editor_rect(const CellRect& row, int offset, int width, int client_right) {
    const int left = row.left + offset + 4;
    const int right = std::max(left, std::min(left + width - 3, client_right));
    return {left, row.top - 1, right, row.bottom + 2};
}

int grown_editor_right(int left, int right, int text_width, int client_right) {
    if (right - left >= text_width + 5) return right;
    return std::max(left, std::min(left + text_width + 5, client_right));
}

}  // namespace korvex::ui::controls
