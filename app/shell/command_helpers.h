#pragma once
// What the frame's command files share: the message box of a code, the
// live configuration, a resource string, and whether a recording runs or a
// file slot is open.
#include <cstdint>
#include <string>

#include "core/config/project_config_record.h"
#include "ui/resources/resource_source.h"

namespace korvex::shell {

// One signal window per online set.
inline constexpr int kWindowSlots = core::kMaxOnlineSets;

// display_message of the bound language library; an empty text passes 0.
int message(unsigned code, const std::string& a = {}, const std::string& b = {});

// The core's check answers -19 for a file that exists (-18 for a name that
// cannot be one).
bool file_exists(const std::string& path);

// The configuration the program runs with (not the edited copy).
core::ProjectConfigRecord& live();

using ui::resource_string;

// The last part of a path, as a message or a window title names a file.
std::string file_name_part(const std::string& path);

// A recording is under way (g_recording_state 1 to 3).
bool recording_runs();

// A signal file's slot (not the project's) that holds an open file.
bool valid_file_slot(int slot);
bool any_file_slot_open();

}  // namespace korvex::shell
