#pragma once
// The about dialog's component list: draws the download marker (bitmap 297)
// beside a newer version and shows the hand cursor over its place.
#include <QRect>
#include <QTreeWidget>
#include <functional>

// Where the marker of a row goes: 16 x 16 at the row's left + the right edge
// of column 2 - 21, on the row's top.
QRect version_marker_place(int row_left, int row_top, int column2_right);
// The part of that place drawn: only up to column 2's right edge when the
// column is 17 pixels wide or less, and not below the client area.
QRect version_marker_drawn(const QRect& place, int column2_right_in_view, int column2_width, int client_bottom);

class CVersionListCtrl : public QTreeWidget {
public:
    explicit CVersionListCtrl(QWidget* parent = nullptr);

    // The row whose marker place is under the mouse, -1 for none.
    int HotRow() const { return hot_row_; }
    // The marker place of a row in viewport coordinates.
    QRect MarkerPlace(int row) const;
    // Rows that get a marker drawn (column 2 longer than one character).
    bool HasMarker(int row) const;

    // A click anywhere in the list (the click notification).
    std::function<void()> on_click;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    int hot_row_ = -1;
};
