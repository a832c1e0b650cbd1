// Draws the program's own pictures at build time: toolbar strips 230-236,
// cursors, icons and bitmaps, as PNG files that the build compiles in as
// Qt resources.
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>
#include <QString>
#include <cstdio>

#include "ui/pickers/color_table.h"
#include "ui/pictures/toolbar_resources.h"

namespace pic = korvex::ui::pictures;

namespace {

QColor hue_for(int n) { return QColor::fromHsv((n * 47) % 360, 200, 170); }

// One 16 x 16 button picture; the command chooses shape and colour.
void draw_button(QPainter& p, int x, uint16_t command) {
    p.save();
    p.translate(x, 0);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QColor c = hue_for(command);
    p.setPen(QPen(c.darker(160), 1));
    p.setBrush(c);
    switch (command) {
        case 32826:  // start: a green triangle
            p.setBrush(QColor(0, 160, 0));
            p.drawPolygon(QPolygon({QPoint(4, 2), QPoint(13, 8), QPoint(4, 14)}));
            break;
        case 32805:  // stop: a red square
            p.setBrush(QColor(200, 0, 0));
            p.drawRect(3, 3, 10, 10);
            break;
        case 32781: case 32772:  // new/open: a page with a folded corner
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygon({QPoint(3, 1), QPoint(10, 1), QPoint(13, 4), QPoint(13, 14), QPoint(3, 14)}));
            p.setBrush(c);
            p.drawRect(5, 6, 6, 2);
            break;
        case 32782: case 32778: case 32775:  // open/save: a folder or a disk
            p.drawRect(2, 4, 12, 10);
            p.setBrush(Qt::white);
            p.drawRect(5, 5, 6, 4);
            break;
        case 57607:  // print
            p.setBrush(Qt::white);
            p.drawRect(4, 2, 8, 5);
            p.setBrush(c);
            p.drawRect(2, 7, 12, 6);
            break;
        default: {  // a bar chart whose bars depend on the command
            for (int i = 0; i < 3; ++i) {
                const int h = 4 + ((command >> (i * 2)) & 7);
                p.drawRect(2 + i * 4, 14 - h, 3, h);
            }
            p.drawLine(1, 14, 14, 14);
        }
    }
    p.restore();
}

bool save(const QImage& image, const QString& dir, const QString& name) {
    return image.save(dir + QLatin1Char('/') + name, "PNG");
}

QImage transparent(int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_pictures <output folder>\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    bool ok = true;

    for (const pic::ToolbarResource& bar : pic::kToolbars) {
        int images = 0;
        for (size_t i = 0; i < bar.count; ++i) images += bar.buttons[i] != 0;
        QImage strip(images * pic::kImageSize, pic::kImageSize, QImage::Format_RGB888);
        strip.fill(QColor::fromRgb(pic::kTransparentRgb));
        QPainter p(&strip);
        int x = 0;
        for (size_t i = 0; i < bar.count; ++i)
            if (bar.buttons[i]) draw_button(p, (x++) * pic::kImageSize, bar.buttons[i]);
        p.end();
        ok &= save(strip, dir, QStringLiteral("toolbar%1.png").arg(bar.id));
    }
    for (const pic::CursorResource& cursor : pic::kCursors) {
        QImage image = transparent(32, 32);
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 1));
        if (cursor.id == 258) {  // a pen tip at the hot spot
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygon({QPoint(2, 2), QPoint(12, 6), QPoint(6, 12)}));
        } else if (cursor.id == 253 || cursor.id == 254) {  // an arrow carrying a button
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygon({QPoint(1, 1), QPoint(1, 17), QPoint(5, 13), QPoint(8, 20), QPoint(10, 19),
                                    QPoint(7, 12), QPoint(12, 12)}));
            p.drawRect(12, 16, 14, 10);
            if (cursor.id == 254) {  // crossed out: no drop here
                p.setPen(QPen(QColor(200, 0, 0), 2));
                p.drawLine(12, 16, 26, 26);
                p.drawLine(26, 16, 12, 26);
            }
        } else {  // cross hairs through the hot spot, with arrows for sashes
            p.drawLine(cursor.hot_x, 4, cursor.hot_x, 27);
            p.drawLine(4, cursor.hot_y, 27, cursor.hot_y);
            if (cursor.id == 257 || cursor.id == 259) {
                p.setBrush(Qt::black);
                p.drawPolygon(QPolygon({QPoint(4, 15), QPoint(8, 11), QPoint(8, 19)}));
                p.drawPolygon(QPolygon({QPoint(27, 15), QPoint(23, 11), QPoint(23, 19)}));
            }
            if (cursor.id == 295) p.drawRect(19, 19, 8, 8);
        }
        p.end();
        ok &= save(image, dir, QStringLiteral("cursor%1.png").arg(cursor.id));
    }
    for (int id : pic::kIcons) {
        QImage image = transparent(16, 16);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        switch (id) {
            case 275: case 281: {  // a check mark (checked; OK)
                p.setPen(QPen(QColor(0, 140, 0), 2));
                p.drawPolyline(QPolygon({QPoint(3, 8), QPoint(7, 12), QPoint(13, 3)}));
                break;
            }
            case 276: p.setBrush(Qt::white); p.drawRect(2, 2, 11, 11); break;  // an empty box
            case 282:  // a cross (Cancel)
                p.setPen(QPen(QColor(190, 0, 0), 2));
                p.drawLine(3, 3, 12, 12);
                p.drawLine(12, 3, 3, 12);
                break;
            default:  // 250 project file, 252 project folder
                p.setBrush(id == 250 ? QColor(Qt::white) : QColor(230, 200, 90));
                p.drawRect(2, 3, 11, 10);
        }
        p.end();
        ok &= save(image, dir, QStringLiteral("icon%1.png").arg(id));
    }
    // The colour picker's buttons: a swatch of the button's colour.
    for (const korvex::ui::PickerColor& c : korvex::ui::kPickerColors) {
        QImage image = transparent(16, 16);
        QPainter p(&image);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(QColor(int(c.colorref & 0xFF), int((c.colorref >> 8) & 0xFF), int((c.colorref >> 16) & 0xFF)));
        p.drawRect(1, 1, 13, 13);
        p.end();
        ok &= save(image, dir, QStringLiteral("icon%1.png").arg(c.icon));
    }
    for (int id : pic::kBitmaps) {
        const QSize size = id == 297 ? QSize(16, 16) : id == 300 ? QSize(200, 60) : QSize(120, 60);
        QImage image(size, QImage::Format_RGB888);
        image.fill(Qt::white);
        QPainter p(&image);
        p.setPen(QPen(hue_for(id), 2));
        if (id >= 268 && id <= 270) {  // recording modes: permanent, triggered, timed
            p.drawLine(5, 45, 115, 45);
            if (id == 268) p.drawLine(10, 30, 110, 30);
            if (id == 269) p.drawPolyline(QPolygon({QPoint(10, 45), QPoint(50, 45), QPoint(50, 15), QPoint(110, 15)}));
            if (id == 270) p.drawRect(30, 15, 60, 30);
        } else if (id == 297) {
            p.drawEllipse(3, 3, 10, 10);
        } else {  // the printed logo: three bars
            p.setBrush(hue_for(id));
            for (int i = 0; i < 3; ++i) p.drawRect(10 + i * 20, 50 - 12 * (i + 1), 14, 12 * (i + 1));
        }
        p.end();
        ok &= save(image, dir, QStringLiteral("bitmap%1.png").arg(id));
    }
    return ok ? 0 : 1;
}
