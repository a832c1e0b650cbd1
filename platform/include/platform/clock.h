#pragma once
#include <cstdint>

namespace platform {

// The performance counter: CLOCK_MONOTONIC in nanosecond ticks.
int64_t perf_counter();
int64_t perf_frequency();  // ticks per second

void sleep_ms(uint32_t ms);  // 0 yields the rest of the time slice

// a * b / c without intermediate overflow (128-bit), truncated toward zero.
int64_t mul_div(int64_t a, int64_t b, int64_t c);

}  // namespace platform
