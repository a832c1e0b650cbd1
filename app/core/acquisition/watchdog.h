#pragma once
// The hardware watchdog of unattended operation: armed through the CMOS
// ports 0x70/0x71 and port 0xF2, kept alive by toggling the data line of a
// parallel port, disarmed when a recording is stopped by hand.
//
// Port access goes through the port-I/O layer (portio.so in the program
// folder), opened anew for each operation. Where the process has no port
// access the layer only records the writes: the watchdog then runs, but no
// hardware is armed, and it says so on standard error.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {
class Registry;
}

namespace korvex::core {

inline constexpr uint16_t kCmosIndexPort = 0x70;
inline constexpr uint16_t kCmosDataPort = 0x71;
inline constexpr uint16_t kWatchdogPort = 0xF2;
inline constexpr uint16_t kDefaultLptPort = 888;  // 0x378
inline constexpr uint32_t kWatchdogPulseSpacingMs = 1000;

// Where the port accesses go.
enum class PortBackend { none = 0, hardware = 1, recording = 2 };

// 1 opened, 0 not: opens the port layer, and when that fails checks that
// port access works, then tries once more.
int porttalk_open();
// 0, or the error code of the write (also when the layer is not open).
int port_write_byte(uint16_t port, uint8_t value);

// Arms the watchdog with the timeout code of the settings. 0.
int watchdog_enable();
// Disarms it. 1 when the port layer opened, else 0.
int watchdog_disable();
// Reads port 0xF2 once; the value is not used. 1 when the layer opened.
int watchdog_read_status();
// One pulse on the parallel port, at most one per 1000 ms. 1 when skipped
// for that reason, else 0. Safe from several threads.
int watchdog_trigger();

// The backend the next operation would use; none when the layer is missing.
PortBackend watchdog_port_backend();

// One access that the recording backend logged.
struct PortAccess {
    uint16_t port;
    uint8_t value;
    bool write;
    bool operator==(const PortAccess&) const = default;
};
// The accesses the recording backend still keeps, oldest first, and clearing
// them. Empty when the layer is not loaded.
std::vector<PortAccess> watchdog_port_log();
void watchdog_port_log_clear();

// Seams, for the program's start-up and the tests. Each empty or null value
// restores the default.
struct WatchdogSetup {
    std::string portio_path;            // default: portio.so in the program folder
    std::function<uint64_t()> tick_ms;  // default: the monotonic clock in ms
    platform::Registry* registry = nullptr;  // default: the per-user store
};
// Also forgets the last pulse and starts the toggle at 0 again.
void watchdog_setup(const WatchdogSetup& setup);

}  // namespace korvex::core
