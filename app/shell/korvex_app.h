#pragma once
// The application object: the Qt application holding the command registry,
// and the start-up and exit of the GUI program.
#include <QApplication>
#include <memory>
#include <string>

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
    // A signal file for the recent-file list; the list comes with the
    // language and tools menus.
    void AddToRecentFileList(const std::string& /*path*/) {}

private:
    korvex::ui::CommandRegistry commands_;
    std::unique_ptr<CMainFrame> frame_;
    bool started_ = false;
};

// True when a display is there to show windows on (a reachable X or
// Wayland display), or Qt was told which platform to use.
bool gui_available();
