#include "analysis/export/export_numbers.h"

#include <charconv>
#include <algorithm>
#include <cmath>
#include <string_view>
#include <cstdio>

namespace korvex::analysis {

void append_decimal(std::string& out, int64_t value) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
}

void append_zero_padded(std::string& out, int64_t value, int width) {
    // The clock and date fields of every row: a value that fills its width
    // exactly is written digit by digit, without a conversion's length.
    static constexpr int64_t kLimit[] = {1, 10, 100, 1000, 10000, 100000};
    if (width >= 1 && width <= 5 && value >= 0 && value < kLimit[width]) {
        char digits[5];
        for (int i = width - 1; i >= 0; --i, value /= 10) digits[i] = char('0' + value % 10);
        out.append(digits, size_t(width));
        return;
    }
    char digits[24];
    // The magnitude as unsigned, so the lowest value has one too.
    const uint64_t magnitude = value < 0 ? 0 - uint64_t(value) : uint64_t(value);
    const auto r = std::to_chars(digits, digits + sizeof digits, magnitude);
    const int length = int(r.ptr - digits) + (value < 0 ? 1 : 0);
    if (value < 0) out += '-';
    if (length < width) out.append(size_t(width - length), '0');
    out.append(digits, r.ptr);
}

void append_fixed(std::string& out, double value, int decimals) {
    if (!std::isfinite(value)) {
        char text[8];
        const int n = std::snprintf(text, sizeof text, "%.*f", decimals, value);
        out.append(text, size_t(n));
        return;
    }
    // 309 digits before the point at most, 30 after, a sign and the point.
    char text[352];
    const auto r = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    out.append(text, r.ptr);
}

int fraction_decimals(double value, bool single) {
    if (!std::isfinite(value) || value == std::trunc(value)) return 0;
    char text[64];
    const auto r = single ? std::to_chars(text, text + sizeof text, float(value), std::chars_format::scientific)
                          : std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, 11);
    const std::string_view t(text, size_t(r.ptr - text));
    const size_t e = t.find('e');
    if (e == std::string_view::npos) return 0;
    const size_t point = t.find('.');
    size_t last = e;  // one past the mantissa's last non-zero digit
    while (point != std::string_view::npos && last > point + 1 && t[last - 1] == '0') --last;
    const int mantissa = point == std::string_view::npos || last <= point + 1 ? 0 : int(last - point - 1);
    int exponent = 0;
    std::from_chars(t.data() + e + 1 + (t[e + 1] == '+' ? 1 : 0), t.data() + t.size(), exponent);
    return std::clamp(mantissa - exponent, 0, 30);
}

}  // namespace korvex::analysis
