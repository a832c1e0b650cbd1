#include "core/shared_helpers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include <gtest/gtest.h>

using namespace korvex::core;

namespace {

std::string temp_dir() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string root = CORE_TEST_TMP_ROOT;
    mkdir(root.c_str(), 0755);
    std::string dir = root + info->test_suite_name() + "." + info->name() + "." + std::to_string(getpid()) + "/";
    mkdir(dir.c_str(), 0755);
    return dir;
}

std::string trimmed(const std::string& s) {
    size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
}

TEST(ColourCodeToRgb, FamiliesAndOthers) {
    struct {
        int family;
        uint32_t rgb;
    } cases[] = {{0x100, 0x00C800}, {0x200, 0x0000FF}, {0x300, 0xFF0000}, {0x400, 0xFFFF00}, {0x500, 0x808080},
                 {0x600, 0x0080FF}, {0x700, 0xFF00FF}, {0x000, 0},        {0x800, 0},        {0x104, 0}};
    for (auto c : cases) EXPECT_EQ(colour_code_to_rgb(c.family), c.rgb) << std::hex << c.family;
}

TEST(FormatValue8, TextsOfTheValueColumn) {
    struct {
        double value;
        const char* text;
    } cases[] = {
        {12.5, "12.5"},
        {123456789.0, "1.2e+08"},
        {-0.05, "-5.0e-2"},
        {0.0, "0"},
        {10.0, "10"},
        {3.14159, "3.142"},
        {0.01, "0.01"},
        {0.005, "5.0e-03"},
        {-0.1, "-0.1"},
        {-123.456, "-123.45"},
        {1234567.891, "1234567"},
        {123456.7, "123456"},   // cut to 7, trailing point dropped
        {-999999.9, "-999999"},
        {1e7, "1.0e+07"},
        {-2e6, "-2.0e+6"},
        {-9.94e9, "-9.9e+9"},
        {-1e10, "-1e+010"},
        {-2.6e15, "-3e+015"},
        // Exponents that do not fit the stripped forms keep their digits.
        {1.2e100, "1e+100"},
        {-1e-12, "-1e-12"},
        {3e-150, "3e-150"},
        // Rounding into an eighth integer digit must not read as 1000000.
        {9999999.9996, "1.0e+07"},
        {-999999.9999, "-1.0e+6"},
    };
    for (auto c : cases) {
        std::string out = format_value_8(c.value);
        EXPECT_EQ(out.size(), 8u) << c.value;
        EXPECT_EQ(out[0], ' ') << c.value;
        EXPECT_EQ(trimmed(out), c.text) << c.value;
    }
}

TEST(FormatValue8, BufferLayout) {
    char out[12];
    std::memset(out, 'Z', sizeof out);
    format_value_8(12.5, out);
    EXPECT_STREQ(out, "    12.5");
    EXPECT_EQ(out[9], ' ');
    EXPECT_EQ(out[10], 'Z');  // nothing written past the 10 bytes
}

TEST(SignAndRect, Edges) {
    EXPECT_EQ(sign_of(-7), -1);
    EXPECT_EQ(sign_of(0), 0);
    EXPECT_EQ(sign_of(int64_t{1} << 40), 1);
    EXPECT_EQ(sign_of(-0.5), -1);
    EXPECT_EQ(point_in_rect(10, 20, 10, 20, 30, 40), 1);
    EXPECT_EQ(point_in_rect(30, 40, 10, 20, 30, 40), 1);
    EXPECT_EQ(point_in_rect(31, 40, 10, 20, 30, 40), 0);
    EXPECT_EQ(point_in_rect(10, 19, 10, 20, 30, 40), 0);
}

TEST(ParseBinary64, BitsCountFromTheEnd) {
    EXPECT_EQ(parse_binary64(("1" + std::string(39, '0')).c_str()), uint64_t{1} << 39);
    EXPECT_EQ(parse_binary64("101"), 5u);
    EXPECT_EQ(parse_binary64("1x1"), 5u);  // other characters count as 0
    EXPECT_EQ(parse_binary64(""), 0u);
    // Digits beyond bit 63 are ignored instead of shifting out of range.
    EXPECT_EQ(parse_binary64(std::string(70, '1').c_str()), ~uint64_t{0});
    EXPECT_EQ(parse_binary64(("1" + std::string(64, '0')).c_str()), 0u);
}

TEST(ParseHex64, PrefixDigitsAndStop) {
    EXPECT_EQ(parse_hex64("0xFF"), 255u);
    EXPECT_EQ(parse_hex64("FFg1"), 255u);
    EXPECT_EQ(parse_hex64("0X1a"), 26u);
    EXPECT_EQ(parse_hex64("ffffffffffffffff"), ~uint64_t{0});
    EXPECT_EQ(parse_hex64("12345678123456789"), 0x1234567812345678u);  // at most 16 digits
    EXPECT_EQ(parse_hex64(""), 0u);
    EXPECT_EQ(parse_hex64("0x"), 0u);
}

TEST(PathParts, BothSeparators) {
    struct {
        const char* path;
        const char* dir;
        const char* file;
    } cases[] = {
        {"C:\\data\\run.sps", "C:\\data\\", "run.sps"},
        {"/home/u/rec/run.sps", "/home/u/rec/", "run.sps"},
        {"C:\\data\\", "C:\\data\\", ""},
        {"/home/u/", "/home/u/", ""},
        {"run.sps", "", "run.sps"},
        {"C:\\data\\\\", "C:\\data\\", ""},   // two trailing separators lose one
        {"/srv/a\\b.sps", "/srv/a\\", "b.sps"},  // mixed, as stored on one system and read on another
        {"", "", ""},
    };
    for (auto c : cases) {
        EXPECT_EQ(path_directory_part(c.path), c.dir) << c.path;
        EXPECT_EQ(path_file_name_part(c.path), c.file) << c.path;
    }
}

TEST(StripTrailingZeros, OnlyAfterThePoint) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"12.500", "12.5"}, {"12.000", "12"}, {"100", "100"}, {"0.0", "0"},
                 {"1.05", "1.05"},   {"-3.10", "-3.1"}, {"", ""},       {"2.", "2"}};
    for (auto c : cases) {
        std::string s = c.in;
        EXPECT_EQ(strip_trailing_zeros(s), std::strlen(c.out)) << c.in;
        EXPECT_EQ(s, c.out) << c.in;
    }
}

TEST(ReadTextLine, LinesLongLinesAndEnd) {
    std::string path = temp_dir() + "lines.txt";
    std::string long_line(250, 'a');
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fputs(("first\r\nsecond\n" + long_line + "\nlast").c_str(), f);
    std::fclose(f);

    f = std::fopen(path.c_str(), "rb");
    ASSERT_TRUE(f);
    char buf[200];
    ASSERT_EQ(read_text_line(f, buf), 1);
    EXPECT_STREQ(buf, "first");
    ASSERT_EQ(read_text_line(f, buf), 1);
    EXPECT_STREQ(buf, "second");
    ASSERT_EQ(read_text_line(f, buf), 1);
    EXPECT_EQ(std::string(buf), std::string(199, 'a'));  // the rest comes next
    ASSERT_EQ(read_text_line(f, buf), 1);
    EXPECT_EQ(std::string(buf), std::string(51, 'a'));
    ASSERT_EQ(read_text_line(f, buf), 1);
    EXPECT_STREQ(buf, "last");
    EXPECT_EQ(read_text_line(f, buf), kReadTextLineEnd);
    std::fclose(f);
}

TEST(MakeUniqueSignalFileName, CountsSecondsIntoTheNextMinute) {
    const LocalTime t{2024, 3, 7, 10, 15, 58};
    std::set<std::string> existing = {"/rec/2024-03-07 10.15.58.sps", "/rec/2024-03-07 10.15.59.sps"};
    auto exists = [&](const std::string& p) { return existing.count(p) > 0; };

    std::string name = "/rec/tmp.sps";
    EXPECT_EQ(make_unique_signal_file_name(name, t, exists), 1);
    EXPECT_EQ(name, "/rec/2024-03-07 10.16.00.sps");

    // Stored Windows folder kept as it is.
    name = "C:\\rec\\old.sps";
    EXPECT_EQ(make_unique_signal_file_name(name, t, [](const std::string&) { return false; }), 1);
    EXPECT_EQ(name, "C:\\rec\\2024-03-07 10.15.58.sps");
}

TEST(MakeUniqueSignalFileName, GivesUpAfterTwentyNames) {
    int tried = 0;
    std::string name = "/rec/x.sps";
    EXPECT_EQ(make_unique_signal_file_name(name, {2024, 12, 31, 23, 59, 58}, [&](const std::string&) {
                  ++tried;
                  return true;
              }),
              0);
    EXPECT_EQ(tried, 20);
    // 58, 59, then 0..17 of minute 60: no carry into the hour.
    EXPECT_EQ(name, "/rec/2024-12-31 23.60.17.sps");
}

TEST(MakeUniqueSignalFileName, RealFiles) {
    std::string dir = temp_dir();
    std::string name = dir + "tmp.sps";
    ASSERT_EQ(make_unique_signal_file_name(name), 1);
    EXPECT_EQ(name.rfind(dir, 0), 0u);
    EXPECT_EQ(name.size(), dir.size() + std::string("2024-03-07 10.15.58.sps").size());
    // Create it: the next call must not return the same name.
    std::FILE* f = std::fopen(name.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fclose(f);
    std::string again = dir + "tmp.sps";
    ASSERT_EQ(make_unique_signal_file_name(again), 1);
    EXPECT_NE(again, name);
}

TEST(FileSizeAndProgramDirectory, Basics) {
    std::string dir = temp_dir();
    std::string path = dir + "f.bin";
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(std::string(123, 'x').data(), 1, 123, f);
    std::fclose(f);
    EXPECT_EQ(get_file_size64(path), 123);
    EXPECT_EQ(get_file_size64(dir + "missing"), -1);
    EXPECT_EQ(get_file_size64(dir), -1);
    std::string prog = program_directory();
    ASSERT_FALSE(prog.empty());
    EXPECT_EQ(prog.back(), '/');
    EXPECT_EQ(access((prog + "core_tests").c_str(), F_OK), 0);
}

}  // namespace
