#pragma once
// The Tools menu built from the tools list, starting a tool, and the
// customise command's rollback.
#include <functional>

#include "ui/menus/bc_menu.h"

namespace platform {
class Registry;
}

// In the popup whose last item is the customise command, replaces every
// item before it with the tools (ids 35001 onwards) and a separator. False
// when the menu has no such popup.
bool rebuild_tools_menu(korvex::ui::menus::BCMenu& menu, platform::Registry& registry);
// Starts the program of tool `n` in its folder, with the arguments stored
// after it; false without one, or when it did not start (then the user
// is told).
bool run_program(platform::Registry& registry, int n);
// Runs `edit` (the customise dialog, which writes the registry as the user
// edits); when it returns false the list as it was before is written back
// and entries beyond the old count are deleted. The result of `edit`.
bool customize_tools(platform::Registry& registry, const std::function<bool()>& edit);
