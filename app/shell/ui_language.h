#pragma once
// Switching the user interface language: the language library becomes the
// message function and the source of menus, strings and dialog texts; the
// frame's menu is rebuilt with its window list, the cycle-time item and the
// Tools menu; the drivers are told and the signal windows repaint.
#include <string>

class CMainFrame;

// The application's help-file path: the program file with ".HLP", whose
// three characters before the extension name the language.
std::string& help_file_path();

// Applies language 0 (German), 1 (English) or 3 (French) from the
// libraries in `folder` (with a trailing '/'; empty: the program folder);
// any other value selects the built-in German resources and keeps the
// message function. A library that does not load changes nothing. 0.
int apply_ui_language(int language, CMainFrame& frame, const std::string& folder = {});

// Fills the frame's window list (the popup whose text names the windows)
// with the signal windows, numbered as the menu shows them; commands from
// kFirstWindowListItem activate them.
inline constexpr unsigned kFirstWindowListItem = 0xFF00;
inline constexpr int kWindowListItems = 9;
void install_window_list(CMainFrame& frame);
