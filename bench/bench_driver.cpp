// The driver plug-in of the cycle benchmark: the shared engine with a
// reader that fills the whole scan at once (a counter first, so every scan
// differs and is queued) and notes the cycle thread's CPU time.
#include <time.h>

#include <atomic>
#include <cstring>

#include "common/driver_engine.h"
#include "common/driver_flavour.h"
#include "common/s7_address.h"
#include "plain_own_ops.h"

#define BD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::atomic<int64_t> g_scans{0};
std::atomic<int64_t> g_thread_cpu_ns{0};
std::atomic<int64_t> g_wall_ns{0};

int64_t clock_ns(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int32_t bench_read(int32_t, int32_t, ScanListEntry*, int32_t data_size, uint8_t* out) {
    const int64_t n = g_scans.fetch_add(1) + 1;
    if (data_size > 0) std::memset(out, 0x5A, size_t(data_size));
    if (data_size >= 8) std::memcpy(out, &n, 8);
    g_thread_cpu_ns.store(clock_ns(CLOCK_THREAD_CPUTIME_ID));
    g_wall_ns.store(clock_ns(CLOCK_MONOTONIC));
    return 0;
}

int ok_open(const char*) { return 0; }
int zero() { return 0; }
int zero_i(int) { return 0; }
int index_of(int) { return 0; }
BlReadFn read_fn(int) { return bench_read; }
int no_scan_struc(int, int, ScanListEntry*, int, const uint8_t*) { return 0; }
int no_start(AddressRecord**, int) { return 0; }
int status(int) { return 255; }

}  // namespace

namespace drv {
extern const DriverFlavour kDriverFlavour = {
    {4712, "Bench driver", {0, 48, 92}, 5, "%s"},
    {true, false, true},
    {ok_open, zero, index_of, zero, zero_i, zero, zero, read_fn, no_scan_struc, zero_i, no_start, zero_i, status,
     zero_i, zero_i},
    s7::address_flavour(),
    plain_own::ops(plain_own::no_text),
};
}  // namespace drv

BD_EXPORT int64_t bd_scans(void) { return g_scans.load(); }
BD_EXPORT int64_t bd_thread_cpu_ns(void) { return g_thread_cpu_ns.load(); }
BD_EXPORT int64_t bd_wall_ns(void) { return g_wall_ns.load(); }
BD_EXPORT void bd_set_interval(int ms) { drv::state().pacing.interval_ms = uint32_t(ms); }
