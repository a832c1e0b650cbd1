#pragma once
// The frame's analysis commands: printing, export, text import, status
// report, the searches, deleting markers and the cycle-time add-on. They
// reach the tools through the analysis services and the active window
// through the signal window's services.
#include <cstdint>
#include <string>
#include <vector>

namespace korvex::ui {
class CommandTable;
}
class CMainFrame;

inline constexpr unsigned kMsgPrintFailed = 0x20100901;
// "No section is marked": the export of a marked range without marks.
inline constexpr unsigned kMsgNothingMarked = 0x20100302;
// "The marked section is empty": both marks stand on one time.
inline constexpr unsigned kMsgMarkedRangeEmpty = 0x20100303;
// The print dialog's flags before the window's pages and range are known:
// no selection, no page numbers, copies and collation by the device mode,
// no print to file.
inline constexpr uint32_t kPrintDialogFlags = 0x14000C;

// The times a text export covers, by the export flags: bit 0 the file's
// whole span, bit 1 the window's visible range (the times at the signal
// area's edges), otherwise the marked range. From <= to. False when the
// range cannot be known (no file, no edges, nothing marked).
bool export_text_range(uint32_t export_flag, int window, int64_t* from, int64_t* to);

// The marker indexes to delete, highest first, each once, only those the
// set has: deleting from the top keeps the lower indexes valid.
std::vector<int> markers_to_delete(std::vector<int> selected, int marker_count);

// The add-on's file in `folder` (empty: the program folder).
std::string takt_library_path(const std::string& folder);

void register_analysis_commands(korvex::ui::CommandTable& frame_commands, CMainFrame* frame);
