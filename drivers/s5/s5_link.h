#pragma once
// The simulator as the S5 driver's read layer: it answers the calls the S7
// driver makes of its bottom layer, for this copy of the driver only.
#include <cstdint>

#include "common/driver_flavour.h"
#include "s5/s5_settings.h"
#include "s5/s5_simulator.h"

namespace drv::s5 {

// The S5 part of one copy's settings, beside the engine's DriverState.
struct S5Instance {
    uint16_t serial_flags;
    uint8_t cycle_divider;  // 1..10
    S5Simulator sim;
    bool refused;  // the simulator refused the installed scan list
};
S5Instance& instance();

// Mode 1 scans of the simulated PLC: bytes per cycle.
inline constexpr int kMode1BytesPerCycle = 524;

LinkOps simulator_link();

// The simulator's seed: $KORVEX_S5_SIM_SEED when set (tests replay a run),
// else the clock.
uint32_t simulator_seed();

}  // namespace drv::s5
