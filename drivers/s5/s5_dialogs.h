#pragma once
// The S5 driver's dialogs as its engine code calls them. They need a
// QApplication; without one they answer as a dialog that could not open.
#include <optional>
#include <string>

#include "s5/s5_setup_logic.h"

namespace drv::s5 {

// setup_win: 0 OK (*chosen holds the committed values), -1 Cancel, -2 the
// dialog ended otherwise or could not be shown.
int run_setup_dialog(const S5SetupValues& current, int language_offset, S5SetupValues* chosen);

// translate_symbol_file's file dialog ("S5-Symboldatei laden"); nothing on
// Cancel or without a QApplication.
std::optional<std::string> ask_symbol_file(const char* start);

}  // namespace drv::s5
