#include "platform/clock.h"

#include <cerrno>
#include <sched.h>
#include <time.h>

namespace platform {

int64_t perf_counter() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

int64_t perf_frequency() { return 1000000000; }

void sleep_until(int64_t counter) {
    if (counter <= 0) return;
    const timespec ts{time_t(counter / 1000000000), long(counter % 1000000000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
    }
}

void sleep_ms(uint32_t ms) {
    if (ms == 0) {
        sched_yield();
        return;
    }
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

int64_t mul_div(int64_t a, int64_t b, int64_t c) {
    if (c == 0) return 0;
    return int64_t(static_cast<__int128>(a) * b / c);
}

}  // namespace platform
