#include "analysis/status_report/ui/info_edit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

namespace korvex::analysis {

CInfoEdit::CInfoEdit(QWidget* parent) : QAbstractScrollArea(parent) {
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setMouseTracking(true);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

int CInfoEdit::PageWidth() const {
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return std::max(1, width() - 2 * frameWidth() - bar);
}

void CInfoEdit::SetPage(const QImage& page, const ReportClickBand& band) {
    page_ = page;
    page_height_ = page.height();
    band_ = band;
    UpdateRange();
    viewport()->update();
}

int CInfoEdit::ScrollPosition() const { return verticalScrollBar()->value(); }

// The range runs to the page's height less one window; a page that fits
// has no scroll bar.
void CInfoEdit::UpdateRange() {
    const int client = std::max(1, height() - 2 * frameWidth());
    QScrollBar* bar = verticalScrollBar();
    if (page_height_ > client) {
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        bar->setPageStep(client);
        bar->setRange(0, page_height_ - client);
    } else {
        bar->setRange(0, 0);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
}

void CInfoEdit::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateRange();
}

void CInfoEdit::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), Qt::white);
    p.drawImage(QPoint(0, 0), page_, QRect(0, ScrollPosition(), viewport()->width(), viewport()->height()));
}

void CInfoEdit::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    QScrollBar* bar = verticalScrollBar();
    bar->setValue(bar->value() + (delta > 0 ? -kWheelPixels : kWheelPixels));
    event->accept();
}

bool CInfoEdit::InBand(const QPoint& point) const {
    const int y = point.y() + ScrollPosition();
    return y >= band_.top && y <= band_.bottom && point.x() < viewport()->width();
}

int CInfoEdit::RowAt(const QPoint& point) const {
    if (band_.row_height == 0 || !InBand(point)) return -1;
    return (point.y() + ScrollPosition() - band_.top) / band_.row_height;
}

void CInfoEdit::mouseMoveEvent(QMouseEvent* event) {
    viewport()->setCursor(InBand(event->position().toPoint()) ? Qt::ArrowCursor : Qt::IBeamCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

void CInfoEdit::mousePressEvent(QMouseEvent* event) {
    const int row = event->button() == Qt::LeftButton ? RowAt(event->position().toPoint()) : -1;
    if (row >= 0 && on_row_clicked) on_row_clicked(row);
    QAbstractScrollArea::mousePressEvent(event);
}

}  // namespace korvex::analysis
