#pragma once
// Shared by the signal-file tests: a scratch folder, a recording driver that
// plays the recording cache's part, and a full read-back check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_file_writer.h"

namespace sftest {

using namespace korvex::core;

inline std::string scratch_dir(const std::string& name) {
#ifdef CORE_TEST_TMP_ROOT
    std::string root = CORE_TEST_TMP_ROOT;
#else
    std::string root = ::testing::TempDir();
#endif
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string dir = root + "/sf_" + name + "_" + info->test_suite_name() + "_" + info->name() + "_" +
                      std::to_string(::getpid());
    for (char& c : dir)
        if (c == '*' || c == '?') c = '_';
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

struct Rec {
    RecordHeader h;
    std::vector<uint8_t> payload;
};

inline Rec make(uint8_t type, uint8_t channel, int64_t time, std::vector<uint8_t> payload = {}) {
    Rec r;
    r.h.time = time;
    r.h.type = type;
    r.h.channel = channel;
    r.h.length = uint16_t(payload.size());
    r.payload = std::move(payload);
    return r;
}

inline std::vector<uint8_t> bytes(size_t n, uint8_t seed) {
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = uint8_t(seed * 31 + i * 7 + 1);
    return v;
}

inline std::vector<uint8_t> trigger_payload(int32_t t) {
    std::vector<uint8_t> v(4);
    sf_put_i32(v.data(), t);
    return v;
}

// Every data-area record of a finished file in file order (index blocks
// skipped), up to the channel list.
inline SfResult read_data_records(const SignalFileReader& r, std::vector<Rec>& out) {
    out.clear();
    int64_t pos = kSignalFileDataStart;
    for (;;) {
        SignalRecord rec;
        SfResult res = r.read_record(pos, rec);
        if (res != SfResult::kOk) return res;
        if (rec.header.type == kRecChannelList) return SfResult::kOk;
        if (rec.header.type != kRecTimeIndex && rec.header.type != kRecTriggerIndex &&
            rec.header.type != kRecBlockIndex) {
            Rec x;
            x.h = rec.header;
            x.payload = rec.payload;
            out.push_back(std::move(x));
        }
        pos = rec.next();
    }
}

// Opens `path` and checks every record and every index against `expected`.
inline void verify_file(const std::string& path, const std::vector<Rec>& expected, size_t channels) {
    SignalFileReader r;
    ASSERT_EQ(r.open(path), SfResult::kOk) << path;
    std::vector<Rec> got;
    ASSERT_EQ(read_data_records(r, got), SfResult::kOk);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        ASSERT_EQ(got[i].h.type, expected[i].h.type) << i;
        ASSERT_EQ(got[i].h.channel, expected[i].h.channel) << i;
        ASSERT_EQ(got[i].h.time, expected[i].h.time) << i;
        ASSERT_EQ(got[i].payload, expected[i].payload) << i;
    }
    const auto& d = r.directory();
    if (!expected.empty()) {
        EXPECT_EQ(d.end_time, expected.back().h.time);
    }

    // Time index: records 0, 128, ... and the last one.
    std::vector<int64_t> list;
    ASSERT_EQ(r.read_time_index_list(list), SfResult::kOk);
    std::vector<int64_t> indexed;
    for (size_t b = 0; b < list.size(); ++b) {
        TimeIndexBlock blk;
        ASSERT_EQ(r.read_time_index_block(list[b], channels, blk), SfResult::kOk);
        for (const auto& e : blk.entries) {
            SignalRecord rec;
            ASSERT_EQ(r.read_record(e.position, rec), SfResult::kOk);
            EXPECT_EQ(rec.header.time, e.time);
            indexed.push_back(e.position);
        }
        if (b + 1 == list.size()) {
            EXPECT_EQ(blk.follow_up, -1);
        }
    }
    const size_t n = expected.size();
    size_t want = n == 0 ? 0 : (n - 1) / 128 + 1 + ((n - 1) % 128 != 0 ? 1 : 0);
    EXPECT_EQ(indexed.size(), want);

    // Trigger events and blocks, through the forward chains.
    std::vector<TriggerEventEntry> events;
    ASSERT_EQ(r.read_trigger_events(events), SfResult::kOk);
    size_t expected_events = 0, expected_blocks[kMaxChannels] = {};
    for (const auto& e : expected) {
        if (e.h.type == kRecTriggerEvent) ++expected_events;
        if (e.h.type == kRecScanBlock) ++expected_blocks[e.h.channel];
    }
    EXPECT_EQ(events.size(), expected_events);
    EXPECT_EQ(d.trigger_event_count, int64_t(expected_events));
    if (expected_events == 0) {
        EXPECT_EQ(d.first_trigger_block, 0);
    }
    for (const auto& ev : events) {
        SignalRecord rec;
        ASSERT_EQ(r.read_record(ev.position, rec), SfResult::kOk);
        EXPECT_EQ(rec.header.type, kRecTriggerEvent);
        EXPECT_EQ(rec.header.time, ev.time);
        EXPECT_EQ(sf_get_i32(rec.payload.data()), ev.trigger);
    }
    // Index blocks in the file: one per 500 entries, none without entries.
    size_t trigger_blocks = 0, block_index_blocks = 0, expected_block_index_blocks = 0;
    for (int64_t pos = kSignalFileDataStart; pos < r.records_end();) {
        SignalRecord rec;
        ASSERT_EQ(r.read_record(pos, rec, false), SfResult::kOk) << pos;
        if (rec.header.type == kRecChannelList) break;
        if (rec.header.type == kRecTriggerIndex) ++trigger_blocks;
        if (rec.header.type == kRecBlockIndex) ++block_index_blocks;
        pos = rec.next();
    }
    for (size_t n : expected_blocks) expected_block_index_blocks += (n + 499) / 500;
    EXPECT_EQ(trigger_blocks, (expected_events + 499) / 500);
    EXPECT_EQ(block_index_blocks, expected_block_index_blocks);
    for (int c = 0; c < kFileLevelChannel; ++c) {
        std::vector<int64_t> blocks;
        ASSERT_EQ(r.read_block_index(c, blocks), SfResult::kOk);
        EXPECT_EQ(blocks.size(), expected_blocks[c]) << c;
        for (int64_t p : blocks) {
            SignalRecord rec;
            ASSERT_EQ(r.read_record(p, rec, false), SfResult::kOk);
            EXPECT_EQ(rec.header.type, kRecScanBlock);
            EXPECT_EQ(rec.header.channel, c);
        }
    }
    std::vector<ChannelListEntry> cl;
    ASSERT_EQ(r.read_channel_list(cl), SfResult::kOk);
    EXPECT_EQ(cl.size(), channels);
}

}  // namespace sftest
