#include "shell/about_layout.h"

#include <algorithm>

namespace about {

namespace {

constexpr int kMarkerRoom = 21;

int ceil_div(int a, int b) { return a <= 0 ? 0 : (a + b - 1) / b; }

// The least W whose columns hold what they need.
int least_column_base(const std::array<int, 3>& needs) {
    int w = ceil_div(10 * (needs[0] + 10), 6);
    for (int c = 1; c < 3; ++c) w = std::max(w, ceil_div(10 * (needs[size_t(c)] - 5), 2));
    return w;
}

}  // namespace

std::array<int, 4> column_widths(int client_width) {
    const int w = client_width - kMarkerRoom;
    return {(w * 6) / 10 - 10, (w * 2) / 10 + 5, (w * 2) / 10 + 5, 0};
}

Layout about_layout(const TextNeeds& needs, int list_frame) {
    Layout l;
    l.server_label_width = std::max(kBaseServerLabelWidth, needs.server_label);
    l.update_button_width = std::max(kBaseUpdateButtonWidth, needs.update_button);
    const int list_needs = least_column_base(needs.columns) + kMarkerRoom + list_frame;
    l.width = std::max({kBaseWidth, kMargin + list_needs + kMargin, kHeadingLeft + needs.heading + kMargin,
                        kMargin + needs.caption + kMargin,
                        kMargin + l.server_label_width + needs.server + kMargin,
                        kMargin + l.update_button_width + kButtonGap + kOkWidth + kMargin});
    l.list_width = l.width - 2 * kMargin;
    l.columns = column_widths(l.list_width - list_frame);
    return l;
}

}  // namespace about
