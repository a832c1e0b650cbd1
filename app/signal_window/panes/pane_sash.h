#pragma once
// The 3-D sash both side panes of a signal window draw at their inner edge
// (the name pane at its right, the value pane at its left); the sash
// position is the pane's extent.
#include <cstdint>

#include "signal_window/drawing/surface.h"

namespace korvex::sigwin {

class CPaneSash {
public:
    // kind 1 moves the sash to `position`, kind 2 sets the height.
    void MoveSash(CDC& dc, int position, int kind);
    void DrawSash(CDC& dc, int top, int left, int height, int width);

    int32_t m_sash_side = 0;  // 0 at the right edge, 1 at the left edge
    int32_t m_top = 0;
    int32_t m_left = 0;
    int32_t m_height = 0;
    int32_t m_width = 0;
};

}  // namespace korvex::sigwin
