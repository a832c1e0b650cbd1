#include "s5/s5_settings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using drv::s5::decode_setup_blob;
using drv::s5::DecodedBlob;
using drv::s5::encode_setup_blob;
using drv::s5::S5Settings;

S5Settings sample() {
    S5Settings s;
    s.mode = 1;
    s.options = 3;
    s.serial_flags = drv::s5::with_serial_port(0x112C, 3);
    s.timeout_ms = 2500;
    s.interval_ms = 200;
    s.same_data = 0;
    s.cycle_divider = 7;
    strcpy(s.display_name, "Presse 3 \xC3\xBC");
    return s;
}

void expect_same(const S5Settings& a, const S5Settings& b) {
    EXPECT_EQ(a.mode, b.mode);
    EXPECT_EQ(a.options, b.options);
    EXPECT_EQ(a.serial_flags, b.serial_flags);
    EXPECT_EQ(a.timeout_ms, b.timeout_ms);
    EXPECT_EQ(a.interval_ms, b.interval_ms);
    EXPECT_EQ(a.same_data, b.same_data);
    EXPECT_EQ(a.cycle_divider, b.cycle_divider);
    EXPECT_STREQ(a.display_name, b.display_name);
}

TEST(S5SetupBlob, RoundTripWithAndWithoutChannelBlock) {
    const S5Settings s = sample();
    struct Case {
        bool block;
        int channel;
        size_t size;
        int count;
    };
    for (const Case& c : {Case{true, 35, 179, 1}, Case{true, -1, 179, 0}, Case{false, 35, 177, 0}}) {
        SCOPED_TRACE(c.size + c.channel);
        const std::vector<uint8_t> blob = encode_setup_blob(c.block, c.channel, s);
        ASSERT_EQ(blob.size(), c.size);
        DecodedBlob d;
        ASSERT_EQ(decode_setup_blob(blob.data(), static_cast<int>(blob.size()), c.block, 0x50000, &d), 0);
        EXPECT_EQ(d.channel_count, c.count);
        if (c.count) {
            EXPECT_EQ(d.channel, 35);
        }
        EXPECT_TRUE(d.has_display_name);
        expect_same(d.settings, s);
    }
}

TEST(S5SetupBlob, FieldsSitWhereTheStoredFormatPutsThem) {
    const std::vector<uint8_t> b = encode_setup_blob(true, 35, sample());
    const uint8_t* part = b.data() + 8;
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 35);
    EXPECT_EQ(b[2], 1);  // mode
    EXPECT_EQ(b[3], 3);  // options
    EXPECT_EQ(b[4] | b[5] | b[6] | b[7], 0);  // no simulator part
    for (int i = 0; i < 31; ++i) EXPECT_EQ(part[i], 0) << i;
    EXPECT_EQ(part[31], 7);
    EXPECT_EQ(part[32] | part[33] << 8, 0x312C);
    EXPECT_EQ(part[34] | part[35] << 8, 2500);
    EXPECT_EQ(part[38] | part[39] << 8, 200);
    EXPECT_EQ(part[42], 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(part + 43), "Presse 3 \xC3\xBC");
}

TEST(S5SetupBlob, ForeignAndDamagedBlobsAreRefused) {
    const std::vector<uint8_t> good = encode_setup_blob(true, 35, sample());
    // An S7 blob: the same head, a driver part of 232 bytes.
    std::vector<uint8_t> s7(240, 0);
    s7[0] = 1;
    s7[1] = 35;
    std::vector<uint8_t> long_sim = good;
    long_sim[4] = 0xFF;  // a simulator part larger than the blob
    long_sim[7] = 0x7F;
    struct Case {
        const char* what;
        const uint8_t* data;
        int size;
        bool block;
    };
    const Case cases[] = {
        {"S7 blob", s7.data(), 240, true},
        {"S7 blob without channel block", s7.data(), 238, false},
        {"cut short", good.data(), 178, true},
        {"one byte too long", good.data(), 180, true},
        {"channel block read as none", good.data(), 179, false},
        {"empty", good.data(), 0, true},
        {"null", nullptr, 179, true},
        {"negative size", good.data(), -1, true},
        {"simulator part beyond the end", long_sim.data(), 179, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DecodedBlob d;
        d.settings.timeout_ms = 1234;
        EXPECT_EQ(decode_setup_blob(c.data, c.size, c.block, 0x50000, &d), drv::s5::kErrForeignBlob);
        EXPECT_EQ(d.settings.timeout_ms, 1234);
    }
}

TEST(S5SetupBlob, AnUnterminatedStoredNameIsCutAtACharacter) {
    std::vector<uint8_t> b = encode_setup_blob(false, -1, sample());
    for (size_t i = 0; i < 128; i += 2) {
        b[6 + 43 + i] = 0xC3;  // 64 times "ä", no room left for a terminator
        b[6 + 43 + i + 1] = 0xA4;
    }
    DecodedBlob d;
    ASSERT_EQ(decode_setup_blob(b.data(), 177, false, 0x50000, &d), 0);
    EXPECT_EQ(strlen(d.settings.display_name), 126u);
}

TEST(S5SetupBlob, VersionsDecideWhatIsRead) {
    const std::vector<uint8_t> b = encode_setup_blob(false, -1, sample());
    DecodedBlob d;
    EXPECT_EQ(decode_setup_blob(b.data(), 177, false, 0x50100, &d), drv::s5::kErrNewerVersion);
    EXPECT_EQ(decode_setup_blob(b.data(), 177, false, 0x60000, &d), drv::s5::kErrNewerVersion);
    ASSERT_EQ(decode_setup_blob(b.data(), 177, false, 0x40000, &d), 0);
    EXPECT_FALSE(d.has_display_name);
    EXPECT_STREQ(d.settings.display_name, "");
    EXPECT_EQ(d.settings.cycle_divider, 7);
}

TEST(S5SetupBlob, CycleDividerAndPortReadAsTheDriverUsesThem) {
    S5Settings s = sample();
    for (int stored : {0, 1, 10, 11, 255}) {
        s.cycle_divider = static_cast<uint8_t>(stored);
        const std::vector<uint8_t> b = encode_setup_blob(false, -1, s);
        DecodedBlob d;
        ASSERT_EQ(decode_setup_blob(b.data(), 177, false, 0x50000, &d), 0);
        EXPECT_EQ(d.settings.cycle_divider, stored < 1 ? 1 : (stored > 10 ? 10 : stored));
    }
    EXPECT_EQ(drv::s5::serial_port(0x112C), 1);
    EXPECT_EQ(drv::s5::serial_port(0x0002), 3);   // the older 0-based index
    EXPECT_EQ(drv::s5::serial_port(0xC001), 12);
    EXPECT_EQ(drv::s5::with_serial_port(0x112C, 4), 0x412C);
}

}  // namespace
