#include "signal_window/printing/print_page.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

namespace korvex::sigwin {

PrintGeometry print_geometry(int horzres, int vertres, int screen_left, int screen_right) {
    PrintGeometry g;
    g.right = int(horzres * 0.99);
    g.bottom = int(vertres * 0.87);
    g.band = int(0.2 * g.bottom);
    g.left = screen_right > 0 ? int(int64_t(g.right) * screen_left / screen_right) : 0;
    g.page_width = g.right - g.left;
    g.pen_width = g.right / 1800;
    return g;
}

PrintGeometry print_geometry_with_values(PrintGeometry g, int horzres, int value_width) {
    if (value_width <= 0) return g;
    const int margin = g.right / 200;
    g.right = std::clamp(horzres - 2 * margin - value_width, g.left + (g.right - g.left) / 2, g.right);
    g.page_width = g.right - g.left;
    return g;
}

double pixels_per_mm(int horzres, int horzsize_mm) {
    return horzsize_mm > 0 ? horzres / (horzsize_mm * 1.0059) : 0.0;
}

int64_t ms_per_mm(double px_per_mm, double time_scale) {
    if (!(time_scale > 0)) return 0;
    return int64_t(std::min(px_per_mm / time_scale * 0.1 + 0.5, 9.0e18));
}

double print_vertical_scale(int bottom, int band, int rows_height) {
    if (rows_height <= 0) return 1.0;
    return std::max(double(bottom - band) / rows_height, 1.0);
}

int print_bin_factor(int bottom) { return std::max(bottom / 700, 1); }

int64_t round_print_units(double n) {
    if (!(n >= 1)) return 1;
    const int64_t v = n >= 9.0e18 ? int64_t(9.0e18) : int64_t(n);
    struct Step {
        int64_t from, multiple;
    };
    static constexpr Step kSteps[] = {{3600000, 600000}, {600000, 120000}, {60000, 10000}, {10000, 5000},
                                      {5000, 1000},      {1000, 200},       {500, 100},     {100, 20},
                                      {50, 10},          {10, 2},           {1, 1}};
    for (const Step& s : kSteps)
        if (v >= s.from) return v / s.multiple * s.multiple;
    return 1;
}

double print_time_scale(double zoom, int page_width, int screen_width, int64_t range_span, double px_per_mm) {
    double z = range_span != 0 ? double(page_width - 10) / double(std::llabs(range_span))
                               : zoom * (page_width - 1) / std::max(screen_width - 1, 1);
    z *= 0.8;
    const double q = 0.1 * px_per_mm;
    if (!(z > 0) || !(q > 0)) return z;
    return q / double(round_print_units(q / z));
}

std::vector<RowBlock> print_row_blocks(const std::vector<RowExtent>& rows, int area_bottom, int band) {
    // A window without rows still prints its page.
    std::vector<RowBlock> blocks;
    if (rows.empty()) blocks.push_back(RowBlock{});
    const int n = int(rows.size());
    for (int first = 0; first < n;) {
        RowBlock b;
        b.first = first;
        b.y_offset = rows[size_t(first)].top - band;
        while (first + b.count < n && rows[size_t(first + b.count)].bottom - b.y_offset <= area_bottom) ++b.count;
        b.count = std::max(b.count, 1);
        blocks.push_back(b);
        first += b.count;
    }
    return blocks;
}

int print_error_number(int code) {
    switch (code) {
        case -37: case -31: return code;
        case -5: return -36;
        case -4: return -35;
        case -3: return -34;
        case -2: return -33;
        default: return -32;
    }
}

std::string print_time_base(int64_t m, uint8_t cycle_mode, const std::string& cycles) {
    std::string unit;
    int64_t value = m;
    if (cycle_mode == 0 || cycle_mode == 3) {
        if (m >= 18000000) {
            value = std::llround(double(m) / 3600000.0);
            unit = "h";
        } else if (m >= 300000) {
            value = std::llround(double(m) / 60000.0);
            unit = "min";
        } else if (m < 5000) {
            unit = "ms";
        } else {
            value = std::llround(double(m) / 1000.0);
            unit = "s";
        }
    } else {
        unit = cycles.substr(0, 3) + ".";
        // Milliseconds per mm for one cycle per mm: a cycle is 100 time units
        // of 0.1 ms in mode 2, while the cycle-exact mode draws a cycle over
        // a thousandth of the scale's inverse (cycle_step), ten times fewer.
        const int64_t per_cycle = cycle_mode == 1 ? 100 : 10;
        value = m / per_cycle;
        // Below one cycle a millimetre shows thousandths of one: a
        // thousand times the cycles above, not a value that is always 0.
        if (value == 0) {
            unit = "m" + unit;
            value = m * 1000 / per_cycle;
        }
    }
    return std::to_string(value) + " " + unit + "/mm";
}

int axis_label_cut(int64_t m) {
    if (m >= 60000) return 7;
    if (m >= 1000) return 4;
    if (m < 100) return m > 9 ? 1 : 0;
    return 2;
}

std::vector<std::string> page_comment_lines(const std::string& comment) {
    std::vector<std::string> lines;
    size_t at = 0;
    for (int n = 0; n < 4 && at <= comment.size(); ++n) {
        const size_t end = std::min(comment.find('\n', at), comment.size());
        std::string line = comment.substr(at, end - at);
        std::erase(line, '\r');
        if (!line.empty()) lines.push_back(line);
        if (end >= comment.size()) break;
        at = end + 1;
    }
    return lines;
}

std::string time_text_one_line(std::string t) {
    std::replace(t.begin(), t.end(), '\n', ' ');
    if (t.size() > 10 && t[2] == '.' && t[5] == '.' && t[10] != ' ') t.insert(10, 1, ' ');
    return t;
}

std::string path_file_part(const std::string& path) {
    const size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

PictureType picture_type_of(const std::string& name) {
    if (name.size() < 3) return PictureType::None;
    std::string end = name.substr(name.size() - 3);
    for (char& c : end) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (end == "BMP") return PictureType::Bmp;
    if (end == "GIF") return PictureType::Gif;
    if (end == "JPG") return PictureType::Jpg;
    if (end == "PNG") return PictureType::Png;
    if (end == "TIF") return PictureType::Tif;
    return PictureType::None;
}

ThumbSize html_thumb_size(uint8_t code) {
    switch (code) {
        case 1: return {120, 90};
        case 2: return {150, 100};
        case 4: return {180, 130};
        default: return {240, 180};
    }
}

}  // namespace korvex::sigwin
