#pragma once
// The recording cache and its windows as the packet consumer's recorder.
#include "core/consumer/packet_consumer.h"

namespace korvex::core {

class CacheRecorder : public AcqRecorder {
public:
    // `config` is the live record: address tables are stored as its indexes.
    explicit CacheRecorder(const ProjectConfigRecord& config) : config_(config) {}

    void add_entry(int type, int channel, SdrvTimestamp time, const uint8_t* part1, int length1,
                   const uint8_t* part2, int length2, int window_count) override;
    void add_address_table(int channel, int32_t scan_data_size, SdrvTimestamp time, const AddressTableEntry* entries,
                           int count) override;
    void add_event(int channel, SdrvTimestamp time, int type) override;
    void advance(SdrvTimestamp now) override;
    // A recording without a main window (not timed) has nothing to open.
    void open_main_window(SdrvTimestamp start, SdrvTimestamp duration) override;

private:
    const ProjectConfigRecord& config_;
};

}  // namespace korvex::core
