#pragma once
// The S5 driver's settings blob: optional channel block, acquisition mode,
// options, the (empty) simulator part and the 171-byte driver part with the
// serial flag word and the cycle divider. Written and read byte by byte,
// little-endian, never as a struct image.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace drv::s5 {

inline constexpr size_t kDriverPartSize = 171;
inline constexpr size_t kDisplayNameSize = 128;
inline constexpr uint16_t kDefaultSerialFlags = 0x112C;
inline constexpr unsigned kDriverVersion = 0x50000;

// setup_update's refusal of a blob that is not an S5 settings blob of a
// known layout (another driver's, or cut short): the host shows its message
// for a failed update and keeps the stored settings.
inline constexpr int kErrForeignBlob = -10;
inline constexpr int kErrNewerVersion = -7;

struct S5Settings {
    uint8_t mode = 0;       // 1: cycle-exact recording
    uint8_t options = 0;    // bit 0 conditional block end, bit 1 PLC safety stop
    uint16_t serial_flags = kDefaultSerialFlags;
    int32_t timeout_ms = 4000;
    int32_t interval_ms = 0;
    uint8_t same_data = 1;
    uint8_t cycle_divider = 1;  // 1..10
    char display_name[kDisplayNameSize] = {};
};

// 1-based serial port of the flag word: bits 12-15, or the older 0-based
// index in bits 0-1.
int serial_port(uint16_t serial_flags);
// The flag word with the port number set; the other bits are kept.
uint16_t with_serial_port(uint16_t serial_flags, int port);

// Copies a UTF-8 name into the terminated display-name field, cut at a
// character boundary.
void set_display_name(char (&field)[kDisplayNameSize], const char* name);

// 1..10; 0 and values beyond 10 (a damaged blob) read as the nearest.
uint8_t clamp_cycle_divider(int divider);

// The blob setup_get_actual hands out. With a channel block it begins with
// the channel count (0 or 1) and the channel; a blob without channel keeps
// one unused byte at its end, so its size does not depend on the channel.
std::vector<uint8_t> encode_setup_blob(bool channel_block, int channel, const S5Settings& s);

struct DecodedBlob {
    int channel_count = 0;
    uint8_t channel = 0;
    bool has_display_name = false;  // blobs before version 5 carry none
    S5Settings settings;
};

// Checks and reads a stored blob: kErrNewerVersion for a newer driver's
// blob, kErrForeignBlob when the blob is missing or its size does not match
// the S5 layout (an S7 blob is 61 bytes longer); 0 with *out filled.
int decode_setup_blob(const uint8_t* blob, int size, bool channel_block, unsigned version, DecodedBlob* out);

bool version_is_newer(unsigned version);

}  // namespace drv::s5
