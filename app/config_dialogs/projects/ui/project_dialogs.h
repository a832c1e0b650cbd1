#pragma once
// The project dialogs: the project-name page of the new-project wizard
// (template 213), the new-project dialog (174) and the project manager
// (279). Their logic is ProjectNaming's and ProjectManagerModel's; these
// show it and forward what the user does.
#include <QDialog>
#include <QRect>
#include <cstdint>
#include <map>
#include <string>

#include "config_dialogs/projects/project_manager_model.h"
#include "config_dialogs/sheet/resource_ids.h"
#include "config_dialogs/sheet/ui/settings_page.h"
#include "core/services.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace korvex::config_dialogs {

namespace pj {
inline constexpr uint32_t kDlgNewProject = 174, kDlgProjectName = res::kDlgProjectName, kDlgProjectManager = 279;
inline constexpr int kName = 1050, kComment = 1061, kNameLabel = 1143, kCommentLabel = 1175, kPicture = 1252,
                     kTitle = 1224;
inline constexpr int kList = 1041, kManagerName = 1061, kManagerFolder = 1062, kManagerComment = 1297,
                     kFolderLabel = 1299, kAccept = 1272, kBrowse = 1071;
inline constexpr unsigned kMsgReplaceProject = 0x0421010D, kMsgBadName = pm::kMsgBadName, kMsgNoProjectFolder = 0x20100705;
inline constexpr uint32_t kHelpProjectName = 0x200D5, kHelpOpen = 0x1800E, kHelpSave = 0x18011;
inline constexpr int kCommentLineMax = 80, kCommentMax = 499;
inline constexpr uint32_t kStrSaveCaption = 87, kStrOpenCaption = 88, kStrOpenButton = 89, kStrColumnProject = 73,
                          kStrColumnChanged = 193, kStrColumnPath = 100;
// What these dialogs take from the language libraries.
inline constexpr uint32_t kUsedStrings[] = {kStrSaveCaption, kStrOpenCaption, kStrOpenButton, kStrColumnProject,
                                            kStrColumnChanged, kStrColumnPath, 17};
inline constexpr ui::res::DialogTextId kUsedDialogTexts[] = {
    {174, 0},  {174, 1143}, {174, 1175}, {174, 1},    {174, 2},    {213, 1224}, {213, 1143}, {213, 1175},
    {279, 0},  {279, 1143}, {279, 1299}, {279, 1071}, {279, 1272}, {279, 2},
};
inline constexpr unsigned kUsedMessages[] = {kMsgReplaceProject, kMsgBadName, kMsgNoProjectFolder,
                                             pm::kMsgDeleteProject, pm::kMsgDeleteSignalFiles};
}  // namespace pj

// CAdrProjectName: the first page of the new-project wizard. It proposes a
// free name, refuses to go on without a usable one, asks before a project
// file is replaced, makes the project's folder, and in its OK handling
// sets the current project, its folders and comment.
class CAdrProjectName : public CSettingsPage {
public:
    CAdrProjectName();

    // <base>/<name>/<name>.PRJ with the folder made; empty (after a message)
    // when no project folder is set or the name cannot name files.
    std::string MakeProjectPath(const std::string& name);
    bool OnSetActive() override;
    int OnWizardNext() override;
    void OnOK() override;

protected:
    void Relayout(int width, int height) override;

private:
    void OnCommentChange();

    QLabel* picture_;
    QLabel* title_;
    QLineEdit* name_;
    QPlainTextEdit* comment_;
    bool proposed_ = false;
};

// CProjectFileDialog: names the new project shown before the settings sheet.
class CProjectFileDialog : public QDialog {
public:
    explicit CProjectFileDialog(QWidget* parent = nullptr);
    // IDOK with g_project_file and g_project_comment set, else IDCANCEL.
    int DoModal();
    // The new project's folder, ending in a separator; empty without a
    // project-folder setting. Drops ".prj" from the name.
    std::string GetProjectPath();
    core::ProjectFileDialogResult Result() const { return result_; }

private:
    void OnCommentChange();
    void OnOK();

    QLineEdit* name_edit_;
    QLineEdit* comment_;
    std::string name_;
    core::ProjectFileDialogResult result_;
};

// CProjectDialog: the project manager, to open a project (mode 1) or save
// the current one under another name and folder (mode 0).
class CProjectDialog : public QDialog {
public:
    CProjectDialog(int mode, const std::string& project_path, QWidget* parent = nullptr);
    int DoModal();
    std::string GetSelectedProjectPath() const { return model_.SelectedProjectPath(); }
    std::string GetComment() const { return model_.Comment(); }
    ProjectManagerModel& Model() { return model_; }

    static bool ProjectFileExists(const std::string& path) { return ProjectManagerModel::ProjectFileExists(path); }
    static bool HasSignalFiles(const std::string& path) { return ProjectManagerModel::HasSignalFiles(path); }

    void OnAccept();
    void OnBrowse();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Selecting the row loads its fields unless only the order changed.
    void ShowList(int select_row, bool load_fields = true);
    void ShowFields();
    void OnSelectionChanged();

    ProjectManagerModel model_;
    QTreeWidget* list_;
    QLineEdit* name_;
    QLineEdit* folder_;
    QPlainTextEdit* comment_;
    bool filling_ = false;
};

}  // namespace korvex::config_dialogs
