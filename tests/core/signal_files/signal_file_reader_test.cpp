#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

#include "signal_file_test_util.h"

using namespace sftest;
namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> load(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void save(const std::string& p, const std::vector<uint8_t>& b) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// Reads everything a file offers; returns the first error met.
SfResult read_all(const std::string& path) {
    SignalFileReader r;
    SfResult res = r.open(path);
    if (res != SfResult::kOk) return res;
    std::vector<Rec> recs;
    std::vector<ChannelListEntry> cl;
    std::vector<int64_t> list, blocks;
    std::vector<TriggerEventEntry> ev;
    std::vector<uint8_t> chunk;
    std::string comment;
    if ((res = read_data_records(r, recs)) != SfResult::kOk) return res;
    if ((res = r.read_channel_list(cl)) != SfResult::kOk) return res;
    if ((res = r.read_time_index_list(list)) != SfResult::kOk) return res;
    for (int64_t p : list) {
        // A block's first time read alone agrees with the whole block.
        int64_t first = 0;
        if ((res = r.read_time_index_first_time(p, cl.size(), first)) != SfResult::kOk) return res;
        TimeIndexBlock b;
        if ((res = r.read_time_index_block(p, cl.size(), b)) != SfResult::kOk) return res;
        if (first != b.entries.front().time) return SfResult::kBadPayload;
    }
    if ((res = r.read_trigger_events(ev)) != SfResult::kOk) return res;
    for (int c = 0; c < kFileLevelChannel; ++c)
        if ((res = r.read_block_index(c, blocks)) != SfResult::kOk) return res;
    if ((res = r.read_config_chunk(chunk)) != SfResult::kOk) return res;
    if ((res = r.read_driver_config(chunk)) != SfResult::kOk) return res;
    return r.read_comment(comment);
}

class SignalFileReaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir("reader");
        good = dir + "/good.sps";
        SignalFileWriterHooks h;
        h.signal_file_path = [this] { return good; };
        h.active_channels = [] { return std::vector<int>{1, 2}; };
        h.config_chunk = [] { return std::vector<uint8_t>(100, 0x55); };
        SignalFileWriter w(h);
        ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        for (int c : {1, 2}) w.write_data_record(make(kRecAddressTable, uint8_t(c), 0, bytes(20, 1)).h, bytes(20, 1).data());
        for (int i = 0; i < 2000; ++i) {
            Rec r = i % 2 ? make(kRecTriggerEvent, 1, i, trigger_payload(3))
                          : (i % 3 ? make(kRecScanBlock, 2, i, bytes(12, 2)) : make(kRecData, 1, i, bytes(6, 4)));
            w.recording_note_first_time(i);
            ASSERT_EQ(w.write_data_record(r.h, r.payload.data()), 1);
        }
        w.recording_close(2000);
        ASSERT_EQ(read_all(good), SfResult::kOk);
        image = load(good);
        bad = dir + "/bad.sps";
    }

    SignalFileDirectory directory() const {
        return decode_directory(image.data() + image.size() - kSignalFileDirectorySize);
    }
    // Writes a copy whose directory was changed by `edit`.
    SfResult with_directory(const std::function<void(SignalFileDirectory&)>& edit) {
        auto b = image;
        SignalFileDirectory d = directory();
        edit(d);
        encode_directory(d, b.data() + b.size() - kSignalFileDirectorySize);
        save(bad, b);
        return read_all(bad);
    }

    std::string dir, good, bad;
    std::vector<uint8_t> image;
};

TEST_F(SignalFileReaderTest, TruncatedFilesGiveErrors) {
    for (size_t keep : {size_t(0), size_t(10), size_t(532), size_t(533 + 1198 - 1), image.size() / 2,
                        image.size() - 1198, image.size() - 1}) {
        save(bad, std::vector<uint8_t>(image.begin(), image.begin() + std::ptrdiff_t(keep)));
        EXPECT_NE(read_all(bad), SfResult::kOk) << keep;
    }
    EXPECT_EQ(read_all(dir + "/missing.sps"), SfResult::kNotFound);
}

TEST_F(SignalFileReaderTest, TrailerAndDirectoryChecks) {
    struct Case {
        const char* name;
        std::function<void(SignalFileDirectory&)> edit;
        SfResult want;
    };
    const std::vector<Case> cases = {
        {"wrong magic", [](auto& d) { d.magic = 0x12345678; }, SfResult::kNotSignalFile},
        {"older magic", [](auto& d) { d.magic = kSignalFileOldMagic; }, SfResult::kOldMagic},
        {"directory length", [](auto& d) { d.directory_length = 1197; }, SfResult::kBadDirectoryLength},
        {"major version 4", [](auto& d) { d.version = 0x00040000; }, SfResult::kBadVersion},
        {"minor version 1", [](auto& d) { d.version = 0x00050100; }, SfResult::kBadVersion},
        {"data start", [](auto& d) { d.data_start = 0; }, SfResult::kBadDirectory},
        {"chunk past the end", [](auto& d) { d.config_pos = int64_t(1) << 40; }, SfResult::kBadDirectory},
        {"negative position", [](auto& d) { d.channel_list_pos = -5; }, SfResult::kBadDirectory},
        {"block index inside directory", [this](auto& d) { d.block_index[3] = int64_t(image.size()) - 100; },
         SfResult::kBadDirectory},
        {"channel count", [](auto& d) { d.channel_count = 3; }, SfResult::kBadPayload},
        {"chunk longer than the file", [](auto& d) { d.config_length = 0x7FFFFFF0; }, SfResult::kBadPayload},
        {"time index list length", [](auto& d) { d.time_index_list_length += 8; }, SfResult::kBadPayload},
        {"channel list at a data record", [](auto& d) { d.channel_list_pos = kSignalFileDataStart; },
         SfResult::kWrongRecordType},
        {"trigger chain starts mid-chain", [this](auto& d) {
             SignalFileReader r;
             ASSERT_EQ(r.open(good), SfResult::kOk);
             TriggerEventBlock b;
             ASSERT_EQ(r.read_trigger_block(d.first_trigger_block, b), SfResult::kOk);
             d.first_trigger_block = b.next;
         }, SfResult::kBrokenChain},
    };
    for (const auto& c : cases) EXPECT_EQ(with_directory(c.edit), c.want) << c.name;
}

// Chains whose links point back (a cycle) or at themselves end with an error.
TEST_F(SignalFileReaderTest, CyclicChainsEnd) {
    SignalFileReader r;
    ASSERT_EQ(r.open(good), SfResult::kOk);
    const SignalFileDirectory d = r.directory();
    std::vector<int64_t> heads{d.first_trigger_block, d.block_index[2]};
    for (int64_t head : heads) {
        SignalRecord rec;
        ASSERT_EQ(r.read_record(head, rec), SfResult::kOk);
        const int64_t next_at = head + int64_t(rec.header_size) + 8;
        for (int64_t target : {head, int64_t(kSignalFileDataStart)}) {
            auto b = image;
            // Follow to the second block and point it back.
            const int64_t second = sf_get_i64(b.data() + next_at);
            ASSERT_NE(second, 0);
            SignalRecord rec2;
            ASSERT_EQ(r.read_record(second, rec2), SfResult::kOk);
            sf_put_i64(b.data() + second + int64_t(rec2.header_size) + 8, target);
            save(bad, b);
            EXPECT_EQ(read_all(bad), SfResult::kBrokenChain);
        }
    }
}

// A time-index block's first time is read from its head alone, and the
// stored block whole, only where a block of that file stands.
TEST_F(SignalFileReaderTest, FirstTimeOfATimeIndexBlockIsCheckedAsTheBlockIs) {
    SignalFileReader r;
    ASSERT_EQ(r.open(good), SfResult::kOk);
    std::vector<int64_t> list;
    ASSERT_EQ(r.read_time_index_list(list), SfResult::kOk);
    ASSERT_FALSE(list.empty());
    const struct {
        int64_t pos;
        size_t channels;
        SfResult want;
    } cases[] = {
        {list[0], 2, SfResult::kOk},
        {list[0], 3, SfResult::kBadPayload},  // entries of another size
        {kSignalFileDataStart, 2, SfResult::kWrongRecordType},
        {kSignalFileDataStart - 1, 2, SfResult::kBadRecord},
        {r.records_end(), 2, SfResult::kBadRecord},
    };
    for (const auto& c : cases) {
        int64_t first = -7;
        EXPECT_EQ(c.want, r.read_time_index_first_time(c.pos, c.channels, first)) << c.pos << " " << c.channels;
        // The stored block read whole is checked alike.
        std::vector<uint8_t> payload;
        EXPECT_EQ(c.want, r.read_time_index_payload(c.pos, c.channels, payload)) << c.pos << " " << c.channels;
        if (c.want != SfResult::kOk) {
            EXPECT_EQ(-7, first);
        }
    }
    TimeIndexBlock b;
    ASSERT_EQ(r.read_time_index_block(list[0], 2, b), SfResult::kOk);
    int64_t first = 0;
    ASSERT_EQ(r.read_time_index_first_time(list[0], 2, first), SfResult::kOk);
    EXPECT_EQ(b.entries.front().time, first);

    // A block whose entry count says more than it holds.
    auto damaged = image;
    SignalRecord head;
    ASSERT_EQ(r.read_record(list[0], head, false), SfResult::kOk);
    sf_put_i32(damaged.data() + list[0] + int64_t(head.header_size), 2);
    save(bad, damaged);
    SignalFileReader d;
    ASSERT_EQ(d.open(bad), SfResult::kOk);
    EXPECT_EQ(SfResult::kBadPayload, d.read_time_index_first_time(list[0], 2, first));
    std::vector<uint8_t> payload;
    EXPECT_EQ(SfResult::kBadPayload, d.read_time_index_payload(list[0], 2, payload));
}

TEST_F(SignalFileReaderTest, RecordLengthBeyondFileIsRefused) {
    auto b = image;
    const int64_t pos = directory().channel_list_pos;
    // Turn the channel list's one length byte into two.
    b[size_t(pos)] = uint8_t((b[size_t(pos)] & ~0x18) | 0x10);
    save(bad, b);
    EXPECT_NE(read_all(bad), SfResult::kOk);
    b[size_t(pos)] |= 0x18;  // length form 3
    save(bad, b);
    EXPECT_EQ(read_all(bad), SfResult::kBadRecord);
}

// Random damage anywhere in the closing part or the data: every outcome is a
// result, never a crash or a hang; the repair is equally robust.
TEST_F(SignalFileReaderTest, RandomDamageNeverCrashes) {
    std::mt19937 rng(12345);
    int errors = 0;
    for (int round = 0; round < 400; ++round) {
        auto b = image;
        const int flips = 1 + int(rng() % 8);
        for (int i = 0; i < flips; ++i) {
            const size_t at = round % 2 ? b.size() - 1 - rng() % 3000 : rng() % b.size();
            b[at] = uint8_t(rng());
        }
        save(bad, b);
        if (read_all(bad) != SfResult::kOk) ++errors;
    }
    EXPECT_GT(errors, 0);

    for (int round = 0; round < 30; ++round) {
        auto b = image;
        b.resize(533 + rng() % (b.size() - 533));
        for (int i = 0; i < 20; ++i) b[533 + rng() % (b.size() - 533)] = uint8_t(rng());
        save(bad, b);
        fs::remove(bad + ".tmp");
        SignalFileWriterHooks h;
        h.config_chunk = [] { return std::vector<uint8_t>(100, 0x55); };
        if (signal_file_repair(bad, h) == 1) {
            EXPECT_EQ(read_all(bad), SfResult::kOk) << round;
        }
    }
}

// A reserve whose closing reads but whose only trigger block links back to
// itself: the merge ends, and since the merged file does not read it is
// refused. Merging without shrinking leaves both files as they were.
TEST_F(SignalFileReaderTest, MergeOfReserveWithBrokenChainTerminatesAndIsRefused) {
    std::vector<uint8_t> sig(image.begin(), image.begin() + kSignalFileDataStart);
    TriggerEventBlock t;
    t.entries = {{1, 600, 0}};
    t.prev = 533;  // itself once appended
    auto payload = encode_trigger_index_payload(t);
    uint8_t head[kMaxEncodedHeaderSize];
    const size_t hs = encode_record_header(1, uint16_t(payload.size()), kRecTriggerIndex, 127, head);
    std::vector<uint8_t> res(head, head + hs);
    res.insert(res.end(), payload.begin(), payload.end());
    SignalFileDirectory d;
    d.first_trigger_block = 533;
    d.time_index_list_pos = 533 + int64_t(res.size());
    for (uint8_t type : {kRecTimeIndexList, kRecConfigChunk, kRecDriverConfig}) {
        if (type == kRecConfigChunk) d.config_pos = int64_t(res.size());
        if (type == kRecDriverConfig) d.driver_config_pos = int64_t(res.size());
        uint8_t raw[kRawHeaderSize];
        encode_raw_closing_header(type, 0, raw);
        res.insert(res.end(), raw, raw + sizeof raw);
    }
    std::vector<uint8_t> db(kSignalFileDirectorySize);
    encode_directory(d, db.data());
    res.insert(res.end(), db.begin(), db.end());
    for (bool shrink : {false, true}) {
        SCOPED_TRACE(shrink);
        save(bad, sig);
        save(bad + ".tmp", res);
        EXPECT_EQ(merge_reserve_into_signal_file(bad, bad + ".tmp", {}, shrink), 0);
        EXPECT_TRUE(fs::exists(bad + ".tmp"));
        if (!shrink) {
            EXPECT_EQ(load(bad), sig);
            EXPECT_EQ(load(bad + ".tmp"), res);
        }
    }
}

}  // namespace
