#include "shell/shell_state.h"

int32_t g_closing = 0;
int32_t g_open_request = 0;
std::string g_signal_file_to_open;
std::string g_project_to_open;

void request_project_open(const std::string& path) {
    g_project_to_open = path;
    g_open_request = 1;
}
int32_t g_show_window_index = -1;
uint16_t g_toolbar_mask = 0x7F;
std::string g_signal_file_path_copy;
CMainFrame* g_main_frame_hwnd = nullptr;
