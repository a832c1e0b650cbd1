#pragma once
// Entries the program exports for the modules it loads: each module links its
// own copy of the platform layer and is loaded privately, so its copy finds
// the program's through the program's handle.
namespace platform::detail {

// The program's entry of that name, or null when the program exports none
// or it is `own` (this copy is the program's).
void* program_entry(const char* name, const void* own);

}  // namespace platform::detail
