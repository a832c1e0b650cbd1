#pragma once
// The port-I/O layer's C interface, bound by name with dlopen/dlsym by the
// watchdog. A handle is opened for each operation and closed after it; the
// two requests read and write one byte of an x86 I/O port.
//
// Backends: the kernel's /dev/port where the process may open it for
// writing (root), else a recording backend that changes no hardware and
// logs every access. $KORVEX_PORTIO picks one: "recording" always records,
// "hardware" refuses to open without /dev/port; unset, the first that works.
// The recording backend also appends each access as a line to the file
// named by $KORVEX_PORTIO_LOG, when set.
#include <cstdint>

extern "C" {

// Request codes of portio_control.
#define PORTIO_WRITE_BYTE 0x9C402414u  // in: uint16 port, uint8 value (3 bytes)
#define PORTIO_READ_BYTE 0x9C402410u   // in: uint16 port (2 bytes); out: 1 byte

#define PORTIO_BACKEND_NONE 0
#define PORTIO_BACKEND_HARDWARE 1
#define PORTIO_BACKEND_RECORDING 2

// One logged access of the recording backend.
struct PortioLogEntry {
    uint16_t port;
    uint8_t value;  // written, or answered to a read
    uint8_t write;  // 1 write, 0 read
};
static_assert(sizeof(PortioLogEntry) == 4);

typedef void* (*portio_open_fn)(void);
typedef void (*portio_close_fn)(void* handle);
// 0 done, else an errno value; in/out sizes are checked against the request.
typedef int (*portio_control_fn)(void* handle, uint32_t code, const void* in, uint32_t in_size, void* out,
                                 uint32_t out_size);
// The backend a handle opened now would use (PORTIO_BACKEND_*).
typedef int (*portio_backend_fn)(void);
// Copies the oldest logged accesses still kept, at most capacity; their count.
typedef int (*portio_log_read_fn)(PortioLogEntry* out, int capacity);
typedef void (*portio_log_clear_fn)(void);
}
