#include "core/program_state.h"

namespace korvex::core {

uint8_t g_project_open = 0;
uint8_t g_project_modified = 0;
uint8_t g_project_new = 0;
char g_project_folder[kSettingsPathSize] = {};
char g_project_comment[500] = {};
uint8_t g_auto_save = 0;

}  // namespace korvex::core
