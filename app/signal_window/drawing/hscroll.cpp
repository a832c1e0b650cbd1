#include "signal_window/drawing/hscroll.h"

#include <QImage>
#include <algorithm>
#include <cmath>

namespace korvex::sigwin {

namespace {

int64_t truncated(double v) { return int64_t(std::clamp(std::trunc(v), -9.2e18, 9.2e18)); }

}  // namespace

HScrollMapping hscroll_mapping(int minimum, int maximum, int width, int64_t file_largest) {
    HScrollMapping m;
    m.minimum = minimum;
    m.maximum = maximum;
    if (maximum <= 0) return m;  // no range: nothing to divide by
    // Below the limit the bar counts pixels; at the limit it is scaled to the file.
    const bool counts_pixels = maximum < kScrollBarLimit;
    const int64_t largest = counts_pixels ? int64_t(maximum) - width : file_largest;
    if (largest <= 0) return m;
    m.largest = largest;
    m.factor = counts_pixels ? 1.0 : double(maximum) / double(largest);
    m.thumb_range = truncated(double(maximum) - double(width) * m.factor);
    return m;
}

int hscroll_bar_position(const HScrollMapping& m, int64_t position) {
    const double p = std::trunc(double(position) * m.factor);
    return int(std::clamp(p, double(m.minimum), double(std::max(m.minimum, m.maximum))));
}

int64_t hscroll_thumb_to_position(const HScrollMapping& m, int thumb) {
    if (m.thumb_range <= 0 || thumb <= 0) return 0;
    const unsigned __int128 p = (unsigned __int128)(uint64_t(thumb)) * uint64_t(m.largest) / uint64_t(m.thumb_range);
    return p > (unsigned __int128)(uint64_t(m.largest)) ? m.largest : int64_t(p);
}

int64_t timed_largest_position(int64_t start, int64_t end, float scale, int width) {
    return truncated(double(end - start) * double(scale) - width - 1);
}

int64_t cycle_largest_position(int64_t total_scans, int records, float scale, int width) {
    return truncated(double(total_scans) * double(scale) * 1000.0 + 5.0 * records - width - 1);
}

int hscroll_line_step(int thumb, bool fine_step, int last_code) {
    if (thumb == kTenPixelStep) return 10;
    if (fine_step) return 1;
    return last_code == kLineLeft || last_code == kLineRight ? 5 : 1;
}

HScrollStep hscroll_step(int code, int thumb, int64_t position, int line_step, int width, int last_code,
                         const HScrollMapping& m) {
    HScrollStep s;
    s.position = position;
    s.handled = code >= kLineLeft && code <= kThumbTrack;
    switch (code) {
        case kLineLeft:
            if (position - line_step >= m.minimum) s.position = position - line_step;
            break;
        // A right step never moves the view left, wherever it stood.
        case kLineRight: s.position = std::max(position, std::min(position + line_step, m.largest)); break;
        case kPageLeft:
            s.position = position - width < m.minimum ? 0 : position - width;
            s.all_rows = false;
            break;
        case kPageRight:
            s.position = std::max(position, std::min(position + width, m.largest));
            s.all_rows = false;
            break;
        case kThumbPosition: s.position = hscroll_thumb_to_position(m, thumb); break;
        case kThumbTrack:
            s.position = hscroll_thumb_to_position(m, thumb);
            s.all_rows = false;
            break;
        case kEndScroll: s.complete = last_code >= kPageLeft && last_code <= kThumbTrack; break;
        default: break;
    }
    return s;
}

bool marked_range_scale(uint64_t a, uint64_t b, int width, float largest_scale, float* scale, unsigned* message) {
    *message = 0;
    if (a == 0 || b == 0) {
        *message = kMsgNoMarkedRange;
        return false;
    }
    if (a == b) {
        *message = kMsgEmptyMarkedRange;
        return false;
    }
    if (width <= 10) return false;
    // The exact quotient: a whole number of ticks per column would show a
    // range of 1.9 area widths at twice the width, and one narrower than the
    // area at the finest scale, neither of them whole.
    const double span = double(a > b ? a - b : b - a);
    *scale = float(std::min(double(width - 10) / span, double(largest_scale)));
    return true;
}

void shift_canvas_columns(QImage& canvas, int left, int right, int64_t delta) {
    if (canvas.isNull() || left < 0) return;
    const int columns = std::min(right + 1, canvas.width()) - left;
    for (int y = 0; y < canvas.height(); ++y)
        shift_line(reinterpret_cast<QRgb*>(canvas.scanLine(y)) + left, columns, delta, QRgb(0xFFFFFFFFu), 1);
}

}  // namespace korvex::sigwin
