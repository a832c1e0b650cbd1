#include "s5/s5_settings.h"

#include <cstring>

namespace drv::s5 {

namespace {

// Offsets inside the driver part.
constexpr size_t kOffDivider = 31;
constexpr size_t kOffSerial = 32;
constexpr size_t kOffTimeout = 34;
constexpr size_t kOffInterval = 38;
constexpr size_t kOffSameData = 42;
constexpr size_t kOffName = 43;
static_assert(kOffName + kDisplayNameSize == kDriverPartSize);

// Mode, options and the int32 size of the simulator part.
constexpr size_t kHeadSize = 6;

void put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
    put16(p, static_cast<uint16_t>(v));
    put16(p + 2, static_cast<uint16_t>(v >> 16));
}
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return get16(p) | static_cast<uint32_t>(get16(p + 2)) << 16; }

// Cuts a UTF-8 text to fit max bytes without splitting a character.
size_t utf8_fit(const char* text, size_t max) {
    size_t n = strnlen(text, max + 1);
    if (n <= max) return n;
    n = max;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    return n;
}

}  // namespace

int serial_port(uint16_t serial_flags) {
    const int high = serial_flags >> 12;
    return high != 0 ? high : (serial_flags & 3) + 1;
}

uint16_t with_serial_port(uint16_t serial_flags, int port) {
    return static_cast<uint16_t>((port & 0xF) << 12 | (serial_flags & 0x0FFF));
}

void set_display_name(char (&field)[kDisplayNameSize], const char* name) {
    memset(field, 0, sizeof field);
    if (name) memcpy(field, name, utf8_fit(name, kDisplayNameSize - 1));
}

uint8_t clamp_cycle_divider(int divider) {
    if (divider < 1) return 1;
    return static_cast<uint8_t>(divider > 10 ? 10 : divider);
}

bool version_is_newer(unsigned version) {
    const unsigned major = (version >> 16) & 0xFF, minor = (version >> 8) & 0xFF;
    const unsigned own_major = (kDriverVersion >> 16) & 0xFF, own_minor = (kDriverVersion >> 8) & 0xFF;
    return major > own_major || (major == own_major && minor > own_minor);
}

std::vector<uint8_t> encode_setup_blob(bool channel_block, int channel, const S5Settings& s) {
    const size_t head = channel_block ? 2 : 0;
    std::vector<uint8_t> blob(head + kHeadSize + kDriverPartSize, 0);
    size_t p = 0;
    if (channel_block) {
        if (channel >= 0) {
            blob[p++] = 1;
            blob[p++] = static_cast<uint8_t>(channel);
        } else {
            blob[p++] = 0;
        }
    }
    blob[p++] = s.mode;
    blob[p++] = s.options;
    put32(&blob[p], 0);  // the simulator keeps no settings of its own
    p += 4;
    uint8_t* part = &blob[p];
    part[kOffDivider] = s.cycle_divider;
    put16(part + kOffSerial, s.serial_flags);
    put32(part + kOffTimeout, static_cast<uint32_t>(s.timeout_ms));
    put32(part + kOffInterval, static_cast<uint32_t>(s.interval_ms));
    part[kOffSameData] = s.same_data;
    memcpy(part + kOffName, s.display_name, utf8_fit(s.display_name, kDisplayNameSize - 1));
    return blob;
}

int decode_setup_blob(const uint8_t* blob, int size, bool channel_block, unsigned version, DecodedBlob* out) {
    if (version_is_newer(version)) return kErrNewerVersion;
    if (!blob || size < 0) return kErrForeignBlob;
    const size_t n = static_cast<size_t>(size);
    size_t p = 0;
    DecodedBlob d;
    if (channel_block) {
        if (n < 1) return kErrForeignBlob;
        d.channel_count = blob[p++];
        if (d.channel_count > 1) return kErrForeignBlob;
        if (d.channel_count == 1) {
            if (n < 2) return kErrForeignBlob;
            d.channel = blob[p++];
        }
    }
    if (n < p + kHeadSize) return kErrForeignBlob;
    d.settings.mode = blob[p] == 1 ? 1 : 0;
    d.settings.options = blob[p + 1];
    const uint32_t sim_size = get32(blob + p + 2);
    p += kHeadSize;
    // The exact S5 size: a blob written without a channel keeps one unused
    // byte; anything else belongs to another driver or is damaged.
    const size_t spare = (channel_block && d.channel_count == 0) ? 1 : 0;
    if (sim_size > n || n - p < sim_size) return kErrForeignBlob;
    p += sim_size;
    if (n != p + kDriverPartSize && n != p + kDriverPartSize + spare) return kErrForeignBlob;

    const uint8_t* part = blob + p;
    d.settings.cycle_divider = clamp_cycle_divider(part[kOffDivider]);
    d.settings.serial_flags = get16(part + kOffSerial);
    d.settings.timeout_ms = static_cast<int32_t>(get32(part + kOffTimeout));
    d.settings.interval_ms = static_cast<int32_t>(get32(part + kOffInterval));
    d.settings.same_data = part[kOffSameData];
    d.has_display_name = ((version >> 16) & 0xFF) >= 5;
    if (d.has_display_name) {
        // A stored name may fill its field without a terminator.
        char name[kDisplayNameSize + 1] = {};
        memcpy(name, part + kOffName, kDisplayNameSize);
        set_display_name(d.settings.display_name, name);
    }
    *out = d;
    return 0;
}

}  // namespace drv::s5
