#pragma once
// What the file commands ask of the frame's signal windows besides the
// frame's own calls.
class QMdiSubWindow;

namespace korvex::core {
struct OnlineSet;
}

namespace korvex::shell {

// The online set's name, with the shown file's name in brackets unless the
// window shows the project's slot.
void set_window_title(QMdiSubWindow* window, const core::OnlineSet& set, int slot);

}  // namespace korvex::shell
