// The searches in a shown file: to a time, to a trigger event, to a bit
// pattern or edge, to an analogue value.
#include "core/config/config_chunk.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/triggers/trigger_engine.h"
#include "signal_window/drawing/condition_tests.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/drawing/search_walks.h"

namespace korvex::sigwin {

namespace {

constexpr int kOtherFileGroup = 49;               // the analogue search's group in another file
constexpr uint16_t kSearchComputedSignal = 0x0008;  // option word bit 3

bool is_file_slot(int slot) { return slot >= 0 && slot < core::kProjectSlot; }
bool known_direction(int d) { return d == kSearchForward || d == kSearchBackward; }

// Where a search of `slot` starts in window `w`; false when the slot holds
// no file. Searching the window's own file refreshes its start date.
bool search_start(COnlineWnd& w, int slot, SearchStart* s) {
    int64_t start = 0, end = 0;
    core::SignalFileDate date{};
    if (!core::signal_slot_time_range(slot, &start, &end, &date)) return false;
    if (slot == w.m_file_slot) w.m_start_date = date;
    s->slot = slot;
    s->direction = core::g_search_direction;
    s->file_start = start;
    s->file_end = end;
    s->cursor_time = w.m_cursor_time;
    const core::OnlineSet* set = w.Set(w.m_window_index);
    const AddressRecord* first = set && set->rows && set->row_count > 0 ? set->rows[0].record : nullptr;
    if (first && first->driver && first->driver->get_channel_numbers) first->driver->get_channel_numbers(&s->channel);
    const int x = w.m_next_column;
    if (x >= 0 && x < kColumnCount && w.m_record_columns[size_t(x)] > 0 && w.m_scan_columns[size_t(x)] > 0) {
        s->record = w.m_record_columns[size_t(x)] - 1;
        s->scan = w.m_scan_columns[size_t(x)] - 1;
    }
    s->left_scan_entry = x > 0 && x <= kColumnCount ? w.m_scan_columns[size_t(x - 1)] : 0;
    return true;
}

// A search leaves no fired trigger behind: what its replays fired is none
// of the live display's.
struct DropFiredTriggers {
    ~DropFiredTriggers() { core::trigger_take_fired(); }
};

// The signal's entry in the group, -1 when the group does not latch it.
int group_entry(int group, const AddressRecord* signal) {
    const core::ChannelGroup* g = core::acq_channel_group(group);
    for (int i = 0; g && g->records && i < g->count; ++i)
        if (g->records[i] == signal) return i;
    return -1;
}

// A walk's steps decode and scale only what their test reads (the group's
// `read` entries; null: the test reads more than the group, nothing is
// left out); when it ends, each channel's last packet is decoded whole and
// the whole group scaled, as if every step had done it all.
class WalkReadingOnly {
public:
    WalkReadingOnly(int group, const std::vector<int>* read) : group_(group), narrowed_(read != nullptr) {
        if (!narrowed_) return;
        const core::ChannelGroup* g = core::acq_channel_group(group);
        std::vector<const AddressRecord*> records;
        for (int i : *read)
            if (g && g->records && i >= 0 && i < g->count) records.push_back(g->records[i]);
        core::acq_replay_decode_only(records.data(), int(records.size()));
    }
    ~WalkReadingOnly() {
        if (narrowed_) core::acq_replay_decode_all();
        if (group_ >= 0) core::channel_group_update_values(group_);
    }
    WalkReadingOnly(const WalkReadingOnly&) = delete;
    WalkReadingOnly& operator=(const WalkReadingOnly&) = delete;

private:
    int group_;
    bool narrowed_;
};

double current_value(const AddressRecord& signal) {
    if (!(signal.option_word & kSearchComputedSignal)) return signal.scaled_value;
    const core::CPseudoSignalTable* computed = core::g_computed_signals;
    const int n = computed ? computed->FindByName(signal) : 0;
    return computed && n < computed->Count() ? computed->GetValue(n) : 0.0;
}

}  // namespace

int COnlineWnd::GotoTime(uint64_t t) {
    Bind();
    int64_t start = 0, end = 0;
    if (!ReadoutSlot(&start, &end)) return 1;
    if (t < uint64_t(start)) t = uint64_t(start);
    if (t > uint64_t(end)) t = uint64_t(end);
    ScrollToTime(int64_t(t), 0);
    return 1;
}

int COnlineWnd::SearchTrigger(int trigger, int slot) {
    Bind();
    const DropFiredTriggers drop;
    const int searched = slot >= 0 ? slot : m_file_slot;
    SearchStart s;
    if (!is_file_slot(searched) || !search_start(*this, searched, &s)) return kWalkNotFound;
    SearchHit hit;
    if (GetCycleMode(m_window_index, false) == kCycleExact) {
        if (walk_trigger_cycles(s, trigger, &hit) != kWalkFound) return kWalkNotFound;
        if (slot < 0) ScrollToCyclePosition(hit.record, hit.scan, 0);
        return kWalkFound;
    }
    if (walk_trigger_events(s, trigger, &hit) != kWalkFound) return kWalkNotFound;
    if (slot < 0) ScrollToTime(hit.time, 0);
    return kWalkFound;
}

int COnlineWnd::SearchPattern(int kind, int move, int slot) {
    Bind();
    const DropFiredTriggers drop;
    const int not_found = kind == kTestLevel ? -2 : -3;
    if (m_file_slot == core::kProjectSlot) return kWalkImpossible;
    const int searched = slot >= 0 ? slot : m_file_slot;
    SearchStart s;
    if (!is_file_slot(searched) || !search_start(*this, searched, &s)) return kWalkImpossible;
    // The level test knows no turn for another direction: every change would hit.
    if (!known_direction(s.direction)) return not_found;
    const std::vector<int> tested = PatternTestedEntries(kind);
    // The walk decodes the tested rows alone: the others keep the values its
    // first step saved, and only the tested ones are saved again.
    bool first = true;
    const StepTest test = [this, kind, &tested, &first] {
        const bool hit = TestPatternCondition(kind, &tested, first ? nullptr : &tested) == -1;
        first = false;
        return hit;
    };
    const core::OnlineSet* set = Set(m_window_index);
    SearchHit hit;
    if (GetCycleMode(m_window_index, false) == kCycleExact) {
        const int r = [&] {
            const WalkReadingOnly only(set ? set->window_index : -1, &tested);
            return walk_pattern_cycles(s, test, &hit);
        }();
        if (r != kWalkFound) return r == kWalkNotFound ? not_found : r;
        const int edge = s.direction == kSearchForward || kind != kTestLevel ? 0 : 1;
        if (move) ScrollToCyclePosition(hit.record, hit.scan, edge);
        return kWalkFound;
    }
    const int r = [&] {
        const WalkReadingOnly only(set ? set->window_index : -1, &tested);
        return walk_pattern_times(s, test, &hit, [this] { return m_last_pattern_state == 1; });
    }();
    if (r != kWalkFound) return r == kWalkNotFound ? not_found : r;
    if (!move) {
        m_cursor_time = hit.time;
        return kWalkFound;
    }
    if (s.direction != kSearchBackward || kind != kTestLevel) {
        ScrollToTime(hit.time, 1);
        return kWalkFound;
    }
    // A backward level hit is where the run ends (the bit measurement wants
    // that); the cursor goes to the run's last step, where the pattern holds.
    // A column shows the values at its own time: the cursor stands in the
    // last column whose time lies before the run's end, not in the nearest
    // one, which may lie after it.
    ScrollToTime(hit.held_time, 1);
    if (hit.time > hit.held_time) {
        const int w = m_window_index;
        int x = TimeToX(hit.time - 1, w);
        while (x > m_signal_area.left && XToTime(w, x) >= hit.time) --x;
        if (x != m_next_column) DrawCursor(x, 0, nullptr);
    }
    return kWalkFound;
}

int COnlineWnd::SearchAnalogValue(AddressRecord* signal, double value, const char* op, int slot) {
    Bind();
    const DropFiredTriggers drop;
    const int searched = slot >= 0 ? slot : m_file_slot;
    SearchStart s;
    if (!signal || !is_file_slot(searched) || !search_start(*this, searched, &s)) return kWalkImpossible;
    if (!known_direction(s.direction)) return kWalkNotFound;
    const core::OnlineSet* set = Set(m_window_index);
    const bool exact = GetCycleMode(m_window_index, false) == kCycleExact;
    const int group = !exact && slot >= 0 ? kOtherFileGroup : set ? set->window_index : -1;
    // The value of a signal its group does not latch never changes.
    const bool computed = !exact && (signal->option_word & kSearchComputedSignal);
    const int entry = group_entry(group, signal);
    if (!computed && entry < 0) return kWalkImpossible;
    const float tolerance = float(signal->factor);
    // A computed signal's value is made of other signals': the whole group
    // is scaled for it, for a signal of its own only its entry.
    const StepTest holds = [&] {
        if (computed)
            core::channel_group_update_values(group);
        else
            core::channel_group_update_entries(group, &entry, 1);
        const double v = exact ? signal->scaled_value : current_value(*signal);
        return CompareAnalogValues(v, value, op, tolerance) == 1;
    };
    // A computed signal is made of other signals, which its steps read too.
    const std::vector<int> read{entry};
    SearchHit hit;
    if (exact) {
        const int r = [&] {
            const WalkReadingOnly only(group, computed ? nullptr : &read);
            return walk_analog_cycles(s, holds, &hit);
        }();
        if (r == kWalkFound && slot < 0) ScrollToCyclePosition(hit.record, hit.scan, 0);
        return r;
    }
    const int r = [&] {
        const WalkReadingOnly only(group, computed ? nullptr : &read);
        return walk_analog_times(s, holds, &hit);
    }();
    if (r != kWalkFound || slot >= 0) return r;
    int edge = 0;
    if (s.direction == kSearchBackward) edge = XToTime(m_window_index, TimeToX(hit.time, m_window_index)) >= hit.next_time;
    ScrollToTime(hit.time, edge);
    return kWalkFound;
}

}  // namespace korvex::sigwin
