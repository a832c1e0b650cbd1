#include "s5/s5_simulator.h"

#include <korvex/abi.h>
#include <korvex/address_record.h>

#include <cmath>
#include <cstring>

namespace drv::s5 {

namespace {

constexpr double kDegree = 0.017453292522222223;

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
uint32_t get32(const uint8_t* p) { return get16(p) | static_cast<uint32_t>(get16(p + 2)) << 16; }
void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}

bool in_data(int32_t offset, int width, int data_size) { return offset >= 0 && offset + width <= data_size; }

}  // namespace

S5Simulator::S5Simulator(uint32_t seed) : rng_(seed) {}

void S5Simulator::clear() {
    table_.clear();
    memset(raw_, 0, sizeof raw_);
    scans_ = 0;
    sine_ = 0;
}

int S5Simulator::random_below(int n) { return static_cast<int>(rng_() % static_cast<uint32_t>(n)); }

int S5Simulator::new_scan_struc(int units, ScanListEntry* list, int count, const uint8_t* table) {
    if (!list || units < 0 || count < 0 || (count > 0 && !table)) return -1;
    const int raw = raw_bytes(list, units + 1);
    if (raw < 0 || static_cast<size_t>(raw) > kRawSize) return -1;

    std::vector<Conversion> next;
    std::vector<int> db_bytes;  // list entries that become 'B'
    int cursor = 0;
    int32_t extra = 0;  // data-block bytes met so far: their data words take one more raw byte
    for (int i = 0; i < count; ++i) {
        ScanStrucEntry e;
        memcpy(&e, table + static_cast<size_t>(i) * sizeof e, sizeof e);
        const AddressRecord* rec = e.record;
        if (!rec) return -1;
        if (rec->type & kAddrTypeBit) continue;
        const int kind = rec->type & 0xFE;
        if (kind != 4 && kind != 8 && kind != 16 && kind != 32) continue;
        const int32_t target = e.bit_offset / 8;
        int32_t source = extra + target;
        if (kind == 4 && (rec->type >> 8) == 4) {
            // The list holds the data-block bytes in the table's order.
            while (cursor < units && list[cursor].width != kDbLeftByte && list[cursor].width != kDbRightByte) ++cursor;
            if (cursor >= units) return -1;
            if (list[cursor].width == kDbLeftByte) ++source;  // the left byte is the high byte of the word
            db_bytes.push_back(cursor++);
            ++extra;
        }
        next.push_back(Conversion{kind, source, target, rec->value_mask, &rec->value_mask});
    }
    for (int j : db_bytes) list[j].width = 'B';
    table_ = std::move(next);
    return 0;
}

int S5Simulator::read(const ScanListEntry* list, int data_size, uint8_t* data, char* bad_width) {
    static constexpr int kTimerStep[4] = {1, -1, 3, -3};
    size_t off = 0;
    for (const ScanListEntry* e = list; e && e->area != 0; ++e) {
        size_t advance;
        if (e->area == 'T' || e->area == 'Z') {
            advance = 2;
        } else {
            switch (e->width) {
            case 'A': case 'W': case 'w': advance = 2; break;
            case 'B': case 'b': advance = (e->area == 'D' || e->area == 'X') ? 2 : 1; break;
            case 'D': case 'd': advance = 4; break;
            default:
                if (bad_width) *bad_width = e->width;
                return kReadWrongWidth;
            }
        }
        if (off + advance > kRawSize) {
            // new_scan_struc refuses such lists; a list installed without it
            // must not walk past the store.
            if (bad_width) *bad_width = e->width;
            return kReadWrongWidth;
        }
        uint8_t* p = raw_ + off;
        if (e->area == 'T' || e->area == 'Z') {
            p[0] = static_cast<uint8_t>(p[0] + kTimerStep[off % 4]);
        } else if (e->width == 'B' || e->width == 'b') {
            // A data-block byte stands in its data word: both bytes change.
            if (scans_ % 5 == 0)
                for (size_t k = 0; k < advance; ++k) p[k] = static_cast<uint8_t>(random_below(256));
        } else if (e->width == 'D' || e->width == 'd') {
            put32(p, get32(p) + static_cast<uint32_t>(random_below(21) - 10));
        } else {
            int v = get16(p) + random_below(11) - 5;
            put16(p, static_cast<uint16_t>(v < 0 ? 0 : (v > 0xFFFF ? 0xFFFF : v)));
        }
        off += advance;
    }
    if (data && data_size > 0) memcpy(data, raw_, off < static_cast<size_t>(data_size) ? off : static_cast<size_t>(data_size));
    ++scans_;
    if (data) convert(data, data_size);
    return kReadOk;
}

void S5Simulator::convert(uint8_t* data, int data_size) {
    for (const Conversion& c : table_) {
        switch (c.kind) {
        case 4:
            if (in_data(c.source, 1, data_size) && in_data(c.target, 1, data_size))
                data[c.target] = static_cast<uint8_t>(data[c.source] & c.mask);
            break;
        case 8:
            if (in_data(c.source, 2, data_size) && in_data(c.target, 2, data_size))
                put16(data + c.target, static_cast<uint16_t>(get16(data + c.source) & c.mask));
            break;
        case 16:
            ++sine_;
            if (in_data(c.target, 4, data_size)) {
                const int64_t v = 1000 - static_cast<int64_t>(std::sin(sine_ * kDegree) * -1000.0);
                put32(data + c.target, static_cast<uint32_t>(v));
            }
            break;
        case 32:
            ++sine_;
            if (in_data(c.target, 4, data_size)) {
                const float f = static_cast<float>(std::sin(sine_ * kDegree));
                uint32_t bits;
                memcpy(&bits, &f, sizeof bits);
                put32(data + c.target, bits);
            }
            break;
        default:
            break;
        }
    }
}

void S5Simulator::refresh_masks() {
    for (Conversion& c : table_)
        if (c.mask_ref) c.mask = *c.mask_ref;
}

}  // namespace drv::s5
