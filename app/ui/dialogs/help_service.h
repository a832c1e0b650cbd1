#pragma once
// The application's help calls (context ids with HELP_CONTEXT 1,
// HELP_CONTEXTPOPUP 8, HELP_FINDER 11). The help files are outside the
// program; the shell installs the service that finds and shows them, tests
// install their own.
#include <cstdint>
#include <string>

namespace korvex::ui {

class HelpService {
public:
    virtual ~HelpService() = default;
    virtual void WinHelp(uint32_t data, int command) = 0;
    // As WinHelp, telling whether the help could be started; services that
    // cannot fail keep this default.
    virtual bool Launch(uint32_t data, int command) {
        WinHelp(data, command);
        return true;
    }
    // As Launch with the help file `file` ("vexger.hlp") for this call only.
    virtual bool LaunchFile(const std::string& file, uint32_t data, int command) {
        (void)file;
        return Launch(data, command);
    }
    // The user's language changed: a shown help page of the program's help
    // is shown in the new language. Services without a window keep this.
    virtual void LanguageChanged() {}
};

// Null restores the default, which has no help files: every call notes
// itself on standard error and cannot start.
void set_help_service(HelpService* service);
HelpService& help_service();

// Opens the help of `data` with the wait cursor shown; where it cannot be
// started, tells the user so (61703). `file` empty: the application's own
// help file. True when the help started.
bool show_help(uint32_t data, int command, const std::string& file = {});
// How many helps show_help was asked for so far: whether a key that went
// to a control opened one, whatever the control did with the key.
unsigned help_requests();

// Makes show_help the platform's help, so modules the program loads (a
// driver's settings dialog) reach it.
void install_platform_help();

}  // namespace korvex::ui
