#pragma once
// Reading stored recordings: a signal-file slot is positioned at a time and
// the records that make up the state at that time are replayed into the
// runtime's packet queue, where the packet consumer decodes them as it
// decodes live data. Callers wait for the queue to drain before they read
// values.
#include <cstdint>
#include <functional>
#include <string>

#include "korvex/abi.h"
#include "platform/sync.h"

struct AddressRecord;

namespace korvex::core {

// Serialises positioning and replay of the slots between the GUI thread
// and the worker threads; created by replay_init.
extern platform::CriticalSection* g_slot_read_lock;

// Where replayed packets go. Set at start to the runtime queue; the section
// copy collects and sorts them by time instead.
struct ReplaySinks {
    std::function<void(SbNode* node)> append;  // a data packet; the producer's reference stays the caller's
    std::function<void(int ip_num, int channel, const uint8_t* payload, size_t length)> send;
    std::function<void()> flush;
    // A data record's scan data taken at once, without a packet; false (or
    // unset) when it must go as a packet through `append`.
    std::function<bool(int channel, int64_t time, const uint8_t* values, size_t length)> values;
};
ReplaySinks& replay_sinks();

struct SignalFileSlot;
// The slot when it holds an open signal file; null otherwise.
SignalFileSlot* file_slot(int slot);

// For the life of this object, the positionings of this thread keep the
// slot read lock (and the consumer's hold of its decoder for the records
// they replay, acq_replay_hold_begin) from one to the next instead of
// taking it for each; both are let go every few dozen positionings. For a
// walk that positions a slot step after step and reads values in between;
// nothing done meanwhile on this thread may wait for another thread's
// positioning or for the consumer thread.
class SlotWalkHold {
public:
    SlotWalkHold();
    ~SlotWalkHold();
    // Lets go of the locks now, before something that may wait for another
    // thread; the next positioning takes them again.
    void let_go();
    SlotWalkHold(const SlotWalkHold&) = delete;
    SlotWalkHold& operator=(const SlotWalkHold&) = delete;
};

void replay_init();
void replay_deinit();

// Positions the slot at `time` and replays the state there: 1, or 0 when
// the slot is not in use or holds no data at that position. *next_time gets
// the time of the first record after `time`.
int signal_slot_seek_time(int slot, int64_t time, int64_t* next_time);
// Activates the slot, then positions it by the time index alone.
int signal_slot_seek_time_active(int slot, int64_t time);
// Activates the slot and replays the values in force at `time`, for a
// read-out: a channel ends after its last values, so an end of a channel
// at `time` (a recording's stop) is not taken yet.
int signal_slot_seek_values_at(int slot, int64_t time);
int signal_slot_channel_changed(int slot, const AddressRecord* record);
int signal_slot_take_time_mark(int slot, int64_t* time);
// The event after `time` (stepping on from the current event when it lies
// at `time`): 1, or 0 when there is none.
int signal_slot_next_event(int slot, int64_t time);
// The time to step from to reach a file's first event: before every time a
// file holds, so an event at time 0 is not taken as passed.
inline constexpr int64_t kBeforeFirstEvent = -1;
int signal_slot_prev_event(int slot, int64_t time);
int signal_slot_event_time(int slot, int64_t* time);
int signal_slot_channel_value_size(int slot, int channel);
// The firings stored in every channel's blocks of recorded scans (a
// recording made inside the PLC keeps its firings there, not as events).
int signal_slot_block_firings(int slot);
// Scans of the channel's n-th block of recorded scans (0 when there is none).
int signal_slot_channel_record(int slot, int channel, int n);
// Replays one scan of the n-th block: 0, or -9 when `scan` lies outside it.
int signal_slot_load_record(int slot, int channel, int n, int scan, int keep_current);
// Sends the events of the firings in scans [from, to) of the n-th block, as
// loading each of them would: a column standing for several scans shows
// one, yet marks the firings of all. 0, or -9 without the block.
int signal_slot_send_firings(int slot, int channel, int n, int from, int to);
void replay_set_collect_mode(int on);

// Forgets what was replayed for every channel of the slot, so that the next
// positioning replays every channel.
void slot_clear_replay_markers(int slot);
// Sends the address table stored at `position` for `channel` again.
void slot_replay_address_table(int slot, int channel, int64_t position);

}  // namespace korvex::core
