#pragma once
// The opener's snapshot of the two main-program words of every loaded
// driver (signal count, scan-list-changed flag), taken before an edit and
// handed to the store as its driver change table; written back into the
// slots after a commit.
#include <vector>

#include "core/config/project_config.h"

namespace korvex::core {

// The table of the current edit, in the runtime's order of loaded drivers.
const std::vector<DriverChange>& saved_driver_states();

// Takes a new snapshot of the loaded drivers (replacing the previous one)
// and hands it to g_project_config as its change table.
void save_driver_states();
// Writes the table back into the drivers that are still loaded, by ordinal.
void restore_driver_states();
// Drops the table; the store no longer has one.
void free_driver_states();

}  // namespace korvex::core
