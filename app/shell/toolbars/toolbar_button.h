#pragma once
// A toolbar button record.
#include <cstdint>

// Button state bits and the separator style bit.
enum ToolButtonState : uint8_t {
    kTbChecked = 0x01,
    kTbPressed = 0x02,
    kTbEnabled = 0x04,
    kTbHidden = 0x08,
    kTbWrap = 0x20,
};
inline constexpr uint8_t kTbStyleSeparator = 0x01;
// Width of the separators the program makes; wider ones are gaps.
inline constexpr int kSeparatorWidth = 8;

struct ToolButton {
    uint16_t command = 0;  // 0 for a separator
    int image = 0;         // image index, or a separator's width
    uint8_t state = kTbEnabled;
    uint8_t style = 0;
};

inline constexpr ToolButton kNewSeparator{0, kSeparatorWidth, kTbEnabled, kTbStyleSeparator};
