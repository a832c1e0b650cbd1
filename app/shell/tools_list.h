#pragma once
// The user's external programs of the Tools menu, kept as registry values
// "ToolCount", "App%d" (program path) and "Name%d" (shown name; empty: the
// desktop's name of the program) under the Tools key.
#include <QIcon>
#include <QString>
#include <QStringList>
#include <string>

namespace platform {
class Registry;
}

inline constexpr const char* kToolsKey = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Tools";
inline constexpr int kMaxTools = 10;

inline constexpr unsigned kMsgToolNotStarted = 0x2010FF1E;

// A stored program path, which may be followed by arguments: the whole text
// when it names a file, else its first word (quoted when it holds blanks)
// with the rest as arguments.
struct ToolCommand {
    QString program;
    QStringList arguments;
};
ToolCommand tool_command(const std::string& stored);

// The stored count, bounded to 0..kMaxTools (a damaged value reads as its bound).
int tool_count(platform::Registry& registry);
// 1 with the tool's path, name and icon; 0 for an empty path or when the
// desktop knows nothing of the program (it is not there).
int get_tool(platform::Registry& registry, int index, std::string& path, std::string& name, QIcon* icon);
// Writes tool `index`; an index at or beyond the count appends. A null path
// keeps the stored one, a null name stores an empty one. 0 when the list is
// full or the registry could not be written.
int set_tool(platform::Registry& registry, int index, const char* path, const char* name);
// Removes tool `index`, moving the later ones down. 0 for no such tool.
int remove_tool(platform::Registry& registry, int index);
