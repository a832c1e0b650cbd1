#pragma once
// A display row of a signal window: one signal of an online set as the
// window draws it. The main frame builds a set's rows; the signal window
// lays them out and scales them.
#include <cstdint>

struct AddressRecord;

// Bits of SignalRow::type (the address type word's low bits).
enum SignalRowTypeBits : uint16_t {
    kRowTypeSigned = 0x0001,
    kRowTypeBit = 0x0002,
    kRowTypeFloat = 0x0020,
};
// Type word of a status row of a cycle-exact recording (-4094).
inline constexpr uint16_t kRowTypeStatus = 0xF002;

struct SignalRow {
    int16_t low_y;             // bottom line, row coordinate of the 0 level
    int16_t high_y;            // top line, the 1 level
    float pixels_per_unit;
    int16_t height;
    uint32_t range_minimum;    // float bits for a float signal, else the integer
    uint32_t range_maximum;
    AddressRecord* record;
    uint8_t search_condition;  // high nibble 0x10/0x20 level, low nibble 1/2/4 edge
    uint16_t type;             // SignalRowTypeBits
    int32_t colour;            // 0x00BBGGRR
    char address[100];
    char symbol[150];
};

namespace korvex::core {

// The row grid that signal windows and the online-set member list share,
// from the bit-row height g ("SignalBinDefault"): gap = g mod 5 when that
// is above 1, else 5; pitch = g + gap.
struct RowGrid {
    int gap;
    int pitch;
};
RowGrid row_grid(int bin_default);

// `count` zero-filled rows (null for a count below 1 or without memory).
SignalRow* signal_rows_allocate(int count);
// Frees rows from signal_rows_allocate and clears the pointer.
void signal_rows_free(SignalRow** rows);

}  // namespace korvex::core
