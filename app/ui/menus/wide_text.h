#pragma once
// Menu texts are wide (UTF-16); the narrow text of the program is UTF-8.
#include <cstddef>
#include <optional>
#include <string>

namespace korvex::ui::menus {

// UTF-8 to UTF-16; nothing for text that is not valid UTF-8.
std::optional<std::u16string> narrow_to_wide(const char* text);
// UTF-16 to UTF-8; nothing for a lone surrogate.
std::optional<std::string> wide_to_narrow(const std::u16string& text);

// Converts the zero-terminated `source` into `destination` (size bytes,
// terminator included). Returns destination, or null when either pointer is
// null, the text is not valid UTF-16 or does not fit. The code page is
// accepted for the callers' sake; narrow text is always UTF-8.
char* WideToNarrow(char* destination, const char16_t* source, size_t destination_size, unsigned code_page);

}  // namespace korvex::ui::menus
