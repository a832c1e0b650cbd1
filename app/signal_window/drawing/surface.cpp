#include "signal_window/drawing/surface.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cstdlib>

#include "ui/system_colors.h"

namespace korvex::sigwin {

CDC::CDC(QImage* image) : image_(image) {}
CDC::CDC(QPainter* painter) : painter_(painter) {}

void CDC::SetPixel(int x, int y, QRgb rgb) {
    if (!image_) {
        if (painter_) {
            painter_->setPen(QColor::fromRgb(rgb));
            painter_->drawPoint(x, y);
        }
        return;
    }
    x -= origin_.x();
    y -= origin_.y();
    if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return;
    reinterpret_cast<QRgb*>(image_->scanLine(y))[x] = rgb;
}

CDC::Pixels::Pixels(CDC& dc) {
    if (QImage* image = dc.image_; image && !image->isNull()) {
        bits_ = reinterpret_cast<QRgb*>(image->bits());
        stride_ = image->bytesPerLine() / qsizetype(sizeof(QRgb));
        w_ = image->width();
        h_ = image->height();
        ox_ = dc.origin_.x();
        oy_ = dc.origin_.y();
    }
}

QRgb CDC::Pixel(int x, int y) const {
    if (!image_) return 0;
    x -= origin_.x();
    y -= origin_.y();
    if (x < 0 || y < 0 || x >= image_->width() || y >= image_->height()) return 0;
    return reinterpret_cast<const QRgb*>(image_->constScanLine(y))[x];
}

void CDC::FillRect(const QRect& rect, QRgb rgb) {
    if (!image_) {
        if (painter_) painter_->fillRect(rect, QColor::fromRgb(rgb));
        return;
    }
    const QRect r = rect.translated(-origin_).intersected(image_->rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image_->scanLine(y));
        std::fill(line + r.left(), line + r.right() + 1, rgb);
    }
}

template <bool kPlainCopy, class F>
void CDC::Blend(const CDC& src, const QRect& rect, QPoint src_pos, F f) {
    if (!image_ || !src.image_) return;  // raster operations never reach paper
    // The rectangle clipped to this surface, a row at a time; what lies
    // outside the source counts as white.
    const int ox = origin_.x(), oy = origin_.y();
    const int x0 = std::max(rect.left(), ox), x1 = std::min(rect.left() + rect.width(), ox + image_->width());
    const int y0 = std::max(rect.top(), oy), y1 = std::min(rect.top() + rect.height(), oy + image_->height());
    const int sw = src.image_->width(), sh = src.image_->height();
    const int sx_of_x = src_pos.x() - rect.left() - src.origin_.x();
    for (int y = y0; y < y1; ++y) {
        QRgb* d = reinterpret_cast<QRgb*>(image_->scanLine(y - oy));
        const int sy = src_pos.y() + (y - rect.top()) - src.origin_.y();
        const QRgb* s = sy >= 0 && sy < sh ? reinterpret_cast<const QRgb*>(src.image_->constScanLine(sy)) : nullptr;
        if (s && src.image_ != image_) {
            // The part that lies inside the source in one plain loop; a
            // surface blended onto itself keeps the pixel by pixel order.
            const int in0 = std::clamp(-sx_of_x, x0, std::max(x0, x1)), in1 = std::clamp(sw - sx_of_x, in0, std::max(x0, x1));
            for (int x = x0; x < in0; ++x) d[x - ox] = f(d[x - ox], QRgb(0xFFFFFFFFu));
            QRgb* dd = d - ox;
            const QRgb* ss = s + sx_of_x;
            if constexpr (kPlainCopy)
                std::copy(ss + in0, ss + in1, dd + in0);
            else
                for (int x = in0; x < in1; ++x) dd[x] = f(dd[x], ss[x]);
            for (int x = in1; x < x1; ++x) d[x - ox] = f(d[x - ox], QRgb(0xFFFFFFFFu));
            continue;
        }
        for (int x = x0; x < x1; ++x) {
            const int sx = x + sx_of_x;
            d[x - ox] = f(d[x - ox], s && sx >= 0 && sx < sw ? s[sx] : QRgb(0xFFFFFFFFu));
        }
    }
}

void CDC::CopyFrom(const CDC& src, const QRect& rect, QPoint src_pos) {
    Blend<true>(src, rect, src_pos, [](QRgb, QRgb s) { return s; });
}

void CDC::AndFrom(const CDC& src, const QRect& rect, QPoint src_pos) {
    Blend<false>(src, rect, src_pos, [](QRgb d, QRgb s) { return d & s; });
}

void CDC::PenLine(int x1, int y1, int x2, int y2) {
    if (!image_) {
        if (painter_) painter_->drawLine(x1, y1, x2, y2);
        return;
    }
    LineContext c;
    const QRgb rgb = rgb_of(pen_colour_);
    if (x1 == x2 && y1 == y2) {
        SetPixel(x1, y1, rgb);
        return;
    }
    draw_line(*this, c, x1, y1, x2, y2, pen_colour_, kSolid);
    SetPixel(x1, y1, rgb);  // a pen line covers its start point too
}

void CDC::ColourLine(int x1, int y1, int x2, int y2, uint32_t colour, int width) {
    if (!image_) {
        if (!painter_) return;
        painter_->save();
        painter_->setPen(QPen(ui::colorref_to_qcolor(colour), std::max(width, 0), Qt::SolidLine, Qt::FlatCap));
        painter_->drawLine(x1, y1, x2, y2);
        painter_->restore();
        return;
    }
    LineContext c;
    c.thickness = width;
    draw_line(*this, c, x1, y1, x2, y2, colour, kSolid);
    SetPixel(x1, y1, rgb_of(colour));
}

void CDC::TextOut(const QFont& font, int x, int y, const QString& text, const QRect& clip, uint32_t colour,
                  int64_t background) {
    if (!clip.isEmpty()) TextCell(font, x, y, false, text, &clip, colour, background);
}

void CDC::RotatedTextOut(const QFont& font, int x, int y, const QString& text, uint32_t colour, int64_t background) {
    TextCell(font, x, y, true, text, nullptr, colour, background);
}

void CDC::TextCell(const QFont& font, int x, int y, bool rotated, const QString& text, const QRect* clip,
                   uint32_t colour, int64_t background) {
    QPainter own;
    QPainter* p = painter_;
    if (image_) {
        if (!own.begin(image_)) return;
        own.translate(-origin_);
        p = &own;
    }
    if (!p) return;
    p->save();
    if (clip) p->setClipRect(*clip, Qt::IntersectClip);
    p->setFont(font);
    const QFontMetrics metrics(font);
    p->translate(x, y);
    if (rotated) p->rotate(-90);
    if (background >= 0)
        p->fillRect(QRect(0, 0, metrics.horizontalAdvance(text), metrics.height()),
                    ui::colorref_to_qcolor(uint32_t(background)));
    p->setPen(ui::colorref_to_qcolor(colour));
    p->drawText(0, metrics.ascent(), text);
    p->restore();
}

GdiRect GdiRect::Intersected(const GdiRect& o) const {
    GdiRect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    return r.Empty() ? GdiRect{} : r;
}

namespace {

Qt::PenStyle pen_style(int style) {
    switch (style) {
        case 1: return Qt::DashLine;
        case 2: return Qt::DotLine;
        case 3: return Qt::DashDotLine;
        case 4: return Qt::DashDotDotLine;
        case 5: return Qt::NoPen;
        default: return Qt::SolidLine;
    }
}

void draw_on_paper(CDC& dc, const LineContext& c, int x1, int y1, int x2, int y2, uint32_t colour, int style) {
    QPainter* p = dc.Painter();
    if (!p || colour == kNotPrinted) return;
    uint32_t ignored = 0;
    uint32_t& current = c.pen_colour ? *c.pen_colour : ignored;
    const QPen previous = p->pen();
    bool own_pen = false;
    if (style != kSolid) {
        p->setPen(QPen(Qt::black, 1, pen_style(style)));
        own_pen = true;
    } else if (colour != current) {
        p->setPen(QPen(ui::colorref_to_qcolor(colour), std::max(c.right_edge / 1800, 0), Qt::SolidLine));
        current = colour;
        own_pen = true;
    }
    // Qt's lines include both end points, as the lengthened GDI line does.
    p->drawLine(x1, y1, x2, y2);
    if (own_pen) {
        p->setPen(previous);
        current = 0;
    }
}

// Dash state of a line: 6 steps on, 2 off, by the counter.
struct Dash {
    bool dashed;
    int64_t counter;
    bool on = true;
    bool Step() {
        if (!dashed) return true;
        const int64_t m = ((++counter % kDashPeriod) + kDashPeriod) % kDashPeriod;
        if (m == 0) on = true;
        if (m == 6) on = false;
        return on;
    }
};

// Bresenham walk along the driving axis a (the longer one) from a to
// a_end, stepping b; the start point is not plotted.
template <class Plot>
void walk(int a, int a_end, int sa, int b, int sb, int64_t da, int64_t db, Dash& dash, Plot plot) {
    int64_t e = da;
    while (a != a_end) {
        a += sa;
        e -= 2 * db;
        if (e <= 0) {
            b += sb;
            e += 2 * da;
        }
        if (dash.Step()) plot(a, b);
    }
}

}  // namespace

void draw_line(CDC& dc, const LineContext& c, int x1, int y1, int x2, int y2, uint32_t colour, int style) {
    if (dc.IsPrinting()) {
        draw_on_paper(dc, c, x1, y1, x2, y2, colour, style);
        return;
    }
    const QRgb rgb = rgb_of(colour);
    const CDC::Pixels px(dc);
    const int t = std::max(c.thickness, 1);
    if (x1 == x2 && style == kSolid) {
        if (y1 == y2) {
            for (int r = 0; r < t; ++r)
                for (int k = 0; k < t; ++k) px.Set(x1 + k, y1 - r, rgb);
            return;
        }
        const int sy = y2 > y1 ? 1 : -1;
        for (int y = y1;; y += sy) {
            for (int k = 0; k < t; ++k) px.Set(x1 + k, y, rgb);
            if (y == y2) break;
        }
        return;
    }
    const int64_t ax = std::llabs(int64_t(x2) - x1), ay = std::llabs(int64_t(y2) - y1);
    const int sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    if (ax >= ay) {
        Dash dash{style == kDashed, c.scroll_x};
        walk(x1, x2, sx, y1, sy, ax, ay, dash, [&](int x, int y) {
            for (int k = 0; k < t; ++k) px.Set(x, y + k, rgb);
        });
        return;
    }
    Dash dash{style == kDashed, 0};
    walk(y1, y2, sy, x1, sx, ay, ax, dash, [&](int y, int x) {
        for (int k = 0; k < t; ++k) px.Set(x + k, y, rgb);
    });
    if (dash.on)
        for (int k = 0; k < t; ++k) px.Set(x2 + k, y2, rgb);
}

CMemDC::CMemDC(CDC& target, const QRect& rect)
    : target_(target), rect_(rect), own_(&buffer_), buffered_(!target.IsPrinting()) {
    if (!buffered_) return;
    buffer_ = QImage(std::max(rect.width(), 1), std::max(rect.height(), 1), QImage::Format_RGB32);
    buffer_.fill(Qt::white);
    own_.SetOrigin(rect.topLeft());
}

CMemDC::~CMemDC() {
    if (buffered_) target_.CopyFrom(own_, rect_, rect_.topLeft());
}

}  // namespace korvex::sigwin
