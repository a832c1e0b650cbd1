#pragma once
#include <cstdint>

namespace platform {

// The performance counter: CLOCK_MONOTONIC in nanosecond ticks.
int64_t perf_counter();
int64_t perf_frequency();  // ticks per second

void sleep_ms(uint32_t ms);  // 0 yields the rest of the time slice
// Sleeps until the counter reaches `counter` (an absolute wake-up, so a
// late start of the sleep does not make it late); at once when it has.
void sleep_until(int64_t counter);

// a * b / c without intermediate overflow (128-bit), truncated toward zero.
int64_t mul_div(int64_t a, int64_t b, int64_t c);

}  // namespace platform
