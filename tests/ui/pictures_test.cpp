// Our own pictures: toolbar strips, cursors, icons and bitmaps by number.
#include <gtest/gtest.h>

#include "ui/pictures/pictures.h"

namespace {

using namespace korvex::ui;

TEST(PicturesTest, ToolbarStripsHoldOneImagePerButtonOnTheTransparentColour) {
    const struct {
        int id;
        int buttons, images;
    } bars[] = {{230, 8, 6}, {231, 1, 1}, {232, 2, 2}, {233, 3, 3}, {234, 3, 3}, {235, 5, 5}, {236, 10, 9}};
    const QRgb transparent = qRgb(236, 233, 216);
    for (const auto& bar : bars) {
        SCOPED_TRACE(bar.id);
        EXPECT_EQ(int(toolbar_buttons(bar.id).size()), bar.buttons);
        const QImage strip = toolbar_strip(bar.id);
        ASSERT_FALSE(strip.isNull());
        EXPECT_EQ(strip.width(), 16 * bar.images);
        EXPECT_EQ(strip.height(), 16);
        EXPECT_FALSE(strip.hasAlphaChannel());
        for (int image = 0; image < bar.images; ++image) {
            const int x = image * 16;
            EXPECT_EQ(strip.pixel(x, 0), transparent);  // the corner shows through
            int drawn = 0;
            for (int y = 0; y < 16; ++y)
                for (int dx = 0; dx < 16; ++dx) drawn += strip.pixel(x + dx, y) != transparent;
            EXPECT_GT(drawn, 10) << "image " << image;
        }
    }
    EXPECT_EQ(toolbar_buttons(236)[3], 0);
    EXPECT_EQ(toolbar_buttons(236)[9], 32900);
    EXPECT_TRUE(toolbar_strip(237).isNull());
    EXPECT_TRUE(toolbar_buttons(237).empty());
}

TEST(PicturesTest, CursorsIconsAndBitmapsTheProgramNamesExist) {
    for (int id : {256, 257, 258, 259, 295, 253, 254}) {
        const QCursor cursor = picture_cursor(id);
        EXPECT_EQ(cursor.shape(), Qt::BitmapCursor) << id;
        EXPECT_FALSE(cursor.pixmap().isNull()) << id;
        EXPECT_TRUE(QRect(0, 0, 32, 32).contains(cursor.hotSpot())) << id;
    }
    EXPECT_EQ(picture_cursor(4711).shape(), Qt::ArrowCursor);
    for (int id : {250, 252, 275, 276, 281, 282}) EXPECT_FALSE(picture_icon(id).isNull()) << id;
    EXPECT_TRUE(picture_icon(4711).isNull());
    for (int id : {268, 269, 270, 297, 300}) EXPECT_FALSE(picture_bitmap(id).isNull()) << id;
    EXPECT_EQ(picture_bitmap(297).size(), QSize(16, 16));
    EXPECT_TRUE(picture_bitmap(4711).isNull());
}

}  // namespace
