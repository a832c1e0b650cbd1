#include "analysis/search/time_entry.h"

#include <cstdio>
#include <cstdlib>

#include "analysis/calendar/calendar.h"
#include "analysis/search/signal_file_walk.h"

namespace korvex::analysis {

namespace {

constexpr int64_t kMsPerHour = 3'600'000;

// The number at `pos` of `count` characters (the rest of the text when it
// has fewer), as atoi reads it: 0 without digits.
uint16_t number_at(const std::string& text, size_t pos, size_t count) {
    return uint16_t(std::atoi(text.substr(pos, count).c_str()));
}

int64_t seconds_of(const TimeEntryFields& f) {
    const int64_t filetime = system_time_to_filetime({f.year, f.month, f.day, f.hour, f.minute, f.second, 0});
    return filetime < 0 ? -1 : filetime / 10'000'000;
}

}  // namespace

uint16_t wrap_field(uint16_t field, uint16_t low, uint16_t high, int step) {
    // A typed field (step 0) is taken as the unsigned number it was read as,
    // so a negative entry counts as above the range. A step counts from the
    // field as a number: one below the lowest value (0 included) is the
    // highest, one above the highest the lowest.
    const long value = step == 0 ? long(field) : long(field) - step;
    if (value > high) return low;
    if (value < low) return high;
    return uint16_t(value);
}

TimeEntry::TimeEntry(bool absolute, int64_t start, int64_t end, const core::SignalFileDate& date)
    : absolute_(absolute), start_(start), end_(end), date_(date) {}

void TimeEntry::Init() {
    // The next whole millisecond after the start, its carry taken into the
    // seconds, so the first time shown always lies inside the file.
    const int64_t ms = start_ / 10 + 1;
    if (absolute_) {
        const int64_t base = signal_file_start_seconds(date_, 0);
        const SystemTime t = filetime_to_system_time(((base < 0 ? 0 : base) * 1000 + ms) * 10'000);
        f_ = {uint16_t(t.milliseconds), uint16_t(t.second), uint16_t(t.minute), uint16_t(t.hour),
              uint16_t(t.day), uint16_t(t.month), uint16_t(t.year)};
        return;
    }
    f_ = {uint16_t(ms % 1000), uint16_t(ms / 1000 % 60), uint16_t(ms / 60'000 % 60), uint16_t(ms / kMsPerHour), 0,
          0, 0};
}

void TimeEntry::ParseTime(const std::string& text) {
    const size_t colon = text.find(':');
    const size_t c = colon == std::string::npos ? text.size() : colon;
    f_.hour = wrap_field(number_at(text, 0, c), 0, HourLimit(), 0);
    f_.minute = wrap_field(text.size() >= c + 3 ? number_at(text, c + 1, 2) : 0, 0, 59, 0);
    f_.second = wrap_field(text.size() >= c + 6 ? number_at(text, c + 4, 2) : 0, 0, 59, 0);
    f_.millisecond = wrap_field(text.size() >= c + 8 ? number_at(text, c + 7, 3) : 0, 0, 999, 0);
}

void TimeEntry::ParseDate(const std::string& text) {
    if (text.size() > 1) f_.day = wrap_field(number_at(text, 0, 2), 1, 31, 0);
    if (text.size() > 4) f_.month = wrap_field(number_at(text, 3, 2), 1, 12, 0);
    if (text.size() > 9) f_.year = wrap_field(number_at(text, 6, 4), 1900, 2100, 0);
}

std::string TimeEntry::TimeText() const {
    char text[32];
    std::snprintf(text, sizeof text, absolute_ ? "%.2d:%.2d:%.2d,%.3d" : "%.4d:%.2d:%.2d,%.3d", f_.hour, f_.minute,
                  f_.second, f_.millisecond);
    return text;
}

std::string TimeEntry::DateText() const {
    char text[32];
    std::snprintf(text, sizeof text, "%.2d.%.2d.%.4d", f_.day, f_.month, f_.year);
    return text;
}

void TimeEntry::StepTime(int caret, int delta) {
    const int o = absolute_ ? 0 : 2;
    if (caret < o + 3) f_.hour = wrap_field(f_.hour, 0, HourLimit(), -delta);
    else if (caret < o + 6) f_.minute = wrap_field(f_.minute, 0, 59, -delta);
    else if (caret < o + 9) f_.second = wrap_field(f_.second, 0, 59, -delta);
    else f_.millisecond = wrap_field(f_.millisecond, 0, 999, -delta);
}

void TimeEntry::StepDate(int caret, int delta) {
    if (caret <= 2) f_.day = wrap_field(f_.day, 1, 31, -delta);
    else if (caret > 5) f_.year = wrap_field(f_.year, 1900, 2100, -delta);
    else f_.month = wrap_field(f_.month, 1, 12, -delta);
}

bool TimeEntry::ComputeTarget(int64_t* time) const {
    int64_t t = 0;
    if (absolute_) {
        const int64_t entered = seconds_of(f_), base = signal_file_start_seconds(date_, 0);
        if (entered < 0 || base < 0) return false;
        t = (entered - base) * 10'000;
    } else {
        t = int64_t(f_.hour) * 36'000'000 + int64_t(f_.minute) * 600'000 + int64_t(f_.second) * 10'000;
    }
    t += int64_t(f_.millisecond) * 10;
    if (time) *time = t;
    return t >= start_ && t <= end_;
}

}  // namespace korvex::analysis
