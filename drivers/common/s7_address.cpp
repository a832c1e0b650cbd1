#include "common/s7_address.h"

#include <korvex/address_record.h>

#include <cstdio>
#include <cstring>

namespace drv::s7 {

namespace {

constexpr uint32_t kMaxNumber = 65535;
constexpr size_t kFieldWidth = 8;     // normal form of non-data-block addresses
constexpr size_t kMaxFieldDigits = 7;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

void set_invalid(char* text) { memcpy(text, "X", 2); }

bool is_db_byte(int code) { return code == kAreaDbByte || code == kAreaDbExtByte; }

bool is_other_db(int code) {
    return (code >= kAreaDbWord && code <= kAreaDbExtWord) || code == kAreaDbExtDword || code == kAreaDbExtReal;
}

// Letters a code's short form carries before its number (area, width and
// the "A" of "MWA"); data-block forms have their own layout.
size_t form_letters(int code) {
    if (code == kAreaTimer || code == kAreaCounter) return 1;
    if (code == kAreaFlagWordA || (code >= kAreaPeriByte && code <= kAreaPeriDword)) return 3;
    if (code >= kAreaDbByte && code <= kAreaS5Periphery) return 0;
    return 2;
}

// A short form whose field holds more than the code's letters ("EBX 5",
// "TW 5") names no address; accepting it would keep the stray letters in
// the normal form and make its bits unreadable. Likewise a letter field that
// merely looks like a data block to the classifier (" DABBMB 0").
bool has_stray_letters(int code, const char* text) {
    const size_t from = form_letters(code);
    if (from == 0) return text_at(text, 0) != 'D' || text_at(text, 1) != 'B';
    for (size_t i = from; i < text_length(text); ++i)
        if (text[i] != ' ' && !is_digit(text[i])) return true;
    return false;
}

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

int compare_numbers(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Reads a data-block or byte number of the data-block form at *pos: blanks
// skipped, at least one digit, at most 65535 (a larger number would not fit
// the 5-character field and would shift every position the classifier reads).
bool read_db_number(const char* text, size_t len, size_t* pos, uint32_t* out) {
    size_t p = *pos;
    while (p < len && text[p] == ' ') ++p;
    uint64_t n = 0;
    size_t digits = 0;
    for (; p < len && is_digit(text[p]); ++p, ++digits) {
        n = n * 10 + static_cast<uint64_t>(text[p] - '0');
        if (n > kMaxNumber) return false;
    }
    if (digits == 0) return false;
    *pos = p;
    *out = static_cast<uint32_t>(n);
    return true;
}

}  // namespace

void normalize_db_address_text(char* text) {
    const size_t len = text_length(text);
    if (len >= kAddressTextSize) return;
    size_t p;
    bool from_digit;
    if (len > 0 && is_digit(text[0])) {
        p = 0;
        from_digit = true;
    } else if (len >= 2 && text[0] == 'D' && text[1] == 'B') {
        p = 2;
        from_digit = false;
    } else {
        return set_invalid(text);
    }
    uint32_t db = 0;
    if (!read_db_number(text, len, &p, &db)) return set_invalid(text);

    while (p < len && !is_upper(text[p])) ++p;
    if (p + 1 >= len || text[p] != 'D' || text[p + 1] != 'B') return set_invalid(text);
    p += 2;

    char width = 'B';
    if (!from_digit) {
        width = p < len ? text[p] : 0;
        if (width == 'X') width = 'B';
        if (width != 'B' && width != 'D' && width != 'G' && width != 'W') return set_invalid(text);
        ++p;
    }
    uint32_t byte_no = 0;
    if (!read_db_number(text, len, &p, &byte_no)) return set_invalid(text);

    char out[32];
    snprintf(out, sizeof out, "DB%5uDB%c%5u", db, width, byte_no);
    memcpy(text, out, strlen(out) + 1);
}

void normalize_address_text(char* text) {
    size_t len = text_length(text);
    if (len >= kAddressTextSize) return;
    size_t i = 0;
    while (i < len && text[i] == ' ') ++i;

    if (i < len && is_digit(text[i])) {
        memmove(text, text + i, len - i + 1);
        return normalize_db_address_text(text);
    }
    if (len > 0 && text[0] == 'D') {
        if (len == 1) text[2] = 0;  // keep the text terminated after the 'B'
        text[1] = 'B';
        return normalize_db_address_text(text);
    }

    char field[kFieldWidth + 1];
    memset(field, ' ', kFieldWidth);
    field[kFieldWidth] = 0;
    for (size_t k = 0; k < kFieldWidth && i < len && is_upper(text[i]); ++k, ++i) field[k] = text[i];
    while (i < len && text[i] == ' ') ++i;

    if (i < len && is_digit(text[i])) {
        size_t start = i;
        while (i < len && is_digit(text[i])) ++i;
        size_t count = i - start;
        if (count > kMaxFieldDigits) {
            // Only leading zeros may be dropped to fit the field: keeping the
            // last 7 digits would turn "T 100000005" into the valid "T 5".
            while (count > 1 && text[start] == '0') ++start, --count;
            if (count > kMaxFieldDigits) return set_invalid(text);
        }
        memcpy(field + kFieldWidth - count, text + start, count);
    }
    memcpy(text, field, kFieldWidth + 1);
}

int classify_operand_area(const char* text) {
    if (!text_terminated(text)) return kAreaInvalid;
    const char c0 = text_at(text, 0), c1 = text_at(text, 1), c2 = text_at(text, 2);
    switch (c0) {
    case 'A': case 'Q':
        if (c1 == ' ' || c1 == 'B') return kAreaOutputByte;
        if (c1 == 'W') return kAreaOutputWord;
        if (c1 == 'D') return kAreaOutputDword;
        return kAreaInvalid;
    case 'E': case 'I':
        if (c1 == ' ' || c1 == 'B') return kAreaInputByte;
        if (c1 == 'W') return kAreaInputWord;
        if (c1 == 'D') return kAreaInputDword;
        return kAreaInvalid;
    case 'M': case 'F':
        if (c1 == ' ' || c1 == 'B') return kAreaFlagByte;
        if (c1 == 'W') return c2 == 'A' ? kAreaFlagWordA : kAreaFlagWord;
        if (c1 == 'D') return kAreaFlagDword;
        if (c1 == 'G') return kAreaFlagReal;
        return kAreaInvalid;
    case 'S':
        if (c1 == ' ' || c1 == 'Y') return kAreaSByte;
        if (c1 == 'W') return kAreaSWord;
        if (c1 == 'D') return kAreaSDword;
        if (c1 == 'G') return kAreaSReal;
        return kAreaInvalid;
    case 'T':
        return kAreaTimer;
    case 'C': case 'Z':
        return kAreaCounter;
    case 'P':
        if (c1 != 'E' && c1 != 'I') return kAreaInvalid;
        if (c2 == ' ' || c2 == 'B') return kAreaPeriByte;
        if (c2 == 'W') return kAreaPeriWord;
        if (c2 == 'D') return kAreaPeriDword;
        return kAreaInvalid;
    default:
        break;
    }
    if (c0 == 'D' || is_digit(c0)) {
        const char w = text_at(text, (c0 == 'D' && c1 == 'B') ? 9 : 5);
        if (w == 'B' || w == 'X') return kAreaDbByte;
        if (w == 'W') return kAreaDbWord;
        if (w == 'D') return kAreaDbDword;
        if (w == 'G') return kAreaDbReal;
    }
    return kAreaInvalid;
}

NumberLimits address_limits(int code) {
    if (code == kAreaTimer || code == kAreaCounter) return {0, 512};
    return {0, kMaxNumber};
}

int check_address(char* text, uint16_t& type_word, uint16_t& marker) {
    const size_t len = text_length(text);
    if (len >= kAddressTextSize) return -1;

    int bit = -1;
    for (size_t i = len; i-- > 1;) {
        if (text[i] != '.') continue;
        const char c = text_at(text, i + 1);
        if (c >= '0' && c <= '7') {
            bit = c - '0';
            break;
        }
        if (c == '8' || c == '9') return -1;  // not a bit; taking the byte alone would be a wrong address
    }

    for (size_t i = 0; i < len; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    normalize_address_text(text);

    const int code = classify_operand_area(text);
    if (code < 0 || code >= kAreaCount) return -1;
    apply_area(code, text, type_word);
    const char first = text_at(text, 0);
    marker = (is_digit(first) || (first != 0 && strchr("ACDEFIMPQSTZ", first))) ? 7 : 0;

    if (has_stray_letters(code, text)) return -1;
    // A bit of a word, a timer or a data-block dword is no address.
    if (bit >= 0 && split_count(code) == 0) return -1;
    const NumberLimits lim = address_limits(code);
    return check_address_number(text, lim.min, lim.max) ? bit + 1 : -1;
}

int split_address(const char* text, uint16_t type_word) {
    if (type_word & 0x0002) return 0;  // a bit has no bits of its own
    return split_count(classify_operand_area(text));
}

int get_split_address(const char* byte_text, int bit, char* out_text, uint16_t& out_type_word, uint16_t& out_marker) {
    const size_t len = text_length(byte_text);
    if (len >= kAddressTextSize) return -1;
    const int code = classify_operand_area(byte_text);
    const uint16_t type_word = split_type_word(code);
    if (type_word == 0) return 0;
    if (bit < 0 || bit > 7) return -1;

    char buf[kAddressTextSize];
    const char bit_char = static_cast<char>('0' + bit);
    if (code == kAreaDbByte || code == kAreaDbExtByte) {
        for (size_t i = 0; i < 15; ++i) buf[i] = i < len ? byte_text[i] : ' ';
        buf[9] = 'X';
        buf[15] = '.';
        buf[16] = bit_char;
        buf[17] = 0;
    } else if (code == kAreaPeriByte) {
        if (len + 2 >= kAddressTextSize) return -1;
        memcpy(buf, byte_text, len);
        buf[len] = '.';
        buf[len + 1] = bit_char;
        buf[len + 2] = 0;
    } else {
        buf[0] = byte_text[0];
        buf[1] = ' ';
        for (size_t i = 2; i < 8; ++i) buf[i] = i < len ? byte_text[i] : ' ';
        buf[8] = '.';
        buf[9] = bit_char;
        buf[10] = 0;
    }
    memcpy(out_text, buf, strlen(buf) + 1);
    out_type_word = type_word;
    out_marker = 6;
    return 0;
}

int compare_address_texts(const char* a, const char* b) {
    const int ca = classify_operand_area(a), cb = classify_operand_area(b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (is_db_byte(ca)) {
        const int by_number = compare_numbers(number_at(a, 2), number_at(b, 2));
        return by_number != 0 ? by_number : compare_from(a, b, 6);
    }
    if (is_other_db(ca)) return compare_from(a, b, 0);
    return compare_from(a, b, 1);  // the width letter, then the rest
}

int compare_address_fields(const char* a, uint16_t type_a, const char* b, uint16_t type_b) {
    const int ca = classify_operand_area(a), cb = classify_operand_area(b);
    if (ca != cb) return ca < cb ? -1 : 1;
    const bool same_width = ((type_a & 0xFF) >> 1) == ((type_b & 0xFF) >> 1);
    if (is_db_byte(ca)) {
        const int by_number = compare_numbers(number_at(a, 2), number_at(b, 2));
        if (by_number != 0) return by_number;
        return compare_from(a, b, same_width ? 6 : 10);
    }
    return compare_from(a, b, same_width ? 0 : 2);
}

// --- AddressRecord services ----------------------------------------------

int adr_check(AddressRecord* record, int) {
    if (!record) return -1;
    return check_address(record->address, record->type, record->marker);
}

int adr_compare(const AddressRecord* a, const AddressRecord* b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    return sign(compare_address_texts(a->address, b->address));
}

int adr_get_split(const AddressRecord* byte, int bit, AddressRecord* out) {
    if (!byte || !out) return -1;
    return get_split_address(byte->address, bit, out->address, out->type, out->marker);
}

int adr_split(const AddressRecord* record) { return record ? split_address(record->address, record->type) : 0; }

int next_adr(const AddressRecord* in, AddressRecord* out) {
    if (!in || !out) return -1;
    return next_address_text(in->address, in->type, out->address);
}

int addr_query_size_add(const AddressRecord* record) { return record ? query_size_add(record->type) : 0; }

int classify_operand_area(const AddressRecord* record) {
    return record ? classify_operand_area(record->address) : kAreaInvalid;
}

int compare_adr_records(const void* pa, const void* pb) {
    const AddressRecord* a = *static_cast<const AddressRecord* const*>(pa);
    const AddressRecord* b = *static_cast<const AddressRecord* const*>(pb);
    return compare_address_fields(a->address, a->type, b->address, b->type);
}

int check_record(AddressRecord* record) { return adr_check(record, 0); }

int classify_text(const char* text) { return classify_operand_area(text); }

// --- scan structure ---------------------------------------------------------

namespace {

constexpr size_t kDbFormLength = 15;  // "DB%5uDB%c%5u"

// Normalises a text and puts back the bit suffix it had (".n"); a
// data-block bit keeps its 'X', which the data-block normaliser would read
// as 'B'.
void normalize_keeping_bit(char* text) {
    const size_t len = text_length(text);
    if (len < 2 || len >= kAddressTextSize) return normalize_address_text(text);
    const char suffix[3] = {text[len - 2], text[len - 1], 0};
    normalize_address_text(text);
    const size_t n = text_length(text);
    if (n + 2 >= kAddressTextSize) return;
    if (n == kDbFormLength && text[0] == 'D' && text[8] == 'B') text[9] = 'X';
    memcpy(text + n, suffix, 3);
}

// Older spellings of a data-block bit ("DB 10 DX ...") are brought to the
// data-block form with an 'X' width letter before the final normalisation.
void convert_older_db_bit(char* text) {
    size_t len = text_length(text);
    if (len < 4 || len + 1 >= kAddressTextSize || text[3] != 'D') return;
    memmove(text + 4, text + 3, len - 3 + 1);
    text[3] = ' ';
    ++len;
    if (text_at(text, 4) != 'D' || len < 12) return;
    const char kept[3] = {text[10], text[11], 0};
    normalize_address_text(text);
    const size_t n = text_length(text);
    if (n < 9 || n + 2 >= kAddressTextSize) return;
    text[8] = 'X';
    memcpy(text + n, kept, 3);
}

uint16_t number_from(const char* text, size_t pos) {
    const uint32_t n = number_at(text, pos);
    return static_cast<uint16_t>(n > kMaxNumber ? kMaxNumber : n);
}

}  // namespace

void normalize_for_scan(AddressRecord* record) {
    char* text = record->address;
    if (!text_terminated(text)) return;
    if (record->type & kAddrTypeBit) {
        convert_older_db_bit(text);
        normalize_keeping_bit(text);
    } else {
        normalize_address_text(text);
    }
}

int scan_entries(const AddressRecord* record, int code, ScanListEntry* out, int room, int* extra_bits) {
    if (room < 1) return -1;
    const char* t = record->address;
    ScanListEntry e{};
    switch (code) {
    case kAreaOutputByte: case kAreaOutputWord: case kAreaOutputDword:
        e = {'A', text_at(t, 1), 0, number_from(t, 2)};
        break;
    case kAreaInputByte: case kAreaInputWord: case kAreaInputDword:
        e = {'E', text_at(t, 1), 0, number_from(t, 2)};
        break;
    case kAreaFlagByte: case kAreaFlagWord: case kAreaFlagDword: case kAreaFlagReal:
        e = {'M', text_at(t, 1), 0, number_from(t, 2)};
        break;
    case kAreaFlagWordA:
        // The scan list has no form of its own for "MWA": read as a flag word.
        e = {'M', 'W', 0, number_from(t, 3)};
        break;
    case kAreaSByte: case kAreaSWord: case kAreaSDword: case kAreaSReal:
        // S-area addresses are read as what they are rather than left as a
        // hole, which the read function would take for the end of the list.
        e = {'S', text_at(t, 1) == 'Y' ? 'B' : text_at(t, 1), 0, number_from(t, 2)};
        break;
    case kAreaTimer:
        e = {'T', 'W', 0, number_from(t, 3)};
        break;
    case kAreaCounter:
        e = {'Z', 'W', 0, number_from(t, 3)};
        break;
    case kAreaDbByte:
        e = {'D', 'B', number_from(t, 2), number_from(t, 10)};
        *extra_bits += 8;
        break;
    case kAreaDbWord: case kAreaDbDword: case kAreaDbReal:
        e = {'D', text_at(t, 9), number_from(t, 2), number_from(t, 10)};
        break;
    case kAreaPeriByte: case kAreaPeriWord: case kAreaPeriDword:
        e = {'P', text_at(t, 2), 0, number_from(t, 3)};
        break;
    default:
        return -1;  // not an S7 address: the list cannot be read
    }
    *out = e;
    return 1;
}

}  // namespace drv::s7
