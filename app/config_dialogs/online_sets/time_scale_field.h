#pragma once
// The time fields of the online-set page: an online set's time scale
// (pixels per 0.1 ms) shown as the time span of one pixel, a whole number
// and a unit, stepped through a fixed table or by unit, or typed.
#include <cstdint>
#include <string>

namespace korvex::config_dialogs {

enum TimeUnit { kUnitMicro = 0, kUnitMilli, kUnitSecond, kUnitMinute, kUnitHour };

struct TimeScaleText {
    uint32_t value;
    int unit;  // TimeUnit
    bool operator==(const TimeScaleText&) const = default;
};

class TimeScaleField {
public:
    static constexpr int kSteps = 36;
    // The step table in 0.1 ms: 1 µs up to 200 h.
    static double Step(int i);

    // The unit's text ("µs" with the micro sign in UTF-8).
    static std::string UnitText(int unit);
    // The unit index of a unit text; any other text counts as µs.
    static int UnitIndex(const std::string& text);

    static TimeScaleText Display(float scale);
    // The index of the current step for the span T = 1 / scale.
    static int CurrentStep(float scale);
    // The value spin: a positive change one step smaller, else one larger.
    static float StepValue(float scale, int change);
    // The unit spin: a positive change the next smaller unit, else the next
    // larger, keeping the number.
    static float StepUnit(float scale, int unit, int change);
    // A typed whole number with its unit text; false (scale unchanged) for
    // 0, which would make the scale infinite.
    static bool Typed(uint32_t value, const std::string& unit_text, float* scale);
};

}  // namespace korvex::config_dialogs
