#pragma once
// The version stamp every deliverable carries (an ELF note "korvex", type 1,
// bytes major, minor, release), read from the file without loading it.
#include <cstdint>
#include <string>

namespace korvex::core {

// Version text "%3i.%2i.%2i" and number major << 16 | minor << 8 | release;
// returns the number, 0 (and an empty text) for a file without a stamp or
// that cannot be read.
uint32_t get_file_version(const std::string& path, std::string* text = nullptr);

// The text of a version number, "%3i.%2i.%2i".
std::string version_text(uint32_t number);

}  // namespace korvex::core
