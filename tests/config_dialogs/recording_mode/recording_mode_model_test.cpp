// The recording-mode page's rules on its model: what opens checked and
// enabled, what each button stages, how the interval is shown, and that the
// settings reach the program only through the OK handling.
#include <gtest/gtest.h>

#include <functional>

#include <memory>

#include "config_dialogs/recording_mode/recording_mode_model.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config_record.h"
#include "korvex/abi.h"
#include "ui/resources/resource_source.h"

namespace {

using namespace korvex::config_dialogs;
using korvex::core::g_settings_block;

// Cycle-status answers of the strict and non-strict driver tests.
RecordingModeModel::DriverTest drivers_at(int status) {
    return [status](bool strict) { return !(status == 255 || status == 224 || (!strict && status == 240)); };
}

RecordingSettings settings(uint8_t mode, uint8_t storage, int64_t interval = 6000000, int32_t size = 10485760,
                           int16_t days = 1) {
    return {mode, storage, size, interval, days};
}

class RecordingModeModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = g_settings_block;
        saved_modified_ = korvex::core::g_project_modified;
        korvex::core::g_project_modified = 0;
    }
    void TearDown() override {
        g_settings_block = saved_;
        korvex::core::g_project_modified = saved_modified_;
    }
    korvex::core::SettingsBlock saved_;
    uint8_t saved_modified_ = 0;
};

TEST_F(RecordingModeModelTest, PageOpensAsTheSettingsSay) {
    struct Case {
        const char* name;
        RecordingSettings s;
        uint8_t state;
        int status;
        int checked_mode;
        bool modes[4];
        bool keep_checked, days_enabled;
        int checked_storage;
        bool storage[3];
        uint32_t description;
    };
    const Case cases[] = {
        {"permanent, one file", settings(1, 1), 0, 255, 1054, {1, 1, 1, 1}, false, false, 1206, {1, 1, 1}, 186},
        {"keep days", settings(5, 3), 0, 255, 1054, {1, 1, 1, 1}, true, true, 1207, {0, 1, 0}, 186},
        {"trigger", settings(2, 1), 4, 255, 1055, {1, 1, 1, 1}, false, false, 0, {0, 0, 0}, 187},
        {"timed", settings(3, 1), 0, 255, 1056, {1, 1, 1, 1}, false, false, 0, {0, 0, 0}, 188},
        // Loaded from a project in cycle-exact mode: nothing checked or described.
        {"cycle-exact", settings(4, 3), 0, 255, 0, {1, 1, 1, 1}, false, false, 0, {0, 0, 0}, 0},
        // Recording inside the PLC: storage off, the other modes stay.
        {"status 240", settings(1, 2), 0, 240, 1054, {1, 1, 1, 1}, false, false, 0, {0, 0, 0}, 186},
        // Cycle-exact acquisition: only the permanent mode.
        {"status 7", settings(1, 1), 0, 7, 1054, {1, 0, 0, 0}, false, false, 0, {0, 0, 0}, 186},
        // A recording runs: neither modes nor storage.
        {"recording", settings(1, 2), 1, 255, 1054, {0, 0, 0, 0}, false, false, 0, {0, 0, 0}, 186},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingModeModel model(c.s, c.state, drivers_at(c.status));
        model.Init();
        const RecordingModeView& v = model.view();
        EXPECT_EQ(v.checked_mode, c.checked_mode);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(v.mode_enabled[i], c.modes[i]) << "mode button " << i;
        EXPECT_EQ(v.keep_checked, c.keep_checked);
        EXPECT_EQ(v.days_enabled, c.days_enabled);
        EXPECT_EQ(v.checked_storage, c.checked_storage);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(v.storage_enabled[i], c.storage[i]) << "storage button " << i;
        EXPECT_EQ(v.description_id, c.description);
        EXPECT_EQ(v.picture_id, c.description ? int(c.description) + 82 : 0);
        if (!c.checked_storage) {
            EXPECT_TRUE(v.size_text.empty() && v.interval_text.empty());
        }
    }
}

TEST_F(RecordingModeModelTest, ButtonsStageModeAndStorage) {
    RecordingModeModel model(settings(1, 2), 0, drivers_at(255));
    model.Init();
    EXPECT_EQ(model.view().size_text, "10");
    EXPECT_TRUE(model.view().size_enabled);

    model.ClickMode(1055);  // trigger-controlled: one file, storage locked
    EXPECT_EQ(model.staged().mode, 2);
    EXPECT_EQ(model.staged().storage_mode, 1);
    EXPECT_FALSE(model.view().storage_enabled[0] || model.view().storage_enabled[1] || model.view().storage_enabled[2]);
    EXPECT_FALSE(model.view().keep_enabled);
    model.ClickKeepDays(true);  // disabled with the trigger mode
    EXPECT_EQ(model.staged().mode, 2);

    model.ClickMode(1054);
    model.ClickKeepDays(true);  // keep N days: new file per interval only
    EXPECT_EQ(model.staged().mode, 5);
    EXPECT_EQ(model.staged().storage_mode, 3);
    EXPECT_EQ(model.view().checked_storage, 1207);
    EXPECT_FALSE(model.view().storage_enabled[0]);
    EXPECT_TRUE(model.view().storage_enabled[1]);
    EXPECT_FALSE(model.view().storage_enabled[2]);
    EXPECT_TRUE(model.view().interval_enabled);
    EXPECT_EQ(model.view().interval_text, "10");
    EXPECT_EQ(model.view().unit, 0);

    model.ClickMode(1056);
    model.ClickMode(1054);  // the check box is still on: back to mode 5
    EXPECT_EQ(model.staged().mode, 5);
    model.ClickKeepDays(false);
    EXPECT_EQ(model.staged().mode, 1);
    EXPECT_EQ(model.view().checked_storage, 1206);
    EXPECT_FALSE(model.view().days_enabled);

    const RecordingSettings before = model.staged();
    model.ClickMode(1058);  // stands for no setting
    EXPECT_EQ(model.staged().mode, before.mode);
    EXPECT_EQ(model.staged().storage_mode, before.storage_mode);
}

TEST_F(RecordingModeModelTest, IntervalIsShownInTheLargestFittingUnit) {
    struct Case {
        int64_t minutes;
        int unit;
        int64_t number;
    };
    const Case cases[] = {{90, 0, 90}, {120, 1, 2}, {301, 1, 5}, {2880, 2, 2}, {7201, 2, 5}, {0, 2, 0}, {59, 0, 59}};
    for (const Case& c : cases) {
        int unit = -1;
        int64_t number = -1;
        interval_display(c.minutes * 600000 + 599999, &unit, &number);  // cut down to whole minutes
        EXPECT_EQ(unit, c.unit) << c.minutes;
        EXPECT_EQ(number, c.number) << c.minutes;
    }
}

TEST_F(RecordingModeModelTest, UpDownsStopAtTheirLimits) {
    RecordingModeModel model(settings(5, 3, 99999LL * 600000 - 600000, 0, 9999), 0, drivers_at(255));
    model.Init();
    model.DaysDelta(-1);
    EXPECT_EQ(model.view().days_text, "9999");
    model.SetIntervalText("99999");
    model.IntervalDelta(-1);
    EXPECT_EQ(model.view().interval_text, "99999");
    model.SetIntervalText("1");
    model.IntervalDelta(1);
    EXPECT_EQ(model.view().interval_text, "1");
    // The day count steps from the value last read; a typed one is replaced.
    model.SetDaysText("50");
    model.DaysDelta(1);
    EXPECT_EQ(model.view().days_text, "9998");

    RecordingModeModel sized(settings(1, 2, 0, 2047 << 20), 0, drivers_at(255));
    sized.Init();
    sized.SizeDelta(-1);
    EXPECT_EQ(sized.view().size_text, "2047");
    sized.SetSizeText("");
    sized.SizeDelta(1);
    EXPECT_EQ(sized.view().size_text, "1");
}

TEST_F(RecordingModeModelTest, NothingReachesTheProgramBeforeTheOkHandling) {
    korvex::core::g_recording_mode = 1;
    korvex::core::g_file_split_mode = 1;
    RecordingModeModel model(read_recording_settings(), 0, drivers_at(255));
    model.Init();
    model.ClickMode(1054);
    model.ClickKeepDays(true);
    model.DaysDelta(-3);
    ASSERT_TRUE(model.Apply());
    EXPECT_EQ(korvex::core::g_recording_mode, 1);
    EXPECT_EQ(korvex::core::g_file_split_mode, 1);
    EXPECT_EQ(korvex::core::g_project_modified, 0);
    EXPECT_EQ(staged_recording_mode(), 5);  // what the attachment check reads
    ASSERT_TRUE(model.Commit());
    EXPECT_EQ(korvex::core::g_recording_mode, 5);
    EXPECT_EQ(korvex::core::g_file_split_mode, 3);
    EXPECT_EQ(korvex::core::g_keep_days, 4);
    EXPECT_EQ(korvex::core::g_project_modified, 1);
}

// Whatever the OK changes marks the project, so its close asks; an OK that
// changed nothing leaves it unmarked.
TEST_F(RecordingModeModelTest, ACommitThatChangedAnythingMarksTheProjectModified) {
    struct Case {
        const char* name;
        std::function<void(RecordingModeModel&)> act;
        int modified;
    };
    const Case cases[] = {
        {"nothing", [](RecordingModeModel&) {}, 0},
        {"the same storage clicked", [](RecordingModeModel& m) { m.ClickStorage(1206); }, 0},
        {"a new file per interval", [](RecordingModeModel& m) {
             m.ClickStorage(1207);
             m.SetIntervalText("15");
             m.SelectUnit(1);
         }, 1},
        {"a new file per size", [](RecordingModeModel& m) {
             m.ClickStorage(1208);
             m.SetSizeText("80");
         }, 1},
        {"a mode", [](RecordingModeModel& m) { m.ClickMode(1055); }, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        korvex::core::g_project_modified = 0;
        RecordingModeModel model(settings(1, 1), 0, drivers_at(255));
        model.Init();
        c.act(model);
        ASSERT_TRUE(model.Commit());
        EXPECT_EQ(korvex::core::g_project_modified, c.modified);
    }
}

TEST_F(RecordingModeModelTest, TypedValuesAreTakenAsTheUserMeantThem) {
    struct Case {
        const char* name;
        RecordingSettings s;
        int storage_click;  // 0 none
        const char* interval;  // null: not typed
        const char* size;
        int64_t expect_interval;
        int32_t expect_size;
    };
    const int64_t k7201 = 7201LL * 600000;
    const Case cases[] = {
        // Shown as 5 days; not typed, so not cut down to 7200 minutes.
        {"7201 minutes kept", settings(1, 3, k7201), 0, nullptr, nullptr, k7201, 10485760},
        {"typed interval", settings(1, 3, k7201), 0, "45", nullptr, 45LL * 864000000, 10485760},
        {"zero interval", settings(1, 3), 0, "0", nullptr, 600000, 10485760},
        {"stored interval 0", settings(1, 2, 0), 1207, nullptr, nullptr, 600000, 10485760},
        {"zero size", settings(1, 2), 0, nullptr, "0", 6000000, 1 << 20},
        {"largest size", settings(1, 2), 0, nullptr, "2047", 6000000, 2047 << 20},
        // A wrapped stored size shows as the largest that fits.
        {"wrapped size", settings(1, 2, 6000000, int32_t(0x90000000u)), 0, nullptr, nullptr, 6000000, 2047 << 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingModeModel model(c.s, 0, drivers_at(255));
        model.Init();
        if (c.storage_click) model.ClickStorage(c.storage_click);
        if (c.interval) model.SetIntervalText(c.interval);
        if (c.size) model.SetSizeText(c.size);
        ASSERT_TRUE(model.Apply());
        EXPECT_EQ(model.staged().split_interval, c.expect_interval);
        EXPECT_EQ(model.staged().split_size, c.expect_size);
    }
    // A size past 2047 MB does not fit the byte count: refused as typed,
    // never cut to another size, and nothing is staged.
    RecordingModeModel model(settings(1, 2), 0, drivers_at(255));
    model.Init();
    model.SetSizeText("4096");
    EXPECT_FALSE(model.SizeFits());
    EXPECT_FALSE(model.Apply());
    EXPECT_EQ(model.staged().split_size, settings(1, 2).split_size);
}

TEST_F(RecordingModeModelTest, ADayCountOutsideItsRangeKeepsThePage) {
    for (const char* bad : {"0", "", "10000", "-1", "x"}) {
        RecordingModeModel model(settings(5, 3, 6000000, 0, 7), 0, drivers_at(255));
        model.Init();
        model.SetDaysText(bad);
        EXPECT_FALSE(model.Apply()) << bad;
        EXPECT_FALSE(model.Commit()) << bad;
        EXPECT_EQ(model.staged().keep_days, 7) << bad;
    }
}

TEST_F(RecordingModeModelTest, WhileRecordingTheCheckBoxStillSwitchesBetweenOneAndFive) {
    RecordingModeModel model(settings(1, 1), 1, drivers_at(255));
    model.Init();
    model.ClickMode(1055);  // disabled while recording
    EXPECT_EQ(model.staged().mode, 1);
    model.ClickKeepDays(true);
    EXPECT_EQ(model.staged().mode, 5);
    EXPECT_FALSE(model.view().storage_enabled[1]);
    model.ClickKeepDays(false);
    EXPECT_EQ(model.staged().mode, 1);
}

TEST_F(RecordingModeModelTest, PermanentDescriptionFitsThePageWidth) {
    korvex::ui::ResourceSource::instance().UseBuiltIn();
    const std::string text = korvex::ui::ResourceSource::instance().String(186);
    ASSERT_NE(text.find("\n\n"), std::string::npos);
    ASSERT_NE(text.find("\n \n"), std::string::npos);
    const std::string narrow = fit_description(text, 800);
    EXPECT_EQ(narrow.find("\n\n"), std::string::npos);
    EXPECT_NE(narrow.find(":\n"), std::string::npos);
    const std::string wide = fit_description(text, 801);
    EXPECT_EQ(wide.find("\n \n"), std::string::npos);
    EXPECT_NE(wide.find("\n\n\n"), std::string::npos);
}

int g_status = 255;
int cycle_status() { return g_status; }

TEST(DriverTestTest, LooksAtTheDriversOfUsedSignalsOnly) {
    auto record = std::make_unique<korvex::core::ProjectConfigRecord>();
    SoftDriverSlot used{}, unused{};
    used.get_cycle_status = cycle_status;
    unused.get_cycle_status = [] { return 3; };
    record->signal_count = 1;
    record->address_records[5].reference_count = 1;
    record->address_records[5].driver = &used;
    record->address_records[6].driver = &unused;  // not used: not asked
    struct Case {
        int status;
        bool strict, outside;
    };
    for (const Case c : {Case{255, true, false}, Case{224, true, false}, Case{240, true, true}, Case{240, false, false},
                         Case{17, false, true}}) {
        g_status = c.status;
        EXPECT_EQ(any_driver_outside_status(*record, c.strict), c.outside) << c.status << " " << c.strict;
    }
}

}  // namespace
