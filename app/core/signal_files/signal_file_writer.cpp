#include "core/signal_files/signal_file_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/signal_files/signal_file_reader.h"

namespace korvex::core {

namespace fs = std::filesystem;

namespace {

// Records are gathered and leave in large writes; the file still learns of a
// full disk at the write that failed, and we know exactly which records made it.
constexpr size_t kFlushAt = 64 * 1024;
// A slow recording would otherwise keep minutes of records in memory, lost
// when the process dies: no record waits longer than 1 s of recording time.
constexpr int64_t kFlushAfterTime = 10000;
constexpr size_t kMergeChunk = 1024 * 1024;

void remove_if_exists(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

}  // namespace

std::string reserve_file_name(const std::string& signal_file) { return signal_file + ".tmp"; }

bool signal_file_name_taken(const std::string& signal_file) {
    return exists(signal_file) || exists(reserve_file_name(signal_file));
}

size_t write_with_fault(platform::File& f, const void* data, size_t size, int64_t offset, const WriteFault& fault) {
    size_t allowed = size;
    if (fault) allowed = std::min(size, fault(f.path(), offset, size));
    return allowed == 0 ? 0 : f.pwrite(data, allowed, offset);
}

void SignalFileWriter::Staging::reserve(size_t capacity) {
    if (capacity <= capacity_) return;
    capacity = std::max(capacity, 2 * capacity_);
    std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
    if (size_) std::memcpy(grown.get(), data_.get(), size_);
    data_ = std::move(grown);
    capacity_ = capacity;
}

void SignalFileWriter::Staging::drop_front(size_t n) {
    n = std::min(n, size_);
    if (n < size_) std::memmove(data_.get(), data_.get() + n, size_ - n);
    size_ -= n;
}

// ---- writer: life cycle -----------------------------------------------------------------

SignalFileWriter::SignalFileWriter(SignalFileWriterHooks hooks) : hooks_(std::move(hooks)) {
    buf_.reserve(kFlushAt + kMaxEncodedHeaderSize + 65535 + kSignalFileDirectorySize);
}

SignalFileWriter::~SignalFileWriter() {
    // Whatever was recorded reaches the file; without a closing it is left
    // for the repair on opening, as after a crash.
    if (rec_.is_open()) flush_buffer();
}

void SignalFileWriter::reset_state() {
    rec_.close();
    reserve_.close();
    lock_.close();
    file_state_ = 0;
    switched_ = false;
    damaged_ = false;
    dir_ = SignalFileDirectory{};
    pos_ = buf_pos_ = kSignalFileDataStart;
    stream_base_ = 0;
    head_size_ = 0;
    reserve_front_ = 0;
    buf_.clear();
    bounds_.clear();
    last_data_pos_ = 0;
    records_written_ = 0;
    last_record_indexed_ = false;
    for (auto& n : channel_records_) n.store(0, std::memory_order_relaxed);
    states_.fill(ChannelState{});
    active_.clear();
    highest_channel_ = -1;
    noted_ = false;
    start_time_ = 0;
    ti_list_.clear();
    ti_entries_.clear();
    ti_count_ = 0;
    trg_entries_.clear();
    trg_prev_ = 0;
    for (auto& b : blk_) b = PendingBlockIndex{};
    closing_fixed_part_ = -1;
}

size_t SignalFileWriter::io_write(platform::File& f, const void* data, size_t size, int64_t offset) {
    return write_with_fault(f, data, size, offset, hooks_.write_fault);
}

void SignalFileWriter::report(int string_id, const char* text) {
    if (hooks_.show_error) hooks_.show_error(string_id, text);
}

bool SignalFileWriter::signal_file_create(bool new_file_only) {
    name_taken_ = false;
    path_ = hooks_.signal_file_path ? hooks_.signal_file_path() : std::string();
    reserve_path_ = reserve_file_name(path_);
    const platform::File::Mode mode = new_file_only ? platform::File::kCreateNew : platform::File::kCreate;
    if (path_.empty()) return false;
    if (!rec_.open(path_, mode)) {
        name_taken_ = new_file_only && rec_.errno_value() == EEXIST;
        return false;
    }
    // Held for as long as this recording writes the file (after a switch to
    // the reserve too, and through the merge): another program that opens
    // it, another korvex above all, sees that it is being written and
    // leaves it and its reserve file alone instead of repairing them.
    if (lock_.open(path_, platform::File::kReadWrite)) (void)lock_.try_lock();
    const auto header = build_file_header();
    if (io_write(rec_, header.data(), header.size(), 0) != header.size()) {
        rec_.close();
        lock_.close();
        remove_if_exists(path_);
        return false;
    }
    dir_ = SignalFileDirectory{};
    const int64_t reserve = hooks_.reserve_size ? hooks_.reserve_size() : 0;
    bool ok = reserve_.open(reserve_path_, mode);
    // A reserve file of another program's recording is its own: left alone.
    const bool reserve_taken = !ok && new_file_only && reserve_.errno_value() == EEXIST;
    // Real blocks, not a sparse file: the space must be there when the disk fills.
    if (ok && reserve >= 1) ok = reserve_.allocate(0, reserve) && reserve_.size() == reserve;
    if (!ok) {
        rec_.close();
        reserve_.close();
        lock_.close();
        remove_if_exists(path_);
        if (!reserve_taken) remove_if_exists(reserve_path_);
        name_taken_ = reserve_taken;
        return false;
    }
    return true;
}

int SignalFileWriter::recording_open(int kind, bool new_file_only) {
    name_taken_ = false;
    if (rec_.is_open()) return 0;
    reset_state();
    if (hooks_.active_channels) {
        for (int c : hooks_.active_channels())
            if (c >= 0 && c < kFileLevelChannel && std::find(active_.begin(), active_.end(), c) == active_.end())
                active_.push_back(c);
    }
    for (int c : active_) highest_channel_ = std::max(highest_channel_, c);
    if (!signal_file_create(new_file_only)) return 0;
    dir_.start_date = hooks_.local_date ? hooks_.local_date() : local_signal_file_date(std::time(nullptr));
    // Without its configuration on the disk a killed recording could not be
    // opened again: no recording starts without the reserve's head.
    if (!write_reserve_head() || !write_recording_stamp(rec_, &dir_.start_date, hooks_.write_fault)) {
        rec_.close();
        reserve_.close();
        lock_.close();
        remove_if_exists(path_);
        remove_if_exists(reserve_path_);
        return 0;
    }
    file_state_ = kind;
    if (hooks_.restart_time_base) hooks_.restart_time_base();
    if (hooks_.recording_opened) hooks_.recording_opened(kind);
    return 1;
}

bool SignalFileWriter::write_reserve_head() {
    ClosingInputs in;
    if (hooks_.config_chunk) in.chunk = hooks_.config_chunk();
    if (hooks_.driver_config) in.drivers = hooks_.driver_config();
    in.cycle_status = hooks_.cycle_status;
    in.start_date = dir_.start_date;
    const std::vector<uint8_t> head = build_reserve_head(active_, in);
    if (io_write(reserve_, head.data(), head.size(), 0) != head.size()) return false;
    head_size_ = int64_t(head.size());
    reserve_front_ = reserve_region_end(head_size_);
    keep_reserve_behind(reserve_front_);
    return true;
}

// The reserve size stays free behind whatever the reserve's front holds.
void SignalFileWriter::keep_reserve_behind(int64_t front) {
    const int64_t reserve = hooks_.reserve_size ? hooks_.reserve_size() : 0;
#ifdef FALLOC_FL_KEEP_SIZE
    if (reserve > 0) (void)::fallocate(reserve_.fd(), FALLOC_FL_KEEP_SIZE, 0, off_t(front + reserve));
#else
    (void)front, (void)reserve;
#endif
}

void SignalFileWriter::recording_set_start_date(const SignalFileDate& date) {
    dir_.start_date = date;
    if (!switched_ && rec_.is_open()) write_recording_stamp(rec_, &date, hooks_.write_fault);
    if (!reserve_.is_open() || head_size_ < int64_t(kSignalFileDirectorySize)) return;
    // The head's date follows: a continuation file counts from the recording's start.
    uint8_t d[kSignalFileDirectorySize];
    encode_directory(dir_, d);
    const int64_t at = head_size_ - int64_t(kSignalFileDirectorySize) + int64_t(dir_offset::kStartDate);
    io_write(reserve_, d + dir_offset::kStartDate, 14, at);
}

bool SignalFileWriter::store_reserve_snapshot(const std::vector<uint8_t>& closing) {
    if (!reserve_.is_open() || switched_ || head_size_ == 0) return false;
    const int64_t at = reserve_snapshot_offset();
    const int64_t end = at + int64_t(closing.size());
    if (io_write(reserve_, closing.data(), closing.size(), at) != closing.size() || !reserve_.truncate(end)) {
        reserve_.truncate(at);  // no half-written closing may pass for a snapshot
        reserve_front_ = at;
        keep_reserve_behind(reserve_front_);
        return false;
    }
    reserve_front_ = reserve_region_end(end);
    keep_reserve_behind(reserve_front_);
    return true;
}

void SignalFileWriter::recording_note_first_time(int64_t time) {
    if (noted_) return;
    noted_ = true;
    start_time_ = time;
}

// ---- writer: staging and the switch to the reserve file ------------------------------------

inline uint8_t* SignalFileWriter::stage_room(size_t size) {
    if (!rec_.is_open() || damaged_) return nullptr;
    if (!switched_ && buf_.size() + size > kFlushAt) {
        if (!flush_buffer() && damaged_) return nullptr;
    }
    return buf_.tail(size + kMaxEncodedHeaderSize);
}

inline bool SignalFileWriter::stage_done(size_t size, int64_t* position) {
    const int64_t p = pos_;
    buf_.commit(size);
    pos_ += int64_t(size);
    // Once on the reserve file every record goes out at once, so a record
    // that does not fit is the only one lost and no position points at it.
    if (switched_ && !flush_buffer()) return false;
    if (position) *position = p;
    return true;
}

bool SignalFileWriter::stage(const uint8_t* head, size_t head_size, const uint8_t* payload, size_t payload_size,
                             Message msg, int64_t* position) {
    const size_t total = head_size + payload_size;
    uint8_t* at = stage_room(total);
    if (!at) return false;
    std::memcpy(at, head, head_size);
    if (payload_size) std::memcpy(at + head_size, payload, payload_size);
    bounds_.push_back({uint32_t(buf_.size()), uint32_t(buf_.size() + total), msg});
    return stage_done(total, position);
}

size_t SignalFileWriter::whole_records(size_t n, Message* cut) const {
    size_t at = 0;
    auto b = bounds_.begin();
    while (at < buf_.size()) {
        size_t end = 0;
        Message msg = kMsgNoMemory;
        if (b != bounds_.end() && b->begin == at) {
            end = b->end;
            msg = b->message;
            ++b;
        } else {
            DecodedHeader d;
            if (decode_record_header(buf_.data() + at, buf_.size() - at, d) != HeaderDecode::kOk) end = SIZE_MAX;
            else end = at + d.header_size + d.header.length;
        }
        if (end > n) {
            if (cut) *cut = msg;
            return at;
        }
        at = end;
    }
    return at;
}

bool SignalFileWriter::flush_buffer() {
    if (buf_.empty()) return true;
    const int64_t off = buf_pos_ - stream_base_;
    const size_t n = io_write(rec_, buf_.data(), buf_.size(), off);
    if (n == buf_.size()) {
        buf_pos_ += int64_t(n);
        buf_.clear();
        bounds_.clear();
        return true;
    }
    // Keep the complete records that reached the file, cut the rest off.
    Message msg = kMsgNoMemory;
    const size_t good = whole_records(n, &msg);
    rec_.truncate(off + int64_t(good));
    buf_pos_ += int64_t(good);
    buf_.drop_front(good);
    bounds_.erase(std::remove_if(bounds_.begin(), bounds_.end(), [&](const Bound& b) { return b.end <= good; }),
                  bounds_.end());
    for (Bound& b : bounds_) {
        b.begin -= uint32_t(good);
        b.end -= uint32_t(good);
    }

    if (!switched_ && reserve_.is_open()) {
        switch_streams();
        if (msg == kMsgDiskFull)
            report(0, kTextDiskFull);
        else
            report(kStringNoMemory, kTextNoMemory);
        const size_t m = io_write(rec_, buf_.data(), buf_.size(), buf_pos_ - stream_base_);
        if (m == buf_.size()) {
            buf_pos_ += int64_t(m);
            buf_.clear();
            bounds_.clear();
            return true;
        }
        // Even the reserve cannot take the records gathered so far. Positions
        // of lost records were already handed out to the indexes, so the
        // closing is left to the rebuild when the file is next opened.
        const size_t good2 = whole_records(m, nullptr);
        rec_.truncate(buf_pos_ - stream_base_ + int64_t(good2));
        buf_pos_ += int64_t(good2);
        damaged_ = true;
    }
    buf_.clear();
    bounds_.clear();
    pos_ = buf_pos_;
    return false;
}

void SignalFileWriter::switch_streams() {
    switched_ = true;
    rec_.close();
    rec_ = std::move(reserve_);
    // Behind the head and the snapshot: a switch never writes over them.
    stream_base_ = buf_pos_ - reserve_front_;
}

void SignalFileWriter::recording_switch_to_reserve() {
    if (switched_ || !reserve_.is_open()) return;
    flush_buffer();
    if (!switched_) switch_streams();
}

bool SignalFileWriter::recording_flush() { return rec_.is_open() && flush_buffer(); }

bool SignalFileWriter::write_encoded(uint8_t type, uint8_t channel, int64_t time, const std::vector<uint8_t>& payload,
                                     int64_t* position) {
    if (payload.size() > 0xFFFF) return false;
    uint8_t head[kMaxEncodedHeaderSize];
    const size_t hs = encode_record_header(time, uint16_t(payload.size()), type, channel, head);
    return stage(head, hs, payload.data(), payload.size(), kMsgDiskFull, position);
}

bool SignalFileWriter::write_raw(uint8_t type, const std::vector<uint8_t>& payload, int64_t* stream_position) {
    uint8_t head[kRawHeaderSize];
    encode_raw_closing_header(type, uint32_t(payload.size()), head);
    int64_t p = 0;
    if (!stage(head, sizeof head, payload.data(), payload.size(), kMsgNoMemory, &p)) return false;
    if (stream_position) *stream_position = p;
    return true;
}

// ---- writer: data records and their indexes -------------------------------------------------

inline void SignalFileWriter::account_record(const RecordHeader& h, const uint8_t* payload, int64_t position) {
    channel_state_account(states_[h.channel], h.type, position);
    last_data_pos_ = position;
    dir_.end_time = h.time;
    if (h.type == kRecTriggerEvent) add_trigger_event(h.time, position, h.length >= 4 ? sf_get_i32(payload) : 0);
    if (h.type == kRecScanBlock) add_block_index_entry(h.channel, h.time, position);
    last_record_indexed_ = (records_written() & 127) == 0;
    if (last_record_indexed_) add_time_index_entry(h.time, position);
    records_written_.store(records_written() + 1, std::memory_order_relaxed);
    std::atomic<uint32_t>& channel_count = channel_records_[h.channel];
    channel_count.store(channel_count.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

int SignalFileWriter::write_data_record(const RecordHeader& h, const uint8_t* payload) {
    if (!is_data_area_type(h.type) || h.channel >= kFileLevelChannel) return 0;
    if (h.length > 0 && payload == nullptr) return 0;
    // Encoded straight into the staging buffer: a record of some twenty
    // bytes is copied once. The fields are read once: the buffer written
    // below might alias `h` as far as the compiler knows.
    const int64_t time = h.time;
    const uint16_t length = h.length;
    const size_t hs = encoded_header_size(time, length);
    const size_t total = hs + length;
    uint8_t* at = stage_room(total);
    if (!at) return 0;
    encode_record_header(time, length, h.type, h.channel, at);
    if (length >= 8 && length <= 16) {
        // The usual few values, without a call: two overlapping words.
        std::memcpy(at + hs, payload, 8);
        std::memcpy(at + hs + length - 8, payload + length - 8, 8);
    } else if (length > 0) {
        std::memcpy(at + hs, payload, length);
    }
    int64_t p = 0;
    if (!stage_done(total, &p)) return 0;
    account_record(h, payload, p);
    if (buf_.size() == total)
        buf_flush_time_ = __int128(time) + kFlushAfterTime;
    else if (!buf_.empty() && time >= buf_flush_time_)
        flush_buffer();
    return 1;
}

void SignalFileWriter::add_time_index_entry(int64_t time, int64_t position) {
    if (ti_count_ == kTimeIndexEntriesPerBlock) write_time_index_block(time, time);
    if (ti_count_ == kTimeIndexEntriesPerBlock) return;  // the list is full; the entry is dropped
    if (ti_count_ == 0) ti_entries_.clear();
    const size_t at = ti_entries_.size();
    ti_entries_.resize(at + time_index_entry_size(active_.size()));
    uint8_t* p = ti_entries_.data() + at;
    sf_put_i64(p, time);
    sf_put_i64(p + 8, position);
    p += 16;
    for (int c : active_) {
        encode_channel_state(states_[size_t(c)], p);
        p += kChannelStateSize;
    }
    ++ti_count_;
}

bool SignalFileWriter::write_time_index_block(int64_t follow_up, int64_t record_time) {
    if (ti_count_ == 0) return true;
    if (ti_list_.size() >= size_t(kMaxTimeIndexBlocks)) return false;
    std::vector<uint8_t> payload(4 + ti_entries_.size() + 8);
    sf_put_i32(payload.data(), ti_count_);
    std::memcpy(payload.data() + 4, ti_entries_.data(), ti_entries_.size());
    sf_put_i64(payload.data() + 4 + ti_entries_.size(), follow_up);
    ti_count_ = 0;
    ti_entries_.clear();
    int64_t p = 0;
    if (!write_encoded(kRecTimeIndex, kFileLevelChannel, record_time, payload, &p)) return false;
    ti_list_.push_back(p);
    if (ti_list_.size() == size_t(ti_block_stop_) && !switched_ && reserve_.is_open()) {
        recording_switch_to_reserve();
        report(kStringMaxFileSize, kTextMaxFileSize);
    }
    return true;
}

void SignalFileWriter::add_trigger_event(int64_t time, int64_t position, int32_t trigger) {
    if (trg_entries_.size() == size_t(kTriggerEventsPerBlock)) write_trigger_block(time, time);
    trg_entries_.push_back({time, position, trigger});
    ++dir_.trigger_event_count;
}

bool SignalFileWriter::write_trigger_block(int64_t follow_up, int64_t record_time) {
    if (trg_entries_.empty()) return true;
    TriggerEventBlock b;
    b.prev = trg_prev_;
    b.entries = std::move(trg_entries_);
    b.follow_up = follow_up;
    trg_entries_.clear();
    int64_t p = 0;
    if (!write_encoded(kRecTriggerIndex, kFileLevelChannel, record_time, encode_trigger_index_payload(b), &p))
        return false;
    trg_prev_ = p;
    return true;
}

void SignalFileWriter::add_block_index_entry(int channel, int64_t time, int64_t position) {
    PendingBlockIndex& s = blk_[size_t(channel)];
    if (s.pending.size() == size_t(kBlockIndexEntriesPerBlock)) write_block_index_block(channel, time);
    s.pending.push_back(position);
    ++s.total;
}

bool SignalFileWriter::write_block_index_block(int channel, int64_t record_time) {
    PendingBlockIndex& s = blk_[size_t(channel)];
    if (s.pending.empty()) return true;
    BlockIndexBlock b;
    b.prev = s.prev;
    b.positions = std::move(s.pending);
    s.pending.clear();
    int64_t p = 0;
    if (!write_encoded(kRecBlockIndex, uint8_t(channel), record_time, encode_block_index_payload(b), &p))
        return false;
    s.prev = p;
    return true;
}

// ---- closing ------------------------------------------------------------------------------

int SignalFileWriter::closing_sequence(bool without_index_entry, bool in_place) {
    if (!rec_.is_open()) return -1;
    bool ok = !damaged_;
    dir_.start_time = start_time_;
    const int64_t end = dir_.end_time;
    if (ok && records_written() > 0 && !last_record_indexed_) add_time_index_entry(end, last_data_pos_);
    ok = ok && write_time_index_block(-1, end);
    ok = ok && write_trigger_block(-1, end);
    dir_.first_trigger_block = trg_prev_;
    for (int c = 0; ok && c <= highest_channel_; ++c) {
        ok = write_block_index_block(c, end);
        dir_.block_index[size_t(c)] = blk_[size_t(c)].prev;
    }
    std::vector<ChannelListEntry> list;
    for (int c : active_) {
        const int status = hooks_.cycle_status ? hooks_.cycle_status(c) : 255;
        const bool counts_records = status == 255 || status == 224 || status == 240;
        list.push_back({uint8_t(c), int32_t(counts_records ? channel_records(c) : blk_[size_t(c)].total)});
    }
    ok = ok && write_encoded(kRecChannelList, kFileLevelChannel, end, encode_channel_list(list), &dir_.channel_list_pos);
    dir_.channel_count = uint32_t(list.size());
    dir_.time_index_list_length = uint32_t(8 * ti_list_.size());
    ok = ok && write_raw(kRecTimeIndexList, encode_position_list(ti_list_), &dir_.time_index_list_pos);
    const std::vector<uint8_t> chunk = hooks_.config_chunk ? hooks_.config_chunk() : std::vector<uint8_t>{};
    const std::vector<uint8_t> drivers = hooks_.driver_config ? hooks_.driver_config() : std::vector<uint8_t>{};
    int64_t p = 0;
    // These two are located by the stream's own offset; the merge rebases them.
    ok = ok && write_raw(kRecConfigChunk, chunk, &p);
    dir_.config_pos = p - stream_base_;
    dir_.config_length = uint32_t(chunk.size());
    ok = ok && write_raw(kRecDriverConfig, drivers, &p);
    dir_.driver_config_pos = p - stream_base_;
    dir_.driver_config_length = uint32_t(drivers.size());
    dir_.directory_length = uint32_t(kSignalFileDirectorySize);
    ok = ok && flush_buffer();
    if (ok && in_place) ok = reverse_index_chains(rec_, pos_, dir_, hooks_.write_fault);
    // Without every closing record a directory would only hide the damage;
    // the file is left without trailer so that opening rebuilds it.
    int result = -1;
    if (ok) {
        uint8_t d[kSignalFileDirectorySize];
        encode_directory(dir_, d);
        if (stage(d, sizeof d, nullptr, 0, kMsgDiskFull, nullptr) && flush_buffer()) result = 0;
    }
    if (result == 0) rec_.truncate(pos_ - stream_base_);
    rec_.close();
    reserve_.close();

    if (!noted_) {
        remove_if_exists(path_);
        remove_if_exists(reserve_path_);
    }
    // A deleted file must not be listed as a recording of the project.
    if (noted_ && !without_index_entry && hold_index_entry_)
        held_index_entry_ = RecordingIndexEntry{path_, dir_.start_date, dir_.start_time, dir_.end_time};
    else if (noted_ && !without_index_entry && hooks_.project_open && hooks_.project_open() &&
             hooks_.append_recording_index)
        hooks_.append_recording_index({path_, dir_.start_date, dir_.start_time, dir_.end_time});
    hold_index_entry_ = false;  // for one recording only
    return result;
}

int SignalFileWriter::signal_file_write_directory(bool without_index_entry) {
    return closing_sequence(without_index_entry, !switched_);
}

// After the closing sequence: the reserve file joins the signal file. A
// closing or merge that fails leaves both files for the repair on opening,
// and the user learns that the file is not finished yet.
int SignalFileWriter::finish_file(int closing_result) {
    int ok = 1;
    if (!noted_) {
        // Nothing was recorded: the closing deleted both files.
    } else if (!switched_) {
        ok = closing_result == 0 ? 1 : 0;
    } else if (!exists(path_)) {
        remove_if_exists(reserve_path_);
    } else {
        ok = closing_result == 0 && merge_reserve_into_signal_file(path_, reserve_path_, hooks_.write_fault) == 1;
    }
    // A finished file carries no stamp of its recording.
    platform::File done;
    if (ok && noted_ && done.open(path_, platform::File::kReadWrite))
        write_recording_stamp(done, nullptr, hooks_.write_fault);
    switched_ = false;
    last_finished_ = path_;
    // Finished, or left for the repair on opening: either way no longer written.
    lock_.close();
    if (!ok && hooks_.report_unfinished) hooks_.report_unfinished(path_);
    return ok;
}

int SignalFileWriter::recording_finish_and_stop(int64_t time) {
    if (!switched_) return 0;
    for (int c : active_) {
        RecordHeader h;
        h.time = time;
        h.channel = uint8_t(c);
        h.type = kRecEndOfChannel;
        write_data_record(h, nullptr);
    }
    const int ok = finish_file(closing_sequence(false, false));
    if (hooks_.request_stop) hooks_.request_stop();
    file_state_ = 0;
    return ok;
}

int SignalFileWriter::recording_close(int64_t time) {
    if (hooks_.close_windows_and_drain) hooks_.close_windows_and_drain(time);
    int ok = 1;
    if (rec_.is_open()) {
        recording_switch_to_reserve();
        ok = finish_file(closing_sequence(false, !switched_));
    }
    const std::string keep_path = path_, keep_last = last_finished_;
    reset_state();
    path_ = keep_path;
    last_finished_ = keep_last;
    if (hooks_.recording_closed) hooks_.recording_closed();
    return ok;
}

int64_t SignalFileWriter::reserve_room_for_records() {
    const int64_t reserve = hooks_.reserve_size ? hooks_.reserve_size() : 0;
    if (!switched_ || reserve <= 0) return INT64_MAX;
    const int64_t ends = int64_t(active_.size()) * int64_t(kMaxEncodedHeaderSize);
    return reserve_front_ + reserve - (pos_ - stream_base_) - closing_size_estimate(false) - ends;
}

int64_t SignalFileWriter::closing_size_estimate(bool recompute) {
    if (closing_fixed_part_ < 0 || recompute) {
        const int64_t chunk = hooks_.config_chunk ? int64_t(hooks_.config_chunk().size()) : 0;
        const int64_t drivers = hooks_.driver_config ? int64_t(hooks_.driver_config().size()) : 0;
        closing_fixed_part_ = 5 * int64_t(active_.size()) + chunk + 13 + drivers + 13;
    }
    const int64_t ti_block = int64_t(kMaxEncodedHeaderSize) + 4 + int64_t(ti_entries_.size()) +
                             int64_t(time_index_entry_size(active_.size())) + 8;
    const int64_t trg_block = trg_entries_.empty() ? 52 : int64_t(trg_entries_.size() * kTriggerEventEntrySize) + 47;
    // The channels' open block-index blocks are closing records as well;
    // without them a file of recorded blocks would outgrow its split size.
    int64_t blk_blocks = 0;
    for (int c = 0; c <= highest_channel_; ++c)
        if (!blk_[size_t(c)].pending.empty())
            blk_blocks += int64_t(kMaxEncodedHeaderSize + block_index_payload_size(blk_[size_t(c)].pending.size()));
    // Records still buffered are already in the position counter.
    return ti_block + trg_block + blk_blocks + 8 * int64_t(ti_list_.size() + 1) + 3615 + closing_fixed_part_;
}

// ---- chains -----------------------------------------------------------------------------

namespace {

// Walks a backward-linked chain from its last block, writing each block's
// successor into it; positions must fall strictly, which ends any cycle.
bool reverse_chain(platform::File& f, int64_t limit, int64_t& head, uint8_t type, const WriteFault& fault) {
    if (head == 0) return true;
    int64_t cur = head;
    int64_t succ = 0;
    for (;;) {
        SignalRecord rec;
        if (read_encoded_record(f, limit, cur, rec) != SfResult::kOk) return false;
        if (rec.header.type != type || rec.payload.size() < 16) return false;
        if (succ != 0) {
            uint8_t b[8];
            sf_put_i64(b, succ);
            if (write_with_fault(f, b, 8, cur + int64_t(rec.header_size) + 8, fault) != 8) return false;
        }
        const int64_t prev = sf_get_i64(rec.payload.data());
        if (prev == 0) {
            head = cur;
            return true;
        }
        if (prev >= cur || prev < kSignalFileDataStart) return false;
        succ = cur;
        cur = prev;
    }
}

}  // namespace

bool reverse_index_chains(platform::File& f, int64_t limit, SignalFileDirectory& dir, const WriteFault& fault) {
    bool ok = reverse_chain(f, limit, dir.first_trigger_block, kRecTriggerIndex, fault);
    for (int c = 0; c < kMaxChannels; ++c) ok = reverse_chain(f, limit, dir.block_index[size_t(c)], kRecBlockIndex, fault) && ok;
    return ok;
}

// ---- merging ------------------------------------------------------------------------------

namespace {

bool punch_hole(platform::File& f, int64_t offset, int64_t length) {
#ifdef FALLOC_FL_PUNCH_HOLE
    return ::fallocate(f.fd(), FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, off_t(offset), off_t(length)) == 0;
#else
    (void)f, (void)offset, (void)length;
    return false;
#endif
}

// Appends the reserve from `src` up to `end` to `sig` so that the reserve
// gives back its space while the signal file grows: every copied chunk is
// punched out of the reserve, so a full disk never has to hold both copies.
// Where holes are not supported, the rest is moved to the front and the
// reserve cut instead.
bool append_shrinking(platform::File& sig, int64_t sig_len, platform::File& reserve, int64_t src, int64_t end,
                      const WriteFault& fault) {
    // No larger than what there is to append (at a close only the closing
    // records): every fresh page of a buffer costs a fault.
    std::vector<uint8_t> buf(size_t(std::clamp<int64_t>(end - src, 0, int64_t(kMergeChunk))));
    std::vector<uint8_t> mv;
    int64_t dst = sig_len;
    size_t chunk = kMergeChunk;
    bool holes = true;
    const int64_t keep = reserve.size() - end;  // the tail that stays in the reserve
    for (;;) {
        const int64_t rsize = reserve.size();
        if (rsize < 0) return false;
        if (src >= rsize - keep) return true;
        const size_t want = size_t(std::min<int64_t>({int64_t(chunk), int64_t(buf.size()), rsize - keep - src}));
        if (reserve.pread(buf.data(), want, src) != want) return false;
        if (write_with_fault(sig, buf.data(), want, dst, fault) != want) {
            // Take nothing of a chunk that did not fit whole; try smaller ones.
            sig.truncate(dst);
            if (chunk <= 4096) return false;  // not even one page: give up, keep the reserve
            chunk /= 2;
            continue;
        }
        dst += int64_t(want);
        if (holes && want % 4096 == 0 && src % 4096 == 0 && punch_hole(reserve, src, int64_t(want))) {
            src += int64_t(want);
            continue;
        }
        holes = false;
        int64_t from = src + int64_t(want), to = 0;
        mv.resize(kMergeChunk);
        while (from < rsize) {
            const size_t k = size_t(std::min<int64_t>(int64_t(mv.size()), rsize - from));
            if (reserve.pread(mv.data(), k, from) != k || reserve.pwrite(mv.data(), k, to) != k) return false;
            from += int64_t(k);
            to += int64_t(k);
        }
        if (!reserve.truncate(to)) return false;
        src = 0;
    }
}

// Where a reserve's records belong. Its closing tells the logical position
// of the reserve's offset 0 (the time-index list is the raw record right in
// front of the chunk, located both ways) and how long the reserve was when
// it was closed; an interrupted merge has since given its front to the
// signal file, as holes or by moving the rest forward. The offset in the
// reserve from which the records still have to be appended; -1 when the
// closing does not fit the two files.
int64_t reserve_merge_start(const SignalFileDirectory& dir, const platform::File& reserve, int64_t sig_len,
                            int64_t* base_out) {
    const int64_t rsize = reserve.size();
    // Positions from a damaged reserve must not overflow the arithmetic below
    // (an earlier merge may have moved the reserve's rest to its front, so
    // they can lie beyond its present end).
    constexpr int64_t kFar = int64_t(1) << 62;
    const auto sane = [](int64_t p) { return p >= 0 && p <= kFar; };
    if (!sane(dir.config_pos) || !sane(dir.driver_config_pos) || !sane(dir.time_index_list_pos) || !sane(sig_len))
        return -1;
    const int64_t list_at = dir.config_pos - int64_t(kRawHeaderSize) - int64_t(dir.time_index_list_length);
    if (rsize < int64_t(kSignalFileDirectorySize) || list_at < 0 ||
        dir.driver_config_pos != dir.config_pos + int64_t(kRawHeaderSize) + int64_t(dir.config_length))
        return -1;
    const int64_t written = dir.driver_config_pos + int64_t(kRawHeaderSize) + int64_t(dir.driver_config_length) +
                            int64_t(kSignalFileDirectorySize);
    const int64_t base = dir.time_index_list_pos - list_at;
    // base may lie in front of the file: the reserve's front is never appended.
    // A head (positions from the reserve's start) is no closing to append.
    if (written < rsize || dir.time_index_list_pos < kSignalFileDataStart || dir.channel_list_pos < kSignalFileDataStart)
        return -1;
    const int64_t shift = written - rsize;  // moved forward by an earlier merge
    if (list_at >= shift) {
        uint8_t raw[kRawHeaderSize];
        if (reserve.pread(raw, sizeof raw, list_at - shift) != sizeof raw) return -1;
        const RecordHeader h = decode_raw_header(raw);
        if (h.type != kRecTimeIndexList || h.length != 0 || h.time != int64_t(dir.time_index_list_length)) return -1;
    }
    const int64_t start = sig_len - (base + written - rsize);
    if (start < 0 || start > rsize) return -1;
    *base_out = base;
    return start;
}

}  // namespace

bool copy_bytes(const platform::File& from, int64_t begin, int64_t end, platform::File& to, int64_t at,
                const WriteFault& fault) {
    std::vector<uint8_t> buf(size_t(std::clamp<int64_t>(end - begin, 0, int64_t(kMergeChunk))));
    for (int64_t off = begin; off < end;) {
        const size_t k = size_t(std::min<int64_t>(int64_t(buf.size()), end - off));
        if (from.pread(buf.data(), k, off) != k || write_with_fault(to, buf.data(), k, at + off - begin, fault) != k)
            return false;
        off += int64_t(k);
    }
    return true;
}

int merge_reserve_into_signal_file(const std::string& signal_file, const std::string& reserve_file,
                                   const WriteFault& fault, bool shrink) {
    std::error_code ec;
    const fs::path a = fs::absolute(signal_file, ec);
    if (ec) return 0;
    const fs::path b = fs::absolute(reserve_file, ec);
    if (ec) return 0;
    if (fs::equivalent(a, b, ec) || a == b) return 0;

    platform::File sig, reserve;
    if (!sig.open(a.string(), platform::File::kReadWrite)) return 0;
    const int64_t len = sig.size();
    if (len < 0 || !reserve.open(b.string(), platform::File::kReadWrite)) return 0;
    // A reserve without a trailer holds no closing records (a crash, or a
    // recording that never switched): appending it would only bury the data
    // under the reserved zeros, so both files stay as they are.
    const TrailerKind kind = probe_trailer(reserve);
    if (kind != TrailerKind::kCurrent && kind != TrailerKind::kOld) return 0;
    uint8_t d[kSignalFileDirectorySize];
    if (reserve.pread(d, sizeof d, reserve.size() - int64_t(sizeof d)) != sizeof d) return 0;
    int64_t base = 0;
    const int64_t start = reserve_merge_start(decode_directory(d), reserve, len, &base);
    if (start < 0) return 0;
    // The reserve's own directory stays behind: until the updated one is
    // written the signal file has no trailer, so an interruption leaves it
    // to be finished on opening instead of pointing into the reserve.
    const int64_t dir_at = reserve.size() - int64_t(sizeof d);
    if (start > dir_at) return 0;
    const bool appended = shrink ? append_shrinking(sig, len, reserve, start, dir_at, fault)
                                 : copy_bytes(reserve, start, dir_at, sig, len, fault);
    // A merge that keeps the reserve whole can be undone; a shrinking one has
    // given the reserve's front away and keeps what it appended.
    auto undo = [&] {
        if (!shrink) sig.truncate(len);
        return 0;
    };
    if (!appended) return undo();
    reserve.close();

    const int64_t size = sig.size();
    SignalFileDirectory dir = decode_directory(d);
    if (size < 0 || !is_known_magic(dir.magic)) return undo();
    reverse_index_chains(sig, size, dir, fault);
    dir.config_pos += base;
    dir.driver_config_pos += base;
    // The file ends with the reserve's directory, 1198 zero bytes and the
    // updated directory; the updated one goes first, so the trailer is
    // never the reserve's.
    uint8_t updated[kSignalFileDirectorySize];
    encode_directory(dir, updated);
    if (write_with_fault(sig, updated, sizeof d, size + 2 * int64_t(sizeof d), fault) != sizeof d ||
        write_with_fault(sig, d, sizeof d, size, fault) != sizeof d) {
        sig.truncate(size);
        return undo();
    }
    sig.close();
    // The reserve goes only when the merged file reads as a whole.
    if (signal_file_check(a.string()) != SfResult::kOk) {
        if (!shrink && sig.open(a.string(), platform::File::kReadWrite)) sig.truncate(len);
        return 0;
    }
    remove_if_exists(b.string());
    return 1;
}

}  // namespace korvex::core
