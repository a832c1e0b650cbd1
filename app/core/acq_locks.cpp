#include "core/acq_locks.h"

namespace korvex::core {

platform::CriticalSection g_acq_values_lock;
platform::CriticalSection g_acq_transfer_lock;

}  // namespace korvex::core
