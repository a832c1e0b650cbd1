#pragma once
// The arithmetic of horizontal scrolling: the 32-bit scroll bar over a
// 64-bit pixel position, the steps of the scroll messages, and the time
// scale that fits a marked range. Plain functions, testable without a window.
#include <algorithm>
#include <cstdint>
#include <cstring>

class QImage;

namespace korvex::sigwin {

// Scroll-bar codes of a horizontal scroll message.
enum HScrollCode {
    kLineLeft = 0,
    kLineRight = 1,
    kPageLeft = 2,
    kPageRight = 3,
    kThumbPosition = 4,
    kThumbTrack = 5,
    kEndScroll = 8,
};
inline constexpr int kScrollBarLimit = 32767;
// The thumb argument by which callers ask for a 10-pixel line step.
inline constexpr int kTenPixelStep = 10;

// The bar's range mapped onto pixel positions 0..largest.
struct HScrollMapping {
    int minimum = 0, maximum = 0;
    int64_t largest = 0;      // P: the largest position
    double factor = 1.0;      // bar units per pixel
    int64_t thumb_range = 0;  // bar units the thumb travels
};

// From the bar's range, the area width and, for a bar at its limit, the
// file's own largest position. A bar or a file without range maps
// everything to position 0.
HScrollMapping hscroll_mapping(int minimum, int maximum, int width, int64_t file_largest);
// The bar position of pixel position `position`.
int hscroll_bar_position(const HScrollMapping& m, int64_t position);
// The pixel position of thumb position `thumb`, at most P.
int64_t hscroll_thumb_to_position(const HScrollMapping& m, int thumb);
// The largest position of files wider than the bar's limit.
int64_t timed_largest_position(int64_t start, int64_t end, float scale, int width);
int64_t cycle_largest_position(int64_t total_scans, int records, float scale, int width);

// What one scroll message does to the position.
struct HScrollStep {
    bool handled = false;    // a moving code (0..5); the rest only set the last code
    int64_t position = 0;    // the new position
    bool all_rows = true;    // false: page and thumb-track steps draw the visible rows only
    bool complete = false;   // end scroll after a page or thumb step: draw the whole width
};
// Line step in pixels for the message.
int hscroll_line_step(int thumb, bool fine_step, int last_code);
HScrollStep hscroll_step(int code, int thumb, int64_t position, int line_step, int width, int last_code,
                         const HScrollMapping& m);

// Zoom to a marked range [a, b] over an area of `width` columns: the scale
// to set, or false when nothing is to be done (a missing end, an empty
// range or an area of 10 columns or less). *message gets the message code
// to show (0 none).
bool marked_range_scale(uint64_t a, uint64_t b, int width, float largest_scale, float* scale, unsigned* message);
inline constexpr unsigned kMsgNoMarkedRange = 0x20100302;
inline constexpr unsigned kMsgEmptyMarkedRange = 0x20100303;

// Moves the `columns` values of `line` by delta (towards the end for delta
// > 0), the uncovered ones and `extra` more beside them set to `fill`.
template <class T>
void shift_line(T* line, int columns, int64_t delta, T fill, int extra) {
    if (columns <= 0 || delta == 0) return;
    const int64_t magnitude = delta < 0 ? -delta : delta;
    if (magnitude + extra >= columns) {
        std::fill(line, line + columns, fill);
        return;
    }
    const int d = int(magnitude), keep = columns - d;
    if (delta > 0) {
        std::memmove(line + d, line, size_t(keep) * sizeof(T));
        std::fill(line, line + d + extra, fill);
    } else {
        std::memmove(line, line + d, size_t(keep) * sizeof(T));
        std::fill(line + keep - extra, line + columns, fill);
    }
}
// The columns left..right of a canvas shifted so, the uncovered strip and
// one column more white.
void shift_canvas_columns(QImage& canvas, int left, int right, int64_t delta);

}  // namespace korvex::sigwin
