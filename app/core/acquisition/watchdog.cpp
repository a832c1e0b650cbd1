#include "core/acquisition/watchdog.h"

#include <cstdio>
#include <mutex>
#include <optional>

#include "core/config/program_settings.h"
#include "platform/clock.h"
#include "platform/dynlib.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace korvex::core {

namespace {

// The port layer's C interface (outside/portio), bound by name.
constexpr uint32_t kRequestWrite = 0x9C402414u;
constexpr uint32_t kRequestRead = 0x9C402410u;
struct LayerLogEntry {
    uint16_t port;
    uint8_t value;
    uint8_t write;
};
static_assert(sizeof(LayerLogEntry) == 4);
using OpenFn = void* (*)();
using CloseFn = void (*)(void*);
using ControlFn = int (*)(void*, uint32_t, const void*, uint32_t, void*, uint32_t);
using BackendFn = int (*)();
using LogReadFn = int (*)(LayerLogEntry*, int);
using LogClearFn = void (*)();

struct Layer {
    platform::DynLib lib;
    OpenFn open = nullptr;
    CloseFn close = nullptr;
    ControlFn control = nullptr;
    BackendFn backend = nullptr;
    LogReadFn log_read = nullptr;
    LogClearFn log_clear = nullptr;
};

struct State {
    std::mutex m;  // the layer binding and the pulse state
    WatchdogSetup setup;
    Layer layer;
    bool pulsed = false;
    uint64_t last_pulse_ms = 0;
    uint8_t toggle = 0;
};

State& st() {
    static State s;
    return s;
}

std::string layer_path(const State& s) {
    if (!s.setup.portio_path.empty()) return s.setup.portio_path;
    return platform::program_dir() + "portio" + platform::kLibrarySuffix;
}

// Binds the layer once; it stays loaded so its log survives the operations.
Layer* bound_layer() {
    State& s = st();
    std::lock_guard lock(s.m);
    Layer& l = s.layer;
    if (l.lib.is_open()) return l.open ? &l : nullptr;
    if (!l.lib.open(layer_path(s))) return nullptr;
    l.open = reinterpret_cast<OpenFn>(l.lib.symbol("portio_open"));
    l.close = reinterpret_cast<CloseFn>(l.lib.symbol("portio_close"));
    l.control = reinterpret_cast<ControlFn>(l.lib.symbol("portio_control"));
    l.backend = reinterpret_cast<BackendFn>(l.lib.symbol("portio_backend"));
    l.log_read = reinterpret_cast<LogReadFn>(l.lib.symbol("portio_log_read"));
    l.log_clear = reinterpret_cast<LogClearFn>(l.lib.symbol("portio_log_clear"));
    if (!l.open || !l.close || !l.control || !l.backend) l.open = nullptr;
    return l.open ? &l : nullptr;
}

// One opened port layer, closed at the end of the operation.
class PortHandle {
public:
    PortHandle() : layer_(bound_layer()) {
        if (!layer_) return;
        handle_ = layer_->open();
        // Where the system had to install and start a service, checking that
        // port access works is all that is left; one more try, no loop.
        if (!handle_ && layer_->backend() != int(PortBackend::none)) handle_ = layer_->open();
    }
    ~PortHandle() {
        if (handle_) layer_->close(handle_);
    }
    PortHandle(const PortHandle&) = delete;
    PortHandle& operator=(const PortHandle&) = delete;
    explicit operator bool() const { return handle_ != nullptr; }

    int write(uint16_t port, uint8_t value) {
        if (!handle_) return -1;
        const uint8_t in[3] = {uint8_t(port & 0xFF), uint8_t(port >> 8), value};
        return layer_->control(handle_, kRequestWrite, in, sizeof in, nullptr, 0);
    }
    int read(uint16_t port, uint8_t* value) {
        if (!handle_) return -1;
        const uint8_t in[2] = {uint8_t(port & 0xFF), uint8_t(port >> 8)};
        return layer_->control(handle_, kRequestRead, in, sizeof in, value, 1);
    }

private:
    Layer* layer_;
    void* handle_ = nullptr;
};

platform::Registry& registry() {
    platform::Registry* r = st().setup.registry;
    return r ? *r : platform::Registry::instance();
}

// A small unsigned value stored as a DWORD or as its little-endian bytes.
std::optional<uint32_t> small_value(const std::string& name) {
    const std::optional<platform::RegValue> v = registry().get(kSettingsKey, name);
    if (!v) return std::nullopt;
    if (v->type == platform::RegType::dword) return v->dword;
    if (v->type != platform::RegType::binary || v->binary.empty()) return std::nullopt;
    uint32_t out = 0;
    for (size_t i = 0; i < v->binary.size() && i < 4; ++i) out |= uint32_t(v->binary[i]) << (8 * i);
    return out;
}

uint8_t timeout_code() {
    if (!registry().key_exists(kSettingsKey)) return 8;
    return uint8_t((small_value("Watchdog-Timeout").value_or(0) & 7) | 8);
}

uint16_t lpt_port() {
    const std::optional<uint32_t> v = small_value("Lpt-Port");
    return v ? uint16_t(*v & 0xFFFF) : kDefaultLptPort;
}

// The CMOS sequence that opens the watchdog register, shared by arming and
// disarming. Failed writes are ignored: there is nobody to tell.
void cmos_unlock(PortHandle& port) {
    port.write(kCmosIndexPort, 0x0A);
    port.write(kCmosDataPort, 0x2F);
    port.write(kCmosIndexPort, 0x0B);
    port.write(kCmosDataPort, 0x0A);
}

void tell_if_not_armed(const char* what) {
    if (watchdog_port_backend() == PortBackend::hardware) return;
    std::fprintf(stderr, "watchdog: %s: no port access, the port writes are only recorded; no hardware watchdog is armed\n",
                 what);
}

uint64_t watchdog_now_ms() {
    const State& s = st();
    if (s.setup.tick_ms) return s.setup.tick_ms();
    return uint64_t(platform::mul_div(platform::perf_counter(), 1000, platform::perf_frequency()));
}

}  // namespace

void watchdog_setup(const WatchdogSetup& setup) {
    State& s = st();
    std::lock_guard lock(s.m);
    if (setup.portio_path != s.setup.portio_path) {
        s.layer.lib.close();
        s.layer.open = nullptr;
    }
    s.setup = setup;
    s.pulsed = false;
    s.last_pulse_ms = 0;
    s.toggle = 0;
}

int porttalk_open() { return PortHandle() ? 1 : 0; }

int port_write_byte(uint16_t port, uint8_t value) {
    PortHandle h;
    return h.write(port, value);
}

int watchdog_enable() {
    PortHandle port;
    if (!port) return 0;
    cmos_unlock(port);
    uint8_t ignored = 0;
    port.read(kWatchdogPort, &ignored);
    port.write(kWatchdogPort, timeout_code());
    tell_if_not_armed("arming");
    return 0;
}

int watchdog_disable() {
    PortHandle port;
    if (!port) return 0;
    cmos_unlock(port);
    port.write(kWatchdogPort, 0);
    return 1;
}

int watchdog_read_status() {
    PortHandle port;
    if (!port) return 0;
    uint8_t ignored = 0;
    port.read(kWatchdogPort, &ignored);
    return 1;
}

int watchdog_trigger() {
    State& s = st();
    // The recording writer and start-up may pulse at once; one lock keeps
    // the spacing and the toggle consistent.
    std::unique_lock lock(s.m);
    const uint64_t now = watchdog_now_ms();
    if (s.pulsed && now - s.last_pulse_ms < kWatchdogPulseSpacingMs) return 1;
    s.pulsed = true;
    s.last_pulse_ms = now;
    lock.unlock();
    PortHandle port;
    if (!port) return 0;
    const uint16_t lpt = lpt_port();
    lock.lock();
    port.write(lpt, uint8_t(s.toggle | 0xFE));
    s.toggle ^= 1;
    lock.unlock();
    // Every start pulses, watchdog or not: only arming one says that no
    // hardware is there.
    return 0;
}

PortBackend watchdog_port_backend() {
    Layer* l = bound_layer();
    if (!l) return PortBackend::none;
    const int b = l->backend();
    return b == int(PortBackend::hardware) ? PortBackend::hardware
           : b == int(PortBackend::recording) ? PortBackend::recording
                                               : PortBackend::none;
}

std::vector<PortAccess> watchdog_port_log() {
    Layer* l = bound_layer();
    if (!l || !l->log_read) return {};
    std::vector<LayerLogEntry> raw(8192);
    raw.resize(size_t(l->log_read(raw.data(), int(raw.size()))));
    std::vector<PortAccess> out;
    out.reserve(raw.size());
    for (const LayerLogEntry& e : raw) out.push_back({e.port, e.value, e.write != 0});
    return out;
}

void watchdog_port_log_clear() {
    Layer* l = bound_layer();
    if (l && l->log_clear) l->log_clear();
}

}  // namespace korvex::core
