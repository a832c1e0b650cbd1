#pragma once
// The new-project dialog (template 174).
#include <QDialog>
#include <string>

#include "config_dialogs/projects/ui/project_dialogs.h"

#include "core/services.h"

class QLineEdit;

namespace korvex::config_dialogs {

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

}  // namespace korvex::config_dialogs
