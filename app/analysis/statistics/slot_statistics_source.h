#pragma once
// The statistics' view of a shown signal file: the file slot is positioned
// and replayed under the slot read lock, the queue drained, and the signal's
// record read from the window's channel group before the lock is left, so
// no other reader repositions the slot between the replay and the values.
// During a walk the reader's locks are kept from step to step (let go now
// and then for other readers) and each step decodes and scales the one
// signal alone; at the walk's end the group holds what a whole decode of
// every step would have left.
#include <optional>

#include "analysis/statistics/signal_statistics.h"
#include "core/signal_files/stored_data.h"

struct AddressRecord;

namespace korvex::analysis {

class SlotStatisticsSource : public StatisticsSource {
public:
    // `channel` is the channel of the signal's driver; `row` the signal's
    // index in channel group `group`.
    SlotStatisticsSource(int slot, int channel, int group, int row)
        : slot_(slot), channel_(channel), group_(group), row_(row) {}

    int TimeRange(int64_t* start, int64_t* end) override;
    int SeekActive(int64_t time) override;
    int Seek(int64_t time, int64_t* next, StatSample* sample) override;
    int RecordCount() override;
    int RecordScans(int record) override;
    int LoadScan(int record, int scan, StatSample* sample) override;
    void BeginWalk() override;
    void EndWalk() override;

private:
    StatSample ReadValue() const;
    void DrainQueue() const;

    int slot_, channel_, group_, row_;
    std::optional<core::SlotWalkHold> walk_;
    const AddressRecord* walked_ = nullptr;  // the signal's record during a walk
};

}  // namespace korvex::analysis
