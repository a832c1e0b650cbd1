#include "config_dialogs/projects/project_naming.h"

#include <filesystem>
#include <string_view>
#include <system_error>

#include "core/config/program_settings.h"

namespace korvex::config_dialogs {

namespace {

bool is_path_separator(char c) { return c == '/' || c == '\\'; }

bool exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::path(path), ec);
}

}  // namespace

bool ProjectNaming::EndsWithPrj(const std::string& text) {
    if (text.size() < 4) return false;
    const std::string_view end(text.data() + text.size() - 4, 4);
    static constexpr char kLower[] = ".prj";
    for (size_t i = 0; i < 4; ++i)
        if ((end[i] | 0x20) != kLower[i]) return false;
    return true;
}

std::string ProjectNaming::StripExtension(const std::string& name) {
    return EndsWithPrj(name) ? name.substr(0, name.size() - 4) : name;
}

std::string ProjectNaming::BaseFolder(const std::string& setting) {
    if (setting.empty()) return {};
    if (EndsWithPrj(setting)) {
        const size_t last = setting.find_last_of("/\\");
        return last == std::string::npos ? std::string() : setting.substr(0, last + 1);
    }
    return is_path_separator(setting.back()) ? setting : setting + "/";
}

std::string ProjectNaming::FirstFreeName(const std::string& folder) {
    int n = 1;
    for (; n < kMaxProposal; ++n) {
        const std::string name = "Project" + std::to_string(n);
        if (!exists(folder + name + ".prj") && !exists(folder + name)) break;
    }
    return "Project" + std::to_string(n);
}

std::string ProjectNaming::ProjectFolder(const std::string& setting, const std::string& name) {
    const std::string base = BaseFolder(setting);
    if (setting.empty()) return {};
    return base + StripExtension(name) + "/";
}

std::string ProjectNaming::ProjectFile(const std::string& folder, const std::string& name) {
    return EndsWithPrj(name) ? folder + name : folder + name + ".PRJ";
}

bool ProjectNaming::UsableName(const std::string& name, const std::string& base) {
    const std::string stem = StripExtension(name);
    if (stem.empty() || stem == "." || stem.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || is_path_separator(char(c))) return false;
    const std::string path = ProjectFile(base + stem + "/", stem);
    return path.size() < core::kSettingsPathSize;
}

}  // namespace korvex::config_dialogs
