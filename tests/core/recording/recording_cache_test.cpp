#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <utility>

#include "binding/quellix_api.h"
#include "core/consumer/channel_table.h"
#include "core/config/project_config_record.h"
#include "core/recording/recording_cache.h"
#include "core/consumer/packet_consumer_cache.h"
#include "core/recording/recording_window.h"
#include "core/acquisition/runtime_api.h"
#include "signal_file_test_util.h"

using namespace sftest;
namespace fs = std::filesystem;

namespace {

// The cache's entries are runtime blocks: bind the real runtime once.
void bind_runtime() {
    static const int bound = runtime_bound() ? 0 : bind_quellix(&g_quellix_api, KORVEX_BIN_DIR "quellix.so");
    ASSERT_EQ(bound, 0);
}

// A recording played through the cache as the packet consumer plays it:
// append the entry, then advance to its time.
class RecordingCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        bind_runtime();
        dir = scratch_dir("cache");
        path = dir + "/rec.sps";
        SignalFileWriterHooks h;
        h.signal_file_path = [this] { return path; };
        h.reserve_size = [this] { return reserve; };
        h.active_channels = [this] { return channels; };
        h.local_date = [] { return SignalFileDate{0, 1, 2, 3, 4, 5, 2025}; };
        h.request_stop = [this] { ++stops; };
        h.write_fault = [this](const std::string& p, int64_t off, size_t size) -> size_t {
            // One refused write: the reserve gives its space back afterwards.
            if (fault_limit < 0 || p != path || off + int64_t(size) <= fault_limit) return size;
            const int64_t limit = std::exchange(fault_limit, -1);
            return off >= limit ? 0 : size_t(limit - off);
        };
        writer = std::make_unique<SignalFileWriter>(h);
        RecordingCacheHooks ch;
        ch.active_channels = [this] { return channels; };
        ch.storage_mode = [this] { return storage_mode; };
        ch.timer_wakeup = [this](int slot, SdrvTimestamp t) { wakeups[slot] = t; };
        ch.current_time = [this] { return now; };
        ch.new_file_after_window = [this](SdrvTimestamp t) { new_files.push_back(t); };
        ASSERT_TRUE(cache_init(writer.get(), ch));
        cache_attach_to_writer(*writer);
    }
    void TearDown() override {
        if (writer->is_recording()) writer->recording_close(now);
        cache_free();
    }

    void add(int type, int channel, SdrvTimestamp t, std::vector<uint8_t> payload = {}, int window_count = 0) {
        cache_add_entry(type, channel, t, int(payload.size()), payload.data(), window_count);
        now = t;
    }
    // A data entry every `step` from `from` to `to` on channel `channel`, advancing after each.
    void data_run(int channel, SdrvTimestamp from, SdrvTimestamp to, SdrvTimestamp step = 10) {
        for (SdrvTimestamp t = from; t <= to; t += step) {
            add(kEntryData, channel, t, value(t));
            recording_advance(t);
        }
    }
    static std::vector<uint8_t> value(SdrvTimestamp t) { return {uint8_t(t), uint8_t(t >> 8), 0x5A}; }
    // A type-9 payload with `n` addresses.
    static std::vector<uint8_t> table(int n, uint8_t seed) { return bytes(size_t(12 + 4 * n), seed); }

    std::vector<Rec> read_back() {
        std::vector<Rec> got;
        SignalFileReader r;
        EXPECT_EQ(r.open(path), SfResult::kOk);
        EXPECT_EQ(read_data_records(r, got), SfResult::kOk);
        return got;
    }

    std::string dir, path;
    int64_t reserve = 64 * 1024;
    std::vector<int> channels{0, 3};
    int storage_mode = 1;
    SdrvTimestamp now = 0;
    int stops = 0;
    int64_t fault_limit = -1;
    std::map<int, SdrvTimestamp> wakeups;
    std::vector<SdrvTimestamp> new_files;
    std::unique_ptr<SignalFileWriter> writer;
};

std::vector<std::tuple<int, int, SdrvTimestamp>> shape(const std::vector<Rec>& recs) {
    std::vector<std::tuple<int, int, SdrvTimestamp>> out;
    for (const Rec& r : recs) out.emplace_back(r.h.type, r.h.channel, r.h.time);
    return out;
}
using Shape = std::vector<std::tuple<int, int, SdrvTimestamp>>;

TEST_F(RecordingCacheTest, PermanentRecordingWritesEveryEntryInArrivalOrder) {
    ASSERT_EQ(writer->recording_open(kRecordingPermanent), 1);
    add(kEntryAddressTable, 0, 1, table(2, 1));
    add(kEntryAddressTable, 3, 1, table(3, 2));
    add(kEntryData, 0, 10, value(10));
    recording_advance(10);
    add(kEntryTimeMark, 3, 11);
    recording_advance(11);
    add(kEntryTriggerEvent, 0, 12, trigger_payload(4));
    add(kEntryScanBlock, 3, 13, bytes(20, 3), 1);
    recording_advance(13);
    add(kEntryTimeSync, 0, 14, bytes(8, 4));
    recording_advance(14);
    add(kEntryFullState, 0, 15, value(15));  // a window copy: not in a permanent file
    add(kEntryTimer, 127, 16);
    recording_advance(16);
    cache_add_event(3, 17, kEntryReadError);
    add(kEntryDataWithTime, 3, 18, value(18), 1);
    recording_advance(18);
    add(kEntryAddressTable, 0, 19, table(1, 5));
    add(kEntryData, 3, 20, value(20));
    recording_advance(20);
    EXPECT_TRUE(cache_empty());  // without windows nothing waits, not even entries without an advance
    writer->recording_close(30);

    const auto got = read_back();
    EXPECT_EQ(shape(got), (Shape{{9, 0, 1},  {9, 3, 1},  {0, 0, 10}, {3, 3, 11}, {2, 0, 12}, {12, 3, 13},
                                 {14, 0, 14}, {4, 3, 17}, {1, 3, 18}, {9, 0, 19}, {0, 3, 20},
                                 {4, 0, 30}, {4, 3, 30}}));
    EXPECT_EQ(got[2].payload, value(10));
    EXPECT_EQ(got[5].payload, bytes(20, 3));
    EXPECT_EQ(got[9].payload, table(1, 5));
    EXPECT_TRUE(cache_empty());
    EXPECT_EQ(recording_window_count(), 0);
}

// A trigger at 500 with 100 before and 200 after: the channel's state at
// the window start, the entries inside once, the end group, nothing else.
TEST_F(RecordingCacheTest, TriggerWindowTakesItsPreTimeAndDropsTheRest) {
    ASSERT_EQ(writer->recording_open(kRecordingTriggered), 1);
    const int w = recording_add_window(100, 0);
    ASSERT_EQ(w, 0);
    add(kEntryAddressTable, 0, 0, table(2, 1));
    data_run(0, 10, 500);
    recording_open_window(w, 500, 200);
    EXPECT_EQ(recording_window_is_open(w), 1);
    EXPECT_EQ(wakeups[kWindowTimerSlotBase + w], 700);
    data_run(0, 510, 1000);
    EXPECT_EQ(recording_window_is_open(w), 0);
    writer->recording_close(1000);

    const auto got = read_back();
    Shape want{{9, 0, 0}, {1, 0, 400}};
    for (SdrvTimestamp t = 400; t <= 700; t += 10) want.emplace_back(0, 0, t);
    want.insert(want.end(), {{4, 0, 700}, {4, 3, 700}});
    EXPECT_EQ(shape(got), want);
    EXPECT_EQ(got[1].payload, value(390));  // the last value before the window
    EXPECT_EQ(writer->last_finished_file(), path);
}

TEST_F(RecordingCacheTest, OverlappingWindowsGiveOneStartAndOneEndGroup) {
    ASSERT_EQ(writer->recording_open(kRecordingTriggered), 1);
    const int a = recording_add_window(50, 0);
    const int b = recording_add_window(100, 0);
    data_run(0, 0, 300);
    recording_open_window(a, 300, 100);  // 250..400
    data_run(0, 310, 350);
    recording_open_window(b, 350, 200);  // 250..550 (its pre-time reaches the same start)
    recording_open_window(a, 350, 0);    // open already: only its end moves (250..350)
    data_run(0, 360, 900);
    writer->recording_close(900);

    const auto got = read_back();
    Shape want{{1, 0, 250}};
    for (SdrvTimestamp t = 250; t <= 550; t += 10) want.emplace_back(0, 0, t);
    want.insert(want.end(), {{4, 0, 550}, {4, 3, 550}});
    EXPECT_EQ(shape(got), want);
}

// A second window: channel 3 has records in the file but no data value, so
// its start copy ends it; the closing window asks for a new file.
TEST_F(RecordingCacheTest, StartCopyWithoutValueEndsChannelAndNewFileIsRequested) {
    ASSERT_EQ(writer->recording_open(kRecordingTriggered), 1);
    const int w = recording_add_window(0, 1);
    data_run(0, 0, 100);
    recording_open_window(w, 100, 50);
    add(kEntryScanBlock, 3, 105, bytes(12, 9), 1);
    data_run(0, 110, 300);
    ASSERT_EQ(new_files, (std::vector<SdrvTimestamp>{150}));
    recording_open_window(w, 300, 20);
    data_run(0, 310, 400);
    EXPECT_EQ(new_files.size(), 2u);
    writer->recording_close(400);

    const auto got = read_back();
    Shape want{{1, 0, 100}};
    for (SdrvTimestamp t = 100; t <= 150; t += 10) {
        want.emplace_back(0, 0, t);
        if (t == 100) want.emplace_back(12, 3, 105);
    }
    want.insert(want.end(), {{4, 0, 150}, {4, 3, 150}, {1, 0, 300}, {4, 3, 300}});
    for (SdrvTimestamp t = 300; t <= 320; t += 10) want.emplace_back(0, 0, t);
    want.insert(want.end(), {{4, 0, 320}, {4, 3, 320}});
    EXPECT_EQ(shape(got), want);
}

TEST_F(RecordingCacheTest, ShiftToNowClosesAtTheNextEntry) {
    ASSERT_EQ(writer->recording_open(kRecordingTriggered), 1);
    const int a = recording_add_window(0, 0);
    const int b = recording_add_window(0, 0);
    data_run(0, 0, 100);
    recording_open_window(a, 100, kWindowOpenEnded);
    recording_open_window(b, 100, kWindowOpenEnded);
    data_run(0, 110, 200);
    EXPECT_EQ(recording_window_is_open(a) + recording_window_is_open(b), 2);
    recording_shift_windows(0, -1);  // now = 200
    data_run(0, 210, 230);
    EXPECT_EQ(recording_window_is_open(a) + recording_window_is_open(b), 0);
    writer->recording_close(230);

    const auto got = read_back();
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(shape({got.end() - 3, got.end()}), (Shape{{0, 0, 200}, {4, 0, 200}, {4, 3, 200}}));
}

TEST_F(RecordingCacheTest, StopClosesOpenWindowsAtTheStopTime) {
    ASSERT_EQ(writer->recording_open(kRecordingTimed), 1);
    const int main = recording_main_window_get();
    ASSERT_EQ(main, 0);
    data_run(0, 0, 50);
    recording_open_window(main, 50, kWindowOpenEnded);
    data_run(0, 60, 90);
    writer->recording_close(95);
    EXPECT_EQ(recording_window_count(), 0);

    const auto got = read_back();
    Shape want{{1, 0, 50}};
    for (SdrvTimestamp t = 50; t <= 90; t += 10) want.emplace_back(0, 0, t);
    want.insert(want.end(), {{4, 0, 95}, {4, 3, 95}});
    EXPECT_EQ(shape(got), want);
}

// Storage mode 1 writes a table once, in front of the next record; the
// rotating modes write all of them again whenever one arrives and when a
// new file starts, stamped with that file's start.
TEST_F(RecordingCacheTest, PendingAddressTables) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        storage_mode = mode;
        ASSERT_EQ(writer->recording_open(kRecordingPermanent), 1);
        add(kEntryAddressTable, 0, 1, table(1, 1));
        add(kEntryAddressTable, 3, 2, table(2, 2));
        data_run(3, 10, 20);
        add(kEntryAddressTable, 0, 25, table(1, 3));
        data_run(0, 30, 30);
        while (process_top_of_cache()) {
        }
        pending_address_tables_restamp(35);  // as a new file would
        data_run(0, 40, 40);
        writer->recording_close(50);
        const auto got = read_back();
        if (mode == 1) {
            EXPECT_EQ(shape(got), (Shape{{9, 0, 1}, {9, 3, 2}, {0, 3, 10}, {0, 3, 20}, {9, 0, 25}, {0, 0, 30},
                                         {0, 0, 40}, {4, 0, 50}, {4, 3, 50}}));
        } else {
            EXPECT_EQ(shape(got), (Shape{{9, 0, 0}, {9, 3, 0}, {0, 3, 10}, {0, 3, 20}, {9, 3, 0}, {9, 0, 0},
                                         {0, 0, 30}, {9, 3, 35}, {9, 0, 35}, {0, 0, 40}, {4, 0, 50}, {4, 3, 50}}));
            EXPECT_EQ(got[5].payload, table(1, 3));
        }
        fs::remove(path);
    }
}

// File rotation (a neighbour's decision) opens the next file with the
// tables and every other channel's last value at the rotation time.
TEST_F(RecordingCacheTest, ContinuationFileOpensWithTablesAndLastValues) {
    storage_mode = 2;
    int splits = 0;
    RecordingCacheHooks h;
    h.active_channels = [this] { return channels; };
    h.storage_mode = [this] { return storage_mode; };
    h.split_file = [&](const RecordingCacheEntry* e) { return e->time == 40 || e->time == 60 ? ++splits, 1 : 0; };
    ASSERT_TRUE(cache_init(writer.get(), h));
    cache_attach_to_writer(*writer);
    ASSERT_EQ(writer->recording_open(kRecordingPermanent), 1);
    add(kEntryAddressTable, 0, 1, table(1, 1));
    add(kEntryAddressTable, 3, 1, table(1, 2));
    data_run(3, 10, 10);
    data_run(0, 20, 30);
    add(kEntryTimeMark, 3, 40);  // a clock: the channel's last value takes its place
    recording_advance(40);
    data_run(0, 60, 60);  // data: the other channels' last values go in front of it
    writer->recording_close(70);
    EXPECT_EQ(splits, 2);
    const auto got = read_back();
    // The rotation itself is not done by the hook here, so all lands in one file.
    EXPECT_EQ(shape(got), (Shape{{9, 0, 0}, {9, 3, 0}, {0, 3, 10}, {0, 0, 20}, {0, 0, 30}, {9, 0, 40}, {9, 3, 40},
                                 {0, 3, 40}, {9, 0, 60}, {9, 3, 60}, {0, 3, 60}, {0, 0, 60}, {4, 0, 70}, {4, 3, 70}}));
    EXPECT_EQ(got[7].payload, value(10));
    EXPECT_EQ(got[10].payload, value(10));
    EXPECT_EQ(got[11].payload, value(60));
}

TEST_F(RecordingCacheTest, FullDiskEndsTheRecordingInOrderAndNothingWrittenIsLost) {
    fault_limit = 2000;  // the signal file takes a few records, the reserve the rest
    reserve = 1 << 20;
    ASSERT_EQ(writer->recording_open(kRecordingPermanent), 1);
    add(kEntryAddressTable, 0, 1, table(2, 1));
    data_run(0, 10, 100000);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(writer->is_recording());
    writer->recording_close(now);  // the main frame's stop: nothing left to do

    const auto got = read_back();
    ASSERT_GT(got.size(), 3u);
    EXPECT_EQ(got.front().h.type, kRecAddressTable);
    SdrvTimestamp t = 10;
    size_t i = 1;
    for (; i < got.size() && got[i].h.type == kRecData; ++i, t += 10) {
        ASSERT_EQ(got[i].h.time, t);
        ASSERT_EQ(got[i].payload, value(t));
    }
    EXPECT_GT(i, size_t(2000 / 15));  // past the signal file's share
    EXPECT_EQ(shape({got.begin() + std::ptrdiff_t(i), got.end()}), (Shape{{4, 0, t - 10}, {4, 3, t - 10}}));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// The disk fills while the cache still holds entries for a window's
// pre-time: they were recorded before the recording ended, so they reach the
// file through the reserve. Every data entry that arrived before the
// recording asked to stop is in the file, in the window when there is one.
// A permanent recording holds nothing back for a window at all: its file
// keeps up with the entries as they come. A reserve too small for all that
// was held takes what it can beside the closing records, and the file still
// ends in order.
TEST_F(RecordingCacheTest, FullDiskWritesEverythingTheCacheHeldIntoTheReserve) {
    struct Case {
        const char* what;
        int kind;
        SdrvTimestamp pre_time;
        SdrvTimestamp opens_at;       // -1: the window never opens
        SdrvTimestamp idle_pre_time;  // a second window that never opens; 0: none
        int64_t reserve;
    };
    const Case cases[] = {
        {"permanent, a trigger window that never opens", kRecordingPermanent, 5000, -1, 0, 1 << 20},
        {"permanent, a trigger window open to the end", kRecordingPermanent, 5000, 20000, 0, 1 << 20},
        {"trigger-controlled, window open to the end", kRecordingTriggered, 5000, 20000, 0, 1 << 20},
        {"trigger-controlled, the longer pre-time's window never opens", kRecordingTriggered, 2000, 20000, 8000,
         1 << 20},
        {"trigger-controlled, more held than the reserve holds", kRecordingTriggered, 5000, 20000, 0, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        path = dir + "/held" + std::to_string(&c - cases) + ".sps";
        fault_limit = 6000;
        reserve = c.reserve;
        stops = 0;
        ASSERT_EQ(writer->recording_open(c.kind), 1);
        const int w = recording_add_window(c.pre_time, 0);
        if (c.idle_pre_time > 0) recording_add_window(c.idle_pre_time, 0);
        add(kEntryAddressTable, 0, 1, table(2, 1));
        std::vector<SdrvTimestamp> produced;
        bool kept_up = true;
        for (SdrvTimestamp t = 10; t <= 100000 && stops == 0; t += 10) {
            add(kEntryData, 0, t, value(t));
            if (c.kind == kRecordingPermanent || t >= c.opens_at - c.pre_time) produced.push_back(t);
            recording_advance(t);
            if (t == c.opens_at) recording_open_window(w, t, kWindowOpenEnded);
            if (c.kind == kRecordingPermanent && stops == 0) kept_up = kept_up && cache_empty();
        }
        EXPECT_EQ(stops, 1);
        EXPECT_TRUE(kept_up) << "a permanent recording held entries back";
        EXPECT_FALSE(writer->is_recording());
        writer->recording_close(now);

        std::vector<SdrvTimestamp> in_file;
        const std::vector<Rec> got = read_back();
        for (const Rec& r : got)
            if (r.h.type == kRecData) {
                ASSERT_EQ(r.payload, value(r.h.time));
                in_file.push_back(r.h.time);
            }
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got.back().h.type, kRecEndOfChannel);
        EXPECT_FALSE(fs::exists(path + ".tmp"));
        if (c.reserve >= 1 << 20) {
            EXPECT_EQ(in_file, produced);
        } else {
            // What the reserve took: the oldest held entries, without a gap.
            ASSERT_LT(in_file.size(), produced.size());
            EXPECT_GT(in_file.size(), size_t(6000 / 16));
            EXPECT_TRUE(std::equal(in_file.begin(), in_file.end(), produced.begin()));
            EXPECT_LE(fs::file_size(path), uint64_t(6000 + c.reserve));
        }
    }
}

// The consumer may hand over many entries before it advances: one advance
// over them writes the same file as an advance after every entry. When the
// disk fills part way, the recording ends in its reserve with every entry
// handed over before it ended, however many that advance covered.
TEST_F(RecordingCacheTest, OneAdvanceOverManyEntriesWritesWhatSingleStepsWrite) {
    reserve = 1 << 20;
    struct Played {
        std::vector<Rec> recs;
        bool ended = false;
        int stops = 0;
        SdrvTimestamp last_in = 0;  // the last entry handed over before the recording ended
    };
    // Every entry of the run, with whether an advance of its own follows it.
    auto play = [&](int every, int64_t disk_limit, const std::string& file) {
        path = file;
        fault_limit = disk_limit;
        stops = 0;
        Played p;
        EXPECT_EQ(writer->recording_open(kRecordingPermanent), 1);
        int pending = 0;
        auto step = [&](SdrvTimestamp t) {
            if (++pending >= every) {
                recording_advance(t);
                pending = 0;
            }
        };
        add(kEntryAddressTable, 0, 1, table(2, 1));
        add(kEntryAddressTable, 3, 1, table(1, 2));
        for (SdrvTimestamp t = 10; t <= 100000; t += 10) {
            add(kEntryData, t % 30 == 0 ? 3 : 0, t, value(t));
            if (t % 70 == 0) add(kEntryTriggerEvent, 0, t, trigger_payload(int(t % 5)));
            if (t % 110 == 0) add(kEntryTimeMark, 3, t);
            if (writer->is_recording()) p.last_in = t;
            step(t);
        }
        recording_advance(now);
        p.ended = !writer->is_recording();
        if (!p.ended) writer->recording_close(now + 5);
        EXPECT_TRUE(cache_empty());
        SignalFileReader r;
        EXPECT_EQ(r.open(file), SfResult::kOk);
        EXPECT_EQ(read_data_records(r, p.recs), SfResult::kOk);
        p.stops = stops;
        return p;
    };
    auto same = [](const std::vector<Rec>& a, const std::vector<Rec>& b) {
        ASSERT_EQ(shape(a), shape(b));
        for (size_t i = 0; i < a.size(); ++i) ASSERT_EQ(a[i].payload, b[i].payload) << "record " << i;
    };
    const Played whole = play(1, -1, dir + "/whole.sps");
    ASSERT_GT(whole.recs.size(), 20u);
    EXPECT_FALSE(whole.ended);
    for (int64_t disk_limit : {int64_t(-1), int64_t(1500), int64_t(70000)}) {
        for (int every : {1, 7, 100000}) {
            SCOPED_TRACE(testing::Message() << "disk limit " << disk_limit << ", advance every " << every);
            const Played got = play(every, disk_limit, dir + "/batch" + std::to_string(every) + ".sps");
            EXPECT_EQ(got.ended, disk_limit >= 0);  // a full disk ends the recording
            EXPECT_EQ(got.stops, disk_limit >= 0 ? 1 : 0);
            if (disk_limit < 0) {
                same(got.recs, whole.recs);
                continue;
            }
            // The whole run's records up to the last entry handed over, then
            // every channel ended there.
            std::vector<Rec> want;
            for (const Rec& r : whole.recs)
                if (r.h.type != kRecEndOfChannel && r.h.time <= got.last_in) want.push_back(r);
            for (int ch : channels) {
                Rec end;
                end.h.type = kRecEndOfChannel;
                end.h.channel = uint8_t(ch);
                end.h.time = got.last_in;
                want.push_back(end);
            }
            same(got.recs, want);
        }
    }
}

TEST_F(RecordingCacheTest, NothingRecordedLeavesNoFile) {
    ASSERT_EQ(writer->recording_open(kRecordingTriggered), 1);
    recording_add_window(10, 0);
    data_run(0, 0, 200);
    writer->recording_close(200);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

TEST_F(RecordingCacheTest, AddressTableEntryCarriesRecordIndexes) {
    auto config = std::make_unique<ProjectConfigRecord>();
    const AddressTableEntry entries[] = {{&config->address_records[7], 0x10023}, {&config->address_records[0], 8},
                                         {nullptr, 1}};
    RecordingCacheEntry* e = cache_add_address_table(5, 64, 0x0102030405LL, entries, 3, *config);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, kEntryAddressTable);
    EXPECT_EQ(e->channel, 5);
    ASSERT_EQ(e->length, 24);
    const uint8_t* p = recording_cache_payload(e);
    EXPECT_EQ(sf_get_i32(p), 64);
    EXPECT_EQ(sf_get_i64(p + 4), 0x0102030405LL);
    EXPECT_EQ(sf_get_u16(p + 12), 7);
    EXPECT_EQ(sf_get_u16(p + 14), 0x0023);
    EXPECT_EQ(sf_get_u16(p + 16), 0);
    EXPECT_EQ(sf_get_u16(p + 18), 8);
    EXPECT_EQ(sf_get_u16(p + 20), 0xFFFF);
}

// The packet consumer's seam: a timed recording whose main window the
// consumer opens, with a record in two parts and a read error.
TEST_F(RecordingCacheTest, ConsumerSeamFeedsCacheAndWindows) {
    auto config = std::make_unique<ProjectConfigRecord>();
    CacheRecorder rec(*config);
    AcqRecorder& seam = rec;
    ASSERT_EQ(writer->recording_open(kRecordingTimed), 1);
    const AddressTableEntry entries[] = {{&config->address_records[2], 16}};
    seam.add_address_table(0, 4, 5, entries, 1);
    const uint8_t a[] = {1, 2}, b[] = {3};
    seam.add_entry(kEntryData, 0, 10, a, 2, b, 1, 0);
    seam.advance(10);
    seam.advance(20);  // the window-start packet advances to its start first
    seam.open_main_window(20, 100);
    seam.add_entry(kEntryData, 0, 20, b, 1, a, 2, 0);
    seam.advance(20);
    seam.add_event(0, 30, kEntryReadError);
    seam.add_entry(kEntryData, 0, 200, a, 2, nullptr, 0, 0);
    seam.advance(200);
    writer->recording_close(300);

    const auto got = read_back();
    EXPECT_EQ(shape(got), (Shape{{9, 0, 5}, {1, 0, 20}, {0, 0, 20}, {4, 0, 30}, {4, 0, 120}, {4, 3, 120}}));
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[0].payload.size(), 16u);
    EXPECT_EQ(sf_get_u16(got[0].payload.data() + 12), 2);
    EXPECT_EQ(got[1].payload, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_EQ(got[2].payload, (std::vector<uint8_t>{3, 1, 2}));
}

TEST_F(RecordingCacheTest, WithoutCacheNothingIsAdded) {
    cache_free();
    const uint8_t v[] = {1};
    EXPECT_EQ(cache_add_entry(kEntryData, 0, 1, 1, v), nullptr);
    EXPECT_EQ(cache_add_event(0, 1, kEntryReadError), nullptr);
    EXPECT_EQ(cache_add_end_records(nullptr, 1, kEntryEnd), nullptr);
    EXPECT_EQ(recording_add_window(0, 0), 0);  // a window over no cache stays inert
    recording_open_window(0, 1, 10);
    recording_advance(5);
    EXPECT_EQ(process_top_of_cache(), 0);
    EXPECT_TRUE(cache_empty());
}

TEST_F(RecordingCacheTest, UnknownEntryTypeEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ::setenv("KORVEX_ERROR_FILE", (dir + "/error.txt").c_str(), 1);
            ASSERT_EQ(writer->recording_open(kRecordingPermanent), 1);
            add(7, 0, 1);
            process_top_of_cache();
        },
        ::testing::ExitedWithCode(1), "process_top_of_cache: unknown data type 7");
}


// A timed recording with a trigger window that has a long history and ends
// inside the timed window: the trigger window passes its end only long
// after the timed window has, so it is the last to close although it ended
// first. The file ends its channels once, where the later window ends (or
// at the stop), never where the trigger window ended.
struct TriggerInsideTimedCase {
    const char* name;
    bool main_window_first;  // table order of the two windows
    SdrvTimestamp stop;      // past the timed window's end, or inside it
};
void PrintTo(const TriggerInsideTimedCase& c, std::ostream* os) { *os << c.name; }

class TriggerInsideTimedWindow : public RecordingCacheTest,
                                 public ::testing::WithParamInterface<TriggerInsideTimedCase> {};

TEST_P(TriggerInsideTimedWindow, EndsTheChannelsOnceWhereTheRecordingEnds) {
    const TriggerInsideTimedCase& c = GetParam();
    const int trigger_first = c.main_window_first ? -1 : recording_add_window(500, 0);
    ASSERT_EQ(writer->recording_open(kRecordingTimed), 1);
    const int main = recording_main_window_get();
    const int trigger = c.main_window_first ? recording_add_window(500, 0) : trigger_first;
    ASSERT_EQ(main < trigger, c.main_window_first);
    data_run(0, 0, 100);
    recording_open_window(main, 100, 1000);  // 100..1100
    data_run(0, 110, 700);
    recording_open_window(trigger, 700, 100);  // 200..800
    data_run(0, 710, c.stop);
    writer->recording_close(c.stop);

    const SdrvTimestamp end = std::min<SdrvTimestamp>(c.stop, 1100);
    Shape want{{1, 0, 100}};
    for (SdrvTimestamp t = 100; t <= end; t += 10) want.emplace_back(0, 0, t);
    want.insert(want.end(), {{4, 0, end}, {4, 3, end}});
    EXPECT_EQ(shape(read_back()), want);
}

INSTANTIATE_TEST_SUITE_P(Cases, TriggerInsideTimedWindow,
                         ::testing::Values(TriggerInsideTimedCase{"TimedWindowLastStopAfterItsEnd", false, 1200},
                                           TriggerInsideTimedCase{"TimedWindowFirstStopAfterItsEnd", true, 1200},
                                           TriggerInsideTimedCase{"TimedWindowLastStopInsideIt", false, 1050},
                                           TriggerInsideTimedCase{"TimedWindowFirstStopInsideIt", true, 1050}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
