#pragma once
// The one drawing surface of a signal window: a canvas or the window's
// front image (pixels, raster operations) or paper (a printer, PDF or
// picture, drawn with pens). The screen/paper branches of the line
// primitive live here.
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <cstdint>

class QFont;
class QPainter;

namespace korvex::sigwin {

// A rectangle as the drawing code keeps it: right and bottom lie outside.
struct GdiRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    QRect ToQRect() const { return QRect(left, top, right - left, bottom - top); }
    // Empty when they do not meet.
    GdiRect Intersected(const GdiRect& o) const;
};

class CDC {
public:
    // A canvas or the front image.
    explicit CDC(QImage* image);
    // Paper: a printer, a PDF page or a picture.
    explicit CDC(QPainter* painter);

    bool IsPrinting() const { return image_ == nullptr; }
    QImage* Image() const { return image_; }
    QPainter* Painter() const { return painter_; }

    // Callers draw in target coordinates; the origin is the surface's top left.
    void SetOrigin(QPoint origin) { origin_ = origin; }
    QPoint Origin() const { return origin_; }

    // Colour of the pen lines are drawn with when no colour is given
    // (COLORREF); on paper the painter's pen.
    void SetPenColour(uint32_t colorref) { pen_colour_ = colorref; }
    uint32_t PenColour() const { return pen_colour_; }

    void SetPixel(int x, int y, QRgb rgb);
    // Pixels of a canvas written straight into its memory: a line's
    // hundreds of pixels detach and measure the image once, not per pixel.
    class Pixels {
    public:
        explicit Pixels(CDC& dc);
        void Set(int x, int y, QRgb rgb) const {
            x -= ox_;
            y -= oy_;
            if (x >= 0 && y >= 0 && x < w_ && y < h_) bits_[qsizetype(y) * stride_ + x] = rgb;
        }

    private:
        QRgb* bits_ = nullptr;
        qsizetype stride_ = 0;
        int ox_ = 0, oy_ = 0, w_ = 0, h_ = 0;
    };
    QRgb Pixel(int x, int y) const;  // 0 outside
    void FillRect(const QRect& rect, QRgb rgb);
    void FillWhite(const QRect& rect) { FillRect(rect, 0xFFFFFFFFu); }
    // SRCCOPY and SRCAND of src's pixels at src_pos into rect; neither is
    // done on paper.
    void CopyFrom(const CDC& src, const QRect& rect, QPoint src_pos);
    void AndFrom(const CDC& src, const QRect& rect, QPoint src_pos);
    // A line with the current pen (one pixel wide on a canvas).
    void PenLine(int x1, int y1, int x2, int y2);
    // A line `width` pixels wide in `colour` (COLORREF) on either surface.
    void ColourLine(int x1, int y1, int x2, int y2, uint32_t colour, int width = 1);
    // Text whose cell's top left is (x, y), in `colour`, its cell filled
    // with `background` first (none when negative), all clipped to `clip`.
    void TextOut(const QFont& font, int x, int y, const QString& text, const QRect& clip, uint32_t colour,
                 int64_t background);
    // The same turned a quarter to the left: the text runs upward from
    // (x, y) and its cell lies right of x.
    void RotatedTextOut(const QFont& font, int x, int y, const QString& text, uint32_t colour, int64_t background);

private:
    void TextCell(const QFont& font, int x, int y, bool rotated, const QString& text, const QRect* clip, uint32_t colour,
                  int64_t background);
    template <bool kPlainCopy, class F>
    void Blend(const CDC& src, const QRect& rect, QPoint src_pos, F f);

    QImage* image_ = nullptr;
    QPainter* painter_ = nullptr;
    QPoint origin_;
    uint32_t pen_colour_ = 0;
};

// RGB of a COLORREF (0x00BBGGRR), opaque.
inline QRgb rgb_of(uint32_t colorref) {
    return 0xFF000000u | (colorref & 0xFFu) << 16 | (colorref & 0xFF00u) | (colorref >> 16 & 0xFFu);
}

// Everything of the window the line primitive reads.
struct LineContext {
    int thickness = 1;          // SignalWidth
    int64_t scroll_x = 0;       // dash phase of x-driven lines
    int right_edge = 0;         // printed pen width = right edge / 1,800
    uint32_t* pen_colour = nullptr;  // the window's current printed pen colour
};

enum LineStyle { kSolid = 0, kDashed = 1 };
// A dashed line repeats every this many steps: 6 drawn, 2 blank.
inline constexpr int kDashPeriod = 8;
inline constexpr uint32_t kNotPrinted = 0xC0C0C0;

// Pixels on a canvas (thickness and dash phase exact), pens on paper.
void draw_line(CDC& dc, const LineContext& c, int x1, int y1, int x2, int y2, uint32_t colour, int style);

// Double buffer over a rectangle of a target: callers draw into dc() in
// the target's coordinates, and the destructor copies the rectangle back.
// On paper it draws straight through.
class CMemDC {
public:
    CMemDC(CDC& target, const QRect& rect);
    ~CMemDC();
    CMemDC(const CMemDC&) = delete;
    CMemDC& operator=(const CMemDC&) = delete;
    CDC& dc() { return buffered_ ? own_ : target_; }
    bool buffered() const { return buffered_; }

private:
    CDC& target_;
    QRect rect_;
    QImage buffer_;
    CDC own_;
    bool buffered_;
};

}  // namespace korvex::sigwin
