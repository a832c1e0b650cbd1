#pragma once
// The multi-column combo box without widgets: its column lists in the
// box's row order, the key and display lookups, and the arithmetic of its
// widths and of a drawn drop-down row.
#include <optional>
#include <string>
#include <vector>

#include "ui/controls/edit_list_layout.h"

namespace korvex::ui::controls {

// Every column as wide as the drop-down less 4, and the drop-down widened
// to hold them: 6 + count x (D - 3).
struct InitialColumnWidths {
    int column_width = 0;
    int drop_down_width = 0;
};
InitialColumnWidths initial_column_widths(int count, int drop_down_width);

// A row is the height of the font's text less one.
int combo_item_height(int text_height);

// The drop-down's width for these column widths: w0 + 7 and w + 1 for every
// further column shown (a width of 0 hides a column).
int drop_down_width_for(const std::vector<int>& widths);

// The drop-down's left edge, moved left so that its right edge ends at the
// screen's right edge when it would pass it.
int popup_left(int left, int width, int screen_right);

// A drop-down row laid out: where each shown column's text goes and where
// the vertical grid lines run (drawn only when the row is not highlighted,
// as is the horizontal line along the row's last pixel line).
struct PopupCell {
    int column = 0;
    CellRect text;
};
struct PopupRowLayout {
    std::vector<int> grid_x;
    std::vector<PopupCell> cells;
    int line_y = 0;
};
// `scroll_bar_width` 0: the drop-down has no vertical scroll bar.
PopupRowLayout popup_row_layout(const std::vector<int>& widths, const CellRect& row, int scroll_bar_width);

// The column lists of the box: one list per column, each in the box's row
// order; the key column's texts are the box's own strings.
class MultiColumnRows {
public:
    // False (nothing changed) for no columns or a key or display column
    // outside them. Setting the columns again starts with no rows.
    bool SetColumns(int count, int key_column, int display_column);
    // False (nothing changed) when fewer widths than columns are given;
    // widths past the count are ignored, negative widths hide the column.
    bool SetWidths(const std::vector<int>& widths);

    int ColumnCount() const { return int(columns_.size()); }
    int KeyColumn() const { return key_; }
    int DisplayColumn() const { return display_; }
    const std::vector<int>& Widths() const { return widths_; }
    int RowCount() const { return columns_.empty() ? 0 : int(columns_[0].size()); }

    // The row a new key takes: the end, or in a sorted box after every key
    // that sorts before it or equal (case does not count).
    int InsertIndex(const std::string& key, bool sorted) const;
    // Inserts one text per column at `row` (missing texts are empty); false
    // without columns or for a row outside 0..RowCount().
    bool InsertRow(int row, const std::vector<std::string>& texts);
    void RemoveRows(int first, int last);
    void Clear();

    // Empty outside the rows or columns.
    const std::string& Text(int row, int column) const;
    // The column the selection field shows: the key column, or the display
    // column when the key column is hidden.
    int FieldColumn() const;

    // The display text of the first row whose key is exactly `key`.
    const std::string* KeyToDisplay(const std::string& key) const;
    // The key of the first row whose display text is `display`, regardless
    // of case.
    std::optional<std::string> DisplayToKey(const std::string& display) const;

private:
    int key_ = 0;
    int display_ = 0;
    std::vector<int> widths_;
    std::vector<std::vector<std::string>> columns_;
};

}  // namespace korvex::ui::controls
