// The rows of the text export over a scripted data source: where rows fall
// for a step, a step that rounds to nothing, the cycle-exact form and the
// fine form in a recording that counts cycles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <utility>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/calendar/calendar.h"
#include "analysis/export/export_settings.h"
#include "analysis/export/text_export.h"

using namespace korvex::analysis;
using namespace korvex::core;
namespace fs = std::filesystem;

namespace {

// One bit signal whose stored records are (time, value) pairs; records of
// cycle-exact blocks are lists of scan values.
struct Script {
    std::vector<std::pair<int64_t, int>> records;
    std::vector<std::vector<int>> blocks;
    std::vector<std::pair<int, int>> fired;  // block, scan
    AddressRecord bit{};
    int64_t position = -1;
    int loaded_block = -1, loaded_scan = -1;
    bool fired_pending = false;
    SignalFileDate date{0, 59, 59, 23, 31, 12, 2023};

    ExportDataAccess Access() {
        bit.type = kAddrTypeBit;
        ExportDataAccess a;
        a.seek_start = [](int, int64_t) { return 1; };
        a.seek = [this](int, int64_t t, int64_t* next) {
            position = t;
            auto after = std::find_if(records.begin(), records.end(), [t](auto& r) { return r.first > t; });
            *next = after == records.end() ? INT64_MAX : after->first;
            return 1;
        };
        a.time_range = [this](int, int64_t*, int64_t*, SignalFileDate* d) {
            *d = date;
            return 1;
        };
        a.group_values = [this](int, std::vector<const AddressRecord*>& out) {
            bit.new_value = 0;
            if (loaded_block >= 0) {
                bit.new_value = 1;
                bit.scaled_raw = blocks[size_t(loaded_block)][size_t(loaded_scan)];
            }
            for (auto& [time, value] : records)
                if (time <= position) bit.new_value = 1, bit.scaled_raw = value;
            out.assign(1, &bit);
        };
        a.next_event = [](int, int64_t) { return 0; };
        a.event_time = [](int, int64_t*) { return -1; };
        a.block_count = [this](int, int) { return int(blocks.size()); };
        a.block_scans = [this](int, int, int b) { return int(blocks[size_t(b)].size()); };
        a.load_scan = [this](int, int, int b, int s) {
            loaded_block = b, loaded_scan = s;
            fired_pending = std::count(fired.begin(), fired.end(), std::pair{b, s}) > 0;
            return 0;
        };
        a.take_fired = [this] { return std::exchange(fired_pending, false); };
        return a;
    }
};

class TextExportRows : public ::testing::Test {
protected:
    void SetUp() override {
        file_ = (fs::temp_directory_path() / ("export_rows_" + std::to_string(getpid()) + ".txt")).string();
    }
    void TearDown() override { fs::remove(file_); }

    std::vector<std::string> Run(int64_t start, int64_t end, float interval, int mode, int header = 0) {
        TextExportRequest r;
        r.file = file_;
        r.start = start;
        r.end = end;
        r.header = header;
        r.interval = interval;
        r.flag = kExportSemicolon;
        r.rows = {{"E 1.0", "Lampe", &script_.bit}};
        r.cycle_mode = [mode] { return mode; };
        r.data = script_.Access();
        result_ = ExportText(r);
        std::ifstream in(file_, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        std::vector<std::string> out;
        std::string text = s.str(), line;
        for (size_t at = 0; at < text.size();) {
            const size_t end_of_line = text.find("\r\n", at);
            if (end_of_line == std::string::npos) {
                out.push_back("unterminated:" + text.substr(at));
                break;
            }
            out.push_back(text.substr(at, end_of_line - at));
            at = end_of_line + 2;
        }
        return out;
    }

    Script script_;
    std::string file_;
    TextExportResult result_;
};

// Rows fall on the multiples of the step strictly after the start.
TEST_F(TextExportRows, FirstRowIsTheNextMultipleOfTheStep) {
    script_.records = {{1, 1}};
    for (int64_t start : {30, 31}) {
        const auto rows = Run(start, 40, 1.0f / 3, 0);
        ASSERT_EQ(rows.size(), 3u) << start;
        EXPECT_EQ(rows[0], "3;31.12.2023;23:59:59.003;1;0;0");
        EXPECT_EQ(rows[2], "3;31.12.2023;23:59:59.003;1;0;0");  // 39 ticks: still 3 ms
    }
}

// The year ends on the way; the relative column holds more than 24.8 days.
TEST_F(TextExportRows, DatesFollowTheCalendarAndTimesDoNotWrap) {
    script_.records = {{1, 1}};
    const int64_t day = 864000000;
    const auto rows = Run(30 * day - 10, 30 * day + 19999, 1.0f / 20000, 0);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], "2592000000;30.01.2024;23:59:59.000;1;0;0");
}

// Rows about 7.5 hours apart for 70 days, from 31.12.2023 23:59:59 over
// the year's end, the month ends and the leap day: each row's date and
// clock are those of its own time converted on its own.
TEST_F(TextExportRows, EachRowsDateAndClockAreThoseOfItsTime) {
    script_.records = {{1, 1}};
    const int64_t step = int64_t(1) << 28;  // ticks, exact as a float interval
    const int64_t end = 70 * int64_t(864000000);
    const auto rows = Run(0, end, 1.0f / float(step), 0);
    const int64_t day = system_time_to_filetime(SystemTime{2023, 12, 31, 0, 0, 0, 0});
    const int64_t clock = 23 * int64_t(36000000) + 59 * 600000 + 59 * 10000;
    std::vector<std::string> expected;
    for (int64_t t = step; t <= end; t += step) {
        const SystemTime c = filetime_to_system_time(day + (clock + t) * kFiletimePerTick);
        char text[96];
        std::snprintf(text, sizeof text, "%lld;%02d.%02d.%04d;%02d:%02d:%02d.%03d;1;0;0", static_cast<long long>(t / 10),
                      c.day, c.month, c.year, c.hour, c.minute, c.second, int(t / 10 % 1000));
        expected.push_back(text);
    }
    ASSERT_GT(expected.size(), 200u);
    EXPECT_EQ(rows, expected);
}

// An own interval of 0 or below 5 µs: the row step is one unit, the export ends.
TEST_F(TextExportRows, AStepThatRoundsToNothingIsOneUnit) {
    script_.records = {{1, 0}};
    for (float interval : {1.0f / 0.0f, 200.0f}) {
        const auto rows = Run(10, 11, interval, 0);
        ASSERT_EQ(rows.size(), 11u) << interval;  // 0.01 ms apart
        EXPECT_EQ(rows[0], "1.00;31.12.2023;23:59:59.001;0;0;0");
        EXPECT_EQ(rows[10], "1.10;31.12.2023;23:59:59.001;0;0;0");
        EXPECT_EQ(result_.result, 1);
    }
}

// Counting cycles (mode 2): the fine rows carry three time columns, and
// the header names them; a step of a tick writes the cycle count.
TEST_F(TextExportRows, CycleCountAndFineRowsInAPlcRecording) {
    script_.records = {{1, 1}};
    auto rows = Run(250, 450, 0.01f, 2, 1);
    EXPECT_EQ(rows, (std::vector<std::string>{"Zyklus;Absolutzeit;Lampe;Trigger;Fehler", "3;-;1;0;0", "4;-;1;0;0"}));
    rows = Run(100, 100, 10.0f, 2, 1);
    EXPECT_EQ(rows, (std::vector<std::string>{"Relativzeit;Datum;Absolutzeit;Lampe;Trigger;Fehler",
                                              "10.00;31.12.2023;23:59:59.010;1;0;0"}));
}

// Cycle-exact records: one row per scan after the first, numbered from 1 in
// each record; records of 0 or 1 scans give none; the trigger flag of the
// scan that fired, not of a trigger noted before the first scan.
TEST_F(TextExportRows, CycleExactRowsPerRecord) {
    script_.blocks = {{0, 1, 0, 1, 1}, {1}, {}, {0, 0}};
    script_.fired = {{0, 2}};
    script_.fired_pending = true;
    const auto rows = Run(0, 100, 0.01f, 1, 1);
    EXPECT_EQ(rows, (std::vector<std::string>{"Zyklus;Absolutzeit;Lampe;Trigger;Fehler", "1; - ;1;0;0", "2; - ;0;1;0",
                                              "3; - ;1;0;0", "4; - ;1;0;0", "1; - ;0;0;0"}));
    EXPECT_EQ(result_.result, 1);
}

}  // namespace
