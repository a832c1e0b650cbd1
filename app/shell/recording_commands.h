#pragma once
// The plain rules of the frame's recording commands: the recording kind of
// a recording mode, the process priority class a start asks for, and the
// status-bar texts of a running recording.
#include <cstdint>
#include <string>

namespace platform {
class Registry;
}

// Timer ids of the frame.
inline constexpr int kRecordingTimerId = 1;
inline constexpr int kWatchdogTimerId = 12344321;

// Priority classes as the settings name them.
inline constexpr uint32_t kIdlePriorityClass = 0x40;
inline constexpr uint32_t kBelowNormalPriorityClass = 0x4000;
inline constexpr uint32_t kNormalPriorityClass = 0x20;
inline constexpr uint32_t kAboveNormalPriorityClass = 0x8000;
inline constexpr uint32_t kHighPriorityClass = 0x80;
inline constexpr uint32_t kRealtimePriorityClass = 0x100;

// The class a recording runs in, requested by the last start or stop; the
// system applies it as far as the process may.
extern uint32_t g_process_priority_class;

// start_acquisition's kind of recording mode `mode`: 2 trigger-controlled,
// 3 timed, 1 for every other mode.
int recording_kind(int mode);
// The class from the DWORD "Priority" of the settings (0..5; anything else,
// a missing value or one of another type: idle). Outside the NT family the
// settings are not read: real time.
uint32_t priority_class_from_settings(platform::Registry& registry, int is_nt);
// Keeps `cls` as the requested class and applies it best effort: a raise
// where the process may raise, back to normal from a raise; a lowering that
// could not be undone without privileges is not applied.
void set_process_priority_class(uint32_t cls);
// The string of the mode pane; 0 for none (mode 5 and unknown modes).
uint32_t recording_mode_text_id(int mode);
// "hh:mm:ss" of an elapsed time in ms.
std::string format_elapsed(int64_t elapsed_ms);
