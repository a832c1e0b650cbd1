// Draws the program's own pictures at build time: toolbar strips 230-236
// (from the Tango icon theme's pictures where one says what a button does),
// cursors, icons and bitmaps, as PNG files that the build compiles in as
// Qt resources.
#include <QColor>
#include <QFont>
#include <QGuiApplication>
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

// What a toolbar button's picture is made of: a picture of the icon theme
// (its 16 x 16 folder, relative name; null: none) and our own drawing on top
// of it or alone.
enum class Mark { kNone, kStop, kWave, kExportArrow, kCascade, kTile, kGrid, kRelativeTime, kGraphic, kCompare,
                  kTimeDifference, kBitMeasure, kContextHelp, kFindBits, kFindEdge, kFindTrigger, kFindTime,
                  kFindAnalogue };
struct ButtonPicture {
    uint16_t command;
    const char* themed;
    Mark mark;
};
constexpr ButtonPicture kButtonPictures[] = {
    {32781, "actions/document-new.png", Mark::kNone},
    {32782, "actions/document-open.png", Mark::kNone},
    {32778, "actions/document-save.png", Mark::kNone},
    {32787, "actions/document-properties.png", Mark::kNone},
    {32826, "actions/media-record.png", Mark::kNone},
    {32805, nullptr, Mark::kStop},
    {32772, "actions/document-open.png", Mark::kWave},
    {32775, "actions/document-save.png", Mark::kWave},
    {57607, "actions/document-print.png", Mark::kNone},
    {32862, nullptr, Mark::kCompare},
    {32861, "actions/bookmark-new.png", Mark::kNone},
    {32786, nullptr, Mark::kExportArrow},
    {32838, "actions/edit-cut.png", Mark::kNone},
    {33106, nullptr, Mark::kBitMeasure},
    {32900, nullptr, Mark::kTimeDifference},
    {32796, nullptr, Mark::kFindBits},
    {32797, nullptr, Mark::kFindEdge},
    {32798, nullptr, Mark::kFindTrigger},
    {32799, nullptr, Mark::kFindTime},
    {32854, nullptr, Mark::kFindAnalogue},
    {57650, nullptr, Mark::kCascade},
    {32809, nullptr, Mark::kTile},
    {32839, nullptr, Mark::kGrid},
    {32923, nullptr, Mark::kRelativeTime},
    {32833, nullptr, Mark::kGraphic},
    {32834, "mimetypes/text-x-generic.png", Mark::kNone},
    {32804, "devices/network-wired.png", Mark::kNone},
    {57667, "apps/help-browser.png", Mark::kNone},
    {57669, nullptr, Mark::kContextHelp},
};

const QColor kInk(46, 52, 54);        // outlines
const QColor kSignalBlue(32, 74, 135);
const QColor kSignalRed(164, 0, 0);
const QColor kSignalGreen(78, 154, 6);

void draw_window(QPainter& p, const QRect& r) {
    p.setPen(kInk);
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.fillRect(r.x() + 1, r.y() + 1, r.width(), 2, QColor(52, 101, 164));
}

// A small magnifier in the lower right corner: the search buttons.
void draw_magnifier(QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(QPen(kInk, 1.5));
    p.setBrush(QColor(255, 255, 255, 200));
    p.drawEllipse(QRectF(8.5, 8.5, 5, 5));
    p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(13.2, 13.2), QPointF(15, 15));
    p.setRenderHint(QPainter::Antialiasing, false);
}

void draw_mark(QPainter& p, Mark mark) {
    p.setRenderHint(QPainter::Antialiasing, false);
    switch (mark) {
        case Mark::kNone: break;
        case Mark::kStop:  // beside the record button's red dot
            p.setPen(QColor(90, 0, 0));
            p.setBrush(kSignalRed);
            p.drawRect(3, 3, 9, 9);
            break;
        case Mark::kWave:  // a signal in the corner: the signal files
            p.setPen(kInk);
            p.setBrush(Qt::white);
            p.drawRect(7, 9, 8, 6);
            p.setPen(kSignalRed);
            p.drawPolyline(QPolygon({QPoint(8, 13), QPoint(10, 13), QPoint(10, 11), QPoint(12, 11), QPoint(12, 13),
                                     QPoint(14, 13)}));
            break;
        case Mark::kExportArrow:  // values out of a table
            p.setPen(kInk);
            p.setBrush(Qt::white);
            p.drawRect(0, 1, 10, 12);
            p.setPen(QColor(136, 138, 133));
            for (int y = 4; y < 13; y += 3) p.drawLine(1, y, 9, y);
            p.drawLine(4, 2, 4, 12);
            p.setPen(QColor(50, 100, 4));
            p.setBrush(kSignalGreen);
            p.drawPolygon(QPolygon({QPoint(6, 9), QPoint(10, 9), QPoint(10, 7), QPoint(15, 11), QPoint(10, 15),
                                    QPoint(10, 13), QPoint(6, 13)}));
            break;
        case Mark::kCascade:
            draw_window(p, QRect(1, 1, 9, 8));
            draw_window(p, QRect(3, 4, 9, 8));
            draw_window(p, QRect(5, 7, 9, 8));
            break;
        case Mark::kTile:
            draw_window(p, QRect(1, 2, 6, 12));
            draw_window(p, QRect(8, 2, 6, 12));
            break;
        case Mark::kGrid:
            p.setPen(kInk);
            p.setBrush(Qt::white);
            p.drawRect(1, 1, 13, 13);
            p.setPen(QColor(136, 138, 133));
            for (int i = 4; i < 14; i += 3) {
                p.drawLine(i, 2, i, 13);
                p.drawLine(2, i, 13, i);
            }
            break;
        case Mark::kRelativeTime:  // a time axis counted from its start
            p.setPen(kInk);
            p.drawLine(2, 11, 14, 11);
            for (int x = 2; x <= 14; x += 4) p.drawLine(x, 11, x, 13);
            p.setPen(QPen(kSignalRed, 2));
            p.drawLine(2, 2, 2, 9);
            p.setPen(kSignalBlue);
            p.drawLine(4, 5, 13, 5);
            p.drawLine(11, 3, 13, 5);
            p.drawLine(11, 7, 13, 5);
            break;
        case Mark::kGraphic:
            p.setPen(kInk);
            p.setBrush(Qt::white);
            p.drawRect(1, 1, 13, 13);
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(kSignalBlue, 1.5));
            p.drawPolyline(QPolygonF({QPointF(2, 11), QPointF(5, 5), QPointF(8, 9), QPointF(11, 3), QPointF(14, 7)}));
            break;
        case Mark::kCompare:  // two signals, one above the other
            p.setPen(kInk);
            p.setBrush(Qt::white);
            p.drawRect(1, 1, 13, 13);
            p.setPen(kSignalBlue);
            p.drawPolyline(QPolygon({QPoint(2, 6), QPoint(5, 6), QPoint(5, 3), QPoint(9, 3), QPoint(9, 6), QPoint(13, 6)}));
            p.setPen(kSignalRed);
            p.drawPolyline(QPolygon({QPoint(2, 12), QPoint(7, 12), QPoint(7, 9), QPoint(11, 9), QPoint(11, 12),
                                     QPoint(13, 12)}));
            break;
        case Mark::kTimeDifference:  // two cursors and the span between them
            p.setPen(QPen(kSignalRed, 1));
            p.drawLine(3, 1, 3, 14);
            p.drawLine(12, 1, 12, 14);
            p.setPen(kSignalBlue);
            p.drawLine(4, 8, 11, 8);
            p.drawLine(5, 6, 5, 10);
            p.drawLine(10, 6, 10, 10);
            break;
        case Mark::kBitMeasure:  // a bit signal with its high time measured
            p.setPen(kSignalBlue);
            p.drawPolyline(QPolygon({QPoint(1, 13), QPoint(4, 13), QPoint(4, 7), QPoint(11, 7), QPoint(11, 13),
                                     QPoint(14, 13)}));
            p.setPen(kSignalRed);
            p.drawLine(4, 3, 11, 3);
            p.drawLine(4, 1, 4, 5);
            p.drawLine(11, 1, 11, 5);
            break;
        case Mark::kContextHelp: {  // an arrow with a question mark
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(kInk);
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygonF({QPointF(1.5, 1.5), QPointF(1.5, 12.5), QPointF(4.5, 9.5), QPointF(6.5, 14.5),
                                     QPointF(8.5, 13.5), QPointF(6.5, 8.5), QPointF(10.5, 8.5)}));
            QFont font(QStringLiteral("DejaVu Sans"));
            font.setPixelSize(10);
            font.setBold(true);
            p.setFont(font);
            p.setPen(kSignalBlue);
            p.drawText(QRect(8, 0, 8, 11), Qt::AlignCenter, QStringLiteral("?"));
            break;
        }
        case Mark::kFindBits:  // two rows of bits, set ones filled
            p.setPen(kSignalBlue);
            for (int row = 0; row < 2; ++row)
                for (int bit = 0; bit < 3; ++bit) {
                    const QRect box(1 + bit * 4, 1 + row * 5, 2, 2);
                    p.setBrush(((row * 3 + bit) % 2 == 0) ? QBrush(kSignalBlue) : QBrush(Qt::white));
                    p.drawRect(box);
                }
            draw_magnifier(p);
            break;
        case Mark::kFindEdge:
            p.setPen(QPen(kSignalBlue, 2));
            p.drawPolyline(QPolygon({QPoint(1, 11), QPoint(5, 11), QPoint(5, 3), QPoint(10, 3)}));
            draw_magnifier(p);
            break;
        case Mark::kFindTrigger:  // a lightning bolt
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(QColor(143, 89, 2), 1));
            p.setBrush(QColor(252, 233, 79));
            p.drawPolygon(QPolygonF({QPointF(6.5, 0.5), QPointF(1.5, 8.5), QPointF(5.5, 8.5), QPointF(3.5, 14.5),
                                     QPointF(10.5, 5.5), QPointF(6.5, 5.5), QPointF(9.5, 0.5)}));
            draw_magnifier(p);
            break;
        case Mark::kFindTime:  // a clock
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(kInk, 1));
            p.setBrush(Qt::white);
            p.drawEllipse(QRectF(0.5, 0.5, 11, 11));
            p.setPen(QPen(kInk, 1.3));
            p.drawLine(QPointF(6, 6), QPointF(6, 2.5));
            p.drawLine(QPointF(6, 6), QPointF(8.5, 7.5));
            draw_magnifier(p);
            break;
        case Mark::kFindAnalogue: {  // a sine
            p.setRenderHint(QPainter::Antialiasing, true);
            p.setPen(QPen(kSignalBlue, 1.5));
            QPainterPath sine(QPointF(0.5, 6));
            sine.cubicTo(QPointF(2.5, -1), QPointF(4.5, -1), QPointF(6, 6));
            sine.cubicTo(QPointF(7.5, 13), QPointF(9.5, 13), QPointF(11.5, 6));
            p.setBrush(Qt::NoBrush);
            p.drawPath(sine);
            draw_magnifier(p);
            break;
        }
    }
}

// The strips know one transparent colour, no partial transparency: a
// themed picture's faint pixels (soft edges, shadows) become transparent,
// the others opaque, so the picture keeps a clean edge on any button face.
QImage keyed(const QImage& picture) {
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = out.pixel(x, y);
            out.setPixel(x, y, qAlpha(c) >= 96 ? (c | 0xFF000000u) : 0u);
        }
    // A button copied to another bar is masked with its first pixel's
    // colour, so that pixel must stay the transparent one.
    out.setPixel(0, 0, 0u);
    return out;
}

// One 16 x 16 button picture over the strip's transparent colour; false
// when the theme lacks a picture it names.
bool draw_button(QPainter& p, int x, uint16_t command, const QString& theme) {
    p.save();
    p.translate(x, 0);
    bool ok = true;
    for (const ButtonPicture& b : kButtonPictures) {
        if (b.command != command) continue;
        if (b.themed) {
            const QImage themed(theme + QLatin1Char('/') + QLatin1String(b.themed));
            if (themed.isNull()) {
                std::fprintf(stderr, "make_pictures: %s missing in %s\n", b.themed, qPrintable(theme));
                ok = false;
            } else {
                p.drawImage(QRect(0, 0, 16, 16), keyed(themed));
            }
        }
        draw_mark(p, b.mark);
        p.restore();
        return ok;
    }
    std::fprintf(stderr, "make_pictures: no picture for command %u\n", unsigned(command));
    p.restore();
    return false;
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
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_pictures <output folder> <icon theme's 16x16 folder>\n");
        return 2;
    }
    // The pictures with letters need the font database.
    QGuiApplication app(argc, argv);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const QString theme = QString::fromLocal8Bit(argv[2]);
    bool ok = true;

    for (const pic::ToolbarResource& bar : pic::kToolbars) {
        int images = 0;
        for (size_t i = 0; i < bar.count; ++i) images += bar.buttons[i] != 0;
        QImage strip(images * pic::kImageSize, pic::kImageSize, QImage::Format_RGB888);
        strip.fill(QColor::fromRgb(pic::kTransparentRgb));
        QPainter p(&strip);
        int x = 0;
        for (size_t i = 0; i < bar.count; ++i)
            if (bar.buttons[i]) ok &= draw_button(p, (x++) * pic::kImageSize, bar.buttons[i], theme);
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
