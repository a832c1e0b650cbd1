// Values of the shown file at the cursor column: the value pane's read-out
// and the value (or difference) of one signal for tool tips.
#include <QMetaObject>
#include <algorithm>
#include <cmath>

#include "core/config/config_chunk.h"
#include "core/consumer/packet_consumer.h"
#include "core/triggers/pseudo_signals.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "core/triggers/trigger_engine.h"
#include "signal_window/window/graphic.h"
#include "signal_window/drawing/semaphore_hold.h"

namespace korvex::sigwin {

namespace {

// The consumer decodes replayed packets on its own thread: wait until it
// has them all, so the latched values are those of the loaded scan.
void drain_queue() {
    if (core::runtime_bound()) core::g_quellix_api.sb_wait_until_empty();
}

}  // namespace

int64_t readout_time(int x, int left, int64_t scroll_x, float zoom, bool reciprocal, int64_t start, int64_t end) {
    // A zoom that cannot scale reads as the cursor's time does.
    if (!(std::isfinite(zoom) && zoom > 0)) zoom = kDefaultZoom;
    const int64_t d = int64_t(x - left) + scroll_x;
    const auto units_of = [&](int64_t columns) {
        return reciprocal ? double(columns) * (1.0 / double(zoom)) : double(columns) / double(zoom);
    };
    const double units = units_of(d);
    // Limited to the file before the conversion: far columns exceed the time type.
    const int64_t last = std::max(start, end);
    const double span = double(last - start);
    if (!(units > 0)) return start;
    // The column that holds the file's end is the last a cursor takes: it
    // reads the end, where the last sample is in force.
    if (units_of(d + 1) > span) return last;
    return std::min(int64_t(std::trunc(units)) + start, last);
}

bool CGraphic::ReadoutSlot(int64_t* start, int64_t* end) {
    if (m_file_slot < 0 || m_file_slot == core::kProjectSlot) return false;
    core::SignalFileDate date{};
    if (!core::signal_slot_time_range(m_file_slot, start, end, &date)) return false;
    m_time_origin = *start;
    m_start_date = date;
    return true;
}

bool CGraphic::LoadColumnScan(int set, int x) {
    const core::OnlineSet* s = Set(set);
    if (!s || !s->rows || s->row_count < 1 || x < 0 || x >= kColumnCount) return false;
    core::signal_slot_seek_time_active(m_file_slot, m_time_origin);
    int channel = -1;
    const AddressRecord* first = s->rows[0].record;
    if (first && first->driver && first->driver->get_channel_numbers) first->driver->get_channel_numbers(&channel);
    const int record = m_record_columns[size_t(x)], scan = m_scan_columns[size_t(x)];
    if (record <= 0 || scan <= 0) return false;
    if (core::signal_slot_load_record(m_file_slot, channel, record - 1, scan - 1, 1) != 0) return false;
    drain_queue();
    core::trigger_take_fired();
    core::channel_group_update_values(set);
    return true;
}

bool CGraphic::ReplayTo(int set, int64_t t) {
    const core::OnlineSet* s = Set(set);
    if (!s) return false;
    if (!core::signal_slot_seek_values_at(m_file_slot, t)) return false;
    core::channel_group_update_values(s->window_index);
    return true;
}

// The frame holds the semaphore while it opens a file or changes what the
// windows show, and draws the windows inside that on the GUI thread: the
// values at the cursor follow once it has let go. A read-out that still
// finds it held leaves the pane as it is.
void CGraphic::DeferCursorValues(int set) {
    if (m_values_deferred || m_printing || m_exporting) return;
    m_values_deferred = 1;
    QMetaObject::invokeMethod(
        m_client,
        [this, set] {
            if (StoredShown()) {
                CDC front(&m_front);
                DrawCursorValues(front, set, m_next_column);
                ShowFront(QRect(m_value_pane.m_left, 0, m_value_pane.m_width, m_value_pane.m_height));
            }
            m_values_deferred = 0;
        },
        Qt::QueuedConnection);
}

void CGraphic::DrawCursorValues(CDC& dc, int set, int x) {
    const SemaphoreHold lock(core::g_draw_semaphore, 50);
    if (!lock.held()) {
        DeferCursorValues(set);
        return;
    }
    core::OnlineSet* s = Set(set);
    int64_t start = 0, end = 0;
    if (!s || s->row_count < 1 || !ReadoutSlot(&start, &end)) return;
    if (GetCycleMode(set, false) == kCycleExact) {
        if (!LoadColumnScan(set, x)) return;
    } else if (!ReplayTo(set, readout_time(x, m_signal_area.left, m_scroll_x, s->time_scale, false, start, end))) {
        return;
    }
    const int group = GetCycleMode(set, false) == kCycleExact ? set : s->window_index;
    if (const core::ChannelGroup* g = core::acq_channel_group(group); g && g->records)
        for (int i = 0; i < std::min(g->count, s->row_count); ++i) m_value_pane.DrawValue(dc, set, g->records[i]);
    if (core::CPseudoSignalTable* table = core::g_computed_signals)
        for (int n = 0; n < table->Count(); ++n)
            if (table->IsInWindow(n, set)) m_value_pane.DrawValue(dc, set, table->GetTypeFlags(n));
}

int CGraphic::GetValueDifference(int set, AddressRecord* record, double* out, int x1, int x2) {
    if (!record || !out) return 0;
    const SemaphoreHold lock(core::g_draw_semaphore, 50);
    if (!lock.held()) return 0;
    core::OnlineSet* s = Set(set);
    int64_t start = 0, end = 0;
    if (!s || !ReadoutSlot(&start, &end)) return 0;
    const bool exact = GetCycleMode(set, false) == kCycleExact;
    const auto value_at = [&](int x, double* v) {
        if (exact) {
            if (!LoadColumnScan(set, x)) return false;
        } else if (!ReplayTo(set, readout_time(x, m_signal_area.left, m_scroll_x, s->time_scale, true, start, end))) {
            return false;
        }
        if (!record->new_value) return false;
        *v = record->scaled_value;
        return true;
    };
    double a = 0, b = 0;
    if (!value_at(x1, &a)) return 0;
    if (x2 < 0) {
        *out = a;
        return 1;
    }
    if (!value_at(x2, &b)) return 0;
    *out = std::fabs(a - b);
    return 1;
}

int CGraphic::FormatCursorValue(int set, AddressRecord* record, std::string* text, int x1, int x2) {
    double value = 0;
    if (!text || !GetValueDifference(set, record, &value, x1, x2)) return 0;
    std::string t = FormatValue(value, record, core::NumberFor::person);
    if (!(record->type & kAddrTypeBit) && record->unit[0]) t += std::string(" ") + record->unit;
    *text = t;
    return 1;
}

}  // namespace korvex::sigwin
