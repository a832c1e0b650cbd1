#pragma once
// The signal store of a running program: the one signal-file writer of the
// project's own recording with the recording cache in front of it, wired to
// the program settings, the packet consumer's active channels and the
// runtime's time base. Created by the acquisition system's start and freed
// by its stop.
#include <cstdint>

namespace korvex::core {

class SignalFileWriter;

// The writer of the project's recording; null outside init..deinit.
extern SignalFileWriter* g_signal_writer;

// Zeroes the recording state and windows and starts the cache in front of a
// fresh writer. False when the runtime is not bound.
bool signal_store_init();
// Frees the cache, the windows and the writer.
void signal_store_deinit();

// Opens the recording file named by the current signal-file name (kind 1
// permanent, 2 trigger-controlled, 3 timed) and restarts the time base:
// 1, or 0 when the file cannot be created.
int recording_open(int kind);
// Ends the recording at `time`: windows closed, cache drained, closing
// records and directory written, reserve file merged.
void recording_close(int64_t time);

}  // namespace korvex::core
