#pragma once
// The application object: the Qt application holding the command registry,
// and the start-up and exit of the GUI program.
#include <QApplication>
#include <memory>
#include <string>

#include "shell/recent_files.h"
#include "ui/commands/command_registry.h"

class CMainFrame;

class CKorvexApp : public QApplication {
public:
    CKorvexApp(int& argc, char** argv);
    ~CKorvexApp() override;

    // The running application object, null before it exists.
    static CKorvexApp* Instance();
    korvex::ui::CommandRegistry& Commands() { return commands_; }
    // The main frame; null outside InitInstance..ExitInstance.
    CMainFrame* Frame() { return frame_.get(); }

    // Installs the GUI's message box and hooks, builds the main frame (its
    // defaults come before the stored settings), starts the acquisition
    // system, binds the language library and its resources, creates the
    // frame's bars and menu and shows it. False: the program ends (the
    // reason was shown).
    bool InitInstance();
    // Stops the acquisition system; the exit code.
    int ExitInstance();
    // A signal file goes into the signal-file list, a project file into the
    // project list (recognised by their contents).
    void AddToRecentFileList(const std::string& path);
    // Opens a signal file through the frame or a project through the open
    // project command; false when it did not open.
    bool OpenDocumentFile(const std::string& path);
    // Commands 57616-57623 and 57624-57631: the entry opened, or removed
    // from its list when it does not open; the list is saved at once.
    void OnOpenRecentFile(uint32_t id);
    CRecentFileListEx* RecentSignalFiles() { return recent_signal_.get(); }
    CRecentFileListEx* RecentProjects() { return recent_project_.get(); }
    // Reads both lists and routes their commands (InitInstance does it).
    void LoadRecentFileLists();

private:
    korvex::ui::CommandRegistry commands_;
    std::unique_ptr<CMainFrame> frame_;
    bool started_ = false;
    std::unique_ptr<CRecentFileListEx> recent_signal_, recent_project_;
};

// True when a display is there to show windows on (a reachable X or
// Wayland display), or Qt was told which platform to use.
bool gui_available();
