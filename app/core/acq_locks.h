#pragma once
// The packet consumer's two locks, declared apart from the consumer so that
// the configuration store can commit under the values lock without pulling
// in the consumer itself. Lock order: acquisition lock -> values lock ->
// trigger lock; the transfer lock is never held while taking the values lock.
#include "platform/sync.h"

namespace korvex::core {

// Current values and acquisition fields of the address records, the channel
// rows and groups, the current time.
extern platform::CriticalSection g_acq_values_lock;
// Transfer lists and the address records' use counters.
extern platform::CriticalSection g_acq_transfer_lock;

}  // namespace korvex::core
