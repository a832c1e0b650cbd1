#pragma once
// The rows of a signal window, built from its online set, and the walk over
// the open signal windows. Shared by the main frame and the signal window.
#include <array>
#include <string>
#include <vector>

#include "core/services.h"

namespace korvex::core {

// The five status rows' texts (strings 77 to 81: "Trigger" ... "T2 scharf").
using StatusRowTexts = std::array<std::string, 5>;

// Status row l (0..4) spans top (b + 5) * l + 15 to bottom (b + 5) * (l + 1) + 10,
// b being SignalBinDefault.
int status_row_top(int row, int bin_default);
int status_row_bottom(int row, int bin_default);

// Builds the rows of live online set `set` whose earlier sets of other files
// number `skip`: five status rows when a signal's driver reports PLC-side
// status and `allow_status` is set, else one row per signal of the set in
// its position order, handed to the channel group of the set's window. A
// refused channel group ends the program. The row count.
int build_window_signal_rows(int set, int skip, int allow_status, const StatusRowTexts& texts);

// Hands `records` to channel group `group` in a runtime block of its own
// (the group keeps a reference; the caller's is dropped): set_channel_group's
// result, 0 without a runtime.
int hand_rows_to_channel_group(int group, const std::vector<AddressRecord*>& records);

// With `exact`, the window of window slot *index or null; otherwise the
// window of the first slot at or after *index, *index advanced to it. The
// window's index is written back into its online set.
SignalWindowState* next_signal_window(int* index, bool exact);

}  // namespace korvex::core
