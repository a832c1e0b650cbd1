#pragma once
// The text export of a signal window, as the main frame's export command
// runs it: the window's slot, rows, computed signals and cycle mode from the
// signal window's services, the settings from the export globals, progress
// in the frame's status bar, a failure shown as message 0x20100A01.
#include <cstdint>
#include <functional>
#include <string>

namespace korvex::analysis {

// 1 when the export ran to its end, 0 when the file could not be created or
// written or the start could not be reached. `progress_text`: string 37.
// `progress` (optional) sees the percent as the status bar does;
// `cancelled` (optional) stops the export, which then leaves no file.
int ExportTextOfWindow(int window, int64_t start, int64_t end, int header, float interval,
                       const std::string& progress_text,
                       std::function<void(int percent)> progress = {}, std::function<bool()> cancelled = {});

}  // namespace korvex::analysis
