// Decoding of uploaded recorder DBs: records, repeat counts, padding, the
// cycle-time codes and the cycle counter.
#include <gtest/gtest.h>

#include <vector>

#include "bl_block_image.h"
#include "bl_recorder.h"

using namespace dunmere;

namespace {

std::vector<int64_t> deltas(std::vector<uint8_t> area, int n, int64_t previous = 0) {
    TimeCodeReader r{area.data(), int(area.size())};
    r.previous = previous;
    std::vector<int64_t> out;
    for (int i = 0; i < n; ++i) out.push_back(r.next());
    return out;
}

constexpr int kS = 40;

// A DB image of size S (plus time area) with the given record bytes and
// cycle counter at completion.
std::vector<uint8_t> db_image(const std::vector<uint8_t>& records, uint16_t counter,
                              const std::vector<uint8_t>& times = {}) {
    std::vector<uint8_t> img = build_db_image(20, kS + int(times.size()));
    uint8_t* body = img.data() + kBlockHeaderSize;
    std::copy(records.begin(), records.end(), body);
    body[kS - kCtlCycleAtComplete] = uint8_t(counter >> 8);
    body[kS - kCtlCycleAtComplete + 1] = uint8_t(counter);
    std::copy(times.begin(), times.end(), body + kS);
    return img;
}

RecorderLayout layout(uint8_t format) {
    RecorderLayout l;
    l.db1 = 20;
    l.db2 = 21;
    l.db_size = kS;
    l.record_format = format;
    return l;
}

struct Decoded {
    DecodedBlock block;
    std::vector<uint8_t> data = std::vector<uint8_t>(kCycleBufferBytes);
    std::vector<int64_t> times = std::vector<int64_t>(kCycleBufferTimes);
};

Decoded decode(const std::vector<uint8_t>& img, uint8_t format, const std::vector<ScanListEntry>& list,
               bool ts = false) {
    Decoded d;
    d.block = decode_recorder_image(img.data(), int(img.size()), layout(format), list.data(), int(list.size()),
                                    d.data.data(), int(d.data.size()), d.times.data(), int(d.times.size()), ts);
    return d;
}

}  // namespace

TEST(TimeCodes, ExamplesDecodeToTheirDeltas) {
    EXPECT_EQ(deltas({0x85, 0xA0, 0x05, 0xC3}, 5), (std::vector<int64_t>{130, 450, 450, 450, 450}));
    EXPECT_EQ(deltas({0x23}, 2), (std::vector<int64_t>{20, 30}));
    EXPECT_EQ(deltas({0xD3}, 2, 70), (std::vector<int64_t>{70, 30}));
    // Nibble repeat: the count is the next byte's high nibble, its low
    // nibble the code after the repeats.
    EXPECT_EQ(deltas({0x5C, 0x22}, 4), (std::vector<int64_t>{50, 50, 50, 20}));
    // Past the area every scan keeps the last delta; a two-byte code cut
    // by the area's end reads its second byte as 0.
    EXPECT_EQ(deltas({0x81}, 3), (std::vector<int64_t>{90, 90, 90}));
    EXPECT_EQ(deltas({0xA1}, 1), (std::vector<int64_t>{(256 + 40) * 10}));
}

TEST(RecorderDecode, RepeatCountsPaddingAndRunningTimes) {
    reset_decoder_state();
    // Count byte, a data-block byte and a word: 0x12, 0x3456 three times,
    // then 0x01, 0x0203 once.
    const std::vector<ScanListEntry> list = {{'D', 'B', 5, 0}, {'M', 'W', 0, 2}};
    const auto img = db_image({3, 0x12, 0x34, 0x56, 1, 0x01, 0x02, 0x03}, 7);
    const Decoded d = decode(img, 0, list);
    ASSERT_EQ(d.block.scans, 4);
    EXPECT_EQ(d.block.cycle_difference, 4) << "the first block reports its scans";
    const std::vector<uint8_t> scan_a = {0x12, 0x56, 0x34, 0}, scan_b = {0x01, 0x03, 0x02, 0};
    for (int s = 0; s < 3; ++s)
        EXPECT_EQ(std::vector<uint8_t>(d.data.begin() + s * 4, d.data.begin() + s * 4 + 4), scan_a) << s;
    EXPECT_EQ(std::vector<uint8_t>(d.data.begin() + 12, d.data.begin() + 16), scan_b);
    EXPECT_EQ(d.times[0], 1000 + 4 * 10) << "without time stamps the running time steps by 1 ms";

    // With time stamps a delta of 0 still moves the time by one tick.
    reset_decoder_state();
    const auto timed = db_image({2, 0x12, 0x34, 0x56}, 7, {0x00, 0x85});
    const Decoded t = decode(timed, 0, list, true);
    ASSERT_EQ(t.block.scans, 2);
    EXPECT_EQ(t.times[0], 1001);
    EXPECT_EQ(t.times[1], 1002) << "two zero deltas in one byte";
}

TEST(RecorderDecode, DoubleWordsAndFormatWithoutCount) {
    reset_decoder_state();
    const std::vector<ScanListEntry> list = {{'M', 'D', 0, 4}};
    const auto img = db_image({0x11, 0x22, 0x33, 0x44}, 1);
    const Decoded d = decode(img, 1, list);
    ASSERT_GE(d.block.scans, 1);
    EXPECT_EQ(std::vector<uint8_t>(d.data.begin(), d.data.begin() + 4), (std::vector<uint8_t>{0x22, 0x11, 0x44, 0x33}));
}

TEST(RecorderDecode, CycleCounterWrapsModulo65536) {
    reset_decoder_state();
    const std::vector<ScanListEntry> list = {{'M', 'B', 0, 1}};
    decode(db_image({1, 5}, 0xFFF0), 0, list);
    const Decoded second = decode(db_image({1, 6}, 0x0010), 0, list);
    EXPECT_EQ(second.block.cycle_difference, 32);
}

TEST(RecorderDecode, RefusesImagesShorterThanTheirBodyAndStopsAtTheBufferEnd) {
    reset_decoder_state();
    const std::vector<ScanListEntry> list = {{'M', 'B', 0, 1}};
    auto img = db_image({1, 5}, 3);
    img.resize(100);
    EXPECT_EQ(decode(img, 0, list).block.scans, 0);

    // 200 repeats of a one-byte scan against a buffer of 50 bytes.
    reset_decoder_state();
    const auto big = db_image({200, 9}, 3);
    std::vector<uint8_t> data(50);
    std::vector<int64_t> times(kCycleBufferTimes);
    const DecodedBlock b = decode_recorder_image(big.data(), int(big.size()), layout(0), list.data(), 1, data.data(),
                                                 int(data.size()), times.data(), int(times.size()), false);
    EXPECT_EQ(b.scans, 50);
}
