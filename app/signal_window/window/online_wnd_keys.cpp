// The signal window's keys, wheel and vertical scrolling.
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/drawing/input_rules.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/drawing/window_commands.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

void COnlineWnd::keyPressEvent(QKeyEvent* event) {
    // While a print runs the window is laid out on paper and takes no keys.
    if (m_printing) return CGraphic::keyPressEvent(event);
    // A key may run a command that closes this window (a search whose hit
    // shows another file, inside the dialog's own event loop): the window
    // is deleted only once its handler has returned.
    const bool delete_on_close = testAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_DeleteOnClose, false);
    NoteModifiers(int(event->modifiers()));
    OnKeyDown(event->key());
    CGraphic::keyPressEvent(event);
    setAttribute(Qt::WA_DeleteOnClose, delete_on_close);
    if (delete_on_close && m_state.closing) deleteLater();
}

void COnlineWnd::keyReleaseEvent(QKeyEvent* event) {
    OnKeyUp(event->key());
    CGraphic::keyReleaseEvent(event);
}

void COnlineWnd::OnKeyDown(int key) {
    Bind();
    const bool ctrl = m_key_state & 1;
    CDC screen(&Front());
    switch (key_action(key, ctrl)) {
        case KeyAction::FocusBar: Bar()->setFocus(); break;
        case KeyAction::Shift: m_key_state |= 4; break;
        case KeyAction::Ctrl: {
            m_key_state |= 1;
            const int x = m_next_column + 1, y = m_signal_area.bottom / 2;
            const bool start = m_measurements.HitStart(x, y);
            if (start || m_measurements.HitEnd(x, y)) {
                const int n = m_measurements.FindAt(x, y, start ? 5 : 6);
                if (n >= 0) {
                    (start ? m_bar_start_drag : m_bar_end_drag) = n;
                    m_measurements.Highlight(screen, n);
                    ShowFront(SignalArea().ToQRect());
                }
            }
            break;
        }
        case KeyAction::Escape:
            m_bit_measurement = 0;
            SetMouseCursor(kMouseArrow);
            break;
        case KeyAction::FocusWindow: setFocus(); break;
        case KeyAction::PageLeft: OnHScroll(kPageLeft, 0); break;
        case KeyAction::PageRight: OnHScroll(kPageRight, 0); break;
        case KeyAction::End: HomeEndKey(true); break;
        case KeyAction::Home: HomeEndKey(false); break;
        case KeyAction::Left: ArrowKey(-1); break;
        case KeyAction::Right: ArrowKey(1); break;
        case KeyAction::ContextMenu:
            OnContextMenu(Client()->mapToGlobal(QPoint(m_next_column, m_signal_area.bottom / 2)));
            m_key_state = 0;
            break;
        case KeyAction::DeleteBars: OnDeleteTimeDifference(); break;
        case KeyAction::AnalogSearch: ExecuteCommand(wcmd::kSearchAnalog); break;
        case KeyAction::PatternSearch: ExecuteCommand(wcmd::kSearchBitPattern); break;
        case KeyAction::CopyPicture: CopyPictureToClipboard(); break;
        case KeyAction::MarkerSearch: ExecuteCommand(wcmd::kSearchMarker); break;
        case KeyAction::ToggleBitMeasurement: {
            // The keys obey their commands' enabling rules.
            ui::CommandUI state(33106);
            OnUpdateBitMeasurement(state, false);
            if (state.Enabled()) m_bit_measurement = !m_bit_measurement;
            break;
        }
        case KeyAction::NewBar:
            if (StoredShown() && m_file_slot != -1) OnNewTimeDifference();
            break;
        case KeyAction::ZoomToRange: ZoomToMarkedRange(); break;
        case KeyAction::ZoomIn: ZoomKey(2); break;
        case KeyAction::ZoomOut: ZoomKey(3); break;
        case KeyAction::None: break;
    }
}

void COnlineWnd::HomeEndKey(bool end) {
    if (m_key_state & 1) {
        OnHScroll(kThumbPosition, end ? HorizontalBar()->maximum() : 0);
        // The bar's last position leaves the file's last column, which holds
        // its last sample, just right of the view.
        if (const int64_t last = EndViewPosition(); end && last > m_scroll_x) MoveViewBy(m_scroll_x - last);
    }
    DrawCursor(end ? m_signal_area.right : m_signal_area.left, 0, nullptr);
}

void COnlineWnd::ArrowKey(int step) {
    const int edge = m_bar_start_drag >= 0 ? m_bar_start_drag : m_bar_end_drag;
    CDC screen(&Front());
    if (m_key_state & 1) {
        if (edge < 0) {
            OnHScroll(step < 0 ? kLineLeft : kLineRight, kTenPixelStep);
        } else {
            MoveBarEdge(screen, edge, m_bar_start_drag >= 0, m_next_column + step);
            ShowFront(SignalArea().ToQRect());
        }
        return;
    }
    int column = m_next_column + step;
    if (m_key_state & 4) {
        if (m_range_marking) {
            m_marked_end = XToTime(m_window_index, column);
            UpdateRangeHighlight(screen, m_window_index, 0);
        } else {
            ExecuteCommand(wcmd::kMarkRange);
        }
    }
    // At the edge the view moves a pixel a step until the column is inside;
    // a step that moves nothing (the file's end) ends it.
    while (step < 0 ? column <= m_signal_area.left && m_scroll_x > 0 : column >= m_signal_area.right) {
        const int64_t before = m_scroll_x;
        m_fine_step = 1;
        OnHScroll(step < 0 ? kLineLeft : kLineRight, 0);
        m_fine_step = 0;
        if (m_scroll_x == before) break;
        column -= step;
    }
    if (edge < 0) {
        DrawCursor(column, 0, nullptr);
    } else {
        MoveBarEdge(screen, edge, m_bar_start_drag >= 0, column);
        ShowFront(SignalArea().ToQRect());
    }
}

void COnlineWnd::ZoomKey(int op) {
    EnableBlinkTimer(false);
    SetZoom(m_window_index, op, 1.0f);
    if (core::g_recording_state == core::kStateShowingStoredFile && m_file_slot != core::kProjectSlot &&
        m_file_slot != -1) {
        if (core::g_window_layout_busy) g_skip_cursor_redraw = 1;
        if (m_compare_mode)
            RefreshCompareView();
        else
            FlushAndRelayout();
    }
    EnableBlinkTimer(true);
}

void COnlineWnd::OnMouseWheel(int delta) {
    Bind();
    const int offset = wheel_offset(m_scroll_y, delta, DisplayMode() == 2);
    if (m_repainting) return;
    OnVScroll(kVThumbPosition, offset);
}

void COnlineWnd::OnVScroll(int code, int position) {
    Bind();
    if (m_repainting) return;
    QScrollBar* bar = VerticalBar();
    const QSignalBlocker quiet(bar);
    CDC screen(&Front());
    if (DisplayMode() == 2) {
        const core::OnlineSet* s = Set(m_window_index);
        const int offset = text_scroll_offset(m_scroll_y, code, position, s ? s->row_count : 0);
        bar->setValue(offset);
        if (offset != m_scroll_y) {
            m_scroll_y = offset;
            PaintTextTable(screen, 1);
            ShowFront(Client()->rect());
        }
        return;
    }
    const int offset = graphic_scroll_offset(m_scroll_y, code, position, bar->minimum(), scroll_bar_range_maximum(bar),
                                             m_signal_area.top, m_signal_area.bottom);
    const int dy = offset - m_scroll_y;
    if (dy != 0) {
        // The panes' pixels move with the rows; what comes into view is drawn.
        const int top = std::max(m_signal_area.top, m_measurements.GetLabelHeight());
        const QRgb face = rgb_of(ui::sys_colorref(ui::kColorBtnFace));
        const auto shift = [&](int left, int right) {
            const QRect band(left, top, right - left, m_signal_area.bottom - top);
            if (band.width() <= 0 || band.height() <= 0) return;
            QImage moved = Front().copy(band);
            screen.FillRect(band, face);
            CDC from(&moved);
            const QRect kept = band.translated(0, -dy).intersected(band);
            screen.CopyFrom(from, kept, QPoint(kept.left() - band.left(), kept.top() + dy - band.top()));
        };
        shift(0, m_signal_area.left);
        shift(m_signal_area.right, Client()->width());
        m_scroll_y = offset;
        m_name_pane.Rebuild(screen, m_window_index, m_signal_area.bottom + 2, m_signal_area.left);
        RepaintRect(screen, m_window_index, 0, 0, 0, 0);
        InvalidateReadouts();
        ShowFront(Client()->rect());
    }
    bar->setValue(offset);
}

}  // namespace korvex::sigwin
