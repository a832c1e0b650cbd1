#pragma once
// File rotation and recording housekeeping: a recording continues in a new
// signal file when the file reaches its size or after an interval, or when
// a recording window with the new-file flag closes; signal files of this run
// older than the "-d:" days are deleted; in watchdog mode the closing
// structure is kept recoverable in the reserve file every 5 s and the oldest
// signal file goes when the disk runs low.
//
// Everything here runs from the recording cache's hooks, inside the cache
// lock, on the thread that processes the cache.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/shared_helpers.h"
#include "korvex/abi.h"

namespace korvex::core {

class SignalFileWriter;
struct SignalFileWriterHooks;

// Filled by the command line and the start-up.
extern uint16_t g_cmdline_keep_days;     // 0xFFFF without "-d:"
extern int64_t g_program_start_time;     // UTC, ns since 1970
extern bool g_watchdog_mode;
extern std::string g_signal_file_comment;  // written into every finished file of a recording

inline constexpr uint16_t kNoKeepDays = 0xFFFF;
inline constexpr uint8_t kRecordingModeKeepDays = 5;
inline constexpr int64_t kLowDiskSpace = 300LL << 20;
inline constexpr uint64_t kSnapshotIntervalMs = 5000;
// How often the "-d:" mode lists the folder once deletions are due.
inline constexpr int64_t kKeepDaysListInterval = 10LL * 1000 * 1000 * 1000;

// The program's clocks and the disk, replaceable by tests.
struct FileRotationHooks {
    std::function<int64_t()> now_utc_ns;                        // system clock
    std::function<uint64_t()> tick_ms;                          // monotonic clock
    std::function<int64_t(const std::string& folder)> free_bytes;  // -1 unknown
    std::function<LocalTime()> local_now;                       // names of new files
    // The current signal-file name; the default writes g_signal_file_path.
    std::function<void(const std::string& name)> set_signal_file;
    std::function<std::vector<int>()> active_channels;          // the writer's when empty
    std::function<void()> watchdog_trigger;                     // hardware watchdog pulse
    std::function<void()> watchdog_read_status;
    // Tells the user that `folder` holds no free name for the recording's
    // next file; must not block.
    std::function<void(const std::string& folder)> report_no_free_name;
};

// Binds the housekeeping to the project's writer; the interval base and the
// watchdog tick start afresh.
void file_rotation_init(SignalFileWriter* writer, FileRotationHooks hooks = {});
void file_rotation_free();

// Opens the recording (kind as the writer's recording_open) in the current
// signal file, which must not exist yet; when another program took its name
// meanwhile, in the next free name, which becomes the current one. 1 or 0.
int recording_open_new_file(int kind);

// The cache's seams.
void recording_periodic_checks(const RecordingCacheEntry* entry);
int recording_split_file(const RecordingCacheEntry* entry);
int recording_new_file_after_window(SdrvTimestamp time);

// Parts of the periodic checks, callable on their own.
int recording_delete_old_files();  // files deleted
// Writes the closing records of everything recorded so far into the reserve
// file: 1 written, 0 nothing to do or failed.
int recording_watchdog_snapshot(SdrvTimestamp time);
int recording_free_space_check();  // 1 when a file was deleted

// A signal file with a trailer of either magic.
bool is_signal_file(const std::string& name);

}  // namespace korvex::core
