#pragma once
// The colours the pickers offer, as COLORREF values (0x00BBGGRR). Plain
// tables: the picture tool draws the picker's icons from them.
#include <cstddef>
#include <cstdint>

namespace korvex::ui {

// The 16 buttons of the colour picker: button id, icon id, colour.
struct PickerColor {
    int button;
    int icon;
    uint32_t colorref;
};
inline constexpr PickerColor kPickerColors[] = {
    {1223, 231, 0x0000FF}, {1224, 232, 0x000080}, {1225, 233, 0x800080}, {1226, 234, 0xFF00FF},
    {1227, 235, 0x0080FF}, {1228, 236, 0x00E6FF}, {1229, 237, 0x00FF00}, {1230, 238, 0x00C800},
    {1231, 239, 0x008080}, {1232, 240, 0x008000}, {1233, 241, 0xFFFF00}, {1234, 242, 0xFF0000},
    {1235, 243, 0x910000}, {1236, 244, 0x000000}, {1237, 245, 0x808080}, {1238, 246, 0xA0A0A0},
};
inline constexpr size_t kPickerColorCount = sizeof kPickerColors / sizeof kPickerColors[0];

// The entries of the colour combo box, in order.
inline constexpr uint32_t kComboColors[] = {
    0x000000, 0x808080, 0xA0A0A0, 0x910000, 0xFF0000, 0xFFFF00, 0x008000, 0x008080, 0x00C800,
    0x00FF00, 0x000080, 0x0000FF, 0x800080, 0xFF00FF, 0x0080FF, 0x00E6FF, 0xFAD9C0, 0x5942FF,
};

}  // namespace korvex::ui
