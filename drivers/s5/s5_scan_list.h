#pragma once
// What the S5 driver reads for one address: S5 reads bytes of inputs and
// outputs and words elsewhere, and lists the parts of a longer value from
// the highest address down, so that the scan data hold them low byte first.
#include <cstddef>
#include <cstdint>

#include "korvex/abi.h"

struct AddressRecord;

namespace drv::s5 {

// Width 4 or 5 of a scan-list entry marks a data-block byte (5: the left
// byte of its data word) until the simulator takes the list over.
inline constexpr char kDbRightByte = 4;
inline constexpr char kDbLeftByte = 5;

// The most read units one address needs (an input dword).
inline constexpr int kMaxUnitsPerAddress = 4;

// Writes the read units of one address that is not a bit (normal form,
// operand-area code from the S5 classifier) into out, which has room for
// `room` entries. Returns the number written (0 for a code without read
// units), -1 when they do not fit; *extra_bits grows by the driver data the
// value needs beyond its width (8 for a data-block byte, read as its whole
// data word).
int scan_entries(const AddressRecord* record, int code, ScanListEntry* out, int room, int* extra_bits);

// Raw bytes the simulator walks for a list ended by an area byte 0 (or
// after max_entries entries): 2 per timer, counter, word and data-block
// byte, 1 per other byte, 4 per dword; -1 for an entry of unknown width.
int raw_bytes(const ScanListEntry* list, int max_entries);

}  // namespace drv::s5
