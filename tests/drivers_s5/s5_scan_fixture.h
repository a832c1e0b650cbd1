#pragma once
// Lays out a scan for the simulator the way the driver's scan-structure
// builder does: checked and sorted records, bit offsets, the S5 read units
// and the scan-structure table as it travels in the packet.
#include "s5/s5_address.h"
#include "s5/s5_scan_list.h"

#include <korvex/abi.h>
#include <korvex/address_record.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace s5test {

struct ScanLayout {
    std::deque<AddressRecord> records;  // stable addresses: the table points at them
    std::vector<AddressRecord*> sorted;
    std::vector<ScanListEntry> list;
    std::vector<uint8_t> table;  // ScanStrucEntry images
    int units = 0;
    int data_size = 0;

    // Offset in the scan data of the record with this normal form.
    int offset_of(const char* text) const {
        for (size_t i = 0; i < sorted.size(); ++i) {
            if (strcmp(sorted[i]->address, text) != 0) continue;
            ScanStrucEntry e;
            memcpy(&e, table.data() + i * sizeof e, sizeof e);
            return e.bit_offset / 8;
        }
        return -1;
    }
};

inline ScanLayout layout_scan(const std::vector<std::string>& texts, uint32_t mask = 0xFFFFFFFF) {
    ScanLayout s;
    for (const std::string& t : texts) {
        AddressRecord r{};
        memcpy(r.address, t.c_str(), t.size());
        r.value_mask = mask;
        const int bit = drv::s5::adr_check(&r, 0);
        if (bit > 0) {
            AddressRecord byte = r;
            drv::s5::adr_get_split(&byte, bit - 1, &r);
        }
        s.records.push_back(r);
    }
    for (AddressRecord& r : s.records) s.sorted.push_back(&r);
    qsort(s.sorted.data(), s.sorted.size(), sizeof(AddressRecord*), drv::s5::compare_adr_records);

    int off = 0, size = 0, extra_bits = 0;
    for (AddressRecord* r : s.sorted) {
        ScanStrucEntry e{r, 0, 0};
        if (r->type & kAddrTypeBit) {
            e.bit_offset = off + (r->address[9] - '0');
        } else {
            off += size;
            e.bit_offset = off;
            const int width = r->type & 0xFE;
            size = width == 4 ? 8 : width == 8 ? 16 : 32;
            ScanListEntry units[drv::s5::kMaxUnitsPerAddress];
            const int n =
                drv::s5::scan_entries(r, drv::s5::classify_operand_area(r->address), units,
                                      drv::s5::kMaxUnitsPerAddress, &extra_bits);
            s.list.insert(s.list.end(), units, units + n);
        }
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&e);
        s.table.insert(s.table.end(), p, p + sizeof e);
    }
    s.units = static_cast<int>(s.list.size());
    s.list.push_back(ScanListEntry{0, 0, 0, 0});
    s.data_size = (off + size + extra_bits) / 8;
    return s;
}

}  // namespace s5test
