#include "core/signal_files/signal_file_recovery.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <strings.h>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/signal_files/signal_file_writer.h"

namespace korvex::core {

namespace fs = std::filesystem;

// ---- the index view -------------------------------------------------------------------------

void FileIndexView::reset(const std::string& file, const std::vector<int>& channels) {
    *this = FileIndexView{};
    path = file;
    for (int c : channels)
        if (c >= 0 && c < kFileLevelChannel && std::find(active.begin(), active.end(), c) == active.end())
            active.push_back(c);
    for (int c : active) highest = std::max(highest, c);
}

void FileIndexView::add_time_index_entry(int64_t time, int64_t position) {
    std::vector<uint8_t> e(time_index_entry_size(active.size()));
    sf_put_i64(e.data(), time);
    sf_put_i64(e.data() + 8, position);
    uint8_t* p = e.data() + kTimeIndexEntryFixedSize;
    for (int c : active) {
        encode_channel_state(states[size_t(c)], p);
        p += kChannelStateSize;
    }
    ti_pending.push_back(std::move(e));
}

void FileIndexView::account(const RecordHeader& h, int32_t trigger, int64_t position) {
    channel_state_account(states[h.channel], h.type, position);
    if (!noted && notes_start(h.type)) {
        noted = true;
        start_time = h.time;
    }
    last_data_pos = position;
    end_time = h.time;
    if (h.type == kRecTriggerEvent) {
        trg_pending.push_back({h.time, position, trigger});
        ++trg_count;
    }
    if (h.type == kRecScanBlock) {
        blk[h.channel].pending.push_back(position);
        ++blk[h.channel].total;
    }
    last_indexed = (records & 127) == 0;
    if (last_indexed) add_time_index_entry(h.time, position);
    ++records;
    ++counts[h.channel];
}

void FileIndexView::index_block(const RecordHeader& h, const std::vector<uint8_t>& payload, int64_t position) {
    if (payload.size() < 4) return;
    if (h.type == kRecTimeIndex) {
        const size_t n = std::min<size_t>(sf_get_u32(payload.data()), ti_pending.size());
        ti_pending.erase(ti_pending.begin(), ti_pending.begin() + std::ptrdiff_t(n));
        ti_list.push_back(position);
    } else if (h.type == kRecTriggerIndex) {
        TriggerEventBlock b;
        if (!decode_trigger_index_payload(payload.data(), payload.size(), b)) return;
        const size_t n = std::min(b.entries.size(), trg_pending.size());
        trg_pending.erase(trg_pending.begin(), trg_pending.begin() + std::ptrdiff_t(n));
        trg_prev = position;
    } else if (h.type == kRecBlockIndex && h.channel < kFileLevelChannel) {
        BlockIndexBlock b;
        if (!decode_block_index_payload(payload.data(), payload.size(), b)) return;
        PendingBlockIndex& k = blk[h.channel];
        const size_t n = std::min(b.positions.size(), k.pending.size());
        k.pending.erase(k.pending.begin(), k.pending.begin() + std::ptrdiff_t(n));
        k.prev = position;
    }
}

bool FileIndexView::catch_up(const platform::File& f, int64_t limit) {
    while (limit - scanned >= int64_t(kMinEncodedHeaderSize)) {
        SignalRecord rec;
        if (read_encoded_record(f, limit, scanned, rec) != SfResult::kOk) return false;
        const RecordHeader& h = rec.header;
        if (is_data_area_type(h.type) && h.channel < kFileLevelChannel) {
            const int32_t trigger =
                h.type == kRecTriggerEvent && rec.payload.size() >= 4 ? sf_get_i32(rec.payload.data()) : 0;
            account(h, trigger, scanned);
        } else if (h.type == kRecTimeIndex || h.type == kRecTriggerIndex || h.type == kRecBlockIndex) {
            index_block(h, rec.payload, scanned);
        } else {
            return false;
        }
        scanned = rec.next();
    }
    return scanned == limit;
}

// ---- closing records ------------------------------------------------------------------------

namespace {

struct ClosingBuilder {
    int64_t base;  // logical position of out[0]
    std::vector<uint8_t> out;

    int64_t encoded(uint8_t type, uint8_t channel, int64_t time, const std::vector<uint8_t>& payload) {
        const int64_t p = base + int64_t(out.size());
        uint8_t head[kMaxEncodedHeaderSize];
        const size_t hs = encode_record_header(time, uint16_t(payload.size()), type, channel, head);
        out.insert(out.end(), head, head + hs);
        out.insert(out.end(), payload.begin(), payload.end());
        return p;
    }
    int64_t raw(uint8_t type, const std::vector<uint8_t>& payload) {
        const int64_t p = base + int64_t(out.size());
        uint8_t head[kRawHeaderSize];
        encode_raw_closing_header(type, uint32_t(payload.size()), head);
        out.insert(out.end(), head, head + sizeof head);
        out.insert(out.end(), payload.begin(), payload.end());
        return p;
    }
};

// Entries left pending go out in full blocks: a file cut between a record
// and the block its entry completed still gets blocks of the allowed size.
void close_time_index(ClosingBuilder& b, FileIndexView& v, int64_t end) {
    size_t i = 0;
    while (i < v.ti_pending.size()) {
        const size_t n = std::min<size_t>(kTimeIndexEntriesPerBlock, v.ti_pending.size() - i);
        const bool last = i + n == v.ti_pending.size();
        const int64_t follow = last ? -1 : sf_get_i64(v.ti_pending[i + n].data());
        std::vector<uint8_t> p(4);
        sf_put_u32(p.data(), uint32_t(n));
        for (size_t k = i; k < i + n; ++k) p.insert(p.end(), v.ti_pending[k].begin(), v.ti_pending[k].end());
        uint8_t f[8];
        sf_put_i64(f, follow);
        p.insert(p.end(), f, f + 8);
        v.ti_list.push_back(b.encoded(kRecTimeIndex, kFileLevelChannel, last ? end : follow, p));
        i += n;
    }
}

void close_trigger_index(ClosingBuilder& b, FileIndexView& v, int64_t end) {
    for (size_t i = 0; i < v.trg_pending.size();) {
        const size_t n = std::min<size_t>(kTriggerEventsPerBlock, v.trg_pending.size() - i);
        const bool last = i + n == v.trg_pending.size();
        TriggerEventBlock t;
        t.prev = v.trg_prev;
        t.entries.assign(v.trg_pending.begin() + std::ptrdiff_t(i), v.trg_pending.begin() + std::ptrdiff_t(i + n));
        t.follow_up = last ? -1 : v.trg_pending[i + n].time;
        v.trg_prev = b.encoded(kRecTriggerIndex, kFileLevelChannel, last ? end : t.follow_up,
                               encode_trigger_index_payload(t));
        i += n;
    }
}

void close_block_index(ClosingBuilder& b, PendingBlockIndex& k, int channel, int64_t end) {
    for (size_t i = 0; i < k.pending.size();) {
        const size_t n = std::min<size_t>(kBlockIndexEntriesPerBlock, k.pending.size() - i);
        BlockIndexBlock bi;
        bi.prev = k.prev;
        bi.positions.assign(k.pending.begin() + std::ptrdiff_t(i), k.pending.begin() + std::ptrdiff_t(i + n));
        k.prev = b.encoded(kRecBlockIndex, uint8_t(channel), end, encode_block_index_payload(bi));
        i += n;
    }
}

bool counts_records(const ClosingInputs& in, int channel) {
    const int status = in.cycle_status ? in.cycle_status(channel) : 255;
    return status == 255 || status == 224 || status == 240;
}

}  // namespace

BuiltClosing build_closing(FileIndexView v, int64_t at, int64_t stream_base, const ClosingInputs& in,
                           const int64_t* end_time) {
    ClosingBuilder b{at, {}};
    if (end_time) {
        for (int c : v.active) {
            RecordHeader h;
            h.time = *end_time;
            h.channel = uint8_t(c);
            h.type = kRecEndOfChannel;
            v.account(h, 0, b.encoded(kRecEndOfChannel, uint8_t(c), *end_time, {}));
        }
    }
    BuiltClosing out;
    SignalFileDirectory& dir = out.dir;
    dir.start_time = v.start_time;
    dir.end_time = v.end_time;
    const int64_t end = v.end_time;
    if (v.records > 0 && !v.last_indexed) v.add_time_index_entry(end, v.last_data_pos);
    close_time_index(b, v, end);
    close_trigger_index(b, v, end);
    dir.first_trigger_block = v.trg_prev;
    dir.trigger_event_count = v.trg_count;
    for (int c = 0; c <= v.highest; ++c) {
        close_block_index(b, v.blk[size_t(c)], c, end);
        dir.block_index[size_t(c)] = v.blk[size_t(c)].prev;
    }
    std::vector<ChannelListEntry> list;
    for (int c : v.active)
        list.push_back({uint8_t(c), int32_t(counts_records(in, c) ? v.counts[size_t(c)] : v.blk[size_t(c)].total)});
    dir.channel_list_pos = b.encoded(kRecChannelList, kFileLevelChannel, end, encode_channel_list(list));
    dir.channel_count = uint32_t(list.size());
    dir.time_index_list_length = uint32_t(8 * v.ti_list.size());
    dir.time_index_list_pos = b.raw(kRecTimeIndexList, encode_position_list(v.ti_list));
    dir.config_pos = b.raw(kRecConfigChunk, in.chunk) - stream_base;
    dir.config_length = uint32_t(in.chunk.size());
    dir.driver_config_pos = b.raw(kRecDriverConfig, in.drivers) - stream_base;
    dir.driver_config_length = uint32_t(in.drivers.size());
    dir.start_date = in.start_date;
    out.records = std::move(b.out);
    return out;
}

int64_t reserve_region_end(int64_t bytes) { return (bytes + 4095) / 4096 * 4096; }

// ---- the reserve's head ---------------------------------------------------------------------

std::vector<uint8_t> build_reserve_head(const std::vector<int>& channels, const ClosingInputs& in) {
    ClosingBuilder b{0, {}};
    std::vector<ChannelListEntry> list;
    for (int c : channels) list.push_back({uint8_t(c), counts_records(in, c) ? 0 : 1});
    SignalFileDirectory dir;
    dir.channel_list_pos = b.encoded(kRecChannelList, kFileLevelChannel, 0, encode_channel_list(list));
    dir.channel_count = uint32_t(list.size());
    dir.time_index_list_pos = b.raw(kRecTimeIndexList, {});
    dir.config_pos = b.raw(kRecConfigChunk, in.chunk);
    dir.config_length = uint32_t(in.chunk.size());
    dir.driver_config_pos = b.raw(kRecDriverConfig, in.drivers);
    dir.driver_config_length = uint32_t(in.drivers.size());
    dir.start_date = in.start_date;
    uint8_t d[kSignalFileDirectorySize];
    encode_directory(dir, d);
    b.out.insert(b.out.end(), d, d + sizeof d);
    return std::move(b.out);
}

namespace {

// The encoded record header at `at`, not bound to the data start (the
// reserve's own offsets begin at 0). Next record's offset, or -1.
int64_t encoded_at(const platform::File& f, int64_t size, int64_t at, RecordHeader& h) {
    uint8_t buf[kMaxEncodedHeaderSize];
    if (at < 0 || size - at < int64_t(kMinEncodedHeaderSize)) return -1;
    const size_t want = size_t(std::min<int64_t>(int64_t(sizeof buf), size - at));
    DecodedHeader d;
    if (f.pread(buf, want, at) != want || decode_record_header(buf, want, d) != HeaderDecode::kOk) return -1;
    const int64_t next = at + int64_t(d.header_size) + d.header.length;
    if (next > size) return -1;
    h = d.header;
    return next;
}

// A raw closing record of `type` at `at`: the offset behind it, or -1.
int64_t raw_at(const platform::File& f, int64_t size, int64_t at, uint8_t type) {
    uint8_t buf[kRawHeaderSize];
    if (at < 0 || size - at < int64_t(kRawHeaderSize) || f.pread(buf, sizeof buf, at) != sizeof buf) return -1;
    const RecordHeader h = decode_raw_header(buf);
    if (h.type != type || h.length != 0 || h.channel != kFileLevelChannel || (uint64_t(h.time) >> 32) != 0)
        return -1;
    const int64_t next = at + int64_t(kRawHeaderSize) + int64_t(uint32_t(h.time));
    return next <= size ? next : -1;
}

bool read_bytes(const platform::File& f, int64_t at, size_t n, std::vector<uint8_t>& out) {
    out.resize(n);
    return n == 0 || f.pread(out.data(), n, at) == n;
}

}  // namespace

int64_t closing_structure_end(const platform::File& f, int64_t at) {
    const int64_t size = f.size();
    RecordHeader h;
    int64_t p = at;
    for (;;) {
        const int64_t next = encoded_at(f, size, p, h);
        if (next < 0) return -1;
        p = next;
        if (h.type == kRecChannelList && h.channel == kFileLevelChannel) break;
        const bool index = (h.type == kRecTimeIndex || h.type == kRecTriggerIndex) && h.channel == kFileLevelChannel;
        const bool ended = h.type == kRecEndOfChannel && h.channel < kFileLevelChannel;
        if (!index && !ended && !(h.type == kRecBlockIndex && h.channel < kFileLevelChannel)) return -1;
    }
    for (uint8_t type : {kRecTimeIndexList, kRecConfigChunk, kRecDriverConfig})
        if ((p = raw_at(f, size, p, type)) < 0) return -1;
    if (size - p < int64_t(kSignalFileDirectorySize)) return -1;
    uint8_t d[kSignalFileDirectorySize];
    if (f.pread(d, sizeof d, p) != sizeof d) return -1;
    const SignalFileDirectory dir = decode_directory(d);
    if (!is_known_magic(dir.magic) || dir.directory_length != kSignalFileDirectorySize) return -1;
    return p + int64_t(kSignalFileDirectorySize);
}

bool read_reserve_head(const platform::File& reserve, ReserveHead& out) {
    out = ReserveHead{};
    const int64_t end = closing_structure_end(reserve, 0);
    if (end < 0) return false;
    uint8_t d[kSignalFileDirectorySize];
    if (reserve.pread(d, sizeof d, end - int64_t(sizeof d)) != sizeof d) return false;
    const SignalFileDirectory dir = decode_directory(d);
    RecordHeader h;
    const int64_t size = reserve.size();
    const int64_t list_end = encoded_at(reserve, size, 0, h);
    // Only a head starts with the channel list; a closing behind records
    // starts with end-of-channel or index records.
    if (dir.channel_list_pos != 0 || list_end < 0 || h.type != kRecChannelList || h.length != dir.channel_count * 5)
        return false;
    std::vector<uint8_t> list;
    std::vector<ChannelListEntry> channels;
    if (!read_bytes(reserve, list_end - h.length, h.length, list) ||
        !decode_channel_list(list.data(), list.size(), channels))
        return false;
    if (dir.config_pos < 0 || dir.config_pos > size || dir.driver_config_pos < 0 || dir.driver_config_pos > size)
        return false;
    if (raw_at(reserve, size, dir.config_pos, kRecConfigChunk) != dir.config_pos + 13 + int64_t(dir.config_length) ||
        raw_at(reserve, size, dir.driver_config_pos, kRecDriverConfig) !=
            dir.driver_config_pos + 13 + int64_t(dir.driver_config_length))
        return false;
    if (!read_bytes(reserve, dir.config_pos + 13, dir.config_length, out.inputs.chunk) ||
        !read_bytes(reserve, dir.driver_config_pos + 13, dir.driver_config_length, out.inputs.drivers))
        return false;
    std::array<bool, kMaxChannels> by_blocks{};
    for (const ChannelListEntry& c : channels) {
        if (c.channel >= kFileLevelChannel) return false;
        out.channels.push_back(c.channel);
        by_blocks[c.channel] = c.count != 0;
    }
    out.inputs.cycle_status = [by_blocks](int c) { return c >= 0 && c < kMaxChannels && by_blocks[size_t(c)] ? 0 : 255; };
    out.inputs.start_date = dir.start_date;
    out.size = end;
    return true;
}

// ---- checking a finished file ---------------------------------------------------------------

SfResult signal_file_check(const std::string& path) {
    SignalFileReader r;
    SfResult res = r.open(path);
    std::vector<uint8_t> bytes;
    if (res == SfResult::kOk) res = r.read_config_chunk(bytes);
    if (res == SfResult::kOk) res = r.read_driver_config(bytes);
    std::vector<ChannelListEntry> channels;
    if (res == SfResult::kOk) res = r.read_channel_list(channels);
    std::vector<int64_t> list;
    if (res == SfResult::kOk) res = r.read_time_index_list(list);
    TimeIndexBlock b;  // one for all blocks: its entries' storage is reused
    for (size_t i = 0; res == SfResult::kOk && i < list.size(); ++i) {
        res = r.read_time_index_block(list[i], channels.size(), b);
        if (res == SfResult::kOk && (b.follow_up == -1) != (i + 1 == list.size())) res = SfResult::kBadPayload;
    }
    std::vector<TriggerEventEntry> events;
    if (res == SfResult::kOk) res = r.read_trigger_events(events);
    if (res == SfResult::kOk && int64_t(events.size()) != r.directory().trigger_event_count) res = SfResult::kBadPayload;
    for (int c = 0; res == SfResult::kOk && c < kFileLevelChannel; ++c) res = r.read_block_index(c, list);
    return res;
}

// ---- repair ---------------------------------------------------------------------------------

SignalFileDate local_signal_file_date(std::time_t t) {
    std::tm tm{};
    localtime_r(&t, &tm);
    return {0, uint16_t(tm.tm_sec), uint16_t(tm.tm_min), uint16_t(tm.tm_hour), uint16_t(tm.tm_mday),
            uint16_t(tm.tm_mon + 1), uint16_t(tm.tm_year + 1900)};
}

namespace {

// Walks complete records from `offset`, stopping where the recording's
// records end: a record that does not fit or cannot be decoded, three zero
// bytes (never written: the unused part of a pre-sized reserve), a record
// of the closing, or the last time-index or trigger-event block of a
// closing (follow-up time -1) that the crash left without its directory.
int64_t scan_data_end(const platform::File& f, int64_t offset, int64_t limit, std::array<bool, kMaxChannels>& seen) {
    while (limit - offset >= int64_t(kMinEncodedHeaderSize)) {
        uint8_t buf[kMaxEncodedHeaderSize];
        const size_t want = size_t(std::min<int64_t>(int64_t(sizeof buf), limit - offset));
        if (f.pread(buf, want, offset) != want) break;
        if (buf[0] == 0 && buf[1] == 0 && buf[2] == 0) break;
        RecordHeader h;
        const int64_t next = encoded_at(f, limit, offset, h);
        if (next < 0) break;
        const bool file_level = h.type == kRecTimeIndex || h.type == kRecTriggerIndex;
        if (file_level ? h.channel != kFileLevelChannel
                       : (h.channel >= kFileLevelChannel || !(is_data_area_type(h.type) || h.type == kRecBlockIndex)))
            break;
        if (file_level && h.length >= 8) {
            uint8_t follow[8];
            if (f.pread(follow, 8, next - 8) != 8 || sf_get_i64(follow) == -1) break;
        }
        if (!file_level && h.type != kRecBlockIndex) seen[h.channel] = true;
        offset = next;
    }
    return offset;
}

// Without the reserve's head the start date is only an estimate: the
// file's last change less the recorded span, where that span makes sense.
SignalFileDate estimated_start_date(const std::string& path, int64_t start, int64_t end) {
    std::error_code ec;
    const auto mtime = fs::last_write_time(path, ec);
    std::time_t t = std::time(nullptr);
    if (!ec) t = std::chrono::system_clock::to_time_t(std::chrono::file_clock::to_sys(mtime));
    const __int128 span = (__int128(end) - start) / 10000;
    if (span > 0 && span < t) t -= std::time_t(span);
    return local_signal_file_date(t);
}

struct RepairSource {
    bool have_reserve = false;
    bool have_head = false;
    ReserveHead head;
};

// Whether any record reached the signal file or the start of the reserve.
// A reserve the recording never wrote is all zeros; anything else may be
// the only copy of something and is not ours to delete.
bool is_blank_file(const platform::File& f, int64_t from = 0) {
    std::vector<uint8_t> buf(1 << 16);
    for (int64_t at = from, size = f.size(); at < size;) {
        const size_t want = size_t(std::min<int64_t>(int64_t(buf.size()), size - at));
        const auto got = f.pread(buf.data(), want, at);
        if (got != want) return false;
        if (std::any_of(buf.begin(), buf.begin() + int64_t(want), [](uint8_t b) { return b != 0; })) return false;
        at += int64_t(want);
    }
    return true;
}

bool holds_records(const std::string& signal_file, const platform::File& reserve, bool have_reserve) {
    platform::File f;
    std::array<bool, kMaxChannels> seen{};
    if (!f.open(signal_file, platform::File::kRead) ||
        scan_data_end(f, kSignalFileDataStart, f.size(), seen) != kSignalFileDataStart)
        return true;
    return have_reserve && (scan_data_end(reserve, 0, reserve.size(), seen) != 0 || !is_blank_file(reserve));
}

int fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return 0;
}

// Indexes the kept records afresh and closes the file with them.
int rebuild(const std::string& signal_file, platform::File& reserve, const RepairSource& src,
            const SignalFileWriterHooks& hooks, std::string* why) {
    platform::File f;
    if (!f.open(signal_file, platform::File::kReadWrite)) return fail(why, "the file cannot be written");
    const int64_t size = f.size();
    std::array<bool, kMaxChannels> seen{};
    const int64_t end = scan_data_end(f, kSignalFileDataStart, size, seen);
    // The reserve continues the records only where the signal file ends on
    // a record boundary: the switch after a full disk left it there.
    int64_t r_from = 0, r_end = 0;
    if (src.have_reserve && end == size) {
        if (src.have_head) {
            r_from = reserve_region_end(src.head.size);
            const int64_t snapshot = closing_structure_end(reserve, r_from);
            if (snapshot > 0) r_from = reserve_region_end(snapshot);
        }
        r_end = std::max(r_from, scan_data_end(reserve, r_from, reserve.size(), seen));
    }
    // Only an incomplete last record is given up.
    if (end < size && !f.truncate(end)) return fail(why, "the file cannot be written");
    if (!copy_bytes(reserve, r_from, r_end, f, end, hooks.write_fault)) {
        f.truncate(end);
        return fail(why, "not enough disk space to take the records of the reserve file");
    }
    const int64_t data_end = end + (r_end - r_from);
    // Nothing was recorded: no files stay behind, as the closing of an
    // empty recording leaves none. A reserve that holds anything but its
    // head and zeros is kept, with the file it belongs to.
    if (data_end == kSignalFileDataStart && (!src.have_reserve || is_blank_file(reserve, r_from))) {
        f.close();
        reserve.close();
        std::error_code ec;
        fs::remove(signal_file, ec);
        fs::remove(reserve_file_name(signal_file), ec);
        return 2;
    }

    ClosingInputs in;
    std::vector<int> channels;
    if (src.have_head) {
        in = src.head.inputs;
        channels = src.head.channels;
    } else {
        in.chunk = hooks.config_chunk();
        if (hooks.driver_config) in.drivers = hooks.driver_config();
        in.cycle_status = hooks.cycle_status;
        for (int c = 0; c < kFileLevelChannel; ++c)
            if (seen[size_t(c)]) channels.push_back(c);
    }
    FileIndexView v;
    v.reset(signal_file, channels);
    if (!v.catch_up(f, data_end)) {
        f.truncate(end);
        return fail(why, "the records cannot be read");
    }
    if (!src.have_head) in.start_date = estimated_start_date(signal_file, v.start_time, v.end_time);
    BuiltClosing c = build_closing(v, data_end, 0, in, nullptr);
    const int64_t dir_at = data_end + int64_t(c.records.size());
    uint8_t d[kSignalFileDirectorySize];
    bool ok = write_with_fault(f, c.records.data(), c.records.size(), data_end, hooks.write_fault) == c.records.size();
    ok = ok && reverse_index_chains(f, dir_at, c.dir, hooks.write_fault);
    if (ok) {
        encode_directory(c.dir, d);
        ok = write_with_fault(f, d, sizeof d, dir_at, hooks.write_fault) == sizeof d && f.sync();
    }
    f.close();
    // Nothing is deleted before the whole file reads.
    if (!ok || signal_file_check(signal_file) != SfResult::kOk) {
        if (f.open(signal_file, platform::File::kReadWrite)) f.truncate(end);
        return fail(why, ok ? "the rebuilt indexes do not read" : "not enough disk space for the closing records");
    }
    reserve.close();
    std::error_code ec;
    fs::remove(reserve_file_name(signal_file), ec);
    return 1;
}

}  // namespace

namespace {
constexpr char kStampMark[4] = {'R', 'E', 'C', 'S'};
}  // namespace

bool write_recording_stamp(platform::File& f, const SignalFileDate* date, const WriteFault& fault) {
    uint8_t stamp[kRecordingStampSize] = {};
    if (date) {
        std::memcpy(stamp, kStampMark, sizeof kStampMark);
        for (size_t i = 0; i < 7; ++i) sf_put_u16(stamp + sizeof kStampMark + 2 * i, (*date)[i]);
    }
    return write_with_fault(f, stamp, sizeof stamp, kRecordingStampAt, fault) == sizeof stamp;
}

bool read_recording_stamp(const platform::File& f, SignalFileDate& date) {
    uint8_t stamp[kRecordingStampSize] = {};
    if (f.pread(stamp, sizeof stamp, kRecordingStampAt) != sizeof stamp ||
        std::memcmp(stamp, kStampMark, sizeof kStampMark) != 0)
        return false;
    for (size_t i = 0; i < 7; ++i) date[i] = sf_get_u16(stamp + sizeof kStampMark + 2 * i);
    return true;
}

namespace {

int repair_unlocked(const std::string& signal_file, const SignalFileWriterHooks& hooks, std::string* why,
                    bool* rebuilt);

}  // namespace

int signal_file_repair(const std::string& signal_file, const SignalFileWriterHooks& hooks, std::string* why,
                       bool* rebuilt) {
    if (rebuilt) *rebuilt = false;
    // A recording that still writes the file holds its lock (another korvex,
    // or this one): its file and reserve are not torn but growing, and are
    // left exactly as they are. The repair holds the lock itself, so that
    // no second opener repairs the same file at once.
    platform::File in_use;
    if ((in_use.open(signal_file, platform::File::kReadWrite) || in_use.open(signal_file, platform::File::kRead)) &&
        in_use.try_lock() == platform::File::Lock::kHeldElsewhere) {
        if (why) *why = "a running recording writes it";
        return kRepairFileInUse;
    }
    const int r = repair_unlocked(signal_file, hooks, why, rebuilt);
    platform::File f;
    if (r == 1 && f.open(signal_file, platform::File::kReadWrite)) {
        SignalFileDate date;
        if (read_recording_stamp(f, date)) write_recording_stamp(f, nullptr, hooks.write_fault);
    }
    return r;
}

namespace {

int repair_unlocked(const std::string& signal_file, const SignalFileWriterHooks& hooks, std::string* why,
                    bool* rebuilt) {
    {
        platform::File f;
        if (!f.open(signal_file, platform::File::kRead)) return fail(why, "the file cannot be opened");
        const TrailerKind k = probe_trailer(f);
        if (k == TrailerKind::kCurrent || k == TrailerKind::kOld) return 1;
        char head[kSignalFileHeaderTextSize] = {};
        if (f.pread(head, sizeof head, 0) != sizeof head || std::memcmp(head, kSignalFileHeaderText, sizeof head) != 0)
            return fail(why, "not a signal file");
    }
    const std::string reserve_name = reserve_file_name(signal_file);
    RepairSource src;
    platform::File reserve;
    src.have_reserve = reserve.open(reserve_name, platform::File::kRead);
    if (src.have_reserve) {
        // Another recording's reserve, renamed beside this file, would give
        // its records another recording's clock: it is left where it is.
        ReserveHead head;
        SignalFileDate stamped{};
        platform::File f;
        if (read_reserve_head(reserve, head) && f.open(signal_file, platform::File::kRead) &&
            read_recording_stamp(f, stamped) && stamped != head.inputs.start_date)
        {
            fail(why, "its reserve file belongs to another recording");
            return kRepairReserveOfAnother;
        }
        // A closing the recording finished: appended, and checked before
        // the reserve goes. A snapshot's closing fails that check as soon as
        // records followed it, and the rebuild below takes them all.
        const TrailerKind k = probe_trailer(reserve);
        if ((k == TrailerKind::kCurrent || k == TrailerKind::kOld) &&
            merge_reserve_into_signal_file(signal_file, reserve_name, hooks.write_fault, false) == 1)
            return 1;
        src.have_head = read_reserve_head(reserve, src.head);
    }
    if (src.have_head || hooks.config_chunk) {
        const int r = rebuild(signal_file, reserve, src, hooks, why);
        if (rebuilt) *rebuilt = r == 1;
        return r;
    }
    // Killed before the head was written: no configuration, but no record
    // either, so an empty closing costs nothing.
    if (holds_records(signal_file, reserve, src.have_reserve))
        return fail(why, src.have_reserve ? "the reserve file holds no configuration to rebuild the closing; both files are kept"
                                          : "no reserve file and no configuration to rebuild the closing");
    SignalFileWriterHooks empty = hooks;
    empty.config_chunk = [] { return std::vector<uint8_t>{}; };
    return rebuild(signal_file, reserve, src, empty, why);
}

}  // namespace

bool signal_file_awaits_repair(const std::string& signal_file) {
    std::error_code ec;
    if (!fs::is_regular_file(reserve_file_name(signal_file), ec)) return false;
    // Still being written by a running recording.
    if (platform::file_locked_elsewhere(signal_file)) return false;
    platform::File f;
    if (!f.open(signal_file, platform::File::kRead)) return false;
    const TrailerKind k = probe_trailer(f);
    if (k == TrailerKind::kCurrent || k == TrailerKind::kOld) return false;
    char head[kSignalFileHeaderTextSize] = {};
    return f.pread(head, sizeof head, 0) == sizeof head && std::memcmp(head, kSignalFileHeaderText, sizeof head) == 0;
}

std::vector<std::string> recordings_awaiting_repair(const std::string& folder, const std::string& except) {
    std::vector<std::string> out;
    std::error_code ec;
    if (folder.empty()) return out;
    fs::directory_iterator it(folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (::strcasecmp(p.extension().string().c_str(), ".sps") != 0) continue;
        std::error_code same_ec;
        if (!except.empty() && fs::equivalent(p, except, same_ec)) continue;
        if (signal_file_awaits_repair(p.string())) out.push_back(p.string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace korvex::core
