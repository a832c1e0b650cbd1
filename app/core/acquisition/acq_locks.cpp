#include "core/acquisition/acq_locks.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace korvex::core {

constinit RankedLock g_acq_values_lock{LockRank::values, "values lock"};
constinit RankedLock g_acq_transfer_lock{LockRank::transfer, "transfer lock"};

namespace {

#ifdef NDEBUG
constexpr bool kCheckByDefault = false;
#else
constexpr bool kCheckByDefault = true;
#endif

std::atomic<bool> g_check{kCheckByDefault};
std::atomic<LockOrderViolationFn> g_handler{nullptr};

// The ranked locks this thread holds, each once with its depth. Kept also
// while the check is off, so switching it on finds the truth.
struct Held {
    const RankedLock* lock;
    int depth;
};
constexpr int kMaxHeld = 8;  // there are five ranked locks
thread_local Held t_held[kMaxHeld];
thread_local int t_count = 0;

Held* find_held(const RankedLock* lock) {
    for (int i = 0; i < t_count; ++i)
        if (t_held[i].lock == lock) return &t_held[i];
    return nullptr;
}

void report(const char* held, const char* taken) {
    if (LockOrderViolationFn fn = g_handler.load()) {
        fn(held, taken);
        return;
    }
    std::fprintf(stderr, "lock order: %s taken while %s is held\n", taken, held);
    std::abort();
}

// Before waiting for the lock, so an inversion is reported where it would
// otherwise only deadlock now and then.
void check_taking(const RankedLock* lock) {
    if (!g_check.load(std::memory_order_relaxed) || find_held(lock)) return;
    for (int i = 0; i < t_count; ++i)
        if (t_held[i].lock->rank() > lock->rank()) report(t_held[i].lock->name(), lock->name());
}

void note_taken(const RankedLock* lock) {
    if (Held* h = find_held(lock)) {
        ++h->depth;
        return;
    }
    if (t_count < kMaxHeld) t_held[t_count++] = {lock, 1};
}

void note_released(const RankedLock* lock) {
    Held* h = find_held(lock);
    if (!h || --h->depth > 0) return;
    *h = t_held[--t_count];
}

}  // namespace

void RankedLock::lock() {
    check_taking(this);
    cs_.lock();
    note_taken(this);
}

void RankedLock::unlock() {
    note_released(this);
    cs_.unlock();
}

bool RankedLock::try_lock() {
    // A try never waits, so it cannot deadlock whatever is held.
    if (!cs_.try_lock()) return false;
    note_taken(this);
    return true;
}

int lock_order_check_enable(int on) { return g_check.exchange(on != 0) ? 1 : 0; }

LockOrderViolationFn lock_order_set_violation_handler(LockOrderViolationFn fn) { return g_handler.exchange(fn); }

}  // namespace korvex::core
