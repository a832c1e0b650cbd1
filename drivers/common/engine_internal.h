#pragma once
// Pieces of the engine shared between its own files (not for the plug-ins'
// code; they use common/driver_engine.h).
#include <mutex>

#include "common/driver_engine.h"
#include "common/driver_flavour.h"

namespace drv::engine {

inline const DriverFlavour& flavour() { return kDriverFlavour; }

bool initialised();

// Cycle control (the host-facing waits honour the time-out).
int pause_cycle();
int resume_cycle();

// Held while a scan structure is installed and while a renewed pool
// resumes the cycle.
std::mutex& structure_lock();

// The pool-ready event: reset before every change of the packet size.
void reset_pool_ready();

// Sends an internal packet on this copy's channel.
void send_ip(int ip_num, unsigned size, const void* payload);

// Takes the driver lock of the runtime (held while a packet is stamped and
// queued, so packets of all drivers enter the queue in time order; a copy
// that waits for its stamp's turn queues in its turn instead).
class DriverLockGuard {
public:
    DriverLockGuard();
    ~DriverLockGuard();
    DriverLockGuard(const DriverLockGuard&) = delete;
    DriverLockGuard& operator=(const DriverLockGuard&) = delete;

    // A real stamp, taken at most once per guard, for the packet queued
    // before the guard ends. When its step has not begun yet, the lock is
    // left while the copy sleeps, and the copy queues in its turn without
    // the lock: copies wait for the time line side by side, not one behind
    // the other, whatever a copy queues under the guard still enters the
    // queue in stamp order, and a copy whose turn has come never waits for
    // one that holds the lock only to reserve.
    int64_t real_stamp();

private:
    SdrvStampTurn turn_{};
    bool in_turn_ = false;
    bool holding_ = false;
};

}  // namespace drv::engine
