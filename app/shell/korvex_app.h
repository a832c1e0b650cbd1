#pragma once
// The application object: the Qt application holding the command registry,
// and the start-up and exit of the GUI program.
#include <QApplication>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/recent_files.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/help_pages.h"

// The user settings store cannot be written: its path and the reason.
inline constexpr unsigned kMsgSettingsStoreNotWritten = 0x4010FF62;
// Recordings left without their closing by a crash, one a line.
inline constexpr unsigned kMsgRecordingsAwaitRepair = 0x4010FF63;

class CMainFrame;
class CFramePlacement;
class CInstanceServer;

class CKorvexApp : public QApplication {
public:
    CKorvexApp(int& argc, char** argv);
    ~CKorvexApp() override;

    // The running application object, null before it exists.
    static CKorvexApp* Instance();
    korvex::ui::CommandRegistry& Commands() { return commands_; }
    // The main frame; null outside InitInstance..ExitInstance.
    CMainFrame* Frame() { return frame_.get(); }

    // The arguments as the program got them (without its name), kept before
    // Qt takes its own options out of them, and the folder it was started
    // from, against which a file named relatively is read.
    void SetCommandLine(std::vector<std::string> args);
    // Whether the Ctrl key is down at the start; tests replace it.
    std::function<bool()> ctrl_held;
    // How the start-up sends the frame its commands; empty: the registry.
    std::function<void(uint32_t command)> send_command;
    // Runs once the frame exists, before anything is shown in it.
    std::function<void(CMainFrame& frame)> on_frame_created;

    // The start-up: message box and hooks, recent lists, the command line
    // ("-stop" tells the other instances and ends here), the frame, the
    // settings read at start, menu and language, the splash while the
    // acquisition system starts, the options and the file to open. False:
    // the program ends (the reason was shown).
    bool InitInstance();
    // The exit code when InitInstance returned false: 0 after a "-stop"
    // that closed every other instance, 1 otherwise.
    int StartExitCode() const { return start_exit_code_; }
    // The frame's going (placement and driver folder stored, windows
    // closed, acquisition stopped), then the recent lists written; the exit
    // code.
    int ExitInstance();
    // A signal file goes into the signal-file list, a project file into the
    // project list (recognised by their contents).
    void AddToRecentFileList(const std::string& path);
    // Opens a signal file through the frame or a project through the open
    // project command; false when it did not open. A file of the signal-file
    // list (`from_signal_list`) that is neither any more goes to the frame,
    // which says why it does not open.
    bool OpenDocumentFile(const std::string& path, bool from_signal_list = false);
    // Commands 57616-57623 and 57624-57631: the entry opened, or removed
    // from its list when it does not open; the list is saved at once.
    void OnOpenRecentFile(uint32_t id);
    CRecentFileListEx* RecentSignalFiles() { return recent_signal_.get(); }
    CRecentFileListEx* RecentProjects() { return recent_project_.get(); }
    // Reads both lists and routes their commands (InitInstance does it).
    void LoadRecentFileLists();
    // Puts each list's entries in place of its placeholder when `popup`
    // holds it, as the popup is about to show.
    void UpdateRecentFileMenus(korvex::ui::menus::MenuHandle popup);

private:
    void SendCommand(uint32_t command);

    std::vector<std::string> args_;
    std::string start_folder_;
    korvex::ui::CommandRegistry commands_;
    std::unique_ptr<CFramePlacement> placement_;
    std::unique_ptr<CInstanceServer> instance_server_;
    std::unique_ptr<CMainFrame> frame_;
    // A settings store that could not be written, told once the frame shows.
    void TellStoreNotWritten();
    // Once at start: which recordings a crash left for the repair.
    void TellRecordingsLeftUnfinished();
    std::optional<std::pair<std::string, std::string>> store_not_written_;
    bool ending_ = false;
    std::unique_ptr<korvex::ui::HtmlHelp> help_;
    bool started_ = false;
    int start_exit_code_ = 1;
    std::unique_ptr<CRecentFileListEx> recent_signal_, recent_project_;
};

// True when a display is there to show windows on (a reachable X or
// Wayland display), or Qt was told which platform to use.
bool gui_available();
