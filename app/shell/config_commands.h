#pragma once
// The frame's configuration commands: project settings, signal selection,
// signal scaling, symbol files and the PLC-driver dialog.
#include <vector>

#include "core/project_config_record.h"

namespace korvex::ui {
class CommandTable;
}
class CMainFrame;

inline constexpr unsigned kMsgNoDriverSelected = 0x20100207;
inline constexpr unsigned kMsgRefreshOpenFileSymbols = 0x241011D;
inline constexpr unsigned kMsgRefreshProjectSymbols = 0x241011C;
inline constexpr int kStringProjectSettings = 32;
inline constexpr int kStringSignalFile = 83;

// The first page of the signal-selection sheet: the number of online sets
// before `window_set` that show the same file slot, capped below the
// record's online-set count; 0 without an active window (-1).
int signal_selection_page(const korvex::core::ProjectConfigRecord& live, int window_set);

// Refreshes symbol and comment of every used signal of `live` from its
// driver's symbol table, under the values lock.
void refresh_symbols_and_comments(korvex::core::ProjectConfigRecord& live);

void register_config_commands(korvex::ui::CommandTable& frame_commands, CMainFrame* frame);
