// The texts of the signal file information: size, duration and name rules,
// the calendar of the start, and the facts and comment of a real file in a
// signal-file slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "analysis/file_info/file_info_texts.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/signal_slots.h"
#include "file_info_test_support.h"
#include "import_test_support.h"

using namespace korvex::analysis;
namespace fs = std::filesystem;

namespace {

TEST(FileInfoTexts, SizeDurationAndNameRules) {
    const struct {
        int64_t size;
        const char* text;
    } sizes[] = {
        {0, "0 Bytes"},          {9999, "9999 Bytes"},  {10000, "9 KB"},     {9999999, "9765 KB"},
        {10000000, "9 MB"},      {int64_t(5) << 32, "20480 MB"},  {-1, ""},  // a missing file
    };
    for (const auto& c : sizes) EXPECT_EQ(file_size_text(c.size), c.text) << c.size;

    const struct {
        int64_t ticks;
        const char* text;
    } durations[] = {
        {int64_t(70) * 36000000, "70:00:00,000"},
        {36000000 + 2 * 600000 + 3 * 10000 + 4567, "01:02:03,456"},
        {0, "00:00:00,000"},
    };
    for (const auto& c : durations) EXPECT_EQ(duration_text(c.ticks), c.text) << c.ticks;

    const std::string tail55 = "/" + std::string(40, 'b') + "/" + std::string(9, 'c') + ".sps";  // 55 characters
    ASSERT_EQ(tail55.size(), 55u);
    const struct {
        std::string name, shown;
    } names[] = {
        // 60 characters whole, 61 shortened at the first "/" of the last 55.
        {"/home/" + std::string(54, 'a'), "/home/" + std::string(54, 'a')},
        {"/aaaaa" + tail55, "/aa..." + tail55},
        // No separator in the last 55: the last 55 characters.
        {std::string(10, 'a') + std::string(55, 'z'), "aaa..." + std::string(55, 'z')},
        // "\" parts only a stored Windows path.
        {"C:\\daten\\" + std::string(20, 'd') + "\\" + std::string(40, 'e') + ".sps",
         "C:\\...\\" + std::string(40, 'e') + ".sps"},
        {"/x/" + std::string(20, 'd') + "\\" + std::string(40, 'e') + ".sps",
         "/x/..." + std::string(10, 'd') + "\\" + std::string(40, 'e') + ".sps"},
        // Characters, not bytes: 61 "ä" are shortened after three whole ones.
        {[] { std::string s; for (int i = 0; i < 61; ++i) s += "\xC3\xA4"; return s; }(),
         [] { std::string s = "\xC3\xA4\xC3\xA4\xC3\xA4..."; for (int i = 0; i < 55; ++i) s += "\xC3\xA4"; return s; }()},
    };
    for (const auto& c : names) EXPECT_EQ(shortened_file_name(c.name), c.shown) << c.name;
}

TEST(FileInfoTexts, StartFollowsTheCalendar) {
    const struct {
        SystemTime start;
        int64_t ms;
        const char* shown;
    } cases[] = {
        {{2023, 2, 28, 23, 59, 59, 0}, 2000, "01.03.2023  00:00:01"},
        {{2024, 2, 28, 23, 59, 59, 0}, 2000, "29.02.2024  00:00:01"},
        {{2023, 12, 31, 23, 59, 59, 0}, 1000, "01.01.2024  00:00:00"},
        {{2023, 1, 31, 12, 0, 0, 0}, int64_t(30) * 86400000, "02.03.2023  12:00:00"},
        // The start's milliseconds and the duration's part below a second drop.
        {{2023, 5, 1, 8, 0, 0, 900}, 1999, "01.05.2023  08:00:01"},
    };
    for (const auto& c : cases) {
        const auto t = add_duration_to_date(c.start, c.ms);
        ASSERT_TRUE(t);
        EXPECT_EQ(date_text(*t), c.shown);
        EXPECT_EQ(t->milliseconds, 0);
    }
    EXPECT_FALSE(add_duration_to_date({2023, 2, 29, 0, 0, 0, 0}, 0));  // no date
    EXPECT_FALSE(add_duration_to_date({0, 0, 0, 0, 0, 0, 0}, 1000));
}

class FileInfoSlot : public ImportRoadTest {
protected:
    void TearDown() override {
        if (slot_ >= 0) korvex::core::signal_slot_close(&slot_);
        ImportRoadTest::TearDown();
    }
    void Open(const SignalFileSpec& spec) {
        path_ = (dir_ / "messung.sps").string();
        ASSERT_TRUE(write_signal_file(path_, spec));
        std::string error;
        ASSERT_EQ(korvex::core::signal_file_open_into_slot(path_, &slot_, -1, -1, &error), korvex::core::kSlotOpened)
            << error;
    }
    std::string path_;
    int slot_ = -1;
};

TEST_F(FileInfoSlot, FactsOfTheFileInItsSlot) {
    SignalFileSpec spec;
    spec.events = 620;  // across more than one index block
    Open(spec);
    const SignalFileInfoTexts t = compute_signal_file_info(slot_);
    EXPECT_EQ(t.name, shortened_file_name(path_));
    EXPECT_EQ(t.size, file_size_text(int64_t(fs::file_size(path_))));
    // 28.02.2023 23:59:59 + 2 s (20,000 ticks).
    EXPECT_EQ(t.start, "01.03.2023  00:00:01");
    EXPECT_EQ(t.duration, duration_text(spec.last - spec.first));
    EXPECT_EQ(t.event_count, "620");

    // Deleted after opening: no size; the other facts stay.
    fs::remove(path_);
    const SignalFileInfoTexts gone = compute_signal_file_info(slot_);
    EXPECT_EQ(gone.size, "");
    EXPECT_EQ(gone.start, t.start);

    // A slot without a file has no time information.
    const SignalFileInfoTexts none = compute_signal_file_info(19);
    EXPECT_EQ(none.start, "");
    EXPECT_EQ(none.duration, "");
    EXPECT_EQ(none.event_count, "0");
}

// The count steps from time 0: an event at time 0 is counted too.
TEST_F(FileInfoSlot, EventAtTimeZeroIsCounted) {
    SignalFileSpec spec;
    spec.first = 0;
    spec.events = 2;
    spec.event_at_first = true;
    Open(spec);
    EXPECT_EQ(compute_signal_file_info(slot_).event_count, "3");
}

// A recording made inside the PLC holds its firings in its blocks of scans:
// they count as the file's trigger events, beside any stored event.
TEST_F(FileInfoSlot, FiringsInBlocksOfScansAreCounted) {
    SignalFileSpec spec;
    spec.events = 2;
    spec.block_firings = {2, 0, 3};
    Open(spec);
    EXPECT_EQ(compute_signal_file_info(slot_).event_count, "7");
}

TEST_F(FileInfoSlot, StoredDateThatIsNoDateShowsNoStart) {
    SignalFileSpec spec;
    spec.date = {0, 0, 0, 0, 0, 0, 0};
    Open(spec);
    const SignalFileInfoTexts t = compute_signal_file_info(slot_);
    EXPECT_EQ(t.start, "");
    EXPECT_EQ(t.duration, duration_text(spec.last - spec.first));
    EXPECT_EQ(t.event_count, "0");
}

TEST_F(FileInfoSlot, CommentIsWrittenWholeUpTo499CharactersAndReadAsUtf8) {
    Open(SignalFileSpec{});
    EXPECT_EQ(read_file_comment(path_), "");
    ASSERT_EQ(write_file_comment(path_, "Linie 3, Presse \xC3\xBC"), 1);
    EXPECT_EQ(read_file_comment(path_), "Linie 3, Presse \xC3\xBC");

    ASSERT_EQ(write_file_comment(path_, std::string(520, 'x')), 1);
    EXPECT_EQ(read_file_comment(path_), std::string(499, 'x'));

    // Text written elsewhere that is not UTF-8 reads as Windows-1252.
    ASSERT_EQ(korvex::core::signal_file_write_comment(path_, "Stra\xDF" "e \x80"), 1);
    EXPECT_EQ(read_file_comment(path_), "Stra\xC3\x9F" "e \xE2\x82\xAC");

    // No signal file, no file: no comment and no failure shown.
    const std::string text = (dir_ / "notiz.txt").string();
    std::ofstream(text) << "line 1\nline 2\nline 3\n";
    EXPECT_EQ(read_file_comment(text), "");
    EXPECT_EQ(read_file_comment((dir_ / "fehlt.sps").string()), "");
    EXPECT_EQ(write_file_comment((dir_ / "fehlt.sps").string(), "x"), 0);
    EXPECT_TRUE(messages_.empty());
}

}  // namespace
