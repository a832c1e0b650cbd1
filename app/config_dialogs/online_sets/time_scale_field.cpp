#include "config_dialogs/online_sets/time_scale_field.h"

#include <cmath>

namespace korvex::config_dialogs {

namespace {

constexpr double kStepTable[TimeScaleField::kSteps] = {
    0.01,      0.02,      0.05,       0.1,        0.2,        0.5,        1,          2,         5,
    10,        20,        50,         100,        200,        500,        1000,       2000,      5000,
    10000,     20000,     50000,      100000,     300000,     600000,     1200000,    3000000,   6000000,
    18000000,  36000000,  72000000,   180000000,  360000000,  720000000,  1800000000, 3600000000, 7200000000,
};

// 0.1 ms per unit; µs is taken through a float factor, as the display does.
constexpr double kUnitFactor[] = {0.01, 10, 10000, 600000, 36000000};
// The scale's change when the unit grows from this one to the next.
constexpr double kUnitGrowth[] = {1000, 1000, 60, 60, 1};

const char* const kUnitTexts[] = {"\xC2\xB5s", "ms", "s", "min", "h"};

double span_of(float scale) { return 1.0 / double(scale); }

}  // namespace

double TimeScaleField::Step(int i) { return kStepTable[i]; }

std::string TimeScaleField::UnitText(int unit) {
    return unit >= 0 && unit <= kUnitHour ? kUnitTexts[unit] : kUnitTexts[0];
}

int TimeScaleField::UnitIndex(const std::string& text) {
    for (int u = kUnitMilli; u <= kUnitHour; ++u)
        if (text == kUnitTexts[u]) return u;
    return kUnitMicro;
}

TimeScaleText TimeScaleField::Display(float scale) {
    const double t = span_of(scale);
    const double l = std::trunc(t + 0.5);
    int unit = kUnitHour;
    if (l < 10) unit = kUnitMicro;
    else if (l < 10000) unit = kUnitMilli;
    else if (l < 600000) unit = kUnitSecond;
    else if (l < 36000000) unit = kUnitMinute;
    const double factor = unit == kUnitMicro ? double(0.01f * scale) : kUnitFactor[unit] * double(scale);
    const double value = std::trunc(1.0 / factor + 0.5);
    return {value >= 4294967295.0 ? 4294967295u : uint32_t(value), unit};
}

int TimeScaleField::CurrentStep(float scale) {
    const double t = span_of(scale);
    for (int i = 0; i < kSteps; ++i)
        if (kStepTable[i] * 1.1 > t) return i;
    return kSteps - 1;
}

float TimeScaleField::StepValue(float scale, int change) {
    const int current = CurrentStep(scale);
    const int next = change > 0 ? (current > 0 ? current - 1 : 0) : (current < kSteps - 1 ? current + 1 : kSteps - 1);
    return float(1.0 / kStepTable[next]);
}

float TimeScaleField::StepUnit(float scale, int unit, int change) {
    if (unit < kUnitMicro || unit > kUnitHour) unit = kUnitMicro;
    if (change > 0) return unit == kUnitMicro ? scale : float(double(scale) * kUnitGrowth[unit - 1]);
    return float(double(scale) / kUnitGrowth[unit]);
}

bool TimeScaleField::Typed(uint32_t value, const std::string& unit_text, float* scale) {
    if (value == 0) return false;
    double per_unit = 1.0;
    for (int u = kUnitMicro; u <= kUnitHour; ++u)
        if (unit_text == kUnitTexts[u]) per_unit = 1.0 / kUnitFactor[u];
    *scale = float(1.0 / double(value) * per_unit);
    return true;
}

}  // namespace korvex::config_dialogs
