// The export settings read back from the registry store, and the writers of
// the export dialogs, each with its own bits.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "analysis/export/export_settings.h"
#include "core/config/program_settings.h"
#include "platform/registry.h"

using namespace korvex::analysis;
using namespace korvex::core;
namespace fs = std::filesystem;

namespace {

uint32_t bits_of(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

class ExportSettings : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(ROAD_OUTPUT_DIR) / ("export_settings_" + std::string(info->name()) + "_" + std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        saved_ = copy_settings_block();
        // Values that no load leaves by chance.
        copy_text_field(g_export_file, sizeof g_export_file, "/before/export.txt");
        g_export_flag = 0xDEAD;
        g_export_interval = 3.5f;
        g_export_per_sample = 7;
        g_export_html_pic_count = 99;
        g_export_html_pic_size = 77;
        copy_text_field(g_export_html_description, sizeof g_export_html_description, "before");
    }
    void TearDown() override {
        restore_settings_block(saved_);
        fs::remove_all(dir_);
    }
    platform::Registry store() { return platform::Registry((dir_ / "registry.txt").string()); }

    fs::path dir_;
    SettingsBlockCopy saved_;
};

// Without the key nothing changes; an empty key gives every default but the
// file; a complete key is read whole; PicSize 8 is kept as stored.
TEST_F(ExportSettings, LoadReadsValuesAndDefaults) {
    platform::Registry reg = store();
    LoadExportSettings(reg);
    EXPECT_STREQ(g_export_file, "/before/export.txt");
    EXPECT_EQ(g_export_flag, 0xDEADu);
    EXPECT_EQ(g_export_per_sample, 7);

    // ExportFlag missing, ExportFile present; the rest malformed.
    ASSERT_TRUE(reg.set_string(kExportSettingsKey, "ExportFile", "/tmp/x/tabelle.csv"));
    ASSERT_TRUE(reg.set_dword(kExportSettingsKey, "ExportHTMLPicCount", 5));         // wrong type
    ASSERT_TRUE(reg.set_binary(kExportSettingsKey, "ExportHTMLPicSize", "\x02\x00", 2));  // wrong size
    ASSERT_TRUE(reg.set_string(kExportSettingsKey, "ExportHTMLDescription", std::string(500, 'a')));  // too long
    LoadExportSettings(reg);
    EXPECT_STREQ(g_export_file, "/tmp/x/tabelle.csv");
    EXPECT_EQ(g_export_flag, 0x5011u);
    EXPECT_EQ(bits_of(g_export_interval), bits_of(10.0f));
    EXPECT_EQ(g_export_per_sample, 0);
    EXPECT_EQ(g_export_html_pic_count, 20);
    EXPECT_EQ(g_export_html_pic_size, 1);
    EXPECT_STREQ(g_export_html_description, "");

    const uint8_t count[2] = {0x2C, 0x01};
    const uint8_t size = 8;
    ASSERT_TRUE(reg.set_dword(kExportSettingsKey, "ExportFlag", 0x4292));
    ASSERT_TRUE(reg.set_dword(kExportSettingsKey, "ExportInterval", bits_of(0.01f)));
    ASSERT_TRUE(reg.set_binary(kExportSettingsKey, "ExportHTMLPicCount", count, 2));
    ASSERT_TRUE(reg.set_binary(kExportSettingsKey, "ExportHTMLPicSize", &size, 1));
    ASSERT_TRUE(reg.set_string(kExportSettingsKey, "ExportHTMLDescription", "Anlage Süd"));
    LoadExportSettings(reg);
    EXPECT_EQ(g_export_flag, 0x4292u);
    EXPECT_EQ(bits_of(g_export_interval), bits_of(0.01f));
    EXPECT_EQ(g_export_per_sample, 1);  // the on-change bit 0x200
    EXPECT_EQ(g_export_html_pic_count, 300);
    EXPECT_EQ(g_export_html_pic_size, 8);
    EXPECT_STREQ(g_export_html_description, "Anlage Süd");
}

// Each writer replaces only its own bits and stores what a load reads back.
// The first export in a store without export settings keeps the interval it
// ran with: the next load, and the properties dialog it fills, show that one
// and not the stored default. A stored interval is left as it is.
TEST_F(ExportSettings, FirstExportKeepsTheIntervalItRanWith) {
    platform::Registry reg = store();
    g_export_interval = 0.1f;
    ASSERT_TRUE(StoreExportFileSettings(reg, "/tmp/x/a.csv", 0x4002));
    g_export_interval = 3.5f;
    LoadExportSettings(reg);
    EXPECT_EQ(bits_of(g_export_interval), bits_of(0.1f));

    ASSERT_TRUE(reg.set_dword(kExportSettingsKey, "ExportInterval", bits_of(0.01f)));
    g_export_interval = 0.1f;
    ASSERT_TRUE(StoreExportFileSettings(reg, "/tmp/x/b.csv", 0x4002));
    LoadExportSettings(reg);
    EXPECT_EQ(bits_of(g_export_interval), bits_of(0.01f));
}

TEST_F(ExportSettings, WritersKeepTheOtherBits) {
    platform::Registry reg = store();
    g_export_flag = 0xFFFFFFFF;
    ASSERT_TRUE(StoreExportTextSettings(reg, kExportTab | kExportEveryRecord, true, kExportFixedInterval, 1));
    EXPECT_EQ(g_export_flag, 0xFFFFED4Fu);
    EXPECT_EQ(g_export_per_sample, 1);
    ASSERT_TRUE(StoreExportFileSettings(reg, "/data/out.txt", kExportMarkedRange | kExportText));
    EXPECT_EQ(g_export_flag, 0xFFFF4D4Cu);
    ASSERT_TRUE(StoreExportHtmlSettings(reg, 0, 12, 4, "Beschreibung"));
    EXPECT_EQ(g_export_flag, 0xFFFF454Cu);
    ASSERT_TRUE(StoreExportPictureSettings(reg, kExportPng));
    EXPECT_EQ(g_export_flag, 0xFFE4454Cu);
    // Without the interval the text writer leaves interval and mode.
    g_export_interval = 2.0f;
    ASSERT_TRUE(StoreExportTextSettings(reg, kExportSemicolon | kExportHeader, false, 0.5f, 0));
    EXPECT_EQ(g_export_flag, 0xFFE4511Cu);
    EXPECT_EQ(g_export_interval, 2.0f);
    EXPECT_EQ(g_export_per_sample, 1);

    g_export_flag = 0;
    g_export_html_pic_count = 0;
    g_export_per_sample = 5;
    LoadExportSettings(reg);
    EXPECT_EQ(g_export_flag, 0xFFE4511Cu);
    EXPECT_STREQ(g_export_file, "/data/out.txt");
    EXPECT_EQ(g_export_interval, 2.0f);
    EXPECT_EQ(g_export_html_pic_count, 12);
    EXPECT_EQ(g_export_html_pic_size, 4);
    EXPECT_STREQ(g_export_html_description, "Beschreibung");
    EXPECT_EQ(g_export_per_sample, 0);  // 0x600 clear
}

// A store that cannot be saved: each writer still sets what its dialog
// shows, so the export runs with it, and says that the store failed.
TEST_F(ExportSettings, WriterWhoseStoreCannotBeSavedSetsWhatItsDialogShows) {
    // The store's replacement file cannot be made: a folder holds its name.
    std::filesystem::create_directories(dir_ / ("registry.txt.new." + std::to_string(::getpid())) / "kept");
    platform::Registry reg((dir_ / "registry.txt").string());
    EXPECT_FALSE(StoreExportTextSettings(reg, kExportComma, true, 0.5f, 0));
    EXPECT_FALSE(StoreExportHtmlSettings(reg, kExportOwnWindow, 3, 2, "neu"));
    EXPECT_FALSE(StoreExportPictureSettings(reg, kExportGif));
    EXPECT_FALSE(StoreExportFileSettings(reg, "/new/file.csv", kExportHtml | kExportWholeFile));
    EXPECT_EQ(g_export_flag, (0xDEADu & 0xFFE00008u) | kExportComma | kExportOwnWindow | kExportGif | kExportHtml |
                                 kExportWholeFile);
    EXPECT_EQ(g_export_interval, 0.5f);
    EXPECT_EQ(g_export_per_sample, 0);
    EXPECT_EQ(g_export_html_pic_count, 3);
    EXPECT_EQ(g_export_html_pic_size, 2);
    EXPECT_STREQ(g_export_html_description, "neu");
    EXPECT_STREQ(g_export_file, "/new/file.csv");
}

TEST(ExportSeparator, LaterBitWinsAndNoneIsSemicolon) {
    EXPECT_EQ(export_separator(0), ';');
    EXPECT_EQ(export_separator(0x10), ';');
    EXPECT_EQ(export_separator(0x30), ',');
    EXPECT_EQ(export_separator(0x70), '\t');
    EXPECT_EQ(export_separator(0x90), ' ');
}

}  // namespace
