#pragma once
// The application's help calls (context ids with HELP_CONTEXT 1,
// HELP_CONTEXTPOPUP 8, HELP_FINDER 11). The help files are outside the
// program; tests and the shell install what answers them.
#include <cstdint>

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
};

// Null restores the default, which notes the call on standard error.
void set_help_service(HelpService* service);
HelpService& help_service();

}  // namespace korvex::ui
