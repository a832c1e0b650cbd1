#pragma once
// The toolbar resources: button ids in order (0 a separator) and the number
// of their 16 x 16 images, one per button that is not a separator.
#include <cstddef>
#include <cstdint>

namespace korvex::ui::pictures {

struct ToolbarResource {
    int id;
    const uint16_t* buttons;
    size_t count;
};

inline constexpr uint16_t kDisplayButtons[] = {57650, 32809, 0, 32839, 32923, 0, 32833, 32834};  // 230
inline constexpr uint16_t kDriverButtons[] = {32804};                                           // 231
inline constexpr uint16_t kHelpButtons[] = {57667, 57669};                                      // 232
inline constexpr uint16_t kProjectFileButtons[] = {32781, 32782, 32778};                        // 233
inline constexpr uint16_t kProjectButtons[] = {32787, 32826, 32805};                            // 234
inline constexpr uint16_t kSearchButtons[] = {32796, 32797, 32798, 32799, 32854};               // 235
inline constexpr uint16_t kSignalFileButtons[] = {32772, 32775, 57607, 0, 32862,
                                                  32861, 32786, 32838, 33106, 32900};           // 236

inline constexpr ToolbarResource kToolbars[] = {
    {230, kDisplayButtons, std::size(kDisplayButtons)},
    {231, kDriverButtons, std::size(kDriverButtons)},
    {232, kHelpButtons, std::size(kHelpButtons)},
    {233, kProjectFileButtons, std::size(kProjectFileButtons)},
    {234, kProjectButtons, std::size(kProjectButtons)},
    {235, kSearchButtons, std::size(kSearchButtons)},
    {236, kSignalFileButtons, std::size(kSignalFileButtons)},
};

inline constexpr int kImageSize = 16;
// The strips' transparent colour, RGB(236, 233, 216).
inline constexpr uint32_t kTransparentRgb = 0xECE9D8;

// Our own cursors (with their hot spots), icons and bitmaps, by number.
struct CursorResource {
    int id;
    int hot_x, hot_y;
};
inline constexpr CursorResource kCursors[] = {
    {256, 15, 15},  // signal area
    {257, 15, 15},  // sash of the signal area
    {258, 2, 2},    // new marker
    {259, 15, 15},  // move a marked point
    {295, 15, 15},  // bit measurement
    {253, 1, 1},    // a toolbar button dragged over a bar
    {254, 1, 1},    // a toolbar button dragged where it cannot drop
};
inline constexpr int kIcons[] = {250, 252, 275, 276, 281, 282};
inline constexpr int kBitmaps[] = {268, 269, 270, 297, 300};

}  // namespace korvex::ui::pictures
