#include "platform/dynlib.h"

#include <gtest/gtest.h>

#include <fstream>

#include "test_tmp.h"

TEST(DynLib, MissingLibraryNamesTheFile) {
    platform::DynLib lib;
    std::string path = make_test_dir() + "absent" + platform::kLibrarySuffix;
    EXPECT_FALSE(lib.open(path));
    EXPECT_NE(lib.error().find(path), std::string::npos) << lib.error();
}

TEST(DynLib, FileThatIsNotALibraryIsRefusedWithItsName) {
    std::string path = make_test_dir() + "garbage" + platform::kLibrarySuffix;
    std::ofstream(path) << "not an ELF file";
    platform::DynLib lib;
    EXPECT_FALSE(lib.open(path));
    EXPECT_NE(lib.error().find(path), std::string::npos) << lib.error();
}

TEST(DynLib, MissingSymbolNamesFileAndSymbol) {
    std::string path = std::string(FIXTURE_DIR) + "fixture_runtime" + platform::kLibrarySuffix;
    platform::DynLib lib;
    ASSERT_TRUE(lib.open(path)) << lib.error();
    EXPECT_NE(lib.symbol("fixture_runtime_add"), nullptr);
    EXPECT_EQ(lib.symbol("no_such_function"), nullptr);
    EXPECT_NE(lib.error().find(path), std::string::npos) << lib.error();
    EXPECT_NE(lib.error().find("no_such_function"), std::string::npos) << lib.error();
}
