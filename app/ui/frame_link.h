#pragma once
// How threads and dialogs reach the main frame: its messages (stop the
// recording, show progress, close the project) run on the GUI thread, and a
// sender on another thread waits until the frame has handled them.
#include <cstdint>
#include <functional>

namespace korvex::ui {

inline constexpr unsigned kWmStopRecording = 1034;  // WM_USER + 10
inline constexpr unsigned kWmShowProgress = 1035;   // WM_USER + 11: percent, text
inline constexpr unsigned kWmCloseProject = 1036;   // WM_USER + 12

using FrameWindowProc = std::function<intptr_t(unsigned message, intptr_t wparam, intptr_t lparam)>;
// The main frame installs its handler; null when it is gone.
void set_frame_window_proc(FrameWindowProc proc);

// Runs the frame's handler on the GUI thread and returns its result; 0 when
// no frame exists.
intptr_t send_to_frame(unsigned message, intptr_t wparam, intptr_t lparam);

// Dispatches the GUI thread's waiting events; nothing on other threads.
void pump_messages();

// Wires the acquisition system's pump to pump_messages and its status
// window to g_status_window.
void install_gui_hooks();

}  // namespace korvex::ui
