#include "s5/s5_symbols.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(S5SymbolRows, TakesS5OperandsInTheirNormalFormWithTheBitKept) {
    struct Case {
        const char* operand;
        uint16_t area;
        const char* normal;  // null: not taken
    };
    const Case cases[] = {
        {"E 1.3", 0x0100, "E      1.3"},
        {"A 4", 0x0200, "A      4"},
        {"AW 4", 0x0200, "AW     4"},
        {"M 10.0", 0x0300, "M     10.0"},
        {"S 12", 0x0300, "S     12"},
        {"T 5", 0x0500, "T      5"},
        {"Z 3", 0x0600, "Z      3"},
        {"PW 10", 0x0700, "PW    10"},
        {"10 DW 5", 0x0400, "10 DW  5"},
        {"10 DL 5.3", 0x0400, "10 DL  5.3"},
        {"PY 4", 0, nullptr},  // periphery bytes are not read
        {"C 3", 0, nullptr},   // S5 counters are "Z"
        {"I 1.0", 0, nullptr},
        {"Q 2", 0, nullptr},
        {"DB10.DBW2", 0, nullptr},
        {"", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operand);
        EXPECT_EQ(drv::s5::symbol_area_class(c.operand), c.area);
        if (!c.normal) continue;
        char out[100];
        ASSERT_TRUE(drv::s5::symbol_operand(c.operand, out, sizeof out));
        EXPECT_STREQ(out, c.normal);
    }
    char small[8];
    EXPECT_FALSE(drv::s5::symbol_operand("E 1.3", small, sizeof small));
    char out[100];
    EXPECT_FALSE(drv::s5::symbol_operand(std::string(120, 'E').c_str(), out, sizeof out));
}

}  // namespace
