#pragma once
// The runtime's list of loaded drivers in slot order, freed with the object.
#include "core/runtime_api.h"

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

}  // namespace korvex::analysis
