// A signal window's full redraw of the shared 10-million-record recording,
// 1,600 pixels wide with 10 and 100 rows, at the zoom that fits the whole
// file, at 1 s and at 10 ms per pixel: ms per redraw and the records the
// redraw passes per second. The baseline of the same run reads the same
// records with SignalFileReader::read_record and draws every sample of the
// rows with QPainter::drawLine into an equal QImage; the ratio is printed.
// Each redraw is checked against the file's own values (drawn_bits_check.h).
//   signal_window_draw_bench [rows ...] [zoom] [records=N]   (default 10 100 zoom, 10 million)
#include <QApplication>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <memory>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "binding/quellix_api.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "core/window_rows.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "drawn_bits_check.h"
#include "signal_window_bench_file.h"

using namespace korvex;
using namespace korvex::bench;
using namespace korvex::core;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 1600, kNameWidth = 120, kValueWidth = 100;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct View {
    const char* name;
    float scale;      // pixels per 0.1 ms
    int64_t first;    // time at the area's left edge
};

struct Figures {
    double ms = 0;
    int64_t records = 0;
    int columns = 0;  // columns of the area that show a trace
    bool right = true;  // the window's picture shows the file's values
};

int drawn_columns(const QImage& image, int left, int top, int bottom, int width = kWidth) {
    int n = 0;
    for (int x = left; x < left + width; ++x)
        for (int y = top; y < bottom; ++y)
            if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
                ++n;
                break;
            }
    return n;
}

// The raw value of a signal in a scan's payload.
uint32_t raw_of(const BenchSignal& s, const uint8_t* scan) {
    const int byte = s.bit_offset / 8;
    if (s.type == kAddrTypeBit) return (scan[byte] >> (s.bit_offset % 8)) & 1u;
    if (s.type == kAddrTypeWord) return uint32_t(scan[byte]) | uint32_t(scan[byte + 1]) << 8;
    uint32_t v;
    std::memcpy(&v, scan + byte, 4);
    return v;
}

// y of a sample in its row: bits on the two lines, words over 0..65535, REALs over 0..200.
int y_of(const BenchSignal& s, uint32_t raw, int top, int bottom) {
    double part = 0;
    if (s.type == kAddrTypeBit) {
        part = raw ? 1 : 0;
    } else if (s.type == kAddrTypeWord) {
        part = raw / 65535.0;
    } else {
        float v;
        std::memcpy(&v, &raw, 4);
        part = std::clamp(double(v) / 200.0, 0.0, 1.0);
    }
    return bottom - int(part * (bottom - top));
}

// Every record of the view read by the reader alone, each sample of the
// rows drawn as a line from the previous one.
Figures baseline(const SignalWindowBenchFile& f, int slot, const View& v, int rows, const SignalRow* layout,
                 int height) {
    QImage image(kWidth, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int64_t last = v.first + int64_t(kWidth / double(v.scale));
    signal_slot_seek_time(slot, v.first, nullptr);
    const SignalFileSlot& s = g_signal_slots->slots[size_t(slot)];
    int64_t pos = s.states[size_t(f.channel)].current_record;
    std::vector<int> px(size_t(rows), -1), py(size_t(rows), 0);
    Figures out;
    const auto t0 = Clock::now();
    QPainter painter(&image);
    painter.setPen(Qt::black);
    SignalRecord rec;
    while (s.reader.read_record(pos, rec) == SfResult::kOk && rec.header.type != kRecChannelList) {
        pos = rec.next();
        if (rec.header.type != kRecData || rec.header.channel != f.channel) continue;
        if (rec.header.time > last) break;
        ++out.records;
        const int x = int(double(rec.header.time - v.first) * v.scale);
        for (int r = 0; r < rows; ++r) {
            const BenchSignal& sig = f.signals[size_t(r)];
            const int y = y_of(sig, raw_of(sig, rec.payload.data()), layout[r].high_y, layout[r].low_y);
            if (px[size_t(r)] >= 0) painter.drawLine(px[size_t(r)], py[size_t(r)], x, y);
            px[size_t(r)] = x;
            py[size_t(r)] = y;
        }
    }
    painter.end();
    out.ms = seconds_since(t0) * 1000;
    out.columns = drawn_columns(image, 0, 0, height);
    return out;
}

// Whether the window's picture shows the file's values on its bit rows
// (drawn_bits_check.h); prints the first differences.
bool drawn_right(sigwin::COnlineWnd& w, const SignalWindowBenchFile& f, float scale) {
    const OnlineSet& set = g_project_config->live()->online_sets[0];
    const AddressRecord* records = g_project_config->live()->address_records.data();
    std::vector<bench_check::BitRow> rows;
    for (int i = 0; i < set.row_count; ++i)
        if (set.rows[i].type & kRowTypeBit)
            rows.push_back({int(set.rows[i].record - records), set.rows[i].high_y, set.rows[i].low_y});
    bench_check::DrawnView v;
    v.left = w.m_signal_area.left;
    v.width = w.m_signal_area.right - w.m_signal_area.left;
    v.bottom = w.m_signal_area.bottom;
    v.scale = scale;
    v.time_at_left = double(f.start_time) + double(w.m_scroll_x) / scale;
    const bench_check::DrawnCheck c = bench_check::check_drawn_bits(
        w.Front(), f, v, rows, [](QRgb p) { return (p & 0xFFFFFF) != 0xFFFFFF; });
    if (c.wrong || c.columns_checked < v.width)
        std::printf("WRONG picture: %d of %d plain bit columns drawn wrong\n", c.wrong, c.columns_checked);
    return c.wrong == 0 && c.columns_checked >= v.width;
}

// The window's full redraw of the view, `repeats` times; ms of one.
Figures window_redraw(sigwin::COnlineWnd& w, const SignalWindowBenchFile& f, const View& v, int repeats) {
    OnlineSet& set = g_project_config->live()->online_sets[0];
    set.time_scale = v.scale;
    Figures out;
    const auto t0 = Clock::now();
    for (int k = 0; k < repeats; ++k) {
        w.m_scroll_x = int64_t(std::trunc(double(v.first - f.start_time) * v.scale));
        w.RelayoutAndRedraw(nullptr, 0);
    }
    out.ms = seconds_since(t0) * 1000 / repeats;
    out.columns = drawn_columns(w.Front(), w.m_signal_area.left, w.m_signal_area.top, w.m_signal_area.bottom);
    out.right = drawn_right(w, f, v.scale);
    const int64_t last = std::min(f.end_time, v.first + int64_t(kWidth / double(v.scale)));
    out.records = (last - v.first) / f.scan_interval + 1;
    return out;
}

bool start_runtime(const SignalWindowBenchFile& f, int* slot) {
    if (!bench_start_stored_data_road(f.channel)) return false;
    std::string error;
    *slot = bench_open_file_in_slot(f.path, &error);
    if (*slot < 0) std::fprintf(stderr, "%s\n", error.c_str());
    return *slot >= 0;
}

// Online set 0 with the first `rows` signals of the file.
void keep_rows(const SignalWindowBenchFile& f, int rows, const std::vector<int16_t>& positions) {
    ProjectConfigRecord& live = *g_project_config->live();
    for (size_t k = 0; k < f.signals.size(); ++k)
        live.address_records[size_t(f.signals[k].record)].positions[0] = int(k) < rows ? positions[k] : 0;
    build_window_signal_rows(0, 0, 0, StatusRowTexts{});
}

// A window over the slot whose signal area is `width` pixels wide and
// high enough for every row of set 0; null (said why) when it is not.
std::unique_ptr<sigwin::COnlineWnd> make_window(int slot, int width) {
    OnlineSet& set = g_project_config->live()->online_sets[0];
    std::unique_ptr<sigwin::COnlineWnd> w(sigwin::create_signal_window(0));
    w->m_state.displayed_slot = slot;
    w->LayoutRows(0);
    const int height = std::max(400, w->GetRowsBottom(0) + 60);
    w->resize(kNameWidth + width + kValueWidth + 10, height + 60);
    w->Client()->resize(kNameWidth + width + kValueWidth, height);
    w->Front() = QImage(w->Client()->size(), QImage::Format_RGB32);
    set.placement_defaults[0] = kNameWidth;
    set.placement_defaults[1] = kValueWidth;
    {
        sigwin::CDC dc(&w->Front());
        w->RecalcLayout(0, dc, QRect());
    }
    if (w->m_signal_area.right - w->m_signal_area.left != width) {
        std::fprintf(stderr, "signal area %d px wide\n", w->m_signal_area.right - w->m_signal_area.left);
        return nullptr;
    }
    return w;
}

struct Reads {
    long long calls = 0, bytes = 0;
};

// This thread's read calls and bytes so far: the drawing's own reads,
// whatever else runs on the machine.
Reads thread_reads() {
    Reads r;
    if (FILE* io = std::fopen("/proc/thread-self/io", "r")) {
        char line[128];
        while (std::fgets(line, sizeof line, io)) {
            std::sscanf(line, "rchar: %lld", &r.bytes);
            std::sscanf(line, "syscr: %lld", &r.calls);
        }
        std::fclose(io);
    }
    return r;
}

// The reads between two samples, less what sampling itself reads.
Reads reads_since(const Reads& before) {
    static const Reads own = [] {
        const Reads a = thread_reads(), b = thread_reads();
        return Reads{b.calls - a.calls, b.bytes - a.bytes};
    }();
    const Reads now = thread_reads();
    return {now.calls - before.calls - own.calls, now.bytes - before.bytes - own.bytes};
}

constexpr int kZoomWidth = 1360, kZoomRows = 43;
constexpr double kCoarseStep = 20000;  // 2 s per pixel, in 0.1 ms

double thread_cpu_ms() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// What one step cost the GUI thread: wall and processor ms, reads.
struct StepCost {
    double ms = 0, cpu_ms = 0;
    Reads reads;
};

template <class F>
StepCost cost_of(F&& step) {
    const Reads r0 = thread_reads();
    const double cpu0 = thread_cpu_ms();
    const auto t0 = Clock::now();
    step();
    StepCost c;
    c.ms = seconds_since(t0) * 1000;
    c.cpu_ms = thread_cpu_ms() - cpu0;
    c.reads = reads_since(r0);
    return c;
}

struct StepFigures {
    std::vector<StepCost> steps;
    void print(const char* what) const {
        if (steps.empty()) return;
        const auto median_and_most = [&](auto field) {
            std::vector<double> v;
            for (const StepCost& c : steps) v.push_back(double(field(c)));
            std::sort(v.begin(), v.end());
            return std::pair{v[v.size() / 2], v.back()};
        };
        const auto ms = median_and_most([](const StepCost& c) { return c.ms; });
        const auto cpu = median_and_most([](const StepCost& c) { return c.cpu_ms; });
        const auto reads = median_and_most([](const StepCost& c) { return c.reads.calls; });
        const auto bytes = median_and_most([](const StepCost& c) { return c.reads.bytes; });
        std::printf("%s: %zu steps, median %.1f ms, slowest %.1f ms, processor median %.1f ms, "
                    "most %.1f ms, most reads %.0f (%.1f MB)\n",
                    what, steps.size(), ms.first, ms.second, cpu.first, cpu.second, reads.second, bytes.second / 1e6);
    }
};

// A checksum of the drawn signal area: two builds that draw alike print alike.
uint32_t area_sum(sigwin::COnlineWnd& w) {
    const QImage& image = w.Front();
    uint32_t sum = 2166136261u;
    for (int y = w.m_signal_area.top; y < w.m_signal_area.bottom; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = w.m_signal_area.left; x < w.m_signal_area.right; ++x) sum = (sum ^ line[x]) * 16777619u;
    }
    return sum;
}

void print_step(const char* what, double per_pixel, const StepCost& c, uint32_t sum) {
    std::printf("%-8s %14.4f %10.1f %10.1f %10lld %10.1f   %08x\n", what, per_pixel / 1e4, c.ms, c.cpu_ms,
                c.reads.calls, double(c.reads.bytes) / 1e6, sum);
    std::fflush(stdout);
}

// From the fitted scale, the cursor in the middle of the file, the zoom spin
// goes finer step by step to 10 ms per pixel and coarser back to the fit, as
// a user looking into a long file does. Each step must draw the whole width;
// false when one did not.
bool zoom_steps(const SignalWindowBenchFile& f, int slot, const std::vector<int16_t>& positions) {
    keep_rows(f, kZoomRows, positions);
    OnlineSet& set = g_project_config->live()->online_sets[0];
    std::unique_ptr<sigwin::COnlineWnd> w = make_window(slot, kZoomWidth);
    if (!w) return false;
    const float fit = float(double(kZoomWidth - 1) / double(f.end_time - f.start_time));
    set.time_scale = fit;
    w->m_cursor_time = (f.start_time + f.end_time) / 2;
    w->m_scroll_x = 0;
    const auto whole_width = [&] {
        return drawn_columns(w->Front(), w->m_signal_area.left, w->m_signal_area.top, w->m_signal_area.bottom,
                             kZoomWidth) >=
               std::min<int64_t>(kZoomWidth - 10, int64_t(double(f.end_time - f.start_time) * set.time_scale) - 10);
    };
    std::printf("\nzoom steps, %d rows (%d drawn), signal area %d x %d px, cursor in the middle\n", kZoomRows,
                set.row_count, kZoomWidth, w->m_signal_area.bottom - w->m_signal_area.top);
    std::printf("%-8s %14s %10s %10s %10s %10s   %s\n", "step", "s per pixel", "ms", "cpu ms", "reads", "MB",
                "drawn");
    bool ok = true;
    StepFigures redraws, coarse, fine;
    // The full redraw at the fitted scale, twice: the first one after the
    // file was opened, the second one as a step back to the fit makes it.
    for (int k = 0; k < 2; ++k) {
        const StepCost c = cost_of([&] { w->RelayoutAndRedraw(nullptr, 1); });
        ok = ok && whole_width() && drawn_right(*w, f, set.time_scale);
        redraws.steps.push_back(c);
        print_step("redraw", 1.0 / double(fit), c, area_sum(*w));
    }
    for (int direction : {+1, -1}) {
        for (int k = 0; k < 40; ++k) {
            const float before = set.time_scale;
            if (direction > 0 && 1.0 / before <= 100 * 1.01) break;  // 10 ms per pixel reached
            const StepCost c = cost_of([&] { w->OnZoomSpin(direction); });
            if (set.time_scale == before) break;  // the fit: no coarser step
            const double per_pixel = 1.0 / double(set.time_scale);
            (per_pixel >= kCoarseStep * 0.99 ? coarse : fine).steps.push_back(c);
            if (!whole_width()) {
                std::fprintf(stderr, "the step to %.4f s per pixel did not draw the whole width\n", per_pixel / 1e4);
                ok = false;
            }
            ok = drawn_right(*w, f, set.time_scale) && ok;
            print_step(direction > 0 ? "finer" : "coarser", per_pixel, c, area_sum(*w));
        }
    }
    redraws.print("full redraw at the fitted scale");
    coarse.print("zoom step at 2 s per pixel and coarser");
    fine.print("zoom step finer than 2 s per pixel");
    // A file too short for a fitted scale of 2 s per pixel has no coarse step.
    return ok && (!coarse.steps.empty() || 1.0 / double(fit) < kCoarseStep * 0.99) && !fine.steps.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::vector<int> row_counts;
    bool zoom = false;
    int64_t records = 10'000'000;
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "zoom") == 0)
            zoom = true;
        else if (std::strncmp(argv[k], "records=", 8) == 0)
            records = std::atoll(argv[k] + 8);
        else
            row_counts.push_back(std::atoi(argv[k]));
    }
    if (row_counts.empty() && !zoom) {
        row_counts = {10, 100};
        zoom = true;
    }

    SignalWindowBenchFile f;
    std::string error;
    if (!signal_window_bench_file(f, &error, records)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    int slot = -1;
    if (!start_runtime(f, &slot)) return 1;
    std::printf("file: %s, %lld records, %.2f h\n", f.path.c_str(), (long long)f.records,
                double(f.end_time - f.start_time) / 36e6);
    const std::vector<int16_t> positions = bench_show_in_set0(f, slot);
    OnlineSet& set = g_project_config->live()->online_sets[0];
    const int64_t middle = (f.start_time + f.end_time) / 2;
    const View views[] = {
        {"fit to file", float(double(kWidth - 1) / double(f.end_time - f.start_time)), f.start_time},
        {"1 s per pixel", 1.0f / 10000.0f, middle - 800 * 10000},
        {"10 ms per pixel", 1.0f / 100.0f, middle - 800 * 100},
    };
    int failures = 0;
    for (int rows : row_counts) {
        keep_rows(f, rows, positions);
        std::unique_ptr<sigwin::COnlineWnd> w = make_window(slot, kWidth);
        if (!w) return 1;
        std::printf("\n%d rows (%d drawn), signal area %d x %d px\n", rows, set.row_count, kWidth,
                    w->m_signal_area.bottom - w->m_signal_area.top);
        std::printf("%-16s %10s %12s %8s %12s %12s %8s %8s\n", "zoom", "window ms", "records/s", "columns",
                    "baseline ms", "records/s", "columns", "ratio");
        for (const View& v : views) {
            if (v.first < f.start_time || v.first + int64_t((kWidth - 1) / double(v.scale)) > f.end_time + f.scan_interval) {
                std::printf("%-16s the file is shorter than the view\n", v.name);
                continue;
            }
            const Figures win = window_redraw(*w, f, v, 2);
            const Figures base = baseline(f, slot, v, set.row_count, set.rows, w->m_back_buffer_height);
            // Both draw the whole width, or the figures compare nothing.
            if (base.records == 0 || win.columns < kWidth - 10 || base.columns < kWidth - 10 || !win.right) ++failures;
            std::printf("%-16s %10.1f %12.0f %8d %12.1f %12.0f %8d %8.2f\n", v.name, win.ms,
                        double(win.records) / (win.ms / 1000), win.columns, base.ms, double(base.records) / (base.ms / 1000),
                        base.columns, win.ms / base.ms);
            std::fflush(stdout);
        }
    }
    if (!row_counts.empty()) std::printf("\nratio: window ms / baseline ms (below 1: the window is faster)\n");
    if (zoom && !zoom_steps(f, slot, positions)) ++failures;
    signal_slot_close(&slot);
    acq_runtime_shutdown();
    g_quellix_api.sb_deinit();
    return failures ? 2 : 0;
}
