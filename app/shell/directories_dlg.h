#pragma once
// The directories dialog (command 32807): the default folders of signal
// files and of projects. Browsing changes a setting at once; OK checks
// the typed folders (creating them when the user wants) and stores both
// settings; Cancel puts both back.
#include <QDialog>
#include <string>

class QLineEdit;

namespace korvex::ui {
class CommandTable;
class ContextHelp;
}

inline constexpr uint32_t kDlgDirectories = 157;
inline constexpr int kIdSignalFolderLabel = 1167, kIdProjectFolderLabel = 1168;
inline constexpr int kIdSignalFolderBrowse = 1071, kIdProjectFolderBrowse = 1072;
inline constexpr int kIdSignalFolderEdit = 1050, kIdProjectFolderEdit = 1061;

// The folder a setting shows: the folder part when it names a file with
// `extension` (compared without regard to case), else the text without a
// trailing separator; a root keeps its separator. Shown as stored.
std::string directories_shown_folder(const std::string& setting, const char* extension);
// Where the folder picker starts for a setting: cut after the last
// separator when it names a file with `extension`, else with a trailing
// separator.
std::string directories_browse_start(const std::string& setting, const char* extension);

class CDirectoriesDlg : public QDialog {
public:
    explicit CDirectoriesDlg(QWidget* parent = nullptr);
    int DoModal();  // kIdOk or kIdCancel

    void OnInitDialog();
    void OnBrowseSignal();
    void OnBrowseProject();
    void OnOK();
    void reject() override;  // Cancel: both settings as they were

    int signal_changed = 0;
    int project_changed = 0;
    korvex::ui::ContextHelp* Help() const { return help_; }

private:
    std::string signal_copy_;
    std::string project_copy_;
    QLineEdit* signal_edit_;
    QLineEdit* project_edit_;
    korvex::ui::ContextHelp* help_;
};

// Runs the dialog for the frame's command.
void register_directories_command(korvex::ui::CommandTable& frame_commands, QWidget* frame);
