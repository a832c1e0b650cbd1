#pragma once

#include "core/acquisition/runtime_api.h"

namespace korvex::core::test {

// The trigger code only compares driver pointers, so any distinct address
// serves as a driver's identity.
inline int g_driver_stand_in;
inline SoftDriverSlot* const kDriver = reinterpret_cast<SoftDriverSlot*>(&g_driver_stand_in);

}  // namespace korvex::core::test
