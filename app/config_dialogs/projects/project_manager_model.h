#pragma once
// The project manager's logic without widgets: the list of known projects
// (the per-user registry list, then the project folder), its six sort
// states, the name and folder fields, accept (folders, index copy,
// registry list), delete and the two file tests the shell asks.
#include <cstdint>
#include <string>
#include <vector>

namespace korvex::config_dialogs {

namespace pm {
inline constexpr const char* kProjectsKey = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Projects";
inline constexpr const char* kSortValue = "ProjectSortHeader";
inline constexpr int kOpenMode = 1, kSaveMode = 0;
inline constexpr unsigned kMsgDeleteProject = 0x02410122, kMsgDeleteSignalFiles = 0x02410123,
                          kMsgBadName = 0x20100704, kMsgReplaceProject = 0x0421010D;
inline constexpr int kAnswerYes = 6;
inline constexpr int kNothingDeleted = -2;  // DeleteSelected: declined, or no project file
}  // namespace pm

struct ProjectListItem {
    std::string name;  // file name without its last four characters
    std::string date;  // "%02d.%02d.%d  %02d:%02d" of the last write, empty when unreadable
    std::string path;  // the project file, ending in ".prj"
    int data = 0;      // the index it was appended at
};

// Whether a project file may be written at `path`: none is there, or the
// user said Yes to replacing it.
bool may_replace_project(const std::string& path);

class ProjectManagerModel {
public:
    // Reads the sort state; `project_path` gives the first name and folder.
    ProjectManagerModel(int mode, const std::string& project_path);
    // Writes the sort state, shown or not.
    ~ProjectManagerModel();
    ProjectManagerModel(const ProjectManagerModel&) = delete;
    ProjectManagerModel& operator=(const ProjectManagerModel&) = delete;

    int Mode() const { return mode_; }
    const std::vector<ProjectListItem>& Items() const { return items_; }
    const std::string& Name() const { return name_; }
    const std::string& Folder() const { return folder_; }
    const std::string& Comment() const { return comment_; }
    int SortState() const { return sort_state_; }

    // The registry list to its first gap, then the project folder; sorted.
    void Fill();
    // The row to select first: open mode 0; save mode the current project's.
    int InitialRow() const;
    int Find(const std::string& path) const;
    void Add(const std::string& path);
    // A row became selected: name, folder and (when readable) comment.
    void SelectProject(const std::string& path);
    // The name edit changed (save mode): the folder's last part follows it.
    void SetName(const std::string& name);
    void SetFolder(const std::string& folder) { folder_ = folder; }
    void SetComment(const std::string& comment) { comment_ = comment; }
    // A column heading was clicked: the next sort state, then sorted.
    void ClickColumn(int column);
    // False when a save would need a name that cannot name files (the
    // message is shown), or would replace another project the user keeps;
    // otherwise folders, index copy and registry list.
    bool Accept();
    // The browse result: name and folder (save mode: its own folder).
    void TakeChosenFile(const std::string& path);
    // The Delete key on the selection; returns the row to select afterwards
    // (-1 when the list is empty), or kNothingDeleted.
    int DeleteSelected();

    std::string SelectedProjectPath() const;

    static bool ProjectFileExists(const std::string& path);
    // A signal file among the "*.sps" entries of the path's folder.
    static bool HasSignalFiles(const std::string& project_path);
    static std::string FileDateText(const std::string& path);

private:
    void Sort();
    void WriteRegistryList() const;

    int mode_;
    // The project the dialog was opened for: saving onto it replaces nothing.
    std::string own_path_;
    std::string name_, folder_, comment_;
    int sort_state_ = 0;
    std::vector<ProjectListItem> items_;
};

}  // namespace korvex::config_dialogs
