#pragma once
// The text display's table arithmetic: lines shown, scroll range, font
// height, line positions and column widths, and the texts of a line.
#include <cstdint>
#include <string>

#include "korvex/address_record.h"

namespace korvex::sigwin {

inline constexpr int kTextTableLines = 40;
inline constexpr const char* kNoValueText = "   ---   ";

// Lines shown and the vertical bar: a bar over 0 .. rows - 1, page 40,
// from 41 rows on.
struct TextTableBar {
    int lines = 0;
    bool shown = false;
    int maximum = 0;
    int page = 0;
};
TextTableBar text_table_bar(int rows);

// Font height (negative) for `lines` lines in the client's height, no
// larger than the widest name and unit leave room for, within -100..-10.
int text_table_font_height(int client_top, int client_bottom, int lines, int widest_name, int widest_unit, int width);
// Line pitch P0 of `lines` lines at font height `font_height`.
int text_table_pitch(int height, int lines, int font_height);
// Top of the value field of line `line` (0 the first shown).
int text_table_field_top(int pitch, int font_height, int line);
// Name column width from the widest name's width: + 4, within w/5 .. 2(w/3).
int text_table_name_width(int text_width, int width);
// End (exclusive) of the value fields' white: a gap left of the widest
// unit, `unit_width` wide, and never so near the right edge that the
// field's right border falls outside the client (a table without units).
int text_table_field_right(int width, int unit_width);
// Where the units end (exclusive), right-aligned a little off the client's
// right edge; the fields end far enough left of it for the widest unit.
int text_table_unit_right(int width);

// The name that sizes the name column by AddressDisplay: the address (0 and
// any other value), the symbol (1), the comment or, without one, the address (2).
std::string text_table_name(const AddressRecord& r, uint8_t display);
// A member's value text: eight fixed-pitch places, or blanks and dashes
// while it has no value.
std::string text_table_value(const AddressRecord& r);

}  // namespace korvex::sigwin
