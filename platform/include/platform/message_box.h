#pragma once
#include <functional>
#include <string>

namespace platform {

// Button sets and answers by number: message codes name their buttons this
// way, and scripted answers (KORVEX_MSGBOX_ANSWER) use the same values.
enum MsgButtons { kMbOk = 0, kMbOkCancel = 1, kMbYesNoCancel = 3, kMbYesNo = 4 };
enum MsgIcon { kIconNone = 0, kIconStop = 0x10, kIconQuestion = 0x20, kIconWarning = 0x30, kIconInfo = 0x40 };
enum MsgAnswer { kIdOk = 1, kIdCancel = 2, kIdYes = 6, kIdNo = 7 };

using MessageBoxHook = std::function<int(const std::string& text, const std::string& caption, int buttons, int icon)>;

// The GUI installs its implementation in the program; null restores the
// headless default, which writes the text to standard error and answers with
// the scripted answer (KORVEX_MSGBOX_ANSWER or set_scripted_answer), else the
// button that changes nothing: No, Cancel, or OK alone. A module's copy of
// this layer without a hook of its own asks the program's copy, so its boxes
// reach the GUI (or the program's scripted answer) too.
void set_message_box_hook(MessageBoxHook hook);
int message_box(const std::string& text, const std::string& caption, int buttons, int icon);
// 0 clears the scripted answer.
void set_scripted_answer(int answer);

}  // namespace platform
