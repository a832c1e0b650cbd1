#include "s7/s7_settings.h"

#include <cstdio>
#include <cstring>

namespace drv::s7 {

namespace {

// Offsets inside the 232-byte driver part.
constexpr int kStation = 32;
constexpr int kTimeout = 95;
constexpr int kInterval = 99;
constexpr int kSameData = 103;
constexpr int kName = 104;
// ... and inside the driver part of versions 1.0 and 1.1.
constexpr int kOldMpi = 32;
constexpr int kOldTimeout = 36;
constexpr int kOldInterval = 40;
constexpr int kOldSameData = 44;

void put32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(v) >> (8 * i));
}

int32_t get32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

bool newer_than_driver(unsigned version) {
    const unsigned major = (version >> 16) & 0xFF, minor = (version >> 8) & 0xFF;
    const unsigned own_major = (kS7DriverVersion >> 16) & 0xFF, own_minor = (kS7DriverVersion >> 8) & 0xFF;
    return major > own_major || (major == own_major && minor > own_minor);
}

S7BlobContents fall_back(const char* why) {
    S7BlobContents c;
    c.status = S7BlobStatus::kFellBack;
    c.message = std::string("S7 driver settings ignored, defaults taken: ") + why;
    return c;
}

}  // namespace

S7Settings::S7Settings() {
    connection.station[0] = '2';
    copy_text_field(display_name, sizeof display_name, kS7FixedName);
}

void copy_text_field(char* field, size_t size, const char* text) {
    if (!field || size == 0) return;
    std::memset(field, 0, size);
    if (!text) return;
    size_t n = strnlen(text, size - 1);
    if (n == size - 1)
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(field, text, n);
}

std::vector<uint8_t> encode_s7_setup_blob(const S7Settings& s, int channel, bool no_channel_block) {
    const int head = no_channel_block ? 0 : 2;
    std::vector<uint8_t> blob(size_t(head + 6 + kS7DriverPartSize), 0);
    int h = 0;
    if (!no_channel_block) {
        const bool held = channel >= 0;
        blob[0] = held ? 1 : 0;
        if (held) blob[1] = uint8_t(channel);
        h = 1 + (held ? 1 : 0);
    }
    blob[size_t(h)] = s.mode;
    blob[size_t(h + 1)] = s.options;
    put32(&blob[size_t(h + 2)], 0);  // the bottom layer adds nothing
    uint8_t* part = &blob[size_t(h + 6)];
    std::memcpy(part + kStation, &s.connection, sizeof s.connection);
    put32(part + kTimeout, s.timeout_ms);
    put32(part + kInterval, s.interval_ms);
    part[kSameData] = uint8_t(s.same_data);
    copy_text_field(reinterpret_cast<char*>(part + kName), SOFTDRV_NAME_SIZE, s.display_name);
    return blob;
}

S7BlobContents decode_s7_setup_blob(const uint8_t* blob, int size, unsigned version, bool no_channel_block,
                                    const S7Settings& current) {
    if (newer_than_driver(version)) {
        S7BlobContents c;
        c.status = S7BlobStatus::kNewerVersion;
        c.settings = current;
        return c;
    }
    if (!blob || size <= 0) return fall_back("the block is empty");
    const bool old_layout = ((version >> 16) & 0xFF) == 1 && ((version >> 8) & 0xFF) <= 1;
    S7BlobContents c;
    c.settings = current;
    int h = 0;
    if (!no_channel_block) {
        const int n = blob[0];
        if (n > 1) return fall_back("bad channel block");
        if (size < 1 + n) return fall_back("the block is too short");
        c.channels.assign(blob + 1, blob + 1 + n);
        h = 1 + n;
    }
    if (size < h + 6) return fall_back("the block is too short");
    const int32_t b = get32(blob + h + 2);
    const int part_size = old_layout ? kS7OldDriverPartSize : kS7DriverPartSize;
    if (b < 0 || b > size || size - h - 6 - b < part_size) return fall_back("the block is too short");
    c.settings.mode = blob[h] == 1 ? 1 : 0;
    c.settings.options = blob[h + 1];
    c.bottom_layer.assign(blob + h + 6, blob + h + 6 + b);
    const uint8_t* part = blob + h + 6 + b;
    S7Settings& s = c.settings;
    if (old_layout) {
        s.connection = BlConnection{};
        std::snprintf(s.connection.station, sizeof s.connection.station, "%d", int(part[kOldMpi]));
        s.connection.segment_id = part[kOldMpi + 1];
        s.connection.slot = part[kOldMpi + 2];
        s.connection.rack = part[kOldMpi + 3];
        s.timeout_ms = get32(part + kOldTimeout);
        s.interval_ms = get32(part + kOldInterval);
        s.same_data = part[kOldSameData];
    } else {
        std::memcpy(&s.connection, part + kStation, sizeof s.connection);
        s.connection.station[BL_STATION_SIZE - 1] = '\0';
        s.timeout_ms = get32(part + kTimeout);
        s.interval_ms = get32(part + kInterval);
        s.same_data = part[kSameData];
    }
    if (((version >> 16) & 0xFF) >= 5) {
        char name[SOFTDRV_NAME_SIZE];
        std::memcpy(name, part + kName, sizeof name);
        name[sizeof name - 1] = '\0';
        copy_text_field(s.display_name, sizeof s.display_name, name);
        c.has_display_name = true;
    }
    return c;
}

}  // namespace drv::s7
