#pragma once
// The engine's locks and their order: acquisition lock -> values lock ->
// trigger lock -> cache lock, and the transfer lock last (nothing is taken
// while it is held). The packet consumer's two locks are declared here,
// apart from the consumer, so that the configuration store can commit under
// the values lock without pulling in the consumer itself.
//
// Each lock carries its rank. A thread that takes a lock while it holds one
// of a higher rank could deadlock against a thread that keeps the order; the
// check reports that at once, before the lock is waited for. It runs in
// debug builds and wherever a test switches it on.
#include <atomic>
#include <cstdint>

#include "platform/sync.h"

namespace korvex::core {

enum class LockRank : uint8_t { acquisition = 1, values, trigger, cache, transfer };

// A re-entrant lock with its place in the order; constant-initialised, so
// usable before any constructor of the program has run.
class RankedLock {
public:
    constexpr RankedLock(LockRank rank, const char* name) : rank_(rank), name_(name) {}
    RankedLock(const RankedLock&) = delete;
    RankedLock& operator=(const RankedLock&) = delete;

    void lock();
    void unlock();
    bool try_lock();
    // Takes the lock without running the hook.
    void lock_unhooked();
    // Run by lock() and try_lock() each time the lock is taken, a re-entry
    // too: work that every holder must find done (the values lock's holders
    // find every replayed value decoded into its record).
    void set_taken_hook(void (*hook)()) { hook_.store(hook, std::memory_order_release); }
    void enter() { lock(); }
    void leave() { unlock(); }

    LockRank rank() const { return rank_; }
    const char* name() const { return name_; }

private:
    friend struct RankedLockHolding;
    platform::CriticalSection cs_;
    // The holding thread's token and its depth: a re-entry and a release
    // are known without a search. Only the holder writes them.
    std::atomic<const void*> owner_{nullptr};
    int depth_ = 0;
    std::atomic<void (*)()> hook_{nullptr};
    LockRank rank_;
    const char* name_;
};

// Told the lock already held and the one taken against the order.
using LockOrderViolationFn = void (*)(const char* held, const char* taken);

// Switches the check on (1) or off (0); on by default in debug builds.
// Returns the setting it replaced.
int lock_order_check_enable(int on);
// The default prints both names and aborts; null restores it. Returns the
// handler it replaced.
LockOrderViolationFn lock_order_set_violation_handler(LockOrderViolationFn fn);

// Current values and acquisition fields of the address records, the channel
// rows and groups, the current time.
extern RankedLock g_acq_values_lock;
// Transfer lists and the address records' use counters.
extern RankedLock g_acq_transfer_lock;

}  // namespace korvex::core
