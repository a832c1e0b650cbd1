#pragma once
// What the marker list and the marker search show and choose: the label
// and time text of a marker, the selection handed back highest first, and
// the next marker before or after a time.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvex::analysis {

inline constexpr unsigned kMsgNoMarker = 0x00200308;

// The note's first line followed by "..." when more lines follow (a line
// break at the very start does not cut), without line feeds.
std::string marker_label(const std::string& note);
// A window's time text of a marker: with clock times the date is set apart
// from the time by `blanks` blanks.
std::string marker_time_text(const std::string& formatted, bool absolute, int blanks);
// The selected marker indexes, highest first, so deleting them one by one
// leaves the ones still to come where they are.
std::vector<int> markers_highest_first(std::vector<int> selected);
// The time of the latest marker strictly before `reference` (backward) or
// the earliest strictly after it (forward); none when there is no such
// marker. A marker at time 0 is a marker like any other.
std::optional<int64_t> next_marker_time(const std::vector<int64_t>& times, int64_t reference, bool forward);

}  // namespace korvex::analysis
