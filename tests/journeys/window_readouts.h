#pragma once
// What the journeys check of a window's value column against its file.
#include <QMdiSubWindow>
#include <QString>
#include <map>
#include <string>
#include <vector>

#include "recorded_values.h"

namespace korvex::sigwin {
class COnlineWnd;
}

namespace journey {

struct WindowPicture;

// Whether the value column beside row `i`'s name shows one of `texts`, as
// the pane's font draws them; `inked`: whether it shows any text.
bool value_column_shows(const WindowPicture& picture, korvex::sigwin::COnlineWnd* w, int i,
                        const std::vector<QString>& texts, bool* inked);

// What the value column shows beside each row against the file read by
// the file reader at the cursor's column: the faults, empty when every
// row shows the file's value there (any value the file holds within a
// column either side, as the column spans time).
std::vector<std::string> readout_faults(QMdiSubWindow* window, const std::map<int, std::vector<StoredValue>>& stored);
// What the value column shows beside each row against the value the file
// holds at `time` exactly, a channel's end at that time taking effect only
// after it: the faults.
std::vector<std::string> value_faults_at(QMdiSubWindow* window, const std::map<int, std::vector<StoredValue>>& stored,
                                         int64_t time);
// The faults once the window has had its chance to show the values.
std::vector<std::string> settled_faults(QMdiSubWindow* window, const std::map<int, std::vector<StoredValue>>& stored);
// The lines, each on a line of its own after a line feed.
std::string listed(const std::vector<std::string>& lines);

}  // namespace journey
