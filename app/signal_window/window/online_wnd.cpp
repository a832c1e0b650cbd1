// The signal window's life: creation, live display, redraw requests, the
// cursor, display modes, activation.
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QHelpEvent>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>

#include "core/consumer/channel_table.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "core/window_rows.h"
#include "signal_window/drawing/online_view.h"
#include "signal_window/drawing/sample_drawing.h"
#include "signal_window/drawing/semaphore_hold.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

std::atomic<int> g_skip_cursor_redraw{0};

namespace {

class NoHost final : public SignalWindowHost {
public:
    void SendFrameCommand(int) override {}
    int ChooseSignalWindow(int) override { return -1; }
};

SignalWindowHost* g_host = nullptr;

}  // namespace

int SignalWindowHost::BuildWindowSignalRows(int set, int skip, int allow_status) {
    core::StatusRowTexts texts;
    for (size_t l = 0; l < texts.size(); ++l)
        texts[l] = ui::ResourceSource::instance().String(uint32_t(ui::res::kStrStatusTrigger + l));
    return core::build_window_signal_rows(set, skip, allow_status, texts);
}

core::SignalWindowState* SignalWindowHost::NextSignalWindow(int* index, bool exact) {
    return core::next_signal_window(index, exact);
}

void set_signal_window_host(SignalWindowHost* host) { g_host = host; }

SignalWindowHost& signal_window_host() {
    static NoHost none;
    return g_host ? *g_host : none;
}

const ToolTipTool* relayed_tool_tip(const ToolTipTool& signal, const ToolTipTool& trigger, bool stored_shown,
                                    const QPoint& at) {
    if (!signal.text.isEmpty() && signal.rect.contains(at)) return &signal;
    if (stored_shown && !trigger.text.isEmpty() && trigger.rect.contains(at)) return &trigger;
    return nullptr;
}

void shift_scroll_pair(int64_t* first, int64_t* second) {
    if (*first < 0) {
        *second -= *first;
        *first = 0;
    }
    if (*second < 0) {
        *first -= *second;
        *second = 0;
    }
}

// ---- life cycle ----------------------------------------------------------------------

COnlineWnd::COnlineWnd(int window_index, QWidget* parent) : CGraphic(parent) {
    m_state.window_index = int16_t(window_index);
    m_state.displayed_slot = -1;
    Bind();
    m_measurements.Attach(this);
    m_measurements.Load();
    m_measurements.ArrangeLines();
    g_skip_cursor_redraw = 0;
    QObject::connect(&m_blink_timer, &QTimer::timeout, [this] { OnBlinkTick(); });
    QObject::connect(this, &QMdiSubWindow::windowStateChanged, [this](Qt::WindowStates before, Qt::WindowStates now) {
        if ((before & Qt::WindowActive) != (now & Qt::WindowActive)) OnMDIActivate(now & Qt::WindowActive);
    });
    OnCreate();
    ConnectHScroll();
    Client()->installEventFilter(this);
    InitInput();
    RegisterCommands();
    WireTimeAxisBar();
}

void COnlineWnd::OnCreate() {
    Bar()->setObjectName(QStringLiteral("id%1").arg(kBarId));
    if (DisplayMode() == 2) {
        Bar()->setFixedHeight(0);
        Bar()->setGeometry(0, 0, 0, 0);
        HorizontalBar()->hide();
    } else {
        HorizontalBar()->show();
    }
    const core::OnlineSet* s = Set(m_window_index);
    const int pane = s ? s->placement_defaults[0] : 120;
    m_signal_tip.id = kSignalTipId;
    m_signal_tip.rect = QRect(QPoint(0, 0), QPoint(pane, 1500));
    m_trigger_tip.id = kTriggerTipId;
    m_trigger_tip.rect = QRect(QPoint(pane, 0), QPoint(3000, 1500));
}

COnlineWnd::~COnlineWnd() {
    // The input filter calls into this window; the children destroyed after
    // this body still send it events.
    delete findChild<QObject*>(QString::fromLatin1(kWindowInputName), Qt::FindDirectChildrenOnly);
    m_state.closing = 1;
    // Only this window's own relayout, which dispatched the events closing
    // it, stops its drawing; a window that goes while another one lays out
    // (a file closed beside it) would leave that one's traces unpainted.
    if (core::g_window_layout_busy && m_laying_out) g_skip_cursor_redraw = 1;
    m_measurements.Free();
    LeaveSet();
}

void COnlineWnd::LeaveSet() {
    // Once, at the close or else at the deletion: rows the set holds with no
    // window bound (built for this window before it took them) are its own;
    // by the later deletion they may be a new window's.
    core::OnlineSet* s = m_left_set ? nullptr : Set(m_window_index);
    m_left_set = true;
    if (s && (s->window == this || !s->window)) {
        s->window = nullptr;
        core::signal_rows_free(&s->rows);
        s->row_count = 0;
        // The notes are the file's: a window closed while its file stays
        // open in another window leaves them for the file's save.
        const bool file_stays = m_file_slot >= 0 && m_file_slot < core::kProjectSlot &&
                                core::signal_slot_is_valid(m_file_slot) && s->owner_key == m_file_slot;
        if (!file_stays) FreeMarkers(m_window_index);
    }
    signal_window_registry().Remove(this);
}

void COnlineWnd::Bind() {
    m_window_index = m_state.window_index;
    m_file_slot = m_state.displayed_slot;
}

int COnlineWnd::DisplayMode() const {
    return valid_window_index(m_window_index) ? core::g_window_display_mode[size_t(m_window_index)] & 3 : 0;
}

bool COnlineWnd::PumpEvents() {
    const QPointer<COnlineWnd> self(this);
    QCoreApplication::processEvents();
    return !self.isNull() && !m_state.closing;
}

// ---- live display --------------------------------------------------------------------

void COnlineWnd::StartLiveDisplay() {
    Bind();
    const int w = m_window_index;
    // Bars are drawn over a stored file only: the live display mirrors
    // none, so no label band of the file shown before stays above its rows.
    // The file's entries stay; showing a file mirrors them again.
    ForgetFileMarks();
    // The rows and settings of the recording are laid out before its first column.
    InvalidateLayout();
    EnsureLayout();
    m_state.ready_for_live = 1;
    m_next_column = m_signal_area.left;
    // The first step of this recording counts its columns from its own
    // start, not from the last step of the one before.
    m_time_base_pending = 1;
    GetCycleMode(w, true);
    if (DisplayMode() == 1) {
        LayoutHeaderBar(w);
        UpdateScrollRange();
        FreeMarkers(w);
    }
    if (!m_trace_canvas.isNull()) {
        CDC trace(&m_trace_canvas);
        trace.FillWhite(QRect(0, 0, m_signal_area.right + m_signal_area.left, m_back_buffer_height));
        CDC screen(&Front());
        const QRect area = SignalArea().ToQRect();
        const core::OnlineSet* s = Set(w);
        if (s && s->grid && !m_grid_canvas.isNull()) {
            DrawGridOverlay(trace, w, 0, 0, 0, 0, 0, 0);
            CDC grid(&m_grid_canvas);
            screen.CopyFrom(grid, area, area.topLeft());
        } else {
            screen.CopyFrom(trace, area, area.topLeft() + QPoint(0, m_scroll_y));
        }
        ShowFront(area);
    }
    CDC screen(&Front());
    m_name_pane.Draw(screen);
}

void COnlineWnd::SetNewEvents(const std::vector<core::FiredTrigger>& fired) {
    m_events = fired;
    m_new_event_count = int32_t(m_events.size());
    m_new_events_flag = 1;
}

void COnlineWnd::DrawNewSamples(int window, int64_t now_ms) {
    Bind();
    if (m_mode_switching || !m_state.ready_for_live) return;
    CDC screen(&Front());
    LiveStep(window, screen, now_ms);
}

int COnlineWnd::LiveStep(int window, CDC& dc, int64_t now_ms) {
    const core::OnlineSet* s = Set(window);
    if (!s) return 0;
    EnsureLayout();
    uint8_t status = kStatusSignalRows;
    if (GetCycleMode(window, false) == kCycleExact && s->rows && s->row_count > 0 && s->rows[0].record) {
        SoftDriverSlot* driver = s->rows[0].record->driver;
        if (driver && driver->get_cycle_status) status = uint8_t(driver->get_cycle_status());
    }
    const int group_number = s->window_index;
    core::channel_group_update_values(group_number);
    const core::ChannelGroup* group = core::acq_channel_group(group_number);
    if (!group || group->count == 0) return 0;
    switch (DisplayMode()) {
        case 1:
            DrawSamples(window, dc, group, now_ms, status, -1, -1, 0);
            return 1;
        case 2:
            if (!PumpEvents()) return 0;
            UpdateTextTable(window, dc, group);
            return 1;
        default:
            return 0;
    }
}

void COnlineWnd::FinishLiveDisplay() {
    Bind();
    if (DisplayMode() != 1) return;
    CDC screen(&Front());
    RecalcLayout(m_window_index, screen, QRect());
    InvalidateLayout();
    m_record_columns.fill(0);
    if (!PumpEvents()) return;
    EnableBlinkTimer(false);
    DrawBlinkCursor(screen, m_window_index, 0);
}

void COnlineWnd::ForgetFileMarks() {
    m_measurements.Free();
    m_bars_slot = -1;
    ForgetMarkedRange();
}

void COnlineWnd::ForgetClosedFile() {
    Bind();
    const int w = m_window_index;
    // A paint of the project's slot copies the canvas and draws the set's
    // notes without asking a file: what the file left there must go, as
    // must the view and bars that only meant something in its time.
    ForgetFileMarks();
    FreeMarkers(w);
    ForgetLastPoints();
    m_scroll_x = 0;
    m_cursor_time = 0;
    m_time_origin = 0;
    m_start_date = {};
    m_trigger_columns.fill(0);
    m_record_columns.fill(0);
    m_scan_columns.fill(0);
    m_next_column = m_signal_area.left;
    if (core::OnlineSet* s = Set(w)) s->scroll_position = 0;
    if (!m_trace_canvas.isNull()) m_trace_canvas.fill(Qt::white);
    if (!Front().isNull()) CDC(&Front()).FillWhite(SignalArea().ToQRect());
    GetCycleMode(w, true);
    InvalidateLayout();
}

// ---- stored display --------------------------------------------------------------------

void COnlineWnd::Redraw(int window, const QRect& rect) {
    Bind();
    if (rect.isEmpty()) {
        if (!m_redraw_queued) {
            m_redraw_queued = true;
            QMetaObject::invokeMethod(
                this,
                [this, window] {
                    m_redraw_queued = false;
                    const SemaphoreHold hold(m_drawing, platform::kInfinite);
                    CDC screen(&Front());
                    RepaintRect(screen, window, 0, 0, 0, 0);
                    ShowFront(SignalArea().ToQRect());
                },
                Qt::QueuedConnection);
        }
    } else {
        CDC screen(&Front());
        RepaintRect(screen, window, rect.left(), rect.top(), rect.right(), rect.bottom());
        ShowFront(rect);
    }
    if (m_file_slot != -1) DrawCursor(int16_t(m_next_column & 0xFFFF), int16_t(m_next_column >> 16), nullptr);
}

void COnlineWnd::DrawCursor(int x, int y, CDC* dc) {
    Bind();
    const int w = m_window_index;
    if (y != 0 && y < m_measurements.GetLabelHeight()) return;
    const SemaphoreHold hold(m_drawing, 1000);
    if (!hold.held()) return;
    // Before its fit to a file just given, the window's cursor time is not
    // the file's: drawn, it would be stored in the file's set.
    if (m_repainting || m_laying_out || m_fitting || m_state.fit_due ||
        core::g_recording_state != core::kStateShowingStoredFile || m_file_slot == core::kProjectSlot)
        return;
    const core::OnlineSet* s = Set(w);
    if (!s) return;
    if (m_next_column < 0) m_next_column = 0;
    CDC own(&Front());
    CDC& target = dc ? *dc : own;
    const int left = m_signal_area.left, right = m_signal_area.right;
    const auto cursor_column = [left, right](int column) { return column <= left ? left + 1 : std::min(column, right); };
    x = cursor_column(x);
    // A timed cursor drawn again where it stands, or where its time lies,
    // keeps its time (a search's hit): a column stands for a time of its
    // own, one column later for a file's first sample, which lies left of
    // the first column the cursor takes.
    const int64_t kept = m_cursor_time;
    const int kept_x = TimeToX(kept, w);
    bool keep = false;
    if (y <= m_signal_area.bottom) {
        int64_t start = 0, end = 0;
        core::signal_slot_time_range(m_file_slot, &start, &end, nullptr);
        const bool exact = GetCycleMode(w, false) == kCycleExact;
        keep = !exact && kept >= start && kept <= end &&
               (x == m_next_column || (kept_x >= left && kept_x <= right && x == cursor_column(kept_x)));
        const TimeCursorView v{left, right, m_scroll_x, m_time_origin, s->time_scale, start, end};
        if (!exact && s->time_scale > 0) {
            const int64_t t = m_time_origin + int64_t(double(m_next_column - left + m_scroll_x) / double(s->time_scale));
            if (t > end)
                m_next_column = TimeToX(end, w);
            else if (t < start)
                m_next_column = TimeToX(start, w);
        }
        const bool erase = !exact || (m_next_column < kColumnCount && m_record_columns[size_t(m_next_column)] != 0);
        if (m_next_column < left) m_next_column = left;
        if (erase && m_next_column <= right) DrawBlinkCursor(target, w, 0);
        m_next_column = exact ? place_cycle_cursor(m_record_columns.data(), m_next_column, x, left, right)
                              : place_time_cursor(v, x);
        m_next_column = std::clamp(m_next_column, left, std::max(left, right));
        keep = keep && m_next_column == x;
    }
    DrawBlinkCursor(target, w, 1);
    ShowCursorPosition(w, m_next_column);
    if (keep) m_cursor_time = kept;
    InvalidateReadouts();
    if (!dc) ShowFront(QRect(m_next_column - 4, 0, 9, m_signal_area.bottom + 1));
}

void COnlineWnd::SetDisplayMode(int mode) {
    Bind();
    if ((mode != 1 && mode != 2) || !valid_window_index(m_window_index)) return;
    if (mode == DisplayMode()) return;
    m_mode_switching = 1;
    m_scroll_y = 0;
    core::g_window_display_mode[size_t(m_window_index)] = uint8_t(mode);
    CDC screen(&Front());
    if (mode == 1) {
        EnableBlinkTimer(true);
        DrawBlinkCursor(screen, m_window_index, 1);
        HorizontalBar()->show();
        Bar()->setFixedHeight(CTimeAxisBar::kHeight);
        m_next_column = m_signal_area.left;
        // The table goes; the panes and traces are laid out anew over it.
        screen.FillRect(Client()->rect(), rgb_of(ui::sys_colorref(ui::kColorBtnFace)));
    } else {
        EnableBlinkTimer(false);
        DrawBlinkCursor(screen, m_window_index, 0);
        HorizontalBar()->hide();
        VerticalBar()->hide();
        Bar()->setFixedHeight(0);
        Bar()->setGeometry(0, 0, 0, 0);
        screen.FillWhite(QRect(0, 0, Client()->width(), Client()->height()));
    }
    InvalidateLayout();
    m_mode_switching = 0;
}

std::vector<int> COnlineWnd::BlockScans() {
    Bind();
    std::vector<int> scans;
    const core::OnlineSet* s = Set(m_window_index);
    if (!s || !s->rows || s->row_count < 1 || !s->rows[0].record) return scans;
    int channel = -1;
    const AddressRecord* first = s->rows[0].record;
    if (first->driver && first->driver->get_channel_numbers) first->driver->get_channel_numbers(&channel);
    core::signal_slot_seek_time_active(m_file_slot, m_time_origin);
    const int blocks = core::signal_slot_channel_value_size(m_file_slot, channel);
    for (int n = 0; n < blocks; ++n) scans.push_back(core::signal_slot_channel_record(m_file_slot, channel, n));
    return scans;
}

int COnlineWnd::ColumnToCyclePosition(int x, int* block, int* scan, int* offset) {
    Bind();
    const core::OnlineSet* s = Set(m_window_index);
    if (!s || GetCycleMode(m_window_index, false) != kCycleExact) return 0;
    CyclePosition p;
    const int inside = column_to_cycle_position(BlockScans(), s->time_scale, m_signal_area.left, m_scroll_x, x, &p);
    if (block) *block = p.block;
    if (scan) *scan = p.scan;
    if (offset) *offset = p.offset;
    return inside;
}

int64_t COnlineWnd::CyclePositionToColumn(int block, int scan) {
    Bind();
    const core::OnlineSet* s = Set(m_window_index);
    if (!s) return m_signal_area.left;
    return cycle_position_to_column(BlockScans(), s->time_scale, m_signal_area.left, m_scroll_x, block, scan);
}

int64_t COnlineWnd::CentredScrollPosition(int64_t t) {
    Bind();
    const core::OnlineSet* s = Set(m_window_index);
    if (!s) return 0;
    const int width = m_signal_area.right - m_signal_area.left;
    if (GetCycleMode(m_window_index, false) != kCycleExact)
        return int64_t(std::trunc(double(t - m_time_origin) * double(s->time_scale) - width / 2));
    if (m_next_column == m_signal_area.left && m_scroll_x == 0) return 0;
    const double p = double(s->time_scale) * 1000.0;
    if (p <= 0 || m_next_column < 0 || m_next_column >= kColumnCount) return 0;
    const int64_t shown = int64_t(std::trunc(width / p + 0.1));
    const int record = m_record_columns[size_t(m_next_column)], scan = m_scan_columns[size_t(m_next_column)];
    const std::vector<int> blocks = BlockScans();
    int64_t before = 0;
    for (int b = 0; b < record - 1 && size_t(b) < blocks.size(); ++b) before += blocks[size_t(b)];
    return int64_t(std::trunc(double(scan - shown / 2 + before) * p)) + 5 * int64_t(std::max(record - 1, 0));
}

void COnlineWnd::CompareScrollPositions(int64_t* first, int64_t* second) {
    Bind();
    const int w = m_window_index;
    core::OnlineSet* s = Set(w);
    if (!s) return;
    const int x = m_next_column;
    const float own_scale = s->time_scale;
    // The time under x in one file at the stored scroll, centred with the own scale.
    auto centred_in = [&](int slot, const float* scale) {
        m_state.displayed_slot = slot;
        Bind();
        core::signal_slot_activate(slot, 0);
        s = Set(w);
        const float file_scale = s->time_scale;
        if (scale) s->time_scale = *scale;
        m_scroll_x = s->scroll_position;
        int64_t t = 0;
        FormatTime(w, x, &t, false, true, false);
        s->time_scale = own_scale;
        const int64_t centred = CentredScrollPosition(t);
        return std::pair{centred, file_scale};
    };
    const auto [a, second_scale] = centred_in(s->second_key, nullptr);
    const int64_t b = centred_in(s->owner_key, &second_scale).first;
    *first = a;
    *second = b;
    shift_scroll_pair(first, second);
}

int64_t COnlineWnd::ContentRange() {
    Bind();
    const core::OnlineSet* s = Set(m_window_index);
    const int width = m_signal_area.right - m_signal_area.left;
    int64_t range = 1;
    if (s && m_file_slot != -1 && m_file_slot != core::kProjectSlot) {
        if (GetCycleMode(m_window_index, false) == kCycleExact) {
            range = cycle_scroll_range(BlockScans(), s->time_scale, width);
        } else {
            int64_t start = 0, end = 0;
            if (core::signal_slot_time_range(m_file_slot, &start, &end, nullptr))
                range = time_scroll_range(start, end, s->time_scale, width);
        }
    }
    return range;
}

void COnlineWnd::UpdateScrollRange() {
    const int64_t range = ContentRange();
    const int width = m_signal_area.right - m_signal_area.left;
    const ScrollBarRange r = scroll_bar_range(range, width);
    set_scroll_bar_range(HorizontalBar(), 0, r.maximum, r.page);
}

bool COnlineWnd::WaitsForLiveRecord() const {
    if (!StoredShown() || !core::g_project_config || core::signal_slot_active() == m_file_slot) return false;
    if (core::g_project_config->working()) return true;
    for (int i = 0; i < core::kWindowCount; ++i)
        if (const COnlineWnd* w = signal_window_registry().Get(i); w && w != this && w->m_printing) return true;
    return false;
}

void COnlineWnd::OnMDIActivate(bool active) {
    Bind();
    if (m_state.closing || !active || m_file_slot == -1 || !core::g_project_config || WaitsForLiveRecord()) return;
    core::g_project_config->live()->window_slot_key = m_file_slot;
    if (StoredShown()) core::signal_slot_activate(m_file_slot, 0);
    if (core::OnlineSet* s = Set(m_window_index)) s->member_count = int16_t(s->row_count & 0xFFFF);
}

void COnlineWnd::ActivateFileSlot() {
    Bind();
    if (!core::g_project_config || m_file_slot == -1 || WaitsForLiveRecord()) return;
    core::g_project_config->live()->window_slot_key = m_file_slot;
    if (!StoredShown()) return;
    // The store knows which file's configuration is live: the record's key
    // is only a note of the frame's, and many callers switch files without it.
    const bool switched = core::signal_slot_active() != m_file_slot;
    if (switched) core::signal_slot_activate(m_file_slot, 0);
    // The bars mirror the entries of the file in front, not of the one
    // shown before it.
    if (!switched && m_bars_slot == m_file_slot) return;
    m_measurements.Free();
    m_measurements.Load();
    m_measurements.ArrangeLines();
    m_bars_slot = m_file_slot;
}

int COnlineWnd::FirstWindowOfFile() {
    Bind();
    for (int i = 0; i <= m_window_index;) {
        const core::SignalWindowState* w = signal_window_host().NextSignalWindow(&i, false);
        if (!w) break;
        // A window that is going (deleted later) shows its file no more.
        if ((w->displayed_slot == m_file_slot && !w->closing) || i >= m_window_index) return i;
        ++i;
    }
    return m_window_index;
}

void COnlineWnd::OnKeyUp(int key) {
    if (key == Qt::Key_Shift) {
        m_key_state &= ~4;
        m_range_marking = 0;
    } else if (key == Qt::Key_Control) {
        m_key_state &= ~1;
        const int n = m_bar_start_drag >= 0 ? m_bar_start_drag : m_bar_end_drag;
        if (n >= 0) {
            CDC screen(&Front());
            m_measurements.Unhighlight(screen, n);
            m_bar_start_drag = m_bar_end_drag = -1;
        }
    }
}

void COnlineWnd::closeEvent(QCloseEvent* event) {
    if (!OnClose()) {
        event->ignore();
        return;
    }
    m_state.closing = 1;
    if (core::g_project_config && valid_window_index(m_window_index)) {
        core::ProjectConfigRecord& live = *core::g_project_config->live();
        core::OnlineSet& s = live.online_sets[size_t(m_window_index)];
        if (s.window == this && s.window_index != -1) {
            s.window_index = -1;
            if (live.open_window_count > 0) --live.open_window_count;
        }
    }
    LeaveSet();
    CGraphic::closeEvent(event);
}

void COnlineWnd::focusInEvent(QFocusEvent* event) {
    CGraphic::focusInEvent(event);
    m_range_marking = 0;
}

bool COnlineWnd::eventFilter(QObject* watched, QEvent* event) {
    // A disabled client (the window while it prints) takes no input.
    if (watched == Client() && Client()->isEnabled() && DispatchInput(event)) return true;
    if (watched != Client() || event->type() != QEvent::ToolTip) return CGraphic::eventFilter(watched, event);
    const auto* help = static_cast<QHelpEvent*>(event);
    if (const ToolTipTool* tool = relayed_tool_tip(m_signal_tip, m_trigger_tip, StoredShown(), help->pos()))
        QToolTip::showText(help->globalPos(), tool->text, Client(), tool->rect, tool->pop_down_ms);
    else
        QToolTip::hideText();
    return true;
}

void COnlineWnd::OnBlinkTick() {
    Bind();
    CDC screen(&Front());
    if (StoredShown()) {
        DrawBlinkCursor(screen, m_window_index, m_blink_phase);
        ShowFront(QRect(m_next_column - 4, 0, 9, m_signal_area.bottom + 1));
    }
    if (DisplayMode() == 1 && StoredShown() && !m_printing && m_axis_countdown > 0) {
        CDC bar(&Bar()->m_image);
        DrawTimeAxis(bar, m_window_index);
        Bar()->update();
        m_axis_countdown = std::min(m_axis_countdown - 1, 5);
    }
}

}  // namespace korvex::sigwin
