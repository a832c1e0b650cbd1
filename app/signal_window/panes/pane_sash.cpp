#include "signal_window/panes/pane_sash.h"

#include "ui/system_colors.h"

namespace korvex::sigwin {

void CPaneSash::DrawSash(CDC& dc, int top, int left, int height, int width) {
    m_top = top;
    m_left = left;
    m_height = height;
    m_width = width;
    dc.FillRect(QRect(left, top, width, height), rgb_of(ui::sys_colorref(ui::kColorBtnFace)));
    const auto column = [&](int x, int colour) {
        dc.FillRect(QRect(x, top, 1, height), rgb_of(ui::sys_colorref(colour)));
    };
    if (m_sash_side == 0) {
        column(left + width - 1, ui::kColor3dDkShadow);
        column(left + width - 2, ui::kColorBtnShadow);
    } else {
        column(left, ui::kColor3dLight);
        column(left + 1, ui::kColorWindow);
    }
}

void CPaneSash::MoveSash(CDC& dc, int position, int kind) {
    if (kind == 1) {
        if (m_sash_side == 0) {
            if (position < m_width) dc.FillWhite(QRect(position, m_top, m_width - position, m_height));
            m_width = position;
        } else {
            if (m_left < position + 2) dc.FillWhite(QRect(m_left, m_top, position + 2 - m_left, m_height));
            m_width += m_left - position - 1;
            m_left = position + 1;
        }
    } else if (kind == 2) {
        m_height = position;
    }
    DrawSash(dc, m_top, m_left, m_height, m_width);
}

}  // namespace korvex::sigwin
