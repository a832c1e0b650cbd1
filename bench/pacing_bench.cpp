// The scan-point wait alone: 16 pacing threads (as 16 driver copies) call
// check_to_wait_for_next_scanpoint in turn at 1, 2 and 10 ms intervals;
// figures are the thread CPU per scan and how late each scan point lands
// (median and 99th percentile), then the CPU share of one idle copy at a
// 1000 ms interval. Each runtime named on the command line is measured in
// the same run, so an older build can stand beside the current one; a bare
// absolute sleep of the kernel at each interval stands beside them as the
// floor that no waiting pacer gets below.
//   pacing_bench [runtime.so ...]
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "binding/quellix_api.h"

namespace {

constexpr int kCopies = 16;

double thread_cpu_us() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) * 1e-3;
}

int64_t counter_now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

struct Figures {
    double cpu_us_per_scan = 0;
    double late_median_us = 0, late_p99_us = 0;
    int64_t scans = 0;
};

// The floor: an absolute sleep to each due time and nothing else.
int bare_wait(ScanpointTimer* timer, volatile int*) {
    const int64_t due = timer->due_ticks;
    const timespec ts{time_t(due / 1000000000), long(due % 1000000000)};
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
    timer->due_ticks = due + int64_t(timer->interval_ms) * 1000000;
    return 1;
}

// `copies` threads pacing at `interval_ms` for `seconds`; without a runtime
// with the bare sleep (the runtime's counter is CLOCK_MONOTONIC in ns).
Figures pace(QuellixApi* rt, int copies, uint32_t interval_ms, double seconds) {
    std::vector<std::vector<double>> late(static_cast<size_t>(copies));
    std::vector<double> cpu(static_cast<size_t>(copies));
    std::vector<int64_t> scans(static_cast<size_t>(copies));
    std::vector<std::thread> threads;
    const auto ticks = [rt](uint32_t ms) { return rt ? rt->timer_ms_to_ticks(ms, nullptr) : int64_t(ms) * 1000000; };
    const auto wait = rt ? rt->check_to_wait_for_next_scanpoint : bare_wait;
    const int64_t freq = ticks(1000);
    const int64_t end = counter_now() + int64_t(seconds * 1e9);
    for (int c = 0; c < copies; ++c) {
        threads.emplace_back([&, c] {
            volatile int run = 1;
            ScanpointTimer timer{};
            timer.interval_ms = interval_ms;
            timer.due_ticks = counter_now() + ticks(interval_ms);
            auto& mine = late[size_t(c)];
            mine.reserve(size_t(seconds * 1000.0 / interval_ms) + 16);
            const double cpu0 = thread_cpu_us();
            while (counter_now() < end) {
                const int64_t due = timer.due_ticks;
                wait(&timer, &run);
                mine.push_back(double(counter_now() - due) * 1e6 / double(freq));
            }
            cpu[size_t(c)] = thread_cpu_us() - cpu0;
            scans[size_t(c)] = int64_t(mine.size());
        });
    }
    for (auto& t : threads) t.join();
    Figures f;
    std::vector<double> all;
    double total_cpu = 0;
    for (int c = 0; c < copies; ++c) {
        all.insert(all.end(), late[size_t(c)].begin(), late[size_t(c)].end());
        total_cpu += cpu[size_t(c)];
        f.scans += scans[size_t(c)];
    }
    if (all.empty()) return f;
    std::sort(all.begin(), all.end());
    f.cpu_us_per_scan = total_cpu / double(f.scans);
    f.late_median_us = all[all.size() / 2];
    f.late_p99_us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> runtimes;
    for (int i = 1; i < argc; ++i) runtimes.emplace_back(argv[i]);
    if (runtimes.empty()) runtimes.emplace_back(QUELLIX_PATH);
    std::vector<QuellixApi> apis(runtimes.size());
    for (size_t r = 0; r < runtimes.size(); ++r) {
        if (bind_quellix(&apis[r], runtimes[r].c_str()) != 0) {
            std::fprintf(stderr, "cannot bind %s\n", runtimes[r].c_str());
            return 1;
        }
        apis[r].init_highres_timer();
    }
    std::printf("%d pacing threads; CPU per scan of the pacing threads, lateness of the scan points\n", kCopies);
    for (const uint32_t interval : {1u, 2u, 10u}) {
        // The runtimes in turn at each interval, so a change of load hits both.
        for (size_t r = 0; r < runtimes.size(); ++r) {
            const Figures f = pace(&apis[r], kCopies, interval, 3.0);
            std::printf("  %2u ms  %-60s  %7.2f us CPU/scan  late median %7.1f us  p99 %8.1f us  (%lld scans)\n",
                        interval, runtimes[r].c_str(), f.cpu_us_per_scan, f.late_median_us, f.late_p99_us,
                        (long long)f.scans);
        }
        const Figures f = pace(nullptr, kCopies, interval, 3.0);
        std::printf("  %2u ms  %-60s  %7.2f us CPU/scan  late median %7.1f us  p99 %8.1f us  (%lld scans)\n", interval,
                    "bare absolute sleep", f.cpu_us_per_scan, f.late_median_us, f.late_p99_us, (long long)f.scans);
    }
    for (size_t r = 0; r < runtimes.size(); ++r) {
        const double seconds = 5.0;
        const Figures f = pace(&apis[r], 1, 1000, seconds);
        std::printf("  idle copy at 1000 ms  %-48s  %.4f %% of a core  late median %7.1f us\n", runtimes[r].c_str(),
                    f.cpu_us_per_scan * double(f.scans) / (seconds * 1e6) * 100.0, f.late_median_us);
    }
    for (QuellixApi& api : apis) unbind_quellix(&api);
    return 0;
}
