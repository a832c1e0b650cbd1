#pragma once
// The application object: the Qt application holding the command registry,
// and the start-up and exit of the GUI program.
#include <QApplication>
#include <memory>

#include "ui/commands/command_registry.h"
#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_bridge.h"

class QMainWindow;

class CKorvexApp : public QApplication {
public:
    CKorvexApp(int& argc, char** argv);
    ~CKorvexApp() override;

    // The running application object, null before it exists.
    static CKorvexApp* Instance();
    korvex::ui::CommandRegistry& Commands() { return commands_; }

    // Installs the GUI's message box and hooks, starts the acquisition
    // system, binds the language library and its resources and shows the
    // frame. False: the program ends (the reason was shown).
    bool InitInstance();
    // Stops the acquisition system; the exit code.
    int ExitInstance();

private:
    void CreateFrame();

    korvex::ui::CommandRegistry commands_;
    korvex::ui::menus::BCMenu menu_;
    korvex::ui::menus::MenuBridge bridge_{&commands_};
    std::unique_ptr<QMainWindow> frame_;
    bool started_ = false;
};

// True when a display is there to show windows on (a reachable X or
// Wayland display), or Qt was told which platform to use.
bool gui_available();
