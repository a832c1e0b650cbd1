#include "core/config/program_state.h"

namespace korvex::core {

std::atomic<uint8_t> g_project_open{0};
std::atomic<uint8_t> g_project_modified{0};
uint8_t g_project_new = 0;
char g_project_folder[kSettingsPathSize] = {};
char g_project_comment[kProjectCommentSize] = {};
int32_t g_auto_save = 0;
int32_t g_is_nt = 1;

}  // namespace korvex::core
