#pragma once
// The PLC simulator linked into the S5 driver in place of a bottom layer:
// it answers the scan structure and the reads with changing values. Words
// wander, bytes change every fifth scan, timers and counters step, and
// dwords and REALs follow a sine of period 360 scans.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

#include "s5/s5_scan_list.h"

struct AddressRecord;

namespace drv::s5 {

// Read results shared with the cycle thread's protocol.
inline constexpr int kReadOk = 0;
inline constexpr int kReadWrongWidth = -1;  // the list holds a width the walk does not know

class S5Simulator {
public:
    static constexpr size_t kRawSize = 500;

    explicit S5Simulator(uint32_t seed = 1);

    // Rebuilds the conversion table from the scan-structure table (count
    // entries of 16 bytes, record pointer and bit offset, unaligned as in
    // the packet) and takes the list over: its data-block byte widths
    // become 'B'. Returns 0, or -1 with nothing changed when the list does
    // not fit the raw area, names a width the walk does not know, or the
    // table does not match the list.
    int new_scan_struc(int units, ScanListEntry* list, int count, const uint8_t* table);

    // One scan into data (data_size bytes). kReadOk, or kReadWrongWidth with
    // *bad_width set.
    int read(const ScanListEntry* list, int data_size, uint8_t* data, char* bad_width = nullptr);

    // Takes over the value masks the host changed in the records.
    void refresh_masks();

    void reseed(uint32_t seed) { rng_.seed(seed); }
    void clear();

    uint32_t scan_count() const { return scans_; }
    size_t conversion_count() const { return table_.size(); }

private:
    struct Conversion {
        int32_t kind;          // 4 byte, 8 word, 16 dword, 32 REAL
        int32_t source;        // byte offset of the raw value in the scan data
        int32_t target;        // byte offset of the value in the scan data
        uint32_t mask;
        const uint32_t* mask_ref;  // the record's value-mask field
    };

    int random_below(int n);
    void convert(uint8_t* data, int data_size);

    std::minstd_rand rng_;
    uint8_t raw_[kRawSize] = {};
    uint32_t scans_ = 0;
    uint32_t sine_ = 0;
    std::vector<Conversion> table_;
};

}  // namespace drv::s5
