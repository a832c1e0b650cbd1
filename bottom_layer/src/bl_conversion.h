#pragma once
// The per-connection value conversion: big-endian raw PLC bytes of one scan
// become the little-endian, masked (and for timers and counters BCD-decoded)
// values the driver records. Pure functions over caller-owned memory.
#include <cstdint>

#include "korvex/abi.h"

namespace dunmere {

// Conversion kinds.
enum ConversionKind : uint8_t {
    kConvByte = 4,
    kConvWord = 8,
    kConvDword = 16,
    kConvReal = 32,
    kConvWordAt1 = 72,
    kConvDwordAt1 = 80,
    kConvRealAt1 = 96,
    kConvTimer = 136,
    kConvCounter = 152,
};

// Builds at most `n` entries from the scan-structure table (`nsrc` entries,
// aligned copies) and the scan list, which ends at its terminator or after
// `n` entries. Width codes 1..5 in the list are rewritten to 'B'/'W' as they
// are consumed. Returns the number of entries written to `out`.
int build_conversion_table(const ScanStrucEntry* src, int nsrc, ScanListEntry* list, int n, BlConversionEntry* out);

// Converts one scan of `size` bytes in place. Entries that would reach
// outside the buffer are skipped, as are unknown kinds (those are logged).
void convert_scan(const BlConversionEntry* table, int count, uint8_t* buf, int size);

// A timer or counter word: its two BCD bytes read as a decimal number, the
// way "%x%.2x" prints them, cut to 16 bits.
uint16_t bcd_word_value(uint8_t high, uint8_t low);

}  // namespace dunmere
