// The port-I/O layer: /dev/port, or a recording backend where the process
// has no port access, so the watchdog can run and be checked anywhere.
#include "portio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#define PORTIO_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Days of pulses once per second stay bounded: the oldest entries go.
constexpr int kLogCapacity = 8192;

struct Log {
    std::mutex m;
    PortioLogEntry entries[kLogCapacity];
    int first = 0;
    int count = 0;
};

Log g_log;

struct Handle {
    int backend;
    int fd;  // /dev/port, -1 for the recording backend
};

enum class Choice { any, recording, hardware };

Choice choice() {
    const char* v = std::getenv("KORVEX_PORTIO");
    if (v && std::strcmp(v, "recording") == 0) return Choice::recording;
    if (v && std::strcmp(v, "hardware") == 0) return Choice::hardware;
    return Choice::any;
}

int open_dev_port() { return ::open("/dev/port", O_RDWR | O_CLOEXEC); }

void log_access(uint16_t port, uint8_t value, bool write) {
    {
        std::lock_guard lock(g_log.m);
        const int at = (g_log.first + g_log.count) % kLogCapacity;
        g_log.entries[at] = PortioLogEntry{port, value, uint8_t(write ? 1 : 0)};
        if (g_log.count < kLogCapacity)
            ++g_log.count;
        else
            g_log.first = (g_log.first + 1) % kLogCapacity;
    }
    const char* path = std::getenv("KORVEX_PORTIO_LOG");
    if (!path || !*path) return;
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, "%s 0x%04X 0x%02X\n", write ? "out" : "in ", unsigned(port), unsigned(value));
        std::fclose(f);
    }
}

int do_write(Handle* h, uint16_t port, uint8_t value) {
    if (h->fd < 0) {
        log_access(port, value, true);
        return 0;
    }
    return ::pwrite(h->fd, &value, 1, off_t(port)) == 1 ? 0 : (errno ? errno : EIO);
}

int do_read(Handle* h, uint16_t port, uint8_t* value) {
    if (h->fd < 0) {
        // An open bus reads all ones.
        *value = 0xFF;
        log_access(port, *value, false);
        return 0;
    }
    return ::pread(h->fd, value, 1, off_t(port)) == 1 ? 0 : (errno ? errno : EIO);
}

uint16_t port_of(const void* in) {
    const auto* b = static_cast<const uint8_t*>(in);
    return uint16_t(b[0] | (b[1] << 8));
}

}  // namespace

PORTIO_EXPORT int portio_backend(void) {
    const Choice c = choice();
    if (c == Choice::recording) return PORTIO_BACKEND_RECORDING;
    const int fd = open_dev_port();
    if (fd >= 0) {
        ::close(fd);
        return PORTIO_BACKEND_HARDWARE;
    }
    return c == Choice::hardware ? PORTIO_BACKEND_NONE : PORTIO_BACKEND_RECORDING;
}

PORTIO_EXPORT void* portio_open(void) {
    const Choice c = choice();
    int fd = -1;
    if (c != Choice::recording) {
        fd = open_dev_port();
        if (fd < 0 && c == Choice::hardware) return nullptr;
    }
    auto* h = new (std::nothrow) Handle{fd >= 0 ? PORTIO_BACKEND_HARDWARE : PORTIO_BACKEND_RECORDING, fd};
    if (!h && fd >= 0) ::close(fd);
    return h;
}

PORTIO_EXPORT void portio_close(void* handle) {
    auto* h = static_cast<Handle*>(handle);
    if (!h) return;
    if (h->fd >= 0) ::close(h->fd);
    delete h;
}

PORTIO_EXPORT int portio_control(void* handle, uint32_t code, const void* in, uint32_t in_size, void* out,
                                 uint32_t out_size) {
    auto* h = static_cast<Handle*>(handle);
    if (!h || !in) return EINVAL;
    switch (code) {
    case PORTIO_WRITE_BYTE:
        if (in_size < 3) return EINVAL;
        return do_write(h, port_of(in), static_cast<const uint8_t*>(in)[2]);
    case PORTIO_READ_BYTE:
        if (in_size < 2 || !out || out_size < 1) return EINVAL;
        return do_read(h, port_of(in), static_cast<uint8_t*>(out));
    default:
        return EINVAL;
    }
}

PORTIO_EXPORT int portio_log_read(PortioLogEntry* out, int capacity) {
    std::lock_guard lock(g_log.m);
    const int n = out && capacity > 0 ? (capacity < g_log.count ? capacity : g_log.count) : 0;
    for (int i = 0; i < n; ++i) out[i] = g_log.entries[(g_log.first + i) % kLogCapacity];
    return n;
}

PORTIO_EXPORT void portio_log_clear(void) {
    std::lock_guard lock(g_log.m);
    g_log.first = 0;
    g_log.count = 0;
}
