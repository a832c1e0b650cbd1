#include "ui/controls/multi_column_layout.h"

#include <QString>
#include <algorithm>

namespace korvex::ui::controls {

namespace {

int compare_without_case(const std::string& a, const std::string& b) {
    return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive);
}

// The text rectangle of the last column shown ends before the scroll bar.
bool ends_before_scroll_bar(const std::vector<int>& widths, int column) {
    const int last = int(widths.size()) - 1;
    return column == last || (column == last - 1 && widths[last] == 0);
}

}  // namespace

InitialColumnWidths initial_column_widths(int count, int drop_down_width) {
    return {drop_down_width - 4, 6 + count * (drop_down_width - 3)};
}

int combo_item_height(int text_height) { return text_height - 1; }

int drop_down_width_for(const std::vector<int>& widths) {
    if (widths.empty()) return 0;
    int total = widths[0] + 7;
    for (size_t j = 1; j < widths.size(); ++j)
        if (widths[j] != 0) total += widths[j] + 1;
    return total;
}

int popup_left(int left, int width, int screen_right) {
    return left + width > screen_right ? screen_right - width : left;
}

PopupRowLayout popup_row_layout(const std::vector<int>& widths, const CellRect& row, int scroll_bar_width) {
    PopupRowLayout layout;
    layout.line_y = row.bottom - 1;
    int x = row.left + 2;
    for (int j = 0; j < int(widths.size()); ++j) {
        const int width = widths[j];
        if (width == 0) continue;
        // One pixel of grid between a column and the one shown before it.
        if (!layout.cells.empty()) layout.grid_x.push_back(++x);
        CellRect text{x + 1, row.top, x + width, row.bottom};
        if (scroll_bar_width > 0 && ends_before_scroll_bar(widths, j)) text.right -= scroll_bar_width;
        layout.cells.push_back({j, text});
        x = text.right;
    }
    return layout;
}

bool MultiColumnRows::SetColumns(int count, int key_column, int display_column) {
    if (count <= 0 || key_column < 0 || key_column >= count || display_column < 0 || display_column >= count)
        return false;
    key_ = key_column;
    display_ = display_column;
    widths_.assign(size_t(count), 0);
    columns_.assign(size_t(count), {});
    return true;
}

bool MultiColumnRows::SetWidths(const std::vector<int>& widths) {
    if (columns_.empty() || widths.size() < columns_.size()) return false;
    for (size_t j = 0; j < columns_.size(); ++j) widths_[j] = std::max(0, widths[j]);
    return true;
}

int MultiColumnRows::InsertIndex(const std::string& key, bool sorted) const {
    if (!sorted || columns_.empty()) return RowCount();
    const std::vector<std::string>& keys = columns_[size_t(key_)];
    const auto at = std::upper_bound(keys.begin(), keys.end(), key, [](const std::string& a, const std::string& b) {
        return compare_without_case(a, b) < 0;
    });
    return int(at - keys.begin());
}

bool MultiColumnRows::InsertRow(int row, const std::vector<std::string>& texts) {
    if (columns_.empty() || row < 0 || row > RowCount()) return false;
    for (size_t j = 0; j < columns_.size(); ++j)
        columns_[j].insert(columns_[j].begin() + row, j < texts.size() ? texts[j] : std::string());
    return true;
}

void MultiColumnRows::RemoveRows(int first, int last) {
    first = std::max(first, 0);
    last = std::min(last, RowCount() - 1);
    if (first > last) return;
    for (std::vector<std::string>& column : columns_) column.erase(column.begin() + first, column.begin() + last + 1);
}

void MultiColumnRows::Clear() {
    for (std::vector<std::string>& column : columns_) column.clear();
}

const std::string& MultiColumnRows::Text(int row, int column) const {
    static const std::string kNone;
    if (column < 0 || column >= ColumnCount() || row < 0 || row >= RowCount()) return kNone;
    return columns_[size_t(column)][size_t(row)];
}

int MultiColumnRows::FieldColumn() const {
    return columns_.empty() || widths_[size_t(key_)] != 0 ? key_ : display_;
}

const std::string* MultiColumnRows::KeyToDisplay(const std::string& key) const {
    for (int row = 0; row < RowCount(); ++row)
        if (columns_[size_t(key_)][size_t(row)] == key) return &columns_[size_t(display_)][size_t(row)];
    return nullptr;
}

std::optional<std::string> MultiColumnRows::DisplayToKey(const std::string& display) const {
    for (int row = 0; row < RowCount(); ++row)
        if (compare_without_case(columns_[size_t(display_)][size_t(row)], display) == 0)
            return columns_[size_t(key_)][size_t(row)];
    return std::nullopt;
}

}  // namespace korvex::ui::controls
