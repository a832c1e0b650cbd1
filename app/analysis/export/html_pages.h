#pragma once
// The pages of the HTML export: one picture page per stretch of the range
// ("H<n>.html", beside "P<n>.jpg" and its thumbnail "T<n>.jpg") and the index
// page "Export.html" with a table of thumbnails linking to them. Each page is
// one line of markup; only line breaks typed into the description break it.
#include <cstdint>
#include <string>

namespace korvex::analysis {

inline constexpr const char* kHtmlIndexName = "Export.html";

struct ThumbnailSize {
    int width, height;
};
// By ExportHTMLPicSize: 1 120 x 90, 2 150 x 100, 4 180 x 130, else 240 x 180.
ThumbnailSize thumbnail_size(uint8_t code);
// Cells per table row: 90 % of the screen width in thumbnails, 5 when that
// gives none (or no screen is known: width 0).
int thumbnail_columns(int screen_width, int thumbnail_width);

// `name` inside `folder`, which may end in '/'; an empty folder is the
// current one.
std::string export_folder_file(const std::string& folder, const std::string& name);

// Writes "<prefix>H<n>.html"; `prefix` is the folder ending in '/'. `prev`
// and `next` are the neighbours' file names, empty at the first and the
// last page. False when the page could not be written (the export goes on
// without it).
bool WriteHtmlPicturePage(const std::string& prefix, const std::string& prev, const std::string& next,
                          const std::string& picture, int width, int height, const std::string& start_text,
                          const std::string& end_text, int n);

// What the index page shows besides the pages themselves.
struct HtmlIndexOptions {
    uint32_t flag = 0;       // ExportFlag: 0x800 opens each page in a window of its own
    uint16_t pic_count = 0;  // pages
    uint8_t pic_size = 1;    // thumbnail size code
    std::string description; // CR shows as a line break
    int screen_width = 0;    // pixels; 0 none known
};
// The export settings' values and the screen's width.
HtmlIndexOptions html_index_options(int screen_width);

// Writes "Export.html" into `folder`; each cell's caption is the start time
// that its page begins with, or the caption before it when the page cannot
// be read. False when the index could not be written.
bool WriteHtmlIndexPage(const std::string& folder, const HtmlIndexOptions& options);

}  // namespace korvex::analysis
