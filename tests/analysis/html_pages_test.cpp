// The HTML export's pages: a small export of twelve pages written and read
// back byte for byte against expected files, and the index page's cases.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "analysis/export/html_pages.h"

using namespace korvex::analysis;
namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The page's start and end times as the signal window names them.
std::string clock_text(int n, const char* seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "05.03.2024 10:%02d:%s", n, seconds);
    return text;
}
std::string start_text(int n) { return clock_text(n, "00,000"); }
std::string end_text(int n) { return clock_text(n, "59,999"); }

class HtmlPages : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(ROAD_OUTPUT_DIR) / ("html_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Pages 0..count-1 as the signal window's HTML export writes them.
    void WritePages(int count) {
        for (int n = 0; n < count; ++n) {
            const std::string prev = n > 0 ? "H" + std::to_string(n - 1) + ".html" : "";
            const std::string next = n + 1 < count ? "H" + std::to_string(n + 1) + ".html" : "";
            ASSERT_TRUE(WriteHtmlPicturePage(dir_.string() + "/", prev, next, "P" + std::to_string(n) + ".jpg", 800,
                                             600, start_text(n), end_text(n), n));
        }
    }
    std::string Index() const { return read_file(dir_ / "Export.html"); }
    static std::string Expected(const char* name) { return read_file(fs::path(HTML_EXPECTED_DIR) / name); }

    fs::path dir_;
};

HtmlIndexOptions options(uint16_t count, int screen_width, const std::string& description = {}, uint32_t flag = 0) {
    HtmlIndexOptions o;
    o.flag = flag;
    o.pic_count = count;
    o.pic_size = 1;
    o.description = description;
    o.screen_width = screen_width;
    return o;
}

// The first and last page show "prev" and "next" in the background colour;
// the index lays 12 thumbnails of 120 px on a 1024 px screen in rows of 7
// and 5, its description's CR shown as "<br>" before the line break.
TEST_F(HtmlPages, SmallExportMatchesTheExpectedFiles) {
    WritePages(12);
    EXPECT_EQ(read_file(dir_ / "H0.html"), Expected("picture_first.html"));
    EXPECT_EQ(read_file(dir_ / "H11.html"), Expected("picture_last.html"));
    const std::string middle = read_file(dir_ / "H5.html");
    EXPECT_NE(middle.find("<A HREF=\"H4.html\" style=\"text-decoration:none\"> prev </a>"), std::string::npos);
    EXPECT_NE(middle.find("<A HREF=\"H6.html\" style=\"text-decoration:none\"> next </a>"), std::string::npos);

    // The folder given with its trailing separator or without it.
    for (const std::string& folder : {dir_.string(), dir_.string() + "/"}) {
        fs::remove(dir_ / "Export.html");
        ASSERT_TRUE(WriteHtmlIndexPage(folder, options(12, 1024, "A\r\nB")));
        EXPECT_EQ(Index(), Expected("index_12.html")) << folder;
    }
}

// Table shapes, the description and the link target, each against the
// piece of the index page it changes.
TEST_F(HtmlPages, IndexCases) {
    WritePages(14);
    const std::string head_end = "<h4>VEXALOMITRON pro - HTML-Thumbnails</h4><hr>";
    const struct {
        HtmlIndexOptions o;
        std::string expected;  // a piece of the page
        std::string absent;    // a piece it must not hold
    } cases[] = {
        // A multiple of the columns ends with an empty row.
        {options(14, 1024), "</TD></TR><TR></TR></TABLE>", "<TR></TR><TR>"},
        // No pages: one empty row.
        {options(0, 1024), "<TABLE><TR></TR></TABLE>", "<TD"},
        // No screen known: five per row.
        {options(6, 0), "ALT=\"P4.jpg\"><BR>" + start_text(4) + "</A></FONT></TD></TR><TR><TD", "P5.jpg\"><BR>" + start_text(5) + "</A></FONT></TD></TR><TR>"},
        // Empty description: the table follows the head's rule.
        {options(1, 1024), head_end + "<TABLE><TR>", "</h3>"},
        // Typed as it stands, "<" included; a line feed alone is a line break.
        {options(1, 1024, "x < y\nz"), head_end + "<h4><small><small>x < y\r\nz</h3><hr><TABLE>", "<br>"},
        // Each page in a window of its own.
        {options(2, 1024, "", 0x800),
         "<A HREF=\"H1.html\" target=\"ImageWindow1\"  style=\"text-decoration:none\"><IMG SRC=\"T1.jpg\"", "<A HREF=\"H1.html\" style"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteHtmlIndexPage(dir_.string(), c.o));
        const std::string page = Index();
        EXPECT_NE(page.find(c.expected), std::string::npos) << c.expected << "\n" << page;
        EXPECT_EQ(page.find(c.absent), std::string::npos) << c.absent << "\n" << page;
    }
}

// A page that cannot be read takes the caption before it; the first takes
// the index file's name. A folder that cannot be written gets no page.
TEST_F(HtmlPages, MissingPagesAndUnwritableFolders) {
    WritePages(4);
    fs::remove(dir_ / "H0.html");
    fs::remove(dir_ / "H2.html");
    ASSERT_TRUE(WriteHtmlIndexPage(dir_.string(), options(4, 1024)));
    const std::string page = Index();
    const std::string index_name = (dir_ / "Export.html").string();
    EXPECT_NE(page.find("ALT=\"P0.jpg\"><BR>" + index_name + "</A>"), std::string::npos) << page;
    EXPECT_NE(page.find("ALT=\"P2.jpg\"><BR>" + start_text(1) + "</A>"), std::string::npos) << page;
    EXPECT_NE(page.find("ALT=\"P3.jpg\"><BR>" + start_text(3) + "</A>"), std::string::npos) << page;

    // A page shorter than a time text gives what it holds, never the comment's end.
    {
        std::ofstream(dir_ / "H1.html", std::ios::binary) << "<!--12:00-->";
    }
    ASSERT_TRUE(WriteHtmlIndexPage(dir_.string(), options(2, 1024)));
    EXPECT_NE(Index().find("ALT=\"P1.jpg\"><BR>12:00</A>"), std::string::npos) << Index();

    const fs::path missing = dir_ / "no" / "such" / "folder";
    EXPECT_FALSE(WriteHtmlPicturePage(missing.string() + "/", "", "", "P0.jpg", 10, 10, start_text(0), end_text(0), 0));
    EXPECT_FALSE(WriteHtmlIndexPage(missing.string(), options(1, 1024)));
    EXPECT_FALSE(fs::exists(dir_ / "no"));
}

TEST(HtmlPagesSizes, ThumbnailsAndColumns) {
    const struct {
        uint8_t code;
        int width, height, columns_at_1024;
    } cases[] = {{1, 120, 90, 7}, {2, 150, 100, 6}, {4, 180, 130, 5}, {8, 240, 180, 3}, {3, 240, 180, 3}, {0, 240, 180, 3}};
    for (const auto& c : cases) {
        const ThumbnailSize size = thumbnail_size(c.code);
        EXPECT_EQ(size.width, c.width) << int(c.code);
        EXPECT_EQ(size.height, c.height) << int(c.code);
        EXPECT_EQ(thumbnail_columns(1024, size.width), c.columns_at_1024) << int(c.code);
    }
    EXPECT_EQ(thumbnail_columns(200, 240), 5);  // none fits: five
    EXPECT_EQ(thumbnail_columns(0, 120), 5);
}

}  // namespace
