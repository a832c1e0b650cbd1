// The process-wide time line in 0.1 ms units and the drivers' scan pacing.
// Every tick product goes through 128-bit mul_div: a nanosecond counter times
// 10,000 would overflow 64 bits after about ten days.
#include <sys/prctl.h>

#include <atomic>

#include "exports.h"
#include "platform/clock.h"

namespace {

constexpr int64_t kMinFrequency = 10000;
constexpr int64_t kSimulatedStart = 200;
constexpr int64_t kSimulatedStep = 100;
constexpr int64_t kLongSleepMs = 55;

std::atomic<int64_t> g_frequency{0};
std::atomic<int64_t> g_base{0};
std::atomic<int64_t> g_last_stamp{0};
std::atomic<int64_t> g_simulated{kSimulatedStart};

int64_t store(int64_t* out, int64_t value) {
    if (out) *out = value;
    return value;
}

bool simulated_mode(int mode) { return mode != 0 && mode <= 16; }

// The default timer slack of 50 us would make every wake-up that late; cut
// to a microsecond the kernel wakes a sleeper within some microseconds.
void fine_timer_slack() {
    static thread_local bool fine = false;
    if (fine) return;
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    fine = true;
}

// The first counter value whose stamp is `stamp`.
int64_t stamp_start(int64_t base, int64_t stamp, int64_t freq) {
    int64_t at = platform::mul_div(stamp, freq, SDRV_TICKS_PER_SECOND);
    if (platform::mul_div(at, SDRV_TICKS_PER_SECOND, freq) < stamp) ++at;
    return base + at;
}

int64_t real_stamp() {
    const int64_t freq = g_frequency.load();
    // Without a frequency there is no time line; the repeat below would
    // never see a new value.
    if (freq == 0) return 0;
    const int64_t base = g_base.load();
    // The drivers stamp under their lock, the timer-queue thread without it:
    // the exchange keeps two threads from handing out the same stamp. The
    // last stamp is read before the counter, so a stamp computed earlier
    // can never replace a newer one. Unique stamps bound all callers
    // together to 10,000 stamps a second; a caller whose step is taken
    // sleeps to the start of the next one rather than spin on the counter
    // (with the driver lock held, a spin would cost a processor for as
    // long as the copies stamp faster than the time line moves).
    for (;;) {
        int64_t last = g_last_stamp.load();
        const int64_t stamp = platform::mul_div(platform::perf_counter() - base, SDRV_TICKS_PER_SECOND, freq);
        if (stamp != last) {
            if (g_last_stamp.compare_exchange_strong(last, stamp)) return base == 0 ? 0 : stamp;
            continue;
        }
        fine_timer_slack();
        platform::sleep_until(stamp_start(base, stamp + 1, freq));
    }
}

}  // namespace

extern "C" {

int init_highres_timer(void) {
    if (g_frequency.load() != 0) return 0;
    const int64_t freq = platform::perf_frequency();
    if (freq <= 0) return -1;
    if (freq < kMinFrequency) return -2;
    g_base.store(platform::perf_counter());
    g_frequency.store(freq);
    return 0;
}

void deinit_highres_timer(void) {}

void timer_restart(int requery, int64_t start) {
    if (start != 0) {
        g_simulated.store(start);
        return;
    }
    g_base.store(requery ? platform::perf_counter() : 0);
    g_simulated.store(kSimulatedStart);
}

int64_t get_sdrv_timestamp(int64_t* out, int mode) {
    if (simulated_mode(mode)) return store(out, g_simulated.fetch_add(kSimulatedStep));
    return store(out, real_stamp());
}

int64_t get_time_ms(int64_t* out) {
    return store(out, platform::mul_div(platform::perf_counter(), 1000, g_frequency.load()));
}

int64_t get_time_bios_timetick(void) {
    return platform::mul_div(platform::perf_counter() / 182, SDRV_TICKS_PER_SECOND, g_frequency.load());
}

int64_t timer_sdrv_timestamp_to_ticks(int64_t stamp, int64_t* out, int absolute) {
    int64_t ticks = platform::mul_div(stamp, g_frequency.load(), SDRV_TICKS_PER_SECOND);
    if (absolute) ticks += g_base.load();
    return store(out, ticks);
}

int64_t timer_ticks_to_sdrv_timestamp(int64_t ticks, int64_t* out) {
    return store(out, platform::mul_div(ticks - g_base.load(), SDRV_TICKS_PER_SECOND, g_frequency.load()));
}

int64_t timer_ms_to_ticks(unsigned ms, int64_t* out) {
    return store(out, platform::mul_div(int64_t(ms), g_frequency.load(), 1000));
}

int check_to_wait_for_next_scanpoint(ScanpointTimer* timer, volatile int* run_state) {
    if (!timer) return 0;
    const int64_t freq = g_frequency.load();
    // Without a time base there is nothing to pace by; a due time in counter
    // ticks could otherwise keep the spin below going for ever.
    if (freq == 0) return 1;
    const int64_t due = timer->due_ticks;
    const int64_t now = platform::perf_counter();
    if (due > now) {
        const int64_t ms = platform::mul_div(due - now, 1000, freq);
        const int64_t n = ms / kLongSleepMs;
        if (n <= 1) {
            // A due time within 10 ms needs no coarse sleep: a sleep of one
            // whole millisecond would pass one that is less than that ahead.
            if (ms - 10 >= 1) platform::sleep_ms(uint32_t(ms - 10));
        } else {
            for (int64_t i = 0; i < n - 1; ++i) {
                platform::sleep_ms(uint32_t(kLongSleepMs));
                if (run_state && *run_state != 1) return 0;
            }
        }
        // The last stretch is one absolute sleep to the due time itself, with
        // a fine timer slack: the scan point lands on the counter without a
        // spin that would burn a margin on every scan.
        fine_timer_slack();
        if (due > platform::perf_counter()) platform::sleep_until(due);
        while (platform::perf_counter() < due) platform::sleep_ms(0);
    }
    timer->due_ticks = due + platform::mul_div(int64_t(timer->interval_ms), freq, 1000);
    return 1;
}

}  // extern "C"
