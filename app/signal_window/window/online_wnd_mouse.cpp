// The signal window's left button and mouse moves: sash and row drags,
// bar edges, marked points and notes, cursor placement, the scroll while
// the button is held beside the area, and the mouse cursor's shape.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/drawing/input_rules.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/drawing/row_layout.h"
#include "signal_window/drawing/window_commands.h"
#include "ui/pictures/pictures.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

namespace {

int button_flags(Qt::MouseButtons buttons) {
    int f = 0;
    if (buttons & Qt::LeftButton) f |= COnlineWnd::kButtonLeft;
    if (buttons & Qt::RightButton) f |= COnlineWnd::kButtonRight;
    if (buttons & Qt::MiddleButton) f |= COnlineWnd::kButtonMiddle;
    return f;
}

QCursor mouse_cursor(int cursor) {
    switch (cursor) {
        case kMouseSizeNS: return QCursor(Qt::SizeVerCursor);
        case kMouseSizeWE: return QCursor(Qt::SizeHorCursor);
        case kMouseSizeAll: return QCursor(Qt::SizeAllCursor);
        case kMouseIBeam: return QCursor(Qt::IBeamCursor);
        case kMouseArrow: return QCursor(Qt::ArrowCursor);
        default: return ui::picture_cursor(cursor);
    }
}

bool stored_state() { return core::g_recording_state == core::kStateShowingStoredFile; }

}  // namespace

// ---- events ---------------------------------------------------------------------------

void COnlineWnd::InitInput() {
    RegisterInputCommands();
    Client()->setMouseTracking(true);
    m_auto_scroll_timer.setInterval(20);
    QObject::connect(&m_auto_scroll_timer, &QTimer::timeout, [this] { AutoScrollStep(); });
    QScrollBar* bar = VerticalBar();
    QObject::connect(bar, &QAbstractSlider::actionTriggered, [this, bar](int action) {
        int code = kVEndScroll;
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub: code = kVLineUp; break;
            case QAbstractSlider::SliderSingleStepAdd: code = kVLineDown; break;
            case QAbstractSlider::SliderPageStepSub: code = kVPageUp; break;
            case QAbstractSlider::SliderPageStepAdd: code = kVPageDown; break;
            case QAbstractSlider::SliderMove: code = kVThumbTrack; break;
            default: break;
        }
        OnVScroll(code, bar->sliderPosition());
        bar->setSliderPosition(m_scroll_y);
    });
}

bool COnlineWnd::DispatchInput(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            NoteModifiers(e->modifiers());
            const QPoint p = e->position().toPoint();
            const int flags = button_flags(e->buttons());
            if (event->type() == QEvent::MouseMove) {
                OnMouseMove(flags, p.x(), p.y());
            } else if (e->button() != Qt::LeftButton) {
                return false;
            } else if (event->type() == QEvent::MouseButtonPress) {
                OnLButtonDown(flags, p.x(), p.y());
            } else {
                OnLButtonUp(flags, p.x(), p.y());
            }
            return true;
        }
        case QEvent::Wheel: {
            auto* e = static_cast<QWheelEvent*>(event);
            OnMouseWheel(e->angleDelta().y());
            return true;
        }
        default:
            return false;
    }
}

void COnlineWnd::NoteModifiers(int mods) {
    // Modifier keys pressed or let go while another window had the focus
    // count as if their keys had come here.
    if (mods & Qt::ControlModifier)
        m_key_state |= 1;
    else if (m_key_state & 1)
        OnKeyUp(Qt::Key_Control);
    if (mods & Qt::ShiftModifier)
        m_key_state |= 4;
    else if (m_key_state & 4)
        OnKeyUp(Qt::Key_Shift);
}

void COnlineWnd::SetMouseCursor(int cursor) {
    m_mouse_cursor = cursor;
    Client()->setCursor(mouse_cursor(cursor));
}

// ---- press ----------------------------------------------------------------------------

void COnlineWnd::OnLButtonDown(int flags, int x, int y) {
    Bind();
    if (DisplayMode() != 1) {
        if (m_file_slot != -1) setFocus();
        return;
    }
    if (!Client()->rect().contains(x, y)) return;
    m_last_mouse = QPoint(x, y);
    ActivateFileSlot();
    const int w = m_window_index;
    CDC screen(&Front());
    const int left = m_signal_area.left, right = m_signal_area.right, bottom = m_signal_area.bottom;
    const int label_height = m_measurements.GetLabelHeight();
    const bool in_area = x >= left && x <= right && y >= label_height && y <= bottom;
    const auto done = [&] {
        ShowFront(Client()->rect());
        if (m_file_slot != -1) setFocus();
    };
    if ((flags & kButtonLeft) && StartPressDrag(screen, x, y)) return done();
    if (m_bar_placing >= 0) {
        m_bar_start_drag = m_bar_placing;
        m_bar_placing = -1;
        MoveBarEdge(screen, m_bar_start_drag, true, x);
        return done();
    }
    const int h = m_measurements.FindAt(x, y, 0);
    if (!(m_key_state & 1)) {
        bool any = false;
        for (int n = 0; n < m_measurements.GetCount(); ++n) {
            CTimeMeasurement* bar = m_measurements.GetAt(n);
            any = any || bar->m_selected;
            bar->m_selected = 0;
        }
        if (any) m_measurements.DrawAll(screen, SignalArea(), true);
    }
    if (CTimeMeasurement* bar = m_measurements.GetAt(h)) {
        bar->m_selected = 1;
        m_measurements.DrawOne(screen, h, GdiRect{bar->m_start_x, m_signal_area.top, bar->m_end_x, bottom}, true);
    }
    if (!m_range_marking && in_area) UpdateRangeHighlight(screen, w, 1);
    if (!stored_state() && x > left) return done();
    if (m_new_marker_armed && in_area && stored_state()) {
        m_new_marker_armed = 0;
        PlaceNewMarker();
        return done();
    }
    if (m_marker_note_index != -1) {
        DragMarkerNote(w, m_marker_note_index, x, y, 0);
        m_marker_note_dragging = 1;
        return done();
    }
    if (x > left && stored_state()) {
        const bool on_start = m_measurements.HitStart(x, y), on_end = !on_start && m_measurements.HitEnd(x, y);
        const int n = x == m_next_column ? -1 : on_start ? m_measurements.FindAt(x, y, 5)
                                              : on_end   ? m_measurements.FindAt(x, y, 6)
                                                         : -1;
        if (n >= 0) {
            // A click a few pixels beside a narrow bar's edge is meant for the
            // cursor: the edge follows only a drag.
            m_bar_grip = n;
            m_bar_grip_start = on_start;
            m_bar_grip_press = QPoint(x, y);
        } else if (h < 0) {
            if (m_bit_measurement && (flags & kButtonLeft) && in_area)
                AddBitMeasurement(x, y);
            else
                DrawCursor(x, y, nullptr);
            if (x == m_next_column) SetMouseCursor(kMouseSizeWE);
        }
    }
    if ((x < left || x > right) && y < bottom) {
        m_auto_scroll = 1;
        m_outside_press = 1;
        m_auto_scroll_code = x < left ? 0 : 1;
        if (!m_auto_scroll_timer.isActive()) m_auto_scroll_timer.start();
    }
    done();
}

bool COnlineWnd::StartPressDrag(CDC& dc, int x, int y) {
    switch (sash_band(x, m_signal_area.left, m_signal_area.right)) {
        case 1: m_left_sash_drag = 1; SetMouseCursor(kMouseSash); return true;
        case 2: m_right_sash_drag = 1; SetMouseCursor(kMouseSash); return true;
        default: break;
    }
    int label = -1, part = 0;
    if (m_name_pane.HitTest(QPoint(x, y), &label, &part, false)) {
        const SignalNameLabel* l = m_name_pane.GetLabel(label);
        if (part == 2 || part == 3) {
            // Bit rows keep their height.
            if (l && l->m_signal && !(l->m_signal->type & kAddrTypeBit)) {
                m_name_pane.DragRow(dc, label, m_window_index, 0, y + m_scroll_y);
                SetMouseCursor(kMouseRowEdge);
                (part == 3 ? m_row_bottom_drag : m_row_top_drag) = label;
            }
            return true;
        }
        m_name_pane.DragRow(dc, label, m_window_index, 0, y + m_scroll_y);
        SetMouseCursor(kMouseSizeNS);
        m_row_move = label;
        return true;
    }
    const int marker = MarkedPointAt(x, y);
    if (marker < 0) return false;
    m_marker_point_drag = marker;
    return true;
}

bool COnlineWnd::TakeBarGrip(CDC& dc, int x, int y) {
    if (m_bar_grip < 0) return false;
    if ((QPoint(x, y) - m_bar_grip_press).manhattanLength() < QApplication::startDragDistance()) return true;
    const int n = m_bar_grip;
    m_bar_grip = -1;
    (m_bar_grip_start ? m_bar_start_drag : m_bar_end_drag) = n;
    m_measurements.Highlight(dc, n);
    return false;
}

int COnlineWnd::MarkedPointAt(int x, int y) {
    const core::OnlineSet* s = Set(m_window_index);
    if (!s) return -1;
    const int dy = y - m_measurements.GetLabelHeight() + m_scroll_y;
    for (size_t n = 0; n < s->markers.size(); ++n) {
        const core::SignalMarker& m = s->markers[n];
        if (std::abs(x - TimeToX(m.point_time, m_window_index)) < 5 && std::abs(dy - m.point_y) < 5) return int(n);
    }
    return -1;
}

void COnlineWnd::MoveBarEdge(CDC& dc, int n, bool start, int x) {
    CTimeMeasurement* bar = m_measurements.GetAt(n);
    if (!bar) return;
    // The label sits in the middle of the bar and the arrows run to its
    // ends: the bar's whole span before and after the move is drawn anew,
    // widened by the label where the label is wider than the bar.
    // Ends far outside the file lie near the int limits: they count at the area's edges.
    const auto in_area = [this](int v) { return std::clamp(v, m_signal_area.left, m_signal_area.right); };
    const int label = std::max(in_area(bar->m_label_rect.right) - in_area(bar->m_label_rect.left), 0);
    int from = in_area(std::min({bar->m_start_x, bar->m_label_rect.left, x}));
    int to = in_area(std::max({bar->m_end_x, bar->m_label_rect.right, x}));
    if (start)
        bar->MoveStart(x);
    else
        bar->MoveEnd(x);
    from = std::min(from, in_area(bar->m_start_x)) - label;
    to = std::max(to, in_area(bar->m_end_x)) + label;
    RepaintRect(dc, m_window_index, from, m_signal_area.top, to + 1, m_signal_area.bottom);
    DrawCursor(x, 0, &dc);
    core::g_project_modified = 1;
    core::signal_slot_mark_modified();
}

// ---- release --------------------------------------------------------------------------

void COnlineWnd::OnLButtonUp(int, int x, int y) {
    Bind();
    StopAutoScroll();
    const int w = m_window_index;
    CDC screen(&Front());
    if (m_left_sash_drag) {
        RebuildNamePane(screen);
        m_left_sash_drag = 0;
    }
    m_right_sash_drag = 0;
    if (!m_bit_measurement) SetMouseCursor(kMouseArrow);
    if (m_bar_grip >= 0) {
        m_bar_grip = -1;
        DrawCursor(m_bar_grip_press.x(), m_bar_grip_press.y(), nullptr);
    }
    const int dragged = m_bar_start_drag >= 0 ? m_bar_start_drag : m_bar_end_drag;
    if (dragged >= 0) {
        m_measurements.Unhighlight(screen, dragged);
        RebuildNamePane(screen);
        const core::OnlineSet* s = Set(w);
        DrawWholeWidth(kDrawNoProgress, 0, s ? s->row_count : 0);
        DrawCursor(m_next_column, 0, nullptr);
    }
    m_bar_start_drag = m_bar_end_drag = -1;
    m_range_marking = 0;
    if (m_marker_note_dragging) {
        m_marker_note_dragging = 0;
        if (m_marker_note_index != -1) DragMarkerNote(w, m_marker_note_index, x, y, 1);
    } else if (m_marker_point_drag >= 0) {
        DragMarkerPoint(m_marker_point_drag, x, y);
        m_marker_point_drag = -1;
    } else if (m_row_top_drag >= 0 || m_row_bottom_drag >= 0 || m_row_move >= 0) {
        EndRowOperation(screen);
    }
    ShowFront(Client()->rect());
}

void COnlineWnd::DrawWholeWidth(int flags, int first_row, int end_row) {
    const int saved = m_next_column;
    m_next_column = m_signal_area.left;
    DrawRange(nullptr, 0, m_signal_area.right - m_signal_area.left, flags, first_row, end_row);
    m_next_column = saved;
}

void COnlineWnd::RebuildNamePane(CDC& dc) {
    m_name_pane.Rebuild(dc, m_window_index, m_signal_area.bottom + 2, m_signal_area.left);
    m_value_pane.DrawSash(dc, m_value_pane.m_top, m_value_pane.m_left, m_value_pane.m_height, m_value_pane.m_width);
    // The sash's face covers the values beside the rows.
    InvalidateReadouts();
}

void COnlineWnd::EndRowOperation(CDC& dc) {
    const int w = m_window_index;
    const int mode = m_row_top_drag >= 0 ? 2 : m_row_bottom_drag >= 0 ? 3 : 1;
    const int label = m_row_top_drag >= 0 ? m_row_top_drag : m_row_bottom_drag >= 0 ? m_row_bottom_drag : m_row_move;
    m_name_pane.SnapRow(w, label, mode);
    RebuildNamePane(dc);
    m_row_top_drag = m_row_bottom_drag = -1;
    core::OnlineSet* s = Set(w);
    const int k = s ? per_set_index(*s, w) : -1;
    if (s && s->rows && s->row_count > 0) {
        std::stable_sort(s->rows, s->rows + s->row_count,
                         [](const SignalRow& a, const SignalRow& b) { return CompareSignalRows(a, b) < 0; });
        const bool arranged = s->row_arrangement & 1;
        for (int i = 0; i < s->row_count; ++i) {
            SignalRow& row = s->rows[i];
            if (row.record && k >= 0) row.record->positions[k] = int16_t(i + 1);
            if (arranged) row.low_y = 0;
        }
        // The group holds a runtime block of its own: ours goes back at once.
        if (core::runtime_bound()) {
            auto** list = static_cast<AddressRecord**>(
                core::g_quellix_api.xmalloc_intern(int(sizeof(AddressRecord*)) * s->row_count));
            if (list) {
                for (int i = 0; i < s->row_count; ++i) list[i] = s->rows[i].record;
                core::set_channel_group(s->window_index, s->row_count, list);
                void* mine = list;
                core::g_quellix_api.xfree_intern(&mine);
            }
        }
        const int label_height = m_measurements.GetLabelHeight();
        if (s->rows[s->row_count - 1].low_y < m_signal_area.bottom - label_height) {
            m_scroll_y = 0;
            RebuildNamePane(dc);
        }
        // The snapped edges give the rows new heights: their scales follow,
        // or a trace would keep the old height and run into its neighbours.
        LayoutRows(w);
        InvalidateReadouts();
        DrawWholeWidth(kDrawNoProgress, 0, s->row_count);
        int lowest = 0;
        for (int i = 0; i < s->row_count; ++i) lowest = std::max<int>(lowest, s->rows[i].low_y);
        set_scroll_bar_range(VerticalBar(), 0, lowest + 10 + label_height, m_signal_area.bottom - m_signal_area.top);
    }
    m_row_move = -1;
    SetMouseCursor(kMouseArrow);
}

// ---- auto-scroll -----------------------------------------------------------------------

void COnlineWnd::AutoScrollStep() {
    if (!m_auto_scroll) return StopAutoScroll();
    // A window handled meanwhile may have made its own slot the active one.
    ActivateFileSlot();
    OnHScroll(m_auto_scroll_code == 0 ? kLineLeft : kLineRight, kTenPixelStep);
}

void COnlineWnd::StopAutoScroll() {
    m_auto_scroll = 0;
    m_outside_press = 0;
    m_auto_scroll_timer.stop();
}

// ---- move -----------------------------------------------------------------------------

void COnlineWnd::OnMouseMove(int flags, int x, int y) {
    Bind();
    const int w = m_window_index;
    const int left = m_signal_area.left, right = m_signal_area.right, bottom = m_signal_area.bottom;
    const int label_height = m_measurements.GetLabelHeight();
    if (m_auto_scroll && x >= 0 && x < Client()->width() && y >= Client()->height() - Bar()->height()) StopAutoScroll();
    if (m_key_state & 1) x = SnapToNearestChange(x);
    if (x == m_last_mouse.x() && x == m_next_column && x > left && x < right) return;
    if ((m_key_state & 4) && !m_range_marking && (flags & kButtonLeft)) ExecuteCommand(wcmd::kMarkRange);
    CDC screen(&Front());
    if (m_range_marking) {
        m_marked_end = XToTime(w, x);
        UpdateRangeHighlight(screen, w, 0);
    }
    m_last_mouse = QPoint(x, y);
    const bool bar_handle = x != m_next_column && (m_measurements.HitStart(x, y) || m_measurements.HitEnd(x, y));
    if (bar_handle) SetMouseCursor(kMouseSizeWE);
    if (flags == 0) {
        m_marker_note_index = FindMarkerAt(x, y);
        if (y < bottom && x > left && x < right && StoredShown() && m_file_slot >= 0 && m_file_slot < 20 &&
            !ShowEventTip(x, y))
            UpdateMeasurementTip(x, y);
    }
    const bool row_drag = m_row_move >= 0 || m_row_top_drag >= 0 || m_row_bottom_drag >= 0;
    if ((flags & kButtonLeft) && DisplayMode() == 1) {
        ActivateFileSlot();
        y = std::max(y, drag_y_floor(label_height, core::g_signal_bin_default));
        if (m_left_sash_drag) {
            DragLeftSash(screen, x);
        } else if (m_right_sash_drag) {
            DragRightSash(screen, x);
        } else if (m_marker_note_dragging && m_marker_note_index != -1) {
            DragMarkerNote(w, m_marker_note_index, x, y, 0);
            return;
        } else if (m_marker_point_drag >= 0) {
            DragMarkerPoint(m_marker_point_drag, x, y);
        } else if (!row_drag) {
            if ((x < left || x > right) && x >= 0 && x < Client()->width() && y < bottom) {
                if (!m_outside_press) OnLButtonDown(flags, x, y);
            } else if (!TakeBarGrip(screen, x, y)) {
                const int edge = m_bar_start_drag >= 0 ? m_bar_start_drag : m_bar_end_drag;
                if (edge < 0) {
                    DrawCursor(x, y, nullptr);
                    if (x == m_next_column) SetMouseCursor(kMouseSizeWE);
                } else {
                    MoveBarEdge(screen, edge, m_bar_start_drag >= 0, x);
                }
                m_outside_press = 0;
            }
        } else {
            DragRowStep(screen, y);
        }
    }
    if (!(flags & kButtonLeft) && !(m_new_marker_armed && x >= left && x <= right && y <= bottom)) {
        ActivateFileSlot();
        ShowSignalTip(x, y);
    }
    CursorInputs in;
    in.left_only = flags == kButtonLeft;
    in.row_move = m_row_move >= 0;
    in.row_edge_drag = m_row_top_drag >= 0 || m_row_bottom_drag >= 0;
    in.on_row_handle = m_name_pane.IsOnTopHandle(QPoint(x, y)) || m_name_pane.IsOnBottomHandle(QPoint(x, y));
    in.at_current_column = x == m_next_column;
    in.x = x;
    in.left = left;
    in.right = right;
    in.bar_handle = bar_handle;
    in.new_marker_in_area = m_new_marker_armed && x >= left && x <= right && y >= label_height && y <= bottom;
    in.note_under_mouse = m_marker_note_index != -1;
    in.marked_point_near = MarkedPointAt(x, y) >= 0;
    in.bit_measurement = m_bit_measurement != 0;
    SetMouseCursor(choose_mouse_cursor(in));
    ShowFront(Client()->rect());
}

void COnlineWnd::DragMarkerPoint(int marker, int x, int y) {
    const int w = m_window_index;
    core::OnlineSet* s = Set(w);
    if (!s || marker < 0 || size_t(marker) >= s->markers.size()) return;
    core::SignalMarker& m = s->markers[size_t(marker)];
    const int label_height = m_measurements.GetLabelHeight();
    const int note_x = TimeToX(m.note_time, w), point_x = TimeToX(m.point_time, w);
    const int left = std::min(note_x, point_x) - 3;
    const int right = std::max(note_x + int(m.drawn_width), point_x) + 3;
    const int top = label_height + std::min(m.note_y, m.point_y) - m_scroll_y - 3;
    const int bottom = label_height + std::max(m.note_y + int(m.drawn_height), m.point_y) - m_scroll_y + 3;
    m.point_y = m_scroll_y + y - label_height;
    m.point_time = ColumnTime(w, x);
    CDC screen(&Front());
    RepaintRect(screen, w, left, top, right, bottom);
    DrawMarkerNote(w, screen, marker);
    core::g_project_modified = 1;
    core::signal_slot_mark_modified();
}

void COnlineWnd::DragLeftSash(CDC& dc, int x) {
    const int client_right = Client()->width();
    x = left_sash_limit(x, client_right);
    if (x == m_signal_area.left) return;
    core::OnlineSet* s = Set(m_window_index);
    const int old_left = m_signal_area.left, old_column = m_next_column;
    if (client_right - x < m_value_pane.m_width) {
        m_value_pane.MoveSash(dc, x, 1);
        m_signal_area.right = x;
        if (s) s->placement_defaults[1] = int16_t(client_right - x);
    }
    m_name_pane.Relayout(dc, x);
    m_signal_area.left = x;
    if (s) s->placement_defaults[0] = int16_t(x);
    // The panes' widths are kept in the project.
    core::g_project_modified = 1;
    DrawWholeWidth(0, -1, -1);
    m_next_column = std::min(old_column - old_left + x, m_signal_area.right);
    // The panes, the time axis, the cursor and its values follow the new
    // area in the next paint's layout, drawn whole.
    InvalidateLayout();
    SetMouseCursor(kMouseSash);
}

void COnlineWnd::DragRightSash(CDC& dc, int x) {
    const int client_right = Client()->width();
    x = right_sash_limit(x, client_right);
    if (x == m_signal_area.right) return SetMouseCursor(kMouseSash);
    core::OnlineSet* s = Set(m_window_index);
    const int old_column = m_next_column;
    if (x < m_name_pane.m_width) {
        m_name_pane.Relayout(dc, x);
        m_signal_area.left = x;
        if (s) s->placement_defaults[0] = int16_t(x);
    }
    m_value_pane.MoveSash(dc, x, 1);
    if (s) s->placement_defaults[1] = int16_t(client_right - x);
    core::g_project_modified = 1;
    m_signal_area.right = x;
    DrawWholeWidth(0, -1, -1);
    m_next_column = std::min(old_column, m_signal_area.right);
    InvalidateLayout();
    SetMouseCursor(kMouseSash);
}

void COnlineWnd::DragRowStep(CDC& dc, int y) {
    const int w = m_window_index;
    const int label = m_row_move >= 0 ? m_row_move : m_row_top_drag >= 0 ? m_row_top_drag : m_row_bottom_drag;
    const CRowScale* scale = m_name_pane.GetRowScale(label);
    if (!scale) return;
    const GdiRect r = scale->GetRect();
    const int band_top = m_scroll_y + r.top - 1, band_bottom = m_scroll_y + r.bottom + 1;
    const int phase = m_row_move >= 0 ? 1 : m_row_top_drag >= 0 ? 2 : 3;
    m_name_pane.DragRow(dc, label, w, phase, int16_t((y + m_scroll_y) & 0xFFFF));
    if (phase == 1)
        m_name_pane.Draw(dc);
    else
        LayoutRows(w);
    const int label_height = m_measurements.GetLabelHeight();
    const int top = label_height + band_top - m_scroll_y;
    const int bottom = std::min(band_bottom + 3, m_signal_area.bottom);
    dc.FillRect(QRect(m_signal_area.right + 3, top, Client()->width() - m_signal_area.right - 3, bottom - top + 1),
                rgb_of(ui::sys_colorref(ui::kColorBtnFace)));
    InvalidateReadouts();
    RedrawRowBand(&dc, label_height + band_top, label_height + band_bottom);
    core::g_project_modified = 1;
    core::signal_slot_mark_modified();
}

}  // namespace korvex::sigwin
