#pragma once
// Where dialogs and message boxes show: over the window they belong to, so
// that the user finds them where they look, not in the screen's middle.
#include <QRect>

class QWidget;

namespace korvex::ui {

// The window a dialog or box belongs over: the active modal window, else
// the active window, else the shown main window (never `except`); null
// when none shows.
QWidget* dialog_owner(const QWidget* except = nullptr);

// The frame rectangle of the shown main window; the primary screen's
// available area without one.
QRect main_window_area();

// From now on every dialog without a parent that the code does not place
// itself shows centred over its owner window.
void install_dialog_placement();

}  // namespace korvex::ui
