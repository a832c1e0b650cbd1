#pragma once
// The signal store of a running program: the one signal-file writer of the
// project's own recording with the recording cache in front of it, wired to
// the program settings, the packet consumer's active channels and the
// runtime's time base. Created by the acquisition system's start and freed
// by its stop.
#include <cstdint>
#include <functional>
#include <string>

namespace korvex::core {

class SignalFileWriter;
struct RecordingIndexEntry;

// What the main frame lends the writer: whether a project is open, the
// project's recording index and how the writer's errors show (the last
// must not block). Empty members keep the store's own.
struct WriterFrameHooks {
    std::function<bool()> project_open;
    std::function<void(const RecordingIndexEntry&)> append_recording_index;
    std::function<void(int string_id, const std::string& text)> show_error;
};
// Applies to the current writer and every writer the store creates later.
// Set while no recording runs (the writer reads them on the consumer thread).
void signal_store_set_frame_hooks(WriterFrameHooks hooks);

// The recording file could not be finished (its closing or the merge of its
// reserve file was refused); inserted value: the signal file's name.
inline constexpr unsigned kMsgRecordingNotFinished = 0x2010FF1A;
// No free name for the recording's next file; inserted value: the folder.
inline constexpr unsigned kMsgNoFreeSignalFileName = 0x2010FF1B;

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
