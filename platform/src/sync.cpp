#include "platform/sync.h"

#include <chrono>

namespace platform {

namespace {
// Waits on cv until pred holds or timeout_ms passed; kInfinite never times out.
template <class Pred>
bool wait_for(std::condition_variable& cv, std::unique_lock<std::mutex>& lk, uint32_t timeout_ms, Pred pred) {
    if (timeout_ms == kInfinite) {
        cv.wait(lk, pred);
        return true;
    }
    return cv.wait_for(lk, std::chrono::milliseconds(timeout_ms), pred);
}
}  // namespace

void Event::set() {
    std::lock_guard lk(m_);
    set_ = true;
    if (manual_)
        cv_.notify_all();
    else
        cv_.notify_one();
}

void Event::reset() {
    std::lock_guard lk(m_);
    set_ = false;
}

bool Event::wait(uint32_t timeout_ms) {
    std::unique_lock lk(m_);
    if (!wait_for(cv_, lk, timeout_ms, [this] { return set_; })) return false;
    if (!manual_) set_ = false;  // auto-reset: one waiter takes the signal
    return true;
}

bool Event::is_set() {
    std::lock_guard lk(m_);
    return set_;
}

bool Semaphore::release(int32_t n) {
    std::lock_guard lk(m_);
    if (n <= 0 || count_ > max_ - n) return false;
    count_ += n;
    if (n == 1)
        cv_.notify_one();
    else
        cv_.notify_all();
    return true;
}

bool Semaphore::wait(uint32_t timeout_ms) {
    std::unique_lock lk(m_);
    if (!wait_for(cv_, lk, timeout_ms, [this] { return count_ > 0; })) return false;
    --count_;
    return true;
}

int32_t Semaphore::count() {
    std::lock_guard lk(m_);
    return count_;
}

}  // namespace platform
