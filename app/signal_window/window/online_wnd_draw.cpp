// Drawing a shown file into a signal window: the column loop over a range
// (time-stamped and cycle-exact files), its progress, the redraw of a band
// of rows, the relayout with its recentring, the compare overlay, the row
// arrangement and the sample points.
#include <QScrollBar>
#include <algorithm>
#include <chrono>
#include <cmath>

#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "core/triggers/trigger_engine.h"
#include "signal_window/drawing/online_view.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/drawing/row_layout.h"
#include "signal_window/drawing/sample_drawing.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

namespace {

// Above this scale a column spans so little time that a drawing is quick.
constexpr float kProgressScaleLimit = 0.002f;
constexpr int kRecordGap = 5;
constexpr int kDrawBarBandHeight = 33;

bool in_table(int x) { return x >= 0 && x < kColumnCount; }

int64_t column_time(int64_t start, int64_t column, int64_t scroll_x, float z) {
    return start + int64_t(std::trunc(double(column + scroll_x) / double(z)));
}

int first_row_channel(const core::OnlineSet& s) {
    int channel = -1;
    const AddressRecord* first = s.rows && s.row_count > 0 ? s.rows[0].record : nullptr;
    if (first && first->driver && first->driver->get_channel_numbers) first->driver->get_channel_numbers(&channel);
    return channel;
}

// The window's group with the values the consumer latched.
const core::ChannelGroup* latched_group(const core::OnlineSet& s) {
    core::channel_group_update_values(s.window_index);
    return core::acq_channel_group(s.window_index);
}

void drain_window_queue() {
    if (core::runtime_bound()) core::g_quellix_api.sb_wait_until_empty();
}

}  // namespace

RowSpan visible_rows(const SignalRow* rows, int count, int scroll_y, int area_top, int area_bottom) {
    RowSpan r{-1, count};
    if (!rows) return {0, count};
    for (int i = 0; i < count; ++i)
        if (rows[i].low_y - scroll_y > area_top) {
            r.first = i;
            break;
        }
    if (r.first < 0) return {0, count};
    for (int i = r.first; i < count; ++i)
        if (rows[i].high_y - scroll_y > area_bottom) {
            r.end = i + 1;
            break;
        }
    return r;
}

RowSpan band_rows(const SignalRow* rows, int count, int moving, int upper_y, int lower_y) {
    RowSpan r{moving >= 0 && moving < count ? moving : count, 0};
    if (!rows) return {0, 0};
    for (int i = 0; i < count; ++i)
        if (i != moving && rows[i].low_y >= upper_y) {
            r.first = std::min(r.first, i);
            break;
        }
    if (r.first == count) r.first = 0;
    int last = -1;
    for (int i = 0; i < count; ++i)
        if (rows[i].high_y <= lower_y) last = i;
    if (last < 0) return {r.first, count};
    r.end = last;
    if (lower_y > rows[last].low_y) ++r.end;
    if (r.end < count) ++r.end;
    return r;
}

void snap_rows_to_grid(SignalRow* rows, int count, int bin_default) {
    const core::RowGrid grid = core::row_grid(bin_default);
    for (int i = 0; i < count; ++i) {
        SignalRow& row = rows[i];
        const int height = row.low_y - row.high_y;
        int top = row.high_y / grid.pitch * grid.pitch + grid.gap;
        if (i > 0 && (rows[i - 1].type & kRowTypeBit) && (row.type & kRowTypeBit) && rows[i - 1].high_y >= top)
            top = rows[i - 1].high_y + grid.pitch;
        row.high_y = int16_t(std::clamp(top, -32768, 32767));
        row.low_y = int16_t(std::clamp(top + height, -32768, 32767));
    }
}

// ---- the column loop ---------------------------------------------------------------------

void COnlineWnd::DrawRange(CDC* dc, int a, int b, int flags, int first_row, int end_row) {
    Bind();
    const int w = m_window_index;
    core::OnlineSet* s = Set(w);
    // Only a stored file of a used slot is drawn here; the live slot draws itself.
    if (!s || m_file_slot < 0 || m_file_slot >= core::kProjectSlot || !core::signal_slot_is_valid(m_file_slot)) return;
    if (b < a) return;
    CDC own(&Front());
    CDC& target = dc ? *dc : own;
    const int left = m_signal_area.left;

    if (m_all_rows) {
        if (first_row == -1) first_row = 0;
    } else if (first_row == -1 && end_row == -1) {
        const RowSpan v = visible_rows(s->rows, s->row_count, m_scroll_y, m_signal_area.top, m_signal_area.bottom);
        first_row = v.first;
        end_row = v.end;
    }
    if (first_row == -1) first_row = 0;
    if (end_row == -1) end_row = s->row_count;

    const bool third = target.Image() == &m_third_canvas;
    const bool on_screen = !m_printing && !m_exporting && !third;
    if ((!m_all_rows || (first_row == 0 && end_row == s->row_count)) && on_screen && !m_trace_canvas.isNull()) {
        CDC trace(&m_trace_canvas);
        trace.FillWhite(QRect(left + a, 0, b - a + 1, m_back_buffer_height));
        if (m_grid_overlay) DrawGridOverlay(trace, w, 0, 0, 0, 0, 0, 0);
    }
    if (flags & kDrawContinue) {
        ForgetLastPoints();
        --a;
        --m_next_column;
    }
    if (s->time_scale > kProgressScaleLimit) flags |= kDrawNoProgress;
    int64_t start = 0, end = 0;
    core::SignalFileDate date{};
    if (!core::signal_slot_time_range(m_file_slot, &start, &end, &date)) return;
    m_time_origin = start;
    m_start_date = date;
    const bool progress = first_row == 0 && end_row == s->row_count && !(flags & kDrawNoProgress);
    if (progress) ReportDrawProgress(0);

    if (GetCycleMode(w, false) == kCycleExact) {
        DrawCycleRange(target, a, b, flags, first_row, end_row, progress);
    } else if (!DrawTimedRange(target, a, b, flags, first_row, end_row, progress)) {
        return;  // a window that goes stops the drawing at once
    }
    if (progress) ReportDrawProgress(101);
    if (on_screen) {
        RepaintRect(target, w, left + a, m_signal_area.top, left + b, m_signal_area.bottom);
        if (target.Image() == &Front()) ShowFront(QRect(left + a, m_signal_area.top, b - a + 1, m_signal_area.bottom));
    }
}

bool COnlineWnd::DrawTimedRange(CDC& target, int a, int& b, int flags, int first_row, int end_row, bool progress) {
    const int w = m_window_index;
    core::OnlineSet* s = Set(w);
    const float z = s->time_scale;
    if (!(z > 0)) return true;
    int64_t start = m_time_origin, end = 0;
    core::signal_slot_time_range(m_file_slot, &start, &end, nullptr);
    const int64_t ta = column_time(start, a, m_scroll_x, z);
    if (ta > end) return true;
    core::signal_slot_seek_time_active(m_file_slot, ta);
    DrawStoredTriggerMarks(target, w);
    int step = 1;
    if (m_printing)
        step = m_signal_area.right / 2500 + 1;
    else
        ++b;
    const int64_t tb = column_time(start, b, m_scroll_x, z);
    const bool reseek = GetCycleMode(w, false) == kPlcNoStamps;
    for (int j = a; j <= b; j += step) {
        if (g_skip_cursor_redraw) return false;
        const int64_t t = column_time(start, j, m_scroll_x, z);
        if (t > end) break;
        // A range whose ends fall on one time is already complete.
        if (progress) ReportDrawProgress(tb > ta ? int((t - ta) * 100 / (tb - ta)) : 100);
        if (reseek) core::signal_slot_seek_time_active(m_file_slot, t);
        int64_t next = 0;
        if (core::signal_slot_seek_time(m_file_slot, t, &next)) {
            DrawSamples(w, target, latched_group(*s), 0, kStatusSignalRows, first_row, end_row, flags);
            m_next_column += step - 1;
        } else {
            ++m_next_column;
        }
    }
    return true;
}

void COnlineWnd::DrawCycleRange(CDC& target, int a, int b, int flags, int first_row, int end_row, bool progress) {
    const int w = m_window_index;
    core::OnlineSet* s = Set(w);
    const int left = m_signal_area.left, right = m_signal_area.right;
    core::signal_slot_seek_time_active(m_file_slot, m_time_origin);
    const CycleStep step = cycle_step(s->time_scale);
    // Printed pages may be wider than the tables: only columns inside them are kept.
    for (int x = std::max(left + a, 0); x <= left + b && in_table(x); ++x)
        m_trigger_columns[size_t(x)] = m_record_columns[size_t(x)] = m_scan_columns[size_t(x)] = 0;
    const int channel = first_row_channel(*s);
    const int records = core::signal_slot_channel_value_size(m_file_slot, channel);
    int end_record = 0, end_scan = 0, end_offset = 0;
    ColumnToCyclePosition(left + b, &end_record, &end_scan, &end_offset);
    end_record = std::min(end_record + 1, records);
    int first_record = 0, first_scan = 0, first_offset = 0;
    ColumnToCyclePosition(left + a, &first_record, &first_scan, &first_offset);
    if (first_record < 0) first_record = 0;
    core::trigger_build_trees(1);
    bool first_of_range = true;
    for (int r = first_record; r < end_record; ++r) {
        const int n = core::signal_slot_channel_record(m_file_slot, channel, r);
        ForgetLastPoints();
        const int start = r == first_record ? std::max(first_scan - 1, 0) : 0;
        // Each scan's firings mark the column that stands for it: in the
        // range's first block a column shows the last scan of its group (the
        // one its position names), elsewhere the first; the block's first
        // column also takes the scans before its group, its last the rest.
        const int first_group = r == first_record ? start - step.scans + 1 : 0;
        int unmarked = first_group > n % step.scans ? first_group : 0;
        for (int scan = start; scan < n; scan += step.scans) {
            const bool last = m_next_column >= right;
            if (m_next_column > left + b) break;
            if (progress && scan % 10 == 0)
                ReportDrawProgress(int(int64_t(scan + 1) * (r + 1) * 100 / (int64_t(n) * end_record)));
            core::signal_slot_load_record(m_file_slot, channel, r, scan, 0);
            const int marked_to = scan + step.scans >= n ? n : r == first_record ? scan + 1 : scan + step.scans;
            // The loaded scan's own firing may come twice; a trigger fires once a column.
            core::signal_slot_send_firings(m_file_slot, channel, r, unmarked, marked_to);
            unmarked = marked_to;
            // The consumer decodes the scan and its trigger events first.
            drain_window_queue();
            const core::ChannelGroup* group = latched_group(*s);
            const bool fired = !core::trigger_take_fired().empty();
            if (in_table(m_next_column)) m_trigger_columns[size_t(m_next_column)] = fired ? 1 : 0;
            const int columns = first_of_range ? std::clamp(first_offset, 1, step.columns) : step.columns;
            first_of_range = false;
            for (int c = 0; c < columns; ++c) {
                if (m_next_column >= right) break;
                DrawSamples(w, target, group, 0, kStatusSignalRows, first_row, end_row, flags);
                const int drawn = m_next_column - 1;
                if (in_table(drawn)) {
                    m_record_columns[size_t(drawn)] = r + 1;
                    m_scan_columns[size_t(drawn)] = scan + 1;
                }
            }
            if (last) break;
        }
        m_next_column = std::min(m_next_column + kRecordGap, right);
    }
}

// ---- progress ----------------------------------------------------------------------------

void COnlineWnd::ReportDrawProgress(int percent) {
    const auto now = [this] {
        if (m_clock_ms) return m_clock_ms();
        int64_t ms = 0;
        if (core::runtime_bound()) {
            core::g_quellix_api.get_time_ms(&ms);
            return ms;
        }
        return int64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count());
    };
    if (percent == 0) {
        m_progress_shown = 0;
        m_progress_start_ms = now();
        return;
    }
    bool pass = m_progress_shown || percent > 100;
    if (!pass && percent < 3 && now() - m_progress_start_ms > 5) {
        m_progress_shown = 1;
        pass = true;
    }
    if (pass)
        core::frame_services().ReportProgress(percent,
                                              ui::ResourceSource::instance().String(ui::res::kStrLoadingSignalFile));
}

// ---- bands, relayout ---------------------------------------------------------------------

void COnlineWnd::RedrawRowBand(CDC* dc, int upper_y, int lower_y) {
    Bind();
    core::OnlineSet* s = Set(m_window_index);
    if (!s || m_trace_canvas.isNull()) return;
    const int moving = m_row_top_drag != -1 ? m_row_top_drag : m_row_bottom_drag;
    const RowSpan rows = band_rows(s->rows, s->row_count, moving, upper_y, lower_y);
    CDC trace(&m_trace_canvas);
    trace.FillWhite(QRect(0, upper_y, m_signal_area.right, lower_y - upper_y + 1));
    if (m_grid_overlay) DrawGridOverlay(trace, m_window_index, 0, 0, 0, 0, 0, 0);
    const int saved = m_next_column;
    m_next_column = m_signal_area.left;
    DrawRange(dc, 0, m_signal_area.right - m_signal_area.left, kDrawNoProgress, rows.first, rows.end);
    m_next_column = saved;
}

void COnlineWnd::RelayoutAndRedraw(CDC* dc, int recentre) {
    Bind();
    const int w = m_window_index;
    core::OnlineSet* s = Set(w);
    if (!s) return;
    EnableBlinkTimer(false);
    CDC own(&Front());
    CDC& target = dc ? *dc : own;
    const bool third = target.Image() == &m_third_canvas;
    const int width = m_signal_area.right - m_signal_area.left;
    int64_t position = m_scroll_x;
    int64_t start = 0, end = 0;
    ReadoutSlot(&start, &end);
    if (recentre) {
        position = CentredScrollPosition(m_cursor_time);
        if (GetCycleMode(w, false) == kCycleExact) position = std::min(position, CycleScrollLimit());
    }
    // A view centred on a cursor near the end, or kept by an area that
    // shrank, would run past the file's end, where the scroll bar's next
    // step jumps back from. It ends with the file's last column, which a
    // cursor at the end stands in.
    if (const int64_t last = EndViewPosition(); !third && last >= 0) position = std::min(position, last);
    position = std::max<int64_t>(position, 0);
    m_scroll_x = position;
    s->scroll_position = position;
    if (!third) {
        CDC bar(&Bar()->m_image);
        bar.FillRect(QRect(m_signal_area.left, 0, Bar()->width() - 3 - m_signal_area.left, kDrawBarBandHeight),
                     rgb_of(ui::sys_colorref(ui::kColorBtnFace)));
        DrawTimeAxis(bar, w);
        Bar()->update();
    }
    m_next_column = m_signal_area.left;
    ForgetLastPoints();
    DrawRange(&target, 0, width, third ? kSamplesGrey : 0, -1, -1);
    DrawOverlays(target, w, SignalArea());
    if (target.Image() == &Front()) ShowFront(SignalArea().ToQRect());
    EnableBlinkTimer(true);
    UpdateScrollRange();
    HorizontalBar()->setValue(hscroll_bar_position(HScrollMap(), position));
    LayoutHeaderBar(w);
}

int64_t COnlineWnd::CycleScrollLimit() {
    const core::OnlineSet* s = Set(m_window_index);
    const double p = double(s->time_scale) * 1000.0;
    if (!(p > 0)) return 0;
    const int width = m_signal_area.right - m_signal_area.left;
    const std::vector<int> blocks = BlockScans();
    int64_t total = 0;
    for (int n : blocks) total += n;
    const int64_t shown = int64_t(std::trunc(width / p + 0.1));
    const double limit = double(total + kRecordGap * int64_t(blocks.size()) - kRecordGap - shown / 2) * p;
    return int64_t(std::clamp(std::trunc(limit), 0.0, 9e18));
}

int COnlineWnd::RelayoutNow(int recentre) {
    Bind();
    if (m_state.closing) {
        core::g_window_layout_busy = 0;
        m_laying_out = false;
        return 1;
    }
    core::g_window_layout_busy = 1;
    m_laying_out = true;
    RelayoutAndRedraw(nullptr, recentre);
    core::g_window_layout_busy = 0;
    m_laying_out = false;
    if (m_state.closing) return 1;
    core::g_window_fit_busy = 0;
    m_fitting = false;
    if (g_skip_cursor_redraw) {
        g_skip_cursor_redraw = 0;
        return 1;
    }
    DrawCursor(TimeToX(m_cursor_time, m_window_index), 0, nullptr);
    return 1;
}

int COnlineWnd::CursorOutOfView() {
    const int x = TimeToX(m_cursor_time, m_window_index);
    return x < m_signal_area.left || x > m_signal_area.right ? 1 : 0;
}

void COnlineWnd::FlushAndRelayout(int recentre) {
    if (WaitsForLiveRecord()) {
        InvalidateLayout();
        return;
    }
    core::g_window_layout_busy = 1;
    m_laying_out = true;
    // What waits may close this window; then it is not laid out any more.
    if (!PumpEvents()) {
        core::g_window_layout_busy = 0;
        return;
    }
    ActivateFileSlot();
    RelayoutNow(recentre);
}

int COnlineWnd::RenderCompareFile(int slot, int recentre) {
    Bind();
    const int w = m_window_index;
    core::OnlineSet* s = Set(w);
    if (!s || m_third_canvas.isNull()) return 0;
    const int saved_column = m_next_column, saved_slot = m_file_slot;
    const float saved_scale = s->time_scale;
    const auto show = [&](int shown) {
        m_state.displayed_slot = shown;
        Bind();
        ActivateFileSlot();
        s = Set(w);
        m_scroll_x = s->scroll_position;
        BuildRowsOfFile();
        // Built rows carry their lines only: without its height and value
        // range a register row is drawn flat at its edge.
        scale_register_rows(*s);
    };
    show(slot);
    s->time_scale = saved_scale;
    m_cursor_time = recentre ? XToTime(w, m_next_column) : s->cursor_time;
    // The canvas keeps client columns: the whole area up to its right edge is cleared.
    CDC third(&m_third_canvas);
    third.FillWhite(QRect(0, 0, m_signal_area.right, m_third_canvas.height()));
    m_compare_label_height = m_measurements.GetLabelHeight();
    RelayoutAndRedraw(&third, recentre);
    show(saved_slot);
    m_next_column = saved_column;
    m_cursor_time = s->cursor_time;
    return 0;
}

// ---- rows and sample points ----------------------------------------------------------------

void COnlineWnd::SetRowArrangement(int mode) {
    Bind();
    const int w = m_window_index;
    core::OnlineSet* s = Set(w);
    if (!s) return;
    if (mode == 0) {
        s->row_arrangement &= uint8_t(~1);
        return;
    }
    if (mode == 1) {
        s->row_arrangement |= 1;
        LayoutRows(w);
    } else if (mode == 2) {
        if (s->row_arrangement & 1) return;
        snap_rows_to_grid(s->rows, s->row_count, core::g_signal_bin_default);
        // The records' per-set entries count from the set's index base.
        const int k = per_set_index(*s, w);
        for (int i = 0; k >= 0 && s->rows && i < s->row_count; ++i)
            if (AddressRecord* r = s->rows[i].record) {
                r->row_top[k] = s->rows[i].high_y;
                r->row_bottom[k] = s->rows[i].low_y;
            }
    } else {
        return;
    }
    CDC screen(&Front());
    screen.FillRect(QRect(m_signal_area.right, 0, std::max(Client()->width() - m_signal_area.right, 0),
                          m_signal_area.bottom + 2),
                    rgb_of(ui::sys_colorref(ui::kColorBtnFace)));
    InvalidateReadouts();
    const int cursor = m_next_column;
    RelayoutAndRedraw(nullptr, 1);
    m_next_column = cursor;
    DrawCursor(cursor, 0, nullptr);
}

void COnlineWnd::OnToggleSamplePoints() {
    Bind();
    core::OnlineSet* s = Set(m_window_index);
    if (!s) return;
    s->sample_points = s->sample_points ? 0 : 1;
    const int cursor = m_next_column;
    m_next_column = m_signal_area.left;
    DrawRange(nullptr, 0, m_signal_area.right - m_signal_area.left, 0, -1, -1);
    m_next_column = cursor;
    DrawCursor(cursor, 0, nullptr);
}

}  // namespace korvex::sigwin
