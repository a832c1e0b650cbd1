// Text tables imported through the real recording road with the S7 driver:
// the new signal file, opened and replayed like any recording, holds the
// values and times of the rows; and every result a file can cause.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "analysis/import/text_import.h"
#include "core/config/program_state.h"
#include "core/consumer/packet_consumer.h"
#include "core/recording/signal_store.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "core/acquisition/timer_queue.h"
#include "import_test_support.h"

using namespace korvex::analysis;
using namespace korvex::core;
namespace fs = std::filesystem;

namespace {

struct Column {
    uint8_t kind;
    const char* text;  // signal columns
    uint16_t format;
};

void write_text(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

void set_columns(CTextImport& engine, const std::vector<Column>& columns, char separator = ';') {
    ASSERT_EQ(engine.SetColumnCount(int(columns.size())), 1);
    for (size_t i = 0; i < columns.size(); ++i)
        engine.SetColumn(int(i), columns[i].kind, kS7TypeId, columns[i].format, columns[i].text);
    engine.SetLayout(int(columns.size()), separator, true);
}

// A fixed "now": 3 March 2026, 08:15:30.250.
SystemTime fixed_now() { return {2026, 3, 3, 8, 15, 30, 250}; }

// The data records' times of a finished file.
std::vector<int64_t> data_times(const std::string& file) {
    SignalFileReader reader;
    EXPECT_EQ(reader.open(file), SfResult::kOk);
    std::vector<int64_t> times;
    int64_t pos = kSignalFileDataStart;
    for (;;) {
        SignalRecord rec;
        if (reader.read_record(pos, rec) != SfResult::kOk || rec.header.type == kRecChannelList) break;
        if (rec.header.type == kRecData) times.push_back(rec.header.time);
        pos = rec.next();
    }
    return times;
}

}  // namespace

class ImportEngine : public ImportRoadTest {
protected:
    // Opens the file in a slot and replays it at `time`; the raw value of
    // the symbol's signal there.
    uint32_t value_at(int slot, int64_t time, const char* symbol) {
        int64_t next = 0;
        EXPECT_EQ(signal_slot_seek_time(slot, time, &next), 1) << time;
        g_quellix_api.sb_wait_until_empty();
        uint32_t raw = 0xDEADBEEF;
        acq_lock_values();
        g_project_config->live()->for_each_used([&](int, AddressRecord& r) {
            if (std::strcmp(r.symbol, symbol) == 0 && r.data_type != 0) raw = r.current_raw;
        });
        acq_unlock_values();
        return raw;
    }
    int open_slot(const std::string& file) {
        int slot = -1;
        EXPECT_EQ(signal_file_open_into_slot(file, &slot, -1, -1), kSlotOpened);
        EXPECT_EQ(signal_slot_activate(slot, 0), 1);
        return slot;
    }
    std::string path(const char* name) const { return (dir_ / name).string(); }

    // One row of a table of a bool, a REAL, a word and a signed byte, as the
    // raw values its record holds.
    struct Row {
        int64_t time;
        uint32_t ventil, wert, mw10, mb11;
    };
    static inline const std::vector<Column> kRowColumns = {{kColumnRelativeTime, "", 0}, {kColumnSignal, "Ventil", 1},
                                                           {kColumnSignal, "Wert", 7}, {kColumnSignal, "MW 10", 3},
                                                           {kColumnSignal, "MB 11", 4}};
    static uint32_t real_bits(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        return bits;
    }
    // Imports the table as a file of that name: the file holds one record
    // per row at the row's time, and a replay shows each row's values there.
    void import_and_expect(const char* name, const std::string& text, const std::vector<Row>& expected) {
        const std::string input = path(name);
        write_text(input, text);
        CTextImport engine;
        engine.SetClock(fixed_now);
        set_columns(engine, kRowColumns);
        ASSERT_EQ(engine.Import(input), 0);
        expect_recorded(input + ".sps", expected);
        EXPECT_TRUE(messages_.empty());
    }
    void expect_recorded(const std::string& file, const std::vector<Row>& expected) {
        std::vector<int64_t> times;
        for (const Row& r : expected) times.push_back(r.time);
        ASSERT_EQ(data_times(file), times);
        const int slot = open_slot(file);
        std::map<std::string, AddressRecord*> signals;
        g_project_config->live()->for_each_used([&](int, AddressRecord& r) { signals[r.symbol] = &r; });
        for (const char* name : {"Ventil", "Wert", "MW 10", "MB 11"}) ASSERT_TRUE(signals.count(name)) << name;
        int wrong = 0;
        for (const Row& r : expected) {
            int64_t next = 0;
            ASSERT_EQ(signal_slot_seek_time(slot, r.time, &next), 1) << r.time;
            g_quellix_api.sb_wait_until_empty();
            acq_lock_values();
            const Row got{r.time, signals["Ventil"]->current_raw, signals["Wert"]->current_raw,
                          signals["MW 10"]->current_raw, signals["MB 11"]->current_raw};
            acq_unlock_values();
            if (std::memcmp(&got, &r, sizeof r) != 0 && ++wrong <= 5)
                ADD_FAILURE() << "at " << r.time << ": " << got.ventil << " " << std::hex << got.wert << " "
                              << std::dec << got.mw10 << " " << int32_t(got.mb11) << ", expected " << r.ventil << " "
                              << std::hex << r.wert << " " << std::dec << r.mw10 << " " << int32_t(r.mb11);
        }
        EXPECT_EQ(wrong, 0);
        signal_slot_close(const_cast<int*>(&slot));
    }
};

TEST_F(ImportEngine, RowsReplayWithTheirValuesAndTimes) {
    const std::string input = path("messung.txt");
    write_text(input,
               "Relativzeit;Ventil;Wert;MB 10;MB 11\r\n"
               "0;0;1.5;1.5;-1\r\n"
               "10;1;-2.25;200;-128\r\n"
               "\r\n"
               "10;true;0;7;5\r\n"
               "5;x;1e3;0;0\r\n"
               "12;;3;255;127\r\n");
    CTextImport engine;
    engine.SetClock(fixed_now);
    std::vector<int> progress;
    engine.SetProgress([&](int percent, const std::string& text) {
        progress.push_back(percent);
        if (percent == 0) {
            EXPECT_EQ(text, "Importiere Signale:");
        }
    }, "Importiere Signale:");
    set_columns(engine, {{kColumnRelativeTime, "", 0}, {kColumnSignal, "Ventil", 1}, {kColumnSignal, "Wert", 7},
                         {kColumnSignal, "MB 10", 3}, {kColumnSignal, "MB 11", 4}});
    ASSERT_EQ(engine.Import(input), 0);
    EXPECT_STREQ(g_signal_file_path, (input + ".sps").c_str());
    EXPECT_EQ(g_recording_state, kStateIdle);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_GE(progress.back(), 90);

    // 0, 10, 10, 5, 12 ms: the first at tick 1, equal and earlier ones one
    // tick after the row before; the recording ends one tick after the last.
    const std::string file = input + ".sps";
    EXPECT_EQ(data_times(file), (std::vector<int64_t>{1, 100, 101, 102, 120}));
    // Only the time that went back is told, not the equal one.
    EXPECT_EQ(engine.MovedRows().first_line, 6);
    EXPECT_EQ(engine.MovedRows().count, 1);
    {
        SignalFileReader reader;
        ASSERT_EQ(reader.open(file), SfResult::kOk);
        EXPECT_EQ(reader.directory().end_time, 121);
        const SignalFileDate date = reader.directory().start_date;
        EXPECT_EQ(date, (SignalFileDate{0, 30, 15, 8, 3, 3, 2026}));
    }

    const int slot = open_slot(file);
    const struct {
        int64_t time;
        uint32_t ventil, wert, mb10, mb11;
    } rows[] = {
        {1, 0, 0x3FC00000, 1, 0xFFFFFFFF},        // 1.5 as REAL and as byte, -1 as a signed byte
        {100, 1, 0xC0100000, 200, 0xFFFFFF80},
        {101, 1, 0x00000000, 7, 5},               // "true"
        {102, 1, 0x447A0000, 0, 0},               // "x"
        {120, 1, 0x40400000, 255, 127},           // an empty bool field
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.time);
        EXPECT_EQ(value_at(slot, r.time, "Ventil"), r.ventil);
        EXPECT_EQ(value_at(slot, r.time, "Wert"), r.wert);
        EXPECT_EQ(value_at(slot, r.time, "MB 10"), r.mb10);
        EXPECT_EQ(value_at(slot, r.time, "MB 11"), r.mb11);
    }
    signal_slot_close(const_cast<int*>(&slot));
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// A table of many more rows than the import's share of the packet queue
// holds (about a hundred rows of this width go in a batch), some with equal
// times: every row is one record at its time, holding that row's values,
// checked record by record through a replay of the new file.
TEST_F(ImportEngine, ManyRowsKeepEveryValue) {
    constexpr int kRows = 60000;
    std::vector<Row> expected;
    std::string text = "Relativzeit;Ventil;Wert;MW 10;MB 11\r\n";
    int64_t previous = 0;
    for (int i = 0; i < kRows; ++i) {
        // 1 or 2 ms apart, every fifth row at the time of the row before.
        const int64_t ms = 1 + i + i / 3 - (i % 5 == 4 ? 1 + (i % 3 == 0) : 0);
        const double wert = i * 0.5 - 1000.0;
        const int mb11 = -(i % 128);
        text += std::to_string(ms) + ";" + std::to_string(i % 3 == 0) + ";" + std::to_string(wert) + ";" +
                std::to_string(i * 7 % 65536) + ";" + std::to_string(mb11) + "\r\n";
        const int64_t t = ms * 10 > previous ? ms * 10 : previous + 1;
        previous = t;
        expected.push_back({t, uint32_t(i % 3 == 0), real_bits(float(wert)), uint32_t(i * 7) & 0xFFFF, uint32_t(mb11)});
    }
    import_and_expect("viele.csv", text, expected);
}

// A consumer held up while the import runs (here by the values lock, which
// it takes for every row): the import fills its share of the queue, waits
// until the consumer has made room and goes on; no row is lost or doubled.
TEST_F(ImportEngine, AnImportWaitsForRoomAndLosesNoRow) {
    constexpr int kRows = 40000;  // far more rows than the batches of the share hold
    std::vector<Row> expected;
    std::string text = "Relativzeit;Ventil;Wert;MW 10;MB 11\r\n";
    for (int i = 0; i < kRows; ++i) {
        text += std::to_string(i + 1) + ";" + std::to_string(i % 2) + ";" + std::to_string(i) + ";" +
                std::to_string(i % 65536) + ";" + std::to_string(i % 100) + "\r\n";
        expected.push_back({int64_t(i + 1) * 10, uint32_t(i % 2), real_bits(float(i)), uint32_t(i % 65536),
                            uint32_t(i % 100)});
    }
    const std::string input = path("gestaut.csv");
    write_text(input, text);
    CTextImport engine;
    engine.SetClock(fixed_now);
    set_columns(engine, kRowColumns);
    std::thread holder;
    std::promise<void> held;
    int deepest = 0;
    engine.SetProgress(
        [&](int percent, const std::string&) {
            if (percent != 0) return;
            // Before the first row: the consumer is held until the whole
            // share waits but the batch it holds.
            holder = std::thread([&] {
                acq_lock_values();
                held.set_value();
                while ((deepest = g_quellix_api.sb_waiting_packets()) < kImportBatches - 1) std::this_thread::yield();
                acq_unlock_values();
            });
            held.get_future().wait();
        },
        "");
    const int result = engine.Import(input);
    holder.join();
    ASSERT_EQ(result, 0);
    EXPECT_GE(deepest, kImportBatches - 1);
    expect_recorded(input + ".sps", expected);
}

// A channel whose scan is wider than a batch of the import's packets (600
// double words): its rows go alone, each still one record at its time with
// its own values.
TEST_F(ImportEngine, RowsWiderThanABatchKeepEveryValue) {
    constexpr int kWords = 600;
    std::vector<std::string> names;
    std::vector<Column> columns = {{kColumnRelativeTime, "", 0}};
    for (int c = 0; c < kWords; ++c) names.push_back("MD " + std::to_string(4 * c));
    for (const std::string& name : names) columns.push_back({kColumnSignal, name.c_str(), 3});
    // No heading: it would be longer than a line may be.
    std::string text;
    // Three columns with values, the others empty: a line holds at most
    // 999 characters.
    const int valued[] = {0, kWords / 2, kWords - 1};
    const auto value = [](int row, int column) { return uint32_t(row * 1000 + column); };
    constexpr int kRows = 40;
    for (int i = 0; i < kRows; ++i) {
        text += std::to_string(i + 1);
        for (int c = 0; c < kWords; ++c)
            text += std::find(std::begin(valued), std::end(valued), c) != std::end(valued)
                        ? ";" + std::to_string(value(i, c))
                        : ";";
        text += "\r\n";
    }
    const std::string input = path("breit.csv");
    write_text(input, text);
    CTextImport engine;
    engine.SetClock(fixed_now);
    set_columns(engine, columns);
    engine.SetLayout(int(columns.size()), ';', false);
    ASSERT_EQ(engine.Import(input), 0);
    const std::string file = input + ".sps";
    std::vector<int64_t> times;
    for (int i = 0; i < kRows; ++i) times.push_back(int64_t(i + 1) * 10);
    ASSERT_EQ(data_times(file), times);
    const int slot = open_slot(file);
    for (int i = 0; i < kRows; ++i) {
        SCOPED_TRACE(i);
        for (int c : valued)
            EXPECT_EQ(value_at(slot, times[size_t(i)], names[size_t(c)].c_str()), value(i, c));
    }
    signal_slot_close(const_cast<int*>(&slot));
}

// Columns whose texts come back, alternate, cycle through three, differ
// only in their last character or agree in value but not in text, some too
// long to be remembered or to be read without a copy on the heap, and between two such stretches a stretch where
// every text changes every row: every row holds what its own texts say.
TEST_F(ImportEngine, RepeatedFieldTextsReadAsTheirOwnValues) {
    const char* const reals[] = {"1.25", "1.26", "1,5", "1.50", "00000000000000000001.25",
                                 "00000000000000000001.26", "0000000000000000000000001.75", "-0",
                                 // longer than a field the import terminates on the stack
                                 "0000000000000000000000000000000000000000000000000000000000000000002,375",
                                 "0000000000000000000000000000000000000000000000000000000000000000002.625"};
    const char* const words[] = {"7", "70", "007", "65535", "65534", "12"};
    const char* const bools[] = {"0", "1", "x", "true", "00"};
    const char* const bytes[] = {"-1", "-127", "-128", "127", "1"};
    std::vector<Row> expected;
    std::string text = "Relativzeit;Ventil;Wert;MW 10;MB 11\r\n";
    uint32_t state = 12345;
    size_t r = 0, w = 0, b = 0, m = 0;
    for (int i = 0; i < 1500; ++i) {
        // Mostly the text before, else another one: runs, alternations and
        // cycles; in the middle third the next text of each column every row.
        state = state * 1103515245u + 12345u;
        const uint32_t pick = state >> 16;
        const bool churn = i >= 500 && i < 1000;
        if (churn || pick % 3 != 0) r = (r + 1 + (pick >> 4) % 2) % std::size(reals);
        if (churn || pick % 5 < 2) w = (w + 1 + (pick >> 6) % 3) % std::size(words);
        if (churn || pick % 2 == 0) b = (b + 1 + (pick >> 8) % 2) % std::size(bools);
        m = (m + (churn ? 1 : (pick >> 10) % 3)) % std::size(bytes);
        text += std::to_string(i + 1) + ";" + bools[b] + ";" + reals[r] + ";" + words[w] + ";" + bytes[m] + "\r\n";
        std::string point = reals[r];
        std::replace(point.begin(), point.end(), ',', '.');
        expected.push_back({int64_t(i + 1) * 10, uint32_t(bools[b][0] != '0'),
                            real_bits(float(std::strtod(point.c_str(), nullptr))),
                            uint32_t(std::strtol(words[w], nullptr, 10)) & 0xFFFF,
                            uint32_t(int32_t(int8_t(std::strtol(bytes[m], nullptr, 10))))});
    }
    import_and_expect("wiederholt.csv", text, expected);
}

// Absolute times past midnight go on into the next day; every row counts
// from the start's whole second, as the file's readers count.
TEST_F(ImportEngine, AbsoluteTimesRunPastMidnight) {
    const std::string input = path("nacht.csv");
    write_text(input,
               "Datum;Absolutzeit;Druck\n"
               "31.12.2025;23:59:59.900;1\n"
               "31.12.2025;23:59:59.950;2\n"
               "01.01.2026;00:00:00.050;3\n"
               "01.01.2026;00:00:01.000;4\n");
    CTextImport engine;
    engine.SetClock(fixed_now);
    set_columns(engine, {{kColumnDate, "", 0}, {kColumnAbsoluteTime, "", 0}, {kColumnSignal, "MW 2", 3}});
    ASSERT_EQ(engine.Import(input), 0);
    const std::string file = input + ".sps";
    EXPECT_EQ(data_times(file), (std::vector<int64_t>{9000, 9500, 10500, 20000}));
    SignalFileReader reader;
    ASSERT_EQ(reader.open(file), SfResult::kOk);
    EXPECT_EQ(reader.directory().start_date, (SignalFileDate{0, 59, 59, 23, 31, 12, 2025}));
    EXPECT_EQ(reader.directory().end_time, 20001);
    const int slot = open_slot(file);
    for (const auto& [time, value] :
         {std::pair{9000, 1u}, std::pair{9500, 2u}, std::pair{10500, 3u}, std::pair{20000, 4u}})
        EXPECT_EQ(value_at(slot, time, "MW 2"), value) << time;
    int closing = slot;
    signal_slot_close(&closing);
}

// The start date and time from the first data line; what cannot be read,
// or is out of range, from "now" (3 March 2026, 08:15:30.250).
TEST_F(ImportEngine, StartTimeFromTheFirstDataLine) {
    const struct {
        const char* line;
        SignalFileDate start;
    } cases[] = {
        {"31.12.2025;23:59:59.900", {900, 59, 59, 23, 31, 12, 2025}},
        {"24.12.1975;25:61:70.5000", {250, 30, 15, 8, 24, 12, 2026}},  // each part out of range
        {"31.02.2025;12:00", {250, 30, 0, 12, 3, 3, 2026}},           // no such day; seconds missing
        {";12:00:00.000", {250, 30, 15, 8, 3, 3, 2026}},              // an empty field ends the walk
        {"0.0.2025;1:2:3.4", {4, 3, 2, 1, 3, 3, 2026}},               // day and month 0
    };
    for (const auto& c : cases) {
        const std::string input = path("start.csv");
        write_text(input, std::string("Datum;Absolutzeit\n\n") + c.line + "\n");
        CTextImport engine;
        engine.SetClock(fixed_now);
        set_columns(engine, {{kColumnDate, "", 0}, {kColumnAbsoluteTime, "", 0}});
        ASSERT_EQ(engine.OpenFile(input), 1);
        ImportStartTime start{};
        engine.ReadStartTime(start);
        EXPECT_EQ(start, c.start) << c.line;
    }
}

// Without a time column the rows are 1 ms apart on one counter for the
// whole process.
TEST_F(ImportEngine, RowsWithoutTimeColumnFollowTheProcessCounter) {
    const std::string input = path("ohne_zeit.csv");
    write_text(input, "Wert\n1\n2\n3\n");
    CTextImport engine;
    set_columns(engine, {{kColumnSignal, "MW 2", 3}});
    const int64_t before = engine.GetRowTime("9");
    ASSERT_EQ(engine.Import(input), 0);
    EXPECT_EQ(data_times(input + ".sps"), (std::vector<int64_t>{before + 10, before + 20, before + 30}));
    EXPECT_EQ(engine.GetRowTime("9"), before + 40);
}

// Every result a file can cause, with what it leaves behind: the number of
// data records in the closed signal file, or none when there is no file.
TEST_F(ImportEngine, ResultsOfBadFiles) {
    const std::string long_row = "20;" + std::string(1200, '7') + "\n";
    const struct {
        const char* name;
        std::string text;  // null: no input file
        bool exists;
        char separator;
        unsigned result;
        int records;  // -1: no signal file
    } cases[] = {
        {"good", "Relativzeit;Wert\n0;1\n10;2\n", true, ';', 0, 2},
        {"missing", "", false, ';', kMsgImportCannotOpen, -1},
        {"heading_only", "Relativzeit;Wert\r\n\r\n", true, ';', kMsgImportOnlyHeading, -1},
        {"empty", "", true, ';', kMsgImportEmptyFile, -1},
        {"utf16", std::string("\xFF\xFER\0;\0W\0\n\0", 10), true, ';', kMsgImportFieldUnreadable, -1},
        {"wrong_separator", "Relativzeit,Wert\n0,1\n", true, '|', kMsgImportNoSignals, -1},
        // A failure after some rows leaves no part of the file.
        {"unreadable", "Relativzeit;Wert\n0;1\n10;abc\n20;3\n", true, ';', kMsgImportFieldUnreadable, -1},
        {"fewer_fields", "Relativzeit;Wert;Zweiter\n0;1;2\n10;1\n", true, ';', kMsgImportFieldUnreadable, -1},
        {"cut_line", "Relativzeit;Wert\n0;1\n" + long_row, true, ';', kMsgImportFieldUnreadable, -1},
        {"nul_later", std::string("Relativzeit;Wert\n0;1\n1\0;2\n", 26), true, ';', kMsgImportFieldUnreadable, -1},
        {"no_signal_file", "Relativzeit;Wert\n0;1\n", true, ';', kMsgImportNoSignalFile, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = path(c.name) + ".csv";
        if (c.exists) write_text(input, c.text);
        // A folder in the place of the signal file: it cannot be created.
        if (c.result == kMsgImportNoSignalFile) fs::create_directories(input + ".sps");
        CTextImport engine;
        if (std::string(c.name) == "wrong_separator") {
            // The column dialog found one column: the time.
            set_columns(engine, {{kColumnRelativeTime, "", 0}}, ';');
        } else {
            const bool three = std::string(c.name) == "fewer_fields";
            std::vector<Column> columns = {{kColumnRelativeTime, "", 0}, {kColumnSignal, "Wert", 7}};
            if (three) columns.push_back({kColumnSignal, "Zweiter", 7});
            set_columns(engine, columns, c.separator);
        }
        EXPECT_EQ(engine.Import(input), c.result);
        EXPECT_STREQ(g_signal_file_path, (input + ".sps").c_str());
        EXPECT_EQ(g_recording_state, kStateIdle);
        EXPECT_FALSE(fs::exists(input + ".sps.new"));
        if (c.records < 0) {
            EXPECT_FALSE(fs::is_regular_file(input + ".sps"));
        } else {
            EXPECT_EQ(data_times(input + ".sps").size(), size_t(c.records));
        }
    }
    // No message was shown by the engine, and the timer queue schedules again.
    EXPECT_TRUE(messages_.empty()) << messages_.front();
    timer_queue_schedule(kTimerSlotWindowBase, 0, INT64_MAX, 1);
    TimerQueueEntry pending[2];
    EXPECT_EQ(timer_queue_pending(pending, 2), 1);
}

// A driver that refuses its address list (here: it has no channel) ends the
// import before any row, with the recording and the timer queue closed.
TEST_F(ImportEngine, RefusedAddressListClosesTheRecording) {
    const std::string input = path("refused.csv");
    write_text(input, "Relativzeit;Wert\n0;1\n10;2\n");
    ASSERT_GE(s7_->free_channels(), 0);
    CTextImport engine;
    set_columns(engine, {{kColumnRelativeTime, "", 0}, {kColumnSignal, "MW 2", 3}});
    EXPECT_EQ(engine.Import(input), kMsgImportNotStarted);
    EXPECT_EQ(g_recording_state, kStateIdle);
    // Nothing was recorded: the closed recording left no file.
    EXPECT_FALSE(fs::exists(input + ".sps"));
    EXPECT_EQ(s7_->takes_part, 0);
    timer_queue_schedule(kTimerSlotWindowBase, 0, INT64_MAX, 1);
    TimerQueueEntry pending[2];
    EXPECT_EQ(timer_queue_pending(pending, 2), 1);
}

// Files as spreadsheets and loggers write them: decimal commas, ISO and
// German date-times in one field, empty fields, a field no format reads.
TEST_F(ImportEngine, FilesOtherProgramsWrite) {
    const struct {
        const char* name;
        const char* text;
        std::vector<Column> columns;
        std::vector<int64_t> times;       // the data records' times
        SignalFileDate start;             // when `times` is not empty
        std::vector<uint32_t> wert;       // the raw value of "Wert" at each time
        std::vector<uint32_t> ventil;     // "Ventil" at each time, when the file has it
    } cases[] = {
        {"decimal_comma", "Relativzeit;Wert\n0;20,25\n10;1.234,5\n20;-0,5\n",
         {{kColumnRelativeTime, "", 0}, {kColumnSignal, "Wert", 7}},
         {1, 100, 200}, {0, 30, 15, 8, 3, 3, 2026},
         {0x41A20000, 0x449A5000, 0xBF000000}, {}},
        {"iso", "Zeit;Wert\n2026-12-13 08:00:00.000;1\n2026-12-13T08:00:01.5;2\n2026-12-14 00:00:00.000;3\n",
         {{kColumnAbsoluteTime, "", 0}, {kColumnSignal, "Wert", 7}},
         {1, 15000, 576000000}, {0, 0, 0, 8, 13, 12, 2026},
         {0x3F800000, 0x40000000, 0x40400000}, {}},
        // Times count from the start's whole second, as the file's readers count.
        {"german", "Zeit;Wert\n13.12.2026 08:00:00,250;1\n13.12.2026 08:00:00,500;2\n13.12.2026 08:00:01,000;3\n",
         {{kColumnAbsoluteTime, "", 0}, {kColumnSignal, "Wert", 7}},
         {2500, 5000, 10000}, {0, 0, 0, 8, 13, 12, 2026},
         {0x3F800000, 0x40000000, 0x40400000}, {}},
        // An empty field records nothing new: the value before stays (none
        // before the first row: 0).
        {"empty_fields", "Relativzeit;Wert;Ventil\n0;;1\n10;1,5;\n20;;0\n30;3;\n",
         {{kColumnRelativeTime, "", 0}, {kColumnSignal, "Wert", 7}, {kColumnSignal, "Ventil", 1}},
         {1, 100, 200, 300}, {0, 30, 15, 8, 3, 3, 2026},
         {0x00000000, 0x3FC00000, 0x3FC00000, 0x40400000}, {1, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = path(c.name) + ".csv";
        write_text(input, c.text);
        CTextImport engine;
        engine.SetClock(fixed_now);
        set_columns(engine, c.columns);
        ASSERT_EQ(engine.Import(input), 0);
        const std::string file = input + ".sps";
        EXPECT_EQ(data_times(file), c.times);
        {
            SignalFileReader reader;
            ASSERT_EQ(reader.open(file), SfResult::kOk);
            EXPECT_EQ(reader.directory().start_date, c.start);
        }
        const int slot = open_slot(file);
        for (size_t k = 0; k < c.times.size(); ++k) {
            SCOPED_TRACE(c.times[k]);
            EXPECT_EQ(value_at(slot, c.times[k], "Wert"), c.wert[k]);
            if (!c.ventil.empty()) {
                EXPECT_EQ(value_at(slot, c.times[k], "Ventil"), c.ventil[k]);
            }
        }
        int closing = slot;
        signal_slot_close(&closing);
    }

    // A field no format reads names its line, column and text.
    const std::string input = path("unlesbar.csv");
    write_text(input, "Relativzeit;Wert;Zweiter\n0;1;2\n\n10;3;viel\n");
    CTextImport engine;
    set_columns(engine, {{kColumnRelativeTime, "", 0}, {kColumnSignal, "Wert", 7}, {kColumnSignal, "Zweiter", 7}});
    EXPECT_EQ(engine.Import(input), kMsgImportFieldUnreadable);
    EXPECT_EQ(engine.FailedField().line, 4);
    EXPECT_EQ(engine.FailedField().column, 3);
    EXPECT_EQ(engine.FailedField().text, "viel");
    EXPECT_TRUE(messages_.empty()) << messages_.front();

    using namespace std::string_literals;
    // Every input refused for what it holds names its line and column: a
    // NUL in the heading or in a cell, a number too long for any line.
    const struct {
        const char* name;
        std::string text;
        int64_t line;
        int column;
        std::string shown;
    } refused[] = {
        {"nul_in_heading", "Relativzeit;We\0rt\n0;1\n"s, 1, 2, "We"},
        {"nul_in_a_cell", "Relativzeit;Wert\n0;1\n10;2\0\n"s, 3, 2, "2"},
        {"endless_number", "Relativzeit;Wert\n0;1\n10;" + std::string(60000, '9') + "\n", 3, 2,
         std::string(40, '9') + "…"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const std::string file = path(c.name) + ".csv";
        write_text(file, c.text);
        CTextImport refusing;
        set_columns(refusing, {{kColumnRelativeTime, "", 0}, {kColumnSignal, "Wert", 7}});
        EXPECT_EQ(refusing.Import(file), kMsgImportFieldUnreadable);
        EXPECT_EQ(refusing.FailedField().line, c.line);
        EXPECT_EQ(refusing.FailedField().column, c.column);
        EXPECT_EQ(refusing.FailedField().text, c.shown);
    }

    // A time field that gives no time of day: its line and column, never a
    // row put hours or years away.
    for (const char* bad : {"2026-12-13T08:00:01 CET", "2026-12-13T08:00:01+1", "27:00:00"}) {
        SCOPED_TRACE(bad);
        const std::string times = path("zeiten.csv");
        write_text(times, std::string("Zeit;Wert\n2026-12-13T08:00:00Z;1\n") + bad + ";2\n");
        CTextImport timed;
        set_columns(timed, {{kColumnAbsoluteTime, "", 0}, {kColumnSignal, "Wert", 7}});
        EXPECT_EQ(timed.Import(times), kMsgImportFieldUnreadable);
        EXPECT_EQ(timed.FailedField().line, 3);
        EXPECT_EQ(timed.FailedField().column, 1);
        EXPECT_EQ(timed.FailedField().text, bad);
    }
}

// A value its signal's format cannot hold, and a time before the file's
// start or past the dates it reaches, refuse the import where they stand:
// no number is stored as another one, no file is left.
TEST_F(ImportEngine, ValuesAndTimesBeyondTheFileAreRefused) {
    const Column relative{kColumnRelativeTime, "", 0}, absolute{kColumnAbsoluteTime, "", 0};
    const Column signed_dword{kColumnSignal, "Gross", kFormatIdSignedDecimal}, real{kColumnSignal, "Wert", 7},
        unsigned_byte{kColumnSignal, "MB 10", 3};
    const struct {
        const char* name;
        std::string text;
        std::vector<Column> columns;
        unsigned result;
        int64_t line;
        int column;
        std::string shown;
    } cases[] = {
        {"dword_unsigned_max", "T;Gross\n0;2147483647\n10;4294967295\n", {relative, signed_dword},
         kMsgImportValueBeyondFormat, 3, 2, "4294967295"},
        {"dword_1e20", "T;Gross\n0;-2147483648\n10;1e20\n", {relative, signed_dword},
         kMsgImportValueBeyondFormat, 3, 2, "1e20"},
        {"byte_negative", "T;MB 10\n0;255\n10;-1\n", {relative, unsigned_byte}, kMsgImportValueBeyondFormat, 3,
         2, "-1"},
        {"real_beyond_float", "T;Wert\n0;1e39\n", {relative, real}, kMsgImportValueBeyondFormat, 2, 2, "1e39"},
        {"time_1e19_ms", "T;Wert\n0;1\n10000000000000000000;2\n", {relative, real}, kMsgImportTimeBeyondFile, 3,
         1, "10000000000000000000"},
        {"time_negative", "T;Wert\n0;1\n-5;2\n", {relative, real}, kMsgImportTimeBeyondFile, 3, 1, "-5"},
        {"year_12026", "Zeit;Wert\n13.12.2026 08:00:00,250;1\n13.12.12026 08:00:00,250;2\n", {absolute, real},
         kMsgImportTimeBeyondFile, 3, 1, "13.12.12026 08:00:00,250"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string input = path(c.name) + ".csv";
        write_text(input, c.text);
        CTextImport engine;
        engine.SetClock(fixed_now);
        set_columns(engine, c.columns);
        EXPECT_EQ(engine.Import(input), c.result);
        EXPECT_EQ(engine.FailedField().line, c.line);
        EXPECT_EQ(engine.FailedField().column, c.column);
        EXPECT_EQ(engine.FailedField().text, c.shown);
        EXPECT_FALSE(fs::exists(input + ".sps"));
    }
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// A REAL column shows at least the decimals its texts had; other columns
// keep their formats' decimals.
TEST_F(ImportEngine, RealColumnsShowTheDecimalsTheyHad) {
    const std::string input = path("nachkomma.csv");
    write_text(input, "Relativzeit;Wert;Ventil;Zahl\n10;20,25;1;4\n20;1,5;0;5\n30;1,750;1;6\n40;1,5;1;7\n");
    CTextImport engine;
    set_columns(engine, {{kColumnRelativeTime, "", 0}, {kColumnSignal, "Wert", 7}, {kColumnSignal, "Ventil", 1},
                         {kColumnSignal, "Zahl", 7}});
    ASSERT_EQ(engine.Import(input), 0);
    std::map<std::string, int> digits;
    g_project_config->live()->for_each_used([&](int, AddressRecord& r) {
        if (std::string(r.symbol) == "Wert" || std::string(r.symbol) == "Ventil" || std::string(r.symbol) == "Zahl")
            digits[r.symbol] = r.display_digits;
    });
    EXPECT_EQ(digits, (std::map<std::string, int>{{"Wert", 3}, {"Ventil", 0}, {"Zahl", 0}}));
}

namespace {

std::string file_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> live_symbols() {
    std::vector<std::string> out;
    g_project_config->live()->for_each_used([&](int, AddressRecord& r) { out.push_back(r.symbol); });
    return out;
}

}  // namespace

// Importing again over the same signal file: a shown file stays as it is;
// another one is replaced only by a complete new file; a failure on the
// first row leaves the project, its recording index and the old file.
TEST_F(ImportEngine, ImportAgainOverAnExistingFile) {
    std::vector<RecordingIndexEntry> index;
    WriterFrameHooks hooks;
    hooks.project_open = [] { return true; };
    hooks.append_recording_index = [&index](const RecordingIndexEntry& e) { index.push_back(e); };
    signal_store_set_frame_hooks(hooks);
    struct Restore {
        ~Restore() { signal_store_set_frame_hooks({}); }
    } restore;

    const std::string input = path("anlage.csv");
    const std::string file = input + ".sps";
    const std::vector<Column> columns = {{kColumnRelativeTime, "", 0}, {kColumnSignal, "Druck", 7}};
    const auto import = [&](const std::string& text, const std::vector<Column>& cols) {
        write_text(input, text);
        CTextImport engine;
        engine.SetClock(fixed_now);
        set_columns(engine, cols);
        return engine.Import(input);
    };
    ASSERT_EQ(import("Relativzeit;Druck\n0;1\n10;2\n", columns), 0);
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].signal_file, file);
    const std::string first = file_bytes(file);

    // Shown in a window: not replaced, nothing recorded, nothing indexed.
    int slot = open_slot(file);
    EXPECT_EQ(import("Relativzeit;Druck\n0;5\n10;6\n20;7\n", columns), kMsgImportFileShown);
    EXPECT_EQ(file_bytes(file), first);
    EXPECT_EQ(index.size(), 1u);
    // Another table meanwhile: its file carries its own names.
    const std::string other = path("zweite.csv");
    write_text(other, "Relativzeit;Temperatur\n0;20,5\n10;21\n");
    {
        CTextImport engine;
        set_columns(engine, {{kColumnRelativeTime, "", 0}, {kColumnSignal, "Temperatur", 7}});
        ASSERT_EQ(engine.Import(other), 0);
    }
    int other_slot = open_slot(other + ".sps");
    EXPECT_EQ(live_symbols(), std::vector<std::string>{"Temperatur"});
    signal_slot_close(&other_slot);
    signal_slot_close(&slot);

    // Not shown: replaced by the complete new file, which is indexed by its name.
    ASSERT_EQ(import("Relativzeit;Druck\n0;5\n10;6\n20;7\n", columns), 0);
    EXPECT_EQ(data_times(file).size(), 3u);
    ASSERT_EQ(index.size(), 3u);
    EXPECT_EQ(index[1].signal_file, other + ".sps");
    EXPECT_EQ(index[2].signal_file, file);
    EXPECT_FALSE(fs::exists(file + ".new"));
    const std::string second = file_bytes(file);

    // A failure on the first row, and one in the setup: the project keeps
    // its signals and flag, the index its entries, the old file its bytes.
    const std::vector<std::string> symbols = live_symbols();
    ASSERT_EQ(symbols, std::vector<std::string>{"Druck"});
    g_project_modified = 0;
    const struct {
        const char* text;
        std::vector<Column> cols;
        unsigned result;
    } failures[] = {
        {"Relativzeit;Temperatur\n0;warm\n10;3\n", {{kColumnRelativeTime, "", 0}, {kColumnSignal, "Temperatur", 7}},
         kMsgImportFieldUnreadable},
        {"Relativzeit\n0\n", {{kColumnRelativeTime, "", 0}}, kMsgImportNoSignals},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(import(f.text, f.cols), f.result);
        EXPECT_EQ(live_symbols(), symbols);
        EXPECT_EQ(g_project_modified, 0);
        EXPECT_EQ(index.size(), 3u);
        EXPECT_EQ(file_bytes(file), second);
        EXPECT_FALSE(fs::exists(file + ".new"));
        EXPECT_EQ(g_recording_state, kStateIdle);
    }

    // Cancelled after its first rows: the same, nothing left behind.
    write_text(input, "Relativzeit;Druck\n0;8\n10;9\n20;10\n");
    CTextImport engine;
    set_columns(engine, columns);
    int asked = 0;
    engine.SetCancelCheck([&asked] { return ++asked == 2; });
    EXPECT_EQ(engine.Import(input), kImportCancelledRun);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(live_symbols(), symbols);
    EXPECT_EQ(index.size(), 3u);
    EXPECT_EQ(file_bytes(file), second);
    EXPECT_FALSE(fs::exists(file + ".new"));
    EXPECT_EQ(g_recording_state, kStateIdle);
}
