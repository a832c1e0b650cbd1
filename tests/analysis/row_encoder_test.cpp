// A row's fields as scan data: bits OR-ed into their byte, registers as
// their low bytes, REAL as float, every write inside the scan data; a value
// its register cannot hold refuses the row.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "analysis/import/row_encoder.h"

using namespace korvex::analysis;

namespace {

int parse(const RowValueSlot& slot, std::string_view field, double* value) {
    if (slot.format == 1) {
        *value = !field.empty() && field[0] == '0' ? 0 : 1;
        return 0;
    }
    if (field == "bad") return 0x2010010D;
    *value = std::stod(std::string(field));
    return 0;
}

}  // namespace

TEST(RowEncoder, ValuesLandAtTheirOffsets) {
    const std::vector<std::string_view> fields = {"1", "0", "x", "1.9", "-1", "4464", "1.5", "-2.7", "1e30"};
    const std::vector<RowValueSlot> slots = {
        {0, 1, 2, 0, 3},     // bits 3, 4 and 6 share byte 0
        {1, 1, 2, 0, 4},
        {2, 1, 2, 0, 6},
        {3, 3, 4, 1, -1},    // byte: 1.9 truncated to 1
        {4, 4, 5, 2, -1},    // byte: -1 as 0xFF
        {5, 3, 8, 3, -1},    // word: 4464 as 0x1170
        {6, 0x1007, 32, 5, -1},   // REAL 1.5
        {7, 0x2004, 17, 9, -1},   // dword: -2.7 toward zero, -2
        {8, 0x2004, 16, 13, -1},  // beyond the end: left out
        {0, 1, 2, -1, 0},    // unbound: left out
    };
    std::vector<uint8_t> data(15, 0xEE);
    ASSERT_TRUE(encode_row(fields, slots, parse, data.data(), data.size()));
    const std::vector<uint8_t> expected = {0x48, 0x01, 0xFF, 0x70, 0x11, 0x00, 0x00, 0xC0, 0x3F,
                                           0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00};
    EXPECT_EQ(data, expected);
}

TEST(RowEncoder, MissingOrUnreadableFieldsEndTheRow) {
    std::vector<uint8_t> data(4);
    EXPECT_FALSE(encode_row({"1"}, {{1, 3, 4, 0, -1}}, parse, data.data(), data.size()));
    EXPECT_FALSE(encode_row({"bad"}, {{0, 3, 4, 0, -1}}, parse, data.data(), data.size()));
    EXPECT_TRUE(encode_row({"bad"}, {{0, 1, 2, 0, 0}}, parse, data.data(), data.size()));  // a bool reads anything
}

TEST(RowEncoder, NumbersBeyondTheirRangeHaveDefinedBits) {
    EXPECT_EQ(register_bits_of(std::nan("")), 0u);
    EXPECT_EQ(register_bits_of(1e300), uint64_t(INT64_MAX));
    EXPECT_EQ(register_bits_of(-1e300), uint64_t(INT64_MIN));
    EXPECT_EQ(register_bits_of(-1.0), ~uint64_t(0));
    EXPECT_EQ(real_bits_of(1e300), 0x7F800000u);
    EXPECT_EQ(real_bits_of(-1e300), 0xFF800000u);
    EXPECT_EQ(real_bits_of(1.5), 0x3FC00000u);
}

// What a register holds is decided by its width and sign alone: the integer
// part within range, a REAL within the float range.
TEST(RowEncoder, RegistersHoldOnlyTheirRange) {
    const struct {
        double value;
        uint8_t width;
        bool holds;
    } cases[] = {
        {255, 4, true},          {256, 4, false},         {-1, 4, false},         {-0.9, 4, true},
        {255.9, 4, true},        {-128, 5, true},         {-129, 5, false},       {127, 5, true},
        {128, 5, false},         {65535, 8, true},        {65536, 8, false},      {-32768, 9, true},
        {32768, 9, false},       {4294967295.0, 16, true}, {4294967296.0, 16, false}, {-1, 16, false},
        {2147483647, 17, true},  {-2147483648.0, 17, true}, {4294967295.0, 17, false}, {-2147483649.0, 17, false},
        {1e20, 17, false},       {1e20, 32, true},        {-3e38, 33, true},      {1e39, 32, false},
        {-1e39, 33, false},      {HUGE_VAL, 32, true},    {std::nan(""), 16, false}, {1e300, 2, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(register_holds(c.value, c.width), c.holds) << c.value << " in width " << int(c.width);
}

TEST(RowEncoder, AValueBeyondItsRegisterRefusesTheRow) {
    std::vector<uint8_t> data(4, 0);
    int failed = -1;
    RowRefusal why = RowRefusal::kUnreadable;
    // A signed double word, then an unsigned byte that cannot hold 300.
    const std::vector<RowValueSlot> slots = {{0, 0x2004, 17, 0, -1}, {1, 3, 4, 0, -1}};
    EXPECT_FALSE(encode_row({"-5", "300"}, slots, parse, data.data(), data.size(), nullptr, &failed, &why));
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(why, RowRefusal::kBeyondFormat);
    why = RowRefusal::kBeyondFormat;
    EXPECT_FALSE(encode_row({"-5", "bad"}, slots, parse, data.data(), data.size(), nullptr, &failed, &why));
    EXPECT_EQ(why, RowRefusal::kUnreadable);
}
