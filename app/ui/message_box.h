#pragma once
// The Qt message box behind platform::message_box, and so behind every
// display_message: one QMessageBox on the GUI thread, also when another
// thread asks (that thread waits for the answer).
#include <QString>
#include <functional>

class QMessageBox;

namespace korvex::ui {

// Installs the Qt box as the platform's message-box hook.
void install_qt_message_box();
// Shows the box and returns the answer: 1 OK, 2 Cancel, 6 Yes, 7 No.
int qt_message_box(const QString& text, const QString& caption, int buttons, int icon);

// Called on the GUI thread with every box just before it runs; tests play
// the user here. Null removes it.
using MessageBoxShownHook = std::function<void(QMessageBox& box)>;
void set_message_box_shown_hook(MessageBoxShownHook hook);

// The answer a standard button of the box stands for.
int answer_of_button(int standard_button);
// The standard button that gives `answer`.
int button_of_answer(int answer);

}  // namespace korvex::ui
