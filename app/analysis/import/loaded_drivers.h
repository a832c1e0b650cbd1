#pragma once
// The runtime's list of loaded drivers in slot order, freed with the object.
#include <algorithm>
#include <vector>

#include "core/acquisition/runtime_api.h"
#include "korvex/abi.h"

namespace korvex::analysis {

struct LoadedDrivers {
    SoftDriverSlot** slots = nullptr;
    int count = 0;
    LoadedDrivers() {
        if (core::runtime_bound()) slots = core::g_quellix_api.get_all_loaded_softdrivers(&count);
        if (!slots) count = 0;
    }
    ~LoadedDrivers() { core::runtime_free(slots); }
    LoadedDrivers(const LoadedDrivers&) = delete;
    LoadedDrivers& operator=(const LoadedDrivers&) = delete;
    SoftDriverSlot** begin() const { return slots; }
    SoftDriverSlot** end() const { return slots + count; }
    // The first loaded driver of the type, or null.
    SoftDriverSlot* of_type(int32_t type_id) const {
        for (SoftDriverSlot* d : *this)
            if (d && d->type_id == type_id) return d;
        return nullptr;
    }
};

// Every format the driver offers for no particular address, in its order.
inline std::vector<AdrFormatEntry> available_formats(SoftDriverSlot* driver) {
    std::vector<AdrFormatEntry> list;
    if (!driver || !driver->adr_get_available_formats_size || !driver->adr_get_available_formats) return list;
    const int n = driver->adr_get_available_formats_size(nullptr);
    if (n <= 0) return list;
    list.resize(size_t(n));
    const int written = driver->adr_get_available_formats(nullptr, list.data());
    list.resize(size_t(std::clamp(written, 0, n)));
    return list;
}

}  // namespace korvex::analysis
