#pragma once
// The time-stamped ruler of the time-axis bar as plain arithmetic: where
// the major and minor ticks go, the grid-line positions, and the labels
// with their places. Mapping, formatting and text widths are injected.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace korvex::sigwin {

inline constexpr int kMaxRulerLabels = 20;

// Characters cut from the end of a label at time scale s (pixels per 0.1 ms).
int ruler_precision(double s);

struct RulerInput {
    int left = 0, right = 0;  // the signal area's columns
    double scale = 0;         // s
    int64_t t0 = 0;           // time under the left edge
    bool with_date = false;   // clock time of a file longer than 12 hours
    std::function<int32_t(int64_t)> to_x;
    // The time form, or with the date the date-and-time form.
    std::function<std::string(int64_t)> format;
    std::function<int(const std::string&)> text_width;
};

struct RulerTick {
    int x;
    bool major;
};
struct RulerLabel {
    int x, y;  // left of the text cell, top
    std::string text;
};
struct TimeRuler {
    std::vector<int> grid;  // labelled tick columns, ascending
    std::vector<RulerTick> ticks;
    std::vector<RulerLabel> labels;
};

TimeRuler build_time_ruler(const RulerInput& in);

}  // namespace korvex::sigwin
