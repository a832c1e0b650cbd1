#include "core/config/program_settings.h"

#include <unistd.h>

#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/registry.h"

using namespace korvex::core;

namespace {

class FakeFrame : public MainFramePlacement {
public:
    void ShowMaximized() override { ++maximised; }
    void ApplyPlacement(const WindowPlacement& p) override {
        placement = p;
        has_placement = true;
    }
    void Update() override { ++updates; }
    bool GetPlacement(WindowPlacement* p) override {
        if (has_placement) *p = placement;
        return has_placement;
    }
    WindowPlacement placement{};
    bool has_placement = false;
    int maximised = 0;
    int updates = 0;
};

class ProgramSettings : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::string(CORE_TEST_TMP_ROOT) + "settings." + info->name() + "." + std::to_string(getpid()) + "/";
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ + "program");
        std::filesystem::create_directories(dir_ + "projects");
        std::filesystem::create_directories(dir_ + "signals");
        program_ = dir_ + "program";
        saved_cwd_ = std::filesystem::current_path();
        saved_ = copy_settings_block();
    }
    void TearDown() override {
        std::filesystem::current_path(saved_cwd_);
        restore_settings_block(saved_);
        std::filesystem::remove_all(dir_);
    }
    platform::Registry store(const std::string& name) { return platform::Registry(dir_ + name); }
    // Every value the settings key holds: type and bytes.
    static std::vector<std::pair<std::string, platform::RegValue>> values(platform::Registry& reg) {
        std::vector<std::pair<std::string, platform::RegValue>> out;
        for (const std::string& name : reg.value_names(kSettingsKey)) out.emplace_back(name, *reg.get(kSettingsKey, name));
        return out;
    }
    static bool same(const platform::RegValue& a, const platform::RegValue& b) {
        return a.type == b.type && a.dword == b.dword && a.string == b.string && a.binary == b.binary;
    }

    std::string dir_, program_;
    std::filesystem::path saved_cwd_;
    SettingsBlockCopy saved_;
};

// A complete key with no default values is read and written back unchanged,
// value by value, byte for byte; and once more through a second store.
TEST_F(ProgramSettings, RoundTripThroughTheRegistryStoreIsByteExact) {
    platform::Registry a = store("a");
    const uint8_t placement[44] = {44, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0, 0, 0, 0, 0, 0, 0, 0, 10, 0, 0, 0, 20, 0, 0, 0, 30, 3, 0, 0, 40, 2, 0, 0};
    a.set_binary(kSettingsKey, "WindowPos", placement, sizeof placement);
    a.set_string(kSettingsKey, "ProjectPath", dir_ + "projects");
    a.set_string(kSettingsKey, "SignalfilePath", dir_ + "signals");
    a.set_string(kSettingsKey, "DriverPath", dir_ + "drivers/");
    for (const char* on : {"ShowTooltipComment", "ShowTooltipDriver", "ShowTooltipTime", "ShowTooltipValue"})
        a.set_dword(kSettingsKey, on, 1);
    a.set_dword(kSettingsKey, "ShowTooltipDifference", 0);
    a.set_dword(kSettingsKey, "PrintAdjustHeight", 0);
    a.set_dword(kSettingsKey, "OnlineAdjustHeight", 0);
    a.set_dword(kSettingsKey, "OpenWithSameCursorpos", 1);
    a.set_dword(kSettingsKey, "OpenWithSameBase", 1);
    const uint8_t zero = 0, two = 2, nine = 9, three = 3;
    a.set_binary(kSettingsKey, "DefaultSignalColor", &zero, 1);
    a.set_dword(kSettingsKey, "ShowSymbols", 0);
    a.set_binary(kSettingsKey, "AddressDisplay", &two, 1);
    a.set_string(kSettingsKey, "AddressFont", "Courier New");
    a.set_binary(kSettingsKey, "AddressFontSize", &nine, 1);
    a.set_binary(kSettingsKey, "SignalWidth", &three, 1);
    const uint8_t bin[2] = {0x11, 0x01}, reg_height[2] = {0x2C, 0x01};
    a.set_binary(kSettingsKey, "SignalBinDefault", bin, 2);
    a.set_binary(kSettingsKey, "SignalRegDefault", reg_height, 2);
    a.set_dword(kSettingsKey, "LockedDriveBlock", 2048);
    const uint8_t language[4] = {1, 0, 0, 0};
    a.set_binary(kSettingsKey, "Language", language, 4);

    FakeFrame frame;
    ASSERT_EQ(load_program_settings(&frame, a, program_), 0);
    g_language = load_language_setting(a);
    EXPECT_TRUE(frame.has_placement);
    EXPECT_EQ(frame.placement.right, 0x31E);
    EXPECT_EQ(g_signal_bin_default, 0x111);
    EXPECT_EQ(g_locked_drive_block, 2048 * 1024);
    EXPECT_STREQ(g_placeholder_driver_path, (dir_ + "drivers/nulvane_1.so").c_str());

    platform::Registry b = store("b");
    ASSERT_TRUE(save_program_settings(&frame, b));
    const auto written = values(b);
    const auto original = values(a);
    ASSERT_EQ(written.size(), original.size());
    for (const auto& [name, value] : original) {
        const auto copy = b.get(kSettingsKey, name);
        ASSERT_TRUE(copy) << name;
        EXPECT_TRUE(same(*copy, value)) << name;
    }

    FakeFrame frame2;
    ASSERT_EQ(load_program_settings(&frame2, b, program_), 0);
    platform::Registry c = store("c");
    ASSERT_TRUE(save_program_settings(&frame2, c));
    for (const auto& [name, value] : written) EXPECT_TRUE(same(*c.get(kSettingsKey, name), value)) << name;
}

TEST_F(ProgramSettings, MissingValuesGetDefaultsAndOnlySomeAreWrittenBack) {
    platform::Registry reg = store("r");
    reg.set_dword(kSettingsKey, "ShowSymbols", 0);
    FakeFrame frame;
    load_program_settings(&frame, reg, program_);

    EXPECT_EQ(frame.maximised, 1) << "no stored placement";
    EXPECT_EQ(g_signal_bin_default, 15);
    EXPECT_EQ(g_signal_reg_default, 100);
    EXPECT_EQ(g_address_display, 1);
    EXPECT_EQ(g_show_symbols, 0) << "as read";
    EXPECT_STREQ(g_address_font, "Arial");
    EXPECT_EQ(g_address_font_size, 12);
    EXPECT_EQ(g_default_signal_color, 1);
    EXPECT_STREQ(g_driver_path, (program_ + "/driver/").c_str());
    EXPECT_STREQ(g_export_file, (program_ + "/export.txt").c_str());
    EXPECT_EQ(g_locked_drive_block, 0x300000);

    for (const char* not_written : {"SignalBinDefault", "SignalRegDefault", "AddressDisplay", "AddressFont",
                                    "AddressFontSize", "SignalWidth", "WindowPos", "ProjectPath", "DriverPath"})
        EXPECT_FALSE(reg.get(kSettingsKey, not_written)) << not_written;
    EXPECT_EQ(reg.get_dword(kSettingsKey, "ShowTooltipDifference"), 1u);
    EXPECT_EQ(reg.get_dword(kSettingsKey, "LockedDriveBlock"), 3072u);
    EXPECT_EQ(reg.get_binary(kSettingsKey, "DefaultSignalColor"), std::vector<uint8_t>{1});
}

TEST_F(ProgramSettings, ForcedOptionsWrongTypesAndFolders) {
    platform::Registry reg = store("r");
    reg.set_dword(kSettingsKey, "ShowTooltipDifference", 1);
    reg.set_dword(kSettingsKey, "ShowTooltipValue", 0);
    reg.set_dword(kSettingsKey, "OnlineAdjustHeight", 1);
    reg.set_string(kSettingsKey, "ShowSymbols", "0");  // wrong type
    const uint8_t three_bytes[3] = {20, 0, 0};
    reg.set_binary(kSettingsKey, "SignalBinDefault", three_bytes, 3);  // wrong length
    reg.set_string(kSettingsKey, "ProjectPath", dir_ + "gone");
    reg.set_string(kSettingsKey, "SignalfilePath", dir_ + "signals");
    reg.set_string(kSettingsKey, "DriverPath", "");
    load_program_settings(nullptr, reg, program_);

    EXPECT_EQ(g_show_tooltip_difference, 0);
    EXPECT_EQ(g_show_tooltip_value, 1);
    EXPECT_EQ(g_online_adjust_height, 0);
    EXPECT_EQ(g_show_symbols, 1);
    EXPECT_EQ(reg.get_dword(kSettingsKey, "ShowSymbols"), 1u) << "rewritten with its type";
    EXPECT_EQ(g_signal_bin_default, 15);
    // The program folder a gone folder falls back to keeps its separator,
    // and a dialog starts in a folder as such.
    EXPECT_STREQ(g_project_path, (program_ + "/").c_str());
    EXPECT_STREQ(g_project_dialog_folder, (program_ + "/").c_str());
    EXPECT_STREQ(g_signal_file_path, (dir_ + "signals").c_str());
    EXPECT_STREQ(g_signal_dialog_folder, (dir_ + "signals/").c_str());
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(dir_ + "signals"));
    EXPECT_STREQ(g_driver_path, (program_ + "/driver/").c_str());
}

// An installed program's folder cannot be written: new projects, recordings
// and exports then go to the user's data folder, and so does a stored folder
// that is gone. (Process 1's folder in /proc stands in for a program folder
// the user may not write: not even root may.)
TEST_F(ProgramSettings, FilesGoToTheUsersDataFolderWhenTheProgramFolderCannotBeWritten) {
    const char* old = std::getenv("XDG_DATA_HOME");
    const std::string kept = old ? old : "";
    setenv("XDG_DATA_HOME", (dir_ + "data").c_str(), 1);
    const std::string data = dir_ + "data/korvex";
    const struct {
        std::string program, documents;
    } cases[] = {{program_, program_}, {"/proc/1", data}};
    for (const auto& c : cases) {
        platform::Registry reg = store("r" + std::to_string(&c - cases));
        reg.set_string(kSettingsKey, "ProjectPath", dir_ + "gone");
        load_program_settings(nullptr, reg, c.program);
        EXPECT_STREQ(g_driver_path, (c.program + "/driver/").c_str()) << c.program;
        EXPECT_STREQ(g_signal_file_path, (c.documents + "/tmp.sps").c_str()) << c.program;
        EXPECT_STREQ(g_export_file, (c.documents + "/export.txt").c_str()) << c.program;
        EXPECT_STREQ(g_project_path, (c.documents + "/").c_str()) << c.program;
        EXPECT_TRUE(std::filesystem::is_directory(c.documents)) << c.program;
    }
    if (old)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

TEST_F(ProgramSettings, ReserveSizeIsKeptBetweenOneAndFiveMegabytes) {
    struct Case {
        uint32_t kb;
        int32_t bytes;
    } cases[] = {{500, 0x300000}, {2048, 0x200000}, {6000, 0x300000}, {50, 0x300000},
                 {1024, 0x100000}, {5120, 0x500000}, {0xFFFFFFFFu, 0x300000}};
    for (const Case& c : cases) {
        platform::Registry reg = store("r" + std::to_string(c.kb));
        reg.set_dword(kSettingsKey, "LockedDriveBlock", c.kb);
        load_program_settings(nullptr, reg, program_);
        EXPECT_EQ(g_locked_drive_block, c.bytes) << c.kb;
    }
}

TEST_F(ProgramSettings, WithoutTheKeyTheFrameIsMaximisedAndValuesStay) {
    platform::Registry reg = store("empty");
    g_show_symbols = 0;
    g_signal_reg_default = 77;
    FakeFrame frame;
    load_program_settings(&frame, reg, program_);
    EXPECT_EQ(frame.maximised, 1);
    EXPECT_EQ(frame.updates, 1);
    EXPECT_EQ(g_show_symbols, 0);
    EXPECT_EQ(g_signal_reg_default, 77);
    EXPECT_FALSE(reg.key_exists(kSettingsKey));
}

TEST_F(ProgramSettings, BlockCopiedAsideIsRestoredWhole) {
    copy_text_field(g_driver_path, sizeof g_driver_path, "/drivers/");
    g_recording_mode = 2;
    g_keep_days = 9;
    g_window_display_mode[3] = 2;
    const SettingsBlockCopy aside = copy_settings_block();

    copy_text_field(g_driver_path, sizeof g_driver_path, "/elsewhere/");
    g_recording_mode = 5;
    g_keep_days = 1;
    g_window_display_mode[3] = 1;
    restore_settings_block(aside);

    EXPECT_STREQ(g_driver_path, "/drivers/");
    EXPECT_EQ(g_recording_mode, 2);
    EXPECT_EQ(g_keep_days, 9);
    EXPECT_EQ(g_window_display_mode[3], 2);
}

}  // namespace
