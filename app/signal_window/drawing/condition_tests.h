#pragma once
// The tests a search, the bit measurement and the edge snapping ask after
// each step of a file's reader: whether the bit rows meet a level or edge
// condition (against their values at the step before), whether any bit row
// changed, and how an analogue value compares. Plain functions over a
// window's rows and the channel group that latched their values.
#include <cstdint>
#include <vector>

struct SignalRow;

namespace korvex::core {
struct ChannelGroup;
}

namespace korvex::sigwin {

// Kinds of TestPatternCondition.
inline constexpr int kTestLevel = 0, kTestEdge = 1, kTestChange = 2;
// Values of g_search_direction.
inline constexpr int kSearchBackward = 1, kSearchForward = 2;

// The bit rows' values at the previous step, by row index; shared by all
// windows.
inline constexpr int kPatternSavedValues = 1000;
extern int32_t g_pattern_saved_values[kPatternSavedValues];

// A window's rows and its channel group (entry i latched for row i).
struct PatternRows {
    const SignalRow* rows = nullptr;
    int count = 0;
    const core::ChannelGroup* group = nullptr;
};

// The entries of the rows' group whose scaling the test of `kind` reads:
// the bit rows that carry its condition. The change test reads only the
// decoded values, so it needs none scaled.
std::vector<int> pattern_tested_entries(const PatternRows& p, int kind);

// -1 when the step is a hit in `direction`, else 0. Saves the bit rows'
// values (with `saved` only those entries) and leaves in *last_state
// whether the condition held; a step at which no marked row has a value
// leaves *last_state as it was. With `tested` (pattern_tested_entries of the
// same rows and kind) only those rows are asked whether their condition
// holds: a walk's step spares the rows without one.
int test_pattern_condition(const PatternRows& p, int kind, int direction, int32_t* last_state,
                           const std::vector<int>* saved = nullptr, const std::vector<int>* tested = nullptr);
// 1 when no marked row changed (level), some marked row kept its value
// (edge) or no bit row changed (change); else 0.
int compare_pattern_values(const PatternRows& p, int kind);
// With `entries`, only those rows' values: a walk that decodes only the rows
// it tests leaves the others' values as its first step saved them.
void save_pattern_values(const PatternRows& p, const std::vector<int>* entries = nullptr);

// 1 when `a` op `b` holds ("=", ">", "<", "<>"), else 0. "=" accepts a
// difference below a tenth of the tolerance; a tolerance of 0.99 or more
// counts as 0.0001.
int CompareAnalogValues(double a, double b, const char* op, float tolerance);

// Of a change before t and one after it (null: none), the nearer one; the
// earlier at equal distance. False with neither.
bool nearest_change(int64_t t, const int64_t* before, const int64_t* after, int64_t* chosen);

}  // namespace korvex::sigwin
