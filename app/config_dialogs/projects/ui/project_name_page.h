#pragma once
// The project-name page of the new-project wizard (template 213).
#include <string>
#include <vector>

#include "config_dialogs/projects/ui/project_dialogs.h"

#include "config_dialogs/sheet/ui/settings_page.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace korvex::config_dialogs {

// CAdrProjectName: the first page of the new-project wizard. It proposes a
// free name, refuses to go on without a usable one, asks before a project
// file is replaced, makes the project's folder, and in its OK handling
// sets the current project, its folders and comment.
class CAdrProjectName : public CSettingsPage {
public:
    CAdrProjectName();
    // The folders its Next made and no finished wizard took go again while
    // they are empty: a cancelled wizard leaves no folder behind.
    ~CAdrProjectName() override;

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
    std::vector<std::string> made_folders_;
    std::string finished_folder_;
};

}  // namespace korvex::config_dialogs
