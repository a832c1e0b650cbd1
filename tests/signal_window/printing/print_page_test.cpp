// The arithmetic of printed pages and exported pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "signal_window/drawing/online_view.h"
#include "signal_window/printing/print_page.h"

using namespace korvex::sigwin;

TEST(PrintPage, ScaleUnitsRoundDownToTheStepOfTheirDecade) {
    const struct {
        double n;
        int64_t rounded;
    } cases[] = {{0.7, 1},       {0, 1},           {-5, 1},          {1, 1},          {9, 9},
                 {10, 10},       {47, 46},         {49, 48},         {50, 50},        {73, 70},
                 {99, 90},       {100, 100},       {499, 480},       {999, 900},      {1234, 1200},
                 {5999, 5000},   {9999, 9000},     {10000, 10000},   {59999, 55000},  {60000, 60000},
                 {599999, 590000}, {600000, 600000}, {3599999, 3480000}, {3600000, 3600000}, {4000000, 3600000}};
    for (const auto& c : cases) EXPECT_EQ(c.rounded, round_print_units(c.n)) << c.n;
}

TEST(PrintPage, PaperTimeScaleMakesATenthMillimetreARoundTime) {
    const double ppm = pixels_per_mm(6745, 282);  // 600 dpi landscape
    const double q = 0.1 * ppm;
    // A marked range of 2 s over the page less 10 pixels, less a fifth: 9.8 units per tenth mm -> 9.
    EXPECT_DOUBLE_EQ(q / 9, print_time_scale(0.005, 6029, 1010, 20000, ppm));
    // The screen's scale stretched to the page: 98.x units -> 90.
    EXPECT_DOUBLE_EQ(q / 90, print_time_scale(0.005, 6029, 1010, 0, ppm));
    EXPECT_DOUBLE_EQ(q / 9, print_time_scale(0.005, 6029, 1010, -20000, ppm));
}

TEST(PrintPage, GeometryOfAPage) {
    const PrintGeometry g = print_geometry(6814, 4760, 120, 1130);
    EXPECT_EQ(6745, g.right);
    EXPECT_EQ(4141, g.bottom);
    EXPECT_EQ(828, g.band);
    EXPECT_EQ(716, g.left);
    EXPECT_EQ(6745 - 716, g.page_width);
    EXPECT_EQ(3, g.pen_width);
    EXPECT_EQ(0, print_geometry(800, 600, 120, 0).left);

    EXPECT_DOUBLE_EQ(2.0, print_vertical_scale(1000, 200, 400));
    EXPECT_DOUBLE_EQ(1.0, print_vertical_scale(1000, 200, 1600));
    EXPECT_DOUBLE_EQ(1.0, print_vertical_scale(1000, 200, 0));  // no rows
    EXPECT_DOUBLE_EQ(1.0, print_vertical_scale(1000, 200, -30));
    EXPECT_EQ(5, print_bin_factor(4141));
    EXPECT_EQ(1, print_bin_factor(600));  // a low-resolution page keeps its bit rows
    EXPECT_EQ(400, ms_per_mm(10.0, 0.0025));
    EXPECT_EQ(0, ms_per_mm(10.0, 0));
}

TEST(PrintPage, TheValueColumnStandsRightOfTheArea) {
    const PrintGeometry g = print_geometry(6814, 4760, 120, 1130);
    const struct {
        int value_width, right;
    } cases[] = {
        {0, 6745},     // no values: the area keeps its width
        {300, 6448},   // 6814 - 2 x 33 margins - 300
        {1, 6745},     // a value narrower than the page's edge leaves
        {6000, 3730},  // the traces keep half of their width
    };
    for (const auto& c : cases) {
        const PrintGeometry n = print_geometry_with_values(g, 6814, c.value_width);
        EXPECT_EQ(c.right, n.right) << c.value_width;
        EXPECT_EQ(c.right - g.left, n.page_width) << c.value_width;
        EXPECT_EQ(g.left, n.left);
        EXPECT_EQ(g.bottom, n.bottom);
    }
}

TEST(PrintPage, RowBlocksFitTheSheetAndTakeAtLeastOneRow) {
    const struct {
        std::vector<RowExtent> rows;
        std::vector<RowBlock> blocks;
    } cases[] = {
        {{{100, 400}, {410, 700}, {710, 1000}, {1010, 1300}, {1310, 1600}}, {{0, 3, 0}, {3, 2, 910}}},
        {{{100, 400}}, {{0, 1, 0}}},
        // Taller than a sheet: a sheet of its own, and the next row goes on.
        {{{100, 2100}, {2110, 2200}}, {{0, 1, 0}, {1, 1, 2010}}},
        {{{300, 1900}, {1910, 4000}}, {{0, 1, 200}, {1, 1, 1810}}},
        {{}, {{0, 0, 0}}},
    };
    for (const auto& c : cases) {
        const std::vector<RowBlock> blocks = print_row_blocks(c.rows, 1000, 100);
        ASSERT_EQ(c.blocks.size(), blocks.size()) << c.rows.size();
        for (size_t i = 0; i < blocks.size(); ++i) {
            EXPECT_EQ(c.blocks[i].first, blocks[i].first) << i;
            EXPECT_EQ(c.blocks[i].count, blocks[i].count) << i;
            EXPECT_EQ(c.blocks[i].y_offset, blocks[i].y_offset) << i;
        }
    }
}

TEST(PrintPage, ErrorNumbersOfTheJob) {
    const int cases[][2] = {{-31, -31}, {-37, -37}, {-5, -36}, {-4, -35}, {-3, -34},
                            {-2, -33},  {0, -32},   {-1, -32}, {-6, -32}, {-32, -32}};
    for (const auto& c : cases) EXPECT_EQ(c[1], print_error_number(c[0])) << c[0];
}

TEST(PrintPage, TimeBaseAndAxisLabelTexts) {
    const struct {
        int64_t m;
        uint8_t mode;
        const char* text;
    } bases[] = {{400, 0, "400 ms/mm"},       {6000, 0, "6 s/mm"},         {300000, 0, "5 min/mm"},
                 {4999, 3, "4999 ms/mm"},     {5000, 3, "5 s/mm"},         {18000000, 0, "5 h/mm"},
                 {299999, 0, "300 s/mm"},     {2500, 1, "25 Zyk./mm"},     {25000, 2, "2500 Zyk./mm"},
                 {5, 2, "500 mZyk./mm"},      {9, 1, "90 mZyk./mm"}};  // below a cycle: thousandths
    for (const auto& b : bases) EXPECT_EQ(b.text, print_time_base(b.m, b.mode, "Zyklen")) << b.m;

    const int64_t cuts[][2] = {{60000, 7}, {1000, 4}, {59999, 4}, {999, 2}, {100, 2}, {99, 1}, {10, 1}, {9, 0}, {0, 0}};
    for (const auto& c : cuts) EXPECT_EQ(c[1], axis_label_cut(c[0])) << c[0];
}

TEST(PrintPage, CycleExactTimeBaseCountsTheCyclesTheColumnsShow) {
    // The printed cycles per millimetre are those the window draws: scans
    // per column over columns per scan, times the paper's pixels per mm.
    for (const double ppm : {pixels_per_mm(6745, 282), pixels_per_mm(1280, 338)}) {
        for (const float zoom : {0.1f, 0.02f, 0.005f, 0.001f, 0.0002f, 0.00001f}) {
            const CycleStep step = cycle_step(zoom);
            const double cycles = ppm * step.scans / step.columns;
            const std::string text = print_time_base(ms_per_mm(ppm, zoom), 1, "Zyklen");
            const bool milli = text.find(" mZyk.") != std::string::npos;
            const double printed = std::stod(text) / (milli ? 1000.0 : 1.0);
            SCOPED_TRACE(text + " at zoom " + std::to_string(zoom));
            // Whole units are cut, never added, from whole milliseconds per mm:
            // never much more than the cycles shown, more than half of them.
            EXPECT_LE(printed, cycles * 1.2);
            EXPECT_GT(printed, cycles / 2);
        }
    }
}

TEST(PrintPage, CommentLinesPathsAndTimes) {
    EXPECT_EQ((std::vector<std::string>{"one", "two", "three", "four"}),
              page_comment_lines("one\r\ntwo\r\nthree\r\nfour\r\nfive\r\nsix"));
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), page_comment_lines("a\r\n\r\nc"));
    EXPECT_TRUE(page_comment_lines("").empty());
    EXPECT_EQ("file.sps", path_file_part("C:\\data\\file.sps"));
    EXPECT_EQ("file.sps", path_file_part("/data/file.sps"));
    EXPECT_EQ("file.sps", path_file_part("file.sps"));
    EXPECT_EQ("01.06.2024 12:00:00,000", time_text_one_line("01.06.202412:00:00,000"));
    EXPECT_EQ("01.06.2024 12:00:00,000", time_text_one_line("01.06.2024\n12:00:00,000"));
    EXPECT_EQ("  3 h        ", time_text_one_line("  3 h        "));
}

TEST(PrintPage, PictureTypesByTheLastThreeCharactersAndThumbnails) {
    const struct {
        const char* name;
        PictureType type;
    } cases[] = {{"a.jpg", PictureType::Jpg},  {"a.JPG", PictureType::Jpg},      {"a.Jpg", PictureType::Jpg},
                 {"a.jpeg", PictureType::None}, {"a.tiff", PictureType::None},   {"a.tif", PictureType::Tif},
                 {"a.GIF", PictureType::Gif},  {"d\\a.bmp", PictureType::Bmp},  {"a.png", PictureType::Png},
                 {"pg", PictureType::None},     {"", PictureType::None}};
    for (const auto& c : cases) EXPECT_EQ(c.type, picture_type_of(c.name)) << c.name;

    const struct {
        uint8_t code;
        int w, h;
    } thumbs[] = {{1, 120, 90}, {2, 150, 100}, {3, 240, 180}, {4, 180, 130}, {0, 240, 180}};
    for (const auto& t : thumbs) {
        EXPECT_EQ(t.w, html_thumb_size(t.code).width) << int(t.code);
        EXPECT_EQ(t.h, html_thumb_size(t.code).height) << int(t.code);
    }
}
