#pragma once
// Threads with best-effort priorities and a cooperative stop: Linux cannot
// suspend or kill a thread, so every long-running loop polls its stop flag.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

enum class ThreadPriority { normal, above_normal, highest, time_critical };

// Shared between a thread and its owner; outlives both, so a thread that
// did not end in time never touches freed state.
class StopFlag {
public:
    bool requested() const { return flag_.load(std::memory_order_acquire); }
    void request() { flag_.store(true, std::memory_order_release); }

private:
    std::atomic<bool> flag_{false};
};

class Thread {
public:
    using Body = std::function<void(const StopFlag&)>;

    Thread() = default;
    ~Thread();  // requests a stop and joins
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    bool start(Body body, ThreadPriority prio = ThreadPriority::normal);
    void request_stop();
    bool stop_requested() const;
    // Waits up to timeout_ms for the body to return; true when it did and
    // the thread was joined. A thread that does not end is left joinable and
    // reported by the caller, never freed under it.
    bool join(uint32_t timeout_ms);
    bool running() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

// Applies the priority to the calling thread; quietly keeps the old one when
// the process lacks the privilege.
void set_current_thread_priority(ThreadPriority prio);

// Applies the priority to the calling thread for a scope and gives the
// thread back the priority it had before, whatever that was.
class ScopedThreadPriority {
public:
    explicit ScopedThreadPriority(ThreadPriority prio);
    ~ScopedThreadPriority();
    ScopedThreadPriority(const ScopedThreadPriority&) = delete;
    ScopedThreadPriority& operator=(const ScopedThreadPriority&) = delete;

private:
    int saved_ = 0;
    bool known_ = false;
};

}  // namespace platform
