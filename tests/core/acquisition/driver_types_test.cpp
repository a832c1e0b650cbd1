#include "core/acquisition/driver_types.h"

#include <fstream>
#include <string>
#include <vector>

#include "core/config/program_settings.h"
#include "driver_test_support.h"

using namespace korvex::core;

namespace {

void write_text(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

class DriverDiscovery : public DriverFolderTest {};

TEST_F(DriverDiscovery, FindsFixtureAndPlaceholderAndRefusesBrokenFilesWithReason) {
    put(NULVANE_PATH, "nulvane_1.so");
    put(FIXDRV_PATH, "fixdrv_1.so");
    put(FIXDRV_PATH, "fixdrv_2.so");
    put(FIXDRV_LACKING_PATH, "lacking_1.so");
    write_text(dir_ + "broken.so", "not a library at all");
    write_text(dir_ + "readme.txt", "ignored: not a library name");

    std::vector<DriverRefusal> refused;
    EXPECT_EQ(discover_installed_drivers(&refused, dir_), 1);
    ASSERT_EQ(g_installed_driver_total, 2);

    const DriverTypeRecord& fixture = g_installed_drivers[0];
    EXPECT_EQ(fixture.type_id, kFixtureTypeId);
    EXPECT_EQ(fixture.version, 0x50000);
    EXPECT_STREQ(fixture.display_name, "Fixture driver");
    EXPECT_EQ(fixture.base_path, dir_ + "fixdrv");
    EXPECT_EQ(fixture.instance_files, 2);  // fixdrv_1 and fixdrv_2
    EXPECT_EQ(fixture.loaded, 0);

    const DriverTypeRecord& placeholder = g_installed_drivers[1];
    EXPECT_EQ(placeholder.type_id, DRIVER_TYPE_PLACEHOLDER);
    EXPECT_EQ(placeholder.base_path, dir_ + "nulvane");
    EXPECT_EQ(placeholder.loaded, 0);

    // Nothing stays loaded after discovery.
    int loaded = 0;
    runtime_free(g_quellix_api.get_all_loaded_softdrivers(&loaded));
    EXPECT_EQ(loaded, 0);

    ASSERT_EQ(refused.size(), 2u);
    EXPECT_EQ(refused[0].path, dir_ + "broken.so");
    EXPECT_NE(refused[0].reason.find("not a loadable library"), std::string::npos) << refused[0].reason;
    EXPECT_EQ(refused[1].path, dir_ + "lacking_1.so");
    EXPECT_NE(refused[1].reason.find("lacks the driver function \"disconnect\""), std::string::npos)
        << refused[1].reason;
}

TEST_F(DriverDiscovery, PlaceholderFoundBeforeOtherDriversGoesLast) {
    put(NULVANE_PATH, "nulvane_1.so");
    put(FIXDRV_PATH, "zfix_1.so");
    EXPECT_EQ(discover_installed_drivers(nullptr, dir_), 1);
    ASSERT_EQ(g_installed_driver_total, 2);
    EXPECT_EQ(g_installed_drivers[0].type_id, kFixtureTypeId);
    EXPECT_EQ(g_installed_drivers[1].type_id, DRIVER_TYPE_PLACEHOLDER);
}

TEST_F(DriverDiscovery, OnlyThePlaceholderLeavesNoUsableType) {
    put(NULVANE_PATH, "nulvane_1.so");
    EXPECT_EQ(discover_installed_drivers(nullptr, dir_), 0);
    EXPECT_EQ(g_installed_driver_total, 1);
}

TEST_F(DriverDiscovery, MissingFolderIsReported) {
    std::vector<DriverRefusal> refused;
    EXPECT_EQ(discover_installed_drivers(&refused, dir_ + "nowhere/"), 0);
    EXPECT_EQ(g_installed_drivers, nullptr);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].reason, "the driver folder does not exist");
}

TEST_F(DriverDiscovery, StartUpFallsBackToTheProgramsDriverFolder) {
    std::filesystem::create_directories(dir_ + "settings_folder");
    std::filesystem::create_directories(dir_ + "program/driver");
    put(FIXDRV_PATH, "program/driver/fixdrv_1.so");
    put(NULVANE_PATH, "program/driver/nulvane_1.so");
    write_text(dir_ + "settings_folder/broken.so", "no driver");
    set_driver_folder(dir_ + "settings_folder");

    std::vector<DriverRefusal> refused;
    EXPECT_EQ(discover_drivers_at_start(&refused, dir_ + "program/"), 1);
    EXPECT_EQ(g_installed_driver_total, 2);
    EXPECT_STREQ(g_driver_path, (dir_ + "program/driver/").c_str());
    EXPECT_STREQ(g_placeholder_driver_path, (dir_ + "program/driver/nulvane_1.so").c_str());
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].path, dir_ + "settings_folder/broken.so");

    // A folder with a usable driver is kept.
    EXPECT_EQ(discover_drivers_at_start(nullptr, dir_ + "elsewhere/"), 1);
    EXPECT_STREQ(g_driver_path, (dir_ + "program/driver/").c_str());
}

// The discovered record drives the runtime's instance copies: each instance
// gets its own file and in-use flag, and a freed index is used again.
TEST_F(DriverDiscovery, DiscoveredTypeLoadsInstanceCopies) {
    put(FIXDRV_PATH, "fixdrv_1.so");
    ASSERT_EQ(discover_installed_drivers(nullptr, dir_), 1);
    DriverTypeRecord* type = &g_installed_drivers[0];

    SoftDriverSlot* first = g_quellix_api.load_softdriver(type);
    SoftDriverSlot* second = g_quellix_api.load_softdriver(type);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->instance, 0);
    EXPECT_EQ(second->instance, 1);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "fixdrv_2.so"));
    EXPECT_EQ(type->loaded, 2);
    EXPECT_EQ(type->in_use[0], 1);
    EXPECT_EQ(type->in_use[1], 1);

    g_quellix_api.unload_softdriver(g_installed_driver_total, g_installed_drivers, 0, first, 1, 1);
    EXPECT_EQ(type->in_use[0], 0);
    SoftDriverSlot* again = g_quellix_api.load_softdriver(type);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->instance, 0);
}

TEST_F(DriverDiscovery, ExitDeletesTheExtraInstanceCopiesOnly) {
    put(FIXDRV_PATH, "fixdrv_1.so");
    ASSERT_EQ(discover_installed_drivers(nullptr, dir_), 1);
    for (int i = 0; i < 3; ++i) ASSERT_NE(g_quellix_api.load_softdriver(&g_installed_drivers[0]), nullptr);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "fixdrv_3.so"));
    g_quellix_api.unload_all_softdriver(g_installed_driver_total, g_installed_drivers);

    delete_extra_instance_copies(g_installed_drivers, g_installed_driver_count);
    EXPECT_TRUE(std::filesystem::exists(dir_ + "fixdrv_1.so"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "fixdrv_2.so"));
    EXPECT_FALSE(std::filesystem::exists(dir_ + "fixdrv_3.so"));
}

TEST(StripInstanceSuffix, CutsOnlyAnUnderscoreWithDigitsBeforeTheSuffix) {
    struct Case {
        const char* path;
        const char* base;
    } cases[] = {
        {"/d/brisel_1.so", "/d/brisel"},
        {"/d/brisel_12.so", "/d/brisel"},
        {"/d/my_drv_3.so", "/d/my_drv"},
        {"/d/nulvane.so", "/d/nulvane.so"},
        {"/d/brisel_.so", "/d/brisel_.so"},
        {"/d/brisel1.so", "/d/brisel1.so"},
        {"/d/brisel_1.dll", "/d/brisel_1.dll"},
    };
    for (const Case& c : cases) EXPECT_EQ(strip_instance_suffix(c.path), c.base) << c.path;
}

}  // namespace
