#pragma once
// The statistics' view of a shown signal file: the file slot is positioned
// and replayed under the slot read lock, the queue drained, and the signal's
// record read from the window's channel group before the lock is left, so
// no other reader repositions the slot between the replay and the values.
#include "analysis/statistics/signal_statistics.h"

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

private:
    StatSample ReadValue() const;

    int slot_, channel_, group_, row_;
};

}  // namespace korvex::analysis
