#pragma once
// Texts of times as a signal window shows them: time of day, time relative
// to the file start, whole hours, date and time.
#include <array>
#include <cstdint>
#include <string>

namespace korvex::sigwin {

struct TimeTextView {
    int64_t time_origin = 0;
    // Start date of the shown file: a leading field, then second, minute,
    // hour, day, month, year.
    std::array<uint16_t, 7> start_date{};
    bool relative = false;  // time relative to the file start, else clock time
    char decimal = ',';     // before the milliseconds
};

// `date_or_hours`: the hours form (relative) or date and time (clock time);
// `no_wrap`: relative times keep hours beyond 23.
std::string format_time_text(const TimeTextView& v, int64_t time, bool date_or_hours, bool no_wrap);

}  // namespace korvex::sigwin
