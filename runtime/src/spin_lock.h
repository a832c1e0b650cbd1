#pragma once
// A short lock for sections of a few instructions (pool stacks): spinning is
// cheaper than a sleeping mutex there, and a waiter yields its time slice
// when the holder was preempted.
#include <sched.h>

#include <atomic>

namespace quellix {

class SpinLock {
public:
    void lock() {
        int spins = 0;
        while (locked_.exchange(true, std::memory_order_acquire)) {
            while (locked_.load(std::memory_order_relaxed)) {
                if (++spins < 100) {
#if defined(__x86_64__) || defined(__i386__)
                    __builtin_ia32_pause();
#endif
                } else {
                    sched_yield();
                }
            }
        }
    }
    void unlock() { locked_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> locked_{false};
};

}  // namespace quellix
