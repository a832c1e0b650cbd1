#pragma once
// State only the shell uses: closing, the file to open with the next open
// command, the "-oa" window and the toolbars' visibility.
#include <cstdint>
#include <string>

class CMainFrame;

// 1 while the frame closes.
extern int32_t g_closing;
// Set with a file name: the next open command takes it instead of asking.
extern int32_t g_open_request;
extern std::string g_signal_file_to_open;
// The project the next open command opens without asking. It is named
// apart from the open project's file, which keeps naming the open project
// until another one has opened: a refused or cancelled open changes
// nothing of it (its save, its question, its recording index).
extern std::string g_project_to_open;
// Asks the next open command for `path` (start-up, the recent list).
void request_project_open(const std::string& path);
// "-oa": the online set whose window is maximised once; -1 without it.
extern int32_t g_show_window_index;
// Bit set = toolbar visible, bits in the order of the toolbar table.
extern uint16_t g_toolbar_mask;
// The recording's first signal file, kept beside the signal-file path
// buffer, which the file rotation moves on.
extern std::string g_signal_file_path_copy;
// The main frame that the frame messages reach; null before it exists.
extern CMainFrame* g_main_frame_hwnd;
