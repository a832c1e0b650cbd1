#include "config_dialogs/projects/ui/project_dialogs.h"

#include <filesystem>
#include <system_error>

namespace korvex::config_dialogs {

namespace pj {

void make_folder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
}

}  // namespace pj

}  // namespace korvex::config_dialogs
