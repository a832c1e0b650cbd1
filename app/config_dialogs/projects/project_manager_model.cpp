#include "config_dialogs/projects/project_manager_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <system_error>

#include "config_dialogs/projects/project_naming.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/project_file.h"
#include "core/shared_helpers.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_slots.h"
#include "platform/registry.h"

namespace korvex::config_dialogs {

namespace fs = std::filesystem;

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

platform::Registry& registry() { return platform::Registry::instance(); }

// Names differing only in case are the same entry, as the list has always
// compared them.
int compare_names_nocase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i]));
        const int y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool ends_with_nocase(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && compare_names_nocase(text.substr(text.size() - end.size()), end) == 0;
}

// The project file of a path that may lack its extension; a file stored
// with ".PRJ" answers for the ".prj" the path was given.
std::string with_extension(const std::string& path) { return core::project_file_with_extension(path); }

// The last write of a file that can be opened for reading, in seconds.
std::optional<time_t> last_write(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    const bool ok = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (!ok) return std::nullopt;
    return st.st_mtime;
}

std::string name_of(const std::string& path) { return ProjectNaming::StripExtension(core::path_file_name_part(path)); }

intptr_t text_arg(const std::string& text) { return reinterpret_cast<intptr_t>(text.c_str()); }

}  // namespace

bool may_replace_project(const std::string& path) {
    constexpr int kExists = -19;  // file_exists_check: a file of that name
    return core::file_exists_check(path) != kExists ||
           ::display_message(pm::kMsgReplaceProject, text_arg(path), 0) == pm::kAnswerYes;
}

ProjectManagerModel::ProjectManagerModel(int mode, const std::string& project_path)
    : mode_(mode),
      own_path_(project_path),
      name_(name_of(project_path)),
      folder_(core::path_directory_part(project_path)) {
    const std::optional<uint32_t> state = registry().get_dword(core::kSettingsKey, pm::kSortValue);
    sort_state_ = state && *state <= 5 ? int(*state) : 0;
}

ProjectManagerModel::~ProjectManagerModel() {
    registry().set_dword(core::kSettingsKey, pm::kSortValue, uint32_t(sort_state_));
}

bool ProjectManagerModel::ProjectFileExists(const std::string& path) { return core::project_file_exists(path); }

bool ProjectManagerModel::HasSignalFiles(const std::string& project_path) {
    return core::folder_has_signal_files(project_path);
}

std::string ProjectManagerModel::FileDateText(const std::string& path) {
    const std::optional<time_t> t = last_write(path);
    if (!t) return {};
    struct tm local {};
    localtime_r(&*t, &local);
    char text[40];
    std::snprintf(text, sizeof text, "%02d.%02d.%d  %02d:%02d", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min);
    return text;
}

void ProjectManagerModel::Add(const std::string& path) {
    ProjectListItem item;
    item.path = with_extension(path);
    const std::string file = core::path_file_name_part(item.path);
    item.name = file.substr(0, file.size() - 4);
    item.date = FileDateText(item.path);
    item.data = int(items_.size());
    items_.push_back(std::move(item));
}

int ProjectManagerModel::Find(const std::string& path) const {
    const std::string p = with_extension(path);
    for (size_t i = 0; i < items_.size(); ++i)
        if (compare_names_nocase(items_[i].path, p) == 0) return int(i);
    return -1;
}

void ProjectManagerModel::Fill() {
    items_.clear();
    auto take = [this](const std::string& path) {
        if (ProjectFileExists(path) && Find(path) < 0) Add(path);
    };
    // The registry list ends at its first gap; a value longer than a path
    // can be counts as one.
    for (int n = 1;; ++n) {
        const std::optional<platform::RegValue> v = registry().get(pm::kProjectsKey, "Project" + std::to_string(n));
        if (!v || v->type != platform::RegType::string || v->string.size() >= core::kSettingsPathSize) break;
        take(v->string);
    }
    const std::string base = ProjectNaming::BaseFolder(core::g_project_path);
    if (!base.empty()) {
        std::vector<fs::directory_entry> entries;
        std::error_code ec;
        for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
        std::sort(entries.begin(), entries.end());
        for (const fs::directory_entry& e : entries) {
            const std::string entry = e.path().filename().string();
            std::error_code dir_ec;
            if (e.is_directory(dir_ec))
                take(with_extension(base + entry + "/" + entry));
            else
                take(base + entry);
        }
    }
    Sort();
}

int ProjectManagerModel::InitialRow() const {
    if (items_.empty()) return -1;
    if (mode_ == pm::kOpenMode) return 0;
    return std::max(0, Find(folder_ + name_));
}

void ProjectManagerModel::SelectProject(const std::string& path) {
    name_ = name_of(path);
    folder_ = core::path_directory_part(path);
    std::string comment;
    if (core::project_read_comment(path, comment)) comment_ = comment;
}

void ProjectManagerModel::SetName(const std::string& name) {
    std::string kept = folder_;
    if (!kept.empty() && is_separator(kept.back())) kept.pop_back();
    if (kept.size() >= name_.size() && kept.compare(kept.size() - name_.size(), name_.size(), name_) == 0)
        kept = kept.substr(0, kept.size() - name_.size()) + name + "/";
    else
        kept += "/" + name + "/";
    name_ = name;
    folder_ = kept;
}

void ProjectManagerModel::ClickColumn(int column) {
    switch (column) {
        case 0: sort_state_ = sort_state_ == 2 ? 3 : 2; break;
        case 1: sort_state_ = sort_state_ == 0 ? 1 : 0; break;
        case 2: sort_state_ = sort_state_ == 4 ? 5 : 4; break;
        default: return;
    }
    Sort();
}

void ProjectManagerModel::Sort() {
    const bool descending = sort_state_ == 0 || sort_state_ == 3 || sort_state_ == 5;
    if (sort_state_ <= 1) {
        // Projects whose time cannot be read go last in both orders, so the
        // order stays a strict one.
        std::vector<std::pair<std::optional<time_t>, ProjectListItem>> keyed;
        for (ProjectListItem& item : items_) keyed.emplace_back(last_write(item.path), std::move(item));
        std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
            if (!a.first || !b.first) return a.first.has_value() && !b.first.has_value();
            return descending ? *a.first > *b.first : *a.first < *b.first;
        });
        items_.clear();
        for (auto& k : keyed) items_.push_back(std::move(k.second));
        return;
    }
    const bool by_name = sort_state_ <= 3;
    std::stable_sort(items_.begin(), items_.end(), [&](const ProjectListItem& a, const ProjectListItem& b) {
        const int c = by_name ? compare_names_nocase(a.name, b.name) : compare_names_nocase(a.path, b.path);
        return descending ? c > 0 : c < 0;
    });
}

std::string ProjectManagerModel::SelectedProjectPath() const {
    std::string path = folder_;
    if (path.empty() || !is_separator(path.back())) path += "/";
    return with_extension(path + name_);
}

void ProjectManagerModel::WriteRegistryList() const {
    for (size_t i = 0; i < items_.size(); ++i)
        registry().set_string(pm::kProjectsKey, "Project" + std::to_string(i + 1), items_[i].path);
}

bool ProjectManagerModel::Accept() {
    if (mode_ == pm::kOpenMode) {
        const std::string path = folder_ + name_;
        if (ProjectFileExists(path) && Find(path) < 0) Add(path);
    } else {
        if (!ProjectNaming::UsableName(name_, folder_)) {
            ::display_message(pm::kMsgBadName, 0, 0);
            return false;
        }
        if (folder_.empty() || !is_separator(folder_.back())) folder_ += "/";
        std::error_code ec;
        const std::string path = SelectedProjectPath();
        // Asked before anything is written there: a No leaves that
        // project's file and index as they were.
        if (!fs::equivalent(path, own_path_, ec) && !may_replace_project(path)) return false;
        fs::create_directories(folder_, ec);
        // The recording index follows with the save, which knows the files
        // copied along.
        if (Find(path) < 0) Add(path);
    }
    WriteRegistryList();
    return true;
}

void ProjectManagerModel::TakeChosenFile(const std::string& path) {
    name_ = name_of(path);
    folder_ = core::path_directory_part(path);
    if (mode_ == pm::kSaveMode) folder_ += name_ + "/";
}

int ProjectManagerModel::DeleteSelected() {
    const std::string path = SelectedProjectPath();
    // Without a project file there is nothing to delete: the fields may
    // name any folder, and its recordings are not the user's choice here.
    if (!ProjectFileExists(path)) return pm::kNothingDeleted;
    const std::string file = core::path_file_name_part(path);
    if (::display_message(pm::kMsgDeleteProject, text_arg(file), 0) != pm::kAnswerYes) return pm::kNothingDeleted;
    std::error_code ec;
    std::string folder = core::path_directory_part(path);
    if (HasSignalFiles(path) && ::display_message(pm::kMsgDeleteSignalFiles, text_arg(folder), 0) == pm::kAnswerYes) {
        fs::remove(path, ec);
        if (folder.empty()) folder = "./";
        std::vector<fs::path> doomed;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            if (ends_with_nocase(it->path().filename().string(), ".sps")) doomed.push_back(it->path());
        for (const fs::path& p : doomed) fs::remove(p, ec);
        fs::remove(folder, ec);  // only when nothing else (the index) is left
    } else {
        fs::remove(path, ec);
    }
    const int remembered = std::max(0, Find(folder_ + name_));
    Fill();
    if (items_.empty()) return -1;
    return std::min(remembered, int(items_.size()) - 1);
}

}  // namespace korvex::config_dialogs
