#include "analysis/import/row_encoder.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace korvex::analysis {

namespace {

int bytes_of_width(uint8_t width) {
    switch (width) {
    case 4: return 1;
    case 8: return 2;
    case 16:
    case 32: return 4;
    default: return 0;
    }
}

bool fits(int32_t offset, int bytes, size_t size) {
    return offset >= 0 && bytes > 0 && size_t(offset) + size_t(bytes) <= size;
}

void store_le(uint8_t* at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = uint8_t(v >> (8 * i));
}

// Only blanks and tabs, or nothing. A plain loop: the field is short and
// usually starts with a digit.
bool row_field_is_blank(std::string_view field) {
    for (const char c : field)
        if (c != ' ' && c != '\t') return false;
    return true;
}

}  // namespace

uint64_t register_bits_of(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775808.0) return uint64_t(INT64_MAX);
    if (value <= -9223372036854775808.0) return uint64_t(INT64_MIN);
    return uint64_t(int64_t(value));
}

uint32_t real_bits_of(double value) {
    float f;
    if (value > double(FLT_MAX))
        f = std::numeric_limits<float>::infinity();
    else if (value < -double(FLT_MAX))
        f = -std::numeric_limits<float>::infinity();
    else
        f = float(value);
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return bits;
}

bool encode_row(const std::vector<std::string_view>& fields, const std::vector<RowValueSlot>& slots,
                const RowFieldParser& parse, uint8_t* data, size_t size, const uint8_t* previous, int* failed_slot) {
    if (size && !previous) std::memset(data, 0, size);
    if (size && previous && previous != data) std::memmove(data, previous, size);
    for (const RowValueSlot& s : slots) {
        const auto fail = [&] {
            if (failed_slot) *failed_slot = int(&s - slots.data());
            return false;
        };
        if (s.column < 0 || size_t(s.column) >= fields.size()) return fail();
        const std::string_view field = fields[size_t(s.column)];
        if (previous && row_field_is_blank(field)) continue;
        double value = 0;
        if (parse(s, field, &value) != 0) return fail();
        if (s.format == 1) {
            if (!fits(s.offset, 1, size)) continue;
            const uint8_t low = uint8_t(register_bits_of(value));
            if (s.bit >= 0 && s.bit < 8)
                data[s.offset] = uint8_t((data[s.offset] & ~(1u << s.bit)) | uint8_t(low << s.bit));
            else if (s.bit < 0)
                data[s.offset] = low;
            continue;
        }
        const int bytes = bytes_of_width(uint8_t(s.width & 0xFE));
        if (!fits(s.offset, bytes, size)) continue;
        store_le(data + s.offset, (s.width & 0xFE) == 32 ? real_bits_of(value) : register_bits_of(value), bytes);
    }
    return true;
}

}  // namespace korvex::analysis
