// The arithmetic of the editable list and the multi-column combo box,
// without widgets.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/controls/edit_list_layout.h"
#include "ui/controls/multi_column_layout.h"

namespace {

using namespace korvex::ui::controls;

// Five rows of 20 px, four to a page, columns 50, 80 and 40 wide.
ListLayout five_rows() {
    ListLayout layout;
    layout.item_count = 5;
    layout.rows_per_page = 4;
    layout.row_height = 20;
    layout.column_widths = {50, 80, 40};
    return layout;
}

TEST(EditListLayout, HitTestFindsRowAndColumn) {
    struct Case {
        const char* what;
        int item_count, top_row, left, x, y;
        int row, column;
    };
    const Case cases[] = {
        {"first cell", 5, 0, 0, 10, 5, 0, 0},
        {"a column's right edge belongs to it", 5, 0, 0, 50, 25, 1, 0},
        {"one pixel further is the next column", 5, 0, 0, 51, 25, 1, 1},
        {"last column", 5, 0, 0, 169, 45, 2, 2},
        {"the rows' right edge is outside", 5, 0, 0, 170, 45, -1, 0},
        {"left of the rows", 5, 0, 10, 5, 5, -1, 0},
        {"below the last row: the item count", 3, 0, 0, 100, 65, 3, 1},
        {"two rows below: one more", 3, 0, 0, 100, 85, 4, 1},
        {"one row past the page is still scanned", 5, 0, 0, 10, 85, 4, 0},
        {"two rows past the page are not", 9, 0, 0, 10, 105, -1, 0},
        {"scrolled down: the top row first", 9, 3, 0, 10, 5, 3, 0},
        {"scrolled right", 5, 0, -30, 25, 5, 0, 1},
        {"empty list", 0, 0, 0, 10, 5, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ListLayout layout = five_rows();
        layout.item_count = c.item_count;
        layout.top_row = c.top_row;
        layout.left = c.left;
        int column = 77;
        EXPECT_EQ(hit_test_cell(layout, c.x, c.y, &column), c.row);
        EXPECT_EQ(column, c.column);
    }
}

TEST(EditListLayout, RowsPastTheEndContinueWithTheLastRowsHeight) {
    ListLayout layout = five_rows();
    layout.item_count = 2;
    layout.top_row = 1;
    layout.top_row_y = -3;
    CellRect bounds;
    ASSERT_TRUE(row_bounds(layout, 4, &bounds));
    EXPECT_EQ(bounds, (CellRect{0, 57, 170, 77}));
    layout.item_count = 0;
    EXPECT_FALSE(row_bounds(layout, 0, &bounds));
}

TEST(EditListLayout, EditorPlacementAndRectangle) {
    struct Case {
        const char* what;
        int column, row_left, client_right;
        bool editable;
        int scroll_by;
        CellRect rect;  // for a row from y 20 to 40, after scrolling
    };
    // Columns 60, 80, 50, 4 and 5 wide.
    const std::vector<int> widths{60, 80, 50, 4, 5};
    const Case cases[] = {
        {"second column", 1, 0, 300, true, 0, {64, 19, 141, 42}},
        {"right edge clamped to the client", 2, 0, 150, true, 0, {144, 19, 150, 42}},
        {"start beyond the client: scrolled there", 2, 0, 120, true, 140, {4, 19, 51, 42}},
        {"start left of the client: scrolled back", 0, -30, 300, true, -30, {4, 19, 61, 42}},
        {"scrolled right, start visible", 1, -30, 300, true, 0, {34, 19, 111, 42}},
        {"4 px column", 3, 0, 300, false, 0, {}},
        {"5 px column", 4, 0, 300, true, 0, {198, 19, 200, 42}},
        {"no such column", 5, 0, 300, false, 0, {}},
        {"negative column", -1, 0, 300, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EditorPlacement placement = place_editor(widths, c.column, c.row_left, c.client_right);
        EXPECT_EQ(placement.editable, c.editable);
        if (!placement.editable) continue;
        EXPECT_EQ(placement.scroll_by, c.scroll_by);
        const int left = c.row_left - placement.scroll_by;
        EXPECT_EQ(editor_rect({left, 20, left + 600, 40}, placement.offset, widths[size_t(c.column)], c.client_right),
                  c.rect);
    }
}

TEST(EditListLayout, EditorGrowsToTheTextUpToTheClientEdge) {
    struct Case {
        int text_width, right;
    };
    // An editor from 10 to 60 in a client 200 wide.
    const Case cases[] = {{0, 60}, {44, 60}, {45, 60}, {46, 61}, {120, 135}, {185, 200}, {186, 200}, {900, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text_width);
        EXPECT_EQ(grown_editor_right(10, 60, c.text_width, 200), c.right);
    }
    // A client narrower than the editor's left edge leaves it no width.
    EXPECT_EQ(grown_editor_right(10, 12, 50, 5), 10);
}

TEST(MultiColumnLayout, WidthsAndHeights) {
    EXPECT_EQ(initial_column_widths(2, 100).column_width, 96);
    EXPECT_EQ(initial_column_widths(2, 100).drop_down_width, 200);
    EXPECT_EQ(initial_column_widths(3, 150).drop_down_width, 447);
    EXPECT_EQ(combo_item_height(14), 13);
    struct Case {
        std::vector<int> widths;
        int total;
    };
    const Case cases[] = {
        {{100, 50}, 158}, {{0, 50}, 58}, {{100, 0, 30}, 138}, {{100}, 107}, {{}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(drop_down_width_for(c.widths), c.total);
}

TEST(MultiColumnLayout, DropDownEndsAtTheScreensRightEdge) {
    EXPECT_EQ(popup_left(100, 200, 1280), 100);
    EXPECT_EQ(popup_left(1080, 200, 1280), 1080);
    EXPECT_EQ(popup_left(1081, 200, 1280), 1080);
    EXPECT_EQ(popup_left(1200, 300, 1280), 980);
}

TEST(MultiColumnLayout, DropDownRowColumnsAndGridLines) {
    struct Cell {
        int column, left, right;
    };
    struct Case {
        const char* what;
        std::vector<int> widths;
        int scroll_bar;
        std::vector<int> grid_x;
        std::vector<Cell> cells;
    };
    const Case cases[] = {
        {"two columns", {100, 50}, 0, {103}, {{0, 3, 102}, {1, 104, 153}}},
        {"key column hidden", {0, 50}, 0, {}, {{1, 3, 52}}},
        {"three columns", {100, 50, 30}, 0, {103, 154}, {{0, 3, 102}, {1, 104, 153}, {2, 155, 184}}},
        {"scroll bar: the last column ends before it", {100, 50}, 17, {103}, {{0, 3, 102}, {1, 104, 136}}},
        {"scroll bar, last column hidden", {100, 50, 0}, 17, {103}, {{0, 3, 102}, {1, 104, 136}}},
        {"scroll bar, three columns shown", {100, 50, 30}, 17, {103, 154}, {{0, 3, 102}, {1, 104, 153}, {2, 155, 167}}},
        {"middle column hidden", {100, 0, 30}, 0, {103}, {{0, 3, 102}, {2, 104, 133}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PopupRowLayout layout = popup_row_layout(c.widths, {0, 26, 300, 39}, c.scroll_bar);
        EXPECT_EQ(layout.line_y, 38);
        EXPECT_EQ(layout.grid_x, c.grid_x);
        ASSERT_EQ(layout.cells.size(), c.cells.size());
        for (size_t i = 0; i < c.cells.size(); ++i) {
            EXPECT_EQ(layout.cells[i].column, c.cells[i].column);
            EXPECT_EQ(layout.cells[i].text, (CellRect{c.cells[i].left, 26, c.cells[i].right, 39}));
        }
    }
}

TEST(MultiColumnRows, RefusesColumnsAndWidthsItCannotHold) {
    struct Case {
        int count, key, display;
        bool ok;
    };
    const Case cases[] = {{0, 0, 0, false}, {2, 2, 0, false}, {2, 0, 2, false}, {2, -1, 0, false},
                          {2, 0, -1, false}, {-3, 0, 0, false}, {2, 0, 1, true}, {1, 0, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " " << c.key << " " << c.display);
        MultiColumnRows rows;
        EXPECT_EQ(rows.SetColumns(c.count, c.key, c.display), c.ok);
        EXPECT_EQ(rows.ColumnCount(), c.ok ? c.count : 0);
        EXPECT_EQ(rows.InsertRow(0, {"a", "b"}), c.ok);
    }

    MultiColumnRows rows;
    EXPECT_FALSE(rows.SetWidths({10, 20}));  // no columns yet
    ASSERT_TRUE(rows.SetColumns(3, 0, 1));
    ASSERT_TRUE(rows.SetWidths({10, 20, 30}));
    EXPECT_FALSE(rows.SetWidths({1, 2}));
    EXPECT_EQ(rows.Widths(), (std::vector<int>{10, 20, 30}));
    EXPECT_TRUE(rows.SetWidths({1, -2, 3, 4}));
    EXPECT_EQ(rows.Widths(), (std::vector<int>{1, 0, 3}));
    EXPECT_FALSE(rows.SetColumns(3, 3, 0));
    EXPECT_EQ(rows.Widths(), (std::vector<int>{1, 0, 3}));
}

TEST(MultiColumnRows, SortedInsertKeepsEveryColumnInRowOrder) {
    MultiColumnRows rows;
    ASSERT_TRUE(rows.SetColumns(3, 1, 2));
    for (const char* key : {"d", "B", "a", "C", "b"}) {
        const std::string k = key;
        const int at = rows.InsertIndex(k, true);
        ASSERT_TRUE(rows.InsertRow(at, {"0" + k, k, "2" + k}));
    }
    const std::vector<std::string> order{"a", "B", "b", "C", "d"};
    ASSERT_EQ(rows.RowCount(), 5);
    for (int row = 0; row < 5; ++row) {
        EXPECT_EQ(rows.Text(row, 1), order[size_t(row)]);
        EXPECT_EQ(rows.Text(row, 0), "0" + order[size_t(row)]);
        EXPECT_EQ(rows.Text(row, 2), "2" + order[size_t(row)]);
    }
    EXPECT_EQ(rows.InsertIndex("c", false), 5);
    EXPECT_FALSE(rows.InsertRow(7, {"x"}));
    EXPECT_FALSE(rows.InsertRow(-1, {"x"}));
    ASSERT_TRUE(rows.InsertRow(5, {"only the first"}));
    EXPECT_EQ(rows.Text(5, 1), "");
    rows.RemoveRows(1, 2);
    EXPECT_EQ(rows.Text(1, 1), "C");
    EXPECT_EQ(rows.Text(1, 2), "2C");
    rows.RemoveRows(3, 9);
    EXPECT_EQ(rows.RowCount(), 3);
    EXPECT_EQ(rows.Text(3, 0), "");
    EXPECT_EQ(rows.Text(0, 3), "");
}

TEST(MultiColumnRows, KeyAndDisplayLookups) {
    MultiColumnRows rows;
    ASSERT_TRUE(rows.SetColumns(2, 0, 1));
    ASSERT_TRUE(rows.SetWidths({40, 80}));
    rows.InsertRow(0, {"K1", "Äpfel"});
    rows.InsertRow(1, {"k1", "Birnen"});
    rows.InsertRow(2, {"K3", "äpfel"});
    ASSERT_NE(rows.KeyToDisplay("k1"), nullptr);
    EXPECT_EQ(*rows.KeyToDisplay("k1"), "Birnen");
    EXPECT_EQ(rows.KeyToDisplay("K2"), nullptr);
    EXPECT_EQ(rows.DisplayToKey("ÄPFEL").value_or("-"), "K1");  // the first row that shows it
    EXPECT_EQ(rows.DisplayToKey("birnen").value_or("-"), "k1");
    EXPECT_FALSE(rows.DisplayToKey("Birne").has_value());
    EXPECT_EQ(rows.FieldColumn(), 0);
    rows.SetWidths({0, 80});
    EXPECT_EQ(rows.FieldColumn(), 1);
}

}  // namespace
