#pragma once
// The application's help, reachable from every module the program loads (a
// driver's settings dialog asks for its controls' popup help here), as the
// message boxes are.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

// Help commands as the help calls name them.
inline constexpr int kWinHelpContext = 1;
inline constexpr int kWinHelpContextPopup = 8;
inline constexpr int kWinHelpFinder = 11;

// `file` names the help file for this call ("vexger.hlp"); empty: the
// application's own. Answers whether the help could be started; a hook that
// cannot start it tells the user itself.
using WinHelpHook = std::function<bool(const std::string& file, uint32_t context, int command)>;

// The GUI installs its help in the program; null removes it. A module's copy
// without a hook of its own asks the program's copy; with none anywhere the
// call is noted on standard error and answers false.
void set_win_help_hook(WinHelpHook hook);
bool win_help(const std::string& file, uint32_t context, int command);

// Where the help files lie: $KORVEX_HELP_DIR, else the program's folder;
// with a trailing '/'.
std::string help_dir();

}  // namespace platform
