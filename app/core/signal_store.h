#pragma once
// The signal store of a running program: the one signal-file writer of the
// project's own recording with the recording cache in front of it, wired to
// the program settings, the packet consumer's active channels and the
// runtime's time base. Created by the acquisition system's start and freed
// by its stop.
#include <cstdint>

namespace korvex::core {

class SignalFileWriter;

// The recording file could not be finished (its closing or the merge of its
// reserve file was refused); inserted value: the signal file's name.
inline constexpr unsigned kMsgRecordingNotFinished = 0x2010FF1A;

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
// records and directory written, reserve file merged. 1 the file is
// finished (or none was open), 0 it was left for the repair on opening.
int recording_close(int64_t time);

// The recording's messages to the user (a full disk, a file that could not
// be finished) are shown on a thread of their own, so that the thread that
// writes never waits for the user. Blocks until every message raised before
// the call has been answered.
void signal_store_messages_wait();

}  // namespace korvex::core
