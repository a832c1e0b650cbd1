#include "core/consumer/packet_consumer_cache.h"

#include "core/recording/recording_cache.h"
#include "core/recording/recording_window.h"

namespace korvex::core {

void CacheRecorder::add_entry(int type, int channel, SdrvTimestamp time, const uint8_t* part1, int length1,
                              const uint8_t* part2, int length2, int window_count) {
    cache_add_entry2(type, channel, time, length1, part1, length2, part2, window_count);
}

void CacheRecorder::add_address_table(int channel, int32_t scan_data_size, SdrvTimestamp time,
                                      const AddressTableEntry* entries, int count) {
    cache_add_address_table(channel, scan_data_size, time, entries, count, config_);
}

void CacheRecorder::add_event(int channel, SdrvTimestamp time, int type) { cache_add_event(channel, time, type); }

void CacheRecorder::advance(SdrvTimestamp now) { recording_advance(now); }

void CacheRecorder::open_main_window(SdrvTimestamp start, SdrvTimestamp duration) {
    const int w = recording_main_window_get();
    if (w >= 0) recording_open_window(w, start, duration);
}

}  // namespace korvex::core
