#include "signal_window/drawing/search_walks.h"

#include <climits>

#include "core/acquisition/runtime_api.h"
#include "core/signal_files/stored_data.h"
#include "core/triggers/trigger_engine.h"
#include "signal_window/drawing/condition_tests.h"

namespace korvex::sigwin {

namespace {

constexpr int64_t kBackwardWindow = 1'800'000;  // 180 s

int scans_of(const SearchStart& s, int record) { return core::signal_slot_channel_record(s.slot, s.channel, record); }
int records_of(const SearchStart& s) { return core::signal_slot_channel_value_size(s.slot, s.channel); }

// Visits the scans of a cycle-exact file in the search direction from the
// cursor, as `first_forward`/`first_backward` say where the cursor's own
// record starts and `later_from` where later records start forward. The
// visitor returns 1 to stop with a hit, -1 to stop with a failure, 0 to go
// on. kWalkFound, kWalkImpossible or kWalkNotFound.
template <typename Visit>
int walk_scans(const SearchStart& s, int first_forward, int first_backward, int later_from, Visit&& visit) {
    if (s.record < 0) return kWalkNotFound;  // the cursor column holds no scan
    const auto run = [&](int record, int scan) {
        const int v = visit(record, scan);
        return v > 0 ? kWalkFound : v < 0 ? kWalkImpossible : 1;
    };
    if (s.direction == kSearchForward) {
        const int records = records_of(s);
        if (s.record >= records) return kWalkNotFound;
        for (int k = s.record; k < records; ++k)
            for (int j = k == s.record ? first_forward : later_from, n = scans_of(s, k); j < n; ++j)
                if (const int r = run(k, j); r != 1) return r;
        return kWalkNotFound;
    }
    if (s.direction != kSearchBackward) return kWalkNotFound;
    for (int k = s.record; k >= 0; --k)
        for (int j = k == s.record ? first_backward : scans_of(s, k) - 1; j >= 0; --j)
            if (const int r = run(k, j); r != 1) return r;
    return kWalkNotFound;
}

bool fired_matches(int trigger) {
    const std::vector<core::TriggerFired> fired = core::trigger_take_fired();
    return !fired.empty() && (trigger == -1 || fired.front().trigger == trigger);
}

// Positions the reader at t: the time of the next record in *next.
bool position_at(int slot, int64_t t, int64_t* next) {
    return core::signal_slot_seek_time_active(slot, t) && core::signal_slot_seek_time(slot, t, next);
}

}  // namespace

int replay_scan(int slot, int channel, int record, int scan, int keep_current) {
    const int r = core::signal_slot_load_record(slot, channel, record, scan, keep_current);
    if (core::runtime_bound()) core::g_quellix_api.sb_wait_until_empty();
    return r;
}

int walk_trigger_cycles(const SearchStart& s, int trigger, SearchHit* hit) {
    core::signal_slot_seek_time_active(s.slot, s.file_start);
    core::trigger_build_trees(1);
    core::trigger_take_fired();  // what fired before the search is none of its hits
    const int r = walk_scans(s, s.scan + 1, s.scan - 1, 0, [&](int k, int j) {
        replay_scan(s.slot, s.channel, k, j, 0);
        if (!fired_matches(trigger)) return 0;
        hit->record = k, hit->scan = j;
        return 1;
    });
    return r == kWalkFound ? kWalkFound : kWalkNotFound;
}

int walk_trigger_events(const SearchStart& s, int trigger, SearchHit* hit) {
    if (s.direction != kSearchForward && s.direction != kSearchBackward) return kWalkNotFound;
    int64_t p = s.cursor_time;
    for (;;) {
        const int moved = s.direction == kSearchBackward ? core::signal_slot_prev_event(s.slot, p)
                                                         : core::signal_slot_next_event(s.slot, p);
        if (!moved) return kWalkNotFound;
        const int index = core::signal_slot_event_time(s.slot, &p);
        if (index < 0) return kWalkNotFound;
        if (index == trigger || trigger == -1) {
            hit->time = p;
            return kWalkFound;
        }
    }
}

int walk_pattern_cycles(const SearchStart& s, const StepTest& test, SearchHit* hit) {
    if (s.record < 0) return kWalkNotFound;
    core::signal_slot_seek_time_active(s.slot, s.file_start);
    replay_scan(s.slot, s.channel, s.record, s.scan, 1);
    core::trigger_take_fired();
    test();
    if (s.direction == kSearchForward)
        return walk_scans(s, s.scan, 0, 0, [&](int k, int j) {
            if (replay_scan(s.slot, s.channel, k, j, 1) != 0) return -1;
            if (!test()) return 0;
            hit->record = k, hit->scan = j;
            return 1;
        });
    // Backward: each record is read forward from its first scan and its last
    // hit kept; in the cursor's record the scan left of the cursor and the
    // one before it are left out.
    for (int k = s.record; k >= 0; --k) {
        const int end = k == s.record ? s.left_scan_entry - 2 : scans_of(s, k);
        bool found = false;
        for (int j = 0; j < end; ++j) {
            if (replay_scan(s.slot, s.channel, k, j, 1) != 0) return kWalkImpossible;
            if (test()) hit->record = k, hit->scan = j, found = true;
        }
        if (found) return kWalkFound;
    }
    return kWalkNotFound;
}

int walk_pattern_times(const SearchStart& s, const StepTest& test, SearchHit* hit, const StepTest& holds) {
    // The steps take the reader's locks once in a while, not each step.
    const core::SlotWalkHold hold;
    int64_t p = 0, n = 0;
    if (s.direction == kSearchForward) {
        if (s.cursor_time >= s.file_end) return kWalkNotFound;
        // The reference is what the cursor's column shows, the values in
        // force at its time: the sample right after it is the first step.
        const bool before_file = s.cursor_time < s.file_start;
        const int64_t t = before_file ? s.file_start : s.cursor_time;
        if (!position_at(s.slot, t, &p)) return kWalkImpossible;
        test();
        // The file's first sample is taken as the reference: with nothing
        // before it, a pattern it holds begins there.
        if (before_file && holds && holds()) {
            hit->time = s.file_start;
            return kWalkFound;
        }
        for (;;) {
            if (!core::signal_slot_seek_time(s.slot, p, &n)) return kWalkNotFound;
            if (test()) {
                hit->time = p;
                return kWalkFound;
            }
            if (p >= s.file_end || n == INT64_MAX || n <= p) return kWalkNotFound;
            p = n;
        }
    }
    // Backward in windows of 180 s, each read forward, its last hit kept.
    // A window's first record is its reference, so the record on a border
    // is tested as the last step of the window before it; the cursor's own
    // position is never a step.
    for (int64_t e = s.cursor_time;;) {
        if (e <= s.file_start) return kWalkNotFound;
        const int64_t w = e - s.file_start > kBackwardWindow ? e - kBackwardWindow : s.file_start;
        if (!position_at(s.slot, w, &p)) return kWalkImpossible;
        test();
        bool found = false;
        int64_t last = -1, before = w;  // the reference is the first step's predecessor
        while (core::signal_slot_seek_time(s.slot, p, &n) && (p < e || (p == e && e != s.cursor_time))) {
            if (test()) hit->time = p, hit->held_time = before, found = true;
            last = before = p;
            if (n == INT64_MAX || n <= p) break;
            p = n;
        }
        // From a cursor after the file's end, a pattern its last sample
        // holds ends there, with no later sample to end it.
        if (e > s.file_end && last >= 0 && holds && holds()) hit->time = hit->held_time = last, found = true;
        if (found) return kWalkFound;
        e = w;
    }
}

int walk_analog_cycles(const SearchStart& s, const StepTest& holds, SearchHit* hit) {
    if (s.record < 0) return kWalkNotFound;
    core::signal_slot_seek_time_active(s.slot, s.file_start);
    replay_scan(s.slot, s.channel, s.record, s.scan, 1);
    core::trigger_take_fired();
    bool failed = !holds();
    // Forward, later records start at scan 1.
    return walk_scans(s, s.scan, s.scan, 1, [&](int k, int j) {
        if (replay_scan(s.slot, s.channel, k, j, 1) != 0) return -1;
        if (!holds()) {
            failed = true;
            return 0;
        }
        if (!failed) return 0;
        hit->record = k, hit->scan = j;
        return 1;
    });
}

int walk_analog_times(const SearchStart& s, const StepTest& holds, SearchHit* hit) {
    const core::SlotWalkHold hold;
    const bool backward = s.direction == kSearchBackward;
    // Forward, the reference is what the cursor's column shows, the values
    // in force at its time: the sample right after it is the first step.
    const bool before_file = !backward && s.cursor_time < s.file_start;
    const int64_t t = backward || before_file ? s.file_start : s.cursor_time;
    int64_t p = 0, n = 0;
    if (!position_at(s.slot, t, &p)) return kWalkImpossible;
    // The reader stands on the sample at t, which the steps leave out.
    bool failed = !holds();
    // From before the file's first sample nothing held: a value that sample
    // holds starts a run there.
    if (before_file && !failed) {
        hit->time = s.file_start;
        return kWalkFound;
    }
    if (!core::signal_slot_seek_time(s.slot, p, &n)) return kWalkNotFound;
    if (!backward) {
        for (;;) {
            if (!holds())
                failed = true;
            else if (failed) {
                hit->time = p;
                return kWalkFound;
            }
            if (n == INT64_MAX || n <= p) return kWalkNotFound;
            p = n;
            if (!core::signal_slot_seek_time(s.slot, p, &n)) return kWalkNotFound;
        }
    }
    // The last position of the latest run of holding comparisons that
    // ended before the cursor; the run at the cursor is no candidate. A
    // sample at the cursor's own time is what its column shows: it belongs
    // to the run at the cursor, and may end the run before. The file's
    // first sample may begin such a run, and it may lie at time 0, so
    // whether there is a candidate is kept apart.
    int64_t last = t, candidate = 0;
    bool held = !failed, found = false;
    while (uint64_t(p) <= uint64_t(s.cursor_time)) {
        const bool was_held = held;
        held = holds();
        if (held)
            last = p;
        else if (was_held)
            candidate = last, found = true;
        if (n == INT64_MAX || n <= p) break;
        p = n;
        if (!core::signal_slot_seek_time(s.slot, p, &n)) return kWalkNotFound;
    }
    // From a cursor after the file's end, a run its last sample holds ends
    // there, with no later sample to end it.
    if (s.cursor_time > s.file_end && held) candidate = last, found = true;
    if (!found) return kWalkNotFound;
    hit->time = candidate;
    if (!position_at(s.slot, candidate, &hit->next_time)) return kWalkNotFound;
    return kWalkFound;
}

}  // namespace korvex::sigwin
