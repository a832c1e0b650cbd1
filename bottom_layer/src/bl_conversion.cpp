#include "bl_conversion.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "korvex/address_record.h"
#include "platform/paths.h"

namespace dunmere {

namespace {

struct Span {
    int source_bytes;  // raw bytes read from the source offset on
    int target_bytes;  // bytes written at the target offset
};

bool span_of(uint8_t kind, Span& span) {
    switch (kind) {
    case kConvByte: span = {1, 1}; return true;
    case kConvWord: span = {2, 2}; return true;
    case kConvDword:
    case kConvReal: span = {4, 4}; return true;
    case kConvWordAt1: span = {3, 2}; return true;
    case kConvDwordAt1:
    case kConvRealAt1: span = {5, 4}; return true;
    case kConvTimer:
    case kConvCounter: span = {2, 2}; return true;
    default: return false;
    }
}

uint32_t be32(const uint8_t* s) { return uint32_t(s[0]) << 24 | uint32_t(s[1]) << 16 | uint32_t(s[2]) << 8 | s[3]; }

void put16(uint8_t* d, uint16_t v) {
    d[0] = uint8_t(v);
    d[1] = uint8_t(v >> 8);
}

void put32(uint8_t* d, uint32_t v) {
    for (int i = 0; i < 4; ++i) d[i] = uint8_t(v >> (8 * i));
}

// Only a corrupted table gets here, so the line goes to a file in the state
// folder for whoever investigates it.
void log_unknown_kind(const BlConversionEntry* table, int count, const BlConversionEntry* e) {
    const std::string path = platform::state_dir() + "debug.txt";
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return;
    std::fprintf(f, "\r\n\r\nERROR ERROR ERROR\r\n\r\nTyp: %x, size: %d akt: %" PRIxPTR "  end: %" PRIxPTR "\r\n",
                 unsigned(e->kind), count, uintptr_t(e), uintptr_t(table + count));
    std::fclose(f);
}

}  // namespace

uint16_t bcd_word_value(uint8_t high, uint8_t low) {
    char text[8];
    std::snprintf(text, sizeof text, "%x%.2x", unsigned(high), unsigned(low));
    // Read as a decimal number up to the first character that is no digit.
    uint32_t v = 0;
    for (const char* p = text; *p >= '0' && *p <= '9'; ++p) v = v * 10 + uint32_t(*p - '0');
    return uint16_t(v);
}

int build_conversion_table(const ScanStrucEntry* src, int nsrc, ScanListEntry* list, int n, BlConversionEntry* out) {
    if (!src || !list || !out || n <= 0) return 0;
    int built = 0;
    int li = 0;     // scan-list position
    int extra = 0;  // raw bytes the short forms add in front of later values
    auto list_left = [&](int at) { return at < n && list[at].area != 0; };
    for (int si = 0; si < nsrc && built < n && list_left(li); ++si) {
        const AddressRecord* rec = src[si].record;
        if (!rec) continue;
        const uint8_t type = uint8_t(rec->type & 0xFF);
        ScanListEntry& le = list[li];
        BlConversionEntry e{};
        e.mask = rec->value_mask;
        e.mask_source = &rec->value_mask;
        e.target_offset = src[si].bit_offset / 8;
        e.source_offset = e.target_offset + extra;
        int step = 1;
        switch (type) {
        case 4:
        case 5:
            e.kind = kConvByte;
            if (le.width == 4 || le.width == 5) {
                if (le.width == 5) e.source_offset += 1;
                le.width = 'B';
                extra += 1;
            }
            break;
        case 8:
        case 9:
            if (le.width == 1) {
                e.kind = kConvWordAt1;
                le.width = 'W';
                extra += 2;
                step = 2;
            } else {
                e.kind = le.area == 'T' ? kConvTimer : le.area == 'Z' ? kConvCounter : kConvWord;
            }
            break;
        case 16:
        case 17:
        case 32:
        case 33: {
            const bool real = type >= 32;
            if (le.width == (real ? 3 : 2)) {
                e.kind = real ? kConvRealAt1 : kConvDwordAt1;
                le.width = 'W';
                extra += 2;
                step = 2;
            } else {
                e.kind = real ? kConvReal : kConvDword;
            }
            break;
        }
        default:
            continue;  // a bit: carried in its byte, no entry, list position stays
        }
        out[built++] = e;
        li += (step == 2 && list_left(li + 1)) ? 2 : 1;
    }
    return built;
}

void convert_scan(const BlConversionEntry* table, int count, uint8_t* buf, int size) {
    if (!table || !buf) return;
    for (int i = 0; i < count; ++i) {
        const BlConversionEntry& e = table[i];
        Span span;
        if (!span_of(e.kind, span)) {
            log_unknown_kind(table, count, &e);
            continue;
        }
        if (e.source_offset < 0 || e.target_offset < 0 || e.source_offset > size - span.source_bytes ||
            e.target_offset > size - span.target_bytes)
            continue;
        uint8_t s[5];
        std::memcpy(s, buf + e.source_offset, size_t(span.source_bytes));
        uint8_t* d = buf + e.target_offset;
        switch (e.kind) {
        case kConvByte: d[0] = uint8_t(s[0] & e.mask); break;
        case kConvWord: put16(d, uint16_t((s[0] << 8 | s[1]) & e.mask)); break;
        case kConvWordAt1: put16(d, uint16_t((s[1] << 8 | s[2]) & e.mask)); break;
        case kConvDword: put32(d, be32(s) & e.mask); break;
        case kConvDwordAt1: put32(d, be32(s + 1) & e.mask); break;
        case kConvReal: put32(d, be32(s)); break;  // a REAL is never masked
        case kConvRealAt1: put32(d, be32(s + 1)); break;
        case kConvTimer:
        case kConvCounter: put16(d, uint16_t(bcd_word_value(s[0], s[1]) & e.mask)); break;
        }
    }
}

}  // namespace dunmere
