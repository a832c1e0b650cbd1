#include "common/s7_address.h"

#include <korvex/address_record.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using drv::kAddressTextSize;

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
    const char* normal;  // expected text afterwards; null: not checked
    uint16_t type;       // kUnchangedType: the record's type word must stay
    uint16_t marker;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << '"' << c.input << '"'; }

class AdrCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(AdrCheck, NormalisesClassifiesAndLimits) {
    const CheckCase& c = GetParam();
    AddressRecord r = make_record(c.input);
    EXPECT_EQ(drv::s7::adr_check(&r, 0), c.result);
    if (c.normal) {
        EXPECT_STREQ(r.address, c.normal);
    }
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(r.marker, c.marker);
}

INSTANTIATE_TEST_SUITE_P(
    Valid, AdrCheck,
    ::testing::Values(
        CheckCase{"e 1.3", 4, "EB     1", 0x104, 7},
        CheckCase{"mw100", 0, "MW   100", 0x308, 7},
        CheckCase{"  mb 7", 0, "MB     7", 0x304, 7},
        CheckCase{"Q 7", 0, "QB     7", 0x204, 7},
        CheckCase{"AW 2", 0, "AW     2", 0x208, 7},
        CheckCase{"AD 4", 0, "AD     4", 0x210, 7},
        CheckCase{"IW 6", 0, "IW     6", 0x108, 7},
        CheckCase{"ID 4", 0, "ID     4", 0x110, 7},
        CheckCase{"F 0.7", 8, "FB     0", 0x304, 7},
        CheckCase{"MD 12", 0, "MD    12", 0x310, 7},
        CheckCase{"MG 4", 0, "MD     4", 0x310, 7},
        CheckCase{"MWA 3", 0, "MWA    3", 0x308, 7},
        CheckCase{"S 5", 0, "SY     5", 0x304, 7},
        CheckCase{"SW 2", 0, "SW     2", 0x308, 7},
        CheckCase{"SD 4", 0, "SD     4", 0x310, 7},
        CheckCase{"SG 8", 0, "SD     8", 0x310, 7},
        CheckCase{"T 512", 0, "T    512", 0x508, 7},
        CheckCase{"z 3", 0, "Z      3", 0x608, 7},
        CheckCase{"C 512", 0, "C    512", 0x608, 7},
        CheckCase{"PEW 256", 0, "PEW  256", 0x708, 7},
        CheckCase{"PE 12.3", 4, "PEB   12", 0x704, 7},
        CheckCase{"PID 4", 0, "PID    4", 0x710, 7},
        CheckCase{"MB 65535", 0, "MB 65535", 0x304, 7},
        CheckCase{"MB 0", 0, "MB     0", 0x304, 7},
        CheckCase{"MW 10abc", 0, "MW    10", 0x308, 7},  // what follows the number is dropped
        CheckCase{"T 00000000005", 0, "T      5", 0x508, 7},
        CheckCase{"DB10.DBW20", 0, "DB   10DBW   20", 0x408, 7},
        CheckCase{"DB10DBW20", 0, "DB   10DBW   20", 0x408, 7},
        CheckCase{"db 10 . dbw 20", 0, "DB   10DBW   20", 0x408, 7},
        CheckCase{"DB5DBX2.1", 2, "DB    5DBB    2", 0x404, 7},
        CheckCase{"DB1.DBD4", 0, "DB    1DBD    4", 0x410, 7},
        CheckCase{"DB1.DBG4", 0, "DB    1DBD    4", 0x410, 7},
        CheckCase{"DB65535.DBB65535", 0, "DB65535DBB65535", 0x404, 7},
        CheckCase{"10 DB 20", 0, "DB   10DBB   20", 0x404, 7},
        CheckCase{" 7.DB3", 0, "DB    7DBB    3", 0x404, 7}));

INSTANTIATE_TEST_SUITE_P(
    Invalid, AdrCheck,
    ::testing::Values(
        // No operand area: type word and marker stay as they were.
        CheckCase{"", -1, nullptr, kUnchangedType, kUnchangedMarker},
        CheckCase{"     ", -1, nullptr, kUnchangedType, kUnchangedMarker},
        CheckCase{"X 5", -1, nullptr, kUnchangedType, kUnchangedMarker},
        CheckCase{"MX 5", -1, nullptr, kUnchangedType, kUnchangedMarker},
        CheckCase{"PAW 4", -1, nullptr, kUnchangedType, kUnchangedMarker},
        CheckCase{"SB 4", -1, nullptr, kUnchangedType, kUnchangedMarker},
        CheckCase{"%MW10", -1, nullptr, kUnchangedType, kUnchangedMarker},
        CheckCase{"\xC3\xA4 5", -1, nullptr, kUnchangedType, kUnchangedMarker},
        CheckCase{"DB10", -1, "X", kUnchangedType, kUnchangedMarker},
        CheckCase{"DB.DBW2", -1, "X", kUnchangedType, kUnchangedMarker},
        CheckCase{"DB1.DBW", -1, "X", kUnchangedType, kUnchangedMarker},
        CheckCase{"DB1.DBQ2", -1, "X", kUnchangedType, kUnchangedMarker},
        CheckCase{"DB1.XYW2", -1, "X", kUnchangedType, kUnchangedMarker},
        CheckCase{"D", -1, "X", kUnchangedType, kUnchangedMarker},
        // Numbers that do not fit the 5-character fields of the data-block form.
        CheckCase{"DB70000.DBW2", -1, "X", kUnchangedType, kUnchangedMarker},
        CheckCase{"DB1.DBW70000", -1, "X", kUnchangedType, kUnchangedMarker},
        // More than 7 significant digits are not cut down to a valid number.
        CheckCase{"T 100000005", -1, "X", kUnchangedType, kUnchangedMarker},
        // The area is known but the number is missing or out of range.
        CheckCase{"MW", -1, "MW      ", 0x308, 7},
        CheckCase{"M#10", -1, "MB      ", 0x304, 7},
        CheckCase{"T 513", -1, "T    513", 0x508, 7},
        CheckCase{"Z 600", -1, "Z    600", 0x608, 7},
        CheckCase{"MB 65536", -1, "MB 65536", 0x304, 7},
        // Letters beyond the area and width letters.
        CheckCase{"EBX 5", -1, "EBX    5", 0x104, 7},
        CheckCase{"ABA0D", -1, "ABA    0", 0x204, 7},
        CheckCase{"TW 5", -1, "TW     5", 0x508, 7},
        CheckCase{"PEWX 5", -1, "PEWX   5", 0x708, 7},
        CheckCase{"MWAB 5", -1, "MWAB   5", 0x308, 7},
        CheckCase{" dabbMbm 0", -1, "DABBMBM0", 0x404, 7},
        // A bit suffix only belongs to a byte, and only bits 0..7 exist.
        CheckCase{"MW 10.3", -1, "MW    10", 0x308, 7},
        CheckCase{"T 5.1", -1, "T      5", 0x508, 7},
        CheckCase{"DB5.DBW2.1", -1, "DB    5DBW    2", 0x408, 7},
        CheckCase{"E 1.8", -1, nullptr, kUnchangedType, kUnchangedMarker},
        CheckCase{"EB 1.9", -1, nullptr, kUnchangedType, kUnchangedMarker}));

TEST(AdrCheckBounds, UnterminatedTextIsRefusedAndLeftAlone) {
    AddressRecord r = make_record("");
    memset(r.address, 'M', sizeof r.address);  // no terminator anywhere
    r.symbol[0] = 'S';
    EXPECT_EQ(drv::s7::adr_check(&r, 0), -1);
    EXPECT_EQ(std::string(r.address, sizeof r.address), std::string(sizeof r.address, 'M'));
    EXPECT_EQ(r.symbol[0], 'S');
    EXPECT_EQ(r.type, kUnchangedType);
}

TEST(AdrCheckBounds, LongestTerminatedTextIsAccepted) {
    std::string text = "M" + std::string(kAddressTextSize - 3, ' ') + "5";
    ASSERT_EQ(text.size(), kAddressTextSize - 1);
    AddressRecord r = make_record(text.c_str());
    EXPECT_EQ(drv::s7::adr_check(&r, 0), 0);
    EXPECT_STREQ(r.address, "MB     5");
}

TEST(AdrCheckBounds, ClassifierDoesNotReadBehindTheTerminator) {
    // What a longer text left in the buffer must not make a short one valid.
    AddressRecord r = make_record("DB   10DBW   20");
    r.address[2] = 0;  // "DB", with "W" still at position 9
    EXPECT_EQ(drv::s7::classify_operand_area(&r), drv::kAreaInvalid);
    EXPECT_EQ(drv::s7::adr_check(&r, 0), -1);
}

// Every operand-area code the S7 syntax accepts, from a typed text to the
// class of its normal form.
TEST(AdrCheck, EveryAreaCodeFromItsText) {
    struct Case {
        const char* input;
        const char* normal;
        int code;
    } cases[] = {
        {"a 1", "AB     1", drv::kAreaOutputByte},     {"QW 2", "QW     2", drv::kAreaOutputWord},
        {"AD 4", "AD     4", drv::kAreaOutputDword},   {"I 1", "IB     1", drv::kAreaInputByte},
        {"EW 2", "EW     2", drv::kAreaInputWord},     {"ED 4", "ED     4", drv::kAreaInputDword},
        {"FB 1", "FB     1", drv::kAreaFlagByte},      {"MW 2", "MW     2", drv::kAreaFlagWord},
        {"MD 4", "MD     4", drv::kAreaFlagDword},     {"MWA 6", "MWA    6", drv::kAreaFlagWordA},
        {"S 3", "SY     3", drv::kAreaSByte},          {"SW 2", "SW     2", drv::kAreaSWord},
        {"SD 4", "SD     4", drv::kAreaSDword},        {"T 7", "T      7", drv::kAreaTimer},
        {"C 8", "C      8", drv::kAreaCounter},        {"DB1.DBX2.3", "DB    1DBB    2", drv::kAreaDbByte},
        {"DB1.DBW2", "DB    1DBW    2", drv::kAreaDbWord}, {"DB1.DBD4", "DB    1DBD    4", drv::kAreaDbDword},
        {"PIB 9", "PIB    9", drv::kAreaPeriByte},     {"PEW 2", "PEW    2", drv::kAreaPeriWord},
        {"PED 4", "PED    4", drv::kAreaPeriDword},
    };
    for (const Case& c : cases) {
        AddressRecord r = make_record(c.input);
        EXPECT_GE(drv::s7::adr_check(&r, 0), 0) << c.input;
        EXPECT_STREQ(r.address, c.normal) << c.input;
        EXPECT_EQ(drv::s7::classify_operand_area(&r), c.code) << c.input;
        EXPECT_EQ(r.type, drv::area_type_word(c.code)) << c.input;
    }
    // G forms are rewritten to D; their own codes are those of the raw text.
    struct Raw {
        const char* text;
        int code;
    } raws[] = {{"MG     4", drv::kAreaFlagReal}, {"SG     4", drv::kAreaSReal}, {"DB    1DBG    4", drv::kAreaDbReal},
                {"10 DBW 2", drv::kAreaDbWord}, {"XB     1", drv::kAreaInvalid}, {"PAW    2", drv::kAreaInvalid}};
    for (const Raw& r : raws) EXPECT_EQ(drv::s7::classify_operand_area(r.text), r.code) << r.text;
}

TEST(AdrCheck, NullRecordIsInvalid) { EXPECT_EQ(drv::s7::adr_check(nullptr, 0), -1); }

// --- split -------------------------------------------------------------------

struct SplitCase {
    const char* byte;
    int bit;
    const char* text;
    uint16_t type;
};

TEST(AdrGetSplit, WritesTheBitOfEveryByteArea) {
    const SplitCase cases[] = {
        {"EB     1", 3, "E      1.3", 0x102},
        {"AB     7", 0, "A      7.0", 0x202},
        {"MB   100", 7, "M    100.7", 0x302},
        {"SY     5", 7, "S      5.7", 0x302},
        {"DB    5DBB    2", 1, "DB    5DBX    2.1", 0x402},
        {"PEB   12", 3, "PEB   12.3", 0x702},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.byte);
        AddressRecord byte = make_record(c.byte, 0);
        AddressRecord out = make_record("old");
        EXPECT_EQ(drv::s7::adr_get_split(&byte, c.bit, &out), 0);
        EXPECT_STREQ(out.address, c.text);
        EXPECT_EQ(out.type, c.type);
        EXPECT_EQ(out.marker, 6);

        // The bit checks back to its byte and bit number.
        AddressRecord back = make_record(out.address);
        EXPECT_EQ(drv::s7::adr_check(&back, 0), c.bit + 1);
        EXPECT_STREQ(back.address, c.byte);
    }
}

TEST(AdrGetSplit, LeavesOutUntouchedForWordsAndBadBits) {
    AddressRecord word = make_record("MW    10");
    AddressRecord out = make_record("old");
    EXPECT_EQ(drv::s7::adr_get_split(&word, 3, &out), 0);
    EXPECT_STREQ(out.address, "old");
    EXPECT_EQ(out.type, kUnchangedType);
    EXPECT_EQ(out.marker, kUnchangedMarker);

    AddressRecord byte = make_record("EB     1");
    for (int bit : {-1, 8, 100}) {
        EXPECT_EQ(drv::s7::adr_get_split(&byte, bit, &out), -1) << bit;
        EXPECT_STREQ(out.address, "old");
    }
}

TEST(AdrGetSplit, MayWriteIntoTheByteRecordItself) {
    AddressRecord r = make_record("DB   10DBB    4");
    EXPECT_EQ(drv::s7::adr_get_split(&r, 2, &r), 0);
    EXPECT_STREQ(r.address, "DB   10DBX    4.2");
    EXPECT_EQ(r.type, 0x402);
}

TEST(AdrSplit, OnlyBytesSplitIntoEightBits) {
    const std::pair<const char*, int> cases[] = {
        {"AB     1", 8}, {"EB     1", 8}, {"MB     1", 8}, {"SY     1", 8}, {"DB    1DBB    1", 8},
        {"PEB    1", 8}, {"MW     1", 0}, {"MD     1", 0}, {"T      1", 0}, {"Z      1", 0},
        {"DB    1DBW    1", 0}, {"PEW    1", 0}, {"", 0},
    };
    for (const auto& [text, expected] : cases) {
        AddressRecord r = make_record(text, 0x104);
        EXPECT_EQ(drv::s7::adr_split(&r), expected) << text;
    }
    AddressRecord bit = make_record("E      1.3", 0x102);
    EXPECT_EQ(drv::s7::adr_split(&bit), 0) << "a bit has no bits";
}

// --- next ---------------------------------------------------------------------

TEST(NextAdr, StepsByWidthAndArea) {
    struct Case {
        const char* in;
        uint16_t type;
        const char* out;
    };
    const Case cases[] = {
        {"MW    10", 0x308, "MW    12"},
        {"MD 65534", 0x310, "MD 65535"},
        {"MB 65535", 0x304, "MB 65535"},
        {"MB    99", 0x304, "MB    100"},
        {"MD    96", 0x310, "MD    100"},
        {"T      5", 0x508, "T      6"},
        {"Z    511", 0x608, "Z    512"},
        {"PEW  256", 0x708, "PEW  257"},
        {"DB   10DBW   20", 0x408, "DB   10DBW   22"},
        {"DB   10DBD   20", 0x410, "DB   10DBD   24"},
        {"DB   10DBB   20", 0x404, "DB   10DBB   21"},
        {"E      1.3", 0x102, "E      1.4"},
        {"E      1.7", 0x102, "E      2.0"},
        {"DB    5DBX    2.7", 0x402, "DB    5DBX    3.0"},
        {"E  65535.7", 0x102, "E  65535.7"},
    };
    for (const Case& c : cases) {
        AddressRecord in = make_record(c.in, c.type);
        AddressRecord out = make_record("old");
        EXPECT_EQ(drv::s7::next_adr(&in, &out), 0) << c.in;
        EXPECT_STREQ(out.address, c.out) << c.in;
        EXPECT_EQ(out.type, kUnchangedType) << "only the text is written";
    }
}

TEST(NextAdr, RefusesTextsWithoutNumberOrRoom) {
    AddressRecord out = make_record("old");
    AddressRecord none = make_record("MW", 0x308);
    EXPECT_EQ(drv::s7::next_adr(&none, &out), -1);
    EXPECT_STREQ(out.address, "old");

    // 98 characters and a "9": the successor "10" would not fit.
    std::string full(kAddressTextSize - 2, 'M');
    full += '9';
    AddressRecord big = make_record(full.c_str(), 0x304);
    EXPECT_EQ(drv::s7::next_adr(&big, &out), -1);
    EXPECT_STREQ(out.address, "old");
}

TEST(AddrQuerySizeAdd, BitsTakeNoScanEntry) {
    AddressRecord bit = make_record("E      1.3", 0x102);
    AddressRecord byte = make_record("EB     1", 0x104);
    EXPECT_EQ(drv::s7::addr_query_size_add(&bit), -1);
    EXPECT_EQ(drv::s7::addr_query_size_add(&byte), 0);
}

// --- ordering -----------------------------------------------------------------

std::vector<std::string> sorted_by_records(std::vector<std::pair<const char*, uint16_t>> in) {
    std::vector<AddressRecord> records;
    records.reserve(in.size());
    for (auto& [text, type] : in) records.push_back(make_record(text, type));
    std::vector<AddressRecord*> list;
    for (auto& r : records) list.push_back(&r);
    qsort(list.data(), list.size(), sizeof(AddressRecord*), drv::s7::compare_adr_records);
    std::vector<std::string> out;
    for (auto* r : list) out.push_back(r->address);
    return out;
}

TEST(CompareAdrRecords, ByteBeforeItsBitsAndBitsByNumber) {
    EXPECT_EQ(sorted_by_records({{"EB     1", 0x104}, {"E      0.7", 0x102}, {"EB     0", 0x104}, {"E      0.0", 0x102}}),
              (std::vector<std::string>{"EB     0", "E      0.0", "E      0.7", "EB     1"}));
}

TEST(CompareAdrRecords, AreasThenDataBlocksByNumber) {
    EXPECT_EQ(sorted_by_records({{"MW    10", 0x308},
                                 {"DB   10DBB    1", 0x404},
                                 {"DB    9DBX    4.3", 0x402},
                                 {"DB    9DBB    4", 0x404},
                                 {"E      0.3", 0x102},
                                 {"EB     0", 0x104},
                                 {"AB     3", 0x204}}),
              (std::vector<std::string>{"AB     3", "EB     0", "E      0.3", "MW    10", "DB    9DBB    4",
                                        "DB    9DBX    4.3", "DB   10DBB    1"}));
}

TEST(AdrCompare, OrdersByAreaThenWidthThenNumber) {
    // Each text orders strictly before the next one.
    const char* order[] = {"X",       "AB     3", "AW     2", "E      1.3", "EB     0", "EB     1",
                           "MB     9", "MW     8", "MW    10", "T      1", "Z      1", "DB    9DBB    4",
                           "DB   10DBB    1", "DB   10DBW    2", "PEB    1"};
    const size_t n = std::size(order);
    for (size_t i = 0; i < n; ++i) {
        AddressRecord a = make_record(order[i]);
        EXPECT_EQ(drv::s7::adr_compare(&a, &a), 0) << order[i];
        for (size_t j = i + 1; j < n; ++j) {
            AddressRecord b = make_record(order[j]);
            EXPECT_EQ(drv::s7::adr_compare(&a, &b), -1) << order[i] << " < " << order[j];
            EXPECT_EQ(drv::s7::adr_compare(&b, &a), 1) << order[j] << " > " << order[i];
        }
    }
}

}  // namespace
