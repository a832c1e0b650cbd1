// What the pattern, time and marker searches make of what the user enters:
// condition texts and bytes in both modes, the time fields with their
// wrapping and the time in the file, marker labels and the next marker.
#include <gtest/gtest.h>

#include "analysis/search/marker_choice.h"
#include "analysis/search/pattern_conditions.h"
#include "analysis/search/time_entry.h"
#include "core/signal_row.h"

using namespace korvex::analysis;

namespace {

const EdgeTexts kEdges{"positive Flanke", "negative Flanke", "beliebige Flanke"};

TEST(PatternConditions, TypedAndSpunTextsInBothModes) {
    const PatternConditions pattern(kPatternMode, kEdges, 0), edges(kEdgeMode, kEdges, 0);
    const struct {
        const PatternConditions* mode;
        const char* typed;
        const char* shown;  // after the field's normalisation and the step by 0
    } typed[] = {
        {&pattern, "+", "1"}, {&pattern, "-", "0"}, {&pattern, "x", "X"}, {&pattern, "7", "0"},
        {&pattern, "q", "0"}, {&edges, "q", "beliebige Flanke"}, {&edges, "P", "positive Flanke"},
        {&edges, "n", "negative Flanke"}, {&edges, "7", "X"}, {&edges, "1", "X"},
    };
    for (const auto& t : typed)
        EXPECT_EQ(t.mode->Step(t.mode->Normalize(t.typed), 0), t.shown) << t.typed << " mode " << t.mode->Mode();
    // The sixth character names the edge of a longer French text.
    const PatternConditions french(kEdgeMode, {"Bord positif", "Bord négatif", "Bord quelconque"}, kFrenchLanguage);
    EXPECT_EQ(french.Normalize("Bord positif"), "Bord positif");
    EXPECT_EQ(french.Normalize("Bord quelconque"), "Bord quelconque");
    EXPECT_EQ(french.Normalize("p"), "Bord positif");
    EXPECT_EQ(french.Normalize("nord"), "Bord négatif");

    // Spinning wraps at both ends.
    EXPECT_EQ(pattern.Step("0", -1), "X");
    EXPECT_EQ(edges.Step("X", -1), "beliebige Flanke");
    EXPECT_EQ(pattern.Step("X", 1), "0");
    EXPECT_EQ(edges.Step("beliebige Flanke", 1), "X");
}

TEST(PatternConditions, OneByteCarriesBothModesAndXIgnoresBoth) {
    const PatternConditions pattern(kPatternMode, kEdges, 0), edges(kEdgeMode, kEdges, 0);
    uint8_t byte = kCondIgnored;  // as rows are built
    EXPECT_EQ(pattern.Text(byte), "X");
    EXPECT_EQ(edges.Text(byte), "X");
    byte = pattern.Apply(byte, "1");
    byte = edges.Apply(byte, "negative Flanke");
    EXPECT_EQ(byte, kCondOne | kCondFalling);
    EXPECT_EQ(pattern.Text(byte), "1");
    EXPECT_EQ(edges.Text(byte), "negative Flanke");
    // "X" in either mode shows as "X" in the other one too.
    EXPECT_EQ(pattern.Text(edges.Apply(byte, "X")), "X");
    EXPECT_EQ(edges.Text(pattern.Apply(byte, "X")), "X");
}

TEST(PatternConditions, BitSignalRowsAndTheScrollRange) {
    SignalRow* rows = korvex::core::signal_rows_allocate(13);
    for (int i = 0; i < 13; ++i) rows[i].type = i == 3 || i == 7 ? 0x0008 : 0x0102;
    const std::vector<int> bits = bit_signal_rows(rows, 13);
    ASSERT_EQ(bits.size(), 11u);
    EXPECT_EQ(bits[3], 4);
    EXPECT_EQ(pattern_scroll_range(int(bits.size())), 1);
    EXPECT_EQ(pattern_scroll_range(10), 0);
    EXPECT_EQ(pattern_scroll_range(0), 0);
    korvex::core::signal_rows_free(&rows);
}

// Start date 2023-03-01 10:00:00.
const korvex::core::SignalFileDate kDate{0, 0, 0, 10, 1, 3, 2023};

TEST(TimeEntry, EntriesStepsAndTheTimeInTheFile) {
    constexpr int64_t kLongEnd = 9999LL * 36'000'000;
    enum Op { kParse, kStepUp, kStepDown, kDateDown };
    const struct {
        const char* what;
        bool absolute;
        Op op;
        const char* text;  // parsed first; stepped with the caret at `caret`
        int caret;
        const char* shown;
        int64_t target;  // -1: outside the file
    } cases[] = {
        {"relative, four-digit hours", false, kParse, "1234:05:06,789", 0, "1234:05:06,789",
         1234LL * 36'000'000 + 5 * 600'000 + 6 * 10'000 + 7'890},
        {"no colon", false, kParse, "12", 0, "0012:00:00,000", 12LL * 36'000'000},
        {"hour 25 wraps to 0", true, kParse, "25:00:00,000", 0, "00:00:00,000", -1},
        {"hour 23 up gives 0", true, kStepUp, "23:00:00,000", 1, "00:00:00,000", -1},
        {"letters count as 0", false, kParse, "ab:cd:ef,ghi", 0, "0000:00:00,000", 0},
        {"caret in relative minutes", false, kStepUp, "0001:59:00,000", 5, "0001:00:00,000", 36'000'000},
        {"caret in absolute seconds", true, kStepDown, "10:00:05,000", 7, "10:00:04,000", 40'000},
        {"minute 0 down gives 59", true, kStepDown, "10:00:05,000", 4, "10:59:05,000", 35'450'000},
        {"hour 0 down gives 23", true, kStepDown, "00:10:00,000", 1, "23:10:00,000", 474'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TimeEntry entry(c.absolute, 0, kLongEnd, kDate);
        entry.Init();
        entry.ParseTime(c.text);
        if (c.op == kStepUp) entry.StepTime(c.caret, 1);
        if (c.op == kStepDown) entry.StepTime(c.caret, -1);
        EXPECT_EQ(entry.TimeText(), c.shown);
        int64_t target = 0;
        const bool inside = entry.ComputeTarget(&target);
        EXPECT_EQ(inside ? target : -1, c.target);
    }

    // The date: the day spun down from 1 gives 31; a short text keeps fields.
    TimeEntry date(true, 0, kLongEnd, kDate);
    date.Init();
    EXPECT_EQ(date.DateText(), "01.03.2023");
    date.StepDate(1, -1);
    EXPECT_EQ(date.DateText(), "31.03.2023");
    date.ParseDate("15.0");
    EXPECT_EQ(date.DateText(), "15.03.2023");
    date.ParseDate("15.04.1899");
    EXPECT_EQ(date.DateText(), "15.04.2100");  // below the range: the top
}

TEST(TimeEntry, TheFirstTimeShownLiesJustAfterTheStart) {
    const struct {
        bool absolute;
        int64_t start;
        const char* shown;
    } cases[] = {
        {false, 12'345, "0000:00:01,235"},
        {false, 9'995, "0000:00:01,000"},  // the millisecond carries into the seconds
        {true, 9'995, "10:00:01,000"},
        {true, 36'000'000LL * 14 + 5, "00:00:00,001"},  // past midnight: the next day
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        TimeEntry entry(c.absolute, c.start, c.start + 100'000, kDate);
        entry.Init();
        EXPECT_EQ(entry.TimeText(), c.shown);
        EXPECT_TRUE(entry.ComputeTarget(nullptr));
    }
    TimeEntry next_day(true, 36'000'000LL * 14 + 5, 36'000'000LL * 15, kDate);
    next_day.Init();
    EXPECT_EQ(next_day.DateText(), "02.03.2023");

    // Both ends of the file belong to it.
    TimeEntry ends(false, 10'000, 20'000, kDate);
    int64_t t = 0;
    ends.ParseTime("0000:00:02,000");
    EXPECT_TRUE(ends.ComputeTarget(&t));
    EXPECT_EQ(t, 20'000);
    ends.ParseTime("0000:00:02,001");
    EXPECT_FALSE(ends.ComputeTarget(&t));
    ends.ParseTime("0000:00:00,999");
    EXPECT_FALSE(ends.ComputeTarget(&t));
}

TEST(WrapField, TypedFieldsAsUnsignedNumbersStepsAroundTheRange) {
    const struct {
        uint16_t field, low, high;
        int step;
        uint16_t result;
    } cases[] = {
        {5, 0, 59, 0, 5}, {60, 0, 59, 0, 0}, {uint16_t(-3), 0, 59, 0, 0}, {0, 1, 31, 0, 31},
        {59, 0, 59, -1, 0}, {0, 0, 59, 1, 59},  // spun down from 0: the highest value
        {0, 0, 23, 2, 23}, {1900, 1900, 2100, 1, 2100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrap_field(c.field, c.low, c.high, c.step), c.result) << c.field << " step " << c.step;
}

TEST(MarkerChoice, LabelsSelectionAndTheNextMarker) {
    EXPECT_EQ(marker_label("Pumpe an\r\nzweite Zeile"), "Pumpe an...");
    EXPECT_EQ(marker_label("\r\nerst hier"), "\rerst hier");
    EXPECT_EQ(marker_label(""), "");
    EXPECT_EQ(marker_time_text("01.03.202310:00:00,000", true, 1), "01.03.2023 10:00:00,000");
    EXPECT_EQ(marker_time_text("01.03.202310:00:00,000", true, 2), "01.03.2023  10:00:00,000");
    EXPECT_EQ(marker_time_text("0001:00:00,000", false, 2), "0001:00:00,000");
    EXPECT_EQ(markers_highest_first({1, 4, 2}), (std::vector<int>{4, 2, 1}));

    const std::vector<int64_t> times{500, 0, 200, 200, 900};
    const struct {
        int64_t reference;
        bool forward;
        std::optional<int64_t> target;
    } cases[] = {
        {300, true, 500}, {300, false, 200}, {200, true, 500}, {900, true, std::nullopt},
        {100, false, 0},  // a marker at time 0 is found
        {0, false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(next_marker_time(times, c.reference, c.forward), c.target) << c.reference << " " << c.forward;
}

}  // namespace
