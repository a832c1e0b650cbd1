#include "config_dialogs/projects/ui/project_dialogs.h"

#include <filesystem>
#include <system_error>

#include "core/config/language_library.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_writer.h"

namespace korvex::config_dialogs {

namespace {

constexpr int kExists = -19;  // file_exists_check: a file of that name

intptr_t message_arg(const std::string& text) { return reinterpret_cast<intptr_t>(text.c_str()); }

}  // namespace

namespace pj {

bool may_replace(const std::string& path) {
    return core::file_exists_check(path) != kExists ||
           ::display_message(kMsgReplaceProject, message_arg(path), 0) == pm::kAnswerYes;
}

void make_folder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);
}

}  // namespace pj

}  // namespace korvex::config_dialogs
