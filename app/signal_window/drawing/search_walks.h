#pragma once
// The walks of the searches in a shown file: they step the recording core's
// reader of a file slot and ask a test after each step. A cycle-exact file
// is walked scan by scan, a timed one from record time to record time; the
// reader only steps forward, so backward walks read forward and keep the
// last hit. The walks find a position; moving the window is the caller's.
#include <cstdint>
#include <functional>

namespace korvex::sigwin {

// Where a search starts.
struct SearchStart {
    int slot = -1;
    int direction = 0;         // g_search_direction
    int64_t file_start = 0;    // the slot's start time
    int64_t file_end = 0;      // and end time
    int64_t cursor_time = 0;   // timed files
    // Cycle-exact files: the replayed channel and the cursor's record and
    // scan (from 0; -1 where the cursor column holds no scan), and the scan
    // column entry (scan + 1) of the column left of the cursor's.
    int channel = -1;
    int record = -1, scan = -1;
    int left_scan_entry = 0;
};

struct SearchHit {
    int64_t time = 0;  // timed files
    int record = -1, scan = -1;
    // After a backward analogue hit: the time of the record after it.
    int64_t next_time = 0;
    // After a backward pattern hit (timed files): the step before it, the
    // last at which the pattern still held.
    int64_t held_time = 0;
};

// Results of the walks.
inline constexpr int kWalkFound = 0, kWalkImpossible = -1, kWalkNotFound = -2;

// A step's test; true for a hit (the pattern walks) or a holding
// comparison (the analogue walks).
using StepTest = std::function<bool()>;

// Replays one scan and waits until its values are decoded: the load result.
int replay_scan(int slot, int channel, int record, int scan, int keep_current);

int walk_trigger_cycles(const SearchStart& s, int trigger, SearchHit* hit);
int walk_trigger_events(const SearchStart& s, int trigger, SearchHit* hit);
// The pattern walks run `test` once at the start as the reference of the
// first step, its result ignored.
int walk_pattern_cycles(const SearchStart& s, const StepTest& test, SearchHit* hit);
// `holds` says whether the pattern held at the last step tested: from a
// cursor before the file's start, a pattern that holds on its first sample
// is a hit there, and from one after its end, one that holds on its last.
// Forward from the file's end there is nothing left to find.
int walk_pattern_times(const SearchStart& s, const StepTest& test, SearchHit* hit, const StepTest& holds = {});
int walk_analog_cycles(const SearchStart& s, const StepTest& holds, SearchHit* hit);
int walk_analog_times(const SearchStart& s, const StepTest& holds, SearchHit* hit);

}  // namespace korvex::sigwin
