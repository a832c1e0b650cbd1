#pragma once
// The commit of a configuration edit: the working copy becomes live, the
// drivers get their changed address lists and the packet consumer applies
// the new use counts before the store counts as stable again.
#include <functional>
#include <vector>

#include "core/config/project_config.h"
#include "korvex/abi.h"

namespace korvex::core {

// One entry per record of the live record that has a driver, in record
// order, at most signal_count of them; empty without signals.
std::vector<AddressActiveEntry> build_address_active_payload(ProjectConfigRecord& live);

// OK: commits the edit of g_project_config; `bookkeeping` runs after the
// trees are rebuilt and before the use counts are sent (the frame's window
// work). Cancel: drops the working copy. Both free the driver change table.
void commit_config_edit(const std::function<void()>& bookkeeping);
void cancel_config_edit();

}  // namespace korvex::core
