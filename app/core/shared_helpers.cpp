#include "core/shared_helpers.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/paths.h"

namespace korvex::core {

uint32_t colour_code_to_rgb(int family) {
    switch (family) {
        case 0x100: return 0x00C800;
        case 0x200: return 0x0000FF;
        case 0x300: return 0xFF0000;
        case 0x400: return 0xFFFF00;
        case 0x500: return 0x808080;
        case 0x600: return 0x0080FF;
        case 0x700: return 0xFF00FF;
        default: return 0;
    }
}

int read_text_line(std::FILE* file, char* buffer) {
    if (!file || !std::fgets(buffer, 200, file)) return kReadTextLineEnd;
    for (char* p = buffer; *p; ++p)
        if (*p == '\r' || *p == '\n') *p = '\0';
    return 1;
}

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Exponent notation with the three exponent digits the value column was
// designed for ("1.2e+005"), whatever the C library prints, then up to
// `strip` leading exponent zeros removed. Only zeros go: taking a significant
// digit away would show a different number.
std::string exponent_text(double value, int decimals, int strip) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", decimals, value);
    const char* e = std::strchr(buf, 'e');
    if (!e) return buf;  // inf, nan
    int exponent = std::atoi(e + 1);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", exponent < 0 ? -exponent : exponent);
    std::string exp_digits = digits;
    for (int i = 0; i < strip && exp_digits.size() > 1 && exp_digits[0] == '0'; ++i) exp_digits.erase(0, 1);
    return std::string(buf, size_t(e - buf)) + "e" + (exponent < 0 ? "-" : "+") + exp_digits;
}

// One decimal where it fits in 7 characters, else none.
std::string exponent_text_fitting(double value, int strip) {
    std::string t = exponent_text(value, 1, strip);
    if (t.size() > 7) t = exponent_text(value, 0, strip);
    return t;
}

std::string value_text(double value) {
    if ((value >= 0.01 && value < 10000000.0) || (value > -1000000.0 && value <= -0.1) || value == 0.0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%6.3f", value);
        std::string t = buf;
        size_t start = t.find_first_not_of(' ');
        t.erase(0, start == std::string::npos ? t.size() : start);
        // Rounding can carry into an eighth integer digit (9999999.9996);
        // cut to 7 characters that would read ten times too small.
        size_t point = t.find('.');
        if (point == std::string::npos || point <= 7) {
            while (t.size() > 1 && t.back() == '0') t.pop_back();
            return t;
        }
    }
    if (value > 0.0) return exponent_text_fitting(value, 1);
    if (value > -9.95e9) return exponent_text_fitting(value, 2);
    return exponent_text(value, 0, 0);
}

}  // namespace

void format_value_8(double value, char* out) {
    std::string t = value_text(value);
    if (t.size() > 7) t.resize(7);
    if (!t.empty() && t.back() == '.') t.pop_back();
    std::memset(out, ' ', 10);
    std::memcpy(out + 8 - t.size(), t.data(), t.size());
    out[8] = '\0';
}

std::string format_value_8(double value) {
    char out[10];
    format_value_8(value, out);
    return std::string(out);
}

int point_in_rect(int x, int y, int left, int top, int right, int bottom) {
    return (left <= x && x <= right && top <= y && y <= bottom) ? 1 : 0;
}

uint64_t parse_binary64(const char* text) {
    if (!text) return 0;
    size_t n = std::strlen(text);
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t bit = n - 1 - i;
        if (text[i] == '1' && bit < 64) v |= uint64_t{1} << bit;
    }
    return v;
}

uint64_t parse_hex64(const char* text) {
    if (!text) return 0;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    uint64_t v = 0;
    for (int i = 0; i < 16 && text[i]; ++i) {
        char c = text[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else break;
        v = (v << 4) | uint64_t(d);
    }
    return v;
}

size_t utf8_length(std::string_view text) {
    size_t n = 0;
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

std::string utf8_prefix(const std::string& text, size_t count) {
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;
        if (seen++ == count) return text.substr(0, i);
    }
    return text;
}

std::string path_directory_part(const std::string& path) {
    std::string dir = path;
    if (dir.empty() || !is_separator(dir.back())) {
        size_t last = std::string::npos;
        for (size_t i = 0; i < dir.size(); ++i)
            if (is_separator(dir[i])) last = i;
        dir = last == std::string::npos ? std::string() : dir.substr(0, last + 1);
    }
    if (dir.size() >= 2 && is_separator(dir[dir.size() - 1]) && is_separator(dir[dir.size() - 2])) dir.pop_back();
    return dir;
}

std::string path_file_name_part(const std::string& path) {
    for (size_t i = path.size(); i > 0; --i)
        if (is_separator(path[i - 1])) return path.substr(i);
    return path;
}

size_t strip_trailing_zeros(char* text) {
    size_t n = std::strlen(text);
    const char* point = std::strchr(text, '.');
    if (!point) return n;
    size_t p = size_t(point - text);
    while (n > p + 1 && text[n - 1] == '0') --n;
    if (n == p + 1) n = p;  // nothing left after the point
    text[n] = '\0';
    return n;
}

size_t strip_trailing_zeros(std::string& text) {
    size_t n = strip_trailing_zeros(text.data());
    text.resize(n);
    return n;
}

LocalTime local_time_now() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int make_unique_signal_file_name(std::string& name, const LocalTime& now, const FileExistsFn& exists) {
    const std::string dir = path_directory_part(name);
    int minute = now.minute, second = now.second;
    for (int attempt = 0; attempt < 20; ++attempt) {
        char file[64];
        std::snprintf(file, sizeof file, "%.4d-%.2d-%.2d %.2d.%.2d.%.2d.sps", now.year, now.month, now.day,
                      now.hour, minute, second);
        name = dir + file;
        if (!exists(name)) return 1;
        if (++second > 59) {
            second = 0;
            ++minute;
        }
    }
    return 0;
}

int make_unique_signal_file_name(std::string& name) {
    return make_unique_signal_file_name(name, local_time_now(),
                                        [](const std::string& p) { return platform::file_exists(p); });
}

int64_t get_file_size64(const std::string& name) {
    struct stat st;
    if (stat(name.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return int64_t(st.st_size);
}

std::string program_directory() { return platform::program_dir(); }

std::string recording_index_name(const std::string& project_path) {
    if (project_path.empty()) return {};
    return project_path.substr(0, project_path.size() - 1) + "I";
}

std::string recording_index_path(const std::string& project_path) {
    const std::string name = recording_index_name(project_path);
    if (name.empty()) return name;
    return platform::find_file_nocase(name).value_or(name);
}

}  // namespace korvex::core
