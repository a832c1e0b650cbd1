#pragma once
// The frame's configuration commands: project settings, signal selection,
// signal scaling, symbol files and the PLC-driver dialog.
#include <functional>
#include <vector>

#include "core/config/project_config_record.h"
#include "core/services.h"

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

// Activates a file slot (-1: none). A slot that holds nothing is left
// alone: activating it would unload every driver the live record names.
void activate_slot(int slot);

// The edit transaction around a settings sheet: the sheet edits the
// working copy; the answer `commit_answer` commits it (with `bookkeeping`
// at the commit's window step), any other drops it. True when committed.
bool run_config_sheet(const korvex::core::SettingsSheetRequest& request, const std::function<void()>& bookkeeping,
                      int commit_answer = korvex::core::kIdOk);

void register_config_commands(korvex::ui::CommandTable& frame_commands, CMainFrame* frame);
