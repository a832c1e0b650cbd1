#include "shell/version_list_ctrl.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "ui/pictures/pictures.h"

namespace {

constexpr int kMarkerSize = 16;
constexpr int kMarkerBitmap = 297;

QPixmap marker_bitmap() { return korvex::ui::picture_bitmap(kMarkerBitmap); }

}  // namespace

QRect version_marker_place(int row_left, int row_top, int column2_right) {
    return QRect(row_left + column2_right - 21, row_top, kMarkerSize, kMarkerSize);
}

QRect version_marker_drawn(const QRect& place, int column2_right_in_view, int column2_width, int client_bottom) {
    QRect r = place;
    if (column2_width <= 17) r.setRight(std::min(r.right(), column2_right_in_view - 1));
    r.setBottom(std::min(r.bottom(), client_bottom - 1));
    return r;
}

CVersionListCtrl::CVersionListCtrl(QWidget* parent) : QTreeWidget(parent) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
}

QRect CVersionListCtrl::MarkerPlace(int row) const {
    const QRect item = visualItemRect(topLevelItem(row));
    const int column2_right = header()->sectionPosition(2) + header()->sectionSize(2);
    return version_marker_place(item.left(), item.top(), column2_right);
}

bool CVersionListCtrl::HasMarker(int row) const {
    const QTreeWidgetItem* item = topLevelItem(row);
    return item && item->text(2).size() > 1;
}

void CVersionListCtrl::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    QPainter painter(viewport());
    const QPixmap bitmap = marker_bitmap();
    const QRect client = viewport()->rect();
    const int column2_right_in_view = header()->sectionViewportPosition(2) + header()->sectionSize(2);
    for (int row = 0; row < topLevelItemCount(); ++row) {
        if (!HasMarker(row)) continue;
        const QRect place = MarkerPlace(row);
        if (!place.intersects(client)) continue;
        const QRect drawn = version_marker_drawn(place, column2_right_in_view, header()->sectionSize(2), client.bottom() + 1);
        if (drawn.isEmpty()) continue;
        painter.drawPixmap(drawn.topLeft(), bitmap, QRect(0, 0, drawn.width(), drawn.height()));
    }
}

void CVersionListCtrl::mouseMoveEvent(QMouseEvent* event) {
    hot_row_ = -1;
    const QPoint at = event->position().toPoint();
    for (int row = 0; row < topLevelItemCount() && hot_row_ < 0; ++row) {
        // Any column 2 text counts here, also "-", unlike the drawing.
        if (topLevelItem(row)->text(2).isEmpty()) continue;
        const QRect place = MarkerPlace(row);
        if (place.intersects(viewport()->rect()) && place.contains(at)) hot_row_ = row;
    }
    viewport()->setCursor(hot_row_ >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTreeWidget::mouseMoveEvent(event);
}

void CVersionListCtrl::mousePressEvent(QMouseEvent* event) {
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::LeftButton && on_click) on_click();
}
