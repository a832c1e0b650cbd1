#include "analysis/export/html_pages.h"

#include <cstdio>
#include <cstring>

#include "analysis/export/export_settings.h"
#include "core/config/program_settings.h"

namespace korvex::analysis {

namespace {

constexpr const char* kCharsetMeta = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
constexpr const char* kPageBackground = "#ECE9D8";
constexpr const char* kPublisherLink =
    "<A HREF=\"https://www.orlek.de/\" style=\"text-decoration:none\">ORLEK GmbH</a>";
// A picture page begins "<!--" and its 23-character start time.
constexpr size_t kCaptionOffset = 4;
constexpr size_t kCaptionLength = 23;

// Pages are text files for people: every line break ends in CR LF.
bool write_page(const std::string& path, const std::string& page) {
    std::string out;
    out.reserve(page.size());
    for (char c : page) {
        if (c == '\n') out += '\r';
        out += c;
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    return std::fclose(f) == 0 && written;
}

std::string neighbour_link(const std::string& target, const char* text) {
    if (target.empty()) return std::string("<h4><small><font color=\"") + kPageBackground + "\">" + text + "</h4>";
    return "<h4><small><A HREF=\"" + target + "\" style=\"text-decoration:none\"> " + text + " </a></h4>";
}

// The start time a picture page begins with; false when the page cannot
// be read.
bool read_caption(const std::string& page, std::string* caption) {
    std::FILE* f = std::fopen(page.c_str(), "rb");
    if (!f) return false;
    char head[kCaptionOffset + kCaptionLength];
    const size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    std::string text = got > kCaptionOffset ? std::string(head + kCaptionOffset, got - kCaptionOffset) : std::string();
    // A shorter time text must not carry the comment's end into the cell.
    const size_t end = text.find("-->");
    if (end != std::string::npos) text.resize(end);
    *caption = text;
    return true;
}

std::string index_head() {
    return std::string("<html><head>") + kCharsetMeta +
           "<meta name=\"GENERATOR\" content=\"VEXALOMITRON pro\">"
           "<title>VEXALOMITRON pro - HTML-Thumbnails</title>"
           "<style>body {font-family:Verdana;}</style></head>"
           "<body bgcolor=\"C0C0C0\"><center><h4>VEXALOMITRON pro - HTML-Thumbnails</h4><hr>";
}

std::string description_block(const std::string& description) {
    if (description.empty()) return {};
    std::string out = "<h4><small><small>";
    for (char c : description) {
        if (c == '\r')
            out += "<br>";
        else
            out += c;
    }
    return out + "</h3><hr>";
}

std::string thumbnail_cell(int n, const ThumbnailSize& size, bool own_window, const std::string& caption) {
    const std::string num = std::to_string(n);
    std::string cell =
        "<TD ALIGN=CENTER VALIGN=BOTTOM><FONT face=\"Verdana, Arial, Helvetica, Sans-Serif\" size=\"-2\">"
        "<A HREF=\"H" + num + ".html\"";
    if (own_window) cell += " target=\"ImageWindow" + num + "\" ";
    cell += " style=\"text-decoration:none\">";
    cell += "<IMG SRC=\"T" + num + ".jpg\" WIDTH=\"" + std::to_string(size.width) + "\" HEIGHT=\"" +
            std::to_string(size.height) + "\" BORDER=\"0\" ALT=\"P" + num + ".jpg\"><BR>" + caption +
            "</A></FONT></TD>";
    return cell;
}

std::string thumbnail_table(const std::string& index_file, const HtmlIndexOptions& o) {
    const size_t cut = index_file.rfind('/');
    const std::string folder = cut == std::string::npos ? std::string() : index_file.substr(0, cut + 1);
    const ThumbnailSize size = thumbnail_size(o.pic_size);
    const int columns = thumbnail_columns(o.screen_width, size.width);
    std::string table = "<TABLE><TR>";
    std::string caption = index_file;
    for (int n = 0; n < int(o.pic_count); ++n) {
        read_caption(folder + "H" + std::to_string(n) + ".html", &caption);
        table += thumbnail_cell(n, size, o.flag & kExportOwnWindow, caption);
        if ((n + 1) % columns == 0) table += "</TR><TR>";
    }
    return table + "</TR></TABLE>";
}

}  // namespace

ThumbnailSize thumbnail_size(uint8_t code) {
    switch (code) {
        case 1: return {120, 90};
        case 2: return {150, 100};
        case 4: return {180, 130};
        default: return {240, 180};
    }
}

int thumbnail_columns(int screen_width, int thumbnail_width) {
    const int columns = thumbnail_width > 0 ? screen_width * 90 / 100 / thumbnail_width : 0;
    return columns > 0 ? columns : 5;
}

std::string export_folder_file(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

bool WriteHtmlPicturePage(const std::string& prefix, const std::string& prev, const std::string& next,
                          const std::string& picture, int width, int height, const std::string& start_text,
                          const std::string& end_text, int n) {
    std::string page = "<!--" + start_text + "-->";
    page += std::string("<html><head>") + kCharsetMeta + "<style>body {font-family:Verdana;}</style></head>";
    page += std::string("<body bgcolor=\"") + kPageBackground + "\"><center><table width=\"100%\"><tr><td align=left>";
    page += neighbour_link(prev, "prev");
    page += "</td><td align=center><h4><small><small>" + start_text + "  -  " + end_text +
            "</h4></td><td align=right>";
    page += neighbour_link(next, "next");
    page += "</td></tr></table><IMG SRC=\"" + picture + "\" WIDTH=\"" + std::to_string(width) + "\" HEIGHT=\"" +
            std::to_string(height) + "\"><br>";
    page += std::string("<h4><A HREF=\"") + kHtmlIndexName + "\" style=\"text-decoration:none\"> Home </a></h4>";
    page += "</center></body></html>";
    return write_page(prefix + "H" + std::to_string(n) + ".html", page);
}

HtmlIndexOptions html_index_options(int screen_width) {
    using namespace korvex::core;
    HtmlIndexOptions o;
    o.flag = g_export_flag;
    o.pic_count = g_export_html_pic_count;
    o.pic_size = g_export_html_pic_size;
    o.description.assign(g_export_html_description, strnlen(g_export_html_description, sizeof g_export_html_description));
    o.screen_width = screen_width;
    return o;
}

bool WriteHtmlIndexPage(const std::string& folder, const HtmlIndexOptions& options) {
    const std::string index_file = export_folder_file(folder, kHtmlIndexName);
    std::string page = index_head();
    page += description_block(options.description);
    page += thumbnail_table(index_file, options);
    page += std::string("<hr><h4><small><small>") + kPublisherLink + "</h4></center></body></html>";
    return write_page(index_file, page);
}

}  // namespace korvex::analysis
