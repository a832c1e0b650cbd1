#pragma once
// The status report dialog's "save as text" command (button 1203): asks
// for a file and writes the report of the open project into it.
#include <string>

#include "analysis/calendar/calendar.h"

class QWidget;

namespace korvex::analysis {

inline constexpr int kIdSaveText = 1203;

// True when a file was chosen and written; false when the user cancelled or
// the file could not be written (no message either way).
bool OnSaveText(QWidget* parent, const std::string& project_path, const std::string& comment,
                const Clock& today = local_time_now);

}  // namespace korvex::analysis
