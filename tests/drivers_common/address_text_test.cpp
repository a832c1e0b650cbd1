#include "common/address_text.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(CheckAddressNumber, ReadsTheTrailingDigitsWithinLimits) {
    EXPECT_TRUE(drv::check_address_number("MW   100", 0, 65535));
    EXPECT_TRUE(drv::check_address_number("T    512", 0, 512));
    EXPECT_FALSE(drv::check_address_number("T    513", 0, 512));
    EXPECT_FALSE(drv::check_address_number("MW      ", 0, 65535)) << "no digit at the end";
    EXPECT_FALSE(drv::check_address_number("", 0, 65535));
    EXPECT_TRUE(drv::check_address_number("DB   10DBW    0", 0, 65535));
    EXPECT_FALSE(drv::check_address_number("DB   10DBW    5", 6, 65535));
    // At most nine digits are read: a longer run is judged by its tail.
    EXPECT_TRUE(drv::check_address_number("M1000000005", 0, 65535));
    EXPECT_FALSE(drv::check_address_number("M999999999", 0, 65535));
}

TEST(CheckAddressNumber, UnterminatedBufferIsInvalid) {
    char text[drv::kAddressTextSize];
    memset(text, '5', sizeof text);
    EXPECT_FALSE(drv::check_address_number(text, 0, UINT32_MAX));
}

TEST(AreaTable, ForcedCharactersOfShortForms) {
    struct Case {
        int code;
        const char* in;
        const char* out;
        uint16_t type;
    };
    const Case cases[] = {
        {drv::kAreaInputByte, "E      1", "EB     1", 0x104},
        {drv::kAreaFlagReal, "MG     4", "MD     4", 0x310},
        {drv::kAreaSByte, "S      4", "SY     4", 0x304},
        {drv::kAreaSReal, "SG     4", "SD     4", 0x310},
        {drv::kAreaDbReal, "DB    1DBG    4", "DB    1DBD    4", 0x410},
        {drv::kAreaPeriByte, "PE     4", "PEB    4", 0x704},
        {drv::kAreaS5Periphery, "PW     4", "PW     4", 0x708},
    };
    for (const Case& c : cases) {
        char text[drv::kAddressTextSize] = {};
        strcpy(text, c.in);
        uint16_t type = 0;
        drv::apply_area(c.code, text, type);
        EXPECT_STREQ(text, c.out) << c.code;
        EXPECT_EQ(type, c.type) << c.code;
    }
}

TEST(AreaTable, ForcedCharacterNeverExtendsAShortText) {
    char text[drv::kAddressTextSize];
    memset(text, 'Q', sizeof text);
    text[0] = 'E';
    text[1] = 0;
    uint16_t type = 0;
    drv::apply_area(drv::kAreaInputByte, text, type);
    EXPECT_STREQ(text, "E");
    EXPECT_EQ(type, 0x104);
}

}  // namespace
