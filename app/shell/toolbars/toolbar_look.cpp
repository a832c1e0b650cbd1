#include "shell/toolbars/toolbar_look.h"

#include <QBrush>
#include <QPainter>

#include "ui/system_colors.h"

namespace korvex::shell::toolbars {

namespace ku = korvex::ui;

BarColors current_bar_colors() {
    return {ku::sys_color(ku::kColorBtnFace), ku::sys_color(ku::kColorBtnHighlight),
            ku::sys_color(ku::kColorBtnShadow), ku::sys_color(ku::kColor3dLight)};
}

uint32_t LightenColor(uint32_t colorref, double f) {
    if (!(f > 0.0 && f <= 1.0)) return colorref;
    uint32_t result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = int((colorref >> shift) & 0xFF);
        const int lightened = int(c + f * (255 - c));  // truncated toward zero
        result |= uint32_t(lightened) << shift;
    }
    return result;
}

void DrawDisabledImage(QImage& area, const BarColors& colors) {
    if (area.format() != QImage::Format_RGB32) area = area.convertToFormat(QImage::Format_RGB32);
    const QRgb face = colors.face.rgb();
    const bool keep_face = (face & 0xFFFFFFu) == 0;
    const uint32_t shadow = ku::qcolor_to_colorref(colors.shadow);
    for (int y = 0; y < area.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(area.scanLine(y));
        for (int x = 0; x < area.width(); ++x) {
            const QRgb pixel = line[x] | 0xFF000000u;
            if (pixel == (face | 0xFF000000u)) {
                if (!keep_face) line[x] = face;
                continue;
            }
            const int grey = (qRed(pixel) + qGreen(pixel) + qBlue(pixel)) / 3;
            line[x] = ku::colorref_to_qcolor(LightenColor(shadow, grey / 255.0)).rgb();
        }
    }
}

void DrawEdge(QPainter& p, const QRect& rect, bool raised, const BarColors& colors) {
    if (rect.width() <= 0 || rect.height() <= 0) return;
    const QColor& lead = raised ? colors.highlight : colors.shadow;
    const QColor& trail = raised ? colors.shadow : colors.highlight;
    p.fillRect(QRect(rect.left(), rect.top(), rect.width() - 1, 1), lead);
    p.fillRect(QRect(rect.left(), rect.top(), 1, rect.height() - 1), lead);
    p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), trail);
    p.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), trail);
}

namespace {

void FrameRect(QPainter& p, const QRect& rect, const QColor& color) {
    p.fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), color);
    p.fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), color);
    p.fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), color);
    p.fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), color);
}

// The halftone brush: a 50 % checkerboard, highlight where x + y is even.
void FillCheckerboard(QImage& image, const QRect& rect, const BarColors& colors) {
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            line[x] = ((x + y) & 1) == 0 ? colors.highlight.rgb() : colors.face.rgb();
    }
}

}  // namespace

QImage RenderButton(QSize size, const ButtonLook& look, const QImage* image, QPoint offset,
                    const BarColors& colors) {
    QImage button(size, QImage::Format_RGB32);
    button.fill(look.down && !look.hot ? colors.light : colors.face);
    const QRect r(QPoint(0, 0), size);
    {
        QPainter p(&button);
        if (!look.down) {
            if (look.enabled && look.hot) DrawEdge(p, r, true, colors);
            else if (look.enabled) FrameRect(p, r, colors.face);
        } else {
            DrawEdge(p, r, false, colors);
            if (!look.hot) {
                FrameRect(p, r.adjusted(1, 1, -1, -1), colors.face);
                p.end();
                FillCheckerboard(button, r.adjusted(2, 2, -2, -2), colors);
                p.begin(&button);
            }
        }
        if (image && !image->isNull()) {
            const int d = look.down ? 1 : 0;
            p.drawImage(offset + QPoint(d, d), *image);
        }
    }
    if (!look.enabled) DrawDisabledImage(button, colors);
    return button;
}

void DrawSeparator(QPainter& p, const QRect& rect, bool horizontal, const BarColors& colors) {
    if (rect.width() > 8) return;
    if (horizontal) {
        const int mid = (rect.left() + rect.left() + rect.width()) / 2;
        DrawEdge(p, QRect(mid - 1, rect.top(), 2, rect.height()), false, colors);
    } else {
        const int mid = (rect.top() + rect.top() + rect.height()) / 2;
        DrawEdge(p, QRect(rect.left(), mid - 1, rect.width(), 2), false, colors);
    }
}

void DrawGripper(QPainter& p, QSize size, bool horizontal, const BarColors& colors) {
    const QRect inner = QRect(QPoint(0, 0), size).adjusted(4, 4, -4, -4);
    if (horizontal) {
        DrawEdge(p, QRect(4, inner.top(), 3, inner.height()), true, colors);
        DrawEdge(p, QRect(7, inner.top(), 3, inner.height()), true, colors);
    } else {
        DrawEdge(p, QRect(inner.left(), 4, inner.width(), 3), true, colors);
        DrawEdge(p, QRect(inner.left(), 7, inner.width(), 3), true, colors);
    }
}

QRect DrawBorders(QPainter& p, const QRect& rect, uint32_t bar_style, const BarColors& colors) {
    const QColor lead = (bar_style & kBorder3d) ? colors.highlight : colors.shadow;
    const int w = rect.width(), h = rect.height();
    QRect inside = rect;
    if (bar_style & kBorderLeft) {
        p.fillRect(QRect(rect.left(), rect.top(), 1, h - 1), lead);
        inside.setLeft(inside.left() + 1);
    }
    if (bar_style & kBorderTop) {
        p.fillRect(QRect(rect.left(), rect.top(), w - 1, 1), lead);
        inside.setTop(inside.top() + 1);
    }
    if (bar_style & kBorderRight) {
        p.fillRect(QRect(rect.right(), rect.top() + 1, 1, h - 1), colors.shadow);
        inside.setRight(inside.right() - 1);
    }
    if (bar_style & kBorderBottom) {
        p.fillRect(QRect(rect.left(), rect.bottom(), w - 1, 1), colors.shadow);
        inside.setBottom(inside.bottom() - 1);
    }
    return inside;
}

}  // namespace korvex::shell::toolbars
