#pragma once
// The folder check of the directory options, shared with the directories
// dialog and the installation of driver files.
#include <string>

namespace korvex::ui {

inline constexpr unsigned kMsgCreateFolder = 0x0241011B;  // Yes/No: create the folder %s?

class COptDir {
public:
    // Makes the folder the process's current folder, offering to create
    // it (level by level) when it cannot be entered. `path` gets a trailing
    // '/'. 1 when the process is in the folder afterwards, else 0; an empty
    // text names no folder and gives 0.
    static int ChangeToDirectory(std::string& path);
};

}  // namespace korvex::ui
