#pragma once
// One row of a text table as the scan data of a channel: each signal
// column's value at the offset the driver's scan layout gives it, the way a
// driver's scan would carry it. No dependency on the recording core, so the
// fuzz target drives it with fields of its own.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <functional>
#include <string_view>
#include <vector>

namespace korvex::analysis {

// Where one signal column's value goes.
struct RowValueSlot {
    int32_t column = 0;      // field index in the line
    uint16_t format = 0;     // the signal's format id; 1 is bool
    uint8_t width = 0;       // low byte of the type word: 2 bit, 4 byte, 8 word, 16 dword, 32 REAL, + 1 signed
    int32_t offset = -1;     // value offset in the scan data; -1 when the signal has none
    int32_t bit = -1;        // bit inside its byte, -1 for none
};

// Reads a slot's field into a number: 0, or non-zero when the field is no
// value of the signal's format.
using RowFieldParser = std::function<int(const RowValueSlot& slot, std::string_view field, double* value)>;

// Why a row was not encoded.
enum class RowRefusal : uint8_t {
    kUnreadable,    // the field is missing or no value of the format
    kBeyondFormat,  // the value lies outside what its signal holds
};

// Zeroes `data` and writes every slot's value: a bool into its bit (OR-ed,
// bits share their byte) or as a byte, integers truncated toward zero, REAL
// as a float, all little-endian. A value whose place lies outside the data
// is left out. False when a field is missing or unreadable, or its value
// does not fit its signal (register_holds), with *failed_slot (when given)
// the index of that slot and *why (when given) the reason.
// With `previous` (the row before; may be `data` itself) the data start as
// that row, and an empty field records nothing new for its signal.
bool encode_row(const std::vector<std::string_view>& fields, const std::vector<RowValueSlot>& slots,
                const RowFieldParser& parse, uint8_t* data, size_t size, const uint8_t* previous = nullptr,
                int* failed_slot = nullptr, RowRefusal* why = nullptr);

// A number as the integer whose low bytes a register stores: truncated
// toward zero, NaN as 0, beyond the 64-bit range saturated.
inline uint64_t register_bits_of(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9223372036854775808.0) return uint64_t(INT64_MAX);
    if (value <= -9223372036854775808.0) return uint64_t(INT64_MIN);
    return uint64_t(int64_t(value));
}

// A number as a REAL's bits; beyond the float range it becomes an infinity.
inline uint32_t real_bits_of(double value) {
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

namespace row_encoder_detail {

inline int bytes_of_width(uint8_t width) {
    switch (width) {
    case 4: return 1;
    case 8: return 2;
    case 16:
    case 32: return 4;
    default: return 0;
    }
}

}  // namespace row_encoder_detail

// Whether a register of this width (the type word's low byte, bit 0 signed)
// holds the number as written: its integer part within the signed or
// unsigned range, a REAL's within the float range. Stored anyway, the low
// bytes would show another number.
inline bool register_holds(double value, uint8_t width) {
    const int bytes = row_encoder_detail::bytes_of_width(uint8_t(width & 0xFE));
    if (bytes == 0) return true;
    if ((width & 0xFE) == 32) return !std::isfinite(value) || std::fabs(value) <= double(FLT_MAX);
    // Truncated toward zero, the value lies in [low, high) exactly when it
    // lies in (low - 1, high): two comparisons on every imported value, and
    // a NaN fails both.
    const double span = double(uint64_t(1) << (8 * bytes));
    return (width & 1) ? value > -span / 2 - 1 && value < span / 2 : value > -1 && value < span;
}

namespace row_encoder_detail {

inline bool fits(int32_t offset, int bytes, size_t size) {
    return offset >= 0 && bytes > 0 && size_t(offset) + size_t(bytes) <= size;
}

inline void store_le(uint8_t* at, uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = uint8_t(v >> (8 * i));
}

// Only blanks and tabs, or nothing. A plain loop: the field is short and
// usually starts with a digit.
inline bool row_field_is_blank(std::string_view field) {
    for (const char c : field)
        if (c != ' ' && c != '\t') return false;
    return true;
}

}  // namespace row_encoder_detail

// encode_row with the parser called directly: the import's row loop, where a
// call through a std::function for each field costs about as much as the
// field's own work.
template <class Parse>
bool encode_row_with(const std::vector<std::string_view>& fields, const std::vector<RowValueSlot>& slots, Parse&& parse,
                     uint8_t* data, size_t size, const uint8_t* previous = nullptr, int* failed_slot = nullptr,
                     RowRefusal* why = nullptr) {
    using namespace row_encoder_detail;
    if (size && !previous) std::memset(data, 0, size);
    if (size && previous && previous != data) std::memmove(data, previous, size);
    for (const RowValueSlot& s : slots) {
        const auto fail = [&](RowRefusal reason) {
            if (failed_slot) *failed_slot = int(&s - slots.data());
            if (why) *why = reason;
            return false;
        };
        if (s.column < 0 || size_t(s.column) >= fields.size()) return fail(RowRefusal::kUnreadable);
        const std::string_view field = fields[size_t(s.column)];
        if (previous && row_field_is_blank(field)) continue;
        double value = 0;
        if (parse(s, field, &value) != 0) return fail(RowRefusal::kUnreadable);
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
        if (!register_holds(value, s.width)) return fail(RowRefusal::kBeyondFormat);
        store_le(data + s.offset, (s.width & 0xFE) == 32 ? real_bits_of(value) : register_bits_of(value), bytes);
    }
    return true;
}

}  // namespace korvex::analysis
