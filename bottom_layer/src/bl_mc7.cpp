#include "bl_mc7.h"

#include <cctype>
#include <cstring>

#include "korvex/address_record.h"

namespace dunmere {

void CodeBuffer::put(std::initializer_list<uint8_t> bytes) {
    if (overflow_ || length_ + int(bytes.size()) > kMc7BufferSize) {
        overflow_ = true;
        return;
    }
    for (uint8_t b : bytes) bytes_[length_++] = b;
}

void CodeBuffer::put_byte(uint8_t b) { put({b}); }

void CodeBuffer::put_word(int x) { put({uint8_t((x >> 8) & 0xFF), uint8_t(x & 0xFF)}); }

namespace mc7 {
namespace {
void op_word(CodeBuffer& c, uint8_t a, uint8_t b, int x) {
    c.put({a, b});
    c.put_word(x);
}
}  // namespace

void load_db_byte(CodeBuffer& c, int x) { op_word(c, 0x7E, 0x41, x); }
void load_db_word(CodeBuffer& c, int x) { op_word(c, 0x7E, 0x42, x); }
void transfer_db_byte(CodeBuffer& c, int x) { op_word(c, 0x7E, 0x45, x); }
void transfer_db_word(CodeBuffer& c, int x) { op_word(c, 0x7E, 0x46, x); }
void load_local_word(CodeBuffer& c, int x) { op_word(c, 0x7E, 0x62, x); }
void load_local_dword(CodeBuffer& c, int x) { op_word(c, 0x7E, 0x63, x); }
void transfer_local_word(CodeBuffer& c, int x) { op_word(c, 0x7E, 0x66, x); }
void load_const(CodeBuffer& c, int x) { op_word(c, 0x30, 0x03, x); }
void load_const_hex(CodeBuffer& c, int x) { op_word(c, 0x30, 0x07, x); }
void load_byte_const(CodeBuffer& c, int x) { c.put({0x28, uint8_t(x)}); }
void shift_left(CodeBuffer& c, int x) { c.put({0x61, uint8_t(x)}); }
void load_address_register(CodeBuffer& c) { c.put({0xFE, 0x04}); }
void load_byte_indirect(CodeBuffer& c) { c.put({0xBE, 0x41, 0x00, 0x00}); }
void load_word_indirect(CodeBuffer& c) { c.put({0xBE, 0x42, 0x00, 0x00}); }
void transfer_byte_indirect(CodeBuffer& c, int x) { op_word(c, 0xBE, 0x45, x); }
void transfer_word_indirect(CodeBuffer& c) { c.put({0xBE, 0x46, 0x00, 0x00}); }
void add(CodeBuffer& c) { c.put({0x79, 0x00}); }
void subtract(CodeBuffer& c) { c.put({0x59, 0x00}); }
void and_word(CodeBuffer& c) { c.put({0x41, 0x00}); }
void or_word(CodeBuffer& c) { c.put({0x49, 0x00}); }
void test_bit(CodeBuffer& c, int byte, int bit) { op_word(c, 0x00, uint8_t(0x40 + bit), byte); }
void test_bit_not(CodeBuffer& c, int byte, int bit) { op_word(c, 0x00, uint8_t(0xC0 + bit), byte); }
void set_bit(CodeBuffer& c, int byte, int bit) { op_word(c, 0x09, uint8_t(0x40 + bit), byte); }
void reset_bit(CodeBuffer& c, int byte, int bit) { op_word(c, 0x09, uint8_t(0xC0 + bit), byte); }
void jump_if(CodeBuffer& c, int distance) { op_word(c, 0xFF, 0xF8, distance); }
void jump(CodeBuffer& c, int distance) { op_word(c, 0x70, 0x0B, distance); }
void block_end_if(CodeBuffer& c) { c.put({0x05, 0x00}); }
void block_end(CodeBuffer& c) { c.put({0x65, 0x00}); }
void block_end_always(CodeBuffer& c) { c.put({0x65, 0x01}); }

void open_db(CodeBuffer& c, int d) {
    if (d < 256) c.put({0x20, uint8_t(d)});
    else op_word(c, 0xFB, 0x78, d);
}

void load_input(CodeBuffer& c, int n, bool word) {
    if (n < 128) c.put({uint8_t(word ? 0x52 : 0x4A), uint8_t(n)});
    else op_word(c, 0x7E, word ? 0x12 : 0x11, n);
}

void load_output(CodeBuffer& c, int n, bool word) {
    if (n < 128) c.put({uint8_t(word ? 0x52 : 0x4A), uint8_t(n + 0x80)});
    else op_word(c, 0x7E, word ? 0x22 : 0x21, n);
}

void load_flag(CodeBuffer& c, int n, bool word) {
    if (n < 256) c.put({uint8_t(word ? 0x12 : 0x0A), uint8_t(n)});
    else op_word(c, 0x7E, word ? 0x32 : 0x31, n);
}

void load_periphery(CodeBuffer& c, int n, bool word) { op_word(c, 0x7E, word ? 0x02 : 0x01, n); }

void load_timer(CodeBuffer& c, int n) {
    if (n < 256) c.put({0x02, uint8_t(n)});
    else op_word(c, 0xFB, 0xE6, n);
}

void load_counter(CodeBuffer& c, int n) {
    if (n < 256) c.put({0x42, uint8_t(n)});
    else op_word(c, 0xFB, 0xF6, n);
}
}  // namespace mc7

int recorded_width(const AddressRecord& r) {
    const unsigned t = r.type & 0xFF;
    if (t & (kAddrTypeFloat | kAddrTypeDword)) return 4;
    if (t & kAddrTypeWord) return 2;
    if (t & kAddrTypeByte) return 1;
    return 0;
}

int recorder_record_size(const AddressRecord* const* list, int n, uint8_t record_format) {
    int a = record_format == 0 ? 1 : 0;
    for (int i = 0; i < n && i < kMaxStoredAddresses; ++i)
        if (list[i]) a += recorded_width(*list[i]);
    return a;
}

int recorded_address_count(const AddressRecord* const* list, int n) {
    int m = 0;
    for (int i = 0; i < n; ++i)
        if (list[i] && recorded_width(*list[i]) > 0) ++m;
    return m;
}

namespace {

int number_at(const char* text, size_t size, size_t pos) {
    while (pos < size && text[pos] == ' ') ++pos;
    int n = 0;
    for (; pos < size && std::isdigit(static_cast<unsigned char>(text[pos])); ++pos) {
        n = n * 10 + (text[pos] - '0');
        if (n > 0xFFFF) return 0xFFFF;
    }
    return n;
}

}  // namespace

ParsedAddress parse_recorder_address(const char* text, size_t size) {
    ParsedAddress p;
    if (!text) return p;
    size = strnlen(text, size);
    if (size == 0) return p;
    const char c = text[0];
    switch (c) {
    case 'E': case 'I': case 'A': case 'Q': case 'F': case 'M':
        p.area = c;
        p.number = number_at(text, size, 2);
        break;
    case 'P': case 'T': case 'C': case 'Z':
        p.area = c;
        p.number = number_at(text, size, 3);
        break;
    case 'D':
        p.area = 'D';
        p.db = number_at(text, size, 2);
        p.number = number_at(text, size, 10);
        break;
    default:
        if (std::isdigit(static_cast<unsigned char>(c))) {
            p.area = 'D';
            p.db = number_at(text, size, 0);
            p.number = number_at(text, size, 6);
        } else {
            p.area = c;  // no load for it
        }
    }
    return p;
}

// ---- the code sequences ---------------------------------------------------

void Mc7Generator::seq(const char* text, int a, int k) {
    const int S = l_.db_size;
    const char* p = text;
    while (*p) {
        if (*p == ' ' || *p == ',') {
            ++p;
        } else if (*p == '[') {
            int value = 0, sign = 1;
            ++p;
            while (*p && *p != ']') {
                if (*p == ' ') { ++p; continue; }
                if (*p == '+' || *p == '-') { sign = *p == '-' ? -1 : 1; ++p; continue; }
                int coeff = 1;
                bool has_num = false;
                if (std::isdigit(static_cast<unsigned char>(*p))) {
                    coeff = 0;
                    has_num = true;
                    while (std::isdigit(static_cast<unsigned char>(*p))) coeff = coeff * 10 + (*p++ - '0');
                }
                int var = 1;
                if (std::strncmp(p, "DB1", 3) == 0) { var = l_.db1; p += 3; }
                else if (std::strncmp(p, "DB2", 3) == 0) { var = l_.db2; p += 3; }
                else if (*p == 'S') { var = S; ++p; }
                else if (*p == 'a') { var = a; ++p; }
                else if (*p == 'k') { var = k; ++p; }
                else if (*p == 'R') { var = l_.repeat_limit; ++p; }
                else if (!has_num) { ++p; continue; }  // stray character
                value += sign * coeff * var;
                sign = 1;
            }
            if (*p == ']') ++p;
            code_.put_word(value);
        } else if (p[0] == 'O' && p[1] == '(') {
            mc7::open_db(code_, p[4] == '1' ? l_.db1 : l_.db2);
            p += 6;
        } else {
            auto hex = [](char h) { return std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (h & ~0x20) - 'A' + 10; };
            code_.put_byte(uint8_t(hex(p[0]) << 4 | hex(p[1])));
            p += 2;
        }
    }
}

void Mc7Generator::emit_prologue() {
    seq("O(DB2), 7E 42 [S-6], 30 03 00 01, 79 00, 7E 46 [S-6], O(DB1), 7E 46 [S-6], 00 40 [S-1], 00 C0 [S-2], "
        "FF F8 00 13, 00 40 [S-1], 00 40 [S-2], 00 41 [S-2], FF F8 00 0B, O(DB2), 00 C0 [S-1], 05 00, "
        "00 40 [S-2], 00 C1 [S-2], 05 00");
}

void Mc7Generator::emit_timestamp_code(int a) {
    ts_start_ = code_.length();
    seq("10 07 41 60 00 0E 30 03 00 00 7E 66 00 0F 38 04 87 00 00 00 7E 67 00 11 FB 74 00 01 70 0B 00 06 "
        "87 00 00 40 87 00 00 78 10 08");
    ts_end_ = code_.length();
    seq("7E 63 00 04, 29 08, FE CC, 68 0E, 7E 66 00 0A, 7E 42 [S-12], 39 A0, FF F8 00 0E, 30 07 EA 60, "
        "7E 42 [S-12], 60 09, 7E 62 00 0A, 60 0D, 7E 66 00 0C, 70 0B 00 09, 7E 62 00 0A, 7E 42 [S-12], 59 00, "
        "7E 66 00 0C, 28 2B, 21 40, FF F8 00 08, 7E 62 00 0C, FE C2, 61 02, 7E 66 00 0C, 7E 42 [S-4], "
        "30 03 [S - 3a - 16], 39 A0, 09 46 [S-2], FB 3C, 28 02, 59 00, 7E 42 [S-10], 21 C0, FF F8 00 DD, "
        "7E 62 00 0C, 7E 42 [S-14], 21 80, 00 C6 [S-2], FF F8 00 BC, 09 C6 [S-2], 7E 62 00 0C, 7E 46 [S-14], "
        "00 C4 [S-2], FF F8 00 40, 09 C4 [S-2], 7E 42 [S-10], 61 03, FE 04, 00 C3 [S-2], FF F8 00 1D, 28 0D, "
        "BE 41 00 00, 49 00, BE 45 00 00, 09 C3 [S-2], 00 C5 [S-2], FF F8 00 24, 28 FE, BE 41 00 00, 41 00, "
        "BE 45 00 00, 7E 41 [S-16], 61 04, BE 45 00 08, 09 43 [S-2], 70 0B 00 15, 00 C5 [S-2], FF F8 00 0A, "
        "28 C0, 7E 41 [S-16], 49 00, BE 45 00 00, 70 0B 00 09, 28 D0, BE 45 00 00, 09 43 [S-2], 70 0B 00 08, "
        "7E 42 [S-10], 28 01, 79 00, 7E 46 [S-10], 28 00, 7E 45 [S-16], 7E 62 00 0A, 7E 46 [S-12], "
        "7E 42 [S-10], 61 03, FE 04, 7E 62 00 0C, 30 03 00 08, 21 40, FF F8 00 32, 00 C3 [S-2], FF F8 00 12, "
        "BE 41 00 00, 28 0F, 49 00, BE 45 00 00, 7E 42 [S-10], 28 01, 79 00, 7E 46 [S-10], FE 02 00 08, "
        "09 C3 [S-2], 7E 62 00 0C, 30 03 00 28, 21 40, FF F8 00 35, 7E 62 00 0C, 30 03 00 28, 59 00, "
        "30 07 1F FF, 41 00, 30 07 A0 00, 49 00, BE 46 00 00, 7E 42 [S-10], 28 02, 79 00, 7E 46 [S-10], "
        "70 0B 00 4A, 00 43 [S-2], FF F8 00 0B, 7E 62 00 0C, 61 04, BE 45 00 00, 09 43 [S-2], 70 0B 00 3D, "
        "BE 41 00 00, 7E 62 00 0C, 49 00, BE 45 00 00, 7E 42 [S-10], 28 01, 79 00, 7E 46 [S-10], 09 C3 [S-2], "
        "70 0B 00 2C, 7E 62 00 0C, 30 03 00 08, 59 00, 30 03 00 80, 49 00, BE 45 00 00, 7E 42 [S-10], 28 01, "
        "79 00, 7E 46 [S-10], 70 0B 00 1A, 7E 41 [S-16], 28 01, 79 00, 7E 45 [S-16], 28 0F, 21 A0, "
        "09 46 [S-2], 00 44 [S-2], 09 45 [S-2], 00 C4 [S-2], 09 44 [S-2], 09 C5 [S-2], 7E 62 00 0A, "
        "7E 46 [S-12]",
        a);
}

void Mc7Generator::value_load(const AddressRecord& r, int offset_add, Variant v) {
    const ParsedAddress p = parse_recorder_address(r.address, sizeof r.address);
    const bool word = v != Variant::kByte;
    const int n = p.number + offset_add;
    switch (p.area) {
    case 'E': case 'I': mc7::load_input(code_, n, word); break;
    case 'A': case 'Q': mc7::load_output(code_, n, word); break;
    case 'F': case 'M': mc7::load_flag(code_, n, word); break;
    case 'P': mc7::load_periphery(code_, n, word); break;
    case 'T':
        if (v == Variant::kWord) mc7::load_timer(code_, n);
        break;
    case 'C': case 'Z':
        if (v == Variant::kWord) mc7::load_counter(code_, n);
        break;
    case 'D':
        mc7::open_db(code_, p.db);
        if (word) mc7::load_db_word(code_, n);
        else mc7::load_db_byte(code_, n);
        // Back to the recorder DB that is active.
        seq("O(DB1), 00 40 [S-1], FF F8 00 03, O(DB2)");
        break;
    default: break;
    }
}

void Mc7Generator::store_code(const AddressRecord& r) {
    auto one = [&](int offset_add, Variant v) {
        const bool word = v != Variant::kByte;
        seq("7E 42 [S-4], 61 03, FE 04");
        value_load(r, offset_add, v);
        if (word) seq("BE 46 00 00, 7E 42 [S-4], 30 03 00 02, 79 00, 7E 46 [S-4]");
        else seq("BE 45 00 00, 7E 42 [S-4], 30 03 00 01, 79 00, 7E 46 [S-4]");
    };
    switch (recorded_width(r)) {
    case 4:
        one(2, Variant::kDwordPart);
        one(0, Variant::kDwordPart);
        break;
    case 2: one(0, Variant::kWord); break;
    case 1: one(0, Variant::kByte); break;
    default: break;
    }
}

void Mc7Generator::compare_code(const AddressRecord& r, int a, int& k) {
    auto one = [&](int offset_add, Variant v) {
        seq("7E 42 [S-4], 30 03 [a-k], 39 40, FF F8 00 03, 59 00, 61 03, FE 04", a, k);
        if (v == Variant::kByte) mc7::load_byte_indirect(code_);
        else mc7::load_word_indirect(code_);
        value_load(r, offset_add, v);
        seq("39 60, 09 42 [S-2]");
        k += v == Variant::kByte ? 1 : 2;
    };
    switch (recorded_width(r)) {
    case 4:
        one(2, Variant::kDwordPart);
        one(0, Variant::kDwordPart);
        break;
    case 2: one(0, Variant::kWord); break;
    case 1: one(0, Variant::kByte); break;
    default: break;
    }
}

void Mc7Generator::emit_compare_section(const AddressRecord* const* list, int n) {
    const int a = recorder_record_size(list, n, 0);
    int k = 1;
    int compared = 0;
    for (int i = 0; i < n && i < kMaxStoredAddresses && compared < kMaxComparedAddresses; ++i) {
        if (!list[i] || recorded_width(*list[i]) == 0) continue;
        compare_code(*list[i], a, k);
        ++compared;
    }
    seq("7E 42 [S-4], 30 03 [a], 39 40, FF F8 00 23, 00 42 [S-2], FF F8 00 1F, 7E 42 [S-4], 30 03 [a], 59 00, "
        "61 03, FE 04, BE 41 00 00, 30 03 [R - 1], 39 20, FF F8 00 11, 7E 42 [S-4], 30 03 [a], 59 00, 61 03, "
        "FE 04, BE 41 00 00, 30 03 00 01, 79 00, BE 45 00 00, 65 01, 7E 42 [S-4], 61 03, FE 04, 30 03 00 01, "
        "BE 45 00 00, 7E 42 [S-4], 30 03 00 01, 79 00, 7E 46 [S-4], 09 C2 [S-2]",
        a);
}

int Mc7Generator::emit_address_list(const AddressRecord* const* list, int n) {
    if (l_.record_format == 0) emit_compare_section(list, n);
    for (int i = 0; i < n && i < kMaxStoredAddresses; ++i)
        if (list[i]) store_code(*list[i]);
    return recorder_record_size(list, n, l_.record_format);
}

void Mc7Generator::switch_db(int from, int to) {
    const RecorderLayout saved = l_;
    // The sequence is written over "X" and "Y"; map them onto DB1/DB2 slots.
    l_.db1 = to;
    l_.db2 = from;
    seq("7E 42 [S-12], O(DB1), 7E 46 [S-12], 09 40 [S-1], 7E 41 [S-2], 28 8F, 41 00, 7E 45 [S-2], O(DB2), "
        "7E 41 [S-2], 28 70, 41 00, O(DB1), 7E 41 [S-2], 49 00, 7E 45 [S-2]");
    l_ = saved;
}

void Mc7Generator::emit_epilogue(int a) {
    seq("7E 42 [S-4], 30 03 [S - a - 16], 39 40, 05 00, 7E 42 [S-6], 7E 46 [S-8], 09 40 [S-2], 09 C1 [S-2], "
        "09 C0 [S-1], 30 03 00 00, 7E 46 [S-4], 30 03 [S], 7E 46 [S-10], FB 4C, 30 03 [DB1], 21 80, FF F8 00 1B",
        a);
    switch_db(l_.db2, l_.db1);
    mc7::block_end_always(code_);
    switch_db(l_.db1, l_.db2);
    mc7::block_end(code_);
}

int Mc7Generator::build(const AddressRecord* const* list, int n) {
    emit_prologue();
    if (l_.timestamps) emit_timestamp_code(recorder_record_size(list, n, l_.record_format));
    const int a = emit_address_list(list, n);
    emit_epilogue(a);
    return a;
}

void emit_fc_call(CodeBuffer& c, int f) {
    c.put({0x10, 0x01, 0x41, 0x60, 0x00, 0x14, 0x3D, uint8_t(f), 0x70, 0x0B, 0x00, 0x02, 0x10, 0x02});
}

}  // namespace dunmere
