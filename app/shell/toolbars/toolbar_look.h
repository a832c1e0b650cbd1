#pragma once
// How a flat toolbar paints: buttons, separators, gripper and borders over
// plain painters and images, apart from the bar widget, so every rule can
// be checked on a QImage.
#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <cstdint>

class QPainter;

namespace korvex::shell::toolbars {

// The four colours a bar paints with, from the system colours.
struct BarColors {
    QColor face, highlight, shadow, light;
};
BarColors current_bar_colors();

// Each channel c becomes c + f * (255 - c), truncated, for 0 < f <= 1; any
// other f leaves the colour (COLORREF) as it is.
uint32_t LightenColor(uint32_t colorref, double f);

// The disabled look of `area` in place: pixels of the face colour stay face
// (all of them stay when the face is black), every other pixel becomes the
// shadow colour lightened by its grey level, so black turns into the shadow
// colour and white stays white.
void DrawDisabledImage(QImage& area, const BarColors& colors);

// A button as one picture of its rectangle's size.
struct ButtonLook {
    bool enabled = true;
    bool hot = false;
    bool down = false;  // checked or pressed
};
// `image` may be null (no image); it is drawn at `offset` (+1, +1 when down).
QImage RenderButton(QSize size, const ButtonLook& look, const QImage* image, QPoint offset,
                    const BarColors& colors);

// A separator wider than 8 pixels draws nothing.
void DrawSeparator(QPainter& p, const QRect& rect, bool horizontal, const BarColors& colors);
// The two grip bars along the bar's leading end (`size` the whole bar).
void DrawGripper(QPainter& p, QSize size, bool horizontal, const BarColors& colors);

// Border bits of a bar's style word.
enum BarBorder : uint32_t {
    kBorder3d = 0x0080,
    kBorderLeft = 0x0100,
    kBorderTop = 0x0200,
    kBorderRight = 0x0400,
    kBorderBottom = 0x0800,
};
// The one-pixel borders of a bar in a flat row; returns the rectangle
// inside them.
QRect DrawBorders(QPainter& p, const QRect& rect, uint32_t bar_style, const BarColors& colors);

// Raised: highlight top and left, shadow bottom and right; sunken the other
// way round. One pixel wide, inside `rect`.
void DrawEdge(QPainter& p, const QRect& rect, bool raised, const BarColors& colors);

}  // namespace korvex::shell::toolbars
