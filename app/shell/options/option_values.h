#pragma once
// What the options pages read from their controls and show in them, kept
// apart from the widgets.
#include <cstdint>
#include <string>
#include <vector>

namespace options {

// The decimal integer at the start of a text ("12 Pixel" 12); 0 without
// one. Numbers beyond the int range are held at its ends.
int leading_number(const std::string& text);
// "6 Pixel".
std::string pixel_text(int value);
// The address font size as stored: the shown number + 2 as a byte, at least 8.
uint8_t font_size_setting(const std::string& text);
// The shown number of a stored size: size - 2.
std::string font_size_text(uint8_t size);

// A language library that can be loaded: its list text and language value.
struct LanguageEntry {
    std::string name;
    int language;
};
// German, English, French in that order, each when its library in `folder`
// (with a trailing '/') loads; each library is freed again at once.
std::vector<LanguageEntry> available_languages(const std::string& folder);

// The toolbar list's text of entry 0..6 in language 0, 1 or 3; null for
// other languages.
const char* toolbar_list_name(int entry, int language);

// The palette of the toolbar page: images in a row at y 45 from `left`,
// one every 22 pixels.
inline constexpr int kPaletteTop = 45;
inline constexpr int kPalettePitch = 22;
// The palette position under page point (x, y), or -1: the point lies in
// the images' band, on an image (not in the gap after it), and before the
// bar's `bar_buttons`.
int palette_hit(int x, int y, int left, int image_height, int bar_buttons);
// The command of palette position p: the p-th non-separator of the
// defaults (0 a separator); 0 when there are fewer.
uint16_t palette_command(const std::vector<uint16_t>& defaults, int p);
// A command string up to its first newline.
std::string first_line(const std::string& text);

}  // namespace options
