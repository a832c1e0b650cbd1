#pragma once
// CProjectSearch: the project file chooser behind the project manager's
// browse button. A non-native file dialog for "*.prj" that marks project
// files (icon 250) and project folders (icon 252), and that takes a project
// folder the user enters as the choice of its project file.
#include <QFileDialog>
#include <string>

namespace korvex::config_dialogs {

class CProjectSearch : public QFileDialog {
public:
    // mode 1 an open dialog, 0 a save dialog; `start_path` a folder with a
    // file name or pattern ("/p/*.prj").
    CProjectSearch(int mode, const std::string& start_path);
    int DoModal();  // IDOK or IDCANCEL
    std::string GetPathName() const;

    // A file ending in ".prj" (any case) that holds a project.
    static bool IsProjectFile(const std::string& path);
    // Exactly one project file among its "*.prj" files, no "*.prj"
    // subfolder, and a file named after the folder itself.
    static bool IsProjectFolder(const std::string& folder);
    // The first project file's name (without folder), empty when none.
    static std::string FindProjectFileInFolder(const std::string& folder);

private:
    void OnFolderChange(const QString& folder);

    int mode_;
    std::string start_folder_;
    std::string chosen_;
};

}  // namespace korvex::config_dialogs
