// Waits and wakes straight on a futex word, shared by the runtime's queue
// and its stamp turns.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <ctime>

namespace quellix_rt {

// Sleeps while `word` holds `expected` (or until a wake or `limit`), straight
// on the futex: std::atomic::wait yields the processor a few times before it
// sleeps, and each yield sends the thread to the back of the scheduler's line
// behind every busy thread, which on a loaded machine costs milliseconds.
inline void futex_wait(std::atomic<uint32_t>& word, uint32_t expected, const timespec* limit = nullptr) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, expected, limit, nullptr, 0);
}

inline void futex_wake(std::atomic<uint32_t>& word, int count) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

}  // namespace quellix_rt
