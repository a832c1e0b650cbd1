#include "core/file_rotation.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "core/program_settings.h"
#include "core/recording_cache.h"
#include "core/recording_window.h"
#include "core/signal_file_reader.h"
#include "core/signal_file_writer.h"
#include "core/watchdog.h"
#include "platform/file.h"

namespace korvex::core {

namespace fs = std::filesystem;

uint16_t g_cmdline_keep_days = kNoKeepDays;
int64_t g_program_start_time = 0;
bool g_watchdog_mode = false;
std::string g_signal_file_comment;

namespace {

constexpr int64_t kNsPerDay = 86400LL * 1000 * 1000 * 1000;

// ---- the snapshot's view of the file ------------------------------------------------------
//
// The writer's index state is its own; the snapshot rebuilds the same state
// from the records that reached the file, reading only what was added since
// the last snapshot. Index blocks the writer has already written stay where
// they are: their entries drop out of the pending lists here, and the chains
// continue from their positions.

struct FileIndexView {
    std::string path;
    int64_t scanned = kSignalFileDataStart;
    uint64_t records = 0;
    bool last_indexed = false;
    int64_t last_data_pos = 0;
    int64_t end_time = 0;
    bool noted = false;
    int64_t start_time = 0;
    std::vector<int> active;
    int highest = -1;
    std::array<ChannelState, kMaxChannels> states{};
    std::array<uint32_t, kMaxChannels> counts{};
    std::vector<std::vector<uint8_t>> ti_pending;  // encoded entries not yet in a block
    std::vector<int64_t> ti_list;
    std::vector<TriggerEventEntry> trg_pending;
    int64_t trg_prev = 0;
    int64_t trg_count = 0;
    struct Blocks {
        std::vector<int64_t> pending;
        int64_t prev = 0;
        uint32_t total = 0;
    };
    std::array<Blocks, kMaxChannels> blk{};

    void reset(const std::string& file, const std::vector<int>& channels) {
        *this = FileIndexView{};
        path = file;
        for (int c : channels)
            if (c >= 0 && c < kFileLevelChannel && std::find(active.begin(), active.end(), c) == active.end())
                active.push_back(c);
        for (int c : active) highest = std::max(highest, c);
    }

    void add_time_index_entry(int64_t time, int64_t position) {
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

    // As the writer accounts a data-area record.
    void account(const RecordHeader& h, int32_t trigger, int64_t position) {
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

    // An index block the writer wrote: its entries are no longer pending.
    void index_block(const RecordHeader& h, const std::vector<uint8_t>& payload, int64_t position) {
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
            Blocks& k = blk[h.channel];
            const size_t n = std::min(b.positions.size(), k.pending.size());
            k.pending.erase(k.pending.begin(), k.pending.begin() + std::ptrdiff_t(n));
            k.prev = position;
        }
    }

    // Reads the complete records in [scanned, limit). False when a record
    // cannot be decoded (the view is then useless for this file).
    bool catch_up(const platform::File& f, int64_t limit) {
        while (limit - scanned >= int64_t(kMinEncodedHeaderSize)) {
            SignalRecord rec;
            if (read_encoded_record(f, limit, scanned, rec) != SfResult::kOk) return false;
            const RecordHeader& h = rec.header;
            if (is_data_area_type(h.type) && h.channel < kFileLevelChannel) {
                const int32_t trigger = h.type == kRecTriggerEvent && rec.payload.size() >= 4
                                            ? sf_get_i32(rec.payload.data()) : 0;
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
};

// ---- module state ---------------------------------------------------------------------------

struct RotationState {
    SignalFileWriter* writer = nullptr;
    FileRotationHooks hooks;
    int64_t interval_base = 0;
    bool tick_started = false;
    uint64_t tick = 0;
    int64_t last_listing = INT64_MIN;
    FileIndexView view;
};

RotationState g_rot;

int64_t now_utc_ns() {
    if (g_rot.hooks.now_utc_ns) return g_rot.hooks.now_utc_ns();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch()).count();
}

uint64_t tick_ms() {
    if (g_rot.hooks.tick_ms) return g_rot.hooks.tick_ms();
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch()).count());
}

std::vector<int> active_channels() {
    if (g_rot.hooks.active_channels) return g_rot.hooks.active_channels();
    if (g_rot.writer && g_rot.writer->hooks().active_channels) return g_rot.writer->hooks().active_channels();
    return {};
}

std::string current_file() { return g_rot.writer ? g_rot.writer->current_file() : std::string(); }

int64_t mtime_ns(const struct stat& st) { return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec; }

// Regular files of the signal-file folder, in listing order.
template <class Fn>
void for_each_file(const std::string& folder, Fn&& fn) {
    std::error_code ec;
    fs::directory_iterator it(folder.empty() ? std::string(".") : folder, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        struct stat st;
        const std::string p = it->path().string();
        if (::stat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        fn(p, st);
    }
}

// The live recording and its reserve are never housekeeping's to delete:
// after a snapshot the reserve even carries a trailer.
bool is_live(const std::string& p) {
    const std::string cur = current_file();
    if (cur.empty()) return false;
    std::error_code ec;
    return fs::equivalent(p, cur, ec) || fs::equivalent(p, reserve_file_name(cur), ec);
}

void set_signal_file(const std::string& name) {
    if (g_rot.hooks.set_signal_file)
        g_rot.hooks.set_signal_file(name);
    else
        copy_text_field(g_signal_file_path, sizeof g_signal_file_path, name);
}

// Runs `fn` with the writer's hooks that belong to a whole recording (cache
// reset, window handling, time-base restart) silenced: a change of file
// inside a recording must not touch the cache it is called from.
template <class Fn>
void with_file_hooks_only(SignalFileWriter& w, Fn&& fn) {
    auto& h = w.hooks();
    auto drain = std::exchange(h.close_windows_and_drain, nullptr);
    auto closed = std::exchange(h.recording_closed, nullptr);
    auto opened = std::exchange(h.recording_opened, nullptr);
    auto restart = std::exchange(h.restart_time_base, nullptr);
    fn();
    h.close_windows_and_drain = std::move(drain);
    h.recording_closed = std::move(closed);
    h.recording_opened = std::move(opened);
    h.restart_time_base = std::move(restart);
}

// Closes the current file with its closing records, merges its reserve and
// opens the next one in the same folder with the same start date.
int change_file(SdrvTimestamp time, bool end_channels, int next_state) {
    SignalFileWriter& w = *g_rot.writer;
    const std::string finished = w.current_file();
    if (w.is_recording()) {
        const SignalFileDate date = w.directory().start_date;
        if (end_channels) {
            for (int c : active_channels()) {
                RecordHeader h;
                h.time = time;
                h.channel = uint8_t(c);
                h.type = kRecEndOfChannel;
                w.write_data_record(h, nullptr);
            }
        }
        with_file_hooks_only(w, [&] { w.recording_close(time); });
        if (!g_signal_file_comment.empty() && fs::exists(finished))
            signal_file_write_comment(finished, g_signal_file_comment);
        g_rot.view = FileIndexView{};

        std::string next = finished;
        const LocalTime now = g_rot.hooks.local_now ? g_rot.hooks.local_now() : local_time_now();
        make_unique_signal_file_name(next, now, [](const std::string& p) {
            std::error_code ec;
            return fs::exists(p, ec);
        });
        set_signal_file(next);
        int opened = 0;
        with_file_hooks_only(w, [&] { opened = w.recording_open(next_state); });
        if (!opened) return 0;  // the recording goes on without a file
        w.recording_set_start_date(date);
        return 1;
    }
    return 0;
}

}  // namespace

// ---- life cycle -------------------------------------------------------------------------------

void file_rotation_init(SignalFileWriter* writer, FileRotationHooks hooks) {
    g_rot = RotationState{};
    g_rot.writer = writer;
    g_rot.hooks = std::move(hooks);
}

void file_rotation_free() { g_rot = RotationState{}; }

// ---- rotation -----------------------------------------------------------------------------

int recording_split_file(const RecordingCacheEntry* e) {
    if (!e || !g_rot.writer || !g_rot.writer->is_recording()) return 0;
    SignalFileWriter& w = *g_rot.writer;
    bool rotate = false;
    switch (g_file_split_mode) {
        case 2: {
            // The entry about to be written counts too, or a large one
            // would carry the file over its limit.
            const int64_t need = w.position() + w.closing_size_estimate(false) + 50 +
                                 int64_t(kMaxEncodedHeaderSize) + e->length;
            rotate = need >= int64_t(g_file_split_size);
            break;
        }
        case 3: {
            const int64_t interval = g_file_split_interval;
            if (interval <= 0) break;
            if (g_rot.interval_base > e->time) g_rot.interval_base = 0;
            if (__int128(e->time) - g_rot.interval_base >= interval) {
                rotate = true;
                g_rot.interval_base += interval;
            }
            break;
        }
        default:
            break;
    }
    if (!rotate) return 0;
    if (!change_file(e->time, true, kRecordingPermanent)) return 0;
    // Renewed in place rather than freed for the trigger engine to add
    // again: that would take the trigger lock inside the cache lock, against
    // the lock order, and the triggers' window indexes stay as they are.
    recording_renew_windows();
    return 1;
}

int recording_new_file_after_window(SdrvTimestamp time) {
    if (!g_rot.writer || !g_rot.writer->is_recording()) return 0;
    if (!change_file(time, false, kRecordingTriggered)) return 1;
    recording_reset_window_cursors();
    pending_address_tables_restamp(time);
    return 1;
}

// ---- periodic checks --------------------------------------------------------------------------

bool is_signal_file(const std::string& name) {
    platform::File f;
    if (!f.open(name, platform::File::kRead)) return false;
    const TrailerKind k = probe_trailer(f);
    return k == TrailerKind::kCurrent || k == TrailerKind::kOld;
}

int recording_delete_old_files() {
    const int days = g_recording_mode == kRecordingModeKeepDays ? int(uint16_t(g_keep_days)) : int(g_cmdline_keep_days);
    if (days == kNoKeepDays) return 0;
    const int64_t now = now_utc_ns();
    const int64_t cutoff = now - int64_t(days) * kNsPerDay;
    if (cutoff <= g_program_start_time) return 0;
    // Deletion is due from now on; listing the folder for every record would
    // only find the same files again.
    if (g_rot.last_listing != INT64_MIN && now - g_rot.last_listing < kKeepDaysListInterval &&
        now >= g_rot.last_listing)
        return 0;
    g_rot.last_listing = now;
    int deleted = 0;
    const std::string cur = current_file().empty() ? std::string(g_signal_file_path) : current_file();
    for_each_file(path_directory_part(cur), [&](const std::string& p, const struct stat& st) {
        const int64_t t = mtime_ns(st);
        if (t > g_program_start_time && t < cutoff && !is_live(p) && is_signal_file(p)) {
            std::error_code ec;
            if (fs::remove(p, ec)) ++deleted;
        }
    });
    return deleted;
}

int recording_free_space_check() {
    const std::string cur = current_file().empty() ? std::string(g_signal_file_path) : current_file();
    const std::string folder = path_directory_part(cur);
    const int64_t free = g_rot.hooks.free_bytes ? g_rot.hooks.free_bytes(folder)
                                                : platform::free_disk_space(folder.empty() ? "." : folder);
    // Unknown free space deletes nothing: a failing query must not cost data.
    if (free < 0 || free >= kLowDiskSpace) return 0;
    std::string oldest;
    int64_t oldest_time = 0;
    for_each_file(folder, [&](const std::string& p, const struct stat& st) {
        const int64_t t = mtime_ns(st);
        if ((oldest.empty() || t < oldest_time) && !is_live(p) && is_signal_file(p)) {
            oldest = p;
            oldest_time = t;
        }
    });
    if (oldest.empty()) return 0;
    std::error_code ec;
    return fs::remove(oldest, ec) ? 1 : 0;
}

void recording_periodic_checks(const RecordingCacheEntry* e) {
    recording_delete_old_files();
    if (!g_watchdog_mode) return;
    if (g_rot.hooks.watchdog_trigger)
        g_rot.hooks.watchdog_trigger();
    else
        watchdog_trigger();
    const uint64_t now = tick_ms();
    if (!g_rot.tick_started) {
        g_rot.tick_started = true;
        g_rot.tick = now;
        return;
    }
    if (now - g_rot.tick < kSnapshotIntervalMs) return;
    g_rot.tick = now;
    if (g_rot.hooks.watchdog_read_status)
        g_rot.hooks.watchdog_read_status();
    else
        watchdog_read_status();
    if (e && g_rot.writer && g_rot.writer->is_recording()) recording_watchdog_snapshot(e->time);
    recording_free_space_check();
}

// ---- snapshot -----------------------------------------------------------------------------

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

// The closing the writer would write if the recording ended at `time` after
// the records the view has seen, laid out to follow the signal file's end.
std::vector<uint8_t> build_snapshot_closing(FileIndexView v, int64_t end_of_file, SdrvTimestamp time,
                                            const SignalFileWriter& w) {
    ClosingBuilder b{end_of_file, {}};
    for (int c : v.active) {
        RecordHeader h;
        h.time = time;
        h.channel = uint8_t(c);
        h.type = kRecEndOfChannel;
        v.account(h, 0, b.encoded(kRecEndOfChannel, uint8_t(c), time, {}));
    }
    SignalFileDirectory dir;
    dir.start_time = v.start_time;
    dir.end_time = v.end_time;
    const int64_t end = v.end_time;
    if (v.records > 0 && !v.last_indexed) v.add_time_index_entry(end, v.last_data_pos);
    if (!v.ti_pending.empty()) {
        std::vector<uint8_t> p;
        uint8_t n[4];
        sf_put_u32(n, uint32_t(v.ti_pending.size()));
        p.insert(p.end(), n, n + 4);
        for (const auto& e : v.ti_pending) p.insert(p.end(), e.begin(), e.end());
        uint8_t f[8];
        sf_put_i64(f, -1);
        p.insert(p.end(), f, f + 8);
        v.ti_list.push_back(b.encoded(kRecTimeIndex, kFileLevelChannel, end, p));
    }
    if (!v.trg_pending.empty()) {
        TriggerEventBlock t;
        t.prev = v.trg_prev;
        t.entries = v.trg_pending;
        t.follow_up = -1;
        v.trg_prev = b.encoded(kRecTriggerIndex, kFileLevelChannel, end, encode_trigger_index_payload(t));
    }
    dir.first_trigger_block = v.trg_prev;
    dir.trigger_event_count = v.trg_count;
    for (int c = 0; c <= v.highest; ++c) {
        auto& k = v.blk[size_t(c)];
        if (!k.pending.empty()) {
            BlockIndexBlock bi;
            bi.prev = k.prev;
            bi.positions = k.pending;
            k.prev = b.encoded(kRecBlockIndex, uint8_t(c), end, encode_block_index_payload(bi));
        }
        dir.block_index[size_t(c)] = k.prev;
    }
    const auto& hooks = const_cast<SignalFileWriter&>(w).hooks();
    std::vector<ChannelListEntry> list;
    for (int c : v.active) {
        const int status = hooks.cycle_status ? hooks.cycle_status(c) : 255;
        const bool counts_records = status == 255 || status == 224 || status == 240;
        list.push_back({uint8_t(c), int32_t(counts_records ? v.counts[size_t(c)] : v.blk[size_t(c)].total)});
    }
    dir.channel_list_pos = b.encoded(kRecChannelList, kFileLevelChannel, end, encode_channel_list(list));
    dir.channel_count = uint32_t(list.size());
    dir.time_index_list_length = uint32_t(8 * v.ti_list.size());
    dir.time_index_list_pos = b.raw(kRecTimeIndexList, encode_position_list(v.ti_list));
    const auto chunk = hooks.config_chunk ? hooks.config_chunk() : std::vector<uint8_t>{};
    const auto drivers = hooks.driver_config ? hooks.driver_config() : std::vector<uint8_t>{};
    // Located by the reserve's own offsets, as the merge expects.
    dir.config_pos = b.raw(kRecConfigChunk, chunk) - end_of_file;
    dir.config_length = uint32_t(chunk.size());
    dir.driver_config_pos = b.raw(kRecDriverConfig, drivers) - end_of_file;
    dir.driver_config_length = uint32_t(drivers.size());
    dir.start_date = w.directory().start_date;
    uint8_t d[kSignalFileDirectorySize];
    encode_directory(dir, d);
    b.out.insert(b.out.end(), d, d + sizeof d);
    return std::move(b.out);
}

// A record header in the reserve, whose records start at offset 0; the
// next record's offset, or -1 when none fits before `limit`.
int64_t next_record(const platform::File& f, int64_t limit, int64_t at, uint8_t* type = nullptr) {
    uint8_t buf[kMaxEncodedHeaderSize];
    if (at < 0 || at >= limit) return -1;
    const size_t want = size_t(std::min<int64_t>(int64_t(sizeof buf), limit - at));
    DecodedHeader d;
    if (f.pread(buf, want, at) != want || decode_record_header(buf, want, d) != HeaderDecode::kOk) return -1;
    const int64_t next = at + int64_t(d.header_size) + d.header.length;
    if (next > limit) return -1;
    if (type) *type = d.header.type;
    return next;
}

// Where the signal file ended when the reserve's snapshot was written; -1
// when the reserve's closing records are not laid out as a snapshot's.
int64_t snapshot_end(const platform::File& reserve) {
    const int64_t size = reserve.size();
    if (size < int64_t(kSignalFileDirectorySize)) return -1;
    uint8_t d[kSignalFileDirectorySize];
    if (reserve.pread(d, sizeof d, size - int64_t(sizeof d)) != sizeof d) return -1;
    const SignalFileDirectory dir = decode_directory(d);
    if (!is_known_magic(dir.magic) || dir.directory_length != kSignalFileDirectorySize) return -1;
    // The time-index list is the raw record right in front of the chunk.
    const int64_t list_offset = dir.config_pos - int64_t(kRawHeaderSize) - int64_t(dir.time_index_list_length);
    if (list_offset < 0 || dir.config_pos > size) return -1;
    const int64_t base = dir.time_index_list_pos - list_offset;
    if (base < kSignalFileDataStart || dir.channel_list_pos < base) return -1;
    // Every record from the reserve's start must lead exactly to the channel
    // list: records the writer put over an older snapshot never do.
    const int64_t list_at = dir.channel_list_pos - base;
    int64_t at = 0;
    while (at >= 0 && at < list_at) at = next_record(reserve, list_offset, at);
    uint8_t type = 0;
    if (at != list_at || next_record(reserve, list_offset, at, &type) != list_offset || type != kRecChannelList)
        return -1;
    uint8_t raw[kRawHeaderSize];
    if (reserve.pread(raw, sizeof raw, list_offset) != sizeof raw || raw[11] != kRecTimeIndexList ||
        raw[10] != kFileLevelChannel)
        return -1;
    return base;
}

}  // namespace

int recording_watchdog_snapshot(SdrvTimestamp time) {
    if (!g_rot.writer) return 0;
    SignalFileWriter& w = *g_rot.writer;
    if (!w.is_recording() || w.recording_reserve_in_use()) return 0;
    if (!w.recording_flush()) return 0;
    const std::string path = w.current_file();
    FileIndexView& v = g_rot.view;
    const int64_t end = w.position();
    if (v.path != path || v.scanned > end) v.reset(path, active_channels());
    platform::File f;
    if (!f.open(path, platform::File::kRead) || f.size() != end) return 0;
    if (!v.catch_up(f, end)) {
        v.reset(path, active_channels());
        return 0;
    }
    f.close();
    const std::vector<uint8_t> closing = build_snapshot_closing(v, end, time, w);
    platform::File r;
    if (!r.open(reserve_file_name(path), platform::File::kReadWrite)) return 0;
    if (r.pwrite(closing.data(), closing.size(), 0) != closing.size() || !r.truncate(int64_t(closing.size()))) {
        r.truncate(0);  // no half-written closing may pass for a snapshot
        return 0;
    }
    // Give the reserve its full size again behind the file's end, so a full
    // disk still finds room for the rest of the recording.
    const int64_t reserve = w.hooks().reserve_size ? w.hooks().reserve_size() : 0;
#ifdef FALLOC_FL_KEEP_SIZE
    if (reserve > 0) (void)::fallocate(r.fd(), FALLOC_FL_KEEP_SIZE, 0, off_t(reserve));
#else
    (void)reserve;
#endif
    return 1;
}

int signal_file_recover(const std::string& signal_file, const SignalFileWriterHooks& hooks) {
    {
        platform::File f;
        if (!f.open(signal_file, platform::File::kRead)) return 0;
        const TrailerKind k = probe_trailer(f);
        if (k == TrailerKind::kCurrent || k == TrailerKind::kOld) return 1;
    }
    const std::string reserve = reserve_file_name(signal_file);
    int64_t base = -1;
    {
        platform::File r;
        if (r.open(reserve, platform::File::kRead) && probe_trailer(r) == TrailerKind::kCurrent)
            base = snapshot_end(r);
    }
    if (base >= 0) {
        // The snapshot's positions hold only for the file as it was then;
        // whatever followed it would sit in front of the closing records
        // and shift every position behind it.
        platform::File f;
        if (f.open(signal_file, platform::File::kReadWrite) && f.size() >= base && f.truncate(base)) {
            f.close();
            if (merge_reserve_into_signal_file(signal_file, reserve, hooks.write_fault) == 1) return 1;
        }
    }
    return signal_file_repair(signal_file, hooks);
}

}  // namespace korvex::core
