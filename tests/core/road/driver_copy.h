#pragma once
// A new driver instance as a project creates it: loaded through the bound
// runtime, initialised and given its channel. Null when no installed type
// has the id or the runtime refuses the load.
#include <gtest/gtest.h>

#include "core/acquisition/driver_types.h"
#include "core/config/program_settings.h"
#include "core/acquisition/runtime_api.h"

inline SoftDriverSlot* load_driver_copy(int type_id) {
    using namespace korvex::core;
    for (int i = 0; i < g_installed_driver_count; ++i) {
        if (g_installed_drivers[i].type_id != type_id) continue;
        SoftDriverSlot* slot = g_quellix_api.load_softdriver(&g_installed_drivers[i]);
        if (!slot) return nullptr;
        EXPECT_EQ(slot->init(g_quellix_api.get_drv_crit_sec_ptr(), g_driver_path), DRV_INIT_OK);
        EXPECT_EQ(slot->allocate_channels(slot, -1, nullptr), 0);
        return slot;
    }
    return nullptr;
}
