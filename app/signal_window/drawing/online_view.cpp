#include "signal_window/drawing/online_view.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "signal_window/drawing/time_scale.h"

namespace korvex::sigwin {

namespace {

bool has_scan(const int32_t* records, int x) { return x >= 0 && x < kColumnCount && records[x] != 0; }

}  // namespace

int place_cycle_cursor(const int32_t* records, int current, int x, int left, int right) {
    int c = x;
    if (!has_scan(records, c)) {
        const int step = current < x ? 1 : -1;
        int k = 0;
        for (; k <= 5 && !has_scan(records, x + step * k); ++k) {
        }
        c = x + step * k;
        while (!has_scan(records, c) && c > left) --c;
        if (!has_scan(records, c))
            for (c = x; !has_scan(records, c) && c < right; ++c) {
            }
    }
    return std::clamp(c, left, std::max(left, right));
}

int place_time_cursor(const TimeCursorView& v, int x) {
    int c = x;
    if (v.scale > 0) {
        const auto time_under = [&](int column) {
            return v.origin + int64_t(double(int64_t(column) - v.left + v.scroll_x) / double(v.scale));
        };
        const auto column_of = [&](int64_t t) {
            return int(std::clamp<double>(std::trunc(double(t - v.origin) * double(v.scale)) + v.left - double(v.scroll_x),
                                          -1e9, 1e9));
        };
        const int64_t t = time_under(x);
        if (t > v.end)
            c = column_of(v.end);
        else if (t < v.start)
            c = column_of(v.start);
    }
    return std::clamp(c, v.left, std::max(v.left, v.right));
}

ScrollBarRange scroll_bar_range(int64_t range, int width) {
    const int64_t r = std::max<int64_t>(range, 1);
    const int64_t c = std::min<int64_t>(r, 32767);
    ScrollBarRange s;
    s.maximum = int(std::min<int64_t>(int64_t(width) + c, 32767));
    s.page = int(std::max<int64_t>(int64_t(width) * c / r, 1));
    return s;
}

int64_t time_scroll_range(int64_t start, int64_t end, float scale, int width) {
    const double r = std::trunc(double(end - start) * double(scale) - width - 1.0);
    return int64_t(std::clamp(r, -9e18, 9e18));
}

int64_t cycle_scroll_range(const std::vector<int>& block_scans, float scale, int width) {
    const double p = double(scale) * 1000.0;
    double sum = 0;
    for (int n : block_scans) sum += n;
    const double r = std::trunc(sum * p + 5.0 * double(block_scans.size()));
    return int64_t(std::clamp(r, -9e18, 9e18)) - width - 1;
}

CycleStep cycle_step(float scale) {
    const double p = double(scale) * 1000.0;
    CycleStep s;
    if (p + 0.1 >= 1)
        s.columns = int(std::min(std::trunc(p + 0.1), 1e6));
    else if (p > 0)
        s.scans = int(std::min(std::trunc(1.0 / p + 0.1), 1e9));
    return s;
}

int column_to_cycle_position(const std::vector<int>& block_scans, float scale, int left, int64_t scroll_x, int x,
                             CyclePosition* out) {
    const CycleStep st = cycle_step(scale);
    const int64_t q = int64_t(x) - left + scroll_x;
    int64_t e = -1;
    int block = -1, n = 0;
    if (q >= 0) {
        for (size_t b = 0; b < block_scans.size(); ++b) {
            n = block_scans[b];
            e += int64_t(n / st.scans) * st.columns + 5;
            block = int(b);
            if (e >= q) break;
        }
    }
    const double d = double(e + 1 - q - st.columns - 5);
    const double scans_back = d / st.columns * st.scans;
    CyclePosition p;
    p.block = block;
    const double scan = std::trunc(n - scans_back);
    p.offset = int(std::trunc((scans_back - std::trunc(scans_back)) * st.columns + 0.1));
    if (p.offset == 0) p.offset = st.columns;
    const int inside = block >= 0 && scan >= 1 && scan <= n ? 1 : 0;
    // Far outside at a coarse scale the distance in scans exceeds an int.
    p.scan = int(std::clamp(inside ? scan : scan - n, double(INT_MIN), double(INT_MAX)));
    if (out) *out = p;
    return inside;
}

int64_t cycle_position_to_column(const std::vector<int>& block_scans, float scale, int left, int64_t scroll_x, int block,
                                 int scan) {
    const double p = double(scale) * 1000.0;
    int64_t x = left;
    for (int b = 0; b < block && size_t(b) < block_scans.size(); ++b)
        x += int64_t(std::trunc(block_scans[size_t(b)] * p + 0.1)) + 5;
    return x + int64_t(std::trunc(scan * p + 0.1)) - scroll_x;
}

}  // namespace korvex::sigwin
