// The main frame's 1 ms tick of a running recording (fired triggers, the
// driver status, one drawing step per window, the status bar) with 1, 10
// and 50 stand-in signal windows, beside an empty 1 ms precise QTimer in
// the same run. A small timing program; prints ticks per second and the
// process CPU time per tick.
// Usage: recording_tick_bench [seconds per run]   (default 2)

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "shell/main_frame.h"
#include "shell/recording_commands.h"
#include "ui/commands/command_registry.h"

namespace kc = korvex::core;

namespace {

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}
double wall_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Figures {
    double ticks_per_second, cpu_us_per_tick;
    long ticks;
};

// Runs a precise 1 ms timer calling `tick` for `seconds`.
Figures run_timer(const std::function<void()>& tick, double seconds) {
    long ticks = 0;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        tick();
        ++ticks;
    });
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    const double w0 = wall_seconds(), c0 = cpu_seconds();
    timer.start();
    loop.exec();
    timer.stop();
    const double wall = wall_seconds() - w0, cpu = cpu_seconds() - c0;
    return {double(ticks) / wall, ticks ? cpu / double(ticks) * 1e6 : 0.0, ticks};
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 2.0;
    QApplication app(argc, argv);
    kc::g_project_config = new kc::CProjectConfig;
    korvex::ui::CommandRegistry registry;
    CMainFrame frame(registry);
    if (!frame.Create()) return 1;
    frame.resize(1200, 800);
    frame.show();
    kc::g_recording_mode = 1;

    std::printf("%-28s %14s %18s\n", "run", "ticks/s", "CPU us/tick");
    const Figures empty = run_timer([] {}, seconds);
    std::printf("%-28s %14.0f %18.2f\n", "empty 1 ms QTimer", empty.ticks_per_second, empty.cpu_us_per_tick);
    int windows = 0;
    bool right = true;
    for (int wanted : {1, 10, 50}) {
        for (; windows < wanted; ++windows)
            if (!frame.CreateSignalWindow(0, "bench")) return 1;
        frame.live_display = 1;
        frame.start_time = 0;
        frame.StandInWindows().calls.clear();
        frame.StandInWindows().calls.reserve(size_t(wanted) * size_t(seconds * 2000 + 1000));
        const Figures f = run_timer([&] { frame.OnTimer(kRecordingTimerId); }, seconds);
        char name[64];
        std::snprintf(name, sizeof name, "frame tick, %d window%s", wanted, wanted == 1 ? "" : "s");
        std::printf("%-28s %14.0f %18.2f\n", name, f.ticks_per_second, f.cpu_us_per_tick);
        // Every tick took a drawing step in every window.
        std::vector<long> draws(size_t(wanted), 0);
        for (const auto& call : frame.StandInWindows().calls)
            if (call.what == "draw" && call.window >= 0 && call.window < wanted) ++draws[size_t(call.window)];
        if (f.ticks == 0 || std::any_of(draws.begin(), draws.end(), [&](long n) { return n != f.ticks; })) {
            std::printf("WRONG: %ld ticks, not each a drawing step in each of the %d windows\n", f.ticks, wanted);
            right = false;
        }
        // Beside it in the same run: the empty timer again.
        const Figures again = run_timer([] {}, seconds);
        std::printf("%-28s %14.0f %18.2f\n", "  empty 1 ms QTimer", again.ticks_per_second, again.cpu_us_per_tick);
    }
    frame.StandInWindows().calls.clear();
    frame.CloseAllWindows();
    return right ? 0 : 2;
}
