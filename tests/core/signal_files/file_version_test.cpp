// The version stamp of the deliverables, read without loading the files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/signal_files/file_version.h"

namespace kc = korvex::core;
namespace fs = std::filesystem;

namespace {

std::string read_file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FileVersion : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::string(CORE_TEST_TMP_ROOT) + "file_version_" + std::to_string(::getpid()) + "/";
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_ + name, std::ios::binary) << bytes;
        return dir_ + name;
    }
    std::string dir_;
};

TEST_F(FileVersion, EveryDeliverableCarriesTheBuildsStamp) {
    const uint32_t expected = KORVEX_VERSION_NUMBER;
    ASSERT_NE(expected, 0u);
    char text[32];
    std::snprintf(text, sizeof text, "%3i.%2i.%2i", int(expected >> 16), int(expected >> 8 & 0xFF),
                  int(expected & 0xFF));
    for (const std::string& path : {std::string(QUELLIX_PATH), std::string(NULVANE_PATH),
                                   std::string(KORVEX_BIN_DIR) + "talmuna_de.so",
                                   std::string(CORE_FIXTURE_DIR) + "fixture_language_no_export.so"}) {
        SCOPED_TRACE(path);
        std::string shown = "unchanged";
        EXPECT_EQ(kc::get_file_version(path, &shown), expected);
        EXPECT_EQ(shown, text);
    }
    // A program built without the stamp: the test program itself.
    std::string shown = "unchanged";
    EXPECT_EQ(kc::get_file_version("/proc/self/exe", &shown), 0u);
    EXPECT_EQ(shown, "");
}

TEST_F(FileVersion, DamagedOrForeignFilesHaveNoVersion) {
    const std::string module = read_file_text(QUELLIX_PATH);
    ASSERT_GT(module.size(), 4096u);
    const size_t note = module.find(std::string("korvex\0\0", 8));
    ASSERT_NE(note, std::string::npos);
    std::string bad_name_size = module;
    std::memset(&bad_name_size[note - 12], 0xFF, 4);
    std::string bad_desc_size = module;
    std::memset(&bad_desc_size[note - 8], 0x7F, 4);
    std::string far_sections = module;
    std::memset(&far_sections[40], 0xFF, 8);  // section headers past the end
    std::string many_sections = module;
    std::memset(&many_sections[60], 0xFF, 2);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"text", "not a program at all\n"},
        {"elf_magic_only", "\x7f" "ELF"},
        {"header_cut", module.substr(0, 40)},
        {"sections_cut", module.substr(0, module.size() / 2)},
        {"note_name_size", bad_name_size},
        {"note_desc_size", bad_desc_size},
        {"far_sections", far_sections},
        {"many_sections", many_sections},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string shown = "unchanged";
        EXPECT_EQ(kc::get_file_version(Write(c.name, c.bytes), &shown), 0u);
        EXPECT_EQ(shown, "");
    }
    EXPECT_EQ(kc::get_file_version(dir_ + "missing"), 0u);
    EXPECT_EQ(kc::get_file_version(dir_), 0u);  // a folder
    // The untouched copy still reads, so the cases above fail for their damage.
    EXPECT_EQ(kc::get_file_version(Write("copy", module)), uint32_t(KORVEX_VERSION_NUMBER));
}

TEST(VersionText, FieldsAreRightAligned) {
    EXPECT_EQ(kc::version_text(5 << 16 | 1 << 8 | 3), "  5. 1. 3");
    EXPECT_EQ(kc::version_text(255 << 16 | 10 << 8 | 99), "255.10.99");
}

}  // namespace
