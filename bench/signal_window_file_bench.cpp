// Makes (or finds) the shared recording of the signal-window benchmarks and
// prints what it holds; when it had to write it, the write speed. Then opens
// it into a slot over the runtime and checks, at the distinctive places and
// at random scans, that the replay decodes every signal as written, and that
// the trigger events stand where they should. Remove the file from the
// shared folder to time the writing again.
//   signal_window_file_bench [records]   (default 10000000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/consumer/packet_consumer.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "signal_window_bench_file.h"
#include "bench_check.h"

using namespace korvex::bench;
using namespace korvex::core;

namespace {

void print_place(const char* what, const BenchPlace& p, const SignalWindowBenchFile& f) {
    std::printf("%-30s records %lld..%lld, times %lld..%lld (%.1f s before the end)\n", what,
                (long long)p.first_record, (long long)p.last_record, (long long)p.first_time, (long long)p.last_time,
                double(f.end_time - p.first_time) / 10000.0);
}

// Signals whose decoded value differs from the written one at scan i.
int wrong_signals(const SignalWindowBenchFile& f, int64_t i) {
    const ProjectConfigRecord& live = *g_project_config->live();
    int wrong = 0;
    acq_lock_values();
    for (const BenchSignal& s : f.signals)
        if (live.address_records[size_t(s.record)].current_raw != bench_signal_raw(f, s.record, i)) ++wrong;
    acq_unlock_values();
    return wrong;
}

// Replays the file at the places and at random scans; the count of scans
// with a wrong value, -1 when the file could not be replayed.
int check_replay(const SignalWindowBenchFile& f) {
    if (!bench_start_stored_data_road(f.channel)) return -1;
    std::string error;
    int slot = bench_open_file_in_slot(f.path, &error);
    if (slot < 0) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return -1;
    }
    std::vector<int64_t> scans = {0, f.records - 1};
    for (const BenchPlace* p : {&f.end_pattern, &f.back_pattern, &f.analog_place})
        for (int64_t i : {p->first_record - 1, p->first_record, p->last_record, p->last_record + 1}) scans.push_back(i);
    std::mt19937_64 rng(7);
    for (int k = 0; k < 200; ++k) scans.push_back(int64_t(rng() % uint64_t(f.records)));
    int bad = 0;
    for (int64_t i : scans) {
        if (signal_slot_seek_time(slot, f.start_time + i * f.scan_interval, nullptr) != 1) return -1;
        const int wrong = wrong_signals(f, i);
        if (wrong) std::fprintf(stderr, "scan %lld: %d signals wrong\n", (long long)i, wrong);
        bad += wrong != 0;
    }
    signal_slot_close(&slot);
    bench_stop_stored_data_road();
    return bad;
}

bool check_events(const SignalWindowBenchFile& f) {
    SignalFileReader r;
    std::vector<TriggerEventEntry> events;
    if (r.open(f.path) != SfResult::kOk || r.read_trigger_events(events) != SfResult::kOk ||
        events.size() != f.events.size())
        return false;
    for (size_t k = 0; k < events.size(); ++k)
        if (events[k].time != f.events[k].time || events[k].trigger != f.events[k].trigger) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int64_t records = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    SignalWindowBenchFile f;
    std::string error;
    if (!signal_window_bench_file(f, &error, records)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const double mb = double(f.file_size) / 1e6;
    std::printf("file: %s\n", f.path.c_str());
    std::printf("%lld scans of %d bytes on channel %d, every %.1f ms from %lld to %lld (%.2f h); %zu signals; %.1f MB\n",
                (long long)f.records, f.scan_size, f.channel, double(f.scan_interval) / 10.0, (long long)f.start_time,
                (long long)f.end_time, double(f.end_time - f.start_time) / 36e6, f.signals.size(), mb);
    if (f.written)
        std::printf("written in %.2f s: %.2f M records/s, %.1f MB/s\n", f.write_seconds,
                    double(f.records) / f.write_seconds / 1e6, mb / f.write_seconds);
    else
        std::printf("reused (written earlier)\n");
    print_place("bits 62 and 63 both 1:", f.end_pattern, f);
    print_place("bit 62 alone 1:", f.back_pattern, f);
    print_place("signal 99 in 150..160:", f.analog_place, f);

    // Every scan read back, the reused file's too: a file damaged since it
    // was written is thrown away, so the next run writes it anew.
    bench_check::flip_signal_file(f.path);
    const auto read0 = std::chrono::steady_clock::now();
    const bool file_ok = bench_file_right(f);
    std::printf("whole file read back: %s (%.2f s)\n", file_ok ? "every scan as written" : "WRONG",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - read0).count());
    if (!file_ok) {
        std::filesystem::remove(f.path);
        return 2;
    }
    const bool events_ok = check_events(f);
    std::printf("%zu trigger events: %s\n", f.events.size(), events_ok ? "as written" : "WRONG");
    const auto t0 = std::chrono::steady_clock::now();
    const int bad = check_replay(f);
    std::printf("replay check: %s (%.2f s)\n",
                bad < 0 ? "could not replay" : bad ? "WRONG VALUES" : "every signal as written at 214 scans",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    return events_ok && bad == 0 ? 0 : 2;
}
