#pragma once
#include <atomic>
#include <cstdint>

#include "korvex/address_record.h"

namespace korvex::core {

// A record's running range. The consumer follows it under the values lock,
// while the windows' rows and scales and the configuration's writers read
// it without: each end is read and written whole (relaxed, which costs a
// plain load or store), and a reader may find one end a value newer than
// the other.
struct RunningRange {
    uint32_t minimum;
    uint32_t maximum;
};
inline RunningRange acq_running_range(const AddressRecord& r) {
    auto& record = const_cast<AddressRecord&>(r);
    return {std::atomic_ref(record.running_minimum).load(std::memory_order_relaxed),
            std::atomic_ref(record.running_maximum).load(std::memory_order_relaxed)};
}
inline void acq_set_running_range(AddressRecord& r, RunningRange range) {
    std::atomic_ref(r.running_minimum).store(range.minimum, std::memory_order_relaxed);
    std::atomic_ref(r.running_maximum).store(range.maximum, std::memory_order_relaxed);
}

}  // namespace korvex::core
