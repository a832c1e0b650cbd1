#include "s5/s5_scan_list.h"

#include "common/address_text.h"
#include "korvex/address_record.h"

namespace drv::s5 {

namespace {

uint16_t num(uint32_t v) { return static_cast<uint16_t>(v > 0xFFFF ? 0xFFFF : v); }

// Parts of a value, highest address first.
int parts(ScanListEntry* out, char area, char width, uint16_t block, uint32_t g, int count, uint32_t step) {
    for (int i = 0; i < count; ++i)
        out[i] = ScanListEntry{area, width, block, num(g + step * static_cast<uint32_t>(count - 1 - i))};
    return count;
}

int units_of(const char* text, int code, ScanListEntry* out, int* extra_bits) {
    switch (code) {
    case kAreaOutputByte: case kAreaOutputWord: case kAreaOutputDword:
    case kAreaInputByte: case kAreaInputWord: case kAreaInputDword: {
        const char area = code <= kAreaOutputDword ? 'A' : 'E';
        const int bytes = (code == kAreaOutputWord || code == kAreaInputWord) ? 2
                          : (code == kAreaOutputDword || code == kAreaInputDword) ? 4 : 1;
        return parts(out, area, 'B', 0, number_at(text, 3), bytes, 1);
    }
    case kAreaFlagByte: case kAreaFlagWord:
        return parts(out, 'M', text_at(text, 1), 0, number_at(text, 3), 1, 2);
    case kAreaFlagDword: case kAreaFlagReal:
        return parts(out, 'M', 'W', 0, number_at(text, 3), 2, 2);
    case kAreaFlagWordA:
        return parts(out, 'M', 'A', 0, number_at(text, 3), 1, 2);
    case kAreaSByte: case kAreaSWord:
        return parts(out, 'S', code == kAreaSByte ? 'B' : 'W', 0, number_at(text, 2), 1, 2);
    case kAreaSDword: case kAreaSReal:
        return parts(out, 'S', 'W', 0, number_at(text, 2), 2, 2);
    case kAreaTimer: case kAreaCounter:
        return parts(out, code == kAreaTimer ? 'T' : 'Z', 'W', 0, number_at(text, 3), 1, 1);
    case kAreaDbByte: case kAreaDbExtByte: {
        const char width = text_at(text, 4) == 'L' ? kDbLeftByte : kDbRightByte;
        *extra_bits += 8;
        return parts(out, code == kAreaDbByte ? 'D' : 'X', width, num(number_at(text, 0)), number_at(text, 5), 1, 1);
    }
    case kAreaDbWord: case kAreaDbExtWord:
        return parts(out, code == kAreaDbWord ? 'D' : 'X', 'W', num(number_at(text, 0)), number_at(text, 5), 1, 1);
    case kAreaDbDword: case kAreaDbReal: case kAreaDbExtDword: case kAreaDbExtReal: {
        const char area = (code == kAreaDbDword || code == kAreaDbReal) ? 'D' : 'X';
        return parts(out, area, 'W', num(number_at(text, 0)), number_at(text, 5), 2, 1);
    }
    case kAreaS5Periphery:
        return parts(out, 'P', 'W', 0, number_at(text, 3), 1, 1);
    default:
        return 0;
    }
}

}  // namespace

int scan_entries(const AddressRecord* record, int code, ScanListEntry* out, int room, int* extra_bits) {
    ScanListEntry units[kMaxUnitsPerAddress];
    int bits = 0;
    const int n = units_of(record->address, code, units, &bits);
    if (n > room) return -1;
    for (int i = 0; i < n; ++i) out[i] = units[i];
    *extra_bits += bits;
    return n;
}

int raw_bytes(const ScanListEntry* list, int max_entries) {
    int total = 0;
    for (int i = 0; i < max_entries && list[i].area != 0; ++i) {
        const ScanListEntry& e = list[i];
        if (e.area == 'T' || e.area == 'Z') {
            total += 2;
            continue;
        }
        switch (e.width) {
        case 'A': case 'W': case 'w': total += 2; break;
        case 'D': case 'd': total += 4; break;
        case 'B': case 'b': total += (e.area == 'D' || e.area == 'X') ? 2 : 1; break;
        case kDbLeftByte: case kDbRightByte: total += 2; break;
        default: return -1;
        }
    }
    return total;
}

}  // namespace drv::s5
