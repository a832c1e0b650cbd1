#pragma once
// The recording cache: every entry of a running recording waits here in
// arrival order until each recording window has passed it, so that a trigger
// firing later can still pull its pre-time into the file. process_top_of_cache
// then writes the head entry through the signal-file writer or drops it.
//
// The packet consumer appends with the plain cache_add_* functions; every
// function takes the cache lock itself (re-entrant). Entries are runtime
// blocks: the runtime must be bound (runtime_api.h) before cache_init.
#include <cstdint>
#include <functional>
#include <vector>

#include "korvex/abi.h"

namespace korvex::core {

class SignalFileWriter;
class ProjectConfigRecord;
struct AddressTableEntry;

// Entry types. 19, 20 and 26 never reach a file as such.
enum RecordingEntryType : int {
    kEntryData = 0,
    kEntryFullState = 1,
    kEntryTriggerEvent = 2,
    kEntryTimeMark = 3,
    kEntryEnd = 4,
    kEntryAddressTable = 9,
    kEntryScanBlock = 12,
    kEntryTimeSync = 14,
    kEntryReadError = 19,
    kEntryDataWithTime = 20,
    kEntryTimer = 26,
};

// What the cache needs of its neighbours. Every member may stay empty.
struct RecordingCacheHooks {
    // Active channels in the consumer's active order; none when empty.
    std::function<std::vector<int>()> active_channels;
    // Housekeeping before every data and clock entry, in every file state.
    std::function<void(const RecordingCacheEntry* entry)> periodic_checks;
    // File rotation in file state 1: 1 when a new file was started.
    std::function<int(const RecordingCacheEntry* entry)> split_file;
    // A window with the new-file flag closed and no window is open.
    std::function<void(SdrvTimestamp time)> new_file_after_window;
    // A wake-up of the timer queue for `slot` at `time`.
    std::function<void(int slot, SdrvTimestamp time)> timer_wakeup;
    // The current recording time (the consumer's sample time).
    std::function<SdrvTimestamp()> current_time;
    // Storage mode: 1 one file, 2 and 3 rotating. 1 when empty.
    std::function<int()> storage_mode;
};

// Creates the sentinel; the writer takes every written entry. False when
// the runtime is not bound; the cache_add_* functions then add nothing and
// answer null.
bool cache_init(SignalFileWriter* writer, RecordingCacheHooks hooks = {});
// Frees every entry (sentinel included), the pending tables and the windows.
void cache_free();
// Points the writer's hooks at the cache: cache reset (and the timed
// recording's main window) at open, windows closed and cache drained at
// close, windows freed after it.
void cache_attach_to_writer(SignalFileWriter& writer);

RecordingCacheEntry* cache_entry_alloc(int payload_length);
void cache_append(RecordingCacheEntry* entry);
// Allocate, fill, append; the returned entry belongs to the cache.
RecordingCacheEntry* cache_add_entry(int type, int channel, SdrvTimestamp time, int length, const void* data,
                                     int window_count = 0);
RecordingCacheEntry* cache_add_entry2(int type, int channel, SdrvTimestamp time, int length, const void* data,
                                      int length2, const void* data2, int window_count = 0);
RecordingCacheEntry* cache_add_time_mark(int channel, SdrvTimestamp time);
// A channel's address table as record indexes of `config`'s address array
// (0xFFFF for a record outside it) and the low 16 bits of the bit offsets.
RecordingCacheEntry* cache_add_address_table(int channel, int32_t scan_data_size, SdrvTimestamp time,
                                             const AddressTableEntry* entries, int count,
                                             const ProjectConfigRecord& config);
RecordingCacheEntry* cache_add_event(int channel, SdrvTimestamp time, int type);
RecordingCacheEntry* cache_insert_after(int channel, RecordingCacheEntry* after, SdrvTimestamp time, int type);
// One empty entry of `type`, window count 1, per active channel behind
// `after`; returns the last one inserted (`after` without channels).
RecordingCacheEntry* cache_add_end_records(RecordingCacheEntry* after, SdrvTimestamp time, int type);
void cache_reset();
// Processes the head entry (or one group); 1 when one was processed, 0
// when the cache was empty.
int process_top_of_cache();
// Writes the pending address tables again, stamped with `time`, at the
// start of a new file.
void pending_address_tables_restamp(SdrvTimestamp time);
bool cache_empty();

}  // namespace korvex::core
