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

}  // namespace

// The ranked locks this thread holds, counted by rank, with the last one
// taken of each rank for the report. Kept also while the check is off, so
// switching it on finds the truth.
struct RankedLockHolding {
    static constexpr int kRanks = 8;
    uint16_t count[kRanks];
    const RankedLock* last[kRanks];

    static const void* token();
    static void taken(RankedLock* lock);
    static void released(RankedLock* lock);
    static void check_taking(const RankedLock* lock);
};

namespace {

thread_local RankedLockHolding t_holding{};

void report(const char* held, const char* taken) {
    if (LockOrderViolationFn fn = g_handler.load()) {
        fn(held, taken);
        return;
    }
    std::fprintf(stderr, "lock order: %s taken while %s is held\n", taken, held);
    std::abort();
}

}  // namespace

// Any address unique to the thread while it runs.
const void* RankedLockHolding::token() { return &t_holding; }

void RankedLockHolding::taken(RankedLock* lock) {
    if (lock->owner_.load(std::memory_order_relaxed) == token()) {
        ++lock->depth_;
        return;
    }
    lock->owner_.store(token(), std::memory_order_relaxed);
    lock->depth_ = 1;
    const int r = int(lock->rank_);
    ++t_holding.count[r];
    t_holding.last[r] = lock;
}

void RankedLockHolding::released(RankedLock* lock) {
    if (lock->owner_.load(std::memory_order_relaxed) != token() || --lock->depth_ > 0) return;
    lock->owner_.store(nullptr, std::memory_order_relaxed);
    --t_holding.count[int(lock->rank_)];
}

// Before waiting for the lock, so an inversion is reported where it would
// otherwise only deadlock now and then. Re-entering a held lock waits for
// nothing.
void RankedLockHolding::check_taking(const RankedLock* lock) {
    if (!g_check.load(std::memory_order_relaxed) || lock->owner_.load(std::memory_order_relaxed) == token()) return;
    for (int r = int(lock->rank_) + 1; r < kRanks; ++r)
        if (t_holding.count[r] > 0) report(t_holding.last[r]->name(), lock->name());
}

void RankedLock::lock() {
    lock_unhooked();
    if (void (*hook)() = hook_.load(std::memory_order_acquire)) hook();
}

void RankedLock::lock_unhooked() {
    RankedLockHolding::check_taking(this);
    cs_.lock();
    RankedLockHolding::taken(this);
}

void RankedLock::unlock() {
    RankedLockHolding::released(this);
    cs_.unlock();
}

bool RankedLock::try_lock() {
    // A try never waits, so it cannot deadlock whatever is held.
    if (!cs_.try_lock()) return false;
    RankedLockHolding::taken(this);
    if (void (*hook)() = hook_.load(std::memory_order_acquire)) hook();
    return true;
}

int lock_order_check_enable(int on) { return g_check.exchange(on != 0) ? 1 : 0; }

LockOrderViolationFn lock_order_set_violation_handler(LockOrderViolationFn fn) { return g_handler.exchange(fn); }

}  // namespace korvex::core
