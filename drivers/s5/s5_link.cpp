#include "s5/s5_link.h"

#include "common/driver_engine.h"

#include <platform/clock.h>

#include <cstdlib>

namespace drv::s5 {

namespace {

S5Instance g_instance{kDefaultSerialFlags, 1, S5Simulator(1), false};

constexpr uint32_t kScanSleepMs = 35;
constexpr int kMaxReadUnits = 20;
constexpr int kMaxReadUnitsMode1 = 8;
constexpr int kStatusNormal = 255;

int32_t get_next_scan(int32_t, int32_t, ScanListEntry* list, int32_t data_size, uint8_t* out) {
    platform::sleep_ms(kScanSleepMs);
    S5Instance& s = instance();
    if (s.refused) return BL_READ_NO_RECONNECT;
    char bad = 0;
    if (s.sim.read(list, data_size, out, &bad) == kReadWrongWidth) {
        runtime().xexit("marvot: get_next_scan: wrong type size: (%c)\n", bad);
        return BL_READ_STOP;
    }
    return 0;
}

int open_link(const char*) {
    S5Instance& s = instance();
    s.serial_flags = kDefaultSerialFlags;
    s.cycle_divider = 1;
    s.sim.clear();
    s.sim.reseed(simulator_seed());
    s.refused = false;
    return 0;
}

int close_link() {
    instance().sim.clear();
    return 0;
}

int new_scan_struc(int, int units, ScanListEntry* list, int record_count, const uint8_t* table) {
    S5Instance& s = instance();
    const int r = s.sim.new_scan_struc(units, list, record_count, table);
    // A list the store cannot hold is never walked: its scans read as errors.
    s.refused = r != 0;
    return r;
}

int addr_count_query(int units) {
    if (units > kMaxReadUnits) return -1;
    return (state().mode == 1 && units > kMaxReadUnitsMode1) ? -1 : 0;
}

}  // namespace

S5Instance& instance() { return g_instance; }

uint32_t simulator_seed() {
    if (const char* env = getenv("KORVEX_S5_SIM_SEED"); env && *env)
        return static_cast<uint32_t>(strtoul(env, nullptr, 10));
    return static_cast<uint32_t>(platform::perf_counter());
}

LinkOps simulator_link() {
    LinkOps ops{};
    ops.open = open_link;
    ops.close = close_link;
    ops.register_connection = [](int) { return 1; };
    ops.delete_registered_connections = [] { return 0; };
    ops.establish_connection = [](int) { return 0; };
    ops.loose_connection = [] { return 0; };
    ops.reconnect = [] { return 0; };
    ops.read_function = [](int) -> BlReadFn { return get_next_scan; };
    ops.new_scan_struc = new_scan_struc;
    ops.update_bit_pass_mask = [](int) {
        instance().sim.refresh_masks();
        return 0;
    };
    ops.start_cycle = [](AddressRecord**, int) { return 0; };
    ops.stop_cycle = [](int) { return 0; };
    // 255 in time-stamped acquisition; in mode 1 the simulated PLC's status
    // byte, which stays 0.
    ops.get_cycle_status = [](int) { return state().mode == 1 ? 0 : kStatusNormal; };
    ops.addr_count_query = addr_count_query;
    ops.settings_size = [](int) { return 0; };
    return ops;
}

}  // namespace drv::s5
