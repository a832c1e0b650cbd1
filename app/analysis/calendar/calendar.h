#pragma once
// The calendar of the analysis tools (report, export, import, file
// information): local "now", calendar dates, and clock fields as Windows
// FILETIME values (100 ns units since 1601-01-01). Code that asks for "now"
// takes a Clock, so tests inject a fixed one.
#include <cstdint>
#include <functional>

#include "core/services.h"  // SystemTime

namespace korvex::analysis {

using core::SystemTime;
using Clock = std::function<SystemTime()>;

// The local date and time of the system clock.
SystemTime local_time_now();

// Days of the month, 0 for a month outside 1..12.
int days_in_month(int year, int month);
bool is_calendar_date(int year, int month, int day);

// -1 when the fields are no date and time (a day, month, hour, minute,
// second or millisecond outside its range, or a year before 1601).
int64_t system_time_to_filetime(const SystemTime& t);
// Fields of a FILETIME value from 0 on.
SystemTime filetime_to_system_time(int64_t filetime);

inline constexpr int64_t kFiletimePerTick = 1000;  // 100 ns units per 0.1 ms

}  // namespace korvex::analysis
