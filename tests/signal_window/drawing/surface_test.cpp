#include "signal_window/drawing/surface.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <string>

using namespace korvex::sigwin;

namespace {

constexpr QRgb kSurfaceWhite = 0xFFFFFFFFu;

QImage white_image(int w = 64, int h = 40) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// '#' for a coloured pixel of row y from x0 to x0 + n - 1.
std::string row_pattern(const QImage& image, int y, int x0, int n) {
    std::string s;
    for (int x = x0; x < x0 + n; ++x) s += image.pixel(x, y) == kSurfaceWhite ? '.' : '#';
    return s;
}

TEST(DrawLine, PointIsABlockFromItsPointUpward) {
    QImage image = white_image();
    CDC dc(&image);
    LineContext c;
    c.thickness = 3;
    draw_line(dc, c, 10, 20, 10, 20, 0x0000FF, kSolid);  // red in COLORREF
    for (int y = 16; y <= 22; ++y) EXPECT_EQ(y >= 18 && y <= 20 ? "...###..." : ".........", row_pattern(image, y, 7, 9)) << y;
    EXPECT_EQ(qRgb(255, 0, 0), image.pixel(10, 20));
}

TEST(DrawLine, DashPhaseFollowsTheScrollOffset) {
    struct Case {
        int64_t scroll;
        const char* pattern;  // steps 1.. of a horizontal line from x = 0
    } cases[] = {
        {0, "#####..######..######"},
        {6, "#######..######..####"},
    };
    for (const Case& c : cases) {
        QImage image = white_image();
        CDC dc(&image);
        LineContext ctx;
        ctx.scroll_x = c.scroll;
        draw_line(dc, ctx, 0, 5, 21, 5, 0, kDashed);
        EXPECT_EQ(c.pattern, row_pattern(image, 5, 1, 21)) << c.scroll;
        EXPECT_EQ(kSurfaceWhite, image.pixel(0, 5)) << "the start point is not drawn";
    }
    // Vertical dashes start their counter at 0 whatever the scroll.
    QImage image = white_image();
    CDC dc(&image);
    LineContext ctx;
    ctx.scroll_x = 3;
    draw_line(dc, ctx, 4, 0, 4, 16, 0, kDashed);
    std::string column;
    for (int y = 1; y <= 16; ++y) column += image.pixel(4, y) == kSurfaceWhite ? '.' : '#';
    EXPECT_EQ("#####..######..#", column);
}

TEST(DrawLine, SlopedAndThickLines) {
    QImage image = white_image();
    CDC dc(&image);
    LineContext c;
    c.thickness = 2;
    draw_line(dc, c, 0, 0, 6, 3, 0, kSolid);  // x-driven: two pixels downward per step
    EXPECT_EQ(kSurfaceWhite, image.pixel(0, 0));
    EXPECT_NE(kSurfaceWhite, image.pixel(6, 3));
    EXPECT_NE(kSurfaceWhite, image.pixel(6, 4));
    EXPECT_EQ(kSurfaceWhite, image.pixel(6, 5));
    image = white_image();
    draw_line(dc, c, 3, 0, 4, 6, 0, kSolid);  // y-driven: two pixels across, end point drawn
    EXPECT_NE(kSurfaceWhite, image.pixel(4, 6));
    EXPECT_NE(kSurfaceWhite, image.pixel(5, 6));
    EXPECT_EQ(kSurfaceWhite, image.pixel(3, 0));
    draw_line(dc, c, -100, -100, 1000, 1000, 0, kSolid);  // leaves the surface: clipped, no crash
}

TEST(DrawLine, PaperUsesPensAndSkipsTheUnprintedGrey) {
    QImage page = white_image();
    {
        QPainter p(&page);
        p.setPen(QPen(QColor(0, 0, 255), 1));
        CDC paper(&p);
        uint32_t pen_colour = 0;
        LineContext c;
        c.right_edge = 3600;  // pens two pixels wide
        c.pen_colour = &pen_colour;
        draw_line(paper, c, 2, 2, 30, 2, kNotPrinted, kSolid);
        draw_line(paper, c, 2, 10, 30, 10, 0x000000, kSolid);  // black: the DC's current pen
        draw_line(paper, c, 2, 20, 30, 20, 0x00FF00, kSolid);  // green pen of its own
        EXPECT_EQ(0u, pen_colour) << "the current colour is reset after a created pen";
        EXPECT_EQ(QColor(0, 0, 255), p.pen().color()) << "the previous pen is selected back";
    }
    for (int x = 0; x < 40; ++x) EXPECT_EQ(kSurfaceWhite, page.pixel(x, 2)) << x;
    EXPECT_EQ(qRgb(0, 0, 255), page.pixel(15, 10));
    EXPECT_EQ(qRgb(0, 255, 0), page.pixel(15, 20));
}

TEST(CMemDC, BuffersAndCopiesBackOnlyItsRectangle) {
    QImage screen = white_image();
    CDC target(&screen);
    {
        CMemDC mem(target, QRect(10, 10, 5, 5));
        ASSERT_TRUE(mem.buffered());
        mem.dc().FillRect(QRect(0, 0, 64, 40), qRgb(1, 2, 3));  // target coordinates, clipped to the buffer
        EXPECT_EQ(kSurfaceWhite, screen.pixel(12, 12)) << "nothing reaches the target before the end";
    }
    EXPECT_EQ(qRgb(1, 2, 3), screen.pixel(10, 10));
    EXPECT_EQ(qRgb(1, 2, 3), screen.pixel(14, 14));
    EXPECT_EQ(kSurfaceWhite, screen.pixel(15, 15));
    EXPECT_EQ(kSurfaceWhite, screen.pixel(9, 10));

    QImage page = white_image();
    QPainter p(&page);
    CDC paper(&p);
    CMemDC through(paper, QRect(0, 0, 5, 5));
    EXPECT_FALSE(through.buffered());
    EXPECT_EQ(&paper, &through.dc());
}

// A copy takes each pixel from the source at its place, and white where
// the rectangle reaches past the source, on either side and above or
// below it; an AND of white leaves the target as it was. A column copied
// within one surface (a status row's column repeated) leaves the others.
TEST(CDC, CopyAndAndTakeTheSourceAndWhiteBeyondIt) {
    const auto source_pixel = [](int x, int y) { return qRgb(10 * x, 7 * y, 200); };
    QImage src(8, 6, QImage::Format_RGB32);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) src.setPixel(x, y, source_pixel(x, y));
    CDC from(&src);
    from.SetOrigin(QPoint(100, 50));  // the source's pixel (0, 0) lies at (100, 50)
    const struct {
        const char* name;
        QRect rect;
        QPoint src_pos;
    } cases[] = {
        {"inside", QRect(2, 3, 5, 2), QPoint(101, 51)},
        {"past the left edge", QRect(0, 0, 6, 3), QPoint(97, 50)},
        {"past the right edge", QRect(10, 5, 7, 4), QPoint(104, 51)},
        {"past both edges, above and below", QRect(20, 1, 14, 9), QPoint(96, 47)},
        {"wholly beside it", QRect(40, 10, 4, 3), QPoint(120, 50)},
    };
    const QRgb ground = qRgb(0x30, 0x60, 0x90);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QImage copied(64, 24, QImage::Format_RGB32), anded(64, 24, QImage::Format_RGB32);
        copied.fill(ground);
        anded.fill(ground);
        CDC to(&copied), and_to(&anded);
        to.SetOrigin(QPoint(0, 2));
        and_to.SetOrigin(QPoint(0, 2));
        to.CopyFrom(from, c.rect, c.src_pos);
        and_to.AndFrom(from, c.rect, c.src_pos);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 64; ++x) {
                const QPoint at(x, y + 2);  // in the callers' coordinates
                QRgb want = ground, want_and = ground;
                if (c.rect.contains(at)) {
                    const int sx = c.src_pos.x() + x - c.rect.left() - 100, sy = c.src_pos.y() + at.y() - c.rect.top() - 50;
                    const QRgb s = sx >= 0 && sx < 8 && sy >= 0 && sy < 6 ? source_pixel(sx, sy) : kSurfaceWhite;
                    want = s;
                    want_and = ground & s;
                }
                ASSERT_EQ(want, copied.pixel(x, y)) << x << "," << y;
                ASSERT_EQ(want_and, anded.pixel(x, y)) << x << "," << y;
            }
    }

    QImage own = src;
    CDC self(&own);
    self.CopyFrom(self, QRect(5, 0, 1, 6), QPoint(2, 0));
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x) EXPECT_EQ(source_pixel(x == 5 ? 2 : x, y), own.pixel(x, y)) << x << "," << y;
}

}  // namespace
