#include "core/acquisition/host_check.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvex::core;

namespace {

// Expected bytes worked out independently (network-order checksum placed
// high byte first, which is the same pair of bytes).
TEST(EchoRequest, BytesAndChecksumMatchTheTable) {
    struct Case {
        uint16_t identifier;
        uint32_t ticks;
        std::vector<uint8_t> head;  // bytes 0-11
    };
    const Case cases[] = {
        {0x1234, 0x89ABCDEF, {0x08, 0x00, 0x14, 0x82, 0x34, 0x12, 0x00, 0x00, 0xEF, 0xCD, 0xAB, 0x89}},
        {0x0000, 0x00000000, {0x08, 0x00, 0xE3, 0xEB, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {0xFFFF, 0xFFFFFFFF, {0x08, 0x00, 0xE3, 0xEB, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x0102, 1000, {0x08, 0x00, 0xF9, 0xE6, 0x02, 0x01, 0x00, 0x00, 0xE8, 0x03, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        const auto r = build_echo_request(c.identifier, c.ticks);
        EXPECT_EQ(std::vector<uint8_t>(r.begin(), r.begin() + 12), c.head);
        for (size_t at = 12; at < r.size(); at += 4)
            EXPECT_EQ(std::vector<uint8_t>(r.begin() + long(at), r.begin() + long(at) + 4),
                      (std::vector<uint8_t>{0xEF, 0xBE, 0xAD, 0xDE}));
        // A correct checksum makes the whole message sum to zero.
        EXPECT_EQ(internet_checksum(r.data(), r.size()), 0);
    }
}

TEST(EchoRequest, ChecksumOfTheRfcExample) {
    const uint8_t bytes[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    // 0x220D in network order, stored as the bytes 22 0D.
    EXPECT_EQ(internet_checksum(bytes, sizeof bytes), 0x0D22);
}

std::vector<uint8_t> reply(uint8_t ihl, uint8_t type, uint16_t identifier, size_t icmp_size = 32) {
    std::vector<uint8_t> d(size_t(ihl) * 4 + icmp_size, 0);
    if (ihl) d[0] = uint8_t(0x40 | ihl);
    d[size_t(ihl) * 4] = type;
    d[size_t(ihl) * 4 + 4] = uint8_t(identifier & 0xFF);
    d[size_t(ihl) * 4 + 5] = uint8_t(identifier >> 8);
    return d;
}

TEST(EchoReply, VerdictsByHeaderTypeAndIdentifier) {
    struct Case {
        const char* what;
        std::vector<uint8_t> data;
        bool ip_header;
        EchoVerdict verdict;
    };
    const uint16_t own = 0x4321;
    const Case cases[] = {
        {"own reply behind a 20-byte header", reply(5, 0, own), true, EchoVerdict::answered},
        {"own reply behind a 24-byte header", reply(6, 0, own), true, EchoVerdict::answered},
        {"header longer than 24 bytes", reply(7, 0, own), true, EchoVerdict::not_answered},
        {"another process's reply", reply(5, 0, 0x1234), true, EchoVerdict::keep_polling},
        {"destination unreachable", reply(5, 3, own), true, EchoVerdict::not_answered},
        {"own request looped back", reply(5, 8, own), true, EchoVerdict::keep_polling},
        {"cut short inside the ICMP header", reply(5, 0, own, 6), true, EchoVerdict::keep_polling},
        {"empty datagram", {}, true, EchoVerdict::keep_polling},
        {"datagram socket, no IP header", reply(0, 0, own), false, EchoVerdict::answered},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(judge_echo_reply(c.data.data(), c.data.size(), c.ip_header, own), c.verdict);
    }
}

TEST(PingHost, AddressNotInDottedFormIsRefused) {
    for (const char* address : {"localhost", "1.2", "256.0.0.1", "", "127.0.0.1x"}) {
        SCOPED_TRACE(address);
        EXPECT_EQ(ping_host(address, 60000), 0);
    }
    EXPECT_EQ(ping_host(nullptr, 60000), 0);
}

TEST(PingHost, LoopbackAnswers) {
    std::string reason;
    if (echo_socket_available(&reason) == EchoSocket::none) GTEST_SKIP() << reason;
    EXPECT_EQ(ping_host("127.0.0.1", 2000), 1);
}

}  // namespace
