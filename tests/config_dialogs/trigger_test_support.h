#pragma once
// Signals for the trigger tests: a driver slot whose format functions write
// and read plain decimal numbers (and whose cycle status a test sets), and
// the real S7 driver's functions bound from its module, as the runtime
// binds them.
#include <korvex/abi.h>
#include <korvex/address_record.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/config/project_config_record.h"
#include "platform/dynlib.h"

namespace trigger_test {

inline int g_cycle_status = 255;

inline int fake_cycle_status() { return g_cycle_status; }
inline int fake_format(AddressRecord*, int, char* out, const double* value) {
    std::snprintf(out, 100, "%g", *value);
    return 0;
}
inline int fake_read(AddressRecord*, const char* text, double* out) {
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text || *end) return 0x2010010D;
    *out = v;
    return 0;
}

// A loaded driver with decimal texts.
inline SoftDriverSlot fake_slot() {
    SoftDriverSlot slot{};
    slot.hmodule = &slot;
    std::strcpy(slot.name, "fake_1");
    slot.get_cycle_status = fake_cycle_status;
    slot.adr_get_format_str = fake_format;
    slot.adr_get_value_from_format_str = fake_read;
    return slot;
}

// A used, accepted signal; all cells without condition.
inline void make_signal(AddressRecord& r, SoftDriverSlot* driver, const char* address, uint16_t type) {
    r = AddressRecord{};
    std::strncpy(r.address, address, sizeof r.address - 1);
    std::strncpy(r.symbol, address, sizeof r.symbol - 1);
    r.type = type;
    r.driver = driver;
    r.reference_count = 1;
    r.marker = 7;
    for (auto& trigger : r.cells)
        for (TriggerCell& cell : trigger) cell.op = kTriggerOpUnused;
}

// The S7 driver's module with its functions bound into a slot.
class BoundS7 {
public:
    BoundS7() {
        std::string error;
        handle_ = platform::dynlib_open(BRISEL_PATH, &error);
        if (!handle_) return;
        slot_.hmodule = handle_;
#define BIND_DRIVER_FUNCTION(name) \
    slot_.name = reinterpret_cast<decltype(slot_.name)>(platform::dynlib_symbol(handle_, #name, &error));
        SOFTDRV_FUNCTIONS(BIND_DRIVER_FUNCTION)
#undef BIND_DRIVER_FUNCTION
    }
    bool ok() const { return handle_ && slot_.adr_check && slot_.adr_get_format_str; }
    // The address as the driver checks it, in its default format (or `format`).
    AddressRecord Signal(const char* address, int format = -1) {
        AddressRecord r;
        make_signal(r, &slot_, address, 0);
        // A bit address describes its byte; the split gives the bit's record.
        if (const int bit = slot_.adr_check(&r, 1); bit > 0) {
            AddressRecord byte = r;
            slot_.adr_get_split(&byte, bit - 1, &r);
        }
        r.value_format = uint16_t(format >= 0 ? format : slot_.adr_get_default_format(&r.type));
        return r;
    }

private:
    void* handle_ = nullptr;
    SoftDriverSlot slot_{};
};

}  // namespace trigger_test
