#include "signal_window/drawing/time_text.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace korvex::sigwin;

namespace {

TEST(FormatTime, EveryForm) {
    setenv("TZ", "UTC", 1);
    tzset();
    TimeTextView relative;
    relative.time_origin = 1000;
    relative.relative = true;
    TimeTextView near_midnight;  // a file that starts at 23:59:59
    near_midnight.start_date = {0, 59, 59, 23, 5, 5, 2020};
    TimeTextView new_year;       // 31.12.2005 23:00:00
    new_year.start_date = {0, 0, 0, 23, 31, 12, 2005};
    TimeTextView empty;          // no file shown yet
    TimeTextView english = relative;  // a person's read-out in English
    english.decimal = '.';
    TimeTextView english_clock = new_year;
    english_clock.decimal = '.';
    struct Case {
        const TimeTextView* view;
        int64_t time;
        bool date_or_hours, no_wrap;
        const char* text;
    } cases[] = {
        {&relative, 1000 + 90000000, false, false, "02:30:00,000"},
        {&relative, 1000 + 900000000, false, true, "25:00:00,000"},
        {&relative, 1000 + 900000000, false, false, "01:00:00,000"},
        {&relative, 1000 + 4501800000, false, true, "125:03:00,000"},
        {&relative, 1000 - 10000, false, false, "00:00:-01,000"},
        {&relative, 1000 + 12345, false, false, "00:00:01,234"},
        {&relative, 1000 + 54000000, true, false, "  1 h        "},
        {&near_midnight, 20000, false, false, "00:00:01,000"},
        {&near_midnight, 20000, false, true, "00:00:01,000"},  // clock time always wraps
        {&new_year, 36000000, true, false, "01.01.200600:00:00,000"},
        {&empty, 5, true, false, "00.00.0000-01:-01:-01,000"},
        {&english, 1000 + 12345, false, false, "00:00:01.234"},
        {&english, 1000 + 54000000, true, false, "  1 h        "},
        {&english_clock, 36000000, true, false, "01.01.200600:00:00.000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.text, format_time_text(*c.view, c.time, c.date_or_hours, c.no_wrap)) << c.time;
}

}  // namespace
