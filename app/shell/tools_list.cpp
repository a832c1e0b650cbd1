#include "shell/tools_list.h"

#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <string>

#include "platform/registry.h"
#include "ui/dialogs/shell_service.h"

namespace {

std::string value_name(const char* stem, int index) { return stem + std::to_string(index); }

}  // namespace

ToolCommand tool_command(const std::string& stored) {
    const QString text = QString::fromStdString(stored);
    if (QFileInfo(text).isFile()) return {text, {}};
    QStringList words = QProcess::splitCommand(text);
    if (words.isEmpty()) return {text, {}};
    const QString program = words.takeFirst();
    return {program, words};
}

int tool_count(platform::Registry& registry) {
    const auto count = registry.get_dword(kToolsKey, "ToolCount");
    if (!count) return 0;
    return std::clamp(static_cast<int>(*count), 0, kMaxTools);
}

int get_tool(platform::Registry& registry, int index, std::string& path, std::string& name, QIcon* icon) {
    const auto stored_path = registry.get_string(kToolsKey, value_name("App", index));
    if (!stored_path || stored_path->empty()) return 0;
    auto& shell = korvex::ui::shell_service();
    const QString program = tool_command(*stored_path).program;
    const QString shown = shell.DisplayName(program);
    if (shown.isEmpty()) return 0;
    const std::string stored_name = registry.get_string(kToolsKey, value_name("Name", index)).value_or("");
    path = *stored_path;
    name = stored_name.empty() ? shown.toStdString() : stored_name;
    if (icon) *icon = shell.Icon(program);
    return 1;
}

int set_tool(platform::Registry& registry, int index, const char* path, const char* name) {
    int count = tool_count(registry);
    if (index < 0 || index >= count) {
        if (count >= kMaxTools) return 0;
        index = count++;
    }
    bool ok = true;
    if (path) ok = registry.set_string(kToolsKey, value_name("App", index), path) && ok;
    ok = registry.set_string(kToolsKey, value_name("Name", index), name ? name : "") && ok;
    ok = registry.set_dword(kToolsKey, "ToolCount", static_cast<uint32_t>(count)) && ok;
    return ok ? 1 : 0;
}

int remove_tool(platform::Registry& registry, int index) {
    const int count = tool_count(registry);
    if (index < 0 || index >= count) return 0;
    for (int i = index; i + 1 < count; ++i) {
        for (const char* stem : {"App", "Name"}) {
            const auto next = registry.get_string(kToolsKey, value_name(stem, i + 1));
            registry.set_string(kToolsKey, value_name(stem, i), next.value_or(""));
        }
    }
    registry.delete_value(kToolsKey, value_name("App", count - 1));
    registry.delete_value(kToolsKey, value_name("Name", count - 1));
    return registry.set_dword(kToolsKey, "ToolCount", static_cast<uint32_t>(count - 1)) ? 1 : 0;
}
