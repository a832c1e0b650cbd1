#include "core/signal_files/signal_file_reader.h"

#include <algorithm>
#include <cerrno>

namespace korvex::core {

const char* sf_result_text(SfResult r) {
    switch (r) {
        case SfResult::kOk: return "ok";
        case SfResult::kNotFound: return "file not found";
        case SfResult::kIoError: return "read error";
        case SfResult::kNotSignalFile: return "not a signal file (no trailer)";
        case SfResult::kOldMagic: return "signal file of an older kind";
        case SfResult::kBadVersion: return "unsupported signal-file version";
        case SfResult::kBadDirectoryLength: return "directory length is not 1198";
        case SfResult::kBadDirectory: return "directory points outside the file";
        case SfResult::kBadRecord: return "damaged record";
        case SfResult::kWrongRecordType: return "unexpected record type";
        case SfResult::kBadPayload: return "damaged index or list";
        case SfResult::kBrokenChain: return "damaged index chain";
    }
    return "unknown error";
}

TrailerKind probe_trailer(const platform::File& f, SignalFileTrailer* out) {
    const int64_t size = f.size();
    if (size < int64_t(kSignalFileTrailerSize)) return TrailerKind::kMissing;
    uint8_t buf[kSignalFileTrailerSize];
    if (f.pread(buf, sizeof buf, size - int64_t(sizeof buf)) != sizeof buf) return TrailerKind::kMissing;
    const SignalFileTrailer t = decode_trailer(buf);
    if (out) *out = t;
    if (t.magic == kSignalFileMagic) return TrailerKind::kCurrent;
    if (t.magic == kSignalFileOldMagic) return TrailerKind::kOld;
    return TrailerKind::kNone;
}

SfResult read_encoded_record(const platform::File& f, int64_t limit, int64_t pos, SignalRecord& out,
                             bool with_payload) {
    if (pos < kSignalFileDataStart || pos >= limit) return SfResult::kBadRecord;
    uint8_t buf[kMaxEncodedHeaderSize];
    const size_t want = size_t(std::min<int64_t>(int64_t(sizeof buf), limit - pos));
    if (f.pread(buf, want, pos) != want) return SfResult::kIoError;
    DecodedHeader d;
    if (decode_record_header(buf, want, d) != HeaderDecode::kOk) return SfResult::kBadRecord;
    if (pos + int64_t(d.header_size) + d.header.length > limit) return SfResult::kBadRecord;
    out.position = pos;
    out.header_size = d.header_size;
    out.header = d.header;
    out.payload.clear();
    if (with_payload && d.header.length > 0) {
        out.payload.resize(d.header.length);
        if (f.pread(out.payload.data(), d.header.length, pos + int64_t(d.header_size)) != d.header.length)
            return SfResult::kIoError;
    }
    return SfResult::kOk;
}

SfResult read_raw_record(const platform::File& f, int64_t limit, int64_t pos, uint8_t type,
                         uint32_t expected_length, std::vector<uint8_t>& payload) {
    payload.clear();
    if (pos < kSignalFileDataStart || pos > limit - int64_t(kRawHeaderSize)) return SfResult::kBadRecord;
    uint8_t buf[kRawHeaderSize];
    if (f.pread(buf, sizeof buf, pos) != sizeof buf) return SfResult::kIoError;
    const RecordHeader h = decode_raw_header(buf);
    if (h.type != type) return SfResult::kWrongRecordType;
    if (h.length != 0 || (uint64_t(h.time) >> 32) != 0) return SfResult::kBadRecord;
    const uint32_t length = uint32_t(h.time);
    if (length != expected_length) return SfResult::kBadPayload;
    if (pos + int64_t(kRawHeaderSize) + int64_t(length) > limit) return SfResult::kBadRecord;
    payload.resize(length);
    if (length > 0 && f.pread(payload.data(), length, pos + int64_t(kRawHeaderSize)) != length)
        return SfResult::kIoError;
    return SfResult::kOk;
}

SfResult read_directory_at_end(const platform::File& f, SignalFileDirectory& out) {
    const int64_t size = f.size();
    if (size < 0) return SfResult::kIoError;
    SignalFileTrailer t;
    switch (probe_trailer(f, &t)) {
        case TrailerKind::kMissing:
        case TrailerKind::kNone: return SfResult::kNotSignalFile;
        case TrailerKind::kOld: return SfResult::kOldMagic;
        case TrailerKind::kCurrent: break;
    }
    if (t.directory_length != kSignalFileDirectorySize) return SfResult::kBadDirectoryLength;
    if (major_version(t.version) != kSignalFileMajorVersion || minor_version(t.version) != 0)
        return SfResult::kBadVersion;
    if (size < kSignalFileDataStart + int64_t(kSignalFileDirectorySize)) return SfResult::kBadDirectory;
    uint8_t buf[kSignalFileDirectorySize];
    if (f.pread(buf, sizeof buf, size - int64_t(sizeof buf)) != sizeof buf) return SfResult::kIoError;
    out = decode_directory(buf);
    return SfResult::kOk;
}

namespace {

bool inside(int64_t pos, int64_t limit) { return pos >= kSignalFileDataStart && pos < limit; }
bool zero_or_inside(int64_t pos, int64_t limit) { return pos == 0 || inside(pos, limit); }

SfResult check_directory(const SignalFileDirectory& d, int64_t limit) {
    if (d.data_start != kSignalFileDataStart) return SfResult::kBadDirectory;
    if (!inside(d.config_pos, limit) || !inside(d.driver_config_pos, limit)) return SfResult::kBadDirectory;
    if (!inside(d.time_index_list_pos, limit) || !inside(d.channel_list_pos, limit))
        return SfResult::kBadDirectory;
    if (d.time_index_list_length % 8 != 0 || d.time_index_list_length / 8 > uint32_t(kMaxTimeIndexBlocks))
        return SfResult::kBadDirectory;
    if (d.channel_count >= uint32_t(kFileLevelChannel)) return SfResult::kBadDirectory;
    if (!zero_or_inside(d.first_trigger_block, limit) || d.trigger_event_count < 0) return SfResult::kBadDirectory;
    for (int64_t p : d.block_index)
        if (!zero_or_inside(p, limit)) return SfResult::kBadDirectory;
    return SfResult::kOk;
}

}  // namespace

SfResult SignalFileReader::open(const std::string& path) {
    file_.close();
    if (!file_.open(path, platform::File::kRead))
        return file_.errno_value() == ENOENT ? SfResult::kNotFound : SfResult::kIoError;
    size_ = file_.size();
    SfResult r = size_ < 0 ? SfResult::kIoError : read_directory_at_end(file_, dir_);
    if (r == SfResult::kOk) r = check_directory(dir_, records_end());
    if (r != SfResult::kOk) file_.close();
    return r;
}

SfResult SignalFileReader::read_record(int64_t pos, SignalRecord& out, bool with_payload) const {
    return read_encoded_record(file_, records_end(), pos, out, with_payload);
}

SfResult SignalFileReader::read_comment(std::string& comment) const {
    uint8_t area[kSignalFileDataStart];
    if (file_.pread(area, sizeof area, 0) != sizeof area) return SfResult::kIoError;
    return parse_file_comment(area, sizeof area, comment) ? SfResult::kOk : SfResult::kBadRecord;
}

SfResult SignalFileReader::read_channel_list(std::vector<ChannelListEntry>& out) const {
    out.clear();
    SignalRecord rec;
    SfResult r = read_record(dir_.channel_list_pos, rec);
    if (r != SfResult::kOk) return r;
    if (rec.header.type != kRecChannelList || rec.header.channel != kFileLevelChannel)
        return SfResult::kWrongRecordType;
    if (rec.payload.size() != dir_.channel_count * kChannelListEntrySize) return SfResult::kBadPayload;
    return decode_channel_list(rec.payload.data(), rec.payload.size(), out) ? SfResult::kOk : SfResult::kBadPayload;
}

SfResult SignalFileReader::read_time_index_list(std::vector<int64_t>& out) const {
    out.clear();
    std::vector<uint8_t> payload;
    SfResult r = read_raw_record(file_, records_end(), dir_.time_index_list_pos, kRecTimeIndexList,
                                 dir_.time_index_list_length, payload);
    if (r != SfResult::kOk) return r;
    if (!decode_position_list(payload.data(), payload.size(), out)) return SfResult::kBadPayload;
    for (int64_t p : out)
        if (!inside(p, records_end())) return SfResult::kBadPayload;
    return SfResult::kOk;
}

SfResult SignalFileReader::read_time_index_payload(int64_t pos, size_t channels, std::vector<uint8_t>& payload) const {
    const int64_t limit = records_end();
    if (pos < kSignalFileDataStart || pos >= limit) return SfResult::kBadRecord;
    // Head and entries in one read, as much as the longest block takes: a
    // drawing pass loads hundreds of blocks, each a read of its own.
    const size_t most =
        kMaxEncodedHeaderSize + time_index_payload_size(kTimeIndexEntriesPerBlock, std::min(channels, size_t(kMaxChannels)));
    const size_t want = size_t(std::min<int64_t>(int64_t(most), limit - pos));
    payload.resize(want);
    if (file_.pread(payload.data(), want, pos) != want) return SfResult::kIoError;
    DecodedHeader d;
    if (decode_record_header(payload.data(), want, d) != HeaderDecode::kOk) return SfResult::kBadRecord;
    if (pos + int64_t(d.header_size) + d.header.length > limit) return SfResult::kBadRecord;
    if (d.header.type != kRecTimeIndex) return SfResult::kWrongRecordType;
    // Longer than any block: not one.
    if (d.header_size + size_t(d.header.length) > want ||
        !time_index_payload_fits(d.header.length < 4 ? 0 : sf_get_i32(payload.data() + d.header_size), d.header.length,
                                 channels))
        return SfResult::kBadPayload;
    payload.erase(payload.begin(), payload.begin() + long(d.header_size));
    payload.resize(d.header.length);
    return SfResult::kOk;
}

SfResult SignalFileReader::read_time_index_block(int64_t pos, size_t channels, TimeIndexBlock& out) const {
    thread_local std::vector<uint8_t> payload;
    const SfResult r = read_time_index_payload(pos, channels, payload);
    if (r != SfResult::kOk) return r;
    return decode_time_index_payload(payload.data(), payload.size(), channels, out) ? SfResult::kOk
                                                                                   : SfResult::kBadPayload;
}

SfResult SignalFileReader::read_time_index_first_time(int64_t pos, size_t channels, int64_t& time) const {
    const int64_t limit = records_end();
    if (pos < kSignalFileDataStart || pos >= limit) return SfResult::kBadRecord;
    uint8_t buf[kMaxEncodedHeaderSize + 12];
    const size_t want = size_t(std::min<int64_t>(int64_t(sizeof buf), limit - pos));
    if (file_.pread(buf, want, pos) != want) return SfResult::kIoError;
    DecodedHeader d;
    if (decode_record_header(buf, want, d) != HeaderDecode::kOk) return SfResult::kBadRecord;
    if (d.header.type != kRecTimeIndex) return SfResult::kWrongRecordType;
    if (pos + int64_t(d.header_size) + d.header.length > limit) return SfResult::kBadRecord;
    if (d.header_size + 12 > want) return SfResult::kBadPayload;
    // The whole block's checks, so that both agree on every block.
    if (!time_index_payload_fits(sf_get_i32(buf + d.header_size), d.header.length, channels))
        return SfResult::kBadPayload;
    time = sf_get_i64(buf + d.header_size + 4);
    return SfResult::kOk;
}

SfResult SignalFileReader::read_trigger_block(int64_t pos, TriggerEventBlock& out) const {
    SignalRecord rec;
    SfResult r = read_record(pos, rec);
    if (r != SfResult::kOk) return r;
    if (rec.header.type != kRecTriggerIndex) return SfResult::kWrongRecordType;
    return decode_trigger_index_payload(rec.payload.data(), rec.payload.size(), out) ? SfResult::kOk
                                                                                     : SfResult::kBadPayload;
}

SfResult SignalFileReader::read_block_index_block(int64_t pos, BlockIndexBlock& out) const {
    SignalRecord rec;
    SfResult r = read_record(pos, rec);
    if (r != SfResult::kOk) return r;
    if (rec.header.type != kRecBlockIndex) return SfResult::kWrongRecordType;
    return decode_block_index_payload(rec.payload.data(), rec.payload.size(), out) ? SfResult::kOk
                                                                                   : SfResult::kBadPayload;
}

// Forward chains: blocks are written in file order, so a sound chain has
// strictly rising positions. Demanding that ends every walk.
SfResult SignalFileReader::read_trigger_events(std::vector<TriggerEventEntry>& out) const {
    out.clear();
    int64_t pos = dir_.first_trigger_block;
    bool first = true;
    int64_t prev = 0;
    while (pos != 0) {
        TriggerEventBlock b;
        SfResult r = read_trigger_block(pos, b);
        if (r != SfResult::kOk) return r;
        if (b.prev != (first ? 0 : prev)) return SfResult::kBrokenChain;
        out.insert(out.end(), b.entries.begin(), b.entries.end());
        if (b.next != 0 && b.next <= pos) return SfResult::kBrokenChain;
        first = false;
        prev = pos;
        pos = b.next;
    }
    return SfResult::kOk;
}

SfResult SignalFileReader::read_block_index(int channel, std::vector<int64_t>& out) const {
    out.clear();
    if (channel < 0 || channel >= kMaxChannels) return SfResult::kBadPayload;
    int64_t pos = dir_.block_index[size_t(channel)];
    bool first = true;
    int64_t prev = 0;
    while (pos != 0) {
        BlockIndexBlock b;
        SfResult r = read_block_index_block(pos, b);
        if (r != SfResult::kOk) return r;
        if (b.prev != (first ? 0 : prev)) return SfResult::kBrokenChain;
        out.insert(out.end(), b.positions.begin(), b.positions.end());
        if (b.next != 0 && b.next <= pos) return SfResult::kBrokenChain;
        first = false;
        prev = pos;
        pos = b.next;
    }
    return SfResult::kOk;
}

SfResult SignalFileReader::read_config_chunk(std::vector<uint8_t>& out) const {
    return read_raw_record(file_, records_end(), dir_.config_pos, kRecConfigChunk, dir_.config_length, out);
}

SfResult SignalFileReader::read_driver_config(std::vector<uint8_t>& out) const {
    return read_raw_record(file_, records_end(), dir_.driver_config_pos, kRecDriverConfig,
                           dir_.driver_config_length, out);
}

}  // namespace korvex::core
