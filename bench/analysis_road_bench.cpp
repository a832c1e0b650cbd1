// The waits a user meets over the shared 10-million-record recording, along
// the program's own roads: a signal window showing the file as a maximised
// window does (1,360 pixels, 43 rows, 10 s per pixel), then
//  - the statistics of its first row (a bit) over the whole file, by the
//    statistics dialog itself: its worker walks while the GUI thread's
//    event loop runs, until the dialog shows the figures;
//  - a forward bit-pattern search over the whole file without a hit (the
//    fault bit 0 with the end bit 1, which the file never holds), as the
//    bit-pattern dialog's search button runs it.
// Wall seconds and the process's processor seconds of each, the rounds
// taking turns; each result is checked against the file.
//   analysis_road_bench [rounds] [records=N] [statistics|pattern]   (default 3, 10 million, both)
#include <sys/resource.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "analysis/search/search_dialog_logic.h"
#include "analysis/statistics/dialog/signal_statistics_dialog.h"
#include "binding/quellix_api.h"
#include "core/acquisition/runtime_api.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "core/signal_row.h"
#include "core/window_rows.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "signal_window_bench_file.h"

using namespace korvex;
using namespace korvex::bench;
using namespace korvex::core;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kWidth = 1360, kRows = 43, kNameWidth = 120, kValueWidth = 100;
constexpr float kTenSecondsPerPixel = 1.0f / 100000.0f;  // pixels per 0.1 ms
constexpr uint8_t kConditionOne = 0x10, kConditionZero = 0x20;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

double process_cpu_s() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Online set 0 with the first rows of the file and, last, the fault and end
// bits: kRows rows in all.
void keep_rows(const SignalWindowBenchFile& f, const std::vector<int16_t>& positions) {
    ProjectConfigRecord& live = *g_project_config->live();
    for (size_t k = 0; k < f.signals.size(); ++k) {
        const bool kept = int(k) < kRows - 2 || int(k) == f.fault_bit || int(k) == f.end_bit;
        live.address_records[size_t(f.signals[k].record)].positions[0] = kept ? positions[k] : 0;
    }
    build_window_signal_rows(0, 0, 0, StatusRowTexts{});
}

std::unique_ptr<sigwin::COnlineWnd> make_window(const SignalWindowBenchFile& f, int slot) {
    OnlineSet& set = g_project_config->live()->online_sets[0];
    std::unique_ptr<sigwin::COnlineWnd> w(sigwin::create_signal_window(0));
    w->m_state.displayed_slot = slot;
    w->m_file_slot = slot;
    w->LayoutRows(0);
    const int height = std::max(400, w->GetRowsBottom(0) + 60);
    w->resize(kNameWidth + kWidth + kValueWidth + 10, height + 60);
    w->Client()->resize(kNameWidth + kWidth + kValueWidth, height);
    w->Front() = QImage(w->Client()->size(), QImage::Format_RGB32);
    set.placement_defaults[0] = kNameWidth;
    set.placement_defaults[1] = kValueWidth;
    set.time_scale = kTenSecondsPerPixel;
    w->m_cursor_time = f.start_time;
    w->m_scroll_x = 0;
    w->RelayoutAndRedraw(nullptr, 1);
    return w;
}

struct Cost {
    std::vector<double> wall, cpu;
    bool right = true;
    void print(const char* what) const {
        if (wall.empty()) return;
        auto sorted = [](std::vector<double> v) {
            std::sort(v.begin(), v.end());
            return v;
        };
        const std::vector<double> w = sorted(wall), c = sorted(cpu);
        std::printf("%s: median %.2f s (%.2f-%.2f), processor median %.2f s (%.2f-%.2f), %zu rounds, %s\n", what,
                    w[w.size() / 2], w.front(), w.back(), c[c.size() / 2], c.front(), c.back(), w.size(),
                    right ? "right" : "WRONG");
    }
};

template <class F>
void measure(Cost& cost, F&& run) {
    const double cpu0 = process_cpu_s();
    const auto t0 = Clock::now();
    const bool right = run();
    cost.wall.push_back(seconds_since(t0));
    cost.cpu.push_back(process_cpu_s() - cpu0);
    cost.right = cost.right && right;
}

// The first row's statistics by the dialog, as the file holds the bit. The
// GUI thread waits in its event loop, as while a person looks on.
bool statistics_by_dialog(const analysis::BitStatistics& want) {
    analysis::SignalStatistics50 dialog(0, 1, 0, 0, 0);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!dialog.WorkerRunning()) loop.quit();
    });
    poll.start(5);
    loop.exec();
    // The figures come by a queued call once the worker has ended.
    QCoreApplication::processEvents();
    const analysis::BitStatistics& got = dialog.bits;
    const bool right =
        got.time_at_1 == want.time_at_1 && got.time_at_0 == want.time_at_0 && got.changes == want.changes;
    if (!right)
        std::printf("statistics: at 1 %lld, at 0 %lld ticks, %d changes (the file: %lld, %lld, %d)\n",
                    (long long)got.time_at_1, (long long)got.time_at_0, got.changes, (long long)want.time_at_1,
                    (long long)want.time_at_0, want.changes);
    return right;
}

// The pattern no record holds, forward from the file's start, as the
// dialog's search button runs it: it must say that nothing was found.
bool pattern_without_hit(sigwin::COnlineWnd& w, const SignalWindowBenchFile& f) {
    int count = 0;
    SignalRow* rows = signal_window_services().SearchRows(0, &count);
    for (int i = 0; i < count; ++i) rows[i].search_condition = 0;
    for (int i = 0; i < count; ++i) {
        if (rows[i].record == &g_project_config->live()->address_records[size_t(f.signals[size_t(f.fault_bit)].record)])
            rows[i].search_condition = kConditionZero;
        if (rows[i].record == &g_project_config->live()->address_records[size_t(f.signals[size_t(f.end_bit)].record)])
            rows[i].search_condition = kConditionOne;
    }
    g_search_direction = 2;  // forward
    w.m_cursor_time = f.start_time;
    const analysis::SearchOutcome out = analysis::run_pattern_search(0, 0, false, analysis::SearchProgress{});
    if (out.message != analysis::kMsgNoPattern) std::printf("bit pattern: message 0x%08X\n", out.message);
    return out.message == analysis::kMsgNoPattern && w.m_cursor_time == f.start_time;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    int rounds = 3;
    int64_t records = 10'000'000;
    bool statistics_only = false, pattern_only = false;  // one of them alone, for a profile
    for (int k = 1; k < argc; ++k) {
        if (std::strcmp(argv[k], "statistics") == 0)
            statistics_only = true;
        else if (std::strcmp(argv[k], "pattern") == 0)
            pattern_only = true;
        else if (std::strncmp(argv[k], "records=", 8) == 0)
            records = std::atoll(argv[k] + 8);
        else
            rounds = std::max(1, std::atoi(argv[k]));
    }
    SignalWindowBenchFile f;
    int slot = bench_open_shared_file(f, records);
    if (slot < 0) return 1;
    set_signal_window_services(&sigwin::signal_window_registry());
    const std::vector<int16_t> positions = bench_show_in_set0(f, slot);
    OnlineSet& set = g_project_config->live()->online_sets[0];
    keep_rows(f, positions);
    std::unique_ptr<sigwin::COnlineWnd> w = make_window(f, slot);
    std::printf("file: %s, %lld records; window %d px, %d rows, 10 s per pixel\n", f.path.c_str(),
                (long long)f.records, kWidth, set.row_count);

    // The first row's bit as the file holds it.
    analysis::BitStatistics want;
    for (int64_t i = 0; i < f.records; ++i) {
        const uint32_t v = bench_signal_raw(f, 0, i);
        if (i > 0 && v != bench_signal_raw(f, 0, i - 1)) ++want.changes;
        if (i + 1 < f.records) (v ? want.time_at_1 : want.time_at_0) += f.scan_interval;
    }
    Cost statistics, pattern;
    for (int round = 0; round < rounds; ++round) {
        if (!pattern_only) measure(statistics, [&] { return statistics_by_dialog(want); });
        if (!statistics_only) measure(pattern, [&] { return pattern_without_hit(*w, f); });
        const auto last = [](const std::vector<double>& v) { return v.empty() ? 0.0 : v.back(); };
        std::printf("round %d: statistics %.2f s (processor %.2f s), bit pattern %.2f s (processor %.2f s)\n",
                    round + 1, last(statistics.wall), last(statistics.cpu), last(pattern.wall), last(pattern.cpu));
        std::fflush(stdout);
    }
    statistics.print("statistics of one bit by the dialog, whole file");
    pattern.print("bit pattern by the dialog's search, whole file, no hit");

    w.reset();
    set_signal_window_services(nullptr);
    signal_slot_close(&slot);
    acq_runtime_shutdown();
    g_quellix_api.sb_deinit();
    return statistics.right && pattern.right ? 0 : 2;
}
