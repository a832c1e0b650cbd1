#include "s5/s5_address.h"
#include "s5/s5_scan_list.h"

#include <korvex/address_record.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint16_t kUnchangedType = 0xBEEF;
constexpr uint16_t kUnchangedMarker = 0x1234;

AddressRecord make_record(const char* text, uint16_t type = kUnchangedType) {
    AddressRecord r{};
    memcpy(r.address, text, strnlen(text, sizeof r.address - 1));
    r.type = type;
    r.marker = kUnchangedMarker;
    return r;
}

struct CheckCase {
    const char* input;
    int result;
    const char* normal;  // text afterwards; null: not checked
    uint16_t type;       // kUnchangedType: the record's type word must stay
    uint16_t marker;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class S5AdrCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(S5AdrCheck, NormalisesClassifiesAndLimits) {
    const CheckCase& c = GetParam();
    AddressRecord r = make_record(c.input);
    EXPECT_EQ(drv::s5::adr_check(&r, 0), c.result);
    if (c.normal) {
        EXPECT_STREQ(r.address, c.normal);
    }
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.marker, c.marker);
}

INSTANTIATE_TEST_SUITE_P(
    Valid, S5AdrCheck,
    ::testing::Values(
        CheckCase{"e 1.3", 4, "EB     1", 0x104, 7},
        CheckCase{"EW 4", 0, "EW     4", 0x108, 7},
        CheckCase{"ID 8", 0, "ID     8", 0x110, 7},
        CheckCase{"Q 7", 0, "QB     7", 0x204, 7},
        CheckCase{"AW 2", 0, "AW     2", 0x208, 7},
        CheckCase{"ad 0", 0, "AD     0", 0x210, 7},
        CheckCase{"QB 256", 0, "QB   256", 0x204, 7},
        CheckCase{"F 0.7", 8, "FB     0", 0x304, 7},
        CheckCase{"mw100", 0, "MW   100", 0x308, 7},
        CheckCase{"MD 12", 0, "MD    12", 0x310, 7},
        CheckCase{"MG 4", 0, "MD     4", 0x310, 7},
        CheckCase{"MWA 3", 0, "MWA    3", 0x308, 7},
        CheckCase{"MWA 000005", 0, "MWA    5", 0x308, 7},  // leading zeros carry nothing
        CheckCase{"MW 007", 0, "MW     7", 0x308, 7},
        CheckCase{"S 4095", 0, "SY  4095", 0x304, 7},
        CheckCase{"SY 12.5", 6, "SY    12", 0x304, 7},
        CheckCase{"SW 4094", 0, "SW  4094", 0x308, 7},
        CheckCase{"SD 4", 0, "SD     4", 0x310, 7},
        CheckCase{"SG 8", 0, "SD     8", 0x310, 7},
        CheckCase{"T 256", 0, "T    256", 0x508, 7},
        CheckCase{"z 3", 0, "Z      3", 0x608, 7},
        CheckCase{"C 0", 0, "C      0", 0x608, 7},
        CheckCase{"PW 100", 0, "PW   100", 0x708, 7},
        CheckCase{"P 7", 0, "P      7", 0x708, 7},
        CheckCase{"10 dw 5", 0, "10 DW  5", 0x408, 7},
        CheckCase{"10DW5", 0, "10 DW  5", 0x408, 7},
        CheckCase{"010 DW 5", 0, "10 DW  5", 0x408, 7},
        CheckCase{"255 DW 0", 0, "255DW  0", 0x408, 7},
        CheckCase{"10 DL 5", 0, "10 DL  5", 0x404, 7},
        CheckCase{"10 DR 5.7", 8, "10 DR  5", 0x404, 7},
        CheckCase{"10 DD 5", 0, "10 DD  5", 0x410, 7},
        CheckCase{"10 DG 5", 0, "10 DD  5", 0x410, 7},
        CheckCase{"10 XW 5", 0, "10 XW  5", 0x408, 7},
        CheckCase{"10 XX 5", 0, "10 XX  5", 0x408, 7},
        CheckCase{"10 XL 5.1", 2, "10 XL  5", 0x404, 7},
        CheckCase{"10 XD 5", 0, "10 XD  5", 0x410, 7},
        CheckCase{"10 XG 5", 0, "10 XD  5", 0x410, 7},
        CheckCase{"  10 DW 256", 0, "10 DW256", 0x408, 7}));

INSTANTIATE_TEST_SUITE_P(
    Invalid, S5AdrCheck,
    ::testing::Values(
        CheckCase{"t 300", -1, "T    300", 0x508, 7},  // timers end at 256
        CheckCase{"QB 257", -1, nullptr, 0x204, 7},
        CheckCase{"SW 4095", -1, nullptr, 0x308, 7},
        CheckCase{"S 4096", -1, nullptr, 0x304, 7},
        CheckCase{"SD 300", -1, nullptr, 0x310, 7},
        CheckCase{"10 DW 257", -1, nullptr, 0x408, 7},
        CheckCase{"EW 4.3", -1, nullptr, 0x108, 7},    // a bit of a word
        CheckCase{"T 5.1", -1, nullptr, 0x508, 7},
        CheckCase{"E 1.8", -1, "E 1.8", kUnchangedType, kUnchangedMarker},
        CheckCase{"EBX 5", -1, nullptr, 0x104, 7},     // stray letters
        CheckCase{"PB 5", -1, nullptr, 0x708, 7},      // periphery is read as words only
        CheckCase{"10 QW 5", -1, nullptr, 0x408, 7},
        CheckCase{"MW", -1, "MW      ", 0x308, 7},     // no number
        CheckCase{"DB10.DBW20", -1, nullptr, kUnchangedType, kUnchangedMarker},  // the S7 form
        CheckCase{"1234 DW 5", -1, "X", kUnchangedType, kUnchangedMarker},
        CheckCase{"MW 12345678", -1, "X", kUnchangedType, kUnchangedMarker},
        CheckCase{"ABCDEFGH 5", -1, "X", kUnchangedType, kUnchangedMarker},
        CheckCase{"10 5", -1, nullptr, kUnchangedType, kUnchangedMarker},
        CheckCase{"X 5", -1, nullptr, kUnchangedType, kUnchangedMarker},
        CheckCase{"", -1, nullptr, kUnchangedType, kUnchangedMarker},
        CheckCase{"#5", -1, nullptr, kUnchangedType, kUnchangedMarker}));

TEST(S5AdrCheck, UnterminatedBufferIsRefusedUntouched) {
    AddressRecord r = make_record("");
    memset(r.address, 'M', sizeof r.address);
    const AddressRecord before = r;
    EXPECT_EQ(drv::s5::adr_check(&r, 0), -1);
    EXPECT_EQ(memcmp(r.address, before.address, sizeof r.address), 0);
    EXPECT_EQ(drv::s5::adr_check(nullptr, 0), -1);
}

TEST(S5AdrSplit, BitsOfBytesCheckBackToTheirByte) {
    struct Case {
        const char* byte;
        int bit;
        const char* text;
        uint16_t type;
    };
    const Case cases[] = {
        {"EB     1", 3, "E      1.3", 0x102},
        {"AB   256", 7, "A    256.7", 0x202},
        {"MB    10", 0, "M     10.0", 0x302},
        {"SY  4095", 5, "S   4095.5", 0x302},
        {"10 DL  5", 2, "10 DL  5.2", 0x402},
        {"10 XR  5", 6, "10 XR  5.6", 0x402},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte);
        AddressRecord byte = make_record(c.byte);
        ASSERT_EQ(drv::s5::adr_check(&byte, 0), 0);
        EXPECT_EQ(drv::s5::adr_split(&byte), 8);
        AddressRecord out = make_record("");
        EXPECT_EQ(drv::s5::adr_get_split(&byte, c.bit, &out), 0);
        EXPECT_STREQ(out.address, c.text);
        EXPECT_EQ(out.type, c.type);
        EXPECT_EQ(out.marker, 6);
        EXPECT_EQ(drv::s5::adr_split(&out), 0);
        // The bit's text checks back to the byte and the bit number.
        EXPECT_EQ(drv::s5::adr_check(&out, 0), c.bit + 1);
        EXPECT_STREQ(out.address, c.byte);
    }
}

TEST(S5AdrSplit, WordsTimersAndPeripheryDoNotSplit) {
    for (const char* text : {"MW    10", "T      5", "PW     7", "10 DW  5", "10 DD  5"}) {
        SCOPED_TRACE(text);
        AddressRecord w = make_record(text);
        ASSERT_EQ(drv::s5::adr_check(&w, 0), 0);
        EXPECT_EQ(drv::s5::adr_split(&w), 0);
        AddressRecord out = make_record("untouched");
        EXPECT_EQ(drv::s5::adr_get_split(&w, 3, &out), 0);
        EXPECT_STREQ(out.address, "untouched");
        EXPECT_EQ(out.type, kUnchangedType);
    }
    AddressRecord byte = make_record("EB     1");
    AddressRecord out = make_record("untouched");
    EXPECT_EQ(drv::s5::adr_get_split(&byte, 8, &out), -1);
    EXPECT_STREQ(out.address, "untouched");
}

// Checks every text, then sorts the pointers as the scan-structure builder
// does; bytes must come right before their bits.
std::vector<std::string> sorted(std::vector<std::string> texts) {
    std::vector<AddressRecord> records;
    for (const std::string& t : texts) {
        records.push_back(make_record(t.c_str()));
        EXPECT_GE(drv::s5::adr_check(&records.back(), 0), 0) << t;
    }
    // A bit keeps its suffix in the scan list, as the builder writes it.
    for (size_t i = 0; i < texts.size(); ++i) {
        if (texts[i].find('.') == std::string::npos) continue;
        AddressRecord byte = records[i];
        const int bit = texts[i].back() - '0';
        drv::s5::adr_get_split(&byte, bit, &records[i]);
    }
    std::vector<AddressRecord*> list;
    for (AddressRecord& r : records) list.push_back(&r);
    qsort(list.data(), list.size(), sizeof list[0], drv::s5::compare_adr_records);
    std::vector<std::string> out;
    for (AddressRecord* r : list) out.push_back(r->address);
    return out;
}

TEST(S5CompareRecords, ScanOrderPutsBytesBeforeTheirBits) {
    EXPECT_EQ(sorted({"E 1", "E 0.7", "MW 10", "E 0", "E 0.0", "E 1.3", "10 DL 5.3", "9 DR 5", "10 DL 5", "10 DR 5",
                      "E 001"}),
              (std::vector<std::string>{"EB     0", "E      0.0", "E      0.7", "EB     1", "EB     1", "E      1.3",
                                        "MW    10", "9  DR  5", "10 DL  5", "10 DL  5.3", "10 DR  5"}));
    EXPECT_EQ(sorted({"SY 12.1", "SY 100", "SY 12", "SW 2"}),
              (std::vector<std::string>{"SY    12", "S     12.1", "SY   100", "SW     2"}));
}

TEST(S5CompareTexts, OrdersByAreaThenNumber) {
    struct Case {
        const char* a;
        const char* b;
        int result;
    };
    const Case cases[] = {
        {"EB     1", "EB    10", -1},
        {"EB    10", "EB     1", 1},
        {"EB     1", "EB     1", 0},
        {"AB     9", "EB     0", -1},   // outputs before inputs
        {"9  DL  5", "10 DL  5", -1},    // block numbers compare as numbers
        {"10 DL  5", "10 DR  5", -1},
        {"10 DW  5", "10 DW  6", -1},
        {"SY    12", "SY   100", -1},
        {"T      5", "Z      1", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        AddressRecord a = make_record(c.a), b = make_record(c.b);
        EXPECT_EQ(drv::s5::adr_compare(&a, &b), c.result);
        EXPECT_EQ(drv::s5::adr_compare(&b, &a), -c.result);
    }
}

TEST(S5QuerySizeAdd, CountsTheExtraReadUnits) {
    struct Case {
        uint16_t type;
        int extra;
    };
    const Case cases[] = {{0x102, -1}, {0x402, -1}, {0x104, 0}, {0x108, 1}, {0x110, 3}, {0x208, 1}, {0x210, 3},
                          {0x304, 0}, {0x308, 0},   {0x310, 1}, {0x320, 1}, {0x404, 0}, {0x408, 0}, {0x410, 1},
                          {0x508, 0}, {0x608, 0},   {0x708, 0}};
    for (const Case& c : cases) {
        AddressRecord r = make_record("", c.type);
        EXPECT_EQ(drv::s5::addr_query_size_add(&r), c.extra) << std::hex << c.type;
    }
}

struct EntryCase {
    const char* text;
    std::vector<ScanListEntry> entries;
    int extra_bits;
};

bool same(const ScanListEntry& a, const ScanListEntry& b) {
    return a.area == b.area && a.width == b.width && a.db == b.db && a.number == b.number;
}

TEST(S5ScanEntries, ReadUnitsPerAddressHighestFirst) {
    using E = ScanListEntry;
    const EntryCase cases[] = {
        {"EB 3", {E{'E', 'B', 0, 3}}, 0},
        {"EW 4", {E{'E', 'B', 0, 5}, E{'E', 'B', 0, 4}}, 0},
        {"QD 8", {E{'A', 'B', 0, 11}, E{'A', 'B', 0, 10}, E{'A', 'B', 0, 9}, E{'A', 'B', 0, 8}}, 0},
        {"MB 5", {E{'M', 'B', 0, 5}}, 0},
        {"FW 6", {E{'M', 'W', 0, 6}}, 0},
        {"MD 12", {E{'M', 'W', 0, 14}, E{'M', 'W', 0, 12}}, 0},
        {"MG 20", {E{'M', 'W', 0, 22}, E{'M', 'W', 0, 20}}, 0},
        {"MWA 3", {E{'M', 'A', 0, 3}}, 0},
        {"SY 4095", {E{'S', 'B', 0, 4095}}, 0},
        {"SW 100", {E{'S', 'W', 0, 100}}, 0},
        {"SD 100", {E{'S', 'W', 0, 102}, E{'S', 'W', 0, 100}}, 0},
        {"T 5", {E{'T', 'W', 0, 5}}, 0},
        {"C 6", {E{'Z', 'W', 0, 6}}, 0},
        {"10 DL 5", {E{'D', drv::s5::kDbLeftByte, 10, 5}}, 8},
        {"10 DR 5", {E{'D', drv::s5::kDbRightByte, 10, 5}}, 8},
        {"11 XL 7", {E{'X', drv::s5::kDbLeftByte, 11, 7}}, 8},
        {"10 DW 5", {E{'D', 'W', 10, 5}}, 0},
        {"10 DD 5", {E{'D', 'W', 10, 6}, E{'D', 'W', 10, 5}}, 0},
        {"10 XW 5", {E{'D', 'W', 10, 5}}, 0},  // classified as a data-block word
        {"10 XX 5", {E{'X', 'W', 10, 5}}, 0},
        {"10 XD 5", {E{'X', 'W', 10, 6}, E{'X', 'W', 10, 5}}, 0},
        {"PW 7", {E{'P', 'W', 0, 7}}, 0},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.text);
        AddressRecord r = make_record(c.text);
        ASSERT_EQ(drv::s5::adr_check(&r, 0), 0);
        E out[drv::s5::kMaxUnitsPerAddress] = {};
        int extra_bits = 0;
        const int n = drv::s5::scan_entries(&r, drv::s5::classify_operand_area(r.address), out,
                                            drv::s5::kMaxUnitsPerAddress, &extra_bits);
        ASSERT_EQ(n, static_cast<int>(c.entries.size()));
        // The host sizes the scan list from the extra units it queried.
        EXPECT_EQ(n, 1 + drv::s5::addr_query_size_add(&r));
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(same(out[i], c.entries[static_cast<size_t>(i)]))
                << i << ": " << out[i].area << int(out[i].width) << ' ' << out[i].db << ' ' << out[i].number;
        EXPECT_EQ(extra_bits, c.extra_bits);
        // Fewer free entries than units: nothing written, nothing counted.
        E untouched[drv::s5::kMaxUnitsPerAddress] = {};
        int no_bits = 0;
        EXPECT_EQ(drv::s5::scan_entries(&r, drv::s5::classify_operand_area(r.address), untouched, n - 1, &no_bits), -1);
        EXPECT_EQ(untouched[0].area, 0);
        EXPECT_EQ(no_bits, 0);
    }
}

}  // namespace
