#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/signal_files/signal_file_format.h"

using namespace korvex::core;

namespace {

struct HeaderCase {
    const char* name;
    int64_t time;
    uint16_t length;
    uint8_t type;
    uint8_t channel;
    std::vector<uint8_t> bytes;  // expected encoding
};

TEST(SignalFileHeaderEncoding, EncodesEachFormExactly) {
    const std::vector<HeaderCase> cases = {
        {"empty record at time 0 is 3 bytes", 0, 0, 0, 0, {0x00, 0x00, 0x00}},
        {"F = 4 for 2^32", 0x0000000100000000LL, 0, 0, 0, {0x04, 0x00, 0, 0, 0, 0, 0x01}},
        {"255 bytes take one length byte", 0x10, 255, 0, 1, {0x08, 0x02, 0x10, 0xFF}},
        {"256 bytes take two length bytes", 0x10, 256, 0, 1, {0x10, 0x02, 0x10, 0x00, 0x01}},
        {"channel list on channel 127", 5, 5, kRecChannelList, 127, {0x48, 0xFF, 0x05, 0x05}},
        {"F = 3", 0x01000000, 1, 3, 2, {0x6B, 0x04, 0, 0, 0, 0x01, 0x01}},
        {"F = 7, longest header", -1, 0xFFFF, 14, 126,
         {0xD7, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        uint8_t out[kMaxEncodedHeaderSize];
        const size_t n = encode_record_header(c.time, c.length, c.type, c.channel, out);
        ASSERT_EQ(n, c.bytes.size()) << c.name;
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << c.name;
        EXPECT_EQ(encoded_header_size(c.time, c.length), n) << c.name;

        DecodedHeader d;
        ASSERT_EQ(decode_record_header(out, n, d), HeaderDecode::kOk) << c.name;
        EXPECT_EQ(d.header_size, n);
        EXPECT_EQ(d.header.time, c.time);
        EXPECT_EQ(d.header.length, c.length);
        EXPECT_EQ(d.header.type, c.type);
        EXPECT_EQ(d.header.channel, c.channel);
        // One byte fewer is reported, never read past.
        EXPECT_EQ(decode_record_header(out, n - 1, d), HeaderDecode::kShort) << c.name;
    }
}

TEST(SignalFileHeaderEncoding, TimeFormFollowsHighestNonZeroByte) {
    for (int byte = 0; byte < 8; ++byte) {
        const int64_t t = int64_t(uint64_t(0x80) << (8 * byte));
        EXPECT_EQ(encoded_time_form(t), byte) << byte;
        DecodedHeader d;
        uint8_t out[kMaxEncodedHeaderSize];
        const size_t n = encode_record_header(t | 0x11, 3, 1, 9, out);
        ASSERT_EQ(decode_record_header(out, n, d), HeaderDecode::kOk);
        EXPECT_EQ(d.header.time, t | 0x11);
    }
}

// The header byte by byte as the layout states it: descriptor F | L << 3 |
// type << 5 | channel << 9, the time's F + 1 low bytes (F: its highest
// non-zero byte), then L length bytes (none, one below 256, else two).
std::vector<uint8_t> header_by_the_layout(int64_t time, uint16_t length, uint8_t type, uint8_t channel) {
    const uint64_t t = uint64_t(time);
    int f = 0;
    while (f < 7 && (t >> (8 * (f + 1))) != 0) ++f;
    const int lf = length == 0 ? 0 : length < 256 ? 1 : 2;
    const unsigned d = unsigned(f) | unsigned(lf) << 3 | unsigned(type) << 5 | unsigned(channel) << 9;
    std::vector<uint8_t> out{uint8_t(d & 0xFF), uint8_t(d >> 8)};
    for (int i = 0; i <= f; ++i) out.push_back(uint8_t(t >> (8 * i)));
    for (int i = 0; i < lf; ++i) out.push_back(uint8_t(length >> (8 * i)));
    return out;
}

// Every highest time bit, every length width and its edges, every type, the
// edge channels: the encoder gives the layout's bytes and size, writes
// nothing past its twelve bytes, and the decoder reads the fields back.
TEST(SignalFileHeaderEncoding, EveryFormMatchesTheLayoutByteForByte) {
    const uint16_t lengths[] = {0, 1, 7, 8, 16, 17, 255, 256, 4095, 65535};
    const uint8_t channels[] = {0, 1, 63, 126, 127};
    for (int top = -1; top < 64; ++top) {
        // top < 0: time 0; else the highest set bit, lower bits patterned.
        const uint64_t low = top <= 0 ? 0 : 0x5A3C96E1F00F7788ULL & ((uint64_t(1) << top) - 1);
        const int64_t time = top < 0 ? 0 : int64_t((uint64_t(1) << top) | low);
        for (const uint16_t length : lengths)
            for (uint8_t type = 0; type < 16; ++type)
                for (const uint8_t channel : channels) {
                    SCOPED_TRACE(testing::Message() << "time " << time << " length " << length << " type "
                                                    << int(type) << " channel " << int(channel));
                    const std::vector<uint8_t> expected = header_by_the_layout(time, length, type, channel);
                    uint8_t out[kMaxEncodedHeaderSize + 4];
                    std::memset(out, 0xCC, sizeof out);
                    const size_t n = encode_record_header(time, length, type, channel, out);
                    ASSERT_EQ(n, expected.size());
                    ASSERT_EQ(encoded_header_size(time, length), n);
                    ASSERT_EQ(std::vector<uint8_t>(out, out + n), expected);
                    for (size_t i = kMaxEncodedHeaderSize; i < sizeof out; ++i) ASSERT_EQ(out[i], 0xCC) << i;
                    DecodedHeader d;
                    ASSERT_EQ(decode_record_header(out, n, d), HeaderDecode::kOk);
                    EXPECT_EQ(d.header.time, time);
                    EXPECT_EQ(d.header.length, length);
                    EXPECT_EQ(d.header.type, type);
                    EXPECT_EQ(d.header.channel, channel);
                }
    }
}

// The writer takes exactly these types into the data area; any other byte
// value, also one wider than the four type bits, is refused.
TEST(SignalFileHeaderEncoding, OnlyDataAreaTypesStandInTheDataArea) {
    const std::vector<int> data_area = {kRecData,        kRecFullState,    kRecTriggerEvent, kRecSampleClock,
                                        kRecEndOfChannel, kRecAddressTable, kRecScanBlock,    kRecTimeSync};
    for (int type = 0; type < 256; ++type)
        EXPECT_EQ(is_data_area_type(uint8_t(type)),
                  std::find(data_area.begin(), data_area.end(), type) != data_area.end())
            << type;
}

TEST(SignalFileHeaderEncoding, LengthFormThreeIsRejected) {
    const uint8_t bytes[] = {0x18, 0x00, 0x00, 0x01, 0x02, 0x03};
    DecodedHeader d;
    EXPECT_EQ(decode_record_header(bytes, sizeof bytes, d), HeaderDecode::kBadLengthForm);
}

TEST(SignalFileHeaderEncoding, RawClosingHeaderCarriesLengthInTime) {
    uint8_t out[kRawHeaderSize];
    encode_raw_closing_header(kRecConfigChunk, 70000, out);
    const RecordHeader h = decode_raw_header(out);
    EXPECT_EQ(h.time, 70000);
    EXPECT_EQ(h.length, 0);
    EXPECT_EQ(h.channel, 127);
    EXPECT_EQ(h.type, kRecConfigChunk);
    EXPECT_EQ(h.flag, 0);
}

TEST(SignalFileDirectoryLayout, FieldsSitAtTheirOffsets) {
    SignalFileDirectory d;
    d.config_length = 0x11223344;
    d.config_pos = 0x0102030405060708LL;
    d.trigger_event_count = 501;
    d.block_index[127] = 0x7766554433221100LL;
    d.channel_count = 3;
    d.start_date = {0, 59, 58, 23, 31, 12, 2024};
    uint8_t b[kSignalFileDirectorySize];
    encode_directory(d, b);
    EXPECT_EQ(sf_get_u32(b + 0), 533u);
    EXPECT_EQ(sf_get_u32(b + 4), 0x11223344u);
    EXPECT_EQ(sf_get_i64(b + 8), 0x0102030405060708LL);
    EXPECT_EQ(sf_get_i64(b + 48), 501);
    EXPECT_EQ(sf_get_i64(b + 56 + 8 * 127), 0x7766554433221100LL);
    EXPECT_EQ(sf_get_u32(b + 1080), 3u);
    EXPECT_EQ(sf_get_u16(b + 1108 + 12), 2024);
    // Trailer: version bytes 00 00 05 00, length 1198, "VXqf".
    const uint8_t trailer[] = {0x00, 0x00, 0x05, 0x00, 0xAE, 0x04, 0x00, 0x00, 'V', 'X', 'q', 'f'};
    EXPECT_EQ(0, std::memcmp(b + kSignalFileDirectorySize - 12, trailer, 12));
    for (size_t i = 1122; i < 1186; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_EQ(decode_directory(b), d);
}

TEST(SignalFilePayloads, IndexBlocksRoundTripAndRejectBadCounts) {
    TimeIndexBlock t;
    t.entries.resize(2);
    t.entries[0] = {10, 533, {{533, 0, 600, 0}, {0, 0, 0, 1}}};
    t.entries[1] = {20, 700, {{700, 600, 600, 0}, {0, 0, 0, 1}}};
    t.follow_up = -1;
    auto p = encode_time_index_payload(t, 2);
    EXPECT_EQ(p.size(), 4 + 2 * (16 + 56) + 8u);
    TimeIndexBlock back;
    ASSERT_TRUE(decode_time_index_payload(p.data(), p.size(), 2, back));
    EXPECT_EQ(back.entries[1].channels[0], t.entries[1].channels[0]);
    EXPECT_EQ(back.follow_up, -1);
    // A block read into one already holding a longer block with more
    // channels holds exactly what a fresh one would; a refused one nothing.
    TimeIndexBlock longer;
    longer.entries.assign(3, {7, 9, std::vector<ChannelState>(5, ChannelState{1, 2, 3, 1})});
    longer.follow_up = 4242;
    const auto lp = encode_time_index_payload(longer, 5);
    TimeIndexBlock reused;
    ASSERT_TRUE(decode_time_index_payload(lp.data(), lp.size(), 5, reused));
    ASSERT_TRUE(decode_time_index_payload(p.data(), p.size(), 2, reused));
    ASSERT_EQ(reused.entries.size(), back.entries.size());
    for (size_t i = 0; i < back.entries.size(); ++i) {
        EXPECT_EQ(reused.entries[i].time, back.entries[i].time) << i;
        EXPECT_EQ(reused.entries[i].position, back.entries[i].position) << i;
        EXPECT_EQ(reused.entries[i].channels, back.entries[i].channels) << i;
    }
    EXPECT_EQ(reused.follow_up, back.follow_up);
    EXPECT_FALSE(decode_time_index_payload(p.data(), p.size(), 3, reused));  // size does not match
    EXPECT_TRUE(reused.entries.empty());
    sf_put_i32(p.data(), 129);
    EXPECT_FALSE(decode_time_index_payload(p.data(), p.size(), 2, back));
    EXPECT_TRUE(back.entries.empty());

    TriggerEventBlock e;
    e.prev = 1000;
    e.entries = {{5, 900, 14}};
    auto q = encode_trigger_index_payload(e);
    TriggerEventBlock eb;
    ASSERT_TRUE(decode_trigger_index_payload(q.data(), q.size(), eb));
    EXPECT_EQ(eb.prev, 1000);
    EXPECT_EQ(eb.entries[0], e.entries[0]);
    sf_put_i32(q.data() + 16, 0);
    EXPECT_FALSE(decode_trigger_index_payload(q.data(), q.size(), eb));

    BlockIndexBlock bi;
    bi.positions = {600, 700};
    auto r = encode_block_index_payload(bi);
    EXPECT_EQ(r.size(), 18 + 16u);
    BlockIndexBlock bb;
    ASSERT_TRUE(decode_block_index_payload(r.data(), r.size(), bb));
    EXPECT_EQ(bb.positions, bi.positions);
    EXPECT_FALSE(decode_block_index_payload(r.data(), r.size() - 1, bb));

    auto cl = encode_channel_list({{0, 7}, {126, 1}});
    std::vector<ChannelListEntry> cb;
    ASSERT_TRUE(decode_channel_list(cl.data(), cl.size(), cb));
    EXPECT_EQ(cb.size(), 2u);
    cl[5] = 127;  // the file-level channel is no data channel
    EXPECT_FALSE(decode_channel_list(cl.data(), cl.size(), cb));
}

TEST(SignalFileComment, EmptyFullAndCutAtCharacterBoundary) {
    auto area = build_file_header();
    std::string c = "x";
    ASSERT_TRUE(parse_file_comment(area.data(), area.size(), c));
    EXPECT_EQ(c, "");  // the 0x1A at offset 32

    ASSERT_TRUE(place_file_comment(area.data(), area.size(), std::string(600, 'a')));
    EXPECT_EQ(area[531], 'a');
    EXPECT_EQ(area[532], 0x1A);
    ASSERT_TRUE(parse_file_comment(area.data(), area.size(), c));
    EXPECT_EQ(c, std::string(500, 'a'));

    area = build_file_header();
    std::string umlauts = std::string(499, 'b') + "\xC3\xA4";  // 'ä' would straddle the end
    ASSERT_TRUE(place_file_comment(area.data(), area.size(), umlauts));
    ASSERT_TRUE(parse_file_comment(area.data(), area.size(), c));
    EXPECT_EQ(c, std::string(499, 'b'));

    std::array<uint8_t, 40> no_feeds{};
    EXPECT_FALSE(place_file_comment(no_feeds.data(), no_feeds.size(), "x"));
}

}  // namespace
