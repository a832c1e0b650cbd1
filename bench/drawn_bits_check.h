#pragma once
// Whether a picture of the shared recording shows what the file holds, found
// apart from the drawing: for each bit row and each column, the records at
// the column's time (the one there and one either side) are computed from
// the file's own formulas; where they all hold one value, the column must show
// a drawn pixel on that value's line (the row's high line for 1, its low
// line for 0) and none on the other. A column drawn from the wrong time, a
// wrong value or a row drawn off its lines fails it; columns holding an edge
// are left out, where the drawing's rounding decides.
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>

#include "bench_check.h"
#include "core/signal_row.h"
#include "signal_window_bench_file.h"

namespace bench_check {

struct DrawnView {
    int left = 0, top = 0;  // of the signal area in the picture (row y are relative to `top`)
    int width = 0;          // columns
    int bottom = 0;         // rows reaching below it are not shown (0: the picture's height)
    double time_at_left = 0;  // 0.1 ms units, time of the area's left edge
    double scale = 0;         // pixels per 0.1 ms
};

struct BitRow {
    int signal = 0;  // in the file's signal list
    int high_y = 0, low_y = 0;
};

struct DrawnCheck {
    int columns_checked = 0;
    int wrong = 0;
};

// `drawn` tells a drawn pixel from the background. With KORVEX_BENCH_FLIP
// set (and `flip_asked`), flips bit 0 of the pixel half-way down the row in
// the first checked column holding 0 (header) or in the middle one (value)
// before looking, which the check must see.
inline DrawnCheck check_drawn_bits(QImage& image, const korvex::bench::SignalWindowBenchFile& f, const DrawnView& v,
                                   const std::vector<BitRow>& rows, const std::function<bool(QRgb)>& drawn,
                                   bool flip_asked = true) {
    DrawnCheck out;
    const auto record_at = [&](double t) {
        return std::clamp<int64_t>(int64_t(std::floor((t - double(f.start_time)) / double(f.scan_interval))), 0,
                                   f.records - 1);
    };
    // The columns where the row holds one value, with it.
    struct Plain {
        size_t row;
        int column;
        uint32_t value;
    };
    std::vector<Plain> plain;
    const int bottom = v.bottom > 0 ? std::min(v.bottom, image.height()) : image.height();
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 1; c < v.width; ++c) {
            const double t = v.time_at_left + c / v.scale;
            if (t < double(f.start_time) || t > double(f.end_time) || v.top + rows[r].low_y >= bottom) continue;
            const int64_t first = std::max<int64_t>(0, record_at(t) - 1),
                          last = std::min<int64_t>(f.records - 1, record_at(t) + 1);
            const uint32_t value = korvex::bench::bench_signal_raw(f, rows[r].signal, first);
            bool one = true;
            for (int64_t i = first + 1; one && i <= last; ++i)
                one = korvex::bench::bench_signal_raw(f, rows[r].signal, i) == value;
            if (one) plain.push_back({r, c, value});
        }
    // Columns a vertical line crosses are left out, a few of them.
    const size_t before = plain.size();
    std::erase_if(plain, [&](const Plain& p) {
        for (int y = v.top + rows[p.row].high_y - 4; y < v.top + rows[p.row].high_y; ++y)
            if (y >= 0 && drawn(image.pixel(v.left + p.column, y))) return true;
        return false;
    });
    if ((before - plain.size()) * 50 > before) {
        std::printf("%zu of %zu plain bit columns are crossed by a line above their row\n", before - plain.size(),
                    before);
        out.wrong = int(before - plain.size());
    }
    const Flip flip = flip_asked ? asked_flip() : Flip::kNone;
    // A 0 leaves the middle of its row clear: the flip draws a pixel there.
    std::vector<const Plain*> zeros;
    for (const Plain& p : plain)
        if (p.value == 0) zeros.push_back(&p);
    if (flip != Flip::kNone && !zeros.empty()) {
        const Plain& p = *zeros[flip == Flip::kHeader ? 0 : zeros.size() / 2];
        const int x = v.left + p.column, y = v.top + (rows[p.row].high_y + rows[p.row].low_y) / 2;
        image.setPixel(x, y, image.pixel(x, y) ^ 1u);
        std::fprintf(stderr, "flipped a bit of the picture at %d,%d\n", x, y);
    }
    for (const Plain& p : plain) {
        const BitRow& row = rows[p.row];
        const int x = v.left + p.column;
        const int high = v.top + row.high_y, middle = v.top + (row.high_y + row.low_y) / 2, low = v.top + row.low_y;
        ++out.columns_checked;
        const bool filled = drawn(image.pixel(x, high)) && drawn(image.pixel(x, middle));
        const bool clear = !drawn(image.pixel(x, high)) && !drawn(image.pixel(x, middle));
        if (drawn(image.pixel(x, low)) && (p.value ? filled : clear)) continue;
        if (++out.wrong <= 3)
            std::printf("column %d of bit %d holds %u: at y %d, %d and %d it is %s, %s and %s\n", p.column, row.signal,
                        p.value, high, middle, low, drawn(image.pixel(x, high)) ? "drawn" : "clear",
                        drawn(image.pixel(x, middle)) ? "drawn" : "clear", drawn(image.pixel(x, low)) ? "drawn" : "clear");
    }
    return out;
}

}  // namespace bench_check
