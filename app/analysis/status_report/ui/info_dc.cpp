#include "analysis/status_report/ui/info_dc.h"

#include <QFontMetrics>
#include <QImage>
#include <QPrinter>
#include <cstring>

#include "ui/font_faces.h"
#include "ui/system_colors.h"

namespace korvex::analysis {

QFont report_qfont(const PageFont& font, QPaintDevice* device) {
    QFont q = ui::dejavu_font(font.face);
    q.setWeight(font.bold ? QFont::Bold : font.face == "Futura Lt BT" ? QFont::ExtraLight : QFont::Normal);
    q.setItalic(font.italic);
    // The height is the cell height (ascent and descent), as the report
    // measures lines with it; a pixel size is the em only.
    const int cell = std::max(font.height, 1);
    q.setPixelSize(cell);
    const int measured = QFontMetrics(q, device).height();
    if (measured > 0) q.setPixelSize(std::max(1, cell * cell / measured));
    return q;
}

CInfoDC::CInfoDC(QImage* image) : device_(image) {
    painter_.begin(image);
    painter_.setRenderHint(QPainter::TextAntialiasing);
}

CInfoDC::CInfoDC(QPrinter* printer) : device_(printer), printer_(printer) {}

CInfoDC::~CInfoDC() {
    if (painter_.isActive()) painter_.end();
}

int CInfoDC::PageWidth() const { return page_width ? page_width : device_->width(); }
int CInfoDC::PageHeight() const { return page_height ? page_height : device_->height(); }
int CInfoDC::LogPixelsY() const { return device_->logicalDpiY(); }

void CInfoDC::SelectFont(const PageFont& font) {
    font_ = report_qfont(font, device_);
    if (painter_.isActive()) painter_.setFont(font_);
}

int CInfoDC::TextWidth(const std::string& text) {
    return QFontMetrics(font_, device_).horizontalAdvance(QString::fromStdString(text));
}

int CInfoDC::TextHeight() { return QFontMetrics(font_, device_).height(); }

void CInfoDC::DrawText(int x, int y, const std::string& text, const PageRect* clip) {
    if (!painter_.isActive()) return;
    const QString q = QString::fromStdString(text);
    const QFontMetrics m(font_, device_);
    painter_.save();
    if (clip) painter_.setClipRect(QRect(QPoint(clip->left, clip->top), QPoint(clip->right - 1, clip->bottom - 1)));
    painter_.fillRect(QRect(x, y, m.horizontalAdvance(q), m.height()), background_);
    painter_.setPen(Qt::black);
    painter_.drawText(x, y + m.ascent(), q);
    painter_.restore();
}

uint32_t CInfoDC::SetBackground(uint32_t colorref) {
    const uint32_t before = ui::qcolor_to_colorref(background_);
    background_ = ui::colorref_to_qcolor(colorref);
    return before;
}

void CInfoDC::DrawLine(int x0, int y0, int x1, int y1) {
    if (!painter_.isActive()) return;
    painter_.setPen(QPen(Qt::black, 0));
    painter_.drawLine(x0, y0, x1, y1);
}

void CInfoDC::FrameRect(const PageRect& r) {
    if (!painter_.isActive()) return;
    painter_.setPen(QPen(Qt::black, 0));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)));
}

void CInfoDC::FillRect(const PageRect& r, uint32_t colorref) {
    if (!painter_.isActive() || r.right <= r.left || r.bottom <= r.top) return;
    painter_.fillRect(QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)), ui::colorref_to_qcolor(colorref));
}

uint32_t CInfoDC::SystemColor(int index) { return ui::sys_colorref(index); }

int CInfoDC::StartDoc(const std::string& name) {
    if (!printer_) return 1;
    printer_->setDocName(QString::fromStdString(name));
    if (!painter_.begin(printer_)) return 0;
    if (font_ != QFont()) painter_.setFont(font_);
    return 1;
}

// Qt begins the first page with the document and each further one with
// newPage(), which also ends the page before.
int CInfoDC::StartPage() {
    if (!printer_ || !page_ended_) return 1;
    page_ended_ = false;
    return painter_.isActive() && printer_->newPage() ? 1 : 0;
}

int CInfoDC::EndPage() {
    if (!printer_) return 1;
    page_ended_ = true;
    return painter_.isActive() ? 1 : 0;
}

int CInfoDC::EndDoc() {
    if (!printer_) return 1;
    return painter_.isActive() && painter_.end() ? 1 : 0;
}

}  // namespace korvex::analysis
