#pragma once
// The searches' walk through the other signal files of a folder, in the
// order of their recording start: each step opens the next file into a
// signal-file slot (or takes the slot that already holds it), makes it the
// active one and sets the window's search position to its start (forward)
// or end (backward). A hit replaces the window's file.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/signal_files/signal_file_format.h"

namespace korvex::analysis {

inline constexpr int kSearchBackward = 1;  // g_search_direction
inline constexpr int kSearchForward = 2;
inline constexpr unsigned kMsgConvertOlderFile = 0x01810119;

// A file's place in the walk: its start instant in whole local seconds
// (start date and clock time plus the start time's whole seconds), ties
// broken by the file name, so files that start together are all reached.
struct WalkKey {
    int64_t seconds = 0;
    std::string name;  // the file name without its folder
};
bool operator<(const WalkKey& a, const WalkKey& b);

// -1 for a date that is no calendar date (such a file is never reached).
int64_t signal_file_start_seconds(const core::SignalFileDate& date, int64_t start_time);

struct WalkCandidate {
    std::string path;
    WalkKey key;
};

// The valid signal files of `folder` ("*.sps" without regard to case, no
// folders, a signal-file directory at the end), sorted by name. An empty or
// unreadable folder gives none.
std::vector<WalkCandidate> list_signal_files(const std::string& folder);
// The number of those in the folder of g_signal_dialog_folder: the range of
// the searches' progress bar.
int count_signal_files_in_folder();

struct WalkChoice {
    int index = -1;  // into the candidates; -1 none
    int passed = 0;  // candidates before the reference in the direction
};
// The next candidate after `reference` in the direction (kSearch*), inside
// the walk's bounds 1980-01-01 and 2100-01-01 (exclusive).
WalkChoice choose_next_signal_file(const std::vector<WalkCandidate>& candidates, const WalkKey& reference,
                                   int direction);

// The state one search keeps while it walks.
struct SignalFileWalk {
    int slot = -1;         // the slot the walk made active last; -1 before the first step
    int already_open = 0;  // that slot held its file before the walk came (never closed by a step)
    int passed = 0;        // valid files before the one the last step started from
    std::string path;      // the current file
    bool has_reference = false;
    WalkKey reference;     // the current file's place: the next step starts after it
};

struct WalkOptions {
    int window = 0;
    std::string folder;          // the folder walked
    bool convert_older = false;  // offer to convert files of an older version
};

// One step: 1 when the next file is open in walk.slot and active, 0 when
// there is none (or the user declined its conversion). Files that cannot be
// opened are passed over.
int next_signal_file_by_date(SignalFileWalk& walk, const WalkOptions& options);

// The loop the search dialogs share. `search` searches a walked slot
// through the window (0 a hit); `progress` gets the progress bar's position
// (passed + 1). On a hit the hit's file is shown in a window of its own,
// opened through the frame, then the searched file closed; a file that a
// window shows already is brought to the front there, and the searched file
// stays. options.window becomes the hit's window: 1. Otherwise 0.
using SearchFn = std::function<int(int window, int slot)>;
int search_other_files(SignalFileWalk& walk, WalkOptions& options, const SearchFn& search,
                       const std::function<void(int position)>& progress);

// What a search dialog does on its search button: the window's own file
// (`search` with slot -1, moving the window), then, when `other_files` is
// set and nothing was found, the other files; after a hit there the hit's
// window is searched again from the start (forward) or end (backward) of
// its file. After a fruitless walk the window's slot is made active again and
// the result is `not_found`. `progress_range` is called before a walk with
// the progress bar's range. The final result of the window's search, or -1
// when the window went away meanwhile; options.window is the window that
// shows the result.
struct SearchSteps {
    SearchFn search;  // (window, slot)
    std::function<void(int range)> progress_range;
    std::function<void(int position)> progress;
};
int search_window_then_files(WalkOptions& options, bool other_files, int not_found, const SearchSteps& steps);

// The window's slot, -1 without a window.
int search_window_slot(int window);

}  // namespace korvex::analysis
