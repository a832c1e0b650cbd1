// The signal window's condition tests over its rows and channel group, and
// the snapping of a column to the nearest value change of its bit rows.
#include <climits>

#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "signal_window/drawing/condition_tests.h"
#include "signal_window/window/online_wnd.h"

namespace korvex::sigwin {

namespace {

constexpr int kSnapReach = 30;  // columns either side

PatternRows pattern_rows(const core::OnlineSet* s, int group) {
    return s ? PatternRows{s->rows, s->row_count, core::acq_channel_group(group)} : PatternRows{};
}

}  // namespace

int COnlineWnd::TestPatternCondition(int kind, const std::vector<int>* scaled, const std::vector<int>* saved) {
    Bind();
    const core::OnlineSet* s = Set(m_window_index);
    int group = -1;
    if (s && scaled)
        group = core::channel_group_update_entries(s->window_index, scaled->data(), int(scaled->size()));
    else if (s)
        group = core::channel_group_update_values(s->window_index);
    return test_pattern_condition(pattern_rows(s, group), kind, core::g_search_direction, &m_last_pattern_state,
                                  saved, scaled);
}

std::vector<int> COnlineWnd::PatternTestedEntries(int kind) {
    Bind();
    const core::OnlineSet* s = Set(m_window_index);
    return pattern_tested_entries(pattern_rows(s, s ? s->window_index : -1), kind);
}

int COnlineWnd::ComparePatternValues(int kind) {
    Bind();
    const core::OnlineSet* s = Set(m_window_index);
    return compare_pattern_values(pattern_rows(s, s ? s->window_index : -1), kind);
}

void COnlineWnd::SavePatternValues(int group) { save_pattern_values(pattern_rows(Set(m_window_index), group)); }

int COnlineWnd::SnapToNearestChange(int x) {
    Bind();
    const int w = m_window_index, slot = m_file_slot;
    int64_t start = 0, end = 0;
    if (slot == core::kProjectSlot || !core::signal_slot_time_range(slot, &start, &end, nullptr)) return x;
    int64_t t = 0, a = 0, b = 0;
    FormatTime(w, x, &t, false, true, false);
    FormatTime(w, x - kSnapReach, &a, false, true, false);
    FormatTime(w, x + kSnapReach, &b, false, true, false);
    if (a < start) a = start;
    if (b > end) b = end;
    if (a > end) a = end;
    if (b < start) b = start;
    int64_t p = 0, n = 0;
    if (!core::signal_slot_seek_time_active(slot, a) || !core::signal_slot_seek_time(slot, a, &p)) return x;
    TestPatternCondition(kTestChange);
    int64_t before = 0, after = 0;
    bool have_before = false, have_after = false;
    // Forward record by record up to b: the last change up to t, then the
    // first one after it. A change right under x counts as the one before.
    while (p <= b) {
        if (!core::signal_slot_seek_time(slot, p, &n)) break;
        const bool change = TestPatternCondition(kTestChange) == -1;
        if (change && p <= t) {
            before = p, have_before = true;
        } else if (change && p < b) {
            after = p, have_after = true;
            break;
        }
        if (n == INT64_MAX || n <= p) break;
        p = n;
    }
    int64_t chosen = 0;
    if (!nearest_change(t, have_before ? &before : nullptr, have_after ? &after : nullptr, &chosen)) return x;
    return TimeToX(chosen, w);
}

}  // namespace korvex::sigwin
