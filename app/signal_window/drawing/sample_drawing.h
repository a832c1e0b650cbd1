#pragma once
// The arithmetic of drawing one column of samples: how many columns a live
// step draws, where a register value and the bit lanes of a row lie.
#include <cstdint>

#include "core/signal_row.h"

namespace korvex::sigwin {

// Flags of CGraphic::DrawSamples.
enum SampleFlags : int {
    kSamplesGrey = 4,         // every current signal in kColourResumed
    kSamplesThirdCanvas = 8,  // draw into the window's third canvas
};
inline constexpr uint32_t kColourStale = 0xEBEBEB;    // not current: the last value
inline constexpr uint32_t kColourResumed = 0xA0A0A0;  // first column after resuming
inline constexpr uint32_t kColourClipped = 0xC0C0C0;  // outside the row's range
inline constexpr uint32_t kColourSamplePoint = 0x0000FF;
inline constexpr uint8_t kStatusSignalRows = 0xFF;
inline constexpr int kMaxLiveColumns = 20;
inline constexpr int kStatusRowCount = 5;
// Last-point slots of rows and computed signals together.
inline constexpr int kLastPointSlots = 1000;

// Columns of a live step and the last drawn time it leaves. Time-stamped:
// elapsed ms x scale x 10, truncated, at most 20; a step short of one
// column keeps the last drawn time so the fractions add up. Other modes:
// always 2, the time untouched.
struct LiveColumns {
    int columns = 0;
    int64_t last_drawn = 0;
};
LiveColumns live_columns(int64_t time_ms, int64_t last_drawn_ms, float scale, uint8_t cycle_mode);

// A row coordinate from a computed position; one that is not finite lies
// on `fallback`, one far outside is held within the 16-bit coordinates.
int to_row_y(double y, int fallback);
// Whether x is a column of the window's column tables.
bool in_columns(int x);

// Row coordinate of a register value in its row; `clipped` says it lay
// outside the range (a NaN is not clipped). Differences are exact, in 64
// bits, for signed and unsigned values alike; a value without a finite
// position lies on the bottom line.
int register_y(const SignalRow& row, uint32_t raw, double factor, bool* clipped);
// Whether a register value lies outside the row's range.
bool register_clipped(const SignalRow& row, uint32_t raw, double factor);

// Lanes of a signal drawn as bits: 8, 16 or 32 by its width code; 0 for
// any other width.
int lane_count(uint16_t record_type);
struct Lane {
    int top = 0, bottom = 0;
};
// Lane `k` (0 on top) of `lanes` between the row's top and bottom line.
Lane lane_of(int k, int lanes, int top, int bottom, int gap);

}  // namespace korvex::sigwin
