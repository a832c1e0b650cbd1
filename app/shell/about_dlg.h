#pragma once
// The about dialog (template 295): the installed components with their
// installed and newest known versions, the update check, and the download
// location of a newer version opened by a click on its marker.
#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QPushButton;
class CVersionListCtrl;

namespace korvex::ui {
class CommandTable;
}

inline constexpr uint32_t kDlgAbout = 295;
inline constexpr int kIdAboutList = 1041, kIdAboutHidden = 1259, kIdUpdateCheck = 1203;
inline constexpr int kIdAboutTexts[] = {1202, 1201, 1199, 1200, 1145, 1143, 1144};
inline constexpr uint32_t kStrDriverWord = 189, kStrInstalled = 194, kStrNewest = 195, kStrComponent = 196;
inline constexpr unsigned kMsgNoNewerVersion = 0x810131;
inline constexpr unsigned kMsgUpdateServerUnreachable = 0x20810132;
inline constexpr char kVersionFileName[] = "version.ver";
inline constexpr char kInstallationPathValue[] = "InstallationPath";

class CAboutDlg : public QDialog {
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    int DoModal();

    void OnInitDialog();
    void FillComponentList(bool pump);
    void AddComponent(const std::string& path, bool pump);
    // The newest version text of a component ("-" when nothing is newer) and
    // its download location.
    std::string FindNewestVersion(int code, uint32_t installed, std::string& text);
    void OnUpdateCheck();
    void OnListClick();

    CVersionListCtrl* List() const { return list_; }
    bool NewerVersionFound() const { return newer_version_found_ != 0; }

    // Where "version.ver" lives: the program folder; tests point it elsewhere.
    static void SetProgramFolder(const std::string& folder);  // empty: the program's own
    static std::string ProgramFolder();
    // How long the update check waits for the host.
    static void SetUpdateTimeout(int ms);

private:
    // Widens the dialog, its list and the server label until every text
    // shows whole, the columns keeping their shares of the list.
    void LayOut();

    CVersionListCtrl* list_;
    QLabel* texts_[8] = {};
    QPushButton* update_ = nullptr;
    QPushButton* ok_ = nullptr;
    int newer_version_found_ = 0;
};

// Runs the dialog for the application's about command.
void register_about_command(korvex::ui::CommandTable& app_commands);
