#pragma once
// A driver folder of test copies and the runtime bound once per process, for
// the tests of driver discovery and driver configuration.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/acquisition/driver_types.h"
#include "core/acquisition/runtime_api.h"

inline constexpr int kFixtureTypeId = 4242;

inline void bind_test_runtime() {
    using namespace korvex::core;
    if (!runtime_bound()) {
        ASSERT_EQ(bind_quellix(&g_quellix_api, QUELLIX_PATH), 0);
    }
}

// A fresh folder per test below the build tree.
inline std::string fresh_test_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string root = CORE_TEST_TMP_ROOT;
    mkdir(root.c_str(), 0755);
    std::string dir = root + info->test_suite_name() + "." + info->name() + "." + std::to_string(getpid()) + "/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// Unloads every driver and forgets the installed types at the end of a test.
class DriverFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        bind_test_runtime();
        dir_ = fresh_test_dir();
    }
    void TearDown() override {
        using namespace korvex::core;
        g_quellix_api.unload_all_softdriver(g_installed_driver_total, g_installed_drivers);
        free_installed_drivers(&g_installed_driver_count, &g_installed_drivers);
        g_installed_driver_total = 0;
        std::filesystem::remove_all(dir_);
    }
    void put(const std::string& from, const std::string& name) {
        std::filesystem::copy_file(from, dir_ + name, std::filesystem::copy_options::overwrite_existing);
    }
    std::string dir_;
};
