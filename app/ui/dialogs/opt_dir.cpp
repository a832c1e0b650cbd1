#include "ui/dialogs/opt_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include "core/config/language_library.h"
#include "platform/message_box.h"

namespace korvex::ui {

int COptDir::ChangeToDirectory(std::string& path) {
    if (path.empty()) return 0;
    if (path.back() != '/') path += '/';
    if (::chdir(path.c_str()) == 0) return 1;
    const std::string shown = path.size() > 1 ? path.substr(0, path.size() - 1) : path;
    if (display_message(kMsgCreateFolder, intptr_t(shown.c_str()), 0) != platform::kIdYes) return 0;
    // Every level in turn; one that exists already (or cannot be made) is
    // passed over, and the final change tells whether it worked.
    for (size_t i = path.find('/', 1); i != std::string::npos; i = path.find('/', i + 1))
        ::mkdir(path.substr(0, i).c_str(), 0777);
    return ::chdir(path.c_str()) == 0 ? 1 : 0;
}

}  // namespace korvex::ui
