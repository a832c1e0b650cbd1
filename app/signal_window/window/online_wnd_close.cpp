// A signal window's paint, size and close handling, and the fitting of its
// time axis to a newly shown file.
#include <QMdiArea>
#include <QPointer>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "platform/message_box.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

int32_t g_last_window_width = 0;

namespace {

constexpr unsigned kMsgSaveModified = 0x04410110;
constexpr unsigned kMsgWriteFailed = 0x20100602;
constexpr uint32_t kShowNormal = 1, kShowMinimised = 2, kShowMaximised = 3;
constexpr int kBarBandHeight = 33;

bool stored_slot(int slot) { return slot >= 0 && slot < core::kProjectSlot; }

core::WindowPlacement placement_of(const QWidget& window) {
    const QRect normal = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
    core::WindowPlacement p{};
    p.length = sizeof p;
    p.show_command = window.isMaximized() ? kShowMaximised : window.isMinimized() ? kShowMinimised : kShowNormal;
    p.min_x = p.min_y = p.max_x = p.max_y = -1;
    p.left = normal.left();
    p.top = normal.top();
    p.right = normal.left() + normal.width();
    p.bottom = normal.top() + normal.height();
    return p;
}

}  // namespace

float fit_scale(double pixels, int64_t span) { return span > 0 ? float(pixels / double(span)) : 1.0f; }

// ---- paint and size ------------------------------------------------------------------------

void COnlineWnd::Paint(CDC* dc, int window, const QRect& rect) {
    Bind();
    if (m_state.closing) return;
    // On the screen the paint is the client's paint event, which lays out first.
    if (!dc) {
        InvalidateLayout();
        return;
    }
    ActivateFileSlot();
    CDC& target = *dc;
    if (DisplayMode() != 2) {
        if (m_scroll_reentry)
            m_scroll_reentry = 0;
        else
            RecalcLayout(window, target, rect);
        const bool live = m_state.ready_for_live && !m_mode_switching;
        if ((live || stored_slot(m_file_slot)) && rect.top() < m_signal_area.bottom) Redraw(window, rect);
        m_measurements.Reattach();
    } else {
        PaintTextTable(target, 0);
    }
    if (core::OnlineSet* s = Set(window)) s->placement = placement_of(*this);
}

void COnlineWnd::StorePlacement() {
    // While the frame places a new window, the set's placement is what it reads.
    if (core::g_creating_windows || m_state.closing || !isVisible()) return;
    // The live sets are the front file's. A window of another file that the
    // frame moves without painting it (tiled back to the size it had) keeps
    // its place in its own file's set, and the front file stays in front.
    const int front = core::signal_slot_active();
    const bool behind = StoredShown() && stored_slot(m_file_slot) && front != m_file_slot;
    if (behind && (WaitsForLiveRecord() || !core::signal_slot_activate(m_file_slot, 0))) return;
    if (core::OnlineSet* s = Set(m_window_index)) s->placement = placement_of(*this);
    if (behind && front >= 0) core::signal_slot_activate(front, 0);
}

void COnlineWnd::moveEvent(QMoveEvent* event) {
    CGraphic::moveEvent(event);
    StorePlacement();
}

void COnlineWnd::mousePressEvent(QMouseEvent* event) {
    // Maximising and restoring by the title bar's buttons are no place of
    // the user's own: only a move or resize of a window in its normal state.
    m_place_at_press = isMaximized() || isMinimized() ? QRect() : geometry();
    CGraphic::mousePressEvent(event);
}

void COnlineWnd::mouseReleaseEvent(QMouseEvent* event) {
    CGraphic::mouseReleaseEvent(event);
    const QRect pressed = std::exchange(m_place_at_press, QRect());
    core::OnlineSet* s = Set(m_window_index);
    if (pressed.isNull() || pressed == geometry() || isMaximized() || isMinimized() || !s || m_state.closing) return;
    // The set's owner: a file opened beside the project, else the project.
    const int owner = s->owner_key;
    if (owner >= 0 && owner < core::kProjectSlot) {
        if (core::signal_slot_active() == owner) core::signal_slot_mark_modified();
    } else if (core::g_project_open) {
        core::g_project_modified = 1;
    }
}

void COnlineWnd::resizeEvent(QResizeEvent* event) {
    CGraphic::resizeEvent(event);
    StorePlacement();
}

void COnlineWnd::OnSize(int, int width, int height) {
    Bind();
    if (core::g_creating_windows) return;
    core::OnlineSet* s = Set(m_window_index);
    if (!s) return;
    m_signal_area = {s->placement_defaults[0], 0, width - s->placement_defaults[1], height - Bar()->height() - 2};
    // The canvases grow with the area before anything is drawn into them.
    CreateBackBuffers(m_window_index);
    const bool graphic = DisplayMode() != 2;
    if (graphic) UpdateScrollRange();
    const int area_width = m_signal_area.right - m_signal_area.left;
    const bool area = area_width > 0 && m_signal_area.bottom > m_signal_area.top;
    const bool grown = width > g_last_window_width || core::g_online_adjust_height;
    const bool stored = core::g_recording_state == core::kStateShowingStoredFile && graphic &&
                        stored_slot(m_file_slot) && !core::g_window_fit_busy && area;
    // An area narrower than the cursor's column keeps the cursor's time: the
    // view moves to it, instead of the cursor moving to the view. The last
    // width is any window's, so a window narrowed may count as grown.
    const bool out_of_view = CursorOutOfView();
    if (stored && (grown || out_of_view)) {
        // The whole area is drawn anew at the view's times: columns drawn
        // apart from the rest (only the new ones) came out of step with the axis.
        g_last_window_width = width;
        FlushAndRelayout(grown && !out_of_view ? 0 : 1);  // may close this window
        return;
    }
    g_last_window_width = width;
}

void COnlineWnd::ClientResized() {
    // Handled once the sizing is over: the relayout shows and hides scroll
    // bars, which size the client again.
    if (m_size_queued) return;
    m_size_queued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_size_queued = false;
            // What the size handling drew is shown by the paint that follows it.
            const QPointer<COnlineWnd> self(this);
            OnSize(0, Client()->width(), Client()->height());
            if (self) InvalidateLayout();
        },
        Qt::QueuedConnection);
}

void COnlineWnd::EnsureLayout() {
    // A hidden window is laid out when it shows, as its paint comes then.
    if (!LayoutDirty() || !isVisible() || m_state.closing || m_printing || m_rebinding || m_exporting ||
        Client()->size().isEmpty() || WaitsForLiveRecord())
        return;
    m_layout_dirty = false;
    CDC screen(&Front());
    Paint(&screen, m_window_index, Client()->rect());
    ShowFront(Client()->rect());
}

// ---- close ---------------------------------------------------------------------------------

int COnlineWnd::OnClose() {
    Bind();
    m_state.ready_for_live = 0;
    core::ProjectConfigRecord* live = core::g_project_config ? core::g_project_config->live() : nullptr;
    int slot = m_file_slot;
    int others = 0;
    for (int i = 0; i < core::kWindowCount; ++i)
        if (COnlineWnd* w = signal_window_registry().Get(i); w && w != this && w->m_state.displayed_slot == slot)
            ++others;
    // A window the frame closes has had its file dealt with by the frame.
    const bool frame_closes = m_state.closing != 0;
    if (stored_slot(slot) && others == 0 && !frame_closes && (!live || live->online_set_count <= 1)) {
        if (core::signal_slot_is_modified(slot)) {
            const std::string path = core::signal_slot_file_name(slot);
            const std::string name = std::filesystem::path(path).filename().string();
            int answer = platform::kIdYes;
            if (!core::g_auto_save && core::bound_display_message() && !m_two_files)
                answer = display_message(kMsgSaveModified, intptr_t(name.c_str()), 0);
            if (answer == platform::kIdCancel) return 0;
            if (answer == platform::kIdYes && core::signal_slot_write_directory(slot, false) != 1) {
                display_message(kMsgWriteFailed, intptr_t(path.c_str()), 0);
                return 0;
            }
            core::signal_slot_clear_modified(slot);
        }
        core::signal_slot_close(&slot);
        if (core::signal_slot_count() == 0) core::g_recording_state = core::kStateIdle;
        if (m_two_files && stored_slot(m_second_slot)) core::signal_slot_close(&m_second_slot);
    }
    const int former = m_file_slot;
    m_state.displayed_slot = slot;
    Bind();
    if (!live) return 1;
    // The project's set keeps its window closed for the next day; a file's
    // own set is free again.
    if (core::OnlineSet* s = Set(m_window_index)) {
        if (s->file_placed && slot == -1)
            core::ProjectConfigRecord::release_file_set(*s);
        else
            s->flags_word = 1;
    }
    // Compare ends with this window: the project's windows it closed are
    // the project's again, bound to no file.
    for (const int index : m_compare_closed_sets) {
        core::OnlineSet& s = live->online_sets[size_t(index)];
        const int16_t kept = s.compare_kept_flags;
        s.compare_kept_flags = 0;
        if (!kept || s.file_placed || s.window_index != -1 || (s.flags_word & 3) != 1) continue;
        s.flags_word = kept;
        s.owner_key = -1;
    }
    m_compare_closed_sets.clear();
    live->window_slot_key = slot;
    if (slot == -1) {
        for (core::OnlineSet& s : live->online_sets) {
            if (s.owner_key != former || former == -1) continue;
            const bool own = s.file_placed;
            core::ProjectConfigRecord::release_file_set(s);
            s.window_index = -1;
            if (!own) s.flags_word = 1;
            if (live->open_window_count > 0) --live->open_window_count;
        }
    }
    return 1;
}

// ---- fitting the time axis -----------------------------------------------------------------

void COnlineWnd::FitTimeAxis(int window, int keep_view) {
    Bind();
    core::OnlineSet* s = Set(window);
    int64_t start = 0, end = 0;
    core::SignalFileDate date{};
    if (!s || !stored_slot(m_file_slot) || !core::signal_slot_time_range(m_file_slot, &start, &end, &date)) return;
    m_time_origin = start;
    m_start_date = date;
    // A file bound anew may lie in the slot of the one before: its own bars
    // are mirrored at the next activation.
    m_bars_slot = -1;
    // A set whose mode byte was never set shows graphics, as its window was made.
    if (DisplayMode() == 2) return;
    const bool exact = GetCycleMode(window, true) == kCycleExact;
    if (exact) m_trigger_columns.fill(0);
    core::g_window_fit_busy = 1;
    m_fitting = true;
    if (m_mode_switching) {
        CDC screen(&Front());
        Paint(&screen, window, QRect());
    }
    m_mode_switching = 0;
    // The rows of the new file are laid out before the area is measured.
    {
        CDC screen(&Front());
        RecalcLayout(window, screen, QRect());
    }
    const double f = m_signal_area.right - m_signal_area.left - 1;
    if (!keep_view) {
        m_next_column = m_signal_area.left;
        ForgetMarkedRange();
    }
    FitScaleAndCursor(*s, keep_view, f, start, end);
    core::g_use_stored_view = 1;
    // The new file's bars and rows make the label band and the panes anew.
    InvalidateLayout();
    if (s->rows && s->row_count > 0) {
        // A file shown again keeps the view it had (a settings OK that changed nothing).
        const QPointer<COnlineWnd> self(this);
        FlushAndRelayout(keep_view ? CursorOutOfView() : 1);
        // A window closed meanwhile skips the relayout that ends the fit;
        // the frame's commands would wait for it for good.
        core::g_window_fit_busy = 0;
        if (self) m_fitting = false;
        return;
    }
    CDC bar(&Bar()->m_image);
    bar.FillRect(QRect(m_signal_area.left, 0, Bar()->width() - 3 - m_signal_area.left, kBarBandHeight),
                 rgb_of(ui::sys_colorref(ui::kColorBtnFace)));
    DrawTimeAxis(bar, window);
    Bar()->update();
    m_axis_countdown = 5;
    EnableBlinkTimer(true);
    core::g_window_fit_busy = 0;
    m_fitting = false;
}

void COnlineWnd::FitScaleAndCursor(const core::OnlineSet& set, int keep_view, double pixels, int64_t start,
                                   int64_t end) {
    const int window = m_window_index;
    const bool reuse = core::g_use_stored_view != 0;
    const bool same_base = reuse && core::g_open_with_same_base;
    const bool same_cursor = reuse && core::g_open_with_same_cursorpos;
    if (GetCycleMode(window, false) == kCycleExact) {
        int64_t total = 0;
        for (int scans : BlockScans()) total += scans + 5;
        // A file without recorded scans keeps its scale.
        if (!same_base && total > 0) SetZoom(window, kZoomSet, float(std::max(pixels, 1.0) / double(total) * 0.001));
        m_cursor_time = same_cursor ? set.cursor_time : start;
        if (set.rows && set.row_count > 0) m_next_column = m_signal_area.left;
        return;
    }
    if (keep_view) {
        m_cursor_time = set.cursor_time;
        return;
    }
    if (!same_base) SetZoom(window, kZoomSet, fit_scale(pixels, end - start));
    m_cursor_time = same_cursor ? set.cursor_time : start;
}

}  // namespace korvex::sigwin
