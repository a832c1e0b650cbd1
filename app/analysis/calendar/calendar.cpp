#include "analysis/calendar/calendar.h"

#include <chrono>
#include <ctime>

namespace korvex::analysis {

namespace {

constexpr int64_t kFiletimePerDay = 864000000000;
constexpr int64_t kFiletimePerMs = 10000;

// Days since 1601-01-01 of a proleptic Gregorian date.
int64_t days_from_1601(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + 134774;  // 1970 -> 1601
}

}  // namespace

SystemTime local_time_now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(ms)};
}

int days_in_month(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

bool is_calendar_date(int year, int month, int day) { return day >= 1 && day <= days_in_month(year, month); }

int64_t system_time_to_filetime(const SystemTime& t) {
    if (t.year < 1601 || t.year > 30827 || !is_calendar_date(t.year, t.month, t.day)) return -1;
    if (t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59 ||
        t.milliseconds < 0 || t.milliseconds > 999)
        return -1;
    const int64_t ms = ((int64_t(t.hour) * 60 + t.minute) * 60 + t.second) * 1000 + t.milliseconds;
    return days_from_1601(t.year, t.month, t.day) * kFiletimePerDay + ms * kFiletimePerMs;
}

SystemTime filetime_to_system_time(int64_t filetime) {
    if (filetime < 0) filetime = 0;
    const int64_t days = filetime / kFiletimePerDay;
    int64_t ms = (filetime % kFiletimePerDay) / kFiletimePerMs;
    // Civil date from days since 1970-03-01 (Howard Hinnant's algorithm).
    const int64_t z = days - 134774 + 719468;
    const int64_t era = z / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const int year = int(yoe + era * 400 + (month <= 2));
    SystemTime t{year, month, day, 0, 0, 0, 0};
    t.milliseconds = int(ms % 1000), ms /= 1000;
    t.second = int(ms % 60), ms /= 60;
    t.minute = int(ms % 60);
    t.hour = int(ms / 60);
    return t;
}

}  // namespace korvex::analysis
