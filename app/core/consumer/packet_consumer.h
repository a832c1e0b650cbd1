#pragma once
// The packet consumer: the one thread that takes every packet of the
// runtime's queue, keeps each channel's newest packet, decodes scan data into
// the address records, carries out the internal packets of the drivers and of
// the main program, and, while a recording runs, hands packed records to the
// recorder and lets the triggers evaluate.
//
// Its neighbours plug in through the seams below, handed over at start: the
// live configuration record (whose address records are the only ones a
// packet may name), the recorder and the trigger engine. Every call of the
// recorder and the triggers comes from the consumer thread. The runtime is
// reached through g_quellix_api (runtime_api.h).
// Lock order: values lock -> trigger lock -> cache lock / timer list ->
// runtime queue locks. The consumer never takes the acquisition lock and
// calls no driver except mem_pool_freed.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/acquisition/acq_locks.h"
#include "core/consumer/channel_table.h"
#include "core/config/project_config_record.h"
#include "korvex/abi.h"

namespace korvex::core {

// The ip_num that the table leaves unused; the consumer's shutdown queues
// one, carrying a token of its own start, behind the last packet it must
// still process.
inline constexpr int kIpConsumerEnd = 19;

// Several data packets in one, for a producer that has many at once (the
// text import): each is processed as if it had come alone, in order. The
// payload holds them one after another, each behind its length (uint16).
inline constexpr int kIpPacketBatch = 27;

// Recording-cache entry types the consumer produces.
enum CacheEntryType : int {
    kCacheData = 0,
    kCacheTimeMark = 3,
    kCacheAddressTable = 9,
    kCacheScanBlock = 12,
    kCacheTimeSync = 14,
    kCacheReadError = 19,
    kCacheDataWithTime = 20,
    kCacheTimer = 26,
};

// Where recorded packets go: the recording cache and its windows. Every
// member defaults to doing nothing, which is a consumer without recorder.
class AcqRecorder {
public:
    virtual ~AcqRecorder() = default;
    // An entry of `type` whose payload is part1 followed by part2.
    virtual void add_entry(int /*type*/, int /*channel*/, SdrvTimestamp /*time*/, const uint8_t* /*part1*/,
                           int /*length1*/, const uint8_t* /*part2*/, int /*length2*/, int /*window_count*/) {}
    // A channel's new address table (the cache stores record indexes).
    virtual void add_address_table(int /*channel*/, int32_t /*scan_data_size*/, SdrvTimestamp /*time*/,
                                   const AddressTableEntry* /*entries*/, int /*count*/) {}
    // An entry without payload put behind the tail (read errors).
    virtual void add_event(int /*channel*/, SdrvTimestamp /*time*/, int /*type*/) {}
    virtual void advance(SdrvTimestamp /*now*/) {}
    // Opens the main window of the recording at `start` for `duration`.
    virtual void open_main_window(SdrvTimestamp /*start*/, SdrvTimestamp /*duration*/) {}
};

struct AcqBlockFiring {
    uint8_t trigger;
    int16_t scan;
};

// What the consumer asks of the trigger engine. Defaults: no triggers.
class AcqTriggers {
public:
    virtual ~AcqTriggers() = default;
    virtual void init() {}
    virtual void free() {}
    virtual void reset_fired() {}
    virtual void evaluate_all() {}
    virtual void record_event(int /*index*/) {}
    virtual void mark_fired(int /*index*/, SdrvTimestamp /*time*/) {}
    virtual void set_block_mode(int /*on*/) {}
    virtual void set_block_scan(int /*scan*/) {}
    virtual void set_availability_mask(int /*on*/) {}
    // Firings of the block just evaluated, at most `capacity` of them.
    virtual int take_block_fired(AcqBlockFiring* /*out*/, int /*capacity*/) { return 0; }
};

// The runtime must be bound in g_quellix_api (runtime_api.h) and its queue
// initialised before the start.
struct AcqSetup {
    ProjectConfigRecord* config = nullptr;    // live record; required
    AcqRecorder* recorder = nullptr;          // null: nothing is recorded
    AcqTriggers* triggers = nullptr;          // null: no triggers
    // The cycle status a channel's driver last reported (255 normal, 240/224
    // recording inside the PLC), as the acquisition keeps it: the answer must
    // not call into the driver. Empty: every driver counts as normal.
    std::function<int(SoftDriverSlot* driver)> cycle_status;
    // Sets the configuration store's stable event after an address-active
    // packet has been applied. May be empty.
    std::function<void()> config_stable;
};

// Starts the consumer thread over zeroed state: current channel -1, not
// recording; initialises the triggers. 0 started; -1 no configuration, the
// runtime not bound, or already running.
int acq_runtime_start(const AcqSetup& setup);

// Ends the consumer thread after it has processed every packet queued
// before this call, then frees the rows' tables, held packets and transfer
// lists and the groups' references. Call it while the runtime queue is still
// up and no producer is left. 0 ended; -1 the thread did not end within
// timeout_ms (its state is kept, nothing is freed under it); 1 not running.
int acq_runtime_shutdown(uint32_t timeout_ms = 10000);
// Whether the consumer thread runs: without it nothing decodes a replay.
bool acq_runtime_running();

// At a recording start: kind 1 permanent, 2 trigger, 3 timed.
void acq_runtime_reset(int kind);
// Values are still decoded for display but no longer recorded.
void acq_stop_forwarding();

// A replayed values packet (a data packet or IP_DATA_WITH_TIME) taken at
// once on the calling thread by the consumer's decoder, when the consumer
// runs, no recording runs and nothing queued before is still waiting or in
// process, so that the packet's place in the order is kept: 1 taken (the
// caller keeps its reference); 0 not, and the caller queues it as usual.
// Spares a replay the round trip through the consumer thread per record.
// The channel holds the packet and its running ranges follow it at once;
// the records get its values when they are read (acq_replay_catch_up).
int acq_decode_replayed(void* packet);
// The same for a replayed data record of `channel` at `time` given as its
// scan data alone: decoded at once where acq_decode_replayed would decode
// its packet, without a queue node; the channel's held packet takes the
// values in place when the channel alone holds it and it has their size.
// 1 decoded; 0 not, and the caller queues a packet as usual.
int acq_replay_values(int channel, SdrvTimestamp time, const uint8_t* values, int32_t length);

// While a walk through stored data reads only some signals at each step,
// the values packets that this thread replays decode `records` at once; the
// running ranges of the other records that follow their values (a range
// must see every value) are followed beside the records and go back into
// them before anything else decodes their channel, installs a table or
// when the walk ends. acq_replay_decode_all ends it and decodes each
// channel's held packet whole, so that afterwards every record holds what a
// whole decode of each packet would have left. Calls nest; other threads'
// replays leave their records to the readers' catch-up, and the consumer
// thread's packets always decode whole.
void acq_replay_decode_only(const AddressRecord* const* records, int count);
void acq_replay_decode_all();

// While a walk replays record after record on this thread, the decoder and
// the values lock its replays take are kept from one record to the next
// (and this thread's own readers of the values take the lock within it),
// instead of being taken and let go for each record. They are let go every
// few dozen records, when a record must go through the queue, by
// acq_replay_hold_release, and when the outermost hold ends. The caller
// lets go before anything that waits for the consumer thread, and keeps
// every lock it takes before the decoder (the slot read lock) for as long
// as it holds. Calls nest.
void acq_replay_hold_begin();
void acq_replay_hold_end();
void acq_replay_hold_release();

// A replayed values packet is decoded into the records when they are read,
// not when it is replayed: taking the values lock, the scalings below and
// this call bring every record up to what a whole decode of each packet in
// order would have left. A reader of current values or running ranges that
// does none of these calls this first. A no-op on the consumer thread.
void acq_replay_catch_up();

void acq_lock_values();
void acq_unlock_values();

// Mode flags of the copy of a marked section of stored data.
void acq_set_section_copy(int on);
void acq_set_time_clamp(int on);
void acq_set_transfer_all(int on);

// Sample context, read by the trigger engine and the recording writer.
SdrvTimestamp get_current_sample_time();
int get_current_channel();

// The active channel list: changed by the consumer thread (or while it is
// stopped), copied on any thread.
int channel_list_add(int channel);     // 1 added, 0 already there or invalid
int channel_list_remove(int channel);  // 1 removed (the last entry moves in), 0 not found
std::vector<int> get_active_channels();
int get_max_active_channel();

// Recomputes the scaled value when the record's channel has seen a packet
// since the last scaling. Takes the values lock.
void address_update_scaled_value(AddressRecord* record);

// -1 for a group outside 0..49. Otherwise the group drops its old array
// reference, takes one to `records` (a runtime block of `count` pointers)
// and binds each address to its channel; 0.
int set_channel_group(int group, int count, AddressRecord** records);
// Scales every address of the group; returns the group.
int channel_group_update_values(int group);
// Scales only the group's entries listed in `entries` (indexes into the
// group; others are passed over), under one hold of the values lock: a walk
// that tests a few signals at every step scales just those. Returns the group.
int channel_group_update_entries(int group, const int* entries, int count);

// A channel's row, null outside 0..127. Read it under the values lock.
const ChannelTableRow* acq_channel_row(int channel);
// A group, null outside 0..49. Read it under the values lock.
const ChannelGroup* acq_channel_group(int group);

// Packets and table entries refused as bad input since the start.
int64_t acq_dropped_count();

}  // namespace korvex::core
