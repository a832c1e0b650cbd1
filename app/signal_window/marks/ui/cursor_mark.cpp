// The cursor mark of a window showing a stored file, the marked range's
// highlight and the dragging of marker notes.
#include <algorithm>

#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/window/graphic.h"

namespace korvex::sigwin {

namespace {

constexpr uint32_t kCursorGreen = 0x008000;
constexpr uint32_t kHeadDark = 0x6EAA46;
constexpr uint32_t kHeadLight = 0xC8DCB4;

}  // namespace

void CGraphic::DrawBlinkCursor(CDC& dc, int set, int draw) {
    if (m_printing || dc.IsPrinting()) return;
    const int c = m_next_column, b = m_signal_area.bottom;
    const int L = m_signal_area.left, R = m_signal_area.right;
    const int label_height = m_measurements.GetLabelHeight();
    const auto put = [&](int x, int y, uint32_t colour) {
        if (x >= L && x <= R) dc.SetPixel(x, y, rgb_of(colour));
    };
    // Vertical runs end before y2, as lines do.
    const auto run = [&](int x, int y1, int y2, uint32_t colour) {
        for (int y = y1; y < y2; ++y) put(x, y, colour);
    };
    if (draw) {
        run(c, label_height, b, kCursorGreen);
        for (int side : {-1, 1}) {
            run(c + side, b - 7, b - 2, kCursorGreen);
            put(c + side, b - 2, kHeadDark);
            put(c + side, b - 1, kHeadLight);
            run(c + 2 * side, b - 7, b - 5, kCursorGreen);
            put(c + 2 * side, b - 4, kHeadDark);
            put(c + 2 * side, b - 3, kHeadLight);
            put(c + 3 * side, b - 7, kHeadDark);
            put(c + 3 * side, b - 6, kHeadLight);
        }
        ShowFront(QRect(c - 3, label_height, 7, b - label_height + 1));
        return;
    }
    core::OnlineSet* s = Set(set);
    if (!s) return;
    int64_t start = 0, end = 0;
    core::SignalFileDate date{};
    const bool timed = core::signal_slot_time_range(m_file_slot, &start, &end, &date) != 0;
    if (timed && GetCycleMode(set, false) != kCycleExact && s->time_scale > 0) {
        const int64_t t = int64_t(double(c + m_scroll_x - L) / s->time_scale) + start;
        if (t > end) {
            run(c, label_height, b, 0xFFFFFF);
            for (int x = c - 3; x <= c + 3; ++x) run(x, b - 7, b + 1, 0xFFFFFF);
            ShowFront(QRect(c - 3, label_height, 7, b - label_height + 1));
            return;
        }
    }
    const int width = int(core::g_signal_width) + 6;
    // Only the area's columns: the mark was never drawn beside it.
    const QRect strip = QRect(c - 3, m_signal_area.top, width, b - m_signal_area.top + 1)
                            .intersected(QRect(L, m_signal_area.top, R - L + 1, b - m_signal_area.top + 1));
    if (strip.isEmpty()) return;
    {
        CMemDC mem(dc, strip);
        CDC& m = mem.dc();
        m.CopyFrom(dc, strip, strip.topLeft());
        const QRect below(strip.left(), label_height, width, b - label_height + 1);
        if (s->grid) {
            m.CopyFrom(CDC(&m_grid_canvas), below, below.topLeft());
        } else {
            m.CopyFrom(CDC(&m_trace_canvas), below, QPoint(below.left(), below.top() + m_scroll_y));
        }
        if (m_two_files) m.AndFrom(CDC(&m_third_canvas), below, QPoint(below.left(), below.top() + m_scroll_y));
        DrawOverlays(m, set, GdiRect{strip.left(), strip.top(), strip.right(), strip.bottom()});
    }
    ShowFront(strip);
}

void CGraphic::UpdateRangeHighlight(CDC& dc, int set, int clear) {
    const int label_height = m_measurements.GetLabelHeight();
    const int bottom = m_signal_area.bottom;
    int x1 = 0, x2 = 0;
    if (clear) {
        if (m_marked_start || m_marked_end) {
            const int a = TimeToX(m_marked_start, set), b = TimeToX(m_marked_end, set);
            m_marked_start = m_marked_end = 0;
            // Reversed columns repaint the whole area.
            RepaintRect(dc, set, a, label_height, b, bottom);
        }
    } else if (m_marked_start && m_marked_end) {
        x1 = TimeToX(std::min(m_marked_start, m_marked_end), set);
        x2 = TimeToX(std::max(m_marked_start, m_marked_end), set);
        const int old_left = m_range_extent[0], old_right = m_range_extent[1];
        if (old_right > old_left) {
            if (old_left < x1) RepaintRect(dc, set, old_left, label_height, std::min(old_right, x1 - 1), bottom);
            if (old_right > x2) RepaintRect(dc, set, std::max(old_left, x2 + 1), label_height, old_right, bottom);
        }
        HighlightRange(dc, x1, label_height, x2 + 1, bottom + 1);
    }
    m_range_extent[0] = x1;
    m_range_extent[1] = x2;
    ShowFront(QRect(m_signal_area.left, label_height, m_signal_area.right - m_signal_area.left + 1,
                    bottom - label_height + 1));
}

void CGraphic::DragMarkerNote(int set, int marker, int mouse_x, int mouse_y, int end) {
    core::OnlineSet* s = Set(set);
    if (!s || marker < 0 || size_t(marker) >= s->markers.size()) return;
    core::SignalMarker& m = s->markers[size_t(marker)];
    const int label_height = m_measurements.GetLabelHeight();
    const int note_x = TimeToX(m.note_time, set), point_x = TimeToX(m.point_time, set);
    if (m_drag_offset[0] == -1 && m_drag_offset[1] == -1) {
        m_drag_offset[0] = mouse_x - note_x;
        m_drag_offset[1] = mouse_y - m.note_y - label_height;
    }
    const int left = std::min(note_x, point_x) - 3;
    const int right = std::max(point_x, note_x + int(m.drawn_width)) + 3;
    const int top = label_height + std::min(m.point_y, m.note_y) - m_scroll_y - 3;
    const int bottom = label_height + std::max(m.point_y, m.note_y + int(m.drawn_height)) - m_scroll_y + 3;
    m.note_y = mouse_y - m_drag_offset[1] - label_height;
    m.note_time = ColumnTime(set, mouse_x - m_drag_offset[0]);
    CDC screen(&Front());
    RepaintRect(screen, set, left, top, right, bottom);
    DrawMarkerNote(set, screen, marker);
    ShowFront(QRect(left, top, right - left + 1, bottom - top + 1));
    if (end) m_drag_offset[0] = m_drag_offset[1] = -1;
    core::g_project_modified = 1;
    core::signal_slot_mark_modified();
}

}  // namespace korvex::sigwin
