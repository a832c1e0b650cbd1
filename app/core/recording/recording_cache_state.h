#pragma once
// State shared by the recording cache and the recording windows; private to
// recording_cache.cpp and recording_window.cpp.
#include <array>
#include <mutex>
#include <vector>

#include "core/acquisition/acq_locks.h"
#include "core/recording/recording_cache.h"
#include "core/recording/recording_window.h"

namespace korvex::core::cache_detail {

inline constexpr int kChannels = 128;
inline constexpr int kPendingEnd = 129;  // end marker of the pending list

struct PendingSlot {
    RecordingCacheEntry* entry = nullptr;
    int prev = kPendingEnd;
    int next = kPendingEnd;
};

struct RecordingWindow {
    int32_t open = 0;
    SdrvTimestamp pre_time = 0;
    SdrvTimestamp start = 0;
    SdrvTimestamp length = 0;
    RecordingCacheEntry* cursor = nullptr;  // the last entry this window has passed
    std::array<RecordingCacheEntry*, kChannels> last{};  // one reference each
    int32_t new_file = 0;
};

struct CacheState {
    RankedLock lock{LockRank::cache, "cache lock"};
    SignalFileWriter* writer = nullptr;
    RecordingCacheHooks hooks;
    RecordingCacheEntry* head = nullptr;  // sentinel: the entry processed last
    RecordingCacheEntry* tail = nullptr;
    std::array<RecordingCacheEntry*, kChannels> last_data{};  // kept in the rotating modes
    int nesting = 0;  // window starts written minus window ends written

    // Pending address tables: slot 0 heads the list in arrival order,
    // slots 1..128 are handed out from the free list.
    std::array<PendingSlot, kChannels + 1> slots{};
    int free_slot = 1;
    std::array<int, kChannels> channel_slot{};
    bool write_now = true;
    SdrvTimestamp restamp_time = 0;
    bool keep = false;

    std::array<RecordingWindow, kMaxRecordingWindows> windows{};
    int window_count = 0;
    int lagging = 0;
    int open_count = 0;
    // The latest end of the windows that closed while another stayed open:
    // a window with a longer history passes its end later, so the last to
    // close need not be the last to end.
    SdrvTimestamp closed_end = INT64_MIN;
    int main_window = -1;
};

extern CacheState g_cache;

void entry_link(RecordingCacheEntry* e);
void entry_release(RecordingCacheEntry*& e);
// Puts e behind `after` (which must be in the cache), moving the tail.
void insert_after(RecordingCacheEntry* after, RecordingCacheEntry* e);
std::vector<int> active_channels();
// Points the entry reference at `e`, releasing the old one.
void hold(RecordingCacheEntry*& slot, RecordingCacheEntry* e);
// The head entry (or one group) processed; false when the cache was empty.
// The caller holds the cache lock; `head_time` gets the new head's time.
bool process_top_locked(SdrvTimestamp& head_time);
// The recording moved to its reserve file and is still open: the cache
// ends it through finish_in_reserve() before anything else is processed.
bool recording_finish_due();
// Writes the rest of the cache into the reserve file and finishes the
// recording there; for a recording_finish_due() recording.
void finish_in_reserve();
void close_windows_locked(SdrvTimestamp stop_time);
// Processes every entry; the caller holds the lock through `g`.
void drain_locked(std::unique_lock<RankedLock>& g);
void drain();

}  // namespace korvex::core::cache_detail
