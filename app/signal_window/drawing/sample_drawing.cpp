#include "signal_window/drawing/sample_drawing.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "korvex/address_record.h"
#include "signal_window/drawing/time_scale.h"

namespace korvex::sigwin {

LiveColumns live_columns(int64_t time_ms, int64_t last_drawn_ms, float scale, uint8_t cycle_mode) {
    if (cycle_mode != kTimeStamped) return {2, last_drawn_ms};
    const double columns = std::trunc(double(time_ms - last_drawn_ms) * double(scale) * 10.0);
    if (!(columns >= 1)) return {0, last_drawn_ms};
    return {int(std::min(columns, double(kMaxLiveColumns))), time_ms};
}

namespace {

// The range's ends as a register row compares against them: a factor <= 0
// keeps its observed range the other way round.
struct Bounds {
    uint32_t lower, upper, reference;
};
Bounds bounds_of(const SignalRow& row, double factor) {
    if (factor > 0) return {row.range_minimum, row.range_maximum, row.range_minimum};
    return {row.range_maximum, row.range_minimum, row.range_minimum};
}

// The value clipped to the bounds and its 64-bit distance from the
// reference, in the value's own representation.
template <class T>
double clipped_distance(T v, T lower, T upper, T reference, bool* clipped) {
    *clipped = false;
    if (v > upper) {
        v = upper;
        *clipped = true;
    } else if (v < lower) {
        v = lower;
        *clipped = true;
    }
    if constexpr (std::is_floating_point_v<T>)
        return double(v) - double(reference);
    else
        return double(int64_t(v) - int64_t(reference));
}

double distance(const SignalRow& row, uint32_t raw, double factor, bool* clipped) {
    const Bounds b = bounds_of(row, factor);
    if (row.type & kRowTypeFloat)
        return clipped_distance(std::bit_cast<float>(raw), std::bit_cast<float>(b.lower), std::bit_cast<float>(b.upper),
                                std::bit_cast<float>(b.reference), clipped);
    if (row.type & kRowTypeSigned)
        return clipped_distance(int32_t(raw), int32_t(b.lower), int32_t(b.upper), int32_t(b.reference), clipped);
    return clipped_distance(raw, b.lower, b.upper, b.reference, clipped);
}

}  // namespace

int to_row_y(double y, int fallback) {
    if (!std::isfinite(y)) return fallback;
    return int(std::trunc(std::clamp(y, -32768.0, 32767.0)));
}

bool in_columns(int x) { return x >= 0 && x < kColumnCount; }

int register_y(const SignalRow& row, uint32_t raw, double factor, bool* clipped) {
    const double d = distance(row, raw, factor, clipped);
    return to_row_y(double(row.low_y) - d * double(row.pixels_per_unit), row.low_y);
}

bool register_clipped(const SignalRow& row, uint32_t raw, double factor) {
    bool clipped = false;
    distance(row, raw, factor, &clipped);
    return clipped;
}

int lane_count(uint16_t record_type) {
    switch (record_type & 0xFE) {
        case kAddrTypeByte: return 8;
        case kAddrTypeWord: return 16;
        case kAddrTypeDword: return 32;
        default: return 0;
    }
}

Lane lane_of(int k, int lanes, int top, int bottom, int gap) {
    const int h = (bottom - (lanes - 1) * gap - top) / lanes;
    Lane l;
    l.bottom = top + h + k * (h + gap);
    l.top = l.bottom - h + 1;
    return l;
}

}  // namespace korvex::sigwin
