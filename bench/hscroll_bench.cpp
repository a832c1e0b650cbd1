// Horizontal scrolling over the shared 10-million-scan recording (100
// signals, one scan a column at 0.1 px per 0.1 ms): line steps of 1, 5 and
// 10 pixels, a page step and a thumb jump to the middle, beside a drawing of
// the whole width by the window and beside a baseline that walks the same
// columns and draws each signal with QPainter::drawLine; and the shift of
// the trace canvas alone. A small timing program; prints its figures. The
// window's picture is checked against the file's bits (drawn_bits_check.h)
// after an end scroll and a thumb jump, each drawing the whole width, and
// after line steps of each size either way, which shift the picture and
// draw only the new columns.
//   hscroll_bench [rounds] [records]   (defaults 20 and 10000000)
#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "binding/quellix_api.h"
#include "core/consumer/channel_table.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "core/window_rows.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "drawn_bits_check.h"
#include "signal_window_bench_file.h"

namespace kc = korvex::core;
namespace ks = korvex::sigwin;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kLeft = 150, kWidth = 1000;
constexpr float kScale = 0.1f;  // one scan (1 ms) a column

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Median of `rounds` timings of `step`, `prepare` run untimed before each.
double median_ms(int rounds, const std::function<void()>& prepare, const std::function<void()>& step) {
    std::vector<double> t;
    for (int r = 0; r < rounds; ++r) {
        prepare();
        const auto t0 = Clock::now();
        step();
        t.push_back(ms_since(t0));
    }
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// The visible span drawn as plain Qt would: the same walk over the file,
// each signal's segment from the previous column with QPainter::drawLine.
void baseline(QImage& image, int slot, int64_t origin, int64_t scroll, const kc::OnlineSet& set) {
    image.fill(Qt::white);
    QPainter p(&image);
    std::vector<int> last(size_t(set.row_count), -1);
    kc::signal_slot_seek_time_active(slot, origin + int64_t(double(scroll) / kScale));
    for (int x = 0; x <= kWidth; ++x) {
        const int64_t t = origin + int64_t(double(scroll + x) / kScale);
        if (!kc::signal_slot_seek_time(slot, t, nullptr)) continue;
        kc::channel_group_update_values(set.window_index);
        const kc::ChannelGroup* g = kc::acq_channel_group(set.window_index);
        for (int i = 0; g && i < set.row_count && i < g->count; ++i) {
            const AddressRecord* r = g->records[i];
            if (!r) continue;
            const SignalRow& row = set.rows[i];
            const int span = std::max(1, row.low_y - row.high_y);
            const int y = row.low_y - int(uint32_t(r->scaled_raw) % uint32_t(span));
            p.setPen(QColor::fromRgb(QRgb(row.colour)));
            p.drawLine(kLeft + x - 1, last[size_t(i)] < 0 ? y : last[size_t(i)], kLeft + x, y);
            last[size_t(i)] = y;
        }
    }
}

// Whether the window's picture shows the file's bits where it is scrolled
// to; prints the first differences.
bool scrolled_right(ks::COnlineWnd& w, const korvex::bench::SignalWindowBenchFile& f, const char* after) {
    const kc::OnlineSet& set = kc::g_project_config->live()->online_sets[0];
    const AddressRecord* records = kc::g_project_config->live()->address_records.data();
    std::vector<bench_check::BitRow> rows;
    for (int i = 0; i < set.row_count; ++i)
        if (set.rows[i].type & kRowTypeBit)
            rows.push_back({int(set.rows[i].record - records), set.rows[i].high_y, set.rows[i].low_y});
    bench_check::DrawnView v;
    v.left = kLeft;
    v.width = kWidth;
    v.bottom = w.m_signal_area.bottom;
    v.scale = kScale;
    v.time_at_left = double(f.start_time) + double(w.m_scroll_x) / kScale;
    const bench_check::DrawnCheck c =
        bench_check::check_drawn_bits(w.Front(), f, v, rows, [](QRgb p) { return (p & 0xFFFFFF) != 0xFFFFFF; });
    const bool right = c.wrong == 0 && c.columns_checked >= kWidth;
    if (!right) std::printf("WRONG after %s: %d of %d plain bit columns drawn wrong\n", after, c.wrong, c.columns_checked);
    return right;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
    const int64_t records = argc > 2 ? std::atoll(argv[2]) : 10'000'000;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    kc::g_project_config = new kc::CProjectConfig;
    korvex::bench::SignalWindowBenchFile f;
    std::string error;
    if (!korvex::bench::signal_window_bench_file(f, &error, records)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    if (!korvex::bench::bench_start_stored_data_road(f.channel)) {
        std::fprintf(stderr, "the runtime could not be started\n");
        return 1;
    }
    int slot = korvex::bench::bench_open_file_in_slot(f.path, &error);
    if (slot < 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    kc::g_recording_state = kc::kStateShowingStoredFile;
    kc::OnlineSet& set = kc::g_project_config->live()->online_sets[0];
    set.window_index = 0;
    set.owner_key = slot;
    kc::build_window_signal_rows(0, 0, 0, kc::StatusRowTexts{});
    set.time_scale = kScale;
    kc::g_window_display_mode[0] = 1;
    ks::COnlineWnd* w = ks::create_signal_window(0);
    w->m_state.displayed_slot = slot;
    w->resize(kLeft + kWidth + 120, 900);
    w->Client()->resize(kLeft + kWidth + 120, 860);
    w->Front() = QImage(kLeft + kWidth + 120, 860, QImage::Format_RGB32);
    w->m_signal_area = {kLeft, 0, kLeft + kWidth, 820};
    w->CreateBackBuffers(0);
    w->m_time_origin = f.start_time;
    w->UpdateScrollRange();
    w->m_next_column = kLeft + 10;

    const int64_t middle = (f.end_time - f.start_time) / 2;
    // The window drawn anew at `position`. The end scroll draws the whole
    // width only after a page or thumb scroll: after a line step it keeps
    // the picture, which would then show the step's position, not this one.
    const auto at = [&](int64_t position) {
        return [w, position] {
            w->m_scroll_x = position;
            ks::COnlineWnd::s_last_scroll_code = ks::kThumbPosition;
            w->OnHScroll(ks::kEndScroll, 0);  // the last code no longer repeats a line step
        };
    };
    struct Row {
        const char* what;
        double ms;
    };
    std::vector<Row> out;
    const int64_t p0 = int64_t(double(middle) * kScale / 3);
    const auto line = [&](int code, int thumb, bool fine) {
        return [w, code, thumb, fine] {
            w->m_fine_step = fine ? 1 : 0;
            ks::COnlineWnd::s_last_scroll_code = fine ? ks::kEndScroll : code;
            w->OnHScroll(code, thumb);
        };
    };
    out.push_back({"line step 1 px", median_ms(rounds, at(p0), line(ks::kLineRight, 0, true))});
    out.push_back({"line step 5 px (repeated)", median_ms(rounds, at(p0), line(ks::kLineRight, 0, false))});
    out.push_back({"line step 10 px", median_ms(rounds, at(p0), line(ks::kLineRight, ks::kTenPixelStep, false))});
    out.push_back({"page step (visible rows)", median_ms(rounds, at(p0), [w] { w->OnHScroll(ks::kPageRight, 0); })});
    out.push_back({"end scroll after it (all rows)", median_ms(rounds, [&] {
                       at(p0)();
                       w->OnHScroll(ks::kPageRight, 0);
                   }, [w] { w->OnHScroll(ks::kEndScroll, 0); })});
    const ks::HScrollMapping map = w->HScrollMap();
    out.push_back({"thumb jump to the middle", median_ms(rounds, at(p0), [w, &map] {
                       w->OnHScroll(ks::kThumbPosition, int(map.thumb_range / 2));
                   })});
    out.push_back({"full redraw of the width", median_ms(rounds, at(p0), [w] {
                       w->m_next_column = kLeft;
                       w->DrawRange(nullptr, 0, kWidth, 0, -1, -1);
                   })});
    QImage plain(kLeft + kWidth + 2, 820, QImage::Format_RGB32);
    out.push_back({"baseline: the width with QPainter::drawLine", median_ms(rounds, [] {}, [&] {
                       baseline(plain, slot, f.start_time, p0, set);
                   })});
    out.push_back({"canvas shift alone (5 px)", median_ms(rounds, [] {}, [w] {
                       ks::shift_canvas_columns(w->m_trace_canvas, kLeft, kLeft + kWidth, -5);
                   })});

    at(p0)();
    bool right = scrolled_right(*w, f, "an end scroll");
    at(p0)();
    w->OnHScroll(ks::kThumbPosition, int(map.thumb_range / 2));
    right = scrolled_right(*w, f, "a thumb jump") && right;
    // Line steps, each series from a fresh picture; the repeated ones
    // add up their shifts and new columns.
    struct Steps {
        const char* what;
        int code, thumb, times;
        bool fine;
    };
    const Steps series[] = {
        {"a line step of 1 px", ks::kLineRight, 0, 1, true},
        {"six line steps of 5 px", ks::kLineRight, 0, 6, false},
        {"three line steps of 10 px", ks::kLineRight, ks::kTenPixelStep, 3, false},
        {"six line steps of 5 px to the left", ks::kLineLeft, 0, 6, false},
        {"three line steps of 10 px to the left", ks::kLineLeft, ks::kTenPixelStep, 3, false},
    };
    for (const Steps& s : series) {
        at(p0)();
        for (int i = 0; i < s.times; ++i) {
            w->m_fine_step = s.fine ? 1 : 0;
            w->OnHScroll(s.code, s.thumb);
        }
        if (w->m_scroll_x == p0) {
            std::printf("WRONG: %s did not move the view\n", s.what);
            right = false;
        }
        right = scrolled_right(*w, f, s.what) && right;
    }

    std::printf("%lld scans, %d signals, %d columns of %d rows; %d rounds, medians\n", (long long)f.records,
                int(f.signals.size()), kWidth + 1, set.row_count, rounds);
    for (const Row& r : out) std::printf("  %-46s %10.3f ms\n", r.what, r.ms);
    delete w;
    kc::signal_slot_close(&slot);
    kc::acq_runtime_shutdown();
    kc::g_quellix_api.sb_deinit();
    return right ? 0 : 2;
}
