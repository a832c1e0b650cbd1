#pragma once
// The frame's seven toolbars: their table, the factory that makes a bar,
// and the layout a bar may store on its own.
#include <cstdint>
#include <functional>

class QToolBar;
class QWidget;

namespace korvex::ui {
class CommandRegistry;
}

struct ToolbarInfo {
    int bit;           // of g_toolbar_mask
    int bar_id;        // the bar's control id
    int resource;      // its buttons and images
    const char* title; // German in every language; also its registry key name
};

// In the order of g_toolbar_mask's bits and of the default docking row.
inline constexpr ToolbarInfo kToolbarTable[] = {
    {0, 59398, 233, "Projektdatei"}, {1, 59401, 236, "Signaldatei"}, {2, 59399, 234, "Projekt"},
    {3, 59400, 235, "Suche"},        {4, 59392, 230, "Darstellung"}, {5, 59396, 231, "Treiber"},
    {6, 59397, 232, "Hilfe"},
};
inline constexpr int kToolbarCount = 7;
// The order the frame creates the bars in, as indexes into the table:
// display, driver, help, project file, project, search, signal file.
inline constexpr int kToolbarCreationOrder[kToolbarCount] = {4, 5, 6, 0, 2, 3, 1};

// The table entry of a bar id; null for any other id.
const ToolbarInfo* find_toolbar(int bar_id);

// A bar that stores its own button layout implements this as well.
class ToolbarLayoutStore {
public:
    virtual ~ToolbarLayoutStore() = default;
    virtual void SaveButtonLayout() = 0;
    // Sets the table's buttons, then the stored ones.
    virtual void LoadButtonLayout() = 0;
};

// Makes one bar (object name "id<bar id>", window title its title) with the
// buttons of its resource; null when it cannot. Replaceable.
using ToolbarFactory =
    std::function<QToolBar*(const ToolbarInfo& info, korvex::ui::CommandRegistry& commands, QWidget* parent)>;
ToolbarFactory& toolbar_factory();
// The plain bar: a QToolBar with the resource's buttons and images.
QToolBar* make_plain_toolbar(const ToolbarInfo& info, korvex::ui::CommandRegistry& commands, QWidget* parent);
