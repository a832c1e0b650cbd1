// The text export properties' logic: interval shown and read back, the
// value and unit spins, and what OK stores.
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "analysis/export/export_settings.h"
#include "analysis/export/text_properties.h"

using namespace korvex::analysis;

namespace {
const std::string kMicro = "\xC2\xB5s";
}

TEST(TextProperties, ShowIntervalPicksTheLargestUnitThatFits) {
    const struct {
        bool cycles;
        float interval;
        int value;
        std::string unit;
    } cases[] = {
        {false, 10.0f, 10, kMicro},              // the default: below one tick
        {false, 0.01f, 10, "ms"},                // after a fixed mode
        {false, 1.0f / 1200000, 2, "min"},
        {false, 1.0f / 75000000, 2, "h"},
        {false, 1.0f / 30000, 3, "s"},
        {false, 1.0f / 7, 700, kMicro},
        {false, 1.0f / 0.0f, 1, kMicro},         // an interval of 0 is shown as 1
        {true, 1.0f / 500, 5, "Zyk"},
        {true, 1.0f / 50, 500, "mZyk"},
    };
    for (const auto& c : cases) {
        ExportTextPropertiesLogic logic(c.cycles, "Zyklus");
        logic.ShowInterval(c.interval);
        EXPECT_EQ(logic.value, c.value) << c.interval;
        EXPECT_EQ(logic.unit, c.unit) << c.interval;
    }
}

TEST(TextProperties, ReadIntervalUsesTheUnitFactor) {
    const struct {
        bool cycles;
        int value;
        std::string unit;
        float interval;
    } cases[] = {
        {false, 2, "min", 1.0f / 1200000},
        {false, 10, kMicro, 10.0f},
        {false, 5, "ms", 1.0f / 50},
        {false, 4, "Tage", 0.25f},  // any other text counts ticks
        {false, 0, "s", 1.0f / 10000},  // never 0: the export would not advance
        {true, 3, "Zyk", 1.0f / 300},
        {true, 500, "mZyk", 1.0f / 50},
    };
    for (const auto& c : cases) {
        ExportTextPropertiesLogic logic(c.cycles, "Zyklus");
        logic.value = c.value;
        logic.unit = c.unit;
        EXPECT_FLOAT_EQ(logic.ReadInterval(), c.interval) << c.value << " " << c.unit;
    }
}

// The spin cases; a negative delta (up) goes to larger values.
TEST(TextProperties, SpinsStepThroughTheirTables) {
    const struct {
        bool cycles;
        int value;
        std::string unit;
        int delta;
        bool unit_spin;
        int new_value;
        std::string new_unit;
    } cases[] = {
        {false, 500, "ms", -1, false, 1, "s"},
        {false, 1, "s", +1, false, 30, "ms"},
        {false, 1, "min", +1, false, 30, "s"},
        {false, 1, "ms", +1, false, 500, kMicro},
        {false, 1, "h", +1, false, 500, "min"},
        {false, 500, "h", -1, false, 500, "h"},
        {false, 7, "ms", -1, false, 10, "ms"},
        {false, 7, "ms", +1, false, 5, "ms"},
        {false, 10, "s", -1, false, 30, "s"},
        {false, 30, "s", -1, false, 1, "min"},
        {false, 1, kMicro, +1, false, 1, kMicro},
        {false, 0, "ms", +1, false, 1, kMicro},
        {false, 20, "ms", 0, false, 20, "ms"},
        {true, 500, "mZyk", -1, false, 1, "Zyk"},
        {true, 10000, "Zyk", -1, false, 10000, "Zyk"},
        {true, 1, "Zyk", +1, false, 1, "Zyk"},
        {true, 2, "Zyk", +1, false, 1, "Zyk"},
        {false, 3, "h", -1, true, 3, "h"},
        {false, 3, kMicro, +1, true, 3, kMicro},
        {false, 3, "s", +1, true, 3, "ms"},
        {false, 3, "s", -1, true, 3, "min"},
        {false, 3, "Tage", +1, true, 3, kMicro},
        {true, 3, "Zyk", +1, true, 3, "mZyk"},
        {true, 3, "mZyk", -1, true, 3, "Zyk"},
        {true, 3, "mZyk", +1, true, 3, "mZyk"},
    };
    for (const auto& c : cases) {
        ExportTextPropertiesLogic logic(c.cycles, "Zyklus");
        logic.value = c.value;
        logic.unit = c.unit;
        if (c.unit_spin)
            logic.OnDeltaPosUnit(c.delta);
        else
            logic.OnDeltaPosValue(c.delta);
        EXPECT_EQ(logic.value, c.new_value) << c.value << " " << c.unit << " " << c.delta;
        EXPECT_EQ(logic.unit, c.new_unit) << c.value << " " << c.unit << " " << c.delta;
    }
}

TEST(TextProperties, InitAndOkCarryTheFlagBits) {
    ExportTextPropertiesLogic logic(false, "Zyklus");
    logic.Init(0x5011 | kExportComma | kExportEveryRecord, 0.01f);
    EXPECT_EQ(logic.separator, kIdComma);  // a later bit replaces an earlier one
    EXPECT_TRUE(logic.header);
    EXPECT_EQ(logic.interval_mode, kIdEveryRecord);
    EXPECT_FALSE(logic.IntervalEditable());
    TextPropertiesResult r = logic.OnOK();
    EXPECT_EQ(r.bits, kExportComma | kExportHeader | kExportEveryRecord);
    EXPECT_TRUE(r.set_interval);
    EXPECT_FLOAT_EQ(r.interval, 0.01f);
    EXPECT_EQ(r.per_sample, 1);

    logic.separator = kIdBlank;
    logic.header = false;
    logic.interval_mode = kIdOwnInterval;
    logic.value = 2;
    logic.unit = "min";
    r = logic.OnOK();
    EXPECT_EQ(r.bits, uint32_t(kExportBlank));
    EXPECT_FLOAT_EQ(r.interval, 1.0f / 1200000);
    EXPECT_EQ(r.per_sample, 0);

    logic.interval_mode = 0;  // nothing checked: interval and mode stay
    EXPECT_FALSE(logic.OnOK().set_interval);
}

// The estimate of what the export writes: one line per step of the own
// interval over the whole file, at most one per stored record in the fixed
// modes; nothing where the file does not tell.
TEST(TextProperties, EstimateOfRowsAndBytes) {
    const TextExportExtent hour{36000000, 5000, 6};  // one hour, 5000 records, six rows
    const struct {
        const char* what;
        TextExportExtent extent;
        int mode;
        float interval;
        int64_t rows;
    } cases[] = {
        {"10 us, the default", hour, kIdOwnInterval, 10.0f, 360000001},
        // Whole-tick steps: a line at each multiple after the start.
        {"1 s", hour, kIdOwnInterval, 1.0f / 10000, 3600},
        {"1 s, from 0.5 s on", {36000000, 5000, 6, 5000}, kIdOwnInterval, 1.0f / 10000, 3600},
        {"60 s over 24.6 s", {246000, 250, 6}, kIdOwnInterval, 1.0f / 600000, 0},
        {"60 s over 24.6 s from 59 s on", {246000, 250, 6, 590000}, kIdOwnInterval, 1.0f / 600000, 1},
        {"every record", hour, kIdEveryRecord, 0.01f, 5000},
        {"changes only", hour, kIdOnChange, 0.01f, 5000},
        {"unknown length", {-1, 5000, 6}, kIdOwnInterval, 1.0f / 10000, -1},
        {"interval 0", hour, kIdOwnInterval, std::numeric_limits<float>::infinity(), -1},
    };
    for (const auto& c : cases) {
        const TextExportEstimate e = estimate_text_export(c.extent, c.mode, c.interval);
        EXPECT_EQ(e.rows, c.rows) << c.what;
        if (c.rows < 0) continue;
        // A line holds at least its time, date and clock and a separator per row.
        EXPECT_GE(e.bytes, c.rows * (30 + c.extent.columns)) << c.what;
        EXPECT_LE(e.bytes, c.rows * (60 + 12 * c.extent.columns)) << c.what;
    }
    // In each language's marks: German, English, French.
    const struct {
        int language;
        const char *count, *size;
    } marks[] = {{0, "360.000.001", "1,5 MB"}, {1, "360,000,001", "1.5 MB"}, {3, "360\u00A0000\u00A0001", "1,5 MB"}};
    for (const auto& m : marks) {
        SCOPED_TRACE(m.language);
        EXPECT_EQ(grouped_count(360000001, m.language), m.count);
        EXPECT_EQ(grouped_count(999, m.language), "999");
        EXPECT_EQ(byte_size_text(1500000, m.language), m.size);
        EXPECT_EQ(byte_size_text(16200000000, m.language), "16 GB");
        EXPECT_EQ(byte_size_text(512, m.language), "512 Bytes");
    }
}
