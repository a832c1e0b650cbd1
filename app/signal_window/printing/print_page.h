#pragma once
// The arithmetic of printed pages and exported pictures of a signal window:
// page geometry, the paper time scale and its rounding, row blocks that fit
// a sheet, the texts of the page header and the time axis, the print job's
// error numbers and the picture types. Plain functions, tested without a
// printer.
#include <cstdint>
#include <string>
#include <vector>

namespace korvex::sigwin {

// Device pixels of a page: the signal area and the header band above it.
struct PrintGeometry {
    int right = 0;       // HORZRES x 0.99
    int bottom = 0;      // VERTRES x 0.87
    int band = 0;        // 0.2 x bottom: rows start this far down
    int left = 0;        // the screen's name column at the same share of the width
    int page_width = 0;  // right - left
    int pen_width = 0;   // right / 1,800
};
PrintGeometry print_geometry(int horzres, int vertres, int screen_left, int screen_right);
// The page with its value column, `value_width` pixels wide, right of the
// signal area between margins of right / 200: the area ends short of it,
// keeping at least half of its width.
PrintGeometry print_geometry_with_values(PrintGeometry g, int horzres, int value_width);

// Device pixels per millimetre of paper (the sizes as the device gives them).
double pixels_per_mm(int horzres, int horzsize_mm);
// Milliseconds per millimetre at a time scale (pixels per 0.1 ms), rounded.
int64_t ms_per_mm(double pixels_per_mm, double time_scale);

// The vertical scale that stretches `rows_height` screen pixels over the
// sheet below the band; at least 1. Rows of no height (a window without
// rows) keep their size.
double print_vertical_scale(int bottom, int band, int rows_height);
// The factor SignalBinDefault is multiplied by on a sheet; at least 1, so
// bit rows keep a height on low-resolution pages.
int print_bin_factor(int bottom);

// 0.1 ms units per tenth of a millimetre, truncated and rounded down to a
// round step; at least 1.
int64_t round_print_units(double n);
// The paper time scale: the screen scale `zoom` stretched to the page
// (over the marked range when `range_span` is not 0), less a fifth, then
// rounded so that a tenth of a millimetre is a round time.
double print_time_scale(double zoom, int page_width, int screen_width, int64_t range_span, double px_per_mm);

// One sheet's rows: `count` rows from `first`, moved up by `y_offset`.
struct RowBlock {
    int first = 0;
    int count = 0;
    int y_offset = 0;
};
struct RowExtent {
    int top = 0, bottom = 0;
};
// Blocks of rows (page coordinates) that fit between the band and
// `area_bottom` once moved up; a block takes at least one row, so a row
// taller than a sheet gets a sheet of its own; no rows make one empty block.
std::vector<RowBlock> print_row_blocks(const std::vector<RowExtent>& rows, int area_bottom, int band);

// The job's error number for a code: -31 and -37 stay, the spooler's -5
// .. -2 become -36 .. -33, anything else -32.
int print_error_number(int code);

// "<value> <unit>/mm" of the header's time base. `cycles` is string 71
// (used in the cycle modes 1 and 2).
std::string print_time_base(int64_t ms_per_mm, uint8_t cycle_mode, const std::string& cycles);
// Characters cut from the end of a time label at `ms_per_mm`.
int axis_label_cut(int64_t ms_per_mm);
// The comment lines a page shows: at most four non-empty lines, each
// without its carriage returns.
std::vector<std::string> page_comment_lines(const std::string& comment);
// A date-and-time text on one line: the date, a blank, the time.
std::string time_text_one_line(std::string text);
// The part of a path after its last backslash or slash.
std::string path_file_part(const std::string& path);

// Picture file types by the name's last three characters (any case).
enum class PictureType { None, Bmp, Gif, Jpg, Png, Tif };
PictureType picture_type_of(const std::string& name);

// Thumbnail of an HTML export page by the size code.
struct ThumbSize {
    int width, height;
};
ThumbSize html_thumb_size(uint8_t code);

}  // namespace korvex::sigwin
