// Cycle-thread figures of the driver engine, through the real runtime:
// scans per second and cycle-thread CPU time per scan of one driver copy
// reading 1000 word addresses at the fastest pacing, the same with 16
// copies at once, and the CPU the scan-point wait burns between scans at
// 1 ms and 1000 ms intervals. A small timing program; prints its figures.
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "binding/quellix_api.h"
#include "korvex/abi.h"
#include "korvex/address_record.h"

namespace {

QuellixApi g_rt;
std::atomic<bool> g_end{false};
std::atomic<int64_t> g_data_packets{0};
std::atomic<int64_t> g_wrong_packets{0};
constexpr int kAddresses = 1000;

void consume() {
    while (!g_end) {
        void* block = g_rt.sb_get_next_top();
        if (!block) continue;
        const auto* p = static_cast<const uint8_t*>(block);
        if (p[0] == SB_INTERNAL_MARKER) {
            int64_t word;
            std::memcpy(&word, p + 1, 8);
            const int ip = int((uint32_t(word) >> 16) & 0xFF);
            const int ch = int((uint32_t(word) >> 24) & 0xFF);
            if (ip == IP_SCAN_STRUC || ip == IP_RENEW_POOL)
                if (auto* owner = static_cast<SoftDriverSlot*>(g_rt.find_channel_owner(ch))) owner->mem_pool_freed();
        } else {
            ++g_data_packets;
            // The bench driver's scan: its counter, then 0x5A in every byte.
            const uint8_t* data = p + SB_PACKET_HEADER_SIZE;
            if (std::any_of(data + 8, data + 2 * kAddresses, [](uint8_t b) { return b != 0x5A; })) ++g_wrong_packets;
        }
        g_rt.xfree_intern(&block);
        g_rt.sb_packet_processed();
    }
}

struct Copy {
    SoftDriverSlot* slot;
    int64_t (*scans)();
    int64_t (*cpu_ns)();
    int64_t (*wall_ns)();
    void (*set_interval)(int);
    std::vector<std::unique_ptr<AddressRecord>> records;
    std::vector<AddressRecord*> list;
};

template <typename Fn>
Fn sym(SoftDriverSlot* slot, const char* name) {
    return reinterpret_cast<Fn>(dlsym(slot->hmodule, name));
}

bool open_copy(DriverTypeRecord* type, Copy& c, int addresses) {
    c.slot = g_rt.load_softdriver(type);
    if (!c.slot) return false;
    c.scans = sym<int64_t (*)()>(c.slot, "bd_scans");
    c.cpu_ns = sym<int64_t (*)()>(c.slot, "bd_thread_cpu_ns");
    c.wall_ns = sym<int64_t (*)()>(c.slot, "bd_wall_ns");
    c.set_interval = sym<void (*)(int)>(c.slot, "bd_set_interval");
    if (c.slot->init(g_rt.get_drv_crit_sec_ptr(), "/") != DRV_INIT_OK) return false;
    if (c.slot->allocate_channels(c.slot, -1, nullptr) != 0) return false;
    for (int i = 0; i < addresses; ++i) {
        auto r = std::make_unique<AddressRecord>();
        std::memset(r.get(), 0, sizeof(AddressRecord));
        std::snprintf(r->address, sizeof r->address, "MW %d", 2 * i);
        c.slot->adr_check(r.get(), 0);
        c.list.push_back(r.get());
        c.records.push_back(std::move(r));
    }
    return true;
}

// After every init: each init's dry run of all connections leaves them idle.
bool connect(Copy& c) { return c.slot->register_connection() == 1 && c.slot->establish_connection() == 0; }

struct Figures {
    double scans_per_second;  // per copy
    double cpu_us_per_scan;
    double cpu_share;  // of one core, per copy
};

// Runs the copies for `seconds` at the given interval; figures per copy.
Figures run(std::vector<Copy>& copies, int interval_ms, double seconds) {
    for (Copy& c : copies) {
        c.set_interval(interval_ms);
        const int built = c.slot->modify_scan_struc(int(c.list.size()), c.list.data(), 0);  // a fresh pool
        const int started = c.slot->start();
        if (built != 0 || started != 0) std::fprintf(stderr, "start failed: %d %d\n", built, started);
    }
    // Let every copy read at least once, then sample.
    std::this_thread::sleep_for(std::chrono::milliseconds(interval_ms + 50));
    std::vector<int64_t> s0, c0, w0;
    for (Copy& c : copies) s0.push_back(c.scans()), c0.push_back(c.cpu_ns()), w0.push_back(c.wall_ns());
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    Figures f{0, 0, 0};
    for (size_t i = 0; i < copies.size(); ++i) {
        Copy& c = copies[i];
        const double scans = double(c.scans() - s0[i]);
        const double cpu = double(c.cpu_ns() - c0[i]);
        const double wall = double(c.wall_ns() - w0[i]);
        f.scans_per_second += scans / seconds;
        if (scans > 0) f.cpu_us_per_scan += cpu / scans / 1000.0;
        if (wall > 0) f.cpu_share += cpu / wall;
    }
    for (Copy& c : copies) c.slot->kill();
    const double n = double(copies.size());
    return {f.scans_per_second / n, f.cpu_us_per_scan / n, f.cpu_share / n};
}

}  // namespace

int main() {
    if (bind_quellix(&g_rt, QUELLIX_PATH) != 0) {
        std::fprintf(stderr, "cannot bind %s\n", QUELLIX_PATH);
        return 1;
    }
    g_rt.sb_init();
    g_rt.init_highres_timer();
    std::thread consumer(consume);

    const std::string dir = std::filesystem::temp_directory_path() / "korvex-drvbench";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    // One type holds at most 8 instances: two file names of the driver
    // give the 16 slots.
    DriverTypeRecord types[2]{};
    for (int t = 0; t < 2; ++t) {
        const std::string base = dir + "/benchdrv" + char('a' + t);
        std::filesystem::copy_file(BENCHDRV_PATH, base + "_1.so");
        types[t].type_id = 4712;
        types[t].instance_files = 1;
        std::snprintf(types[t].base_path, sizeof types[t].base_path, "%s", base.c_str());
    }

    std::vector<Copy> copies(16);
    for (size_t i = 0; i < copies.size(); ++i)
        if (!open_copy(&types[i / 8], copies[i], kAddresses)) {
            std::fprintf(stderr, "cannot open a driver copy\n");
            return 1;
        }
    for (Copy& c : copies)
        if (!connect(c)) {
            std::fprintf(stderr, "cannot connect a driver copy\n");
            return 1;
        }
    std::vector<Copy> one(1);
    std::swap(one[0], copies[0]);
    copies.erase(copies.begin());

    std::printf("driver cycle, %d word addresses (%d data bytes per scan), per copy:\n", kAddresses, 2 * kAddresses);
    Figures f = run(one, 0, 2.0);
    std::printf("  1 copy,   fastest pacing: %9.0f scans/s  %7.2f us CPU/scan  %5.1f%% of a core\n",
                f.scans_per_second, f.cpu_us_per_scan, 100 * f.cpu_share);
    copies.insert(copies.begin(), std::move(one[0]));
    f = run(copies, 0, 2.0);
    std::printf("  16 copies, fastest pacing: %9.0f scans/s  %7.2f us CPU/scan  %5.1f%% of a core\n",
                f.scans_per_second, f.cpu_us_per_scan, 100 * f.cpu_share);
    f = run(copies, 1, 2.0);
    std::printf("  16 copies, 1 ms interval:  %9.0f scans/s  %7.2f us CPU/scan  %5.1f%% of a core\n",
                f.scans_per_second, f.cpu_us_per_scan, 100 * f.cpu_share);
    std::vector<Copy> idle(1);
    std::swap(idle[0], copies[0]);
    f = run(idle, 1, 2.0);
    std::printf("  1 copy,  1 ms interval:    %9.0f scans/s  %7.2f us CPU/scan  %5.1f%% of a core\n",
                f.scans_per_second, f.cpu_us_per_scan, 100 * f.cpu_share);
    f = run(idle, 1000, 4.0);
    std::printf("  1 copy, 1000 ms interval:  %9.2f scans/s  scan-point wait burns %5.1f%% of a core\n",
                f.scans_per_second, 100 * f.cpu_share);
    std::printf("data packets consumed: %lld\n", static_cast<long long>(g_data_packets.load()));

    // Every data packet takes a real stamp, and real stamps never repeat:
    // back to back they come at the time base's 0.1 ms, which bounds the
    // scans of all copies together.
    const auto t0 = std::chrono::steady_clock::now();
    int64_t stamp = 0;
    int stamps = 0;
    while (std::chrono::steady_clock::now() - t0 < std::chrono::milliseconds(500)) {
        g_rt.get_sdrv_timestamp(&stamp, 0);
        ++stamps;
    }
    std::printf("real stamps back to back: %d per second\n", stamps * 2);

    g_rt.unload_all_softdriver(2, types);
    g_end = true;
    g_rt.send_ip_packet(IP_TIMER_EXPIRED, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
    consumer.join();
    std::filesystem::remove_all(dir);
    if (g_data_packets == 0 || g_wrong_packets != 0) {
        std::printf("WRONG: %lld of %lld data packets do not hold the driver's scan\n",
                    static_cast<long long>(g_wrong_packets.load()), static_cast<long long>(g_data_packets.load()));
        return 2;
    }
    return 0;
}
