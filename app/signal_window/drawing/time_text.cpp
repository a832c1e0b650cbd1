#include "signal_window/drawing/time_text.h"

#include <cstdio>
#include <ctime>

namespace korvex::sigwin {

namespace {

constexpr int64_t kUnitsPerDay = 864000000;
constexpr int64_t kUnitsPerHour = 36000000;

// Local date and time of midnight of the start date plus `seconds`; false
// when the start date is no calendar date (for example an empty record).
bool local_time_after(const std::array<uint16_t, 7>& date, int64_t seconds, std::tm& out) {
    const int day = date[4], month = date[5], year = date[6];
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900) return false;
    std::tm midnight{};
    midnight.tm_year = year - 1900;
    midnight.tm_mon = month - 1;
    midnight.tm_mday = day;
    midnight.tm_isdst = -1;
    const std::time_t start = std::mktime(&midnight);
    if (start == std::time_t(-1)) return false;
    const std::time_t at = start + std::time_t(seconds);
    return localtime_r(&at, &out) != nullptr;
}

}  // namespace

std::string format_time_text(const TimeTextView& v, int64_t time, bool date_or_hours, bool no_wrap) {
    int64_t value;
    if (v.relative) {
        value = time - v.time_origin;
    } else {
        const int64_t start_clock = v.start_date[3] * kUnitsPerHour + v.start_date[2] * int64_t(600000) +
                                    v.start_date[1] * int64_t(10000);
        value = time + start_clock;
    }
    char text[96];
    if (!date_or_hours) {
        if (!(no_wrap && v.relative)) value %= kUnitsPerDay;
        std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d%c%.3d", int(value / kUnitsPerHour), int(value / 600000 % 60),
                      int(value / 10000 % 60), v.decimal, int(value / 10 % 1000));
    } else if (v.relative) {
        std::snprintf(text, sizeof text, "  %d h        ", int(value / kUnitsPerHour));
    } else {
        std::tm t{};
        int day = 0, month = 0, year = 0, hour = -1, minute = -1, second = -1;
        if (local_time_after(v.start_date, value / 10000, t)) {
            day = t.tm_mday;
            month = t.tm_mon + 1;
            year = t.tm_year + 1900;
            hour = t.tm_hour;
            minute = t.tm_min;
            second = t.tm_sec;
        }
        std::snprintf(text, sizeof text, "%.2d.%.2d.%.4d%.2d:%.2d:%.2d%c%.3d", day, month, year, hour, minute, second,
                      v.decimal, int(value / 10 % 1000));
    }
    return text;
}

}  // namespace korvex::sigwin
