#pragma once
// The scan structure of an address list: the sorted records, the scan list
// the read function works through, and the table that tells the host which
// bits of a scan hold which record. Built without the runtime; the engine
// copies it into runtime blocks (common/driver_engine.cpp).
#include <vector>

#include "common/driver_flavour.h"
#include "korvex/abi.h"

struct AddressRecord;

namespace drv {

struct ScanLayout {
    std::vector<ScanListEntry> list;    // terminator included
    std::vector<ScanStrucEntry> table;  // one entry per record, sorted order
    int payload_data_size = 0;          // scan data bytes the host decodes
    int driver_data_size = 0;           // bytes the read function writes
};

// Normalises the records' texts in place, sorts the pointer array into the
// scan order and lays the scan out. count + extra is the number of
// scan-list entries the host expects. False when the list cannot be built
// (null records, a bit address without its bit, entries beyond
// count + extra); the array and texts may then be partly rewritten.
bool build_scan_structure(const AddressFlavour& flavour, AddressRecord** list, int count, int extra,
                          ScanLayout* out);

// Normalises and sorts a list as the scan structure would (recording inside
// the PLC takes it in this order). False for a null record.
bool normalize_and_sort(const AddressFlavour& flavour, AddressRecord** list, int count);

// The bit digit of a bit address's text (after its last '.'), -1 without.
int bit_digit(const char* text);

}  // namespace drv
