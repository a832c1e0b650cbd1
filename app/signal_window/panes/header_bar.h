#pragma once
// Layout of a signal window's time-axis bar for its three states (live,
// one stored file, two stored files): the bar's height, where each control
// goes, which show, their captions and enabling. Plain arithmetic.
#include <QRect>
#include <cstdint>
#include <map>
#include <string>

namespace korvex::sigwin {

inline constexpr uint32_t kStrCursorTime = 58;      // "Cursorzeit"
inline constexpr uint32_t kStrTimeDifference = 59;  // "Zeitdifferenz"
inline constexpr uint32_t kStrCursorCycle = 68;     // "Cursorzyklus"
inline constexpr uint32_t kStrCycleDifference = 69; // "Zyklusdiffer."
inline constexpr uint32_t kStrTimeBase = 75;        // "Zeitbasis"
inline constexpr uint32_t kHeaderBarStrings[] = {kStrCursorTime, kStrTimeDifference, kStrCursorCycle,
                                                 kStrCycleDifference, kStrTimeBase};

struct HeaderBarInput {
    int width = 0;             // W, the client width
    int left = 0;              // L, the bar's left
    bool stored = false;       // a stored file (not the project slot) is shown
    bool two_files = false;    // ... with a second file over it
    uint8_t cycle_mode = 0;
    int slot = -1, second_slot = -1;
    std::string slot_name, second_name;  // full stored names of the two slots
    // Width the cursor field needs to show a time whole in the bar's font.
    int cursor_text_width = 0;
};

struct HeaderBarLayout {
    int height = 45;
    // Placed controls; a control placed and then hidden keeps its place.
    std::map<int, QRect> place;
    std::map<int, bool> visible;
    std::map<int, bool> enabled;
    bool editable_1050 = false;
    std::map<int, uint32_t> caption;     // control -> string id
    bool clear_scale = false;            // 1059 and 1064 are emptied
    std::string name_1054, name_1055;    // two-file case only
};

HeaderBarLayout layout_header_bar(const HeaderBarInput& in);

// The text after the last backslash (or slash) of a stored file name.
std::string file_name_part(const std::string& path);

}  // namespace korvex::sigwin
