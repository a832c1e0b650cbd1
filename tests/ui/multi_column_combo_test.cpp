// The multi-column combo box on the real widgets: key and display through
// the field, buffers of any size, sorted rows, the drawn drop-down.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QScreen>
#include <QStyleOptionComboBox>
#include <QTest>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/multi_column_combo_box.h"
#include "ui/system_colors.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::ui;
using namespace korvex::ui::controls;
using Style = CMultiColumnComboBox::Style;

std::unique_ptr<CMultiColumnComboBox> marker_box(Style style, const std::vector<int>& widths, QWidget* parent) {
    auto box = std::make_unique<CMultiColumnComboBox>(style, false, parent);
    box->setGeometry(10, 10, 200, 24);
    EXPECT_TRUE(box->SetColumns(2, 0, 1));
    EXPECT_TRUE(box->SetColumnWidths(widths));
    box->AddRow({"M1", "Erste Marke"});
    box->AddRow({"M2", "Zweite Marke"});
    box->AddRow({"M3", "Dritte"});
    return box;
}

std::string read_text(const CMultiColumnComboBox& box) {
    char buffer[64];
    const int length = box.GetWindowText(buffer, sizeof buffer);
    EXPECT_EQ(length, int(std::strlen(buffer)));
    return buffer;
}

TEST(MultiColumnCombo, KeyAndDisplayThroughTheField) {
    struct Case {
        const char* what;
        Style style;
        std::vector<int> widths;
        const char* set;
        const char* typed;  // null: the user types nothing
        const char* field;
        const char* read;
    };
    const Case cases[] = {
        {"list, key shown", Style::DropDownList, {60, 120}, "M2", nullptr, "M2", "M2"},
        {"list, key hidden", Style::DropDownList, {0, 120}, "M2", nullptr, "Zweite Marke", "M2"},
        {"list, unknown key", Style::DropDownList, {60, 120}, "M9", nullptr, "", ""},
        {"edit, key shown", Style::DropDown, {60, 120}, "M2", nullptr, "Zweite Marke", "M2"},
        {"edit, key hidden", Style::DropDown, {0, 120}, "M3", nullptr, "Dritte", "M3"},
        {"edit, unknown key", Style::DropDown, {60, 120}, "M9", nullptr, "", ""},
        {"edit, a key matches exactly only", Style::DropDown, {60, 120}, "m2", nullptr, "", ""},
        {"edit, display typed in another case", Style::DropDown, {0, 120}, "M1", "zWEITE mARKE", "zWEITE mARKE", "M2"},
        {"edit, text of no row", Style::DropDown, {60, 120}, "M1", "Vierte", "Vierte", "Vierte"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        auto box = marker_box(c.style, c.widths, &window);
        box->SetWindowText(c.set);
        if (c.typed) {
            ASSERT_NE(box->Edit(), nullptr);
            box->Edit()->selectAll();
            QTest::keyClicks(box->Edit(), QString::fromUtf8(c.typed));
        }
        const std::string field = box->Edit() ? box->Edit()->text().toStdString() : box->FieldText();
        EXPECT_EQ(field, c.field);
        EXPECT_EQ(read_text(*box), c.read);
        // The length covers either text the edit field may hold.
        const size_t longer = box->Edit() ? std::max(field.size(), std::strlen(c.read)) : std::strlen(c.read);
        EXPECT_EQ(box->GetWindowTextLength(), int(longer) + 1);
    }
}

TEST(MultiColumnCombo, ChoosingARowInTheDropDownShowsItsDisplayText) {
    QWidget window;
    window.resize(300, 200);
    auto box = marker_box(Style::DropDown, {60, 120}, &window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(box->currentIndex(), -1);  // adding rows chooses none
    box->showPopup();
    QAbstractItemView* view = box->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(2, 0)).center());
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(box->Edit()->text(), QStringLiteral("Dritte"));
    EXPECT_EQ(read_text(*box), "M3");
    box->setCurrentIndex(0);
    EXPECT_EQ(box->Edit()->text(), QStringLiteral("Erste Marke"));
}

TEST(MultiColumnCombo, BuffersOfAnySizeAndLongTexts) {
    QWidget window;
    CMultiColumnComboBox box(Style::DropDown, false, &window);
    ASSERT_TRUE(box.SetColumns(2, 0, 1));
    const std::string long_key = "K" + std::string(300, 'k');
    const std::string long_display(300, 'd');
    box.AddRow({"Schlüssel", "Anzeige"});
    box.AddRow({long_key, "lang"});
    box.AddRow({"k", long_display});

    box.SetWindowText("Schlüssel");
    ASSERT_EQ(box.Edit()->text(), QStringLiteral("Anzeige"));
    EXPECT_EQ(box.GetWindowTextLength(), 11);  // the key's 10 bytes are the longer text
    char buffer[8];
    struct Case {
        int size;
        int written;
        const char* text;
    };
    // "Schlüssel": the two bytes of ü never split.
    const Case cases[] = {{0, 0, nullptr}, {1, 0, ""}, {5, 4, "Schl"}, {6, 4, "Schl"}, {7, 6, "Schlü"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(box.GetWindowText(buffer, c.size), c.written);
        if (c.text) {
            EXPECT_STREQ(buffer, c.text);
        }
        for (int i = std::max(c.size, 0); i < int(sizeof buffer); ++i) EXPECT_EQ(buffer[i], 'Z') << i;
    }
    EXPECT_EQ(box.GetWindowText(nullptr, 8), 0);

    box.SetWindowText(long_key.c_str());
    EXPECT_EQ(box.Edit()->text(), QStringLiteral("lang"));
    ASSERT_EQ(box.GetWindowTextLength(), 302);
    std::vector<char> whole(size_t(box.GetWindowTextLength()), 'Z');
    EXPECT_EQ(box.GetWindowText(whole.data(), int(whole.size())), 301);
    EXPECT_EQ(std::string(whole.data()), long_key);

    box.SetWindowText("k");
    EXPECT_EQ(box.Edit()->text().size(), 300);
    EXPECT_EQ(box.GetWindowTextLength(), 301);  // the whole display text, past 255
    char two[2];
    EXPECT_EQ(box.GetWindowText(two, 2), 1);
    EXPECT_STREQ(two, "k");

    box.SetWindowText(nullptr);
    EXPECT_TRUE(box.Edit()->text().isEmpty());
}

TEST(MultiColumnCombo, LookupsAnswerAsTheirMessagesDid) {
    QWidget window;
    auto box = marker_box(Style::DropDown, {60, 120}, &window);
    EXPECT_STREQ(box->KeyToDisplay("M2"), "Zweite Marke");
    EXPECT_EQ(box->KeyToDisplay("m2"), nullptr);
    EXPECT_EQ(box->KeyToDisplay(nullptr), nullptr);

    char buffer[16] = "zweite MARKE";
    EXPECT_EQ(box->DisplayToKey(sizeof buffer, buffer), 1);
    EXPECT_STREQ(buffer, "M2");
    char unknown[16] = "Vierte";
    EXPECT_EQ(box->DisplayToKey(sizeof unknown, unknown), 0);
    EXPECT_STREQ(unknown, "Vierte");
    // Only `size` bytes are read: "Dri" is no display text.
    char cut[8] = "Dritte";
    EXPECT_EQ(box->DisplayToKey(3, cut), 0);
    EXPECT_STREQ(cut, "Dritte");
    EXPECT_EQ(box->DisplayToKey(0, cut), 0);
    EXPECT_EQ(box->DisplayToKey(8, nullptr), 0);
    // A one-byte buffer holds only the terminating zero.
    box->AddRow({"leer", ""});
    char one[1] = {'\0'};
    EXPECT_EQ(box->DisplayToKey(1, one), 1);
    EXPECT_EQ(one[0], '\0');
}

TEST(MultiColumnCombo, ColumnsWidthsAndHeights) {
    QWidget window;
    CMultiColumnComboBox box(Style::DropDownList, false, &window);
    box.setGeometry(0, 0, 150, 24);
    EXPECT_FALSE(box.SetColumns(2, 2, 0));
    EXPECT_FALSE(box.SetColumns(2, 0, 5));
    EXPECT_EQ(box.AddRow({"a", "b"}), -1);
    EXPECT_EQ(box.count(), 0);
    EXPECT_FALSE(box.SetColumnWidths({10, 20}));

    ASSERT_TRUE(box.SetColumns(2, 0, 1));
    EXPECT_EQ(box.Rows().Widths(), (std::vector<int>{146, 146}));
    EXPECT_EQ(box.GetDroppedWidth(), 300);
    EXPECT_EQ(box.ItemHeight(), QFontMetrics(box.font()).height() - 1);
    EXPECT_FALSE(box.SetColumnWidths({100}));
    EXPECT_EQ(box.GetDroppedWidth(), 300);
    EXPECT_TRUE(box.SetColumnWidths({100, 50, 999}));
    EXPECT_EQ(box.GetDroppedWidth(), 158);
    EXPECT_TRUE(box.SetColumnWidths({20, 10}));
    EXPECT_EQ(box.GetDroppedWidth(), 150);  // never narrower than the box
    box.AddRow({"a", "b"});
    EXPECT_EQ(box.view()->sizeHintForRow(0), box.ItemHeight());
}

TEST(MultiColumnCombo, SortedInsertLandsAtOneIndexInEveryColumn) {
    QWidget window;
    CMultiColumnComboBox box(Style::DropDownList, true, &window);
    ASSERT_TRUE(box.SetColumns(3, 1, 2));
    EXPECT_EQ(box.AddRow({"0d", "d", "2d"}), 0);
    EXPECT_EQ(box.AddRow({"0a", "a", "2a"}), 0);
    EXPECT_EQ(box.AddRow({"0B", "B", "2B"}), 1);
    box.setItemData(1, 42);
    EXPECT_EQ(box.AddRow({"0c", "c", "2c"}), 2);
    const char* order[] = {"a", "B", "c", "d"};
    ASSERT_EQ(box.count(), 4);
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        const std::string key = order[row];
        EXPECT_EQ(box.itemText(row).toStdString(), key);
        EXPECT_EQ(box.Rows().Text(row, 0), "0" + key);
        EXPECT_EQ(box.Rows().Text(row, 1), key);
        EXPECT_EQ(box.Rows().Text(row, 2), "2" + key);
    }
    EXPECT_EQ(box.itemData(1).toInt(), 42);
    // Rows removed or added by the box's own calls keep the lists in step.
    box.removeItem(1);
    EXPECT_EQ(box.Rows().Text(1, 0), "0c");
    box.addItem(QStringLiteral("z"));
    EXPECT_EQ(box.Rows().RowCount(), 4);
    EXPECT_EQ(box.Rows().Text(3, 1), "z");
    box.clear();
    EXPECT_EQ(box.Rows().RowCount(), 0);
}

// The x of every pixel in one line of the picture that has the colour.
std::vector<int> xs_of(const QImage& image, int y, const QColor& color, int from, int to) {
    std::vector<int> xs;
    for (int x = from; x < to; ++x)
        if (image.pixel(x, y) == color.rgb()) xs.push_back(x);
    return xs;
}

TEST(MultiColumnCombo, OpenDropDownDrawsGridLinesAtTheComputedX) {
    const QColor grid = sys_color(kColor3dLight);
    ASSERT_NE(grid, sys_color(kColorWindow));
    ASSERT_NE(grid, sys_color(kColorHighlight));
    QWidget window;
    window.resize(300, 200);
    CMultiColumnComboBox box(Style::DropDownList, false, &window);
    box.setGeometry(10, 10, 120, 24);
    ASSERT_TRUE(box.SetColumns(3, 0, 1));
    // Capitals and digits only: nothing of the text reaches a row's first
    // or last pixel line.
    box.AddRow({"M1", "EINS", "10"});
    box.AddRow({"M2", "ZWEI", "20"});
    box.AddRow({"M3", "DREI", "30"});
    box.setCurrentIndex(0);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case {
        const char* what;
        std::vector<int> widths;
        std::vector<int> grid_offsets;  // from the row's left edge
    };
    const Case cases[] = {
        {"three columns shown", {80, 60, 50}, {83, 144}},
        {"key column hidden", {0, 60, 50}, {63}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(box.SetColumnWidths(c.widths));
        box.showPopup();
        QAbstractItemView* view = box.view();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
        EXPECT_EQ(view->window()->width(), std::max(box.width(), drop_down_width_for(c.widths)));
        const QImage image = view->viewport()->grab().toImage();
        test::save_screen(view->window(), std::string("multi_column_drop_down_") + (c.widths[0] ? "keys" : "no_keys"));
        const QRect row = view->visualRect(view->model()->index(2, 0));
        ASSERT_EQ(row.height(), box.ItemHeight());
        const int right = std::min(row.right() + 1, image.width());
        std::vector<int> expected;
        for (int offset : c.grid_offsets) expected.push_back(row.left() + offset);
        // The vertical lines over the whole row and nowhere else on its
        // first pixel line, which no text reaches; the horizontal line along
        // its last pixel line; the highlighted row has none.
        for (int x : expected)
            for (int y = row.top(); y <= row.bottom(); ++y) EXPECT_EQ(image.pixel(x, y), grid.rgb()) << x << "," << y;
        EXPECT_EQ(xs_of(image, row.top(), grid, 0, right), expected);
        EXPECT_EQ(int(xs_of(image, row.bottom(), grid, row.left(), right).size()), right - row.left());
        const QRect chosen = view->visualRect(view->model()->index(0, 0));
        const int middle = chosen.center().y();
        EXPECT_TRUE(xs_of(image, middle, grid, 0, right).empty());
        EXPECT_EQ(image.pixel(expected[0], middle), sys_color(kColorHighlight).rgb());
        box.hidePopup();
    }
}

TEST(MultiColumnCombo, DropDownEndsAtTheScreensRightEdge) {
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    const int screen_right = screen.x() + screen.width();
    QWidget window;
    window.setGeometry(screen_right - 260, screen.y() + 100, 250, 120);
    CMultiColumnComboBox box(Style::DropDownList, false, &window);
    box.setGeometry(10, 10, 200, 24);
    ASSERT_TRUE(box.SetColumns(2, 0, 1));
    ASSERT_TRUE(box.SetColumnWidths({200, 100}));
    box.AddRow({"M1", "EINS"});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    box.showPopup();
    QWidget* drop_down = box.view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(drop_down));
    EXPECT_EQ(drop_down->width(), 308);
    EXPECT_EQ(drop_down->x() + drop_down->width(), screen_right);
    box.hidePopup();

    // Away from the edge it opens at the box's left edge.
    window.move(screen.x() + 20, screen.y() + 100);
    QCoreApplication::processEvents();
    box.showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(drop_down));
    EXPECT_EQ(drop_down->x(), box.mapToGlobal(QPoint(0, 0)).x());
    box.hidePopup();
}

TEST(MultiColumnCombo, DisabledFieldStaysReadable) {
    for (const Style style : {Style::DropDown, Style::DropDownList}) {
        SCOPED_TRACE(style == Style::DropDown ? "drop-down" : "drop-down list");
        QWidget window;
        window.resize(300, 100);
        auto box = marker_box(style, {60, 120}, &window);
        box->SetWindowText("M3");
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        box->clearFocus();  // a focused list field is drawn highlighted
        // A point of the field right of its short text.
        QStyleOptionComboBox option;
        option.initFrom(box.get());
        option.editable = style == Style::DropDown;
        const QRect field =
            box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box.get());
        const QPoint probe(field.right() - 6, field.center().y());
        EXPECT_EQ(box->grab().toImage().pixel(probe), sys_color(kColorWindow).rgb());
        box->setEnabled(false);
        EXPECT_EQ(box->grab().toImage().pixel(probe), sys_color(kColorBtnFace).rgb());
        if (style == Style::DropDown) {
            EXPECT_EQ(box->Edit()->palette().color(QPalette::Disabled, QPalette::Text),
                      box->Edit()->palette().color(QPalette::Active, QPalette::Text));
        }
        test::save_screen(box.get(), style == Style::DropDown ? "multi_column_disabled_edit" : "multi_column_disabled_list");
    }
}

}  // namespace
