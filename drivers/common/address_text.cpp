#include "common/address_text.h"

#include <cstdio>
#include <cstring>

namespace drv {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

struct AreaRow {
    uint16_t type_word;
    int8_t force_pos;   // position of a forced character, -1 none
    char force_char;
    bool g_to_d;        // every 'G' of the text becomes 'D'
};

constexpr AreaRow kAreaRows[kAreaCount] = {
    {0x204, 1, 'B', false},  // 0 output byte
    {0x208, -1, 0, false},   // 1 output word
    {0x210, -1, 0, false},   // 2 output dword
    {0x104, 1, 'B', false},  // 3 input byte
    {0x108, -1, 0, false},   // 4 input word
    {0x110, -1, 0, false},   // 5 input dword
    {0x304, 1, 'B', false},  // 6 flag byte
    {0x308, -1, 0, false},   // 7 flag word
    {0x310, -1, 0, false},   // 8 flag dword
    {0x310, 1, 'D', false},  // 9 flag floating-point
    {0x308, -1, 0, false},   // 10 flag word "MWA"
    {0x304, 1, 'Y', false},  // 11 S byte
    {0x308, -1, 0, false},   // 12 S word
    {0x310, -1, 0, false},   // 13 S dword
    {0x310, 1, 'D', false},  // 14 S floating-point
    {0x508, -1, 0, false},   // 15 timer
    {0x608, -1, 0, false},   // 16 counter
    {0x404, -1, 0, false},   // 17 data-block byte
    {0x408, -1, 0, false},   // 18 data-block word
    {0x410, -1, 0, false},   // 19 data-block dword
    {0x410, -1, 0, true},    // 20 data-block floating-point
    {0x408, -1, 0, false},   // 21
    {0x404, -1, 0, false},   // 22
    {0x410, -1, 0, false},   // 23
    {0x410, -1, 0, true},    // 24
    {0x708, -1, 0, false},   // 25
    {0x704, 2, 'B', false},  // 26 periphery byte
    {0x708, -1, 0, false},   // 27 periphery word
    {0x710, -1, 0, false},   // 28 periphery dword
};

bool valid_code(int code) { return code >= 0 && code < kAreaCount; }

}  // namespace

size_t text_length(const char* text) { return text ? strnlen(text, kAddressTextSize) : kAddressTextSize; }

char text_at(const char* text, size_t pos) { return pos < text_length(text) ? text[pos] : 0; }

uint32_t number_at(const char* text, size_t pos, bool* found) {
    const size_t len = text_length(text);
    while (pos < len && text[pos] == ' ') ++pos;
    uint64_t n = 0;
    bool any = false;
    for (; pos < len && is_digit(text[pos]); ++pos) {
        any = true;
        n = n * 10 + static_cast<uint64_t>(text[pos] - '0');
        if (n > UINT32_MAX) n = UINT32_MAX;
    }
    if (found) *found = any;
    return static_cast<uint32_t>(n);
}

DigitRun trailing_digits(const char* text) {
    const size_t len = text_length(text);
    size_t start = len;
    while (start > 0 && is_digit(text[start - 1])) --start;
    return {start, len - start};
}

uint16_t area_type_word(int code) { return valid_code(code) ? kAreaRows[code].type_word : 0; }

void apply_area(int code, char* text, uint16_t& type_word) {
    if (!valid_code(code)) return;
    const AreaRow& row = kAreaRows[code];
    type_word = row.type_word;
    const size_t len = text_length(text);
    if (row.force_pos >= 0 && static_cast<size_t>(row.force_pos) < len) text[row.force_pos] = row.force_char;
    if (row.g_to_d)
        for (size_t i = 0; i < len; ++i)
            if (text[i] == 'G') text[i] = 'D';
}

bool check_address_number(const char* text, uint32_t min, uint32_t max) {
    if (!text_terminated(text)) return false;
    const DigitRun run = trailing_digits(text);
    if (run.length == 0) return false;
    const size_t take = run.length > 9 ? 9 : run.length;
    uint32_t n = 0;
    for (size_t i = run.start + run.length - take; i < run.start + run.length; ++i) n = n * 10 + static_cast<uint32_t>(text[i] - '0');
    return n >= min && n <= max;
}

int split_count(int code) {
    switch (code) {
    case kAreaOutputByte: case kAreaInputByte: case kAreaFlagByte: case kAreaSByte:
    case kAreaDbByte: case kAreaDbExtByte: case kAreaPeriByte:
        return 8;
    default:
        return 0;
    }
}

uint16_t split_type_word(int code) {
    switch (code) {
    case kAreaOutputByte: return 0x202;
    case kAreaInputByte: return 0x102;
    case kAreaFlagByte: case kAreaSByte: return 0x302;
    case kAreaDbByte: case kAreaDbExtByte: return 0x402;
    case kAreaPeriByte: return 0x702;
    default: return 0;
    }
}

int next_address_text(const char* in_text, uint16_t in_type_word, char* out_text) {
    if (!text_terminated(in_text)) return -1;
    const DigitRun run = trailing_digits(in_text);
    if (run.length == 0) return -1;

    char buf[kAddressTextSize];
    const size_t len = text_length(in_text);
    memcpy(buf, in_text, len + 1);

    if (in_type_word & 0x0002) {
        // A bit steps to the next bit, bit 7 to bit 0 of the next byte:
        // stepping the bit digit like a number would give ".11".
        if (run.length != 1 || run.start < 2 || buf[run.start - 1] != '.' || buf[run.start] > '7') return -1;
        const size_t dot = run.start - 1;
        buf[dot] = 0;
        const DigitRun byte_run = trailing_digits(buf);
        if (byte_run.length == 0) return -1;
        const uint32_t byte_no = number_at(buf, byte_run.start);
        int bit = buf[run.start] - '0' + 1;
        uint32_t next_byte = byte_no;
        if (bit > 7) {
            if (byte_no >= 65535) {
                bit = 7;  // the last bit of the last byte has no successor
            } else {
                bit = 0;
                next_byte = byte_no + 1;
            }
        }
        char tail[16];
        const int n = snprintf(tail, sizeof tail, "%u.%d", next_byte, bit);
        if (byte_run.start + static_cast<size_t>(n) >= kAddressTextSize) return -1;
        memcpy(buf + byte_run.start, tail, static_cast<size_t>(n) + 1);
    } else {
        uint32_t step = 4;
        const unsigned area = in_type_word >> 8;
        if (in_type_word & 0x0004) step = 1;
        else if (area == 5 || area == 6 || area == 7) step = 1;
        else if (in_type_word & 0x0008) step = 2;
        uint64_t value = static_cast<uint64_t>(number_at(buf, run.start)) + step;
        if (value > 65535) value = 65535;
        char digits[16];
        const int n = snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(value));
        if (run.start + static_cast<size_t>(n) >= kAddressTextSize) return -1;
        memcpy(buf + run.start, digits, static_cast<size_t>(n) + 1);
    }
    memcpy(out_text, buf, text_length(buf) + 1);
    return 0;
}

int query_size_add(uint16_t type_word) { return (type_word & 0x0002) ? -1 : 0; }

int compare_from(const char* a, const char* b, size_t pos) {
    const size_t la = text_length(a), lb = text_length(b);
    const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
    for (size_t i = pos;; ++i) {
        const unsigned ca = i < la ? pa[i] : 0;
        const unsigned cb = i < lb ? pb[i] : 0;
        if (ca != cb) return ca < cb ? -1 : 1;
        if (ca == 0) return 0;
    }
}

}  // namespace drv
