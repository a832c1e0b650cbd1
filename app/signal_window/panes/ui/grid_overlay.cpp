// The grid overlay of a signal window and the grid of a printed page.
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/config/project_config_record.h"
#include "signal_window/window/graphic.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

namespace {

constexpr uint32_t kGridColour = 0xD8D8D8;
constexpr uint32_t kPrintGridColour = 0x808080;
constexpr int kMaxGridLines = 20;

int64_t floor_mod(int64_t a, int64_t m) { return ((a % m) + m) % m; }

}  // namespace

void CGraphic::DrawGridOverlay(CDC& trace, int set, int, int x, int left, int top, int right, int bottom) {
    if (m_grid_canvas.isNull()) return;
    CDC grid(&m_grid_canvas);
    std::vector<int> value_lines;
    for (int i = 0; i < m_name_pane.LabelCount(); ++i) {
        const CRowScale& scale = *m_name_pane.GetRowScale(i);
        for (int t = 0; t < std::min(scale.m_tick_count, CRowScale::kMaxTicks); ++t)
            value_lines.push_back(scale.m_tick_y[size_t(t)]);
    }
    if (x != 0) {
        grid.FillWhite(QRect(x, top, 1, bottom + 100 - top + 1));
        // Dotted 6 on, 2 off, by the content's column so scrolling keeps the phase.
        const int64_t p = int64_t(x) + m_scroll_x;
        if (floor_mod(p - 1, 8) != 0 && floor_mod(p, 8) != 0)
            for (int y : value_lines) grid.SetPixel(x, y, rgb_of(kGridColour));
        for (size_t i = 0; i < m_grid_lines.size() && m_grid_lines[i] != 0; ++i)
            if (m_grid_lines[i] == x) DrawLine(grid, x, top, x, bottom, kGridColour, kDashed);
        grid.AndFrom(trace, QRect(x, top, 1, bottom + 100 - top + 1), QPoint(x, top + m_scroll_y));
        return;
    }
    if (left == 0 && top == 0 && right == 0 && bottom == 0) {
        left = m_signal_area.left;
        top = m_signal_area.top;
        right = m_signal_area.right;
        bottom = m_signal_area.bottom;
    }
    grid.FillWhite(QRect(left, top, right - left + 1, bottom - top));
    for (int y : value_lines)
        if (y >= top && y <= bottom) DrawLine(grid, m_signal_area.left, y, m_signal_area.right, y, kGridColour, kDashed);

    // Time-grid lines on the times that are multiples of 100 pixels' worth
    // of time at the current zoom, so they move with the content.
    const core::OnlineSet* s = Set(set);
    const float zoom = s ? s->time_scale : kDefaultZoom;
    const uint8_t mode = GetCycleMode(set, false);
    int count = 0;
    if (zoom > 0 && std::isfinite(zoom)) {
        int64_t k = int64_t(double(XToTime(set, m_signal_area.left)) * zoom * 0.01);
        int32_t position = 0;
        // Bounded: a mapping clamped at its ends never reaches the right bound.
        for (int guard = 0; guard < 100000; ++guard) {
            int32_t next;
            if (mode == kCycleExact) {
                next = position == 0 ? m_signal_area.left + 100 : position + 100;
            } else {
                int64_t t = int64_t(std::trunc(double(k) * 100.0 / zoom + 0.5));
                if (mode == kPlcNoStamps) t += m_time_origin;
                next = TimeToX(t, set);
                ++k;
            }
            position = next;
            if (position >= left && position <= right && count < kMaxGridLines) m_grid_lines[size_t(count++)] = position;
            if (position >= right) break;
        }
    }
    m_grid_lines[size_t(count)] = 0;
    for (int i = 0; i < count; ++i)
        DrawLine(grid, m_grid_lines[size_t(i)], top, m_grid_lines[size_t(i)], bottom, kGridColour, kDashed);
    grid.AndFrom(trace, QRect(left, top, right - left + 1, bottom - top + 100), QPoint(left, top + m_scroll_y));
}

void CGraphic::DrawPrintGrid(CDC& dc, int set) {
    QPainter* p = dc.Painter();
    if (!p || !p->device()) return;
    const QPen previous = p->pen();
    QPen dotted(ui::colorref_to_qcolor(kPrintGridColour), 1, Qt::DotLine);
    p->setPen(dotted);
    const QPaintDevice* device = p->device();
    const double f = device->widthMM() > 0 ? device->width() / (device->widthMM() * 1.0059) : 0;
    const int top = DrawingTop(), bottom = m_signal_area.bottom;
    if (f > 0) {
        int d = 0;
        for (int x = m_signal_area.left; x <= m_signal_area.right; ++x) {
            if (x - m_signal_area.left < d * f) continue;
            if (d % 20 == 0) p->drawLine(x, top, x, bottom);
            ++d;
        }
    }
    const core::OnlineSet* s = Set(set);
    if (s && s->rows) {
        const int label_height = m_measurements.GetLabelHeight();
        int end = s->row_count;
        if (m_printing) end = std::min(end, m_first_row + m_rows_per_page);
        for (int r = std::max(m_first_row, 0); r < end; ++r) {
            const SignalRow& row = s->rows[r];
            if (row.type & kRowTypeBit) {
                p->drawLine(m_signal_area.left, row.low_y, m_signal_area.right, row.low_y);
                continue;
            }
            for (int i = 0; i < m_name_pane.LabelCount(); ++i) {
                const CRowScale& scale = *m_name_pane.GetRowScale(i);
                if (!row.record || scale.m_signal != row.record) continue;
                for (int t = 0; t < std::min(scale.m_tick_count, CRowScale::kMaxTicks); ++t) {
                    const double y = label_height +
                                     (scale.m_tick_y[size_t(t)] + m_scroll_y - label_height) * m_print_scale[0] +
                                     top - m_print_y_offset;
                    p->drawLine(m_signal_area.left, int(y), m_signal_area.right, int(y));
                }
            }
        }
    }
    p->setPen(previous);
}

}  // namespace korvex::sigwin
