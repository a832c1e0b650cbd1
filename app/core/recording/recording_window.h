#pragma once
// Recording windows: for trigger-controlled and timed recording, which cache
// entries lie inside a window around a trigger time (its pre-time before,
// its length after). Called by the trigger engine, the timed recording and
// the packet consumer; all under the cache lock.
#include <cstdint>

#include "korvex/abi.h"

namespace korvex::core {

inline constexpr int kMaxRecordingWindows = 16;
// First timer-queue slot of the windows' wake-ups (slot 15 + window).
inline constexpr int kWindowTimerSlotBase = 15;
// The duration of a window that stays open until it is shifted or stopped.
inline constexpr SdrvTimestamp kWindowOpenEnded = INT64_MAX;

// Appends a closed window; -1 when all 16 are taken.
int recording_add_window(SdrvTimestamp pre_time, int new_file);
void recording_open_window(int index, SdrvTimestamp time, SdrvTimestamp duration);
int recording_window_is_open(int index);
// Window `keep` (every window when keep < 0) ends at now + extra, every
// other open window at now.
void recording_shift_windows(SdrvTimestamp extra, int keep);
int recording_main_window_get();
void recording_reset_window_cursors();
void recording_free_windows();
// After a change of file: every window closed and emptied, its cursor at
// the tail, each at its index with its pre-time and new-file flag, as the
// trigger engine allocated it. No end records: the file they belong to is
// finished.
void recording_renew_windows();
int recording_window_count();
// Called by the consumer after every data, time-sync, values-with-time and
// window-start packet, once its entry is in the cache.
void recording_advance(SdrvTimestamp now);
// First step of the writer's close: closes every window at `stop_time` and
// drains the cache.
void recording_close_windows(SdrvTimestamp stop_time);

}  // namespace korvex::core
