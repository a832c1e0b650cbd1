#include "ui/status/status_stripe.h"

namespace korvex::ui {

StripeGeometry stripe_geometry(const MarkerRect& left, const MarkerRect& right) {
    StripeGeometry g{};
    g.width = right.left - left.right;
    g.x = left.right + 5;
    g.y = (left.top + left.bottom) / 2 - 2;
    g.target_width = right.left - left.right - 10;
    g.target_height = 4;
    return g;
}

uint32_t stripe_successor(uint32_t colour) {
    switch (colour) {
        case 0x000000: return 0xC0C0C0;
        case 0xC0C0C0: return 0xA0A0A0;
        case 0xA0A0A0: return 0x808080;
        default: return 0x000000;
    }
}

std::vector<uint32_t> StripeFrames::Next() {
    std::vector<uint32_t> cells;
    uint32_t c = phase_;
    for (int x = 0; x < width_; x += kStripeCell) {
        c = stripe_successor(c);
        cells.push_back(c);
        if (x == 2 * kStripeCell) phase_ = c;
    }
    return cells;
}

}  // namespace korvex::ui
