#pragma once
// The moving grey stripe of the status window, without widgets: the cells
// of each frame and where the frame goes between the two markers.
#include <cstdint>
#include <vector>

namespace korvex::ui {

inline constexpr int kStripeCell = 5;           // a cell is 5 x 5 pixels
inline constexpr int kStripeFrameMs = 150;      // one frame every 150 ms
inline constexpr uint32_t kStripeGround = 0xA0A0A0;

// A marker's rectangle in the window's client coordinates; right and
// bottom lie just outside it.
struct MarkerRect {
    int left, top, right, bottom;
};

// The frame's picture is `width` x 5 pixels; `target` the part of the
// window it is copied to (its top four rows).
struct StripeGeometry {
    int width;
    int x, y, target_width, target_height;
};
StripeGeometry stripe_geometry(const MarkerRect& left, const MarkerRect& right);

// Cell colours (0xRRGGBB grey levels) frame by frame. Each frame takes its
// start from the third cell of the one before, so the pattern moves by one
// cell a frame.
class StripeFrames {
public:
    explicit StripeFrames(int width) : width_(width) {}
    // The colours of the cells at x = 0, 5, 10, ... below the width.
    std::vector<uint32_t> Next();

private:
    int width_;
    uint32_t phase_ = 0;
};

// 0 -> C0C0C0 -> A0A0A0 -> 808080 -> 0.
uint32_t stripe_successor(uint32_t colour);

}  // namespace korvex::ui
