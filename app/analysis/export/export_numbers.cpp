#include "analysis/export/export_numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace korvex::analysis {

void append_decimal(std::string& out, int64_t value) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, r.ptr);
}

void append_zero_padded(std::string& out, int64_t value, int width) {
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

}  // namespace korvex::analysis
