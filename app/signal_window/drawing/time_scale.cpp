#include "signal_window/drawing/time_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace korvex::sigwin {

namespace {

constexpr long double kXLimit = 2147483647.0L;

int32_t clamp_column(long double x) {
    if (std::isnan(x)) return 0;
    return int32_t(std::clamp(x, -kXLimit, kXLimit));
}

bool usable_zoom(float zoom) { return std::isfinite(zoom) && zoom > 0; }

constexpr double kSteps[33] = {0.1,     0.2,     0.5,     1,       2,       5,       10,      20,     50,
                               100,     200,     500,     1000,    2000,    5000,    10000,   20000,  50000,
                               100000,  300000,  600000,  1.2e6,   3e6,     6e6,     18e6,    36e6,   72e6,
                               180e6,   360e6,   720e6,   1.8e9,   3.6e9,   7.2e9};
constexpr double kCycleSteps[14] = {200000, 500000, 1e6, 2e6, 5e6, 1e7, 2e7, 5e7, 1e8, 2e8, 5e8, 1e9, 2e9, 5e9};

std::string decimal(long long v) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", v);
    return text;
}

float unit_up(float zoom, const std::string& unit, uint8_t mode) {
    if (mode != kTimeStamped) return unit == "mZP" ? zoom * 0.001f : zoom;
    static constexpr float kDivisors[4] = {1000, 1000, 60, 60};
    const int u = zoom_unit_index(unit);
    return u < 4 ? zoom / kDivisors[u] : zoom;
}

float unit_down(float zoom, const std::string& unit, uint8_t mode, int step) {
    if (mode != kTimeStamped) return unit == "ZP" ? zoom * 1000 : zoom;
    switch (zoom_unit_index(unit)) {
        case 1: return step < 9 ? 10.0f : zoom * 1000;
        case 2: return zoom * 1000;
        case 3:
        case 4: return zoom * 60;
        default: return zoom;
    }
}

void time_texts(ZoomResult& r) {
    const double n = std::trunc(1.0 / r.zoom + 0.5);
    struct Unit {
        double below;
        double factor;
        const char* text;
    };
    static constexpr Unit kUnits[] = {{10, 0.01, "µs"}, {10000, 10, "ms"}, {600000, 10000, "s"},
                                      {36000000, 600000, "min"}, {INFINITY, 36000000, "h"}};
    for (const Unit& u : kUnits) {
        if (n < u.below) {
            r.unit = u.text;
            r.value = decimal((long long)std::trunc(1.0 / (u.factor * r.zoom) + 0.5));
            return;
        }
    }
}

void cycle_texts(ZoomResult& r, uint8_t mode) {
    const double d = 1.0 / r.zoom;
    const double whole = std::trunc(d + 0.1);
    if (mode == kPlcNoStamps) {
        if (whole >= 1000000) {
            r.value = decimal((long long)std::trunc(1.0 / (double(r.zoom) * 100000) + 0.1));
            r.unit = "MZP";
        } else if (whole >= 100) {
            r.value = decimal((long long)std::trunc(1.0 / (double(r.zoom) * 100) + 0.1));
            r.unit = "ZP";
        } else {
            r.value = decimal((long long)std::trunc(d * 10 + 0.1));
            r.unit = "mZP";
        }
    } else if (whole < 1000) {
        r.value = decimal((long long)whole);
        r.unit = "mZP";
    } else {
        r.value = decimal((long long)std::trunc(1.0 / (double(r.zoom) * 1000) + 0.1));
        r.unit = "ZP";
    }
}

}  // namespace

CycleMode cycle_mode_of_status(int status) {
    if (status == 255) return kTimeStamped;
    if (status == 240) return kPlcNoStamps;
    if (status == 224) return kPlcStamps;
    return kCycleExact;
}

int32_t time_to_x(const TimeView& v, float zoom, int64_t t) {
    if (v.cycle_mode == kCycleExact) {
        const int32_t hi = int32_t(uint64_t(t) >> 32);
        int32_t lo = int32_t(uint32_t(uint64_t(t)));
        if (lo == 0) lo = 1;
        if (!v.record_columns || !v.scan_columns) return v.left;
        for (int32_t x = std::max(v.left, 0); x <= v.right && x < kColumnCount; ++x) {
            if (v.record_columns[x] == hi && v.scan_columns[x] >= lo) return x < v.right ? x : v.left;
        }
        return v.left;
    }
    if (v.stored_shown) {
        const long double shifted =
            std::trunc(((long double)t - (long double)v.time_origin) * zoom + 0.5L);
        return clamp_column(shifted - (long double)v.scroll_x + v.left);
    }
    return clamp_column(std::trunc((long double)t * zoom - (long double)v.scroll_x + v.left + 0.999L));
}

int64_t x_to_time(const TimeView& v, float zoom, int32_t x) {
    const int64_t d = int64_t(x) - v.left + v.scroll_x;
    if (d < 0) return 0;
    if (!usable_zoom(zoom)) zoom = kDefaultZoom;
    const long double t = std::trunc((long double)d / zoom + v.time_origin + 0.5L);
    return t >= 0x1p63L ? INT64_MAX : int64_t(t);
}

int64_t event_column(const TimeView& v, float zoom, int64_t t) {
    const long double x =
        std::trunc(((long double)t - v.time_origin) * zoom - (long double)v.scroll_x + v.left + 0.999L);
    return clamp_column(x);
}

double zoom_step(uint8_t mode, int i) {
    i = std::clamp(i, 0, 32);
    if (i >= 19 && mode != kTimeStamped) return kCycleSteps[i - 19];
    return kSteps[i];
}

int zoom_step_index(float zoom, uint8_t mode) {
    const double per_pixel = 1.0 / zoom;
    for (int i = 0; i < 33; ++i)
        if (zoom_step(mode, i) * 1.1 > per_pixel) return i;
    return 32;
}

int zoom_unit_index(const std::string& unit) {
    static const char* const kUnits[] = {"µs", "ms", "s", "min", "h"};
    for (int i = 0; i < 5; ++i)
        if (unit == kUnits[i]) return i;
    return 0;
}

ZoomResult apply_zoom(const ZoomRequest& q) {
    // A zoom that is not a positive number (a damaged set) starts again
    // from the default; operation 4 keeps the old zoom for such a value.
    float zoom = usable_zoom(q.zoom) ? q.zoom : kDefaultZoom;
    const int i = zoom_step_index(zoom, q.mode);
    switch (q.op) {
        case kZoomSnap: zoom = float(1.0 / zoom_step(q.mode, i)); break;
        case kZoomCoarser: zoom = float(1.0 / zoom_step(q.mode, std::min(i, 31) + 1)); break;
        case kZoomFiner: zoom = float(1.0 / zoom_step(q.mode, std::max(i, 1) - 1)); break;
        case kZoomSet:
            // A typed scale coarser than the last step would take times and
            // texts beyond the 64-bit range.
            if (usable_zoom(q.value)) zoom = std::clamp(q.value, kMinZoom, kMaxZoom);
            break;
        case kZoomUnitUp: zoom = unit_up(zoom, q.unit, q.mode); break;
        case kZoomUnitDown: zoom = unit_down(zoom, q.unit, q.mode, i); break;
        default: break;
    }
    if (q.recording) zoom = std::min(zoom, kMaxLiveZoom);
    if (q.op != kZoomSet && q.stored_shown && q.fit_minimum > 0 && zoom < q.fit_minimum) zoom = float(q.fit_minimum);

    ZoomResult r{zoom, {}, {}};
    if (q.mode == kTimeStamped || q.mode == kPlcStamps) {
        time_texts(r);
    } else {
        r.zoom = std::min(r.zoom, 0.1f);
        if (q.stored_state) cycle_texts(r, q.mode);
    }
    return r;
}

double fit_minimum_timed(int w, int64_t span) {
    if (w <= 0 || span <= 0) return 0;
    return double(w) / double(span);
}

double fit_minimum_cycles(int w, int64_t scan_sum) {
    if (w <= 0) return 0;
    return double(w) / ((double(scan_sum) + w) * 1000.0);
}

}  // namespace korvex::sigwin
