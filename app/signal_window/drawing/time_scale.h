#pragma once
// Mapping between 64-bit times (0.1 ms) and pixel columns of a signal
// window, and the window's time scale (zoom) with its steps, limits and
// texts. Plain arithmetic over a view of the window, testable without one.
#include <cstdint>
#include <string>

namespace korvex::sigwin {

// Cycle modes of a window (from its first signal's driver).
enum CycleMode : uint8_t {
    kTimeStamped = 0,
    kCycleExact = 1,   // one column per recorded PLC cycle
    kPlcNoStamps = 2,  // a time unit of 100 counts one cycle
    kPlcStamps = 3,
};
// The mode for a driver's cycle status.
CycleMode cycle_mode_of_status(int status);

inline constexpr int kColumnCount = 10000;  // columns of the column tables
inline constexpr float kDefaultZoom = 0.005f;
inline constexpr float kMaxLiveZoom = 0.02f;
inline constexpr float kMaxZoom = 100.0f;
inline constexpr float kMinZoom = float(1 / 7.2e9);  // the coarsest step

// What the mapping reads of a window.
struct TimeView {
    int32_t left = 0, right = 0;  // signal area columns
    int64_t time_origin = 0;      // start of the shown file
    int64_t scroll_x = 0;         // horizontal scroll offset, pixels
    uint8_t cycle_mode = kTimeStamped;
    bool stored_shown = false;    // a stored file (not the live slot) is shown
    const int32_t* record_columns = nullptr;  // kColumnCount entries each
    const int32_t* scan_columns = nullptr;
};

// Column of time t at the zoom (pixels per 0.1 ms). Stored files round to
// nearest and clamp to +-2,147,483,647; live columns round up beyond a
// thousandth of a pixel and clamp as well.
int32_t time_to_x(const TimeView& v, float zoom, int64_t t);
// Time of column x; 0 left of the scrolled origin.
int64_t x_to_time(const TimeView& v, float zoom, int32_t x);
// Column of a stored trigger event (rounded up as live columns are).
int64_t event_column(const TimeView& v, float zoom, int64_t t);

// Zoom operations.
enum ZoomOp { kZoomSnap = 1, kZoomCoarser = 2, kZoomFiner = 3, kZoomSet = 4, kZoomUnitUp = 5, kZoomUnitDown = 6 };

// 0.1 ms units per pixel of step i (0..32) in the mode.
double zoom_step(uint8_t mode, int i);
// Index of the current step for the zoom.
int zoom_step_index(float zoom, uint8_t mode);
// The unit index (0 "µs" .. 4 "h") of a unit text; 0 for any other text.
int zoom_unit_index(const std::string& unit);

struct ZoomRequest {
    float zoom = kDefaultZoom;  // the set's current zoom
    int op = 0;
    float value = 0;            // operation 4
    std::string unit;           // text of control 1064
    uint8_t mode = kTimeStamped;
    bool recording = false;     // a recording runs
    bool stored_state = false;  // the program shows stored files (state 4)
    bool stored_shown = false;  // ... and this window one of them
    double fit_minimum = 0;     // smallest zoom that fits the file; 0 none
};
struct ZoomResult {
    float zoom;
    std::string value;  // control 1059
    std::string unit;   // control 1064
};
ZoomResult apply_zoom(const ZoomRequest& request);

// Smallest zoom at which the whole file fits into w columns.
double fit_minimum_timed(int w, int64_t span);
double fit_minimum_cycles(int w, int64_t scan_sum);

}  // namespace korvex::sigwin
