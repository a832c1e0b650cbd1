#pragma once
// The copy of a marked time section of a shown file into a new signal file:
// the section is replayed through the packet consumer and recorded, as a
// recording is.
#include <cstdint>
#include <string>

namespace korvex::core {

// Copies the section start..end of the slot's file into a new signal file:
// 0 done, -12 the name is an open file, -17 the file cannot be created.
int save_marked_section(const std::string& name, int slot, int64_t start, int64_t end);

}  // namespace korvex::core
