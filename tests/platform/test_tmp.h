#pragma once
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

// A fresh folder per test below the build tree, so parallel runs never meet.
inline std::string make_test_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string root = TEST_TMP_ROOT;
    mkdir(root.c_str(), 0755);
    std::string dir = root + info->test_suite_name() + "." + info->name() + "." + std::to_string(getpid()) + "/";
    std::system(("rm -rf '" + dir + "'").c_str());
    mkdir(dir.c_str(), 0755);
    return dir;
}
