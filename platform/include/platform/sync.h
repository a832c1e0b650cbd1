#pragma once
// Kernel synchronisation objects with the semantics the engine code relies
// on: re-entrant critical sections, manual- and auto-reset events, counting
// semaphores, and waits with a time-out in ms.
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace platform {

constexpr uint32_t kInfinite = 0xFFFFFFFFu;

// Re-entrant: code that holds it may call code that takes it again.
class CriticalSection {
public:
    void enter() { m_.lock(); }
    void leave() { m_.unlock(); }
    bool try_enter() { return m_.try_lock(); }
    // BasicLockable, so std::lock_guard / std::unique_lock work.
    void lock() { m_.lock(); }
    void unlock() { m_.unlock(); }
    bool try_lock() { return m_.try_lock(); }

private:
    std::recursive_mutex m_;
};

class Event {
public:
    Event(bool manual_reset, bool initially_set) : manual_(manual_reset), set_(initially_set) {}
    void set();
    void reset();
    // true when signalled within timeout_ms (kInfinite waits for ever).
    bool wait(uint32_t timeout_ms = kInfinite);
    bool is_set();

private:
    std::mutex m_;
    std::condition_variable cv_;
    bool manual_;
    bool set_;
};

class Semaphore {
public:
    Semaphore(int32_t initial, int32_t maximum) : count_(initial), max_(maximum) {}
    // false when the count would exceed the maximum; the count is then unchanged.
    bool release(int32_t n = 1);
    bool wait(uint32_t timeout_ms = kInfinite);
    int32_t count();

private:
    std::mutex m_;
    std::condition_variable cv_;
    int32_t count_;
    int32_t max_;
};

}  // namespace platform
