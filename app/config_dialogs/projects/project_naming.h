#pragma once
// Names and places of new projects, without widgets: one folder per
// project (project X is X/X.PRJ below the project folder), the first free
// "Project%d" proposal and the check that a typed name can name files.
#include <string>

namespace korvex::config_dialogs {

struct ProjectNaming {
    // 1 to 500; when all are taken the last is proposed anyway.
    static constexpr int kMaxProposal = 500;

    // True when the text ends in ".prj" in any case.
    static bool EndsWithPrj(const std::string& text);
    // The name without a trailing ".prj" (any case).
    static std::string StripExtension(const std::string& name);
    // The folder that holds projects for the project-folder setting: the
    // folder of a project file it names, else the setting itself; always
    // ending in a separator; empty for an empty setting. Never changes case.
    static std::string BaseFolder(const std::string& setting);
    // "Project<N>" for the first N whose file <folder>Project<N>.prj and
    // entry <folder>Project<N> both do not exist.
    static std::string FirstFreeName(const std::string& folder);
    // <base>/<name without .prj>/ for the setting; empty when it is empty.
    static std::string ProjectFolder(const std::string& setting, const std::string& name);
    // <folder><name>.PRJ, the name keeping an ending ".prj" of its own.
    static std::string ProjectFile(const std::string& folder, const std::string& name);
    // A name that can name the project's folder and file: not empty, no
    // separator, no "..", no control character, and a project file path
    // (in `base`) that fits the program's path fields.
    static bool UsableName(const std::string& name, const std::string& base);
};

}  // namespace korvex::config_dialogs
