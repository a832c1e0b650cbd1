#include "platform/thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace {
constexpr uint32_t kJoinOnDestroyMs = 5000;
}

struct Thread::State {
    StopFlag stop;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread thread;
};

Thread::~Thread() {
    if (!state_) return;
    request_stop();
    if (state_->thread.joinable() && !join(kJoinOnDestroyMs)) {
        // The body still runs; it holds its own reference to the state.
        state_->thread.detach();
    }
}

bool Thread::start(Body body, ThreadPriority prio) {
    if (state_ && state_->thread.joinable()) return false;
    state_ = std::make_shared<State>();
    auto st = state_;
    st->thread = std::thread([st, body = std::move(body), prio]() {
        set_current_thread_priority(prio);
        body(st->stop);
        std::lock_guard lk(st->m);
        st->done = true;
        st->cv.notify_all();
    });
    return true;
}

void Thread::request_stop() {
    if (state_) state_->stop.request();
}

bool Thread::stop_requested() const { return state_ && state_->stop.requested(); }

bool Thread::running() const {
    if (!state_) return false;
    std::lock_guard lk(state_->m);
    return state_->thread.joinable() && !state_->done;
}

bool Thread::join(uint32_t timeout_ms) {
    if (!state_ || !state_->thread.joinable()) return true;
    {
        std::unique_lock lk(state_->m);
        auto done = [this] { return state_->done; };
        if (timeout_ms == 0xFFFFFFFFu)
            state_->cv.wait(lk, done);
        else if (!state_->cv.wait_for(lk, std::chrono::milliseconds(timeout_ms), done))
            return false;
    }
    state_->thread.join();
    return true;
}

namespace {
id_t current_tid() { return static_cast<id_t>(syscall(SYS_gettid)); }
}  // namespace

void set_current_thread_priority(ThreadPriority prio) {
    // Only nice values: real-time classes need privileges, and where they are
    // granted a spinning cycle thread could starve the rest of the machine.
    // Without the privilege the thread quietly keeps normal priority.
    int nice_value = 0;
    switch (prio) {
        case ThreadPriority::normal: return;
        case ThreadPriority::above_normal: nice_value = -5; break;
        case ThreadPriority::highest: nice_value = -10; break;
        case ThreadPriority::time_critical: nice_value = -15; break;
    }
    (void)setpriority(PRIO_PROCESS, current_tid(), nice_value);
}

ScopedThreadPriority::ScopedThreadPriority(ThreadPriority prio) {
    errno = 0;
    const int nice_value = getpriority(PRIO_PROCESS, current_tid());
    known_ = errno == 0;
    saved_ = nice_value;
    set_current_thread_priority(prio);
}

ScopedThreadPriority::~ScopedThreadPriority() {
    // Only ever undoes a raise, which needs no privilege.
    if (known_) (void)setpriority(PRIO_PROCESS, current_tid(), saved_);
}

}  // namespace platform
