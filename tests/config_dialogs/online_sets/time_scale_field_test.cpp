// The time fields of the online-set page: display, the step table, the
// unit spin and typed values, as one table of cases.
#include <gtest/gtest.h>

#include <string>

#include "config_dialogs/online_sets/time_scale_field.h"

namespace {

using korvex::config_dialogs::TimeScaleField;
using korvex::config_dialogs::TimeScaleText;
using namespace korvex::config_dialogs;

enum class Action { kShow, kValueSpin, kUnitSpin, kTyped };

struct Case {
    const char* what;
    float scale;      // the set's time scale before
    Action action;
    int change;       // spin change
    uint32_t typed;   // typed value
    const char* unit; // typed or shown unit text
    TimeScaleText shown;
};

const std::string kMicro = "\xC2\xB5s";

TEST(TimeScaleField, CasesOfThePage) {
    const float k20ms = 0.005f, k15ms = 1.0f / 150, k200h = float(1.0 / 7200000000.0), k1us = 100.0f;
    const Case cases[] = {
        {"default set", k20ms, Action::kShow, 0, 0, "ms", {20, kUnitMilli}},
        {"20 ms one step larger", k20ms, Action::kValueSpin, -1, 0, "ms", {50, kUnitMilli}},
        {"20 ms one step smaller", k20ms, Action::kValueSpin, 1, 0, "ms", {10, kUnitMilli}},
        {"typed 15 ms larger", k15ms, Action::kValueSpin, -1, 0, "ms", {50, kUnitMilli}},
        {"typed 15 ms smaller", k15ms, Action::kValueSpin, 1, 0, "ms", {10, kUnitMilli}},
        {"200 h larger stays", k200h, Action::kValueSpin, -1, 0, "h", {200, kUnitHour}},
        {"1 us smaller stays", k1us, Action::kValueSpin, 1, 0, kMicro.c_str(), {1, kUnitMicro}},
        {"20 ms unit larger", k20ms, Action::kUnitSpin, -1, 0, "ms", {20, kUnitSecond}},
        {"20 ms unit smaller", k20ms, Action::kUnitSpin, 1, 0, "ms", {20, kUnitMicro}},
        {"h unit larger stays", k200h, Action::kUnitSpin, -1, 0, "h", {200, kUnitHour}},
        {"us unit smaller stays", k1us, Action::kUnitSpin, 1, 0, kMicro.c_str(), {1, kUnitMicro}},
        {"other unit text counts as us", k1us, Action::kUnitSpin, 0, 0, "xyz", {1, kUnitMilli}},
        {"typed 120 s", k20ms, Action::kTyped, 0, 120, "s", {2, kUnitMinute}},
        {"typed 7 us", k20ms, Action::kTyped, 0, 7, kMicro.c_str(), {7, kUnitMicro}},
        {"typed 3 h", k20ms, Action::kTyped, 0, 3, "h", {3, kUnitHour}},
        {"typed 0 keeps the scale", k20ms, Action::kTyped, 0, 0, "s", {20, kUnitMilli}},
        {"typed with another unit text", k20ms, Action::kTyped, 0, 50, "sec", {5, kUnitMilli}},
        {"one second", 0.0001f, Action::kShow, 0, 0, "s", {1, kUnitSecond}},
    };
    for (const Case& c : cases) {
        float scale = c.scale;
        switch (c.action) {
            case Action::kShow: break;
            case Action::kValueSpin: scale = TimeScaleField::StepValue(scale, c.change); break;
            case Action::kUnitSpin: scale = TimeScaleField::StepUnit(scale, TimeScaleField::UnitIndex(c.unit), c.change); break;
            case Action::kTyped: EXPECT_EQ(TimeScaleField::Typed(c.typed, c.unit, &scale), c.typed != 0) << c.what; break;
        }
        const TimeScaleText t = TimeScaleField::Display(scale);
        EXPECT_EQ(t.value, c.shown.value) << c.what;
        EXPECT_EQ(t.unit, c.shown.unit) << c.what;
    }
}

TEST(TimeScaleField, StepTableRunsFromOneMicrosecondToTwoHundredHoursInOrder) {
    EXPECT_DOUBLE_EQ(TimeScaleField::Step(0), 0.01);
    EXPECT_DOUBLE_EQ(TimeScaleField::Step(TimeScaleField::kSteps - 1), 7200000000.0);
    for (int i = 1; i < TimeScaleField::kSteps; ++i) EXPECT_GT(TimeScaleField::Step(i), TimeScaleField::Step(i - 1));
    // Every entry shows as itself, and the spins walk the whole table.
    float scale = float(1.0 / TimeScaleField::Step(0));
    for (int i = 1; i < TimeScaleField::kSteps; ++i) {
        scale = TimeScaleField::StepValue(scale, -1);
        EXPECT_EQ(TimeScaleField::CurrentStep(scale), i);
    }
    for (const std::string& unit : {kMicro, std::string("ms"), std::string("s"), std::string("min"), std::string("h")})
        EXPECT_EQ(TimeScaleField::UnitText(TimeScaleField::UnitIndex(unit)), unit);
}

}  // namespace
