#pragma once
// Which serial ports the settings dialog offers. The ports keep their
// numbers COM1..COM16; on this platform COM n is the n-th serial device
// that really exists (built-in UARTs /dev/ttyS*, then USB adapters
// /dev/ttyUSB* and /dev/ttyACM*). The seam lets tests hand in a fake list.
#include <functional>
#include <string>
#include <vector>

namespace drv::s5 {

inline constexpr int kMaxSerialPorts = 16;

enum class PortState { absent, free, in_use };

struct SerialSeam {
    // The platform's serial devices in COM order.
    std::function<std::vector<std::string>()> list_devices;
    // Tries to open a device without keeping it.
    std::function<PortState(const std::string& device)> probe;
};

// The seam in force; the platform's own unless a test installed another.
SerialSeam serial_seam();
// Installs a seam; an empty one restores the platform's.
void set_serial_seam(SerialSeam seam);

// The device behind "//./COM<n>" (n from 1), empty when there is none.
std::string serial_device_for(const std::string& windows_name);

// Ports 1..16 whose device exists, free or used by another program.
std::vector<int> probe_serial_ports();

// The platform's implementation, for tests of the lister itself: lists the
// devices below a sysfs class folder ("/sys/class/tty") with the given
// device folder ("/dev").
std::vector<std::string> list_serial_devices(const std::string& sys_class_tty, const std::string& dev_dir);

}  // namespace drv::s5
