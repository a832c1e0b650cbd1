#pragma once
// Byte layout of signal files (".sps"): file header, record headers, index
// blocks, the closing records and the 1198-byte directory with its trailer.
// Everything is encoded explicitly little-endian; nothing is a struct dump.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace korvex::core {

// ---- constants -------------------------------------------------------------

inline constexpr int64_t kSignalFileDataStart = 533;
inline constexpr size_t kSignalFileHeaderTextSize = 32;
inline constexpr char kSignalFileHeaderText[] = "Vexalomitron signal-file ...\r\n\r\n";
static_assert(sizeof(kSignalFileHeaderText) - 1 == kSignalFileHeaderTextSize);
inline constexpr size_t kSignalFileCommentMax = 500;

inline constexpr size_t kSignalFileDirectorySize = 1198;
inline constexpr size_t kSignalFileTrailerSize = 12;
inline constexpr uint32_t kSignalFileVersion = 0x00050000;
inline constexpr uint8_t kSignalFileMajorVersion = 5;
inline constexpr uint32_t kSignalFileMagic = 0x66715856;     // "VXqf"
inline constexpr uint32_t kSignalFileOldMagic = 0x97104D55;  // older files

inline constexpr int kFileLevelChannel = 127;
inline constexpr int kMaxChannels = 128;

inline constexpr size_t kRawHeaderSize = 13;
inline constexpr size_t kMaxEncodedHeaderSize = 12;
inline constexpr size_t kMinEncodedHeaderSize = 3;

enum SignalRecordType : uint8_t {
    kRecData = 0,
    kRecFullState = 1,
    kRecTriggerEvent = 2,
    kRecSampleClock = 3,
    kRecEndOfChannel = 4,
    kRecTimeIndex = 5,
    kRecTriggerIndex = 6,
    kRecConfigChunk = 7,
    kRecDriverConfig = 8,
    kRecAddressTable = 9,
    kRecChannelList = 10,
    kRecTimeIndexList = 11,
    kRecScanBlock = 12,
    kRecBlockIndex = 13,
    kRecTimeSync = 14,
};

inline constexpr size_t kChannelStateSize = 28;
inline constexpr int kTimeIndexEntriesPerBlock = 128;
inline constexpr size_t kTimeIndexEntryFixedSize = 16;
inline constexpr int kMaxTimeIndexBlocks = 15000;
inline constexpr int kTimeIndexBlockStopCount = 14999;
inline constexpr int kTriggerEventsPerBlock = 500;
inline constexpr size_t kTriggerEventEntrySize = 20;
inline constexpr int kBlockIndexEntriesPerBlock = 500;
inline constexpr size_t kChannelListEntrySize = 5;

// ---- little-endian primitives -------------------------------------------------

// On a little-endian host a value's bytes are already in file order: one
// store, where the compiler does not always merge the byte stores.
template <typename T>
inline void sf_put_le(uint8_t* p, T v) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(p, &v, sizeof v);
    } else {
        for (size_t i = 0; i < sizeof v; ++i) p[i] = uint8_t(v >> (8 * i));
    }
}
inline void sf_put_u16(uint8_t* p, uint16_t v) { sf_put_le(p, v); }
inline void sf_put_u32(uint8_t* p, uint32_t v) { sf_put_le(p, v); }
inline void sf_put_u64(uint8_t* p, uint64_t v) { sf_put_le(p, v); }
inline void sf_put_i32(uint8_t* p, int32_t v) { sf_put_u32(p, uint32_t(v)); }
inline void sf_put_i64(uint8_t* p, int64_t v) { sf_put_u64(p, uint64_t(v)); }
inline uint16_t sf_get_u16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t sf_get_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint64_t sf_get_u64(const uint8_t* p) { return uint64_t(sf_get_u32(p)) | uint64_t(sf_get_u32(p + 4)) << 32; }
inline int32_t sf_get_i32(const uint8_t* p) { return int32_t(sf_get_u32(p)); }
inline int64_t sf_get_i64(const uint8_t* p) { return int64_t(sf_get_u64(p)); }

// ---- record headers -----------------------------------------------------------

// The 13-byte header as held in memory (and in the recording cache).
struct RecordHeader {
    int64_t time = 0;
    uint16_t length = 0;
    uint8_t channel = 0;
    uint8_t type = 0;
    uint8_t flag = 0;
};

void encode_raw_header(const RecordHeader& h, uint8_t out[kRawHeaderSize]);
RecordHeader decode_raw_header(const uint8_t in[kRawHeaderSize]);

// Raw header of the closing records whose payload may exceed 65535 bytes:
// the time field carries the length.
void encode_raw_closing_header(uint8_t type, uint32_t payload_length, uint8_t out[kRawHeaderSize]);

// These run once per recorded record, so they stay inline.
// F, 0..7: the index of the time's highest non-zero byte.
inline int encoded_time_form(int64_t time) { return (63 - std::countl_zero(uint64_t(time) | 1)) >> 3; }
// 0..2: no length, one byte, two bytes.
inline int encoded_length_form(uint32_t length) { return int(length != 0) + int(length > 0xFF); }
inline size_t encoded_header_size(int64_t time, uint32_t length) {
    return 3 + size_t(encoded_time_form(time)) + size_t(encoded_length_form(length));
}
// Writes the encoded header into out (at least kMaxEncodedHeaderSize bytes,
// all of which may be written) and returns its size. Length must fit in 16
// bits, type in 4, channel in 7.
inline size_t encode_record_header(int64_t time, uint16_t length, uint8_t type, uint8_t channel, uint8_t* out) {
    const int f = encoded_time_form(time);
    const int lf = encoded_length_form(length);
    sf_put_u16(out, uint16_t(f | lf << 3 | (type & 15) << 5 | (channel & 127) << 9));
    // Form F keeps the time's F + 1 low bytes (for F >= 4 the low word first
    // in full: the little-endian order of the 64-bit time). Whole words are
    // stored and the length overwrites the time's unused bytes; the last
    // length byte lands at most at offset 11.
    sf_put_u64(out + 2, uint64_t(time));
    sf_put_u16(out + 3 + f, length);
    return 3 + size_t(f) + size_t(lf);
}

struct DecodedHeader {
    RecordHeader header;
    size_t header_size = 0;
};
enum class HeaderDecode { kOk, kShort, kBadLengthForm };
// Decodes from `available` bytes at p; kShort when they end inside the header.
// Inline: every step of a walk through a file decodes one.
[[gnu::always_inline]] inline HeaderDecode decode_record_header(const uint8_t* p, size_t available, DecodedHeader& out) {
    if (available < 2) return HeaderDecode::kShort;
    const uint16_t descriptor = sf_get_u16(p);
    const int f = descriptor & 7;
    const int lf = (descriptor >> 3) & 3;
    if (lf == 3) return HeaderDecode::kBadLengthForm;
    const size_t size = 3 + size_t(f) + size_t(lf);
    if (available < size) return HeaderDecode::kShort;
    uint64_t t = 0;
    uint32_t length = 0;
    if (available >= kMaxEncodedHeaderSize) {
        // Whole words, the bytes beyond each field masked off.
        t = sf_get_u64(p + 2) & (~uint64_t(0) >> (8 * (7 - f)));
        length = sf_get_u16(p + 3 + f) & ((1u << (8 * lf)) - 1);
    } else {
        for (int i = 0; i <= f; ++i) t |= uint64_t(p[2 + i]) << (8 * i);
        for (int i = 0; i < lf; ++i) length |= uint32_t(p[3 + f + i]) << (8 * i);
    }
    out.header.time = int64_t(t);
    out.header.length = uint16_t(length);
    out.header.type = uint8_t((descriptor >> 5) & 15);
    out.header.channel = uint8_t(descriptor >> 9);
    out.header.flag = 0;
    out.header_size = size;
    return HeaderDecode::kOk;
}

// ---- file header and comment ----------------------------------------------------

// The first 533 bytes of a new file: header text, 0x1A, 500 zeros.
std::array<uint8_t, kSignalFileDataStart> build_file_header();
// Comment stored in the header area: the bytes after the second line feed
// up to the first 0x1A (or the end of the area). False when the area holds
// fewer than two line feeds.
bool parse_file_comment(const uint8_t* area, size_t size, std::string& comment);
// Puts `comment` after the second line feed, followed by 0x1A; the text is
// cut to the room left (at a UTF-8 character boundary). False without room.
bool place_file_comment(uint8_t* area, size_t size, const std::string& comment);

// ---- payloads -------------------------------------------------------------------

struct ChannelState {
    int64_t last_data = 0;       // position of the channel's last type 0/1 record
    int64_t table_for_data = 0;  // address table in force for that record
    int64_t latest_table = 0;    // channel's latest address table
    int32_t ended = 0;
    bool operator==(const ChannelState&) const = default;
};
void encode_channel_state(const ChannelState& s, uint8_t* out);
ChannelState decode_channel_state(const uint8_t* in);
// What a data-area record of `type` written at `position` does to its
// channel's state.
inline void channel_state_account(ChannelState& s, uint8_t type, int64_t position) {
    switch (type) {
        case kRecData:
        case kRecFullState:
            s.last_data = position;
            s.table_for_data = s.latest_table;
            s.ended = 0;
            break;
        case kRecAddressTable: s.latest_table = position; break;
        case kRecEndOfChannel: s.ended = 1; break;
        case kRecTriggerEvent:
        case kRecSampleClock:
        case kRecScanBlock: s.ended = 0; break;
        default: break;
    }
}
// Record types that stand in the data area, and those whose time is the
// recording's start when they come first.
inline bool is_data_area_type(uint8_t type) {
    constexpr uint32_t kDataAreaTypes = 1u << kRecData | 1u << kRecFullState | 1u << kRecTriggerEvent |
                                        1u << kRecSampleClock | 1u << kRecEndOfChannel | 1u << kRecAddressTable |
                                        1u << kRecScanBlock | 1u << kRecTimeSync;
    return type < 32 && (kDataAreaTypes >> type & 1u) != 0;
}
bool notes_start(uint8_t type);

struct TimeIndexEntry {
    int64_t time = 0;
    int64_t position = 0;
    std::vector<ChannelState> channels;
};
struct TimeIndexBlock {
    std::vector<TimeIndexEntry> entries;
    int64_t follow_up = -1;
};
size_t time_index_entry_size(size_t channels);
size_t time_index_payload_size(size_t entries, size_t channels);
std::vector<uint8_t> encode_time_index_payload(const TimeIndexBlock& b, size_t channels);
bool decode_time_index_payload(const uint8_t* p, size_t size, size_t channels, TimeIndexBlock& out);
// Whether a payload of `size` bytes holds n entries of `channels` channels.
bool time_index_payload_fits(int32_t n, size_t size, size_t channels);

struct TriggerEventEntry {
    int64_t time = 0;
    int64_t position = 0;
    int32_t trigger = 0;
    bool operator==(const TriggerEventEntry&) const = default;
};
struct TriggerEventBlock {
    int64_t prev = 0;
    int64_t next = 0;
    std::vector<TriggerEventEntry> entries;
    int64_t follow_up = -1;
};
inline constexpr size_t kTriggerBlockNextOffset = 8;
size_t trigger_index_payload_size(size_t entries);
std::vector<uint8_t> encode_trigger_index_payload(const TriggerEventBlock& b);
bool decode_trigger_index_payload(const uint8_t* p, size_t size, TriggerEventBlock& out);

struct BlockIndexBlock {
    int64_t prev = 0;
    int64_t next = 0;
    std::vector<int64_t> positions;
};
inline constexpr size_t kBlockIndexNextOffset = 8;
size_t block_index_payload_size(size_t entries);
std::vector<uint8_t> encode_block_index_payload(const BlockIndexBlock& b);
bool decode_block_index_payload(const uint8_t* p, size_t size, BlockIndexBlock& out);

struct ChannelListEntry {
    uint8_t channel = 0;
    int32_t count = 0;
    bool operator==(const ChannelListEntry&) const = default;
};
std::vector<uint8_t> encode_channel_list(const std::vector<ChannelListEntry>& list);
bool decode_channel_list(const uint8_t* p, size_t size, std::vector<ChannelListEntry>& out);

std::vector<uint8_t> encode_position_list(const std::vector<int64_t>& positions);
bool decode_position_list(const uint8_t* p, size_t size, std::vector<int64_t>& out);

// ---- directory ------------------------------------------------------------------

// Start date: seven u16 (0, second, minute, hour, day, month, year).
using SignalFileDate = std::array<uint16_t, 7>;

struct SignalFileDirectory {
    uint32_t data_start = uint32_t(kSignalFileDataStart);
    uint32_t config_length = 0;
    int64_t config_pos = 0;
    uint32_t driver_config_length = 0;
    int64_t driver_config_pos = 0;
    uint32_t time_index_list_length = 0;
    int64_t time_index_list_pos = 0;
    int64_t first_trigger_block = 0;
    int64_t trigger_event_count = 0;
    std::array<int64_t, kMaxChannels> block_index{};
    uint32_t channel_count = 0;
    int64_t channel_list_pos = 0;
    int64_t start_time = 0;
    int64_t end_time = 0;
    SignalFileDate start_date{};
    uint32_t version = kSignalFileVersion;
    uint32_t directory_length = uint32_t(kSignalFileDirectorySize);
    uint32_t magic = kSignalFileMagic;

    bool operator==(const SignalFileDirectory&) const = default;
};

namespace dir_offset {
inline constexpr size_t kDataStart = 0;
inline constexpr size_t kConfigLength = 4;
inline constexpr size_t kConfigPos = 8;
inline constexpr size_t kDriverConfigLength = 16;
inline constexpr size_t kDriverConfigPos = 20;
inline constexpr size_t kTimeIndexListLength = 28;
inline constexpr size_t kTimeIndexListPos = 32;
inline constexpr size_t kFirstTriggerBlock = 40;
inline constexpr size_t kTriggerEventCount = 48;
inline constexpr size_t kBlockIndex = 56;
inline constexpr size_t kChannelCount = 1080;
inline constexpr size_t kChannelListPos = 1084;
inline constexpr size_t kStartTime = 1092;
inline constexpr size_t kEndTime = 1100;
inline constexpr size_t kStartDate = 1108;
inline constexpr size_t kReserved = 1122;
inline constexpr size_t kVersion = 1186;
inline constexpr size_t kDirectoryLength = 1190;
inline constexpr size_t kMagic = 1194;
static_assert(kBlockIndex + 8 * kMaxChannels == kChannelCount);
static_assert(kStartDate + 14 == kReserved);
static_assert(kReserved + 64 == kVersion);
static_assert(kMagic + 4 == kSignalFileDirectorySize);
static_assert(kSignalFileDirectorySize - kVersion == kSignalFileTrailerSize);
}  // namespace dir_offset

void encode_directory(const SignalFileDirectory& d, uint8_t out[kSignalFileDirectorySize]);
SignalFileDirectory decode_directory(const uint8_t in[kSignalFileDirectorySize]);

struct SignalFileTrailer {
    uint32_t version = 0;
    uint32_t directory_length = 0;
    uint32_t magic = 0;
};
SignalFileTrailer decode_trailer(const uint8_t in[kSignalFileTrailerSize]);
inline bool is_known_magic(uint32_t m) { return m == kSignalFileMagic || m == kSignalFileOldMagic; }
inline uint8_t major_version(uint32_t version) { return uint8_t(version >> 16); }
inline uint8_t minor_version(uint32_t version) { return uint8_t(version >> 8); }

}  // namespace korvex::core
