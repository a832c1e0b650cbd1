#pragma once
// The about dialog's layout, without widgets: the widths its texts need
// decide how wide the dialog, the list and the server label are; the list's
// columns keep their shares of the list's width.
#include <array>

namespace about {

// What the texts need, in pixels of the dialog's font, margins included.
struct TextNeeds {
    std::array<int, 3> columns{};  // each list column: its caption and its rows
    int server_label = 0;          // "Update-Server:" (1143)
    int server = 0;                // the host beside it (1144)
    int update_button = 0;         // "Nach Updates suchen" (1203)
    int heading = 0;               // the widest line beside the picture (1202, 1201, 1199)
    int caption = 0;               // the list's caption (1200)
};

struct Layout {
    int width = 0;               // of the dialog
    int list_width = 0;          // the list's outer width; it starts at the left margin
    int server_label_width = 0;  // the host follows the label
    int update_button_width = 0;
    std::array<int, 4> columns{};
};

// The design's width, the list's and the label's, which only longer texts widen.
inline constexpr int kBaseWidth = 420, kMargin = 12, kHeadingLeft = 64, kOkWidth = 80, kButtonGap = 8;
inline constexpr int kBaseServerLabelWidth = 110, kBaseUpdateButtonWidth = 190;

// The column widths of a list whose client area is `client_width` wide: with
// W = client_width - 21, (W x 6) / 10 - 10, (W x 2) / 10 + 5 twice, and 0.
std::array<int, 4> column_widths(int client_width);

// `list_frame`: how much wider the list is than its client area.
Layout about_layout(const TextNeeds& needs, int list_frame);

}  // namespace about
