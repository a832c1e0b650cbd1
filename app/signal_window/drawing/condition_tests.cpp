#include "signal_window/drawing/condition_tests.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/consumer/channel_table.h"
#include "core/signal_row.h"
#include "korvex/address_record.h"

namespace korvex::sigwin {

int32_t g_pattern_saved_values[kPatternSavedValues];

namespace {

// Entries of g_pattern_saved_values from this one on are 0.
int g_saved_values_extent = kPatternSavedValues;

bool is_bit_row(const SignalRow& row) { return (row.type & kRowTypeBit) != 0; }
int level_wanted(const SignalRow& row) { return row.search_condition & 0xF0; }  // 0x10 level 1, 0x20 level 0
int edge_wanted(const SignalRow& row) { return row.search_condition & 0x0F; }   // 1 rising, 2 falling, 4 any
bool asks_for_edge(const SignalRow& row) {
    const int e = edge_wanted(row);
    return e == 1 || e == 2 || e == 4;
}

int row_limit(const PatternRows& p) { return std::clamp(p.count, 0, kPatternSavedValues); }

// The value of row i's own signal; 0 without one.
int32_t row_value(const PatternRows& p, int i) {
    const AddressRecord* r = p.rows[i].record;
    return r ? int32_t(r->current_raw) : 0;
}

// What row i says of the condition: nothing when it is no marked bit row,
// and without a new value (before its channel's first value, after its end
// or a break) it cannot say.
enum class RowSays { kNothing, kNoValue, kMet, kNotMet };

[[gnu::always_inline]] inline RowSays row_condition(const PatternRows& p, int kind, int i) {
    // The row's own condition first: a search step reads the records of
    // the rows it tests and no others.
    const SignalRow& row = p.rows[i];
    const int wanted = kind == kTestLevel ? level_wanted(row) : kind == kTestEdge ? edge_wanted(row) : 0;
    const bool tests_high = kind == kTestLevel ? wanted == 0x10 : wanted == 1;
    const bool tests_low = kind == kTestLevel ? wanted == 0x20 : wanted == 2;
    if (!is_bit_row(row) || !(tests_high || tests_low)) return RowSays::kNothing;
    const AddressRecord* r = p.group->records ? p.group->records[i] : nullptr;
    if (!r || !r->new_value) return RowSays::kNoValue;
    const bool high = r->current_raw != 0;
    return (tests_high && !high) || (tests_low && high) ? RowSays::kNotMet : RowSays::kMet;
}

// Whether every marked bit row with a new value has the level its
// condition asks for; with `tested`, those are among its entries.
// *unknown: some row is marked, and none has a value.
int condition_met(const PatternRows& p, int kind, const std::vector<int>* tested, bool* unknown) {
    const int n = p.group ? std::min(row_limit(p), int(p.group->count)) : 0;
    int ok = 1;
    bool marked = false, valued = false;
    const auto take = [&](int i) {
        const RowSays says = row_condition(p, kind, i);
        if (says == RowSays::kNotMet) ok = 0;
        marked = marked || says != RowSays::kNothing;
        valued = valued || says == RowSays::kMet || says == RowSays::kNotMet;
    };
    if (tested) {
        for (const int i : *tested)
            if (i >= 0 && i < n) take(i);
    } else {
        for (int i = 0; i < n; ++i) take(i);
    }
    *unknown = marked && !valued;
    return ok;
}

bool any_edge_asked(const PatternRows& p) {
    for (int i = 0; i < row_limit(p); ++i)
        if (is_bit_row(p.rows[i]) && asks_for_edge(p.rows[i])) return true;
    return false;
}

int decide(const PatternRows& p, int kind, int direction, int ok, int32_t last) {
    const bool level = kind == kTestLevel;
    if (level && direction == kSearchBackward && ok == 1) return 0;
    if (level && direction == kSearchForward && ok == 0) return 0;
    if (kind == kTestEdge && ok == 0) return 0;
    // With no row asking for an edge every step would count as one.
    if (kind == kTestEdge && !any_edge_asked(p)) return 0;
    if (compare_pattern_values(p, kind) == 1) return 0;
    if (level && direction == kSearchBackward && last == 0) return 0;
    if (level && direction == kSearchForward && last == 1) return 0;
    return -1;
}

}  // namespace

std::vector<int> pattern_tested_entries(const PatternRows& p, int kind) {
    std::vector<int> entries;
    const int n = p.group && p.rows ? std::min(row_limit(p), int(p.group->count)) : 0;
    for (int i = 0; i < n; ++i) {
        const SignalRow& row = p.rows[i];
        if (!is_bit_row(row)) continue;
        const bool level = level_wanted(row) == 0x10 || level_wanted(row) == 0x20;
        if ((kind == kTestLevel && level) || (kind == kTestEdge && asks_for_edge(row))) entries.push_back(i);
    }
    return entries;
}

int compare_pattern_values(const PatternRows& p, int kind) {
    for (int i = 0; p.rows && i < row_limit(p); ++i) {
        const SignalRow& row = p.rows[i];
        if (!is_bit_row(row)) continue;
        // The value is read only for a row whose condition asks it.
        const auto same = [&] { return row_value(p, i) == g_pattern_saved_values[i]; };
        switch (kind) {
            case kTestLevel:
                if ((level_wanted(row) == 0x10 || level_wanted(row) == 0x20) && !same()) return 0;
                break;
            case kTestEdge:
                if (asks_for_edge(row) && same()) return 1;
                break;
            default:
                if (!same()) return 0;
                break;
        }
    }
    return kind == kTestEdge ? 0 : 1;
}

void save_pattern_values(const PatternRows& p, const std::vector<int>* entries) {
    const int n = p.rows ? row_limit(p) : 0;
    if (entries) {
        for (const int i : *entries)
            if (i >= 0 && i < n) g_pattern_saved_values[i] = is_bit_row(p.rows[i]) ? row_value(p, i) : 0;
        return;
    }
    // Only the entries written last time can be other than 0: clearing just
    // those spares a search the whole array at every step.
    for (int i = 0; i < n; ++i) g_pattern_saved_values[i] = is_bit_row(p.rows[i]) ? row_value(p, i) : 0;
    if (g_saved_values_extent > n)
        std::memset(g_pattern_saved_values + n, 0, sizeof(int32_t) * size_t(g_saved_values_extent - n));
    g_saved_values_extent = n;
}

int test_pattern_condition(const PatternRows& p, int kind, int direction, int32_t* last_state,
                           const std::vector<int>* saved, const std::vector<int>* tested) {
    bool unknown = false;
    const int ok = p.rows ? condition_met(p, kind, tested, &unknown) : 1;
    const int result = p.rows ? decide(p, kind, direction, ok, last_state ? *last_state : 0) : 0;
    save_pattern_values(p, saved);
    // A step that brings none of the marked rows' values (a channel's end)
    // leaves the state of the last one that did: a walk that ends on it
    // must not take the pattern for holding there.
    if (last_state && !unknown) *last_state = ok;
    return result;
}

int CompareAnalogValues(double a, double b, const char* op, float tolerance) {
    if (!op) return 0;
    if (std::strcmp(op, "=") == 0) {
        const double t = tolerance < 0.99f ? double(tolerance) : 0.0001;
        return a == b || t > 10.0 * std::fabs(a - b) ? 1 : 0;
    }
    if (std::strcmp(op, ">") == 0) return a > b ? 1 : 0;
    if (std::strcmp(op, "<") == 0) return a < b ? 1 : 0;
    if (std::strcmp(op, "<>") == 0) return a != b ? 1 : 0;
    return 0;
}

bool nearest_change(int64_t t, const int64_t* before, const int64_t* after, int64_t* chosen) {
    if (before && after)
        *chosen = (t - *before) <= (*after - t) ? *before : *after;
    else if (before || after)
        *chosen = before ? *before : *after;
    else
        return false;
    return true;
}

}  // namespace korvex::sigwin
