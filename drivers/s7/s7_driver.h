#pragma once
// The S7 driver's own parts of the interface (brisel): settings, dialog,
// symbol files and texts, on top of the shared engine.
#include <string>

#include "common/symbol_table.h"
#include "korvex/abi.h"
#include "s7/s7_settings.h"

namespace drv::s7 {

// This copy's settings as the engine and the connection record hold them.
S7Settings current_settings();
// Applies settings a dialog committed or a blob carried.
void apply_settings(const S7Settings& s, bool with_display_name);

// The dialog and the symbol-file chooser (Qt; s7_setup_win.cpp). Without a
// QApplication setup_win answers -2 and the chooser finds nothing.
int run_setup_dialog();
// The chooser starting from `path`; empty when cancelled or not shown.
std::string choose_symbol_file(const std::string& path);

// Reads a symbol file into a runtime block of rows and a terminating row.
SymbolEntry* read_symbol_table(const std::string& path, int* count);

// A message of the driver: shown unless message boxes are switched off.
void driver_message(const std::string& text, const std::string& caption);

}  // namespace drv::s7
