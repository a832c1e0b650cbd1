#include "core/signal_files/signal_file_format.h"

#include <cstring>

namespace korvex::core {

// ---- record headers -------------------------------------------------------------

void encode_raw_header(const RecordHeader& h, uint8_t out[kRawHeaderSize]) {
    sf_put_i64(out, h.time);
    sf_put_u16(out + 8, h.length);
    out[10] = h.channel;
    out[11] = h.type;
    out[12] = h.flag;
}

RecordHeader decode_raw_header(const uint8_t in[kRawHeaderSize]) {
    RecordHeader h;
    h.time = sf_get_i64(in);
    h.length = sf_get_u16(in + 8);
    h.channel = in[10];
    h.type = in[11];
    h.flag = in[12];
    return h;
}

void encode_raw_closing_header(uint8_t type, uint32_t payload_length, uint8_t out[kRawHeaderSize]) {
    RecordHeader h;
    h.time = int64_t(payload_length);
    h.length = 0;
    h.channel = uint8_t(kFileLevelChannel);
    h.type = type;
    encode_raw_header(h, out);
}

// ---- file header and comment --------------------------------------------------------

std::array<uint8_t, kSignalFileDataStart> build_file_header() {
    std::array<uint8_t, kSignalFileDataStart> h{};
    std::memcpy(h.data(), kSignalFileHeaderText, kSignalFileHeaderTextSize);
    h[kSignalFileHeaderTextSize] = 0x1A;
    return h;
}

namespace {
// Offset just after the second line feed, or -1.
long comment_start(const uint8_t* area, size_t size) {
    int feeds = 0;
    for (size_t i = 0; i < size; ++i) {
        if (area[i] == 0x1A) return -1;
        if (area[i] == '\n' && ++feeds == 2) return long(i + 1);
    }
    return -1;
}
}  // namespace

bool parse_file_comment(const uint8_t* area, size_t size, std::string& comment) {
    comment.clear();
    const long start = comment_start(area, size);
    if (start < 0) return false;
    size_t end = size_t(start);
    while (end < size && area[end] != 0x1A) ++end;
    comment.assign(reinterpret_cast<const char*>(area) + start, end - size_t(start));
    return true;
}

bool place_file_comment(uint8_t* area, size_t size, const std::string& comment) {
    const long start = comment_start(area, size);
    // Room: the text plus its closing 0x1A must stay inside the area, and the
    // last byte of the area is left alone as in files written before.
    if (start < 0 || size_t(start) + 2 > size) return false;
    size_t room = size - size_t(start) - 1;
    size_t n = comment.size() < room ? comment.size() : room;
    // Never cut a UTF-8 sequence in half.
    while (n > 0 && n < comment.size() && (uint8_t(comment[n]) & 0xC0) == 0x80) --n;
    std::memcpy(area + start, comment.data(), n);
    area[size_t(start) + n] = 0x1A;
    return true;
}

// ---- payloads ------------------------------------------------------------------------

void encode_channel_state(const ChannelState& s, uint8_t* out) {
    sf_put_i64(out, s.last_data);
    sf_put_i64(out + 8, s.table_for_data);
    sf_put_i64(out + 16, s.latest_table);
    sf_put_i32(out + 24, s.ended);
}
static_assert(8 + 8 + 8 + 4 == kChannelStateSize);

bool notes_start(uint8_t type) {
    return type == kRecData || type == kRecFullState || type == kRecTriggerEvent || type == kRecSampleClock ||
           type == kRecScanBlock;
}

ChannelState decode_channel_state(const uint8_t* in) {
    ChannelState s;
    s.last_data = sf_get_i64(in);
    s.table_for_data = sf_get_i64(in + 8);
    s.latest_table = sf_get_i64(in + 16);
    s.ended = sf_get_i32(in + 24);
    return s;
}

size_t time_index_entry_size(size_t channels) { return kTimeIndexEntryFixedSize + kChannelStateSize * channels; }
size_t time_index_payload_size(size_t entries, size_t channels) {
    return 4 + entries * time_index_entry_size(channels) + 8;
}
// The writer's buffer size for a full block (13-byte header included).
static_assert(kRawHeaderSize + 4 + 128 * kTimeIndexEntryFixedSize + 8 == 2073);
static_assert(128 * kChannelStateSize == 3584);

std::vector<uint8_t> encode_time_index_payload(const TimeIndexBlock& b, size_t channels) {
    std::vector<uint8_t> out(time_index_payload_size(b.entries.size(), channels));
    uint8_t* p = out.data();
    sf_put_i32(p, int32_t(b.entries.size()));
    p += 4;
    for (const auto& e : b.entries) {
        sf_put_i64(p, e.time);
        sf_put_i64(p + 8, e.position);
        p += 16;
        for (size_t c = 0; c < channels; ++c) {
            encode_channel_state(c < e.channels.size() ? e.channels[c] : ChannelState{}, p);
            p += kChannelStateSize;
        }
    }
    sf_put_i64(p, b.follow_up);
    return out;
}

bool time_index_payload_fits(int32_t n, size_t size, size_t channels) {
    return channels <= size_t(kMaxChannels) && n >= 1 && n <= kTimeIndexEntriesPerBlock &&
           size == time_index_payload_size(size_t(n), channels);
}

bool decode_time_index_payload(const uint8_t* p, size_t size, size_t channels, TimeIndexBlock& out) {
    const int32_t n = size < 4 ? 0 : sf_get_i32(p);
    if (!time_index_payload_fits(n, size, channels)) {
        out = {};
        return false;
    }
    // Every field is written below: a block read into the same `out` again
    // keeps its entries' storage (a file's check reads hundreds of blocks).
    const uint8_t* q = p + 4;
    out.entries.resize(size_t(n));
    for (auto& e : out.entries) {
        e.time = sf_get_i64(q);
        e.position = sf_get_i64(q + 8);
        q += 16;
        e.channels.resize(channels);
        for (auto& s : e.channels) {
            s = decode_channel_state(q);
            q += kChannelStateSize;
        }
    }
    out.follow_up = sf_get_i64(q);
    return true;
}

size_t trigger_index_payload_size(size_t entries) { return 8 + 8 + 4 + entries * kTriggerEventEntrySize + 8; }
static_assert(kRawHeaderSize + 20 + 500 * kTriggerEventEntrySize + 8 == 10041);

std::vector<uint8_t> encode_trigger_index_payload(const TriggerEventBlock& b) {
    std::vector<uint8_t> out(trigger_index_payload_size(b.entries.size()));
    uint8_t* p = out.data();
    sf_put_i64(p, b.prev);
    sf_put_i64(p + kTriggerBlockNextOffset, b.next);
    sf_put_i32(p + 16, int32_t(b.entries.size()));
    p += 20;
    for (const auto& e : b.entries) {
        sf_put_i64(p, e.time);
        sf_put_i64(p + 8, e.position);
        sf_put_i32(p + 16, e.trigger);
        p += kTriggerEventEntrySize;
    }
    sf_put_i64(p, b.follow_up);
    return out;
}

bool decode_trigger_index_payload(const uint8_t* p, size_t size, TriggerEventBlock& out) {
    out = {};
    if (size < 20) return false;
    const int32_t n = sf_get_i32(p + 16);
    if (n < 1 || n > kTriggerEventsPerBlock) return false;
    if (size != trigger_index_payload_size(size_t(n))) return false;
    out.prev = sf_get_i64(p);
    out.next = sf_get_i64(p + kTriggerBlockNextOffset);
    const uint8_t* q = p + 20;
    out.entries.resize(size_t(n));
    for (auto& e : out.entries) {
        e.time = sf_get_i64(q);
        e.position = sf_get_i64(q + 8);
        e.trigger = sf_get_i32(q + 16);
        q += kTriggerEventEntrySize;
    }
    out.follow_up = sf_get_i64(q);
    return true;
}

size_t block_index_payload_size(size_t entries) { return 8 + 8 + 2 + entries * 8; }
static_assert(kRawHeaderSize + 18 + 500 * 8 == 4031);

std::vector<uint8_t> encode_block_index_payload(const BlockIndexBlock& b) {
    std::vector<uint8_t> out(block_index_payload_size(b.positions.size()));
    uint8_t* p = out.data();
    sf_put_i64(p, b.prev);
    sf_put_i64(p + kBlockIndexNextOffset, b.next);
    sf_put_u16(p + 16, uint16_t(b.positions.size()));
    p += 18;
    for (int64_t pos : b.positions) {
        sf_put_i64(p, pos);
        p += 8;
    }
    return out;
}

bool decode_block_index_payload(const uint8_t* p, size_t size, BlockIndexBlock& out) {
    out = {};
    if (size < 18) return false;
    const uint16_t n = sf_get_u16(p + 16);
    if (n < 1 || n > kBlockIndexEntriesPerBlock) return false;
    if (size != block_index_payload_size(n)) return false;
    out.prev = sf_get_i64(p);
    out.next = sf_get_i64(p + kBlockIndexNextOffset);
    out.positions.resize(n);
    for (size_t i = 0; i < n; ++i) out.positions[i] = sf_get_i64(p + 18 + 8 * i);
    return true;
}

std::vector<uint8_t> encode_channel_list(const std::vector<ChannelListEntry>& list) {
    std::vector<uint8_t> out(list.size() * kChannelListEntrySize);
    uint8_t* p = out.data();
    for (const auto& e : list) {
        p[0] = e.channel;
        sf_put_i32(p + 1, e.count);
        p += kChannelListEntrySize;
    }
    return out;
}

bool decode_channel_list(const uint8_t* p, size_t size, std::vector<ChannelListEntry>& out) {
    out.clear();
    if (size % kChannelListEntrySize != 0 || size / kChannelListEntrySize > size_t(kMaxChannels)) return false;
    for (size_t i = 0; i < size; i += kChannelListEntrySize) {
        ChannelListEntry e{p[i], sf_get_i32(p + i + 1)};
        if (e.channel >= kFileLevelChannel || e.count < 0) return false;
        out.push_back(e);
    }
    return true;
}

std::vector<uint8_t> encode_position_list(const std::vector<int64_t>& positions) {
    std::vector<uint8_t> out(positions.size() * 8);
    for (size_t i = 0; i < positions.size(); ++i) sf_put_i64(out.data() + 8 * i, positions[i]);
    return out;
}

bool decode_position_list(const uint8_t* p, size_t size, std::vector<int64_t>& out) {
    out.clear();
    if (size % 8 != 0 || size / 8 > size_t(kMaxTimeIndexBlocks)) return false;
    out.resize(size / 8);
    for (size_t i = 0; i < out.size(); ++i) out[i] = sf_get_i64(p + 8 * i);
    return true;
}

// ---- directory -------------------------------------------------------------------------

void encode_directory(const SignalFileDirectory& d, uint8_t out[kSignalFileDirectorySize]) {
    using namespace dir_offset;
    std::memset(out, 0, kSignalFileDirectorySize);
    sf_put_u32(out + kDataStart, d.data_start);
    sf_put_u32(out + kConfigLength, d.config_length);
    sf_put_i64(out + kConfigPos, d.config_pos);
    sf_put_u32(out + kDriverConfigLength, d.driver_config_length);
    sf_put_i64(out + kDriverConfigPos, d.driver_config_pos);
    sf_put_u32(out + kTimeIndexListLength, d.time_index_list_length);
    sf_put_i64(out + kTimeIndexListPos, d.time_index_list_pos);
    sf_put_i64(out + kFirstTriggerBlock, d.first_trigger_block);
    sf_put_i64(out + kTriggerEventCount, d.trigger_event_count);
    for (int c = 0; c < kMaxChannels; ++c) sf_put_i64(out + kBlockIndex + 8 * size_t(c), d.block_index[size_t(c)]);
    sf_put_u32(out + dir_offset::kChannelCount, d.channel_count);
    sf_put_i64(out + kChannelListPos, d.channel_list_pos);
    sf_put_i64(out + kStartTime, d.start_time);
    sf_put_i64(out + kEndTime, d.end_time);
    for (size_t i = 0; i < 7; ++i) sf_put_u16(out + kStartDate + 2 * i, d.start_date[i]);
    sf_put_u32(out + kVersion, d.version);
    sf_put_u32(out + kDirectoryLength, d.directory_length);
    sf_put_u32(out + kMagic, d.magic);
}

SignalFileDirectory decode_directory(const uint8_t in[kSignalFileDirectorySize]) {
    using namespace dir_offset;
    SignalFileDirectory d;
    d.data_start = sf_get_u32(in + kDataStart);
    d.config_length = sf_get_u32(in + kConfigLength);
    d.config_pos = sf_get_i64(in + kConfigPos);
    d.driver_config_length = sf_get_u32(in + kDriverConfigLength);
    d.driver_config_pos = sf_get_i64(in + kDriverConfigPos);
    d.time_index_list_length = sf_get_u32(in + kTimeIndexListLength);
    d.time_index_list_pos = sf_get_i64(in + kTimeIndexListPos);
    d.first_trigger_block = sf_get_i64(in + kFirstTriggerBlock);
    d.trigger_event_count = sf_get_i64(in + kTriggerEventCount);
    for (int c = 0; c < kMaxChannels; ++c) d.block_index[size_t(c)] = sf_get_i64(in + kBlockIndex + 8 * size_t(c));
    d.channel_count = sf_get_u32(in + dir_offset::kChannelCount);
    d.channel_list_pos = sf_get_i64(in + kChannelListPos);
    d.start_time = sf_get_i64(in + kStartTime);
    d.end_time = sf_get_i64(in + kEndTime);
    for (size_t i = 0; i < 7; ++i) d.start_date[i] = sf_get_u16(in + kStartDate + 2 * i);
    d.version = sf_get_u32(in + kVersion);
    d.directory_length = sf_get_u32(in + kDirectoryLength);
    d.magic = sf_get_u32(in + kMagic);
    return d;
}

SignalFileTrailer decode_trailer(const uint8_t in[kSignalFileTrailerSize]) {
    return {sf_get_u32(in), sf_get_u32(in + 4), sf_get_u32(in + 8)};
}

}  // namespace korvex::core
