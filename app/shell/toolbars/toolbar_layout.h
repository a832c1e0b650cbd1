#pragma once
// A bar's button layout in the per-user store: one key per bar under
// "...\Toolbar\<title>" with "ButtonCount" (4 bytes, -1 for a hidden bar)
// and "IDs" (4 bytes per button, 0 for a separator).
#include <QImage>
#include <cstdint>
#include <functional>
#include <string>

#include "shell/toolbars/toolbar_drop.h"

namespace platform {
class Registry;
}

std::string ToolbarLayoutKey(const char* title);

// Writes the count and ids of a visible bar; a hidden one gets count -1 and
// keeps its previous ids.
void SaveToolbarButtons(const ToolbarModel& bar, bool visible, const std::string& key, platform::Registry& store);

enum class LayoutLoad { defaults, hidden, applied };
// The image of a command that none of the bar's buttons has, from the bar
// that holds it; false when no bar does.
using ForeignButtonImage = std::function<bool(uint16_t command, QImage& bitmap)>;
// Brings the bar's buttons into the stored order: buttons moved, separators
// made, buttons of other bars added with their images, the rest removed.
// A missing key, a count that is not 4 bytes or beyond any bar, and ids
// that name nothing usable keep the defaults; a count of 0 or less (also a
// missing one) means hidden. Ids shorter than the count are used as far as
// they go; ids no bar holds are skipped.
LayoutLoad LoadToolbarButtons(ToolbarModel& bar, const std::string& key, platform::Registry& store,
                              const ForeignButtonImage& foreign);

// The position in `resources` of the first toolbar resource that has the
// command; -1 when none has it.
int FindToolbarResource(const int* resources, int count, uint16_t command);
