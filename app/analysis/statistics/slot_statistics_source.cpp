#include "analysis/statistics/slot_statistics_source.h"

#include <mutex>

#include "core/consumer/packet_consumer.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "korvex/address_record.h"

namespace korvex::analysis {

using namespace korvex::core;

namespace {

// The slot read lock, when replay is set up and no walk's hold keeps it.
class SlotReadLock {
public:
    explicit SlotReadLock(bool walking = false) : lock_(walking ? nullptr : g_slot_read_lock) {
        if (lock_) lock_->enter();
    }
    ~SlotReadLock() {
        if (lock_) lock_->leave();
    }
    SlotReadLock(const SlotReadLock&) = delete;
    SlotReadLock& operator=(const SlotReadLock&) = delete;

private:
    platform::CriticalSection* lock_;
};

}  // namespace

// In a walk the positioning itself waits for what it had to queue; the
// walk's hold of the decoder must not wait for the consumer.
void SlotStatisticsSource::DrainQueue() const {
    if (!walk_ && runtime_bound()) g_quellix_api.sb_wait_until_empty();
}

void SlotStatisticsSource::BeginWalk() {
    walk_.emplace();
    walked_ = nullptr;
    acq_lock_values();
    if (const ChannelGroup* g = acq_channel_group(group_); g && row_ >= 0 && row_ < g->count) walked_ = g->records[row_];
    acq_unlock_values();
    acq_replay_decode_only(&walked_, walked_ ? 1 : 0);
}

void SlotStatisticsSource::EndWalk() {
    acq_replay_decode_all();
    channel_group_update_values(group_);
    walk_.reset();
}

int SlotStatisticsSource::TimeRange(int64_t* start, int64_t* end) {
    return signal_slot_time_range(slot_, start, end, nullptr) == 1 ? 1 : 0;
}

int SlotStatisticsSource::SeekActive(int64_t time) {
    SlotReadLock lock;
    return signal_slot_seek_time_active(slot_, time);
}

int SlotStatisticsSource::Seek(int64_t time, int64_t* next, StatSample* sample) {
    SlotReadLock lock(walk_.has_value());
    if (!signal_slot_seek_time(slot_, time, next)) return 0;
    DrainQueue();
    *sample = ReadValue();
    return 1;
}

int SlotStatisticsSource::RecordCount() { return signal_slot_channel_value_size(slot_, channel_); }

int SlotStatisticsSource::RecordScans(int record) { return signal_slot_channel_record(slot_, channel_, record); }

int SlotStatisticsSource::LoadScan(int record, int scan, StatSample* sample) {
    SlotReadLock lock(walk_.has_value());
    const int result = signal_slot_load_record(slot_, channel_, record, scan, 0);
    if (result != 0) return result;
    DrainQueue();
    *sample = ReadValue();
    return 0;
}

StatSample SlotStatisticsSource::ReadValue() const {
    StatSample s;
    if (walk_) {
        // The walk reads one signal: only its entry is scaled, and its
        // record is read as the searches read theirs, under the walk's hold
        // (taking the values lock anew would make every step plan the
        // channel's decoding again).
        channel_group_update_entries(group_, &row_, 1);
        if (walked_) {
            s.has_value = walked_->new_value != 0;
            s.bit = walked_->current_raw != 0;
            s.value = walked_->scaled_value;
        }
        return s;
    }
    channel_group_update_values(group_);
    acq_lock_values();
    const ChannelGroup* g = acq_channel_group(group_);
    if (g && row_ >= 0 && row_ < g->count && g->records[row_]) {
        const AddressRecord& r = *g->records[row_];
        s.has_value = r.new_value != 0;
        s.bit = r.current_raw != 0;
        s.value = r.scaled_value;
    }
    acq_unlock_values();
    return s;
}

}  // namespace korvex::analysis
