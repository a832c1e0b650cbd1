#include "shell/tools_menu.h"

#include <QFileInfo>
#include <string>
#include <vector>

#include "core/config/language_library.h"
#include "platform/registry.h"
#include "shell/tools_list.h"
#include "ui/commands/command_ids.h"
#include "ui/dialogs/shell_service.h"

namespace km = korvex::ui::menus;
namespace kcmd = korvex::ui::cmd;

bool rebuild_tools_menu(km::BCMenu& menu, platform::Registry& registry) {
    int position = -1;
    km::BCMenu* popup = menu.FindCommandMenu(kcmd::kCustomizeTools, &position);
    if (!popup) return false;
    const km::MenuHandle handle = popup->GetSafeHmenu();
    if (position != km::GetMenuItemCount(handle) - 1) return false;
    for (int i = 0; i < position; ++i) popup->DeleteItem(0, km::MF_BYPOSITION);
    const int count = tool_count(registry);
    int shown = 0;
    for (int i = 0; i < count; ++i) {
        std::string path, name;
        if (!get_tool(registry, i, path, name, nullptr)) continue;
        popup->InsertItemNarrow(shown++, km::escape_ampersands(name).c_str(), km::MF_BYPOSITION | km::MF_STRING,
                                kcmd::kFirstTool + static_cast<uint32_t>(i));
    }
    if (shown > 0) popup->InsertItem(shown, nullptr, km::MF_BYPOSITION | km::MF_SEPARATOR, 0);
    return true;
}

bool run_program(platform::Registry& registry, int n) {
    if (n < 0 || n >= tool_count(registry)) return false;
    const auto path = registry.get_string(kToolsKey, "App" + std::to_string(n));
    if (!path || path->empty()) return false;
    const ToolCommand command = tool_command(*path);
    if (korvex::ui::shell_service().Run(command.program, command.arguments, QFileInfo(command.program).absolutePath()))
        return true;
    display_message(kMsgToolNotStarted, reinterpret_cast<intptr_t>(path->c_str()), 0);
    return false;
}

bool customize_tools(platform::Registry& registry, const std::function<bool()>& edit) {
    struct Saved {
        std::string path, name;
    };
    const int old_count = tool_count(registry);
    std::vector<Saved> saved;
    for (int i = 0; i < old_count; ++i)
        saved.push_back({registry.get_string(kToolsKey, "App" + std::to_string(i)).value_or(""),
                         registry.get_string(kToolsKey, "Name" + std::to_string(i)).value_or("")});
    if (edit()) return true;
    for (int i = 0; i < old_count; ++i) {
        registry.set_string(kToolsKey, "App" + std::to_string(i), saved[static_cast<size_t>(i)].path);
        registry.set_string(kToolsKey, "Name" + std::to_string(i), saved[static_cast<size_t>(i)].name);
    }
    for (int i = old_count; i < kMaxTools; ++i) {
        registry.delete_value(kToolsKey, "App" + std::to_string(i));
        registry.delete_value(kToolsKey, "Name" + std::to_string(i));
    }
    registry.set_dword(kToolsKey, "ToolCount", static_cast<uint32_t>(old_count));
    return false;
}
