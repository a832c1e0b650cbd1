#include "shell/command_helpers.h"

#include <filesystem>

#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/signal_slots.h"

namespace korvex::shell {

int message(unsigned code, const std::string& a, const std::string& b) {
    return ::display_message(code, a.empty() ? 0 : intptr_t(a.c_str()), b.empty() ? 0 : intptr_t(b.c_str()));
}

bool file_exists(const std::string& path) { return core::file_exists_check(path) == -19; }

core::ProjectConfigRecord& live() { return *core::g_project_config->live(); }

std::string file_name_part(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool recording_runs() { return core::g_recording_state >= 1 && core::g_recording_state <= 3; }

bool valid_file_slot(int slot) { return slot >= 0 && slot < core::kProjectSlot && core::signal_slot_is_valid(slot); }

bool any_file_slot_open() {
    for (int s = 0; s < core::kProjectSlot; ++s)
        if (valid_file_slot(s)) return true;
    return false;
}

}  // namespace korvex::shell
