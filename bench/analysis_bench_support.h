#pragma once
// Shared by the benchmarks of the analysis tools: wall time, peak RSS, and
// the acquisition system over the real runtime with one S7 driver copy in a
// driver folder of the benchmark's own.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "core/acquisition/driver_types.h"
#include "core/config/program_settings.h"
#include "core/acquisition/runtime_api.h"
#include "platform/message_box.h"

namespace analysis_bench {

inline constexpr int kS7TypeId = 0x250;

inline double now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline long peak_rss_mb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024;
}

inline bool start_road(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    using namespace korvex::core;
    fs::create_directories(dir / "driver");
    for (auto [from, to] : {std::pair{BRISEL_PATH, "brisel_1.so"}, std::pair{DUNMERE_PATH, "dunmere.so"},
                            std::pair{NULVANE_PATH, "nulvane_1.so"}})
        fs::copy_file(from, dir / "driver" / to, fs::copy_options::overwrite_existing);
    setenv("KORVEX_REGISTRY", (dir / "registry.txt").c_str(), 1);
    platform::set_message_box_hook([](const std::string& text, const std::string&, int, int) {
        std::fprintf(stderr, "message: %s\n", text.c_str());
        return platform::kIdOk;
    });
    acq_hooks().program_folder = dir.string();
    acq_hooks().runtime_path = QUELLIX_PATH;
    if (acq_system_start() != kAcqStartOk) return false;
    for (int i = 0; i < g_installed_driver_count; ++i) {
        if (g_installed_drivers[i].type_id != kS7TypeId) continue;
        SoftDriverSlot* slot = g_quellix_api.load_softdriver(&g_installed_drivers[i]);
        return slot && slot->init(g_quellix_api.get_drv_crit_sec_ptr(), g_driver_path) == DRV_INIT_OK &&
               slot->allocate_channels(slot, -1, nullptr) == 0;
    }
    return false;
}

// The middle of a set of figures (the mean of the two middle ones for an
// even count): the benchmarks' rounds are summed up by it.
inline double median_of(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace analysis_bench
