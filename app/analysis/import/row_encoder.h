#pragma once
// One row of a text table as the scan data of a channel: each signal
// column's value at the offset the driver's scan layout gives it, the way a
// driver's scan would carry it. No dependency on the recording core, so the
// fuzz target drives it with fields of its own.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace korvex::analysis {

// Where one signal column's value goes.
struct RowValueSlot {
    int32_t column = 0;      // field index in the line
    uint16_t format = 0;     // the signal's format id; 1 is bool
    uint8_t width = 0;       // low byte of the type word: 2 bit, 4 byte, 8 word, 16 dword, 32 REAL, + 1 signed
    int32_t offset = -1;     // value offset in the scan data; -1 when the signal has none
    int32_t bit = -1;        // bit inside its byte, -1 for none
};

// Reads a slot's field into a number: 0, or non-zero when the field is no
// value of the signal's format.
using RowFieldParser = std::function<int(const RowValueSlot& slot, std::string_view field, double* value)>;

// Zeroes `data` and writes every slot's value: a bool into its bit (OR-ed,
// bits share their byte) or as a byte, integers truncated toward zero and cut
// to their low bytes, REAL as a float, all little-endian. A value whose
// place lies outside the data is left out. False when a field is missing or
// unreadable, with *failed_slot (when given) the index of that slot.
// With `previous` (the row before; may be `data` itself) the data start as
// that row, and an empty field records nothing new for its signal.
bool encode_row(const std::vector<std::string_view>& fields, const std::vector<RowValueSlot>& slots,
                const RowFieldParser& parse, uint8_t* data, size_t size, const uint8_t* previous = nullptr,
                int* failed_slot = nullptr);

// A number as the integer whose low bytes a register stores: truncated
// toward zero, NaN as 0, beyond the 64-bit range saturated.
uint64_t register_bits_of(double value);
// A number as a REAL's bits; beyond the float range it becomes an infinity.
uint32_t real_bits_of(double value);

}  // namespace korvex::analysis
