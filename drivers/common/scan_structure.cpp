#include "common/scan_structure.h"

#include <cstdlib>
#include <cstring>

#include "korvex/address_record.h"

namespace drv {

namespace {

bool is_bit(const AddressRecord* r) { return (r->type & kAddrTypeBit) != 0; }

// Bits one read unit of this width adds to the scan; 0 keeps the previous
// size, as a width the layout does not know reads nothing of its own.
int width_bits(uint16_t type_word) {
    switch (type_word & 0xFE) {
    case 0x04: return 8;
    case 0x08: return 16;
    case 0x10:
    case 0x20: return 32;
    default: return 0;
    }
}

}  // namespace

int bit_digit(const char* text) {
    const char* dot = static_cast<const char*>(memrchr(text, '.', strnlen(text, sizeof(AddressRecord::address))));
    if (!dot || dot[1] < '0' || dot[1] > '7') return -1;
    return dot[1] - '0';
}

bool normalize_and_sort(const AddressFlavour& flavour, AddressRecord** list, int count) {
    if (count <= 0) return true;
    if (!list) return false;
    for (int i = 0; i < count; ++i)
        if (!list[i]) return false;
    for (int i = 0; i < count; ++i) flavour.normalize_for_scan(list[i]);
    qsort(list, size_t(count), sizeof(AddressRecord*), flavour.compare_adr_records);
    return true;
}

bool build_scan_structure(const AddressFlavour& flavour, AddressRecord** list, int count, int extra,
                          ScanLayout* out) {
    *out = ScanLayout{};
    if (count <= 0) {
        out->list.push_back(ScanListEntry{});
        return true;
    }
    const int units = count + extra;
    if (units < 0 || !normalize_and_sort(flavour, list, count)) return false;

    out->list.assign(size_t(units) + 1, ScanListEntry{});
    out->table.reserve(size_t(count));
    int64_t off = 0, size = 0;
    int extra_bits = 0;
    int pos = 0;
    for (int i = 0; i < count; ++i) {
        const AddressRecord* r = list[i];
        ScanStrucEntry entry{};
        entry.record = const_cast<AddressRecord*>(r);
        if (is_bit(r)) {
            const int bit = bit_digit(r->address);
            if (bit < 0) return false;
            entry.bit_offset = int32_t(off + bit);
            out->table.push_back(entry);
            continue;
        }
        off += size;
        entry.bit_offset = int32_t(off);
        out->table.push_back(entry);
        if (const int bits = width_bits(r->type)) size = bits;
        const int code = flavour.classify(r->address);
        const int written = flavour.scan_entries(r, code, &out->list[size_t(pos)], units - pos, &extra_bits);
        if (written < 0) return false;
        pos += written;
    }
    out->list[size_t(pos)] = ScanListEntry{};  // ends the list even when extra overstated it
    const int64_t total = off + size;
    if (total / 8 + extra_bits / 8 > INT32_MAX - SB_PACKET_HEADER_SIZE) return false;
    out->payload_data_size = int(total / 8);
    out->driver_data_size = int((total + extra_bits) / 8);
    return true;
}

}  // namespace drv
