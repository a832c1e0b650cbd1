#include "s5/s5_address.h"

#include "common/s7_address.h"

#include <korvex/address_record.h>

#include <cstring>

namespace drv::s5 {

namespace {

constexpr size_t kFieldWidth = 8;
constexpr size_t kDbNumberDigits = 3;
constexpr size_t kDbLetterPos = 3;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

void set_invalid(char* text) { memcpy(text, "X", 2); }

bool is_db_byte(int code) { return code == kAreaDbByte || code == kAreaDbExtByte; }
bool is_db_code(int code) { return code >= kAreaDbByte && code <= kAreaDbExtReal; }
bool is_s_area(int code) { return code >= kAreaSByte && code <= kAreaSReal; }

int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
int compare_numbers(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Reads the digit run at *pos without its leading zeros (one zero stays for
// the number 0). Leading zeros carry nothing, and keeping them would let a
// byte «EB   001» sort away from its bit «E      1.3», which the scan layout
// relies on finding right behind it.
struct Digits {
    size_t start = 0;
    size_t count = 0;
};
Digits read_digits(const char* text, size_t len, size_t* pos) {
    size_t p = *pos;
    const size_t begin = p;
    while (p < len && is_digit(text[p])) ++p;
    *pos = p;
    Digits d{begin, p - begin};
    while (d.count > 1 && text[d.start] == '0') ++d.start, --d.count;
    return d;
}

// Letters a short form carries before its number; a field with more (a
// stray «EBX 5») names no address.
size_t form_letters(int code) {
    if (code == kAreaTimer || code == kAreaCounter) return 1;
    if (code == kAreaFlagWordA) return 3;
    return 2;
}

bool well_formed(int code, const char* text) {
    const size_t len = text_length(text);
    if (is_db_code(code)) {
        // «10 DW  5»: the block number, a blank, two letters, the number.
        const char c3 = text_at(text, kDbLetterPos);
        if (c3 != 'D' && c3 != 'X') return false;
        for (size_t i = kDbLetterPos + 2; i < len; ++i)
            if (text[i] != ' ' && !is_digit(text[i])) return false;
        return true;
    }
    if (code == kAreaS5Periphery) {
        const char c1 = text_at(text, 1);
        if (c1 != ' ' && c1 != 'W') return false;
    }
    for (size_t i = form_letters(code); i < len; ++i)
        if (text[i] != ' ' && !is_digit(text[i])) return false;
    return true;
}

}  // namespace

void normalize_address_text(char* text) {
    const size_t len = text_length(text);
    if (len >= kAddressTextSize) return;
    size_t i = 0;
    while (i < len && text[i] == ' ') ++i;

    char field[kFieldWidth + 1];
    memset(field, ' ', kFieldWidth);
    field[kFieldWidth] = 0;
    size_t letters_end;
    if (i < len && is_digit(text[i])) {
        const Digits db = read_digits(text, len, &i);
        if (db.count > kDbNumberDigits) return set_invalid(text);
        memcpy(field, text + db.start, db.count);
        while (i < len && text[i] == ' ') ++i;
        size_t k = kDbLetterPos;
        for (; k < kFieldWidth && i < len && is_upper(text[i]); ++k, ++i) field[k] = text[i];
        letters_end = k;
    } else {
        size_t k = 0;
        for (; k < kFieldWidth && i < len && is_upper(text[i]); ++k, ++i) field[k] = text[i];
        letters_end = k > 0 ? k : 1;
    }
    while (i < len && text[i] == ' ') ++i;
    if (i < len && is_digit(text[i])) {
        const Digits num = read_digits(text, len, &i);
        // The number must not overwrite the letters: «MWA 000005» would
        // otherwise become the flag word «MW000005».
        if (num.count > kFieldWidth - letters_end) return set_invalid(text);
        memcpy(field + kFieldWidth - num.count, text + num.start, num.count);
    }
    memcpy(text, field, kFieldWidth + 1);
}

int classify_operand_area(const char* text) {
    if (!text_terminated(text)) return kAreaInvalid;
    const char c0 = text_at(text, 0);
    // Inputs, outputs, flags, the S area, timers and counters read as in S7.
    if (c0 != 0 && strchr("AQEIMFSTCZ", c0)) return s7::classify_operand_area(text);
    if (c0 == 'P') return kAreaS5Periphery;
    if (!is_digit(c0)) return kAreaInvalid;
    const bool extended = text_at(text, 3) == 'X';
    switch (text_at(text, 4)) {
    case 'D': return extended ? kAreaDbExtDword : kAreaDbDword;
    case 'G': return extended ? kAreaDbExtReal : kAreaDbReal;
    case 'L': case 'R': return extended ? kAreaDbExtByte : kAreaDbByte;
    case 'W': return kAreaDbWord;
    case 'X': return kAreaDbExtWord;
    default: return kAreaInvalid;
    }
}

NumberLimits address_limits(int code) {
    if (code == kAreaSByte) return {0, 4095};
    if (code == kAreaSWord) return {0, 4094};
    return {0, 256};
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
        if (c == '8' || c == '9') return -1;  // no bit, and the byte alone would be another address
    }

    for (size_t i = 0; i < len; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
    normalize_address_text(text);

    const int code = classify_operand_area(text);
    if (code < 0 || code >= kAreaCount) return -1;
    apply_area(code, text, type_word);
    const char first = text_at(text, 0);
    marker = (is_digit(first) || (first != 0 && strchr("ACEFIMPQSTZ", first))) ? 7 : 0;

    if (!well_formed(code, text)) return -1;
    if (bit >= 0 && split_count(code) == 0) return -1;  // a bit of a word or timer is no address
    const NumberLimits lim = address_limits(code);
    return check_address_number(text, lim.min, lim.max) ? bit + 1 : -1;
}

int split_address(const char* text, uint16_t type_word) {
    if (type_word & kAddrTypeBit) return 0;
    return split_count(classify_operand_area(text));
}

int get_split_address(const char* byte_text, int bit, char* out_text, uint16_t& out_type_word, uint16_t& out_marker) {
    const size_t len = text_length(byte_text);
    if (len >= kAddressTextSize) return -1;
    const int code = classify_operand_area(byte_text);
    const uint16_t type_word = split_type_word(code);
    if (type_word == 0) return 0;
    if (bit < 0 || bit > 7) return -1;

    char buf[kFieldWidth + 3];
    for (size_t i = 0; i < kFieldWidth; ++i) buf[i] = i < len ? byte_text[i] : ' ';
    if (!is_db_byte(code)) buf[1] = ' ';
    buf[8] = '.';
    buf[9] = static_cast<char>('0' + bit);
    buf[10] = 0;
    memcpy(out_text, buf, sizeof buf);
    out_type_word = type_word;
    out_marker = 6;
    return 0;
}

int compare_address_texts(const char* a, const char* b) {
    const int ca = classify_operand_area(a), cb = classify_operand_area(b);
    if (ca != cb) return ca < cb ? -1 : 1;
    if (is_db_byte(ca)) {
        const int by_number = compare_numbers(number_at(a, 0), number_at(b, 0));
        return by_number != 0 ? by_number : compare_from(a, b, 4);
    }
    if (is_db_code(ca)) return compare_from(a, b, 0);
    const unsigned char wa = static_cast<unsigned char>(text_at(a, 1));
    const unsigned char wb = static_cast<unsigned char>(text_at(b, 1));
    if (wa != wb) return wa < wb ? -1 : 1;
    return compare_from(a, b, is_s_area(ca) ? 2 : 3);
}

int compare_address_fields(const char* a, uint16_t type_a, const char* b, uint16_t type_b) {
    const int ca = classify_operand_area(a), cb = classify_operand_area(b);
    if (ca != cb) return ca < cb ? -1 : 1;
    const bool same_width = ((type_a & 0xFF) >> 1) == ((type_b & 0xFF) >> 1);
    if (is_db_byte(ca)) {
        const int by_number = compare_numbers(number_at(a, 0), number_at(b, 0));
        return by_number != 0 ? by_number : compare_from(a, b, 4);
    }
    if (same_width) return compare_from(a, b, 0);
    return compare_from(a, b, is_s_area(ca) ? 2 : 3);
}

int query_size_add(uint16_t type_word) {
    if (type_word & kAddrTypeBit) return -1;
    const unsigned area = type_word >> 8;
    const bool dword = type_word & kAddrTypeDword;
    if (area == 1 || area == 2) {
        if (dword) return 3;
        return (type_word & kAddrTypeWord) ? 1 : 0;
    }
    return (dword || (type_word & kAddrTypeFloat)) ? 1 : 0;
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

int addr_query_size_add(const AddressRecord* record) { return record ? query_size_add(record->type) : 0; }

int compare_adr_records(const void* pa, const void* pb) {
    const AddressRecord* a = *static_cast<const AddressRecord* const*>(pa);
    const AddressRecord* b = *static_cast<const AddressRecord* const*>(pb);
    return compare_address_fields(a->address, a->type, b->address, b->type);
}

}  // namespace drv::s5
