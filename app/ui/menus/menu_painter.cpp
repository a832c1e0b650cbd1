#include "ui/menus/menu_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>

#include "ui/menus/menu_images.h"
#include "ui/system_colors.h"

namespace korvex::ui::menus {

namespace {

void fill(QPainter& p, int l, int t, int r, int b, const QColor& c) {
    if (r > l && b > t) p.fillRect(QRect(l, t, r - l, b - t), c);
}

// A one-pixel frame inside the rectangle.
void frame(QPainter& p, int l, int t, int r, int b, const QColor& c) {
    fill(p, l, t, r, t + 1, c);
    fill(p, l, b - 1, r, b, c);
    fill(p, l, t, l + 1, b, c);
    fill(p, r - 1, t, r, b, c);
}

// Top and left in one colour, bottom and right in the other.
void frame_3d(QPainter& p, int l, int t, int r, int b, const QColor& top_left, const QColor& bottom_right) {
    fill(p, l, t, r - 1, t + 1, top_left);
    fill(p, l, t, l + 1, b - 1, top_left);
    fill(p, r - 1, t, r, b, bottom_right);
    fill(p, l, b - 1, r, b, bottom_right);
}

void etched_top(QPainter& p, int l, int t, int r) {
    fill(p, l, t, r, t + 1, sys_color(kColorBtnShadow));
    fill(p, l, t + 1, r, t + 2, sys_color(kColorBtnHighlight));
}

void draw_image(QPainter& p, int x, int y, const QImage& image) {
    if (!image.isNull()) p.drawImage(x, y, image);
}

}  // namespace

void DrawCheckMark(QPainter& p, int x, int y, const QColor& color, bool thin) {
    // Rows each stroke starts and ends at (exclusive), left to right.
    constexpr int kStrokes[7][2] = {{2, 5}, {3, 6}, {4, 7}, {3, 6}, {2, 5}, {1, 4}, {0, 3}};
    const int n = thin ? 1 : 0;
    for (int k = 0; k < 7; ++k) fill(p, x + k, y + kStrokes[k][0], x + k + 1, y + kStrokes[k][1] - n, color);
}

void DrawRadioDot(QPainter& p, int x, int y, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(color, 0));
    p.setBrush(color);
    p.drawEllipse(QRect(x, y, 5, 5));
    p.restore();
}

MenuPainter::MenuPainter(MenuLook look, const MenuImageRegistry* images, QFont font, int menu_height)
    : look_(look), images_(images), font_(std::move(font)), menu_height_(menu_height) {}

QSize MenuPainter::MeasureItem(const MenuItemRecord& record) const {
    const int e = look_.ImageExtra();
    if (record.flags & MF_SEPARATOR) return {0, look_.Modern() ? 3 : std::max((kIconSize + e) / 2, menu_height_ / 2)};
    const int text = QFontMetrics(font_).horizontalAdvance(QString::fromStdU16String(record.text));
    const int width = look_.Modern() ? text + kIconSize + e + 8 : text + 2 * kIconSize + 1;
    return {width, std::max(menu_height_, kIconSize + e)};
}

MenuTextPlacement MenuPainter::PlaceText(int l, int t, int r, int b, const MenuItemRecord& record) const {
    const int left = look_.Modern() ? l + kIconSize + look_.ImageExtra() + 8 : l + kIconSize + 9;
    MenuTextPlacement place;
    const QString text = QString::fromStdU16String(record.text);
    const qsizetype first_tab = text.indexOf(QLatin1Char('\t'));
    int right = r;
    if (first_tab >= 0) {
        right -= 16;
        place.label_text = text.left(first_tab);
        place.accelerator_text = text.mid(text.lastIndexOf(QLatin1Char('\t')) + 1);
    } else {
        place.label_text = text;
    }
    place.label = QRect(left, t - 1, std::max(0, right - left), b - t);
    if (first_tab >= 0) place.accelerator = place.label;
    return place;
}

void MenuPainter::DrawTexts(QPainter& p, const MenuTextPlacement& place, const QColor& color, int shift) const {
    constexpr int kFlags = Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic;
    p.setFont(font_);
    p.setPen(color);
    p.drawText(place.label.translated(shift, shift), kFlags | Qt::AlignLeft, place.label_text);
    if (!place.accelerator_text.isEmpty())
        p.drawText(place.accelerator.translated(shift, shift), kFlags | Qt::AlignRight, place.accelerator_text);
}

QImage MenuPainter::RegistryImage(int index) const { return images_ ? images_->Image(index) : QImage(); }

void MenuPainter::DrawItem(QPainter& p, int l, int t, int r, int b, const MenuItemRecord& record,
                           MenuItemState state) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // No display here is palette-based, so the look alone picks the painter.
    if (look_.Modern())
        DrawModern(p, l, t, r, b, record, state);
    else
        DrawClassic(p, l, t, r, b, record, state);
    p.restore();
}

void MenuPainter::DrawClassic(QPainter& p, int l, int t, int r, int b, const MenuItemRecord& record,
                              MenuItemState s) const {
    const QColor k = sys_color(look_.version == 7 && !look_.classic_theme ? kColorBtnFace : kColorMenu);
    const QColor shadow = sys_color(kColorBtnShadow), light = sys_color(kColorBtnHighlight);
    if (record.flags & MF_SEPARATOR) {
        fill(p, l, t, r, b, k);
        etched_top(p, l, t + (b - t) / 2, r);
        return;
    }
    const bool image = record.image_index != -1;
    QColor text_color;
    if (s.selected) {
        fill(p, image || s.checked ? l + kIconSize + 5 : l, t, r, b, sys_color(kColorHighlight));
        text_color = sys_color(kColorHighlightText);
    } else {
        fill(p, l, t, r, b, k);
        text_color = sys_color(kColorMenuText);
    }

    const int d = std::max(0, (b - t - kIconSize - 4) / 2);
    const int f1l = l + 1, f1t = t + d + 1, f1r = l + kIconSize + 3, f1b = t + d + kIconSize + 3;
    const int f2l = l, f2t = t + d, f2r = l + kIconSize + 4, f2b = t + d + kIconSize + 4;
    const int ix = l + 2, iy = t + d + 2;
    if (image) {
        const QImage picture = RegistryImage(record.image_index);
        frame(p, f1l, f1t, f1r, f1b, k);
        if (s.grayed) {
            frame(p, f2l, f2t, f2r, f2b, k);
            QImage grey(kIconSize, kIconSize, QImage::Format_RGB32);
            grey.fill(sys_color(kColorBtnFace));
            {
                QPainter gp(&grey);
                draw_image(gp, 0, 0, picture);
            }
            MakeGreyImage(grey, k);
            p.drawImage(ix, iy, grey);
        } else if (s.selected) {
            fill(p, f1l, f1t, f1r, f1b, k);
            if (s.checked)
                frame_3d(p, f2l, f2t, f2r, f2b, shadow, light);
            else
                frame_3d(p, f2l, f2t, f2r, f2b, light, shadow);
            draw_image(p, ix, iy, picture);
        } else if (s.checked) {
            fill(p, f1l, f1t, f1r, f1b, blend_toward_white(k, 0.6));
            frame_3d(p, f2l, f2t, f2r, f2b, shadow, light);
            draw_image(p, ix, iy, picture);
        } else {
            fill(p, f1l, f1t, f1r, f1b, k);
            frame(p, f2l, f2t, f2r, f2b, k);
            draw_image(p, ix, iy, picture);
        }
    } else if (s.checked) {
        const int cl = l + 1, ct = t + d + 2, cr = l + kIconSize + 1, cb = t + d + kIconSize + 2;
        fill(p, cl, ct, cr, cb, s.selected ? k : blend_toward_white(k, 0.6));
        frame_3d(p, cl, ct, cr, cb, shadow, light);
        if (s.radio)
            DrawRadioDot(p, cl + 5, ct + 4, sys_color(kColorMenuText));
        else
            DrawCheckMark(p, cl + 4, ct + 4, sys_color(kColorMenuText), false);
    }

    if (record.text.empty()) return;
    const MenuTextPlacement place = PlaceText(l, t, r, b, record);
    if (!s.grayed) {
        DrawTexts(p, place, text_color, 0);
    } else if (s.selected) {
        DrawTexts(p, place, k, 0);
    } else {
        DrawTexts(p, place, light, 1);
        DrawTexts(p, place, sys_color(kColorGrayText), 0);
    }
}

void MenuPainter::DrawModern(QPainter& p, int l, int t, int r, int b, const MenuItemRecord& record,
                             MenuItemState s) const {
    // Grayed items go straight to the target: painting into a QImage or a
    // widget is buffered already, no off-screen copy is needed.
    if (s.grayed) s.selected = false;
    const int e = look_.ImageExtra(), w = kIconSize + e;
    const QColor g = sys_color(kColorBtnFace), h = sys_color(kColorHighlight);
    const QColor a = blend_toward_black(sys_color(kColorWindow), 0.02);
    const QColor selection = blend_toward_white(h, 0.7);
    const QColor checked_box = blend_toward_white(h, s.selected ? 0.55 : 0.85);
    if (record.flags & MF_SEPARATOR) {
        fill(p, l, t, r, b, a);
        fill(p, l, t, l + w, b, g);
        frame(p, l, t, l + w, b, g);
        etched_top(p, l + w + e, t + (b - t) / 2, r);
        return;
    }
    if (s.selected) {
        fill(p, l, t, r, b, selection);
        frame(p, l, t, r, b, h);
    } else {
        fill(p, l, t, r, b, a);
        frame(p, l, t, r, b, a);
        fill(p, l, t, l + w, b, g);
        frame(p, l, t, l + w, b, g);
    }

    const int dx = std::max(0, int((w - kIconSize + 1) * 0.5)), dy = std::max(0, int((b - t - kIconSize + 1) * 0.5));
    const int bl = l + 1, bt = t + 1, br = l + w - 2, bb = b - 1;
    const int px = l + dx, py = t + dy;
    const int i = record.image_index;
    if (i != -1) {
        if (s.grayed) {
            draw_image(p, px, py, RegistryImage(i + 3));
        } else if (s.selected && !s.checked) {
            fill(p, bl, bt, br, bb, selection);
            draw_image(p, px + 1, py + 1, RegistryImage(i + 2));
            draw_image(p, px - 1, py - 1, RegistryImage(i));
        } else if (s.checked) {
            fill(p, bl, bt, br, bb, checked_box);
            frame(p, bl, bt, br, bb, h);
            draw_image(p, px - 1, py - 1, RegistryImage(i));
        } else {
            fill(p, bl, bt, br, bb, g);
            frame(p, bl, bt, br, bb, g);
            draw_image(p, px, py, RegistryImage(i + 1));
        }
    } else if (s.checked) {
        fill(p, bl, bt, br, bb, checked_box);
        frame(p, bl, bt, br, bb, h);
        const int bw = br - bl, bh = bb - bt;
        const int ox = bw < 6 ? 0 : bw / 2 - 3, oy = bh < 6 ? 0 : bh / 2 - 3;
        if (s.radio)
            DrawRadioDot(p, bl + ox, bt + oy, sys_color(kColorMenuText));
        else
            DrawCheckMark(p, bl + ox, bt + oy, sys_color(kColorMenuText), true);
    }

    if (record.text.empty()) return;
    DrawTexts(p, PlaceText(l, t, r, b, record), sys_color(s.grayed ? kColorGrayText : kColorMenuText), 0);
}

}  // namespace korvex::ui::menus
