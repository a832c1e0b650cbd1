#include "common/value_format.h"

#include <korvex/address_record.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using drv::AdrFormatEntry;

constexpr uint16_t kBit = 0x102, kByte = 0x104, kWord = 0x308, kDword = 0x310, kReal = 0x320;
constexpr uint16_t kTimer = 0x508, kCounter = 0x608;

AddressRecord record(uint16_t type, uint16_t format, uint8_t decimals = 0, uint8_t exponent = 0) {
    AddressRecord r{};
    r.type = type;
    r.value_format = format;
    r.display_digits = decimals;
    r.digits_switch = exponent;
    return r;
}

std::string format(const AddressRecord& r, int display, double v) {
    char out[drv::kFormatTextSize];
    memset(out, '#', sizeof out);
    out[sizeof out - 1] = 0;
    EXPECT_EQ(drv::adr_get_format_str(&r, display, out, &v), 0);
    return out;
}

// --- lists and defaults --------------------------------------------------------

std::vector<uint16_t> ids_of(uint16_t type) {
    AddressRecord r = record(type, 0);
    std::vector<uint16_t> out;
    AdrFormatEntry entries[drv::kAdrFormatListMax];
    const int n = drv::adr_get_available_formats(&r, entries, 0);
    for (int i = 0; i < n; ++i) out.push_back(entries[i].id);
    EXPECT_EQ(drv::adr_get_available_formats_size(&r, 0), n);
    return out;
}

using Ids = std::vector<uint16_t>;

TEST(AvailableFormats, ListPerWidthAndArea) {
    EXPECT_EQ(ids_of(kBit), (Ids{1}));
    EXPECT_EQ(ids_of(kByte), (Ids{3, 0x2004, 2, 5, 6}));
    EXPECT_EQ(ids_of(kByte | 1), (Ids{3, 0x2004, 2, 5, 6})) << "the signed bit does not change the width";
    EXPECT_EQ(ids_of(kTimer), (Ids{9, 2, 3}));
    EXPECT_EQ(ids_of(kCounter), (Ids{8, 2, 3}));
    EXPECT_EQ(ids_of(kWord), (Ids{10, 3, 0x2004, 2, 5, 6}));
    EXPECT_EQ(ids_of(0x408), (Ids{10, 3, 0x2004, 2, 5, 6}));
    const Ids dword{11, 12, 0x1007, 10, 3, 0x2004, 2, 5, 6};
    EXPECT_EQ(ids_of(kDword), dword);
    EXPECT_EQ(ids_of(kReal), dword);
    EXPECT_EQ(ids_of(0x100), Ids{});
    EXPECT_EQ(ids_of(0x106), Ids{}) << "no single width";
    EXPECT_EQ(ids_of(0x140), Ids{});
}

TEST(AvailableFormats, FullListNamesAndCategories) {
    AdrFormatEntry entries[drv::kAdrFormatListMax];
    memset(entries, 0x5A, sizeof entries);
    ASSERT_EQ(drv::adr_get_available_formats(nullptr, entries, 0), 11);
    EXPECT_EQ(drv::adr_get_available_formats_size(nullptr, 0), 11);
    const struct {
        uint16_t id;
        uint8_t category;
        const char* name[3];  // German, English, French
    } expected[] = {
        {0x2004, 3, {"Dezimal mit Vorzeichen", "Signed Decimal", "D\xC3\xA9" "cimal sign\xC3\xA9"}},
        {3, 3, {"Dezimal ohne Vorzeichen", "Unsigned Decimal", "D\xC3\xA9" "cimal non sign\xC3\xA9"}},
        {2, 0, {"Hexadezimal", "Hexadecimal", "Hexad\xC3\xA9" "cimal"}},
        {0x1007, 3, {"Gleitpunkt (REAL)", "Floating-Point (REAL)", "Virgule flottante (REAL)"}},
        {5, 0, {"Bin\xC3\xA4r", "Binary", "Binaire"}},
        {6, 0, {"Zeichen", "Character", "Caract\xC3\xA8re"}},
        {1, 0, {"Bool", "Bool", "Bool"}},
        {11, 4, {"Zeit (TIME)", "Time", "Dur\xC3\xA9" "e"}},
        {12, 4, {"Tageszeit (TIME_OF_DAY)", "Time of Day", "Heure du jour"}},
        {9, 4, {"SIMATIC-Zeit (S5TIME)", "SIMATIC Time (S5TIME)", "Temps SIMATIC (S5TIME)"}},
        {8, 8, {"Z\xC3\xA4hler", "Counter", "Compteur"}},
    };
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(entries[i].id, expected[i].id) << i;
        EXPECT_EQ(entries[i].category, expected[i].category) << i;
        EXPECT_STREQ(entries[i].name, expected[i].name[0]) << i;
        const size_t len = strlen(entries[i].name);
        for (size_t k = len; k < sizeof entries[i].name; ++k) ASSERT_EQ(entries[i].name[k], 0) << "name field zero-filled";
    }
    // Each language its own names: a French page shows no English format.
    for (int language : {1, 2}) {
        ASSERT_EQ(drv::adr_get_available_formats(nullptr, entries, language), 11);
        for (int i = 0; i < 11; ++i) EXPECT_STREQ(entries[i].name, expected[i].name[language]) << i;
    }
    AddressRecord bit = record(kBit, 0);
    ASSERT_EQ(drv::adr_get_available_formats(&bit, entries, 0), 1);
    EXPECT_STREQ(entries[0].name, "BOOL");
    EXPECT_EQ(entries[0].category, 0);
    AddressRecord date = record(kWord, 0);
    ASSERT_EQ(drv::adr_get_available_formats(&date, entries, 1), 6);
    EXPECT_STREQ(entries[0].name, "Date");
    EXPECT_EQ(entries[0].category, 4);
}

TEST(DefaultFormat, PerWidthAndArea) {
    const std::pair<uint16_t, int> cases[] = {
        {kBit, 1}, {kByte, 3}, {kWord, 3}, {kDword, 3}, {0x410, 3}, {kReal, 7}, {kTimer, 9},
        {kCounter, 8}, {0x504, 9}, {0x610, 8}, {0x105, 3}, {0x100, 0}, {0x106, 0}, {0x140, 0},
    };
    for (auto [type, expected] : cases) EXPECT_EQ(drv::adr_get_default_format(&type), expected) << std::hex << type;
    EXPECT_EQ(drv::adr_get_default_format(nullptr), 0);
}

// --- value to text ---------------------------------------------------------------

struct Shown {
    uint16_t type;
    uint16_t format;
    uint8_t decimals;
    uint8_t exponent;
    int display;
    double value;
    const char* text;
};

void PrintTo(const Shown& s, std::ostream* os) { *os << "format " << (s.format & 0xFF) << " value " << s.value; }

class FormatStr : public ::testing::TestWithParam<Shown> {};

TEST_P(FormatStr, WritesTheShownText) {
    const Shown& s = GetParam();
    EXPECT_EQ(format(record(s.type, s.format, s.decimals, s.exponent), s.display, s.value), s.text);
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, FormatStr,
    ::testing::Values(
        Shown{kBit, 1, 0, 0, 1, 0, "0"}, Shown{kBit, 1, 0, 0, 1, 2, "1"}, Shown{kBit, 1, 0, 0, 0, -0.5, "1"},
        Shown{kByte, 2, 0, 0, 1, 0, "0x00"}, Shown{kByte, 2, 0, 0, 1, 255, "0xff"},
        Shown{kByte, 2, 0, 0, 1, 10, "0x0a"}, Shown{kByte, 2, 0, 0, 1, 256, "0x100"},
        Shown{kWord, 2, 0, 0, 1, 0x12, "0x0012"}, Shown{kWord, 2, 0, 0, 1, 0, "0x0000"},
        Shown{kDword, 2, 0, 0, 1, 0, "0x00000000"}, Shown{kDword, 2, 0, 0, 1, 0x12, "0x00000012"},
        Shown{kDword, 2, 0, 0, 1, 3000000000.0, "0xb2d05e00"}, Shown{kDword, 2, 0, 0, 1, 4294967295.0, "0xffffffff"},
        Shown{kByte, 2, 0, 0, 0, 255, "0xff"}, Shown{kByte, 2, 0, 0, 0, 0, "0"},
        Shown{kByte, 5, 0, 0, 1, 5, "00000101"}, Shown{kWord, 5, 0, 0, 1, 0x0102, "00000001\n00000010"},
        Shown{kDword, 5, 0, 0, 1, 1, "00000000\n00000000\n00000000\n00000001"},
        Shown{kByte, 5, 0, 0, 1, 300, "00000001\n00101100"}, Shown{kByte, 5, 0, 0, 0, 5, "101"},
        Shown{kByte, 5, 0, 0, 0, 0, "0"}, Shown{kReal, 5, 0, 0, 1, 5, "00000101"},
        Shown{kByte, 6, 0, 0, 1, 0x41, "A"}, Shown{kWord, 6, 0, 0, 1, 0x4142, "AB"},
        Shown{kDword, 6, 0, 0, 1, 0x414243, "ABC"}, Shown{kDword, 6, 0, 0, 1, 0x41424344, "ABCD"},
        Shown{kDword, 6, 0, 0, 1, 0x41004200, "A B "}, Shown{kByte, 6, 0, 0, 1, 0, " "},
        Shown{kByte, 6, 0, 0, 1, 0xE4, "\xC3\xA4"}, Shown{kByte, 6, 0, 0, 1, 0x80, "\xE2\x82\xAC"},
        Shown{kCounter, 8, 0, 0, 1, 123, "123"}, Shown{kCounter, 8, 0, 0, 1, 70000, "4464"}));

INSTANTIATE_TEST_SUITE_P(
    Numbers, FormatStr,
    ::testing::Values(
        Shown{kWord, 0x2004, 0, 0, 0, 1.5, "1.5"}, Shown{kWord, 0x2004, 0, 0, 0, 0, "0"},
        Shown{kWord, 0x2004, 0, 0, 0, -1.5, "-1.5"}, Shown{kWord, 3, 0, 0, 0, 0.05, "0.05"},
        Shown{kWord, 3, 0, 0, 0, 100000000, "100000000"},
        Shown{kWord, 0x2004, 0, 0, 0, 100000000.5, "1.000e+008"},
        Shown{kWord, 0x2004, 0, 0, 0, -123456789, "-1.235e+008"},
        Shown{kWord, 3, 0, 0, 0, 1e-9, "1.000e-009"}, Shown{kWord, 3, 0, 0, 0, 1e200, "1.000e+200"},
        Shown{kWord, 3, 0, 0, 1, 42.9, "42"}, Shown{kWord, 0x2004, 0, 0, 1, -42.9, "-42"},
        Shown{kWord, 3, 2, 0, 1, 3.14159, "3.14"}, Shown{kWord, 3, 0, 1, 1, 1234.56, "1.235e+003"},
        Shown{kWord, 3, 0, 0, 1, 2e8, "2.000e+008"},
        Shown{kReal, 0x1007, 2, 0, 1, 3.14159, "3.14"}, Shown{kReal, 0x1007, 0, 0, 1, 2.7, "3"},
        Shown{kReal, 0x1007, 0, 1, 1, 2.5, "2.5000e+000"}, Shown{kReal, 0x1007, 3, 0, 1, 1e9, "1.0000e+009"},
        Shown{kReal, 0x1007, 0, 0, 0, 3.14159, "3.14159"}, Shown{kReal, 0x1007, 0, 0, 0, -0.25, "-0.25"},
        Shown{kReal, 0x1007, 0, 0, 0, 2.0, "2"}, Shown{kReal, 0x1007, 0, 0, 0, 1e9, "1.000e+009"},
        Shown{kReal, 0x1007, 0, 0, 0, -5e-10, "-5.000e-010"}));

INSTANTIATE_TEST_SUITE_P(
    Times, FormatStr,
    ::testing::Values(
        Shown{kTimer, 9, 0, 0, 1, 2123, "2m 3s"}, Shown{kTimer, 9, 0, 0, 1, 150, "1s 500ms"},
        Shown{kTimer, 9, 0, 0, 1, 100, "1s 0ms"}, Shown{kTimer, 9, 0, 0, 1, 50, "500ms"},
        Shown{kTimer, 9, 0, 0, 1, 1700, "1m 10s 0ms"}, Shown{kTimer, 9, 0, 0, 1, 1150, "15s 0ms"},
        Shown{kTimer, 9, 0, 0, 1, 3123, "20m 30s"}, Shown{kTimer, 9, 0, 0, 1, 3500, "1h 23m 20s"},
        Shown{kTimer, 9, 0, 0, 1, 4005, "5"},
        Shown{kWord, 10, 0, 0, 1, 0, "1990-01-01"}, Shown{kWord, 10, 0, 0, 1, 10, "1990-01-11"},
        Shown{kWord, 10, 0, 0, 1, 365, "1991-01-01"}, Shown{kWord, 10, 0, 0, 1, 12000, "2022-11-09"},
        Shown{kWord, 10, 0, 0, 1, 65535, "2169-06-06"}, Shown{kWord, 10, 0, 0, 1, 65536 + 10, "1990-01-11"},
        Shown{kDword, 11, 0, 0, 1, 90061001, " 1d 1h 1m 1s 1ms"}, Shown{kDword, 11, 0, 0, 1, -1500, "-1s 500ms"},
        Shown{kDword, 11, 0, 0, 1, 999, " 999ms"}, Shown{kDword, 11, 0, 0, 1, 3600000, " 1h 0m 0s 0ms"},
        Shown{kDword, 11, 0, 0, 1, 61000, " 1m 1s 0ms"}, Shown{kDword, 11, 0, 0, 1, INT_MIN, "-24d 20h 31m 23s 648ms"},
        Shown{kDword, 11, 0, 0, 1, INT_MAX, " 24d 20h 31m 23s 647ms"},
        Shown{kDword, 12, 0, 0, 1, 45296789, "12:34:56.789"}, Shown{kDword, 12, 0, 0, 1, 0, "00:00:00.000"}));

TEST(FormatStr, WritesNothingWhereNoFormatApplies) {
    const Shown untouched[] = {
        {kBit, 2, 0, 0, 1, 1, nullptr},       // hexadecimal display of a bit
        {kReal, 2, 0, 0, 1, 1, nullptr},      // nor of a REAL
        {kTimer, 9, 0, 0, 1, 5000, nullptr},  // S5TIME base 5
        {kWord, 13, 0, 0, 1, 1, nullptr},     // no format 13
        {kWord, 0, 0, 0, 1, 1, nullptr},
    };
    for (const Shown& s : untouched) {
        AddressRecord r = record(s.type, s.format);
        char out[drv::kFormatTextSize];
        strcpy(out, "keep");
        const double v = s.value;
        EXPECT_EQ(drv::adr_get_format_str(&r, s.display, out, &v), 0);
        EXPECT_STREQ(out, "keep") << s.format;
    }
}

TEST(FormatStr, DecimalPlacesBeyondTheSettingRangeStayInsideTheBuffer) {
    AddressRecord r = record(kReal, 0x1007, 255);
    struct {
        char out[drv::kFormatTextSize];
        char guard[8];
    } buf;
    memset(buf.guard, 'G', sizeof buf.guard);
    const double v = -99999999.125;
    EXPECT_EQ(drv::adr_get_format_str(&r, 1, buf.out, &v), 0);
    EXPECT_EQ(std::string(buf.out), "-99999999.125" + std::string(27, '0')) << "30 decimal places at most";
    EXPECT_EQ(std::string(buf.guard, sizeof buf.guard), std::string(8, 'G'));
}

// --- text to value --------------------------------------------------------------------

struct Parsed {
    uint16_t type;
    uint16_t format;
    const char* text;
    int result;
    double value;  // expected when result is 0
};

void PrintTo(const Parsed& p, std::ostream* os) { *os << "format " << (p.format & 0xFF) << " \"" << p.text << '"'; }

class ValueFromFormatStr : public ::testing::TestWithParam<Parsed> {};

TEST_P(ValueFromFormatStr, ParsesOrRefuses) {
    const Parsed& p = GetParam();
    AddressRecord r = record(p.type, p.format);
    double v = -777;
    EXPECT_EQ(drv::adr_get_value_from_format_str(&r, p.text, &v), p.result);
    EXPECT_EQ(v, p.result == 0 ? p.value : -777) << "an invalid text leaves the value untouched";
}

constexpr int kBad = drv::kInvalidValueText;

INSTANTIATE_TEST_SUITE_P(
    All, ValueFromFormatStr,
    ::testing::Values(
        Parsed{kBit, 1, "0", 0, 0}, Parsed{kBit, 1, "1", 0, 1}, Parsed{kBit, 1, "x", 0, 1},
        Parsed{kByte, 2, "0xff", 0, 255}, Parsed{kByte, 2, "0XFF", 0, 255}, Parsed{kByte, 2, "a0", 0, 160},
        Parsed{kDword, 2, "0xffffffffffffffff", 0, 18446744073709551615.0},
        Parsed{kDword, 2, "0x1ffffffffffffffff", kBad, 0}, Parsed{kByte, 2, "0xg1", kBad, 0},
        Parsed{kByte, 2, "0x", kBad, 0}, Parsed{kByte, 2, " 1", kBad, 0},
        Parsed{kWord, 3, "12a", kBad, 0}, Parsed{kWord, 3, "1,5", 0, 1.5}, Parsed{kWord, 0x2004, "-1.5e3", 0, -1500},
        Parsed{kWord, 0x2004, "+7", 0, 7}, Parsed{kWord, 3, "1e999", kBad, 0}, Parsed{kWord, 3, "1 2", kBad, 0},
        Parsed{kReal, 0x1007, "3.25", 0, 3.25}, Parsed{kReal, 0x1007, "2.5E+000", 0, 2.5},
        Parsed{kCounter, 8, "70000", 0, 4464}, Parsed{kCounter, 8, "12.9", 0, 12}, Parsed{kCounter, 8, "-1", 0, 65535},
        Parsed{kCounter, 8, "1x", kBad, 0},
        Parsed{kWord, 5, "00000001\n00000010", 0, 258}, Parsed{kWord, 5, "102", kBad, 0},
        Parsed{kDword, 5, "11111111111111111111111111111111", 0, -1},
        Parsed{kDword, 5, "111111111111111111111111111111111", kBad, 0},
        Parsed{kWord, 6, "AB", 0, 0x4142}, Parsed{kByte, 6, "\xC3\xA4", 0, 0xE4},
        Parsed{kByte, 6, "\xE4", 0, 0xE4}, Parsed{kByte, 6, "\xE2\x82\xAC", 0, 0x80},
        Parsed{kByte, 6, "\xE2\x84\xA2", 0, 0x99}, Parsed{kByte, 6, "\xE6\x97\xA5", kBad, 0},
        Parsed{kTimer, 9, "2m 3s", 0, 2123}, Parsed{kTimer, 9, "1s 500ms", 0, 150}, Parsed{kTimer, 9, "500ms", 0, 50},
        Parsed{kTimer, 9, "1m 10s 0ms", 0, 1700}, Parsed{kTimer, 9, "10s 999ms", 0, 1109},
        Parsed{kTimer, 9, "16m 59s", 0, 3101}, Parsed{kTimer, 9, "2h 46m 30s", 0, 3999},
        Parsed{kTimer, 9, "3h", kBad, 0},
        Parsed{kWord, 10, "1990-01-11", 0, 10}, Parsed{kWord, 10, "1990-1-11", 0, -1},
        Parsed{kWord, 10, "1990-02-30", 0, -1}, Parsed{kWord, 10, "19x0-01-11", 0, -1},
        Parsed{kWord, 10, "1992-02-29", 0, 789},
        Parsed{kDword, 11, "1h 1m 1s 1ms", 0, 3661001}, Parsed{kDword, 11, " 1d 1h 1m 1s 1ms", 0, 90061001},
        Parsed{kDword, 11, "-1s 500ms", 0, -1500}, Parsed{kDword, 11, "25d", kBad, 0},
        Parsed{kDword, 12, "12:34:56.789", 0, 45296789}, Parsed{kDword, 12, "12-34:56.789", kBad, 0},
        Parsed{kDword, 12, "12:34:56", kBad, 0}, Parsed{kDword, 12, "ab:cd:ef.ghi", kBad, 0},
        Parsed{kDword, 13, "1", 0, -777}));

// --- number texts against a slow reference ---------------------------------------

// The number formats read the slow, obvious way: every character looked up
// in the allowed ones, the text copied (at most 200 characters) with its
// commas made points, an optional sign, then the full conversion.
int slow_number_parse(int number, const char* text, double* out) {
    for (const char* p = text; *p; ++p)
        if (!strchr("0123456789Ee.+-,", *p)) return drv::kInvalidValueText;
    if (number == 8) {
        const char* p = text;
        const bool negate = *p == '-';
        if (*p == '+' || *p == '-') ++p;
        int64_t n = 0;
        for (; *p >= '0' && *p <= '9'; ++p) n = std::min<int64_t>(n * 10 + (*p - '0'), int64_t(INT32_MAX) + 1);
        *out = double(uint64_t(negate ? -n : n) & 0xFFFFu);
        return 0;
    }
    std::string copy(text, strnlen(text, 200));
    for (char& c : copy)
        if (c == ',') c = '.';
    const char* p = copy.c_str();
    const bool negate = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    double v = 0;
    const auto r = std::from_chars(p, copy.c_str() + copy.size(), v);
    if (r.ec == std::errc::result_out_of_range) return drv::kInvalidValueText;
    if (r.ec != std::errc()) v = 0;
    *out = negate ? -v : v;
    return 0;
}

int slow_binary_parse(const char* text, double* out) {
    uint32_t bits = 0;
    int digits = 0;
    for (const char* p = text; *p; ++p) {
        if (!strchr("01\n", *p)) return drv::kInvalidValueText;
        if (*p != '\n') {
            if (++digits > 32) return drv::kInvalidValueText;
            bits = bits << 1 | uint32_t(*p - '0');
        }
    }
    *out = int32_t(bits);
    return 0;
}

std::vector<std::string> number_texts() {
    std::vector<std::string> texts = {
        "", "+", "-", ".", ",", "e", "E5", "0", "-0", "+0", "00", "0.0", "-0.0", "-0,0", "1", "12", "65535", "65536",
        "-32768", "4294967295", "4294967296", "2147483647", "2147483648", "-2147483649", "123456789012345",
        "1234567890123456", "999999999999999", "9999999999999999", "12345678901234567890", "0.1", "0.2", "0.3",
        "2.675", "1.005", "0.000000000000001", "0.0000000000000001", "12345678.1234567", "1234567.12345678",
        "9007199254740993", "9007199254740992.5", "00000000000000000000001", "1.00000000000000000000",
        ".5", "5.", "-.5", "+.5", "-5.", "1,5", "-1,5", "1.234,5", "1,234.5", "1,2,3", "1..2", "1.2.3", ",5", "5,",
        "--5", "+-5", "-+5", "++5", "5-", "5+", "1e5", "1E-5", "1e+308", "1.7976931348623157e308",
        "1.7976931348623159e308", "1.8e308", "1e309", "-1e309", "1e-300", "2.2250738585072014e-308",
        "4.9e-324", "2.4e-324", "2.5e-324", "1e-400", "-1e-400", "1e999", "1e", "1e+", "1e-", "1ee5", "1e5e5",
        "1.5E+000", "2.5e-003", "3,25E+2", "12a", "1 2", " 1", "1 ", "0x10", "inf", "nan", "1\n", "\xE4", "1\xE4",
    };
    // Near the 200 characters read: the part beyond them is checked but not read.
    for (const size_t n : {199u, 200u, 201u, 250u}) {
        texts.push_back(std::string(n, '1'));
        texts.push_back("0." + std::string(n - 2, '3'));
        texts.push_back(std::string(n - 1, '2') + "," + "5");
        texts.push_back(std::string(n - 2, '9') + "e5");
        texts.push_back(std::string(n - 3, '7') + "e-5");
        texts.push_back(std::string(n, '4') + "x");
        texts.push_back(std::string(n - 1, '0') + "1e400");
    }
    texts.push_back("1" + std::string(198, '0') + ",5");
    texts.push_back("1" + std::string(199, '0') + ",5");
    // Random texts of the allowed characters (and a few others), and random
    // plain decimals around the 15 digits that are exact.
    std::mt19937 rng(87);
    const std::string alphabet = "0123456789Ee.+-,0123456789.x ";
    for (int i = 0; i < 20000; ++i) {
        std::string t(rng() % 26, ' ');
        for (char& c : t) c = alphabet[rng() % alphabet.size()];
        texts.push_back(t);
    }
    for (int i = 0; i < 20000; ++i) {
        const int digits = 1 + int(rng() % 18), point = int(rng() % (digits + 1));
        std::string t = rng() % 4 == 0 ? "-" : "";
        for (int d = 0; d < digits; ++d) {
            if (d == point && point > 0) t += rng() % 2 ? '.' : ',';
            t += char('0' + rng() % 10);
        }
        texts.push_back(t);
    }
    return texts;
}

TEST(ValueTexts, NumbersReadAsTheSlowReferenceReadsThem) {
    const std::vector<std::string> texts = number_texts();
    const struct {
        uint16_t type, format;
    } number_formats[] = {{kWord, 3}, {kDword, 0x2004}, {kReal, 0x1007}, {kByte, 3}, {kCounter, 8}};
    for (const auto& f : number_formats) {
        const AddressRecord r = record(f.type, f.format);
        int accepted = 0;
        for (const std::string& t : texts) {
            double want = -777, got = -777;
            const int want_result = slow_number_parse(f.format & 0xFF, t.c_str(), &want);
            ASSERT_EQ(drv::adr_get_value_from_format_str(&r, t.c_str(), &got), want_result)
                << "format " << (f.format & 0xFF) << " \"" << t << '"';
            // Bit for bit: the sign of a zero counts too.
            ASSERT_EQ(memcmp(&got, &want, sizeof got), 0)
                << "format " << (f.format & 0xFF) << " \"" << t << "\": " << got << " against " << want;
            accepted += want_result == 0;
        }
        EXPECT_GT(accepted, 20000) << "the texts reach the conversion";
    }
}

TEST(ValueTexts, BinaryReadAsTheSlowReferenceReadsThem) {
    std::mt19937 rng(5);
    const std::string alphabet = "0101\n2 ";
    const AddressRecord r = record(kDword, 5);
    for (int i = 0; i < 20000; ++i) {
        std::string t(rng() % 40, ' ');
        for (char& c : t) c = alphabet[rng() % (i % 2 ? 3 : alphabet.size())];
        double want = -777, got = -777;
        const int want_result = slow_binary_parse(t.c_str(), &want);
        ASSERT_EQ(drv::adr_get_value_from_format_str(&r, t.c_str(), &got), want_result) << '"' << t << '"';
        ASSERT_EQ(got, want) << '"' << t << '"';
    }
}

// --- round trips --------------------------------------------------------------------

enum Forms { kCompact = 1, kDisplay = 2, kBoth = 3 };

struct RoundTrip {
    uint16_t type;
    uint16_t format;
    uint8_t decimals;
    int forms;
    std::vector<double> values;
};

TEST(FormatRoundTrip, ValueToTextToValueForEveryFormat) {
    const RoundTrip trips[] = {
        {kBit, 1, 0, kBoth, {0, 1}},
        {kByte, 2, 0, kBoth, {0, 1, 0x7f, 254, 255}},
        {kWord, 2, 0, kBoth, {0, 0x12, 0x1234, 65535}},
        {kDword, 2, 0, kBoth, {0, 0x12345678, 3000000000.0, 4294967295.0}},
        {kWord, 3, 0, kBoth, {0, 1, 255, 65535, 99999999, 1e9}},
        {kWord, 3, 0, kCompact, {1.5, 0.05, 123456.25, 1e-9}},
        {kWord, 3, 3, kBoth, {1.125, 42}},
        {kWord, 0x2004, 0, kBoth, {-5, -32768, 32767, -2e9}},
        {kWord, 0x2004, 0, kCompact, {-1.5, -0.125}},
        {kByte, 5, 0, kBoth, {0, 5, 128, 255}},
        {kWord, 5, 0, kBoth, {258, 0x8001, 65535}},
        {kDword, 5, 0, kBoth, {0x12345678, 0x7fffffff}},
        {kByte, 6, 0, kBoth, {0x41, 0x7a, 0xE4, 0x80}},
        {kWord, 6, 0, kBoth, {0x4142}},
        {kDword, 6, 0, kBoth, {0x414243, 0x41424344}},
        {kReal, 0x1007, 5, kBoth, {0, 2.5, -0.25, 3.14159, 1e9, -1e9, 1e-9}},
        {kCounter, 8, 0, kBoth, {0, 999, 65535}},
        {kTimer, 9, 0, kBoth, {0, 50, 100, 150, 999, 1150, 1700, 1999, 2123, 2999, 3123, 3500, 3999}},
        {kWord, 10, 0, kBoth, {0, 10, 365, 789, 12000, 65535}},
        {kDword, 11, 0, kBoth, {0, 999, 61000, 3600000, 90061001, -1500, -90061001, INT_MIN, INT_MAX}},
        {kDword, 12, 0, kBoth, {0, 45296789, 86399999}},
    };
    for (const RoundTrip& t : trips) {
        for (double v : t.values) {
            for (int display : {0, 1}) {
                if (!(t.forms & (display ? kDisplay : kCompact))) continue;
                const AddressRecord r = record(t.type, t.format, t.decimals);
                const std::string text = format(r, display, v);
                double back = -777;
                ASSERT_EQ(drv::adr_get_value_from_format_str(&r, text.c_str(), &back), 0)
                    << "format " << (t.format & 0xFF) << " text \"" << text << '"';
                EXPECT_EQ(back, v) << "format " << (t.format & 0xFF) << " display " << display << " text \"" << text << '"';
            }
        }
    }
}

TEST(NeedsExponentForm, Bounds) {
    EXPECT_FALSE(drv::needs_exponent_form(0));
    EXPECT_FALSE(drv::needs_exponent_form(1e8));
    EXPECT_TRUE(drv::needs_exponent_form(100000000.5));
    EXPECT_FALSE(drv::needs_exponent_form(-1e8));
    EXPECT_TRUE(drv::needs_exponent_form(-100000000.5));
    EXPECT_FALSE(drv::needs_exponent_form(1e-8));
    EXPECT_TRUE(drv::needs_exponent_form(9e-9));
    EXPECT_TRUE(drv::needs_exponent_form(-9e-9));
}

}  // namespace
