#pragma once
// The 21 signal-file slots: slots 0..19 hold signal files opened by the user
// or listed in a project, slot 20 the project's own configuration. Exactly
// one slot is active: its configuration is the live project configuration
// and its drivers are the loaded drivers. Reading values out of a slot is
// stored_data.h.
#include <array>
#include <utility>
#include <cstdint>
#include <string>
#include <vector>

#include "core/signal_files/signal_file_format.h"
#include "core/signal_files/signal_file_reader.h"

namespace korvex::core {

inline constexpr int kSignalSlotCount = 21;
inline constexpr int kProjectSlot = 20;
inline constexpr size_t kSlotPageSize = 0xC000;

// Results of signal_file_open_into_slot.
inline constexpr int kSlotOpened = 0;
inline constexpr int kSlotNoData = 1;
inline constexpr int kSlotNoFreeSlot = -1;
inline constexpr int kSlotNotCurrent = -7;
inline constexpr int kSlotDamaged = -8;
// The file is sound but its drivers or configuration could not be made the
// live ones; the activation has told the user why.
inline constexpr int kSlotNotActivated = -9;
inline constexpr int kSlotMajor1 = -13;
inline constexpr int kSlotMissing = -14;
inline constexpr int kSlotNoTrailer = -15;
inline constexpr int kSlotOldMagic = -20;
inline constexpr int kSlotMajor4 = -21;
// A running recording (of another korvex) still writes the file: it has no
// closing yet, and neither it nor its reserve file is touched.
inline constexpr int kSlotBeingRecorded = -22;
// The reserve file beside a file cut off by a crash belongs to another
// recording: it is not joined, and both files stay as they are.
inline constexpr int kSlotForeignReserve = -23;

inline constexpr unsigned kMsgSlotActivationFailed = 0x2010020B;
// A file's driver is neither installed nor taken by the placeholder driver
// (file name, driver name).
inline constexpr unsigned kMsgSlotDriverMissing = 0x2010020E;
inline constexpr unsigned kMsgProjectSignalFileMissing = 0x200706;

// Replay state of one channel of a slot at the slot's position.
struct SlotChannelState {
    int32_t record_count = 0;
    int64_t current_record = 0;   // data record in force
    int64_t table_in_force = 0;   // address table in force for it
    int64_t latest_table = 0;
    int32_t ended = 0;
    int64_t replayed_record = 0;
    int64_t replayed_table = 0;
    int64_t sent_table = 0;
    int64_t clock_seen = 0;
    int64_t clock_mark = 0;
    int32_t changed = 0;
    int32_t mark = 0;             // got a sample during the current walk
    int64_t resync_time = 0;
    int32_t resync_pending = 0;
};

// A loaded block of recorded scans (type 12) of one channel.
struct LoadedScanBlock {
    int32_t number = -1;          // its number among the channel's blocks
    int32_t scans = 0;
    int32_t current_scan = -1;
    int32_t bytes_per_scan = 0;
    std::vector<uint8_t> data;
    std::vector<std::pair<uint8_t, uint16_t>> fired;  // trigger, scan
    int64_t position = 0;
    int64_t time = 0;
};

// Records are read through a page of the file.
struct SlotPage {
    std::vector<uint8_t> buffer;
    int64_t position = 0;  // file position of buffer[0]
    size_t valid = 0;
};

// Memory an open file keeps its time-index blocks in, reserved at first use
// and backed by huge pages where the system gives them: the thousand fresh
// small pages a long file's blocks take each cost a fault of their own, in
// all more than the reads they save on the first drawing.
struct KeptArea {
    static constexpr size_t kBytes = size_t(16) << 20;
    // What it holds before it starts over; lowered by a test before the
    // file is opened (a release keeps it), so that a short file fills it.
    size_t capacity = kBytes;
    KeptArea() = default;
    KeptArea(const KeptArea&) = delete;
    KeptArea& operator=(const KeptArea&) = delete;
    ~KeptArea() { release(); }
    bool reserve();  // false: no memory to keep blocks in
    void release();
    uint8_t* start = nullptr;  // capacity bytes from here
    size_t used = 0;

private:
    void* map_ = nullptr;
    size_t mapped_ = 0;
};

struct EventCursor {
    TriggerEventBlock block;
    int64_t position = 0;  // of the loaded block, 0 none
    int current = -1;
};

struct SignalFileSlot {
    SignalFileReader reader;  // open while the slot holds a file
    std::string name;
    int32_t open_count = 0;
    bool has_chunk = false;
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> driver_config;
    SignalFileDirectory dir{};  // magic 0: free
    std::vector<ChannelListEntry> channels;
    int highest_channel = -1;
    std::array<SlotChannelState, kMaxChannels> states{};
    // Time index: the list of its blocks and the one loaded.
    std::vector<int64_t> ti_list;
    int ti_block = -1;
    TimeIndexBlock ti;
    // Each block's first time once read (INT64_MIN before): a walk over
    // the file finds its block without reading the blocks it passes again.
    std::vector<int64_t> ti_first;
    // Blocks kept for the open file as stored, each as its place and bytes
    // in ti_area (0 bytes: not kept): a zoom or a scroll over a stretch
    // drawn before finds its blocks without reading them again.
    std::vector<std::pair<uint32_t, uint32_t>> ti_kept;
    KeptArea ti_area;
    int ti_entry = -1;
    int64_t ti_next_time = 0;
    int64_t read_pos = 0;
    int64_t last_seek_time = 0;  // a seek before it starts again from the index
    EventCursor events_a, events_b;
    std::array<std::vector<int64_t>, kMaxChannels> block_index;
    std::array<bool, kMaxChannels> block_index_loaded{};
    std::array<LoadedScanBlock, kMaxChannels> loaded;
    SlotPage page;
    int32_t modified = 0;

    bool in_use() const { return dir.magic != 0; }
    bool has_file() const { return reader.is_open(); }
};

struct SignalSlotTable {
    int count = 0;
    int active = -1;
    std::array<SignalFileSlot, kSignalSlotCount> slots;
};

// Created by the signal store's start, freed by its end.
extern SignalSlotTable* g_signal_slots;
void signal_slots_init();
void signal_slots_deinit();

// Opens a file into a slot (index -1: by name, or the first free one; else
// that slot). version -1 accepts only the current version, 1 or 4 that
// older major version too. *error gets a readable reason for a failure.
int signal_file_open_into_slot(const std::string& name, int* slot, int index, int version,
                               std::string* error = nullptr);
// Drops one opener; the last one frees the slot. *slot becomes -1.
int signal_slot_close(int* slot);
int signal_slot_activate(int slot, int keep_drivers);
int signal_slot_load_configuration(int slot, int keep_drivers);
void signal_slot_capture_configuration(int slot);
// Writes the live configuration back into the slot's file (configuration
// and driver records, directory). 1 done, 0 failed (the file then stays as it was).
int signal_slot_write_directory(int slot, bool stamp_version);
int signal_slot_save_as(const std::string& new_name, int slot);
// The slot reads and writes `new_name` from now on, a copy of its file
// (signal_slot_save_as): 1 done, 0 when the copy cannot be read (the slot
// then keeps its file).
int signal_slot_move_to_copy(int slot, const std::string& new_name);
// Appends the configuration and driver records and the directory behind
// the file's end: 1 done, 0 failed.
int signal_file_rewrite_closing(platform::File& file, SignalFileDirectory& dir, const std::vector<uint8_t>& chunk,
                                const std::vector<uint8_t>& drivers);

int signal_slot_count();
int signal_slot_is_valid(int slot);
std::string signal_slot_file_name(int slot);
int signal_slot_active();
int signal_slot_time_range(int slot, int64_t* start, int64_t* end, SignalFileDate* date);
void signal_slot_mark_modified();
// Marks the owner of the live configuration changed: the active signal
// file, or the project when no file's slot is active.
void signal_slot_mark_owner_modified();
void signal_slot_clear_modified(int slot);
int signal_slot_is_modified(int slot);
int signal_slot_find(const std::string& name, int* free_slot);
// Whether two names name one file: compared by their canonical paths (a
// name that cannot be resolved compares as written).
bool same_signal_file(const std::string& a, const std::string& b);

int is_signal_file(const std::string& name, SignalFileDirectory* out);
int is_project_file(const std::string& name);
int signal_file_probe_online_sets(const std::string& name);

// Block 3 of a project file, and opening the files it lists (names that no
// longer exist are looked up in `project_folder`).
std::vector<uint8_t> build_open_files_block();
bool open_files_block_is_valid(const uint8_t* block, size_t length);
void open_signal_files_from_project(const uint8_t* block, size_t length, const std::string& project_folder);

// The project slot: reset by the project's close and new commands; opened
// (the live configuration and drivers captured) after a project load.
void project_slot_reset();
void project_slot_open();

}  // namespace korvex::core
