#include "signal_window/panes/time_axis.h"

#include <algorithm>
#include <cmath>

namespace korvex::sigwin {

namespace {

// Left of a text `w` wide centred on x, kept within [left, right].
int centred_within(int x, int w, int left, int right) {
    int lx = x - w / 2;
    if (lx < left) lx = left;
    if (lx + w > right) lx = right - w;
    return lx;
}

}  // namespace

int ruler_precision(double s) {
    if (s >= 1) return 0;
    if (s >= 0.1) return 1;
    if (s >= 0.01) return 2;
    if (s >= 0.0001) return 4;
    if (s >= 0.000001) return 7;
    return 8;
}

TimeRuler build_time_ruler(const RulerInput& in) {
    TimeRuler r;
    if (!(in.scale > 0) || !std::isfinite(in.scale) || in.right <= in.left) return r;
    std::vector<int64_t> grid_times;
    int64_t k = int64_t(std::trunc(double(in.t0) * in.scale * 0.01));
    // Bounded: a mapping clamped at its ends may never reach the right edge.
    for (int guard = 0; guard < 100000; ++guard, ++k) {
        const int64_t T = int64_t(std::trunc(100.0 * double(k) / in.scale + 0.5));
        const int32_t x = in.to_x(T);
        if (x >= in.left && x <= in.right && int(r.grid.size()) < kMaxRulerLabels &&
            (r.grid.empty() || x > r.grid.back())) {
            r.grid.push_back(x);
            grid_times.push_back(T);
        }
        if (x >= in.right) break;
    }

    // Minor ticks every 10 pixels, counted from each major tick so rounding
    // of the tick times never drops a major one.
    if (r.grid.empty()) {
        for (int x = in.left; x < in.right; x += 10) r.ticks.push_back({x, false});
    } else {
        for (int x = r.grid.front() - 10; x >= in.left; x -= 10) r.ticks.push_back({x, false});
        for (size_t i = 0; i < r.grid.size(); ++i) {
            r.ticks.push_back({r.grid[i], true});
            const int end = i + 1 < r.grid.size() ? r.grid[i + 1] : in.right;
            for (int x = r.grid[i] + 10; x < end; x += 10) r.ticks.push_back({x, false});
        }
    }

    int b = ruler_precision(in.scale);
    if (in.with_date && b == 8) b = 7;
    for (size_t i = 0; i < r.grid.size(); ++i) {
        const int x = r.grid[i];
        const std::string text = in.format(grid_times[i]);
        if (!in.with_date) {
            std::string label = text.substr(0, text.size() - std::min<size_t>(size_t(b), text.size()));
            if (b == 7) label += ":00";
            r.labels.push_back({centred_within(x, in.text_width(label), in.left, in.right), 10, label});
            continue;
        }
        const std::string date = text.substr(0, 10);
        const std::string time = text.size() > 10 ? text.substr(10, size_t(12 - b)) : std::string();
        const int wd = in.text_width(date), wt = in.text_width(time);
        const int wide = std::max(wd, wt);
        // Both lines move together; the narrower stays centred under the wider.
        const int wide_left = centred_within(x, wide, in.left, in.right);
        r.labels.push_back({wide_left + (wide - wd) / 2, 10, date});
        r.labels.push_back({wide_left + (wide - wt) / 2, 21, time});
    }
    return r;
}

}  // namespace korvex::sigwin
