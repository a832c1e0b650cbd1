#pragma once
// The program state that several GUI folders read: whether a project is
// loaded, changed or new, its comment, and the start-up flags they consult.
// Written on the GUI thread; the open and modified flags are also read by
// the recording's threads.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/config/program_settings.h"

namespace korvex::core {

inline constexpr size_t kProjectCommentSize = 500;

// 1 while a project is loaded.
extern std::atomic<uint8_t> g_project_open;
// 1 when the project changed since it was saved.
extern std::atomic<uint8_t> g_project_modified;
// 1 while the loaded project has never been saved.
extern uint8_t g_project_new;
// Folder of the project file, ending in '/'.
extern char g_project_folder[kSettingsPathSize];
extern char g_project_comment[kProjectCommentSize];
// "-sa": modified signal files and projects are saved without asking.
extern int32_t g_auto_save;
// 1 on a system of the NT family (it chooses thread priorities); Linux
// counts as one.
extern int32_t g_is_nt;

}  // namespace korvex::core
