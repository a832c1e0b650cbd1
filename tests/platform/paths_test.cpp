#include "platform/paths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "test_tmp.h"

TEST(Paths, ProgramDirIsTheExecutablesFolderNotTheCurrentOne) {
    std::string dir = platform::program_dir();
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.back(), '/');
    EXPECT_TRUE(platform::file_exists(dir + "platform_tests"));
}

TEST(Paths, FindsAFileStoredInAnotherCase) {
    std::string dir = make_test_dir();
    std::ofstream(dir + "Symbols.SEQ") << "x";
    EXPECT_EQ(platform::find_file_nocase(dir + "symbols.seq"), dir + "Symbols.SEQ");
    EXPECT_EQ(platform::find_file_nocase(dir + "Symbols.SEQ"), dir + "Symbols.SEQ");
    EXPECT_FALSE(platform::find_file_nocase(dir + "other.seq"));
    // A stored Windows path with backslashes still finds the file.
    std::string win = dir + "SYMBOLS.seq";
    for (auto& c : win)
        if (c == '/') c = '\\';
    EXPECT_EQ(platform::normalize_separators(win), dir + "SYMBOLS.seq");
    EXPECT_EQ(platform::find_file_nocase(win), dir + "Symbols.SEQ");
}

TEST(Paths, WindowsLocationsFollowTheirOverrides) {
    std::string dir = make_test_dir();
    setenv("KORVEX_ERROR_FILE", (dir + "err.txt").c_str(), 1);
    setenv("KORVEX_SYSTEM_DRIVER_DIR", dir.c_str(), 1);
    EXPECT_EQ(platform::error_file_path(), dir + "err.txt");
    EXPECT_EQ(platform::system_driver_dir(), dir);
    unsetenv("KORVEX_ERROR_FILE");
    unsetenv("KORVEX_SYSTEM_DRIVER_DIR");
    EXPECT_NE(platform::error_file_path(), dir + "err.txt");
}

TEST(Paths, CopyNeverOverwritesAndLeavesNoHalfCopy) {
    std::string dir = make_test_dir();
    std::ofstream(dir + "a") << "first";
    std::ofstream(dir + "b") << "second";
    EXPECT_FALSE(platform::copy_file_no_overwrite(dir + "a", dir + "b"));
    std::string text;
    std::getline(std::ifstream(dir + "b"), text);
    EXPECT_EQ(text, "second");
    EXPECT_TRUE(platform::copy_file_no_overwrite(dir + "a", dir + "c"));
    std::getline(std::ifstream(dir + "c"), text);
    EXPECT_EQ(text, "first");
    EXPECT_FALSE(platform::copy_file_no_overwrite(dir + "missing", dir + "d"));
    EXPECT_FALSE(platform::file_exists(dir + "d"));
}
