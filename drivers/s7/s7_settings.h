#pragma once
// The S7 driver's settings and their DriverSetupBlob: what setup_get_actual
// writes and setup_update reads back (current layout of version 5.0, and the
// older layout of versions 1.0 and 1.1).
#include <cstdint>
#include <string>
#include <vector>

#include "korvex/abi.h"

namespace drv::s7 {

inline constexpr unsigned kS7DriverVersion = 0x50000;
inline constexpr int kS7DriverPartSize = 232;
inline constexpr int kS7OldDriverPartSize = 45;
inline constexpr const char* kS7FixedName = "SIMATIC S7 (Demo)";
inline constexpr int32_t kDefaultTimeoutMs = 4000;

struct S7Settings {
    BlConnection connection{};  // station "2", segment, slot and rack 0
    int32_t timeout_ms = kDefaultTimeoutMs;
    int32_t interval_ms = 0;
    int32_t same_data = 1;
    uint8_t mode = 0;     // 1: recording inside the PLC
    uint8_t options = 0;  // bit 0 check &BEB, bit 1 stop the PLC, bit 2 PLC time stamps
    char display_name[SOFTDRV_NAME_SIZE]{};
    S7Settings();
};

// Writes the blob: with a channel block (channel -1: none) unless
// no_channel_block, then mode, options, an empty bottom-layer part and the
// 232-byte driver part.
std::vector<uint8_t> encode_s7_setup_blob(const S7Settings& s, int channel, bool no_channel_block);

enum class S7BlobStatus {
    kApplied,        // settings hold the blob's values
    kNewerVersion,   // -7: nothing applied
    kFellBack,       // too short or unreadable: settings hold the defaults
};

struct S7BlobContents {
    S7BlobStatus status = S7BlobStatus::kApplied;
    std::string message;              // why the defaults were taken
    std::vector<uint8_t> channels;    // the channel block's numbers (0 or 1)
    std::vector<uint8_t> bottom_layer;  // handed to bl_update_from_packet
    bool has_display_name = false;    // versions 5 and later carry one
    S7Settings settings;
};

// Reads a blob stored with `version`. `current` is kept where the blob has
// no field (the display name of older versions).
S7BlobContents decode_s7_setup_blob(const uint8_t* blob, int size, unsigned version, bool no_channel_block,
                                    const S7Settings& current);

// Copies text into a fixed field, terminated and cut at a character boundary.
void copy_text_field(char* field, size_t size, const char* text);

}  // namespace drv::s7
