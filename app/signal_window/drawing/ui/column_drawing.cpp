// One column of samples in a window: bit, bit-lane, register, status and
// computed rows, the blank column ahead of the pen and the columns a late
// live step adds.
#include <algorithm>
#include <bit>
#include <cmath>

#include "core/consumer/channel_table.h"
#include "core/config/config_chunk.h"
#include "core/config/program_settings.h"
#include "core/triggers/pseudo_signals.h"
#include "core/signal_files/stored_data.h"
#include "signal_window/window/graphic.h"
#include "signal_window/drawing/row_layout.h"
#include "signal_window/drawing/sample_drawing.h"

namespace korvex::sigwin {

// Where one call draws: the surface, its y offset and the window's view.
struct SampleColumn {
    CDC* surface;
    int x;
    int label_height;
    int offset;
    bool bars;  // bar display
    // Paper: the column drawn before, which a level runs on from (a page
    // steps over columns, and pens draw no line of length 0); else x.
    int level_from;
    int y(int row_y) const { return label_height + row_y - offset; }
};

void CGraphic::DrawSamples(int set, CDC& target, const core::ChannelGroup* group, int64_t time, uint8_t status,
                           int first_row, int end_row, int flags) {
    if (m_repainting) return;
    core::OnlineSet* s = Set(set);
    if (!s) return;
    const bool stored = StoredShown();
    if (first_row == -1) first_row = 0;
    if (first_row == 0) first_row = m_first_row;
    if (end_row == -1 || end_row > s->row_count) end_row = s->row_count;

    const bool target_is_third = target.Image() == &m_third_canvas;
    CDC trace(&m_trace_canvas), third(&m_third_canvas);
    CDC& surface = m_printing || m_exporting || target_is_third ? target
                   : (flags & kSamplesThirdCanvas)              ? third
                                                                : trace;
    if (surface.Image() && surface.Image()->isNull()) return;  // no canvas to draw into yet

    if (m_time_base_pending) {
        m_last_drawn_time = time;
        LayoutHeaderBar(set);
        m_time_base_pending = 0;
    }
    int n = 1;
    if (!stored) {
        const LiveColumns c = live_columns(time, m_last_drawn_time, s->time_scale, GetCycleMode(set, false));
        n = c.columns;
        m_last_drawn_time = c.last_drawn;
    }
    const int x = m_next_column;
    if (!stored && !m_printing && status == kStatusSignalRows && in_columns(x)) {
        m_trigger_columns[size_t(x)] = m_new_events_flag ? 1 : 0;
        if (n >= 1) m_new_events_flag = 0;
    }
    if (n < 1) return;
    if (!stored) {
        ClearAheadColumn(set, target, x + 6);
        if (!m_printing && in_columns(x + 1)) m_trigger_columns[size_t(x + 1)] = 0;
    }
    const bool paper_level = surface.IsPrinting() && status == kStatusSignalRows && m_previous_pass_column < x &&
                             m_previous_pass_column >= m_signal_area.left;
    const SampleColumn col{&surface, x, m_measurements.GetLabelHeight(), target_is_third ? m_third_canvas_y : 0,
                     s->bar_display != 0, paper_level ? m_previous_pass_column : x};
    if (!m_printing && status == kStatusSignalRows && in_columns(x) && m_trigger_columns[size_t(x)] == 1) {
        // MarkTriggerColumn dashed this column from y 0: starting on a whole
        // dash period keeps both on the same pixels, so the mark stays dashed.
        const int top = col.label_height - col.label_height % kDashPeriod;
        DrawLine(surface, x, top, x, m_back_buffer_height, 0, kDashed);
    }

    const bool new_sweep = x < m_previous_pass_column;
    int pass_end = 0;
    bool renewed = false;
    if (status != kStatusSignalRows) {
        DrawStatusRows(set, surface, status, x, col.label_height);
        pass_end = std::min(s->row_count, kLastPointSlots);
    } else {
        pass_end = DrawSignalRows(set, col, group, first_row, end_row, flags, stored, new_sweep, &renewed, target);
        m_previous_pass_column = x;
    }
    DrawComputedRows(set, col, pass_end, new_sweep || renewed, stored, target);
    // The live values went into the value pane beside the columns.
    if (!stored && target.Image() == &m_front)
        ShowFront(QRect(m_value_pane.m_left, m_value_pane.m_top, m_value_pane.m_width, m_value_pane.m_height));

    if (!stored && x > m_signal_area.left && &surface != &target) ShowColumns(set, surface, target, x - 1, 2);
    AdvanceColumn(stored);
    for (int k = 1; k < n; ++k) {
        if (status == kStatusSignalRows)
            ContinueColumn(set, target, status);
        else
            RepeatStatusColumn(set, surface, target, x);
        AdvanceColumn(stored);
    }
}

void CGraphic::AdvanceColumn(bool stored) {
    ++m_next_column;
    if (!stored && m_next_column >= m_signal_area.right) m_next_column = m_signal_area.left;
}

void CGraphic::ShowColumns(int, CDC& from, CDC& target, int x, int width) {
    const QRect q(x, m_signal_area.top, width, m_signal_area.bottom - m_signal_area.top);
    target.CopyFrom(from, q, QPoint(x, m_signal_area.top + m_scroll_y));
    if (m_grid_overlay && !m_grid_canvas.isNull()) {
        CDC grid(&m_grid_canvas);
        target.AndFrom(grid, q, q.topLeft());
    }
    if (target.Image() == &m_front) ShowFront(q);
}

void CGraphic::DrawStatusRows(int set, CDC& surface, uint8_t status, int x, int label_height) {
    const core::OnlineSet* s = Set(set);
    for (int k = 0; s && s->rows && k < std::min(kStatusRowCount, s->row_count); ++k) {
        const SignalRow& row = s->rows[k];
        const uint32_t colour = uint32_t(row.colour);
        if ((status >> k) & 1)
            DrawLine(surface, x, label_height + row.high_y, x, label_height + row.low_y, colour, kSolid);
        else
            DrawLine(surface, x, label_height + row.low_y, x, label_height + row.low_y, colour, kSolid);
    }
}

void CGraphic::RepeatStatusColumn(int set, CDC& surface, CDC& target, int from) {
    const int x = m_next_column;
    // The pen moves on by more than one column: the blank column stays ahead of it.
    ClearAheadColumn(set, target, x + 6);
    if (surface.Image()) {
        const QRect column(x, 0, 1, surface.Image()->height());
        surface.CopyFrom(surface, column, QPoint(from, 0));
    }
    if (&surface != &target) ShowColumns(set, surface, target, x, 1);
}

void CGraphic::DrawLevel(const SampleColumn& col, int slot, int top, int bottom, bool level, uint32_t colour) {
    int32_t& last = m_last_row_y[size_t(slot)];
    const int x = col.x;
    const int edge = level ? top : bottom;
    if (last != 0 && col.level_from < x)
        DrawLine(*col.surface, col.level_from, col.y(last), x, col.y(last), colour, kSolid);
    if (last != 0) {
        const bool flat = level ? (!col.bars && last == top) : (col.bars || last == bottom);
        if (flat)
            DrawLine(*col.surface, x, col.y(edge), x, col.y(edge), colour, kSolid);
        else
            DrawLine(*col.surface, x, col.y(top), x, col.y(bottom), colour, kSolid);
    }
    last = edge;
}

void CGraphic::DrawLanes(int set, const SampleColumn& col, int slot, const SignalRow& row, AddressRecord* rec, int lanes,
                         uint32_t colour) {
    const uint32_t cur = uint32_t(rec->scaled_raw);
    int32_t& last = m_last_row_y[size_t(slot)];
    uint8_t& kept = m_last_value_kept[size_t(slot)];
    const uint32_t prev = kept ? uint32_t(last) : cur;
    const int gap = m_printing ? m_signal_area.bottom / 500 : 1;
    for (int k = 0; k < lanes; ++k) {
        const int bit = lanes - 1 - k;
        const Lane l = lane_of(k, lanes, row.high_y, row.low_y, gap);
        const bool c = (cur >> bit) & 1, p = (prev >> bit) & 1;
        const int at = c ? l.top : l.bottom;
        if (kept && col.level_from < col.x) {
            const int was = p ? l.top : l.bottom;
            DrawLine(*col.surface, col.level_from, col.y(was), col.x, col.y(was), colour, kSolid);
        }
        if (c ? (!col.bars && p) : (!p || col.bars))
            DrawLine(*col.surface, col.x, col.y(at), col.x, col.y(at), colour, kSolid);
        else
            DrawLine(*col.surface, col.x, col.y(c ? l.bottom : l.top), col.x, col.y(at), colour, kSolid);
        DrawSamplePoint(*col.surface, set, rec, slot, col.x, col.y(at));
    }
    last = int32_t(cur);
    kept = 1;
}

void CGraphic::DrawCurvePoint(const SampleColumn& col, int slot, int y, uint32_t colour) {
    int32_t& last = m_last_row_y[size_t(slot)];
    const int prev = col.x <= m_signal_area.left || last == 0 ? y : last;
    DrawLine(*col.surface, col.x - 1, col.y(prev), col.x, col.y(y), colour, kSolid);
    last = y;
}

int CGraphic::DrawSignalRows(int set, const SampleColumn& col, const core::ChannelGroup* group, int first_row, int end_row,
                             int flags, bool stored, bool new_sweep, bool* renewed, CDC& target) {
    core::OnlineSet* s = Set(set);
    int i = first_row;
    for (; i < end_row && i < kLastPointSlots; ++i) {
        if (m_printing && i >= first_row + m_rows_per_page) break;
        // A group shorter than the rows ends the pass.
        if (!group || !group->records || i >= group->count || !s->rows) break;
        AddressRecord* rec = group->records[i];
        if (!rec) continue;
        SignalRow& row = s->rows[i];
        const bool current = rec->new_value != 0;
        uint32_t colour = !current                                           ? kColourStale
                          : (flags & kSamplesGrey) || !m_row_current[size_t(i)] ? kColourResumed
                                                                              : uint32_t(row.colour);
        const uint32_t raw = uint32_t(rec->scaled_raw);
        const int lanes = lane_count(rec->type);
        if (row.type & kRowTypeBit) {
            DrawLevel(col, i, row.high_y, row.low_y, raw != 0, colour);
            DrawSamplePoint(*col.surface, set, rec, i, col.x, col.y(m_last_row_y[size_t(i)]));
        } else if (rec->bit_display && lanes > 0) {
            DrawLanes(set, col, i, row, rec, lanes, colour);
        } else {
            // A live row whose range is observed takes it afresh with each
            // sweep, and at once where a value lies beyond the range it
            // holds: the range a recording starts with has seen no value,
            // and the value just seen lies within the one observed now.
            const bool beyond = !stored && !(rec->option_word & kAddrOptionFixedRange) &&
                                register_clipped(row, raw, rec->factor);
            if (new_sweep || beyond) {
                set_row_value_range(row);
                *renewed = true;
            }
            bool clipped = false;
            const int y = register_y(row, raw, rec->factor, &clipped);
            if (clipped) colour = kColourClipped;
            DrawCurvePoint(col, i, y, colour);
            DrawSamplePoint(*col.surface, set, rec, i, col.x, col.y(y));
        }
        if (!stored) m_value_pane.DrawValue(target, set, rec);
        m_row_current[size_t(i)] = current ? 1 : 0;
    }
    return i;
}

void CGraphic::DrawComputedRows(int set, const SampleColumn& col, int slot_base, bool prepare, bool stored, CDC& target) {
    core::CPseudoSignalTable* table = core::g_computed_signals;
    core::OnlineSet* s = Set(set);
    const int k = s ? per_set_index(*s, set) : -1;
    if (!table || k < 0) return;
    for (int j = 0; j < table->Count(); ++j) {
        if (!table->IsInWindow(j, set)) continue;
        const int slot = slot_base + j;
        if (slot >= kLastPointSlots) break;
        AddressRecord* rec = table->GetTypeFlags(j);
        const core::PseudoSignalRecord* entry = table->Entry(j);
        if (!rec || !entry) continue;
        const int top = uint16_t(rec->row_top[k]), bottom = uint16_t(rec->row_bottom[k]);
        uint32_t colour = uint32_t(rec->colours[k]);
        if (entry->trigger_index >= 0) {
            const double v = table->GetValue(j);
            const bool level = std::isfinite(v) && std::fabs(v) < 9.2e18 && (int64_t(v) & 0xFF) != 0;
            DrawLevel(col, slot, top, bottom, level, colour);
        } else {
            if (prepare) table->PrepareRange(j);
            double v = table->GetValue(j);
            const double lower = table->GetMinValue(j), upper = table->GetMaxValue(j);
            if (v > upper) {
                v = upper;
                colour = kColourClipped;
            } else if (v < lower) {
                v = lower;
                colour = kColourClipped;
            }
            const double scale = upper == lower ? 1.0 : double(bottom - top) / (upper - lower);
            int y = to_row_y(double(bottom) - (v - lower) * scale, bottom);
            if (m_printing) y -= m_print_y_offset;
            DrawCurvePoint(col, slot, y, colour);
        }
        if (!stored) m_value_pane.DrawValue(target, set, rec);
    }
}

// ---- the blank column ahead, repeated columns and sample points ----------------------

void CGraphic::ClearAheadColumn(int set, CDC& target, int x) {
    if (x >= m_signal_area.right) x -= m_signal_area.right - m_signal_area.left;
    if (x < 0 || m_trace_canvas.isNull()) return;
    CDC trace(&m_trace_canvas);
    trace.FillWhite(QRect(x, m_signal_area.top, 1, m_back_buffer_height));
    const QRect q(x, m_signal_area.top, 1, m_signal_area.bottom - m_signal_area.top);
    if (m_grid_overlay && !m_grid_canvas.isNull()) {
        DrawGridOverlay(trace, set, 0, x, 0, m_signal_area.top, 0, m_signal_area.bottom);
        CDC grid(&m_grid_canvas);
        target.CopyFrom(grid, q, q.topLeft());
    } else {
        target.CopyFrom(trace, q, QPoint(x, m_signal_area.top + m_scroll_y));
    }
    if (target.Image() == &m_front) ShowFront(q);
}

void CGraphic::ContinueColumn(int set, CDC& target, uint8_t) {
    const int x = m_next_column;
    ClearAheadColumn(set, target, x + 6);
    if (!m_printing && in_columns(x + 1)) m_trigger_columns[size_t(x + 1)] = 0;
    core::OnlineSet* s = Set(set);
    if (!s || !s->rows || m_trace_canvas.isNull()) return;
    CDC trace(&m_trace_canvas);
    const int label_height = m_measurements.GetLabelHeight();
    const int width = std::max<int>(core::g_signal_width, 1);
    const bool bars = s->bar_display != 0;
    const auto run = [&](int row_y, uint32_t colour) {
        for (int r = 0; r < width; ++r) trace.SetPixel(x, label_height + row_y + r, rgb_of(colour));
    };
    const auto vertical = [&](int from, int to, uint32_t colour) {
        DrawLine(trace, x, label_height + from, x, label_height + to, colour, kSolid);
    };
    const int end = std::min(s->row_count, kLastPointSlots);
    for (int i = m_first_row; i < end; ++i) {
        if (m_printing && i >= m_first_row + m_rows_per_page) break;
        const SignalRow& row = s->rows[i];
        AddressRecord* rec = row.record;
        const int32_t last = m_last_row_y[size_t(i)];
        if (!rec) continue;
        uint32_t colour = rec->new_value ? uint32_t(row.colour) : kColourClipped;
        const int lanes = lane_count(rec->type);
        if (row.type & kRowTypeBit) {
            if (last == 0) continue;
            if (bars)
                vertical(last, row.low_y, colour);
            else
                run(last, colour);
        } else if (rec->bit_display && lanes > 0) {
            const int gap = m_printing ? m_signal_area.bottom / 500 : 1;
            for (int k = 0; k < lanes; ++k) {
                const Lane l = lane_of(k, lanes, row.high_y, row.low_y, gap);
                const bool bit = (uint32_t(last) >> (lanes - 1 - k)) & 1;
                if (bars && bit)
                    vertical(l.bottom, l.top, colour);
                else
                    run(bit ? l.top : l.bottom, colour);
            }
        } else {
            if (last == 0) continue;
            if (register_clipped(row, uint32_t(rec->scaled_raw), rec->factor)) colour = kColourClipped;
            run(last, colour);
        }
    }
    if (m_grid_overlay && !m_grid_canvas.isNull())
        DrawGridOverlay(trace, set, 0, x, 0, m_signal_area.top, 0, m_signal_area.bottom);
    ShowColumns(set, trace, target, x, 1);
}

void CGraphic::ForgetLastPoints() {
    m_last_row_y.fill(0);
    m_last_value_kept.fill(0);
}

void CGraphic::DrawSamplePoint(CDC& surface, int set, AddressRecord* record, int, int x, int y) {
    if (!StoredShown()) return;
    const core::OnlineSet* s = Set(set);
    if (!s || !s->sample_points || !record) return;
    if (core::signal_slot_channel_changed(m_file_slot, record)) surface.SetPixel(x, y - 1, rgb_of(kColourSamplePoint));
}

}  // namespace korvex::sigwin
