// The whole recording road as the program runs it: the acquisition system
// with bench driver copies (reader fills the scan at once, a per-copy
// counter first) in a driver folder of its own, a permanent recording into
// a signal file, and the file read back. Figures: scans recorded per second,
// MB/s written, process CPU and context switches per scan, and scans the
// drivers produced beside the data records that reached the file (with each
// channel's counter sequence checked for holes). Every scan takes a stamp of
// the one time line, and stamps never repeat: all copies together record at
// most 10,000 scans a second, printed beside each run as its limit. The bare
// runtime queue with 16 producers runs in the same process as the queue's
// own ceiling. A small timing program; prints its figures.
//   road_bench [seconds per recording]   (default 5)
//
// One driver type holds at most eight instances (the runtime's in-use
// flags), so 16 copies need a second file of the driver: the discovered
// type gives eight, a type record of this program over a second file the
// other eight. The live configuration holds at most kMaxSignals records in
// all, so 16 copies share that limit; one copy gets all of it.
#include <dlfcn.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "core/acquisition/driver_types.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/recording/recording_cache.h"
#include "core/acquisition/runtime_api.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/recording/signal_store.h"
#include "platform/message_box.h"

#include "bench_check.h"

namespace fs = std::filesystem;
using namespace korvex::core;

namespace {

constexpr int kBenchTypeId = 4712;
double g_run_seconds = 5.0;

fs::path g_dir;
int g_messages = 0;

double now_s() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

// The process's context switches, voluntary and forced: each sleep of a
// thread and each preemption counts one.
int64_t process_switches() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return int64_t(ru.ru_nvcsw) + int64_t(ru.ru_nivcsw);
}

double process_cpu_s() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// ---- the bare queue ---------------------------------------------------------------------

// Packets per second through append, take, release and processed, with
// `producers` threads on pools sized as the driver engine sizes its own.
double bare_queue(int producers, int packet_size, int per_producer) {
    QuellixApi rt;
    if (bind_quellix(&rt, QUELLIX_PATH) != 0) return 0;
    rt.sb_init();
    const int elements = std::max(65536 / packet_size, 5);
    std::vector<XmemPool*> pools;
    for (int t = 0; t < producers; ++t) pools.push_back(rt.xmem_pool_create_intern(elements, packet_size));
    const double t0 = now_s();
    std::vector<std::thread> threads;
    for (int t = 0; t < producers; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < per_producer; ++i) {
                SbNode* node;
                while (!(node = rt.sb_make_new_intern(pools[size_t(t)], 0))) std::this_thread::yield();
                auto* p = static_cast<uint8_t*>(node->packet);
                p[0] = uint8_t(SOFTDRV_FIRST_CHANNEL + t);
                std::memset(p + SB_PACKET_HEADER_SIZE, i & 0xFF, size_t(packet_size - SB_PACKET_HEADER_SIZE));
                rt.sb_append(node);
                rt.sb_unused(node, SB_HOLD_PRODUCER);
            }
        });
    int64_t sum = 0;
    for (int64_t n = 0; n < int64_t(producers) * per_producer; ++n) {
        void* p = rt.sb_get_next_top();
        sum += static_cast<uint8_t*>(p)[0];
        rt.xfree_intern(&p);
        rt.sb_packet_processed();
    }
    const double seconds = now_s() - t0;
    for (auto& th : threads) th.join();
    if (sum == 0) std::fprintf(stderr, "bare queue: nothing taken\n");
    rt.sb_deinit();
    for (XmemPool* pool : pools) rt.xmem_pool_destroy_intern(&pool);
    unbind_quellix(&rt);
    return double(producers) * per_producer / seconds;
}

// ---- the road ---------------------------------------------------------------------------

struct Copy {
    SoftDriverSlot* slot = nullptr;
    int channel = -1;
    int addresses = 0;
    int64_t (*scans)() = nullptr;
    int64_t (*cycle_cpu_ns)() = nullptr;  // the cycle thread's CPU at its last read
    void (*set_interval)(int) = nullptr;
    int64_t scans_before = 0;
};

template <typename Fn>
Fn sym(SoftDriverSlot* slot, const char* name) {
    return reinterpret_cast<Fn>(dlsym(slot->hmodule, name));
}

// The second type record over its own file (outside the driver folder, so
// discovery does not fold it into the first type).
DriverTypeRecord g_second_type{};

void reset_second_type(const fs::path& base) {
    g_second_type = DriverTypeRecord{};
    g_second_type.type_id = kBenchTypeId;
    g_second_type.instance_files = 1;
    std::snprintf(g_second_type.base_path, sizeof g_second_type.base_path, "%s", base.c_str());
}

DriverTypeRecord* discovered_type() {
    for (int i = 0; i < g_installed_driver_count; ++i)
        if (g_installed_drivers[i].type_id == kBenchTypeId) return &g_installed_drivers[i];
    return nullptr;
}

// A copy as a project creates it: loaded, initialised, given its channel.
bool load_copy(DriverTypeRecord* type, Copy& c) {
    c.slot = g_quellix_api.load_softdriver(type);
    if (!c.slot) return false;
    c.scans = sym<int64_t (*)()>(c.slot, "bd_scans");
    c.cycle_cpu_ns = sym<int64_t (*)()>(c.slot, "bd_thread_cpu_ns");
    c.set_interval = sym<void (*)(int)>(c.slot, "bd_set_interval");
    if (!c.scans || !c.cycle_cpu_ns || !c.set_interval) return false;
    if (c.slot->init(g_quellix_api.get_drv_crit_sec_ptr(), g_driver_path) != DRV_INIT_OK) return false;
    if (c.slot->allocate_channels(c.slot, -1, nullptr) != 0) return false;
    c.slot->get_channel_numbers(&c.channel);
    return true;
}

// Word addresses MW 0, MW 2, ... for every copy, as the settings sheet adds
// them; returns what one address beyond the plan gives (the limit's code
// when the plan filled the configuration).
int add_signals(std::vector<Copy>& copies, int* one_more) {
    ProjectConfigRecord& live = *g_project_config->live();
    live.address_set_count = 1;
    live.current_address_set = 0;
    live.address_sets[0].flags = AddressSet::kActive;
    std::strcpy(live.address_sets[0].name, "Main");
    live.address_sets[0].linked_online_set = -1;
    if (g_project_config->BeginEdit() != 1) return -1;
    for (Copy& c : copies) {
        g_project_config->edited()->selected_driver = c.slot;
        for (int i = 0; i < c.addresses; ++i) {
            AddressRecord rec{};
            std::snprintf(rec.address, sizeof rec.address, "MW %d", 2 * i);
            const int r = g_project_config->AddSignal(&rec, 0, false);
            if (r != kSignalAdded) {
                std::fprintf(stderr, "AddSignal(%s) on channel %d: %d\n", rec.address, c.channel, r);
                g_project_config->EndEdit(false);
                return -1;
            }
        }
    }
    AddressRecord extra{};
    std::snprintf(extra.address, sizeof extra.address, "MW %d", 2 * copies.back().addresses);
    g_project_config->edited()->selected_driver = copies.back().slot;
    *one_more = g_project_config->AddSignal(&extra, 0, false);
    if (*one_more == kSignalAdded) {
        g_project_config->EndEdit(false);
        return -1;
    }
    if (g_project_config->EndEdit(true) != 1) return -1;
    acq_count_driver_signals();
    return 0;
}

int64_t produced(const std::vector<Copy>& copies) {
    int64_t n = 0;
    for (const Copy& c : copies) n += c.scans();
    return n;
}

// Data and same-data packets the consumer has taken on the copies' channels.
int64_t consumed(const std::vector<Copy>& copies) {
    int64_t n = 0;
    acq_lock_values();
    for (const Copy& c : copies)
        if (const ChannelTableRow* row = acq_channel_row(c.channel)) n += row->packet_counter;
    acq_unlock_values();
    return n;
}

struct ChannelRun {
    int64_t first = -1, last = -1;  // counters of the first and last data record
};

struct FileCount {
    std::map<int, ChannelRun> channels;
    int64_t data = 0;      // data records
    int64_t holes = 0;     // scans missing inside a channel's counter run
    int64_t repeats = 0;   // counters not above the one before
    int64_t wrong = 0;     // data records whose bytes after the counter are not the driver's
    int64_t bytes = 0;     // file size
    bool ok = false;
};

// Reads the finished file back; every copy's counter (first 8 data bytes)
// runs on by one per scan, so a lost record shows as a hole.
FileCount count_file(const std::string& path) {
    FileCount f;
    bench_check::flip_signal_file(path);
    SignalFileReader reader;
    if (!bench_check::file_header_right(path) || reader.open(path) != SfResult::kOk) return f;
    f.bytes = reader.file_size();
    int64_t pos = kSignalFileDataStart;
    for (;;) {
        SignalRecord rec;
        if (reader.read_record(pos, rec) != SfResult::kOk) return f;
        if (rec.header.type == kRecChannelList) break;
        if (rec.header.type == kEntryData && rec.payload.size() >= 8) {
            ++f.data;
            int64_t counter;
            std::memcpy(&counter, rec.payload.data(), 8);
            // The bench driver fills the rest of each scan with 0x5A.
            if (std::any_of(rec.payload.begin() + 8, rec.payload.end(), [](uint8_t b) { return b != 0x5A; })) ++f.wrong;
            ChannelRun& run = f.channels[rec.header.channel];
            if (run.first < 0) {
                run.first = counter;
            } else if (counter <= run.last) {
                ++f.repeats;
            } else {
                f.holes += counter - run.last - 1;
            }
            run.last = counter;
        }
        pos = rec.next();
    }
    f.ok = true;
    return f;
}

struct RoadFigures {
    double run_s = 0;     // start returned .. stop called
    double stop_s = 0;    // stop_acquisition itself (drain, close)
    int64_t produced = 0;  // scans the cycle threads read, start .. stop
    int64_t missing_ends = 0;  // produced scans before a channel's first or after its last record
    FileCount file;
    double cpu_s = 0;     // process CPU, start .. stop returned
    double cycle_cpu_s = 0;  // of that, the drivers' cycle threads
    int64_t switches = 0;    // context switches, start .. stop returned
    int backlog_at_stop = 0;
    int64_t dropped = 0;
};

// One permanent recording of `seconds`; with `per_second`, prints produced,
// consumed and waiting packets every second.
bool record(std::vector<Copy>& copies, int interval_ms, double seconds, bool per_second, RoadFigures& out) {
    for (Copy& c : copies) c.set_interval(interval_ms);
    std::string name = (g_dir / "").string();
    if (make_unique_signal_file_name(name) != 1) return false;
    copy_text_field(g_signal_file_path, sizeof g_signal_file_path, name);
    const int64_t dropped0 = acq_dropped_count();

    for (Copy& c : copies) c.scans_before = c.scans();
    const double cpu0 = process_cpu_s();
    const int64_t switches0 = process_switches();
    if (start_acquisition(kRecordingPermanent) != 1) {
        std::fprintf(stderr, "the recording did not start\n");
        return false;
    }
    const double t0 = now_s();
    int64_t prev_p = produced(copies), prev_c = consumed(copies);
    double prev_t = t0;
    while (now_s() - t0 < seconds) {
        std::this_thread::sleep_for(std::chrono::milliseconds(per_second ? 1000 : 100));
        if (!per_second) continue;
        const int64_t p = produced(copies), c = consumed(copies);
        const double t = now_s();
        std::printf("    t=%4.1f s  produced %8.0f/s  consumed %8.0f/s  (time-line limit %d/s)  waiting in queue %6d\n",
                    t - t0, double(p - prev_p) / (t - prev_t), double(c - prev_c) / (t - prev_t),
                    SDRV_TICKS_PER_SECOND, g_quellix_api.sb_waiting_packets());
        prev_p = p, prev_c = c, prev_t = t;
    }
    const double t1 = now_s();
    out.backlog_at_stop = g_quellix_api.sb_waiting_packets();
    stop_acquisition(1);
    const double t2 = now_s();
    out.cpu_s = process_cpu_s() - cpu0;
    out.switches = process_switches() - switches0;
    // The start's access test reads once per copy and drops the scan; the
    // cycle thread's first scan is the one after it.
    out.produced = 0;
    out.missing_ends = 0;
    out.cycle_cpu_s = 0;
    for (Copy& c : copies) out.cycle_cpu_s += double(c.cycle_cpu_ns()) * 1e-9;
    out.run_s = t1 - t0;
    out.stop_s = t2 - t1;
    out.dropped = acq_dropped_count() - dropped0;
    const std::string file = g_signal_writer->last_finished_file();
    out.file = count_file(file);
    std::error_code ec;
    fs::remove(file, ec);
    if (!out.file.ok) {
        std::printf("WRONG: %s does not read back\n", file.c_str());
        return false;
    }
    if (out.file.wrong || out.file.repeats) {
        std::printf("WRONG: %lld records hold other bytes than the driver's, %lld repeat a scan\n",
                    static_cast<long long>(out.file.wrong), static_cast<long long>(out.file.repeats));
        return false;
    }
    for (Copy& c : copies) {
        const int64_t first = c.scans_before + 2, last = c.scans();
        out.produced += last - first + 1;
        auto it = out.file.channels.find(c.channel);
        if (it == out.file.channels.end()) {
            out.missing_ends += last - first + 1;
            continue;
        }
        out.missing_ends += (it->second.first - first) + (last - it->second.last);
    }
    return true;
}

void print_road(const char* what, const RoadFigures& f, double bare_per_s) {
    const double rec_per_s = double(f.file.data) / f.run_s;
    std::printf("  %s\n", what);
    std::printf("    limit     %9.0f stamps in %.2f s: %9d stamps/s of the time line, over all copies together\n",
                f.run_s * SDRV_TICKS_PER_SECOND, f.run_s, SDRV_TICKS_PER_SECOND);
    std::printf("    recorded  %9lld data records in %.2f s: %9.0f scans/s  (bare queue/road %.1fx)\n",
                static_cast<long long>(f.file.data), f.run_s, rec_per_s, bare_per_s / rec_per_s);
    std::printf("    produced  %9lld scans by the cycle threads: produced - recorded = %lld (holes %lld, repeats %lld, "
                "missing at the ends %lld);  dropped by consumer %lld\n",
                static_cast<long long>(f.produced), static_cast<long long>(f.produced - f.file.data),
                static_cast<long long>(f.file.holes), static_cast<long long>(f.file.repeats),
                static_cast<long long>(f.missing_ends), static_cast<long long>(f.dropped));
    std::printf("    file      %9.1f MB: %7.2f MB/s\n", double(f.file.bytes) / 1e6, double(f.file.bytes) / 1e6 / f.run_s);
    const double scans = double(std::max<int64_t>(f.file.data, 1));
    std::printf("    CPU       %9.2f s process: %7.2f us/scan, %5.0f%% of a core (cycle threads %.2f us/scan, the rest "
                "%.2f us/scan);  waiting at stop %d, stop took %.3f s\n",
                f.cpu_s, f.cpu_s * 1e6 / scans, 100 * f.cpu_s / (f.run_s + f.stop_s), f.cycle_cpu_s * 1e6 / scans,
                (f.cpu_s - f.cycle_cpu_s) * 1e6 / scans, f.backlog_at_stop, f.stop_s);
    std::printf("    switches  %9lld context switches of the process: %.2f per scan\n", static_cast<long long>(f.switches),
                double(f.switches) / scans);
}

// Brings the acquisition system up over the driver folder, loads `counts`
// copies with the given address counts, configures their signals.
bool bring_up(std::vector<Copy>& copies, const std::vector<int>& counts) {
    if (acq_system_start() != kAcqStartOk) return false;
    DriverTypeRecord* first = discovered_type();
    if (!first) {
        std::fprintf(stderr, "benchdrv was not discovered\n");
        return false;
    }
    reset_second_type(g_dir / "extra" / "benchdrvb");
    copies.assign(counts.size(), Copy{});
    for (size_t i = 0; i < counts.size(); ++i) {
        copies[i].addresses = counts[i];
        if (!load_copy(i < SOFTDRV_MAX_INSTANCES ? first : &g_second_type, copies[i])) {
            std::fprintf(stderr, "cannot load driver copy %zu\n", i + 1);
            return false;
        }
    }
    int one_more = 0;
    if (add_signals(copies, &one_more) != 0) return false;
    int total = 0;
    for (int n : counts) total += n;
    std::printf("  %zu copies, %d signals in all; one more: AddSignal %s (%d)\n", copies.size(), total,
                one_more == kErrTooManySignals ? "refused, too many signals" : "result", one_more);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::atof(argv[1]) > 0) g_run_seconds = std::atof(argv[1]);
    g_dir = fs::temp_directory_path() / ("korvex-roadbench-" + std::to_string(getpid()));
    fs::remove_all(g_dir);
    fs::create_directories(g_dir / "driver");
    fs::create_directories(g_dir / "extra");
    fs::copy_file(BENCHDRV_PATH, g_dir / "driver" / "benchdrv_1.so");
    fs::copy_file(BENCHDRV_PATH, g_dir / "extra" / "benchdrvb_1.so");
    setenv("KORVEX_REGISTRY", (g_dir / "registry.txt").c_str(), 1);
    platform::set_message_box_hook([](const std::string& text, const std::string&, int buttons, int) {
        ++g_messages;
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return buttons == platform::kMbYesNo || buttons == platform::kMbYesNoCancel ? platform::kIdYes
                                                                                     : platform::kIdOk;
    });
    acq_hooks().program_folder = g_dir.string();
    acq_hooks().runtime_path = QUELLIX_PATH;

    std::printf("configuration limit: %d signals in all (16 x 1000 does not fit; 16 copies share it)\n",
                kMaxSignals);

    // The bare queue first, with packets of the sizes the road carries.
    const int big = SB_PACKET_HEADER_SIZE + 2 * kMaxSignals;
    const int small = SB_PACKET_HEADER_SIZE + 2 * (kMaxSignals / 16 + 1);
    // The best of three: the queue's figure swings with other load.
    double bare_big = 0, bare_small = 0;
    for (int i = 0; i < 3; ++i) {
        bare_big = std::max(bare_big, bare_queue(16, big, 40000));
        bare_small = std::max(bare_small, bare_queue(16, small, 40000));
    }
    std::printf("bare runtime queue, 16 producers, best of 3: %9.0f packets/s at %d bytes, %9.0f packets/s at %d "
                "bytes\n",
                bare_big, big, bare_small, small);

    bool ok = true;
    {
        std::vector<Copy> copies;
        std::printf("\nroad, 1 copy x %d word addresses (%d data bytes per scan):\n", kMaxSignals, 2 * kMaxSignals);
        if (!(ok = bring_up(copies, {kMaxSignals}))) goto done;
        RoadFigures f;
        if (!(ok = record(copies, 0, g_run_seconds, false, f))) goto done;
        print_road("fastest pacing", f, bare_big);
    }
    acq_system_stop();
    {
        std::vector<Copy> copies;
        std::vector<int> counts(16);
        for (int i = 0; i < 16; ++i) counts[size_t(i)] = kMaxSignals / 16 + (i < kMaxSignals % 16 ? 1 : 0);
        std::printf("\nroad, 16 copies x %d..%d word addresses:\n", counts.back(), counts.front());
        if (!(ok = bring_up(copies, counts))) goto done;
        RoadFigures f;
        if (!(ok = record(copies, 0, g_run_seconds, false, f))) goto done;
        print_road("fastest pacing", f, bare_small);
        // 16 x 1000 per second asks more than the time line's 10,000 stamps;
        // 16 x 500 stays below it.
        std::printf("  1 ms interval (1 kHz per copy asked), per second:\n");
        if (!(ok = record(copies, 1, g_run_seconds, true, f))) goto done;
        print_road("1 ms interval", f, bare_small);
        std::printf("  2 ms interval (500 Hz per copy asked), per second:\n");
        if (!(ok = record(copies, 2, g_run_seconds, true, f))) goto done;
        print_road("2 ms interval", f, bare_small);
    }

    // Every data packet takes a stamp of the one process-wide 0.1 ms time
    // line, and stamps never repeat: the bound of all copies together.
    {
        const double t0 = now_s();
        int64_t stamp = 0, stamps = 0;
        while (now_s() - t0 < 0.5) {
            g_quellix_api.get_sdrv_timestamp(&stamp, 0);
            ++stamps;
        }
        std::printf("\nreal stamps back to back: %.0f per second\n", double(stamps) / (now_s() - t0));
    }
done:
    acq_system_stop();
    if (g_messages) std::printf("messages shown: %d\n", g_messages);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak resident memory: %.1f MB\n", double(ru.ru_maxrss) / 1024.0);
    fs::remove_all(g_dir);
    return ok ? 0 : 1;
}
