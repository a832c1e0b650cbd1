#include "signal_window/drawing/time_scale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace korvex::sigwin;

namespace {

TimeView stored_view() {
    TimeView v;
    v.left = 120;
    v.right = 1130;
    v.time_origin = 1000;
    v.stored_shown = true;
    return v;
}

TEST(TimeToX, StoredAndLiveFormsRoundAndClamp) {
    TimeView stored = stored_view();
    TimeView live = stored;
    live.stored_shown = false;
    struct Case {
        const TimeView* view;
        float zoom;
        int64_t scroll;
        int64_t t;
        int32_t x;
    } cases[] = {
        {&stored, 0.01f, 0, 1000, 120},                         // origin at the left edge
        {&stored, 0.01f, 0, 0, 111},                            // before the file start: -9.5 truncates to -9, signed
        {&stored, 0.5f, 30, 1005, 93},                          // 2.5 rounds to nearest, then scrolled
        {&stored, 0.01f, 0, INT64_MAX, 2147483647},             // beyond the int32 range
        {&stored, 0.01f, 0, INT64_MIN, -2147483647},
        {&live, 0.01f, 0, 500, 125},                            // exactly on a pixel stays there
        {&live, 0.01f, 0, 501, 126},                            // a fraction above 0.001 goes to the next
        {&live, 1.0f, 0, 3, 123},
        {&live, 100.0f, 0, int64_t(1) << 40, 2147483647},      // clamped, not wrapped
        {&live, 0.01f, 1000000000000LL, 0, -2147483647},
    };
    for (const Case& c : cases) {
        TimeView v = *c.view;
        v.scroll_x = c.scroll;
        EXPECT_EQ(c.x, time_to_x(v, c.zoom, c.t)) << "t=" << c.t << " stored=" << v.stored_shown;
    }
}

TEST(XToTime, NeverNegativeAndInvertsStoredColumns) {
    TimeView v = stored_view();
    v.scroll_x = 50;
    EXPECT_EQ(0, x_to_time(v, 0.01f, 0));     // left of the scrolled origin
    EXPECT_EQ(INT64_MAX, x_to_time(v, 1e-30f, 200));  // beyond the 64-bit range: held at its end
    EXPECT_EQ(1000, x_to_time(v, 0.01f, 70));
    EXPECT_EQ(1000 + 5000, x_to_time(v, 0.01f, 120));
    for (int64_t t : {int64_t(1000), int64_t(12345), int64_t(99999)}) {
        const int32_t x = time_to_x(v, 0.01f, t);
        EXPECT_LE(std::llabs(x_to_time(v, 0.01f, x) - t), 50) << t;
    }
}

TEST(TimeToX, CycleExactLooksUpTheColumnTables) {
    std::vector<int32_t> records(kColumnCount), scans(kColumnCount);
    for (int x = 200; x < 260; ++x) {
        records[size_t(x)] = 3 + (x - 200) / 20;  // records 3, 4, 5 with 20 scans each
        scans[size_t(x)] = 1 + (x - 200) % 20;
    }
    TimeView v;
    v.left = 120;
    v.right = 250;
    v.cycle_mode = kCycleExact;
    v.record_columns = records.data();
    v.scan_columns = scans.data();
    const auto at = [](int64_t rec, int64_t scan) { return (rec << 32) | scan; };
    EXPECT_EQ(200, time_to_x(v, 0.005f, at(3, 1)));
    EXPECT_EQ(200, time_to_x(v, 0.005f, at(3, 0)));   // scan 0 counts as 1
    EXPECT_EQ(225, time_to_x(v, 0.005f, at(4, 6)));
    EXPECT_EQ(120, time_to_x(v, 0.005f, at(9, 1)));   // record not on screen: left edge
    EXPECT_EQ(120, time_to_x(v, 0.005f, at(5, 11)));  // found only at the right edge
    v.right = 20000;                                   // wider than the tables: still bounded
    EXPECT_EQ(120, time_to_x(v, 0.005f, at(77, 1)));
}

ZoomResult zoom(float z, int op, float value = 0, uint8_t mode = kTimeStamped, const char* unit = "ms") {
    ZoomRequest q;
    q.zoom = z;
    q.op = op;
    q.value = value;
    q.mode = mode;
    q.unit = unit;
    q.stored_state = true;
    return apply_zoom(q);
}

TEST(SetZoom, StepsLimitsAndRefusals) {
    const float coarsest = float(1 / 7.2e9), finest = 10.0f;
    struct Case {
        float zoom;
        int op;
        float value;
        float expected;
    } cases[] = {
        {coarsest, kZoomCoarser, 0, coarsest},        // stays at the last step
        {finest, kZoomFiner, 0, finest},              // stays at the first
        {0.005f, kZoomCoarser, 0, 1 / 500.0f},        // 200 -> 500 units per pixel
        {0.005f, kZoomFiner, 0, 1 / 100.0f},
        {0.0047f, kZoomSnap, 0, 1 / 200.0f},          // 212.8 units per pixel snap to 200
        {0.005f, kZoomSet, 250.0f, 100.0f},
        {0.005f, kZoomSet, 0.0f, 0.005f},             // not a positive number: refused
        {0.005f, kZoomSet, -3.0f, 0.005f},
        {0.005f, kZoomSet, std::numeric_limits<float>::quiet_NaN(), 0.005f},
        {0.0f, kZoomSet, 0.0f, 0.005f},               // a damaged stored zoom becomes the default
        {std::numeric_limits<float>::infinity(), 9, 0, 0.005f},
        {0.005f, 9, 0, 0.005f},                       // unknown operation
        {0.005f, kZoomSet, float(1 / 3.6e37), coarsest},  // "1e30 h" typed: no coarser than the last step
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(c.expected, zoom(c.zoom, c.op, c.value).zoom) << c.zoom << " op " << c.op;
    // The texts of such a scale are those of the coarsest step.
    const ZoomResult r = zoom(0.005f, kZoomSet, float(1 / 3.6e37));
    EXPECT_EQ("200", r.value);
    EXPECT_EQ("h", r.unit);
}

TEST(SetZoom, LiveCapAndFitToFile) {
    ZoomRequest q;
    q.zoom = 0.005f;
    q.op = kZoomSet;
    q.value = 5.0f;
    q.recording = true;
    EXPECT_FLOAT_EQ(kMaxLiveZoom, apply_zoom(q).zoom);

    // A stored 10 s file in a signal area 1,010 px wide.
    const double minimum = fit_minimum_timed(1010 - 10, 100000);
    EXPECT_DOUBLE_EQ(0.01, minimum);
    q = ZoomRequest{};
    q.zoom = 0.01f;
    q.op = kZoomCoarser;
    q.stored_state = q.stored_shown = true;
    q.fit_minimum = minimum;
    EXPECT_FLOAT_EQ(0.01f, apply_zoom(q).zoom);
    q.op = kZoomSet;  // setting is not raised
    q.value = 0.001f;
    EXPECT_FLOAT_EQ(0.001f, apply_zoom(q).zoom);
    EXPECT_DOUBLE_EQ(0.0, fit_minimum_timed(1000, 0));
    EXPECT_DOUBLE_EQ(0.0, fit_minimum_timed(1000, -5));
    EXPECT_DOUBLE_EQ(1000.0 / ((300 + 1000) * 1000.0), fit_minimum_cycles(1000, 300));
    EXPECT_DOUBLE_EQ(0.0, fit_minimum_cycles(-4, 300));
}

TEST(SetZoom, ValueAndUnitTexts) {
    struct Case {
        float zoom;
        uint8_t mode;
        const char* value;
        const char* unit;
    } cases[] = {
        {1 / 9.0f, kTimeStamped, "900", "µs"},
        {1 / 10.0f, kTimeStamped, "1", "ms"},
        {1 / 5000.0f, kPlcStamps, "500", "ms"},
        {1 / 20000.0f, kTimeStamped, "2", "s"},
        {1 / 1.2e6f, kTimeStamped, "2", "min"},
        {1 / 72e6f, kTimeStamped, "2", "h"},
        {1 / 50.0f, kCycleExact, "50", "mZP"},
        {1 / 5000.0f, kCycleExact, "5", "ZP"},
        {1 / 50.0f, kPlcNoStamps, "500", "mZP"},
        {1 / 500.0f, kPlcNoStamps, "5", "ZP"},
        {1 / 2e6f, kPlcNoStamps, "20", "MZP"},
    };
    for (const Case& c : cases) {
        const ZoomResult r = zoom(c.zoom, kZoomSet, c.zoom, c.mode);
        EXPECT_EQ(c.value, r.value) << 1 / c.zoom;
        EXPECT_EQ(c.unit, r.unit) << 1 / c.zoom;
    }
    // Cycle modes: no texts while no stored file is shown, zoom at most 0.1.
    ZoomRequest q;
    q.zoom = 0.5f;
    q.op = kZoomSnap;
    q.mode = kCycleExact;
    const ZoomResult r = apply_zoom(q);
    EXPECT_FLOAT_EQ(0.1f, r.zoom);
    EXPECT_TRUE(r.value.empty() && r.unit.empty());
}

TEST(SetZoom, UnitUpAndDown) {
    struct Case {
        float zoom;
        int op;
        const char* unit;
        uint8_t mode;
        float expected;
    } cases[] = {
        {0.01f, kZoomUnitUp, "µs", kTimeStamped, 0.00001f},
        {0.01f, kZoomUnitUp, "s", kTimeStamped, 0.01f / 60},
        {0.01f, kZoomUnitUp, "h", kTimeStamped, 0.01f},
        {0.01f, kZoomUnitUp, "mZP", kCycleExact, 0.00001f},
        {0.01f, kZoomUnitUp, "ZP", kCycleExact, 0.01f},
        {0.00005f, kZoomUnitDown, "ZP", kPlcNoStamps, 0.05f},
        {0.001f, kZoomUnitDown, "ZP", kPlcNoStamps, 0.1f},  // cycle modes stop at 0.1
        {0.01f, kZoomUnitDown, "µs", kTimeStamped, 0.01f},
        {0.02f, kZoomUnitDown, "ms", kTimeStamped, 10.0f},     // step below 9
        {0.001f, kZoomUnitDown, "ms", kTimeStamped, 1.0f},     // step 9 and above
        {0.0001f, kZoomUnitDown, "s", kTimeStamped, 0.1f},
        {0.0001f, kZoomUnitDown, "min", kTimeStamped, 0.006f},
        {0.0001f, kZoomUnitDown, "xyz", kTimeStamped, 0.0001f},  // unknown text counts as µs
    };
    for (const Case& c : cases)
        EXPECT_NEAR(c.expected, zoom(c.zoom, c.op, 0, c.mode, c.unit).zoom, c.expected * 1e-5) << c.unit << " op " << c.op;
}

TEST(CycleMode, FromDriverStatus) {
    EXPECT_EQ(kTimeStamped, cycle_mode_of_status(255));
    EXPECT_EQ(kPlcNoStamps, cycle_mode_of_status(240));
    EXPECT_EQ(kPlcStamps, cycle_mode_of_status(224));
    EXPECT_EQ(kCycleExact, cycle_mode_of_status(0x11));
}

}  // namespace
