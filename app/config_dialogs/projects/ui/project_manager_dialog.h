#pragma once
// The project manager (template 279): open a project, or save the current
// one under another name and folder.
#include <QDialog>
#include <string>

#include "config_dialogs/projects/ui/project_dialogs.h"

#include "config_dialogs/projects/project_manager_model.h"

class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;

namespace korvex::config_dialogs {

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
