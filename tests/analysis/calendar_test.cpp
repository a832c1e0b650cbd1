// The analysis tools' calendar: calendar dates and FILETIME values.
#include <gtest/gtest.h>

#include "analysis/calendar/calendar.h"

using namespace korvex::analysis;

TEST(Calendar, FiletimeOfDatesAndBack) {
    const struct {
        SystemTime t;
        int64_t filetime;
    } cases[] = {
        {{1601, 1, 1, 0, 0, 0, 0}, 0},
        {{1970, 1, 1, 0, 0, 0, 0}, 116444736000000000},
        {{2000, 2, 29, 23, 59, 59, 999}, 125963423999990000},
        {{2026, 3, 3, 8, 15, 30, 250}, 134169993302500000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(system_time_to_filetime(c.t), c.filetime) << c.t.year;
        const SystemTime back = filetime_to_system_time(c.filetime);
        EXPECT_EQ(system_time_to_filetime(back), c.filetime) << c.t.year;
        EXPECT_EQ(back.day, c.t.day);
        EXPECT_EQ(back.milliseconds, c.t.milliseconds);
    }
}

TEST(Calendar, ImpossibleDatesAndTimes) {
    EXPECT_TRUE(is_calendar_date(2024, 2, 29));
    EXPECT_FALSE(is_calendar_date(2025, 2, 29));
    EXPECT_FALSE(is_calendar_date(1900, 2, 29));
    EXPECT_TRUE(is_calendar_date(2000, 2, 29));
    EXPECT_FALSE(is_calendar_date(2025, 4, 31));
    EXPECT_FALSE(is_calendar_date(2025, 0, 1));
    EXPECT_FALSE(is_calendar_date(2025, 1, 0));
    EXPECT_EQ(system_time_to_filetime({2025, 2, 31, 0, 0, 0, 0}), -1);
    EXPECT_EQ(system_time_to_filetime({2025, 1, 1, 24, 0, 0, 0}), -1);
    EXPECT_EQ(system_time_to_filetime({1600, 12, 31, 0, 0, 0, 0}), -1);
    const SystemTime now = local_time_now();
    EXPECT_GT(system_time_to_filetime(now), 0);
}
