#include "s5/serial_ports.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

#include <fcntl.h>
#include <unistd.h>

namespace drv::s5 {

namespace {

struct Family {
    const char* prefix;
    int order;
};
// Built-in UARTs first, as COM1 and COM2 are on a PC.
constexpr Family kFamilies[] = {{"ttyS", 0}, {"ttyUSB", 1}, {"ttyACM", 2}};

bool all_digits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A ttyS node exists for every possible UART; only those with a known
// port type have hardware behind them.
bool uart_present(const std::filesystem::path& tty_dir) {
    std::ifstream in(tty_dir / "type");
    int type = 0;
    return in && (in >> type) && type != 0;
}

PortState probe_device(const std::string& device) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        close(fd);
        return PortState::free;
    }
    // Held by another program, or not ours to open: the port is there.
    if (errno == EBUSY || errno == EACCES || errno == EPERM) return PortState::in_use;
    return PortState::absent;
}

SerialSeam platform_seam() {
    return SerialSeam{[] { return list_serial_devices("/sys/class/tty", "/dev"); }, probe_device};
}

std::mutex g_seam_lock;
SerialSeam g_seam = platform_seam();

}  // namespace

std::vector<std::string> list_serial_devices(const std::string& sys_class_tty, const std::string& dev_dir) {
    struct Found {
        int order;
        unsigned long number;
        std::string name;
    };
    std::vector<Found> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sys_class_tty, ec)) {
        const std::string name = entry.path().filename().string();
        for (const Family& f : kFamilies) {
            const size_t len = strlen(f.prefix);
            if (name.compare(0, len, f.prefix) != 0 || !all_digits(name.substr(len))) continue;
            if (f.order == 0 && !uart_present(entry.path())) break;
            found.push_back({f.order, strtoul(name.c_str() + len, nullptr, 10), name});
            break;
        }
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.order != b.order ? a.order < b.order : a.number < b.number;
    });
    std::vector<std::string> devices;
    for (const Found& f : found) devices.push_back(dev_dir + "/" + f.name);
    return devices;
}

SerialSeam serial_seam() {
    std::lock_guard<std::mutex> lock(g_seam_lock);
    return g_seam;
}

void set_serial_seam(SerialSeam seam) {
    std::lock_guard<std::mutex> lock(g_seam_lock);
    g_seam = (seam.list_devices && seam.probe) ? std::move(seam) : platform_seam();
}

namespace {

std::string device_for_name(const std::vector<std::string>& devices, const std::string& windows_name) {
    int n = 0;
    char tail = 0;
    // The Windows device name "//./COM3", with either separator.
    if (sscanf(windows_name.c_str(), "//./COM%d%c", &n, &tail) != 1 &&
        sscanf(windows_name.c_str(), "\\\\.\\COM%d%c", &n, &tail) != 1)
        return {};
    if (n < 1 || static_cast<size_t>(n) > devices.size()) return {};
    return devices[static_cast<size_t>(n) - 1];
}

}  // namespace

std::string serial_device_for(const std::string& windows_name) {
    return device_for_name(serial_seam().list_devices(), windows_name);
}

std::vector<int> probe_serial_ports() {
    const SerialSeam seam = serial_seam();
    const std::vector<std::string> devices = seam.list_devices();
    std::vector<int> ports;
    for (int i = 1; i <= kMaxSerialPorts; ++i) {
        char name[16];
        snprintf(name, sizeof name, "//./COM%d", i);
        const std::string device = device_for_name(devices, name);
        if (!device.empty() && seam.probe(device) != PortState::absent) ports.push_back(i);
    }
    return ports;
}

}  // namespace drv::s5
