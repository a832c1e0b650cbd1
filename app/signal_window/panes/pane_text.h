#pragma once
// Texts and fonts of the name and value panes: fixed-size record fields
// read safely, the address-font rules, and the one place text is measured
// (tests give fixed metrics there).
#include <QFont>
#include <QString>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

namespace korvex::sigwin {

// A fixed-size char field up to its first 0 or its end, as UTF-8 (bytes
// that are not valid UTF-8 read as Latin-1).
QString field_text(const char* field, size_t size);
template <size_t N>
QString field_text(const char (&field)[N]) {
    return field_text(field, N);
}
// The same bytes compared as stored (byte order, for sorting).
template <size_t N>
int field_compare(const char (&a)[N], const char (&b)[N]) {
    return std::strncmp(a, b, N);
}

// Height and weight of the address fonts by "AddressFontSize" (0 counts as
// the default 12, which a pixel height of 0 could not draw).
struct FontRule {
    int height;  // negative: a character height, as the settings give it
    int weight;
};
int address_font_size();
FontRule label_font_rule(int size);        // -size, 400 up to 10, 600 above
FontRule second_line_font_rule(int size);  // -9 below 18, else -(size / 2)
FontRule unit_font_rule(int size);         // -size, 100
// The address face ("AddressFont") at a rule.
QFont address_font(const FontRule& rule);

// Width and height of a text's cell in a font.
struct TextExtent {
    int width = 0;
    int height = 0;
};
TextExtent text_extent(const QFont& font, const QString& text);
// Tests measure with fixed metrics; an empty function restores the fonts'.
void set_text_extent_for_test(std::function<TextExtent(const QFont&, const QString&)> measure);

// The first line of a text (up to "\n").
QString first_line(const QString& text);

}  // namespace korvex::sigwin
