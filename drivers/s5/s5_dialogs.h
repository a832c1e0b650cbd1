#pragma once
// The S5 driver's dialogs as its engine code calls them. They need a
// QApplication; without one they answer as a dialog that could not open.
#include <optional>
#include <string>

#include "s5/s5_setup_logic.h"

namespace drv::s5 {

// setup_win: 0 OK (*chosen holds the committed values), -1 Cancel, -2 the
// dialog ended otherwise or could not be shown.
// dry_run registers every driver's connection with this one on the port
// the user chose (1 when all could be registered).
int run_setup_dialog(const S5SetupValues& current, int language_offset, const S5SetupLogic::DryRun& dry_run,
                     S5SetupValues* chosen);

// translate_symbol_file's file dialog ("S5-Symboldatei laden"); nothing on
// Cancel or without a QApplication.
std::optional<std::string> ask_symbol_file(const char* start);

}  // namespace drv::s5
