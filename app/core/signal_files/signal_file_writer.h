#pragma once
// The signal-file writer: owns the recording file while a recording runs,
// keeps the indexes, moves to the pre-sized reserve file when the disk fills,
// writes the closing records and the directory and merges the reserve file
// back.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "core/signal_files/signal_file_format.h"
#include "core/signal_files/signal_file_recovery.h"
#include "platform/file.h"

namespace korvex::core {

enum RecordingKind { kRecordingNone = 0, kRecordingPermanent = 1, kRecordingTriggered = 2, kRecordingTimed = 3 };

// String resources shown when the writer moves to its reserve file.
inline constexpr int kStringNoMemory = 34;          // "Kein Speicher"
inline constexpr int kStringMaxFileSize = 50;       // "Achtung, die maximale Dateigröße wurde erreicht!"
inline constexpr char kTextNoMemory[] = "Kein Speicher";
inline constexpr char kTextDiskFull[] = "Nicht genug Festplattenspeicher vorhanden";
inline constexpr char kTextMaxFileSize[] = "Achtung, die maximale Dateigr\xC3\xB6\xC3\x9F" "e wurde erreicht!";

// Test seam for a full disk: given the file, offset and size of a write,
// returns how many bytes may reach the file (the rest is refused as if the
// disk were full). Empty: no limit.
using WriteFault = std::function<size_t(const std::string& path, int64_t offset, size_t size)>;

struct RecordingIndexEntry {
    std::string signal_file;
    SignalFileDate start_date{};
    int64_t start_time = 0;
    int64_t end_time = 0;
};

// What the writer needs from other parts of the program. Every member may be
// left empty; the default is noted beside it.
struct SignalFileWriterHooks {
    std::function<std::string()> signal_file_path;            // current signal-file name (required)
    std::function<int64_t()> reserve_size;                    // bytes; 0
    std::function<std::vector<int>()> active_channels;        // in active order; none
    std::function<std::vector<uint8_t>()> config_chunk;       // type-7 payload; empty
    std::function<std::vector<uint8_t>()> driver_config;      // type-8 payload; empty
    std::function<int(int channel)> cycle_status;             // driver's get_cycle_status; 255
    std::function<void()> restart_time_base;                  // none
    std::function<SignalFileDate()> local_date;               // the system clock
    std::function<void(int kind)> recording_opened;           // cache reset, timed main window
    std::function<void(int64_t time)> close_windows_and_drain;
    std::function<void()> recording_closed;                   // windows freed
    std::function<void(int string_id, const std::string& text)> show_error;  // must not block
    std::function<void()> request_stop;                       // the main frame's stop; must not block
    // A file whose closing or merge was refused: it stays without trailer
    // (and with its reserve file) for the repair on opening. Must not block.
    std::function<void(const std::string& signal_file)> report_unfinished;
    std::function<bool()> project_open;                       // false
    std::function<void(const RecordingIndexEntry&)> append_recording_index;
    WriteFault write_fault;
};

class SignalFileWriter {
public:
    explicit SignalFileWriter(SignalFileWriterHooks hooks = {});
    ~SignalFileWriter();
    SignalFileWriter(const SignalFileWriter&) = delete;
    SignalFileWriter& operator=(const SignalFileWriter&) = delete;

    SignalFileWriterHooks& hooks() { return hooks_; }

    // Creates the signal file and its reserve file; false leaves no file.
    // With `new_file_only` neither may exist yet: a name another program
    // took leaves its files as they are and name_taken() true.
    bool signal_file_create(bool new_file_only = false);
    int recording_open(int kind, bool new_file_only = false);  // 1 or 0
    bool name_taken() const { return name_taken_; }
    // Data-area record (types 0, 1, 2, 3, 4, 9, 12, 14): 1 written, 0 lost.
    int write_data_record(const RecordHeader& header, const uint8_t* payload);
    void recording_note_first_time(int64_t time);
    void recording_set_start_date(const SignalFileDate& date);
    void recording_switch_to_reserve();
    int recording_reserve_in_use() const { return switched_ ? 1 : 0; }
    void recording_reset_reserve_flag() { switched_ = false; }
    // 1 the file got its trailer, 0 it was left for the repair on opening
    // (and reported), or nothing was recording.
    int recording_finish_and_stop(int64_t time);
    // The closing sequence into the recording stream, which is then closed.
    int signal_file_write_directory(bool without_index_entry);
    // 1 the file got its trailer (or nothing was recording), 0 it was left
    // for the repair on opening and reported.
    int recording_close(int64_t time);
    int64_t closing_size_estimate(bool recompute);
    // After a switch: the bytes the set-aside reserve still holds for
    // records once the end and closing records are counted out. Without a
    // switch or a set-aside size, INT64_MAX.
    int64_t reserve_room_for_records();
    // Pushes buffered records to the file (periodic housekeeping).
    bool recording_flush();
    // The watchdog snapshot: closing records for the records so far, kept in
    // the reserve file behind its head. Where they go (their stream offset),
    // and storing them: true when they are in the reserve whole.
    int64_t reserve_snapshot_offset() const { return reserve_region_end(head_size_); }
    bool store_reserve_snapshot(const std::vector<uint8_t>& closing);
    // Tests lower the block count at which the recording stops (a real one
    // needs some 245 million records to reach it).
    void set_time_index_block_stop(int blocks) { ti_block_stop_ = blocks; }

    bool is_recording() const { return rec_.is_open(); }
    int file_state() const { return file_state_; }
    int64_t position() const { return pos_; }
    // Records in front of this logical position have reached the disk.
    int64_t durable_position() const { return buf_pos_; }
    int64_t last_data_position() const { return last_data_pos_; }
    uint64_t records_written() const { return records_written_.load(std::memory_order_relaxed); }
    uint32_t channel_records(int channel) const {
        return channel_records_[size_t(channel & 127)].load(std::memory_order_relaxed);
    }
    const ChannelState& channel_state(int channel) const { return states_[size_t(channel & 127)]; }
    bool channel_ended(int channel) const { return channel_state(channel).ended != 0; }
    void set_channel_ended(int channel, bool ended) { states_[size_t(channel & 127)].ended = ended ? 1 : 0; }
    bool record_noted() const { return noted_; }
    // The index entry of the next recording, when it leaves a file, is kept
    // here instead of being appended (a file that gets its final name
    // later); the recording's close ends the holding.
    void hold_index_entry() {
        hold_index_entry_ = true;
        held_index_entry_.reset();
    }
    std::optional<RecordingIndexEntry> take_held_index_entry() {
        hold_index_entry_ = false;
        return std::exchange(held_index_entry_, std::nullopt);
    }
    const SignalFileDirectory& directory() const { return dir_; }
    const std::string& current_file() const { return path_; }
    const std::string& last_finished_file() const { return last_finished_; }

private:
    bool name_taken_ = false;
    bool hold_index_entry_ = false;
    std::optional<RecordingIndexEntry> held_index_entry_;
    enum Message : uint8_t { kMsgNoMemory, kMsgDiskFull };
    // A staged record whose end cannot be read from its own bytes (raw
    // headers, the directory) or whose message differs from a data
    // record's. Data records are found by their encoded headers.
    struct Bound {
        uint32_t begin;
        uint32_t end;
        Message message;
    };
    // Records gathered for one large write. Appending is a plain copy: a
    // vector's range insert cost more than a small record itself.
    class Staging {
    public:
        void reserve(size_t capacity);
        const uint8_t* data() const { return data_.get(); }
        size_t size() const { return size_; }
        bool empty() const { return size_ == 0; }
        void clear() { size_ = 0; }
        // Room for `n` more bytes, written in place and then kept by commit.
        uint8_t* tail(size_t n) {
            if (size_ + n > capacity_) reserve(size_ + n);
            return data_.get() + size_;
        }
        void commit(size_t n) { size_ += n; }
        void drop_front(size_t n);

    private:
        std::unique_ptr<uint8_t[]> data_;
        size_t size_ = 0;
        size_t capacity_ = 0;
    };

    void reset_state();
    bool stage(const uint8_t* head, size_t head_size, const uint8_t* payload, size_t payload_size,
               Message msg, int64_t* position);
    // A record staged in two steps: room for its `size` bytes (null when
    // nothing can be staged; kMaxEncodedHeaderSize more may be written),
    // filled in place, then counted at its position.
    inline uint8_t* stage_room(size_t size);
    inline bool stage_done(size_t size, int64_t* position);
    // The whole records among the first `n` staged bytes: their size, and
    // the message of the first record cut off.
    size_t whole_records(size_t n, Message* cut) const;
    bool write_encoded(uint8_t type, uint8_t channel, int64_t time, const std::vector<uint8_t>& payload,
                       int64_t* position);
    bool write_raw(uint8_t type, const std::vector<uint8_t>& payload, int64_t* stream_position);
    bool flush_buffer();
    void switch_streams();
    void report(int string_id, const char* text);
    int finish_file(int closing_result);
    bool write_reserve_head();
    void keep_reserve_behind(int64_t front);

    inline void account_record(const RecordHeader& h, const uint8_t* payload, int64_t position);
    void add_time_index_entry(int64_t time, int64_t position);
    bool write_time_index_block(int64_t follow_up, int64_t record_time);
    void add_trigger_event(int64_t time, int64_t position, int32_t trigger);
    bool write_trigger_block(int64_t follow_up, int64_t record_time);
    void add_block_index_entry(int channel, int64_t time, int64_t position);
    bool write_block_index_block(int channel, int64_t record_time);
    int closing_sequence(bool without_index_entry, bool in_place);
    size_t io_write(platform::File& f, const void* data, size_t size, int64_t offset);

    SignalFileWriterHooks hooks_;
    platform::File rec_;
    platform::File reserve_;
    platform::File lock_;  // the signal file's lock while it is written
    std::string path_;
    std::string reserve_path_;
    std::string last_finished_;
    int file_state_ = 0;
    bool switched_ = false;
    bool damaged_ = false;  // records were lost after the positions were handed out
    SignalFileDirectory dir_;

    int64_t pos_ = kSignalFileDataStart;   // next logical write position
    int64_t stream_base_ = 0;              // logical position of the stream's offset 0
    int64_t head_size_ = 0;                // the reserve's head (configuration for a recovery)
    int64_t reserve_front_ = 0;            // records after a switch start here in the reserve
    Staging buf_;
    std::vector<Bound> bounds_;
    int64_t buf_pos_ = kSignalFileDataStart;
    __int128 buf_flush_time_ = 0;          // the oldest buffered data record's time + kFlushAfterTime

    int64_t last_data_pos_ = 0;
    // The counts are read on other threads while the recording runs
    // (progress shown and awaited). They have one writer, the recording
    // thread, so a relaxed load and store count them without a
    // read-modify-write.
    std::atomic<uint64_t> records_written_{0};
    bool last_record_indexed_ = false;
    std::array<std::atomic<uint32_t>, kMaxChannels> channel_records_{};
    std::array<ChannelState, kMaxChannels> states_{};
    std::vector<int> active_;
    int highest_channel_ = -1;
    bool noted_ = false;
    int64_t start_time_ = 0;

    std::vector<int64_t> ti_list_;
    std::vector<uint8_t> ti_entries_;  // encoded entries of the current block
    int ti_count_ = 0;
    int ti_block_stop_ = kTimeIndexBlockStopCount;

    std::vector<TriggerEventEntry> trg_entries_;
    int64_t trg_prev_ = 0;

    std::array<PendingBlockIndex, kMaxChannels> blk_{};

    int64_t closing_fixed_part_ = -1;
};

std::string reserve_file_name(const std::string& signal_file);
// Whether a recording may not take this name: the file or its reserve exists.
bool signal_file_name_taken(const std::string& signal_file);
// A write that the full-disk seam may cut short: the bytes that reached the file.
size_t write_with_fault(platform::File& f, const void* data, size_t size, int64_t offset, const WriteFault& fault);

// While a recording writes its file, the end of the header's free space
// holds the recording's start date behind a mark, as the head of its
// reserve file does: a reserve file joins only the file it belongs to. A
// finished file has zeros there again. Null `date` clears the stamp.
inline constexpr int64_t kRecordingStampSize = 18;
inline constexpr int64_t kRecordingStampAt = kSignalFileDataStart - kRecordingStampSize;
bool write_recording_stamp(platform::File& f, const SignalFileDate* date, const WriteFault& fault = {});
// Whether the file carries a stamp; its date then goes to `date`.
bool read_recording_stamp(const platform::File& f, SignalFileDate& date);

// Copies [begin, end) of `from` to `at` in `to`; false when a write fell short.
bool copy_bytes(const platform::File& from, int64_t begin, int64_t end, platform::File& to, int64_t at,
                const WriteFault& fault);

// Appends the records behind a reserve file's front (its head and snapshot)
// to its signal file, turns the index chains forward and writes the updated
// directory. With `shrink` the reserve gives its space back as the signal
// file grows, so a full disk never holds both copies; without, the reserve
// stays whole until the merged file has been read through. 1 done, 0 failed
// (the reserve file then stays).
int merge_reserve_into_signal_file(const std::string& signal_file, const std::string& reserve_file,
                                   const WriteFault& fault = {}, bool shrink = true);

// Turns the backward-linked trigger-event and block-index chains of a file
// forward and points the directory at their first blocks.
bool reverse_index_chains(platform::File& f, int64_t limit, SignalFileDirectory& dir,
                          const WriteFault& fault = {});

}  // namespace korvex::core
