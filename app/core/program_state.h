#pragma once
// Project state that the shell, the signal window, the configuration
// dialogs and the analysis tools all read. GUI thread only.
#include <cstdint>

#include "core/program_settings.h"

namespace korvex::core {

extern uint8_t g_project_open;      // 1 while a project is loaded
extern uint8_t g_project_modified;  // 1 when changed since it was last saved
extern uint8_t g_project_new;       // 1 for a project not yet saved
extern char g_project_folder[kSettingsPathSize];  // folder of the project file, ending in '/'
extern char g_project_comment[500];
extern uint8_t g_auto_save;         // "-sa": modified signal files are saved without asking

}  // namespace korvex::core
