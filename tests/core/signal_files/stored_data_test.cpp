#include "core/signal_files/stored_data.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "config_chunk_test_util.h"
#include "consumer_test_support.h"
#include "core/config/config_chunk.h"
#include "core/consumer/packet_consumer.h"
#include "core/consumer/packet_consumer_cache.h"
#include "core/recording/recording_cache.h"
#include "core/signal_files/signal_slots.h"
#include "core/recording/signal_store.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/section_copy.h"
#include "core/acquisition/timer_queue.h"
#include "platform/file.h"
#include "signal_file_test_util.h"

using namespace korvex::core;

namespace {

constexpr int kChannel = 44;
constexpr int kScans = 70000;  // four time-index blocks of 128 x 128 records and more
constexpr int64_t kFirstScan = 110;

// The values of scan i: a byte (whose bit 3 is the bit signal) and a word.
uint8_t byte_of(int i) { return uint8_t(i * 5 + (i >> 8)); }
uint16_t word_of(int i) { return uint16_t(i * 37 + 1); }
uint16_t more_word_of(int i, int k) { return uint16_t(i * 11 + k * 257); }
int64_t time_of(int i) { return kFirstScan + 10 * int64_t(i) + (i > 5000 ? 3 : 0); }

void send_stored_ip_bytes(int ip_num, int channel, const std::vector<uint8_t>& payload) {
    g_quellix_api.send_ip_packet(ip_num, channel, unsigned(payload.size()), payload.data());
}

class StoredData : public RuntimeQueueTest {
protected:
    void SetUp() override {
        RuntimeQueueTest::SetUp();
        signal_slots_init();
        replay_init();
        ASSERT_EQ(g_quellix_api.softdrv_use_ch_num(&s7_, kChannel), 1);
        live_ = g_project_config->live();
        g_project_config->Reset(false, true);
    }
    void TearDown() override {
        acq_runtime_shutdown();
        signal_slots_deinit();
        replay_deinit();
        g_project_config->Reset(false, true);
        g_quellix_api.softdriver_free_ch_num(kChannel);
        RuntimeQueueTest::TearDown();
    }

    // Three signals (byte, bit, word) and `more_words_` words behind them in
    // one online set, recorded through the consumer, the recording cache and
    // the writer into `path`.
    void record(const std::string& path) {
        const int signals = 3 + more_words_;
        for (int i = 0; i < signals; ++i) {
            const uint16_t types[3] = {kAddrTypeByte, kAddrTypeBit, kAddrTypeWord};
            AddressRecord& r = live_->address_records[size_t(i)];
            address_free_comment(r);
            r = AddressRecord{};
            for (auto& row : r.cells)
                for (TriggerCell& c : row) c.op = kTriggerOpUnused;
            r.type = i < 3 ? types[i] : uint16_t(kAddrTypeWord);
            r.reference_count = 1;
            r.use_counter = 1;
            r.positions[0] = int16_t(i + 1);
            std::snprintf(r.address, sizeof r.address, "Signal %d", i);
        }
        live_->signal_count = signals;
        live_->online_set_count = 1;
        live_->online_sets[0].member_count = signals;

        SignalFileWriterHooks wh;
        wh.signal_file_path = [path] { return path; };
        wh.reserve_size = [] { return int64_t(64 * 1024); };
        wh.active_channels = [] { return std::vector<int>{kChannel}; };
        wh.config_chunk = [] { return serialize_live_configuration(signal_slot_active()); };
        wh.local_date = [] { return SignalFileDate{0, 1, 2, 3, 4, 5, 2025}; };
        SignalFileWriter writer(wh);
        RecordingCacheHooks ch;
        ch.active_channels = [] { return std::vector<int>{kChannel}; };
        ch.current_time = [] { return get_current_sample_time(); };
        cache_init(&writer, ch);
        cache_attach_to_writer(writer);
        CacheRecorder recorder(*live_);
        AcqSetup setup;
        setup.config = live_;
        setup.recorder = &recorder;
        ASSERT_EQ(acq_runtime_start(setup), 0);
        ASSERT_EQ(writer.recording_open(kRecordingPermanent), 1);
        acq_runtime_reset(kRecordingPermanent);

        const int scan = 3 + 2 * more_words_;
        std::vector<uint8_t> table = {uint8_t(scan), uint8_t(scan >> 8), 0, 0, 100, 0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < signals; ++i) {
            const int32_t offsets[3] = {0, 3, 8};
            ScanStrucEntry e{&live_->address_records[size_t(i)], i < 3 ? offsets[i] : 8 * (1 + 2 * i - 4), 0};
            const auto* b = reinterpret_cast<const uint8_t*>(&e);
            table.insert(table.end(), b, b + sizeof e);
        }
        send_stored_ip_bytes(IP_CHANNEL_ALLOCATED, kChannel, {});
        send_stored_ip_bytes(IP_SCAN_STRUC, kChannel, table);
        for (int i = 0; i < scans_; ++i) {
            SbNode* node = g_quellix_api.sb_make_new_intern(nullptr, SB_PACKET_HEADER_SIZE + scan);
            ASSERT_NE(node, nullptr);
            auto* p = static_cast<uint8_t*>(node->packet);
            p[0] = kChannel;
            sf_put_i64(p + 1, time_of(i));
            p[9] = byte_of(i);
            sf_put_u16(p + 10, word_of(i));
            for (int k = 0; k < more_words_; ++k) sf_put_u16(p + 12 + 2 * k, more_word_of(i, k));
            g_quellix_api.sb_append(node);
            g_quellix_api.sb_unused(node, SB_HOLD_PRODUCER);
            if (i % 500 == 499) g_quellix_api.sb_wait_until_empty();
        }
        g_quellix_api.sb_wait_until_empty();
        acq_stop_forwarding();
        ASSERT_EQ(acq_runtime_shutdown(), 0);
        writer.recording_close(time_of(scans_ - 1) + 5);
        cache_free();
    }

    // A consumer without recorder decodes what the slot replays.
    void start_reader_consumer() {
        AcqSetup setup;
        setup.config = live_;
        ASSERT_EQ(acq_runtime_start(setup), 0);
        send_stored_ip_bytes(IP_CHANNEL_ALLOCATED, kChannel, {});
        g_quellix_api.sb_wait_until_empty();
    }

    // Values of the three signals as the consumer decoded them.
    std::array<uint32_t, 3> decoded() {
        acq_lock_values();
        std::array<uint32_t, 3> v{live_->address_records[0].current_raw, live_->address_records[1].current_raw,
                                  live_->address_records[2].current_raw};
        acq_unlock_values();
        return v;
    }
    static std::array<uint32_t, 3> recorded(int i) {
        return {byte_of(i), uint32_t((byte_of(i) >> 3) & 1), word_of(i)};
    }
    // The scan recorded last at or before t.
    int last_scan_at(int64_t t) const {
        int lo = 0, hi = scans_ - 1;
        while (lo < hi) {
            const int mid = lo + (hi - lo + 1) / 2;
            if (time_of(mid) <= t)
                lo = mid;
            else
                hi = mid - 1;
        }
        return lo;
    }

    SoftDriverSlot s7_{};
    ProjectConfigRecord* live_ = nullptr;
    int more_words_ = 0;
    int scans_ = kScans;
};

TEST_F(StoredData, ReopenedRecordingReplaysTheRecordedValuesAtAnyTime) {
    const std::string path = sftest::scratch_dir("replay") + "/rec.sps";
    record(path);
    const std::unique_ptr<ProjectConfigRecord> recorded_config = std::make_unique<ProjectConfigRecord>(*live_);

    // Nothing of the recording stays in the live configuration: the slot
    // brings it back from the file.
    g_project_config->Reset(false, true);
    start_reader_consumer();
    int slot = -1;
    std::string error;
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(path, &slot, -1, -1, &error)) << error;
    ASSERT_EQ(0, slot);
    EXPECT_EQ(slot, signal_slot_active());
    ASSERT_EQ(3, live_->signal_count);
    EXPECT_STREQ("Signal 2", live_->address_records[2].address);
    int64_t start = 0, end = 0;
    ASSERT_EQ(1, signal_slot_time_range(slot, &start, &end, nullptr));
    EXPECT_EQ(end, time_of(kScans - 1) + 5);

    // Scan times, one tick before, between scans, forwards and backwards,
    // across the time-index blocks.
    const int picks[] = {0, 1, 2, 127, 128, 129, 4999, 5000, 5001, 5002, 16383, 16384, 16385, 19998, 69999,
                         700, 3, 12000, 12000, 11999, 0, 66000, 33000, 49152, 49151, 65535, 40000, 2};
    for (int i : picks) {
        SCOPED_TRACE(i);
        int64_t next = 0;
        ASSERT_EQ(1, signal_slot_seek_time(slot, time_of(i), &next));
        EXPECT_EQ(recorded(i), decoded());
        if (i + 1 < kScans) {
            EXPECT_EQ(time_of(i + 1), next);
        }
        if (i > 0) {
            ASSERT_EQ(1, signal_slot_seek_time(slot, time_of(i) - 1, &next));
            EXPECT_EQ(recorded(i - 1), decoded());
            EXPECT_EQ(time_of(i), next);
        }
        ASSERT_EQ(1, signal_slot_seek_time(slot, time_of(i) + 4, &next));
        EXPECT_EQ(recorded(i), decoded());
    }
    // Every scan in order, as a window that scrolls forward does.
    for (int i = 0; i < kScans; i += 11) {
        ASSERT_EQ(1, signal_slot_seek_time(slot, time_of(i), nullptr));
        ASSERT_EQ(recorded(i), decoded()) << i;
    }
    // The time index alone, and past the end.
    ASSERT_EQ(1, signal_slot_seek_time_active(slot, time_of(9000) + 2));
    g_quellix_api.sb_wait_until_empty();
    EXPECT_EQ(recorded(9000), decoded());
    // At the end the recording closed the channel: no value any more.
    ASSERT_EQ(1, signal_slot_seek_time(slot, end - 1, nullptr));
    EXPECT_EQ(recorded(kScans - 1), decoded());
    EXPECT_EQ(0, g_signal_slots->slots[size_t(slot)].states[kChannel].ended);
    ASSERT_EQ(1, signal_slot_seek_time(slot, end + 1000, nullptr));
    EXPECT_EQ(1, g_signal_slots->slots[size_t(slot)].states[kChannel].ended);
    EXPECT_EQ(recorded(kScans - 1), decoded());  // nothing else replayed
    EXPECT_EQ(0, signal_slot_seek_time(slot, end + 2000, nullptr));
    EXPECT_EQ(0, signal_slot_seek_time(5, 0, nullptr));  // a free slot

    chunk_test::expect_same_configuration(*recorded_config, *live_);
    EXPECT_EQ(1, signal_slot_close(&slot));
    EXPECT_EQ(-1, slot);
    EXPECT_EQ(-1, signal_slot_active());
    EXPECT_EQ(0, signal_slot_count());
}

// A drawing pass positions the slot column after column. At every scale,
// from a scan per column to several time-index blocks and more than the
// whole file, each column holds the values recorded last at or before its
// time, up to the file's end; passes start anywhere, before the last one's
// start too.
TEST_F(StoredData, EachColumnOfADrawingPassHoldsTheValuesRecordedLastAtItsTime) {
    constexpr int64_t kBlockSpan = 10 * 128 * 128;  // the time one time-index block covers
    scans_ = 30 * 128 * 128 + 77;
    const std::string path = sftest::scratch_dir("columns") + "/rec.sps";
    record(path);
    g_project_config->Reset(false, true);
    start_reader_consumer();
    int slot = -1;
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(path, &slot, -1, -1));
    int64_t start = 0, end = 0;
    ASSERT_EQ(1, signal_slot_time_range(slot, &start, &end, nullptr));
    struct Pass {
        const char* name;
        int64_t first, per_column;
    };
    const int64_t span = end - start;
    const Pass passes[] = {
        {"fitted, from the start", start, span / 1359},
        {"a block and a half per column from the middle", start + span / 2, kBlockSpan * 3 / 2},
        {"seven blocks per column from the second block", start + kBlockSpan + 3, 7 * kBlockSpan},
        {"a tenth of a block per column, back before the last start", start + 3 * kBlockSpan - 50, kBlockSpan / 10},
        {"a scan per column up to the end", end - 400 * 10, 10},
        {"a third of a scan per column across a block's edge", time_of(20 * 128 * 128) - 2000, 3},
        {"back to the start, more than the file per column", start, 2 * span},
        {"fitted again, from the start", start, span / 1359},
    };
    for (const Pass& p : passes) {
        SCOPED_TRACE(p.name);
        ASSERT_EQ(1, signal_slot_seek_time_active(slot, p.first));
        for (int column = 0; column < 1360; ++column) {
            const int64_t t = p.first + column * p.per_column;
            if (t > end) break;
            int64_t next = 0;
            ASSERT_EQ(1, signal_slot_seek_time(slot, t, &next)) << column;
            if (t == end) {
                EXPECT_EQ(1, g_signal_slots->slots[size_t(slot)].states[kChannel].ended) << column;
                continue;
            }
            const int i = last_scan_at(t);
            ASSERT_EQ(recorded(i), decoded()) << "column " << column << ", scan " << i;
            if (i + 1 < scans_) {
                ASSERT_EQ(time_of(i + 1), next) << "column " << column;
            }
        }
    }
    EXPECT_EQ(1, signal_slot_close(&slot));
}

// An open file keeps the time-index blocks it read. Another file of as
// many blocks opened into the same slot afterwards, its records longer and
// so elsewhere in the file, replays its own values at every column, the
// ones recorded last at each time.
TEST_F(StoredData, AFileOpenedIntoASlotAfterAnotherReadsItsOwnTimeIndex) {
    const std::string folder = sftest::scratch_dir("kept_index");
    more_words_ = 30;
    record(folder + "/long.sps");
    more_words_ = 0;
    record(folder + "/short.sps");
    g_project_config->Reset(false, true);
    start_reader_consumer();
    for (const char* name : {"short.sps", "long.sps", "short.sps"}) {
        SCOPED_TRACE(name);
        int slot = -1;
        ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(folder + "/" + name, &slot, -1, -1));
        ASSERT_EQ(0, slot);
        for (int pass = 0; pass < 2; ++pass) {
            ASSERT_EQ(1, signal_slot_seek_time_active(slot, time_of(0)));
            for (int i = 0; i < kScans; i += 997) {
                ASSERT_EQ(1, signal_slot_seek_time(slot, time_of(i) + 1, nullptr)) << i;
                ASSERT_EQ(recorded(i), decoded()) << "pass " << pass << ", scan " << i;
            }
        }
        ASSERT_EQ(1, signal_slot_close(&slot));
    }
}

// An open file keeps the time-index blocks it read in an area of its own,
// and a full area drops them all and starts over. With room for less than
// a block, for one block and for two and a half, walks over a file of eight
// blocks, forward, backward and in no order, each done twice, replay at
// every column the values recorded last at its time, and the blocks kept
// lie one after another within the room.
TEST_F(StoredData, AFullAreaOfKeptTimeIndexBlocksStartsOverAndEachColumnStillHoldsItsValues) {
    scans_ = 7 * 128 * 128 + 77;  // the last block short
    const std::string path = sftest::scratch_dir("kept_full") + "/rec.sps";
    record(path);
    g_project_config->Reset(false, true);
    start_reader_consumer();
    SignalFileSlot& s = g_signal_slots->slots[0];
    int slot = -1;
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(path, &slot, -1, -1));
    ASSERT_EQ(0, slot);
    ASSERT_EQ(8u, s.ti_list.size());
    ASSERT_EQ(1, signal_slot_seek_time(slot, time_of(3 * 128 * 128 + 5), nullptr));
    ASSERT_EQ(8u, s.ti_kept.size());
    const size_t block = s.ti_kept[3].second;  // a whole block's bytes
    ASSERT_GT(block, 0u);
    int64_t start = 0, end = 0;
    ASSERT_EQ(1, signal_slot_time_range(slot, &start, &end, nullptr));
    ASSERT_EQ(1, signal_slot_close(&slot));

    std::vector<int64_t> forward;
    for (int64_t t = start; t < end; t += 3271) forward.push_back(t);
    const std::vector<int64_t> backward(forward.rbegin(), forward.rend());
    std::vector<int64_t> shuffled = forward;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(12345));
    struct Walk {
        const char* name;
        const std::vector<int64_t>& times;
    };
    const Walk walks[] = {{"forward", forward}, {"backward", backward}, {"in no order", shuffled},
                          {"forward again", forward}, {"backward again", backward}, {"in no order again", shuffled}};
    const std::pair<const char*, size_t> rooms[] = {
        {"less than a block", block / 2}, {"one block", block}, {"two blocks and a half", block * 5 / 2}};
    for (const auto& [room_name, room] : rooms) {
        SCOPED_TRACE(room_name);
        s.ti_area.capacity = room;  // kept through the opening
        ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(path, &slot, -1, -1));
        ASSERT_EQ(0, slot);
        for (const Walk& w : walks) {
            SCOPED_TRACE(w.name);
            ASSERT_EQ(1, signal_slot_seek_time_active(slot, w.times.front()));
            for (const int64_t t : w.times) {
                int64_t next = 0;
                ASSERT_EQ(1, signal_slot_seek_time(slot, t, &next)) << t;
                const int i = last_scan_at(t);
                ASSERT_EQ(recorded(i), decoded()) << "time " << t << ", scan " << i;
                if (i + 1 < scans_) {
                    ASSERT_EQ(time_of(i + 1), next) << t;
                }
            }
            std::vector<std::pair<uint32_t, uint32_t>> kept;
            for (const auto& k : s.ti_kept)
                if (k.second) kept.push_back(k);
            std::sort(kept.begin(), kept.end());
            size_t behind = 0;
            for (const auto& [offset, bytes] : kept) {
                EXPECT_GE(offset, behind);
                behind = size_t(offset) + bytes;
            }
            EXPECT_LE(behind, s.ti_area.used);
            EXPECT_LE(s.ti_area.used, room);
        }
        ASSERT_EQ(1, signal_slot_close(&slot));
    }
}

// A walk that keeps the reader's locks from step to step (SlotWalkHold)
// replays at each step what a seek on its own replays, forward, backward
// through the time index and by the index alone; and another thread that
// positions the slot meanwhile, as a statistics reader does, gets its turn
// and its own values, and neither waits for the other for ever.
TEST_F(StoredData, AWalkHoldingTheReaderReplaysWhatEachSeekReplays) {
    const std::string path = sftest::scratch_dir("held_walk") + "/rec.sps";
    record(path);
    g_project_config->Reset(false, true);
    start_reader_consumer();
    int slot = -1;
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(path, &slot, -1, -1));
    {
        const SlotWalkHold hold;
        ASSERT_EQ(1, signal_slot_seek_time_active(slot, time_of(0)));
        int64_t next = time_of(0);
        for (int i = 0; i < 20000; ++i) {
            int64_t at = 0;
            ASSERT_EQ(1, signal_slot_seek_time(slot, next, &at)) << i;
            ASSERT_EQ(recorded(i), decoded()) << i;
            ASSERT_EQ(time_of(i + 1), at) << i;
            next = at;
        }
        const int back[] = {19990, 17000, 16384, 16383, 300, 0};
        for (int i : back) {
            ASSERT_EQ(1, signal_slot_seek_time(slot, time_of(i) + 1, nullptr)) << i;
            EXPECT_EQ(recorded(i), decoded()) << i;
        }
        ASSERT_EQ(1, signal_slot_seek_time_active(slot, time_of(40000) + 2));
        g_quellix_api.sb_wait_until_empty();
        EXPECT_EQ(recorded(40000), decoded());
    }

    constexpr int kReads = 40;
    std::atomic<int> reads{0}, wrong{0};
    std::thread reader([&] {
        for (int k = 0; k < kReads; ++k) {
            const int i = (k * 7919) % kScans;
            g_slot_read_lock->enter();
            if (signal_slot_seek_time(slot, time_of(i), nullptr) != 1) ++wrong;
            g_quellix_api.sb_wait_until_empty();
            if (decoded() != recorded(i)) ++wrong;
            g_slot_read_lock->leave();
            ++reads;
        }
    });
    {
        const SlotWalkHold hold;
        for (int pass = 0; pass < 50 && reads < kReads; ++pass)
            for (int i = 0; i < kScans && reads < kReads; ++i) signal_slot_seek_time(slot, time_of(i), nullptr);
    }
    const int read_during_walk = reads;
    reader.join();
    EXPECT_EQ(kReads, read_during_walk);
    EXPECT_EQ(0, wrong.load());
    EXPECT_EQ(1, signal_slot_close(&slot));
}

// Records longer than the longest record header, walked one by one with
// and without a walk's hold: the page ends inside many of them as it is read
// on, and each is still replayed whole (its last word lies at its end).
TEST_F(StoredData, AWalkReplaysRecordsThatTheEndOfAPageCutsWhole) {
    more_words_ = 60;
    const std::string path = sftest::scratch_dir("long_records") + "/rec.sps";
    record(path);
    g_project_config->Reset(false, true);
    start_reader_consumer();
    int slot = -1;
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(path, &slot, -1, -1));
    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "plain");
        std::optional<SlotWalkHold> hold;
        if (held) hold.emplace();
        ASSERT_EQ(1, signal_slot_seek_time_active(slot, time_of(0)));
        int64_t next = time_of(0);
        for (int i = 0; i < 30000; ++i) {
            int64_t at = 0;
            ASSERT_EQ(1, signal_slot_seek_time(slot, next, &at)) << i;
            ASSERT_EQ(recorded(i), decoded()) << i;
            acq_lock_values();
            const uint32_t last = live_->address_records[size_t(2 + more_words_)].current_raw;
            acq_unlock_values();
            ASSERT_EQ(more_word_of(i, more_words_ - 1), last) << i;
            ASSERT_EQ(time_of(i + 1), at) << i;
            next = at;
        }
    }
    EXPECT_EQ(1, signal_slot_close(&slot));
}

TEST_F(StoredData, SlotsAreSharedByNameAndFreedByTheLastCloser) {
    const std::string path = sftest::scratch_dir("share") + "/rec.sps";
    record(path);
    start_reader_consumer();
    int a = -1, b = -1;
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(path, &a, -1, -1));
    const std::string other_spelling = path.substr(0, path.size() - 7) + "/./rec.sps";
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(other_spelling, &b, -1, -1));  // one file, two names
    EXPECT_EQ(a, b);
    // A name differing in case names another file, here one that is not there.
    std::string upper = path;
    upper.replace(upper.size() - 3, 3, "SPS");
    int c = -1;
    EXPECT_EQ(kSlotMissing, signal_file_open_into_slot(upper, &c, -1, -1));
    EXPECT_EQ(-1, c);
    EXPECT_EQ(1, signal_slot_count());
    EXPECT_EQ(1, signal_slot_close(&a));
    EXPECT_EQ(1, signal_slot_is_valid(b));
    EXPECT_EQ(1, signal_slot_close(&b));
    EXPECT_EQ(0, signal_slot_is_valid(0));
    EXPECT_EQ(0, signal_slot_close(&b));

    // The project's list of open files opens them into their ordinals.
    int s0 = -1, s3 = -1;
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(path, &s0, 3, -1));
    EXPECT_EQ(3, s0);
    const std::vector<uint8_t> list = build_open_files_block();
    ASSERT_EQ(8 + 9 + path.size(), list.size());
    EXPECT_EQ(1, sf_get_i32(list.data()));
    EXPECT_EQ(0, sf_get_i32(list.data() + 12));  // ordinal 0
    EXPECT_EQ(1, signal_slot_close(&s0));
    open_signal_files_from_project(list.data(), list.size(), "/nowhere/");
    EXPECT_EQ(1, signal_slot_is_valid(0));
    EXPECT_EQ(0, signal_slot_active());
    s3 = 0;
    EXPECT_EQ(1, signal_slot_close(&s3));
}

// A saved configuration takes the old closing's place: the records before
// it stay as they were, and the file ends with its directory, so a reader of
// the layout alone finds no stale records among the data.
TEST_F(StoredData, SavedSlotConfigurationKeepsTheLayoutAndStaysReadable) {
    const std::string path = sftest::scratch_dir("save") + "/rec.sps";
    record(path);
    start_reader_consumer();
    std::string original;
    ASSERT_TRUE(platform::read_whole_file(path, original));
    const auto closing_of = [](const std::string& bytes) {
        const uint8_t* d = reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size() - kSignalFileDirectorySize;
        return std::pair{sf_get_i64(d + dir_offset::kConfigPos), sf_get_i64(d + dir_offset::kDriverConfigPos)};
    };
    const int64_t config_pos = closing_of(original).first;
    int slot = -1;
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(path, &slot, -1, -1));
    for (const char* symbol : {"renamed", "a much longer name, so the configuration grows"}) {
        std::strcpy(live_->address_records[1].symbol, symbol);
        ASSERT_EQ(1, signal_slot_write_directory(slot, true)) << symbol;
        std::string saved;
        ASSERT_TRUE(platform::read_whole_file(path, saved));
        const auto [config_at, drivers_at] = closing_of(saved);
        EXPECT_EQ(config_pos, config_at) << symbol;
        const uint8_t* p = reinterpret_cast<const uint8_t*>(saved.data());
        const int64_t drivers_length = sf_get_u32(p + saved.size() - kSignalFileDirectorySize + dir_offset::kDriverConfigLength);
        EXPECT_EQ(int64_t(saved.size()), drivers_at + int64_t(kRawHeaderSize) + drivers_length + int64_t(kSignalFileDirectorySize))
            << symbol << ": bytes left behind the directory";
        EXPECT_EQ(original.substr(0, size_t(config_pos)), saved.substr(0, size_t(config_pos))) << symbol;
    }
    ASSERT_EQ(1, signal_slot_close(&slot));
    g_project_config->Reset(false, true);
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(path, &slot, -1, -1));
    EXPECT_STREQ("a much longer name, so the configuration grows", live_->address_records[1].symbol);
    ASSERT_EQ(1, signal_slot_seek_time(slot, time_of(300), nullptr));
    EXPECT_EQ(recorded(300), decoded());

    const std::string copy = sftest::scratch_dir("save_as") + "/copy.sps";
    EXPECT_EQ(0, signal_slot_save_as(copy, slot));
    EXPECT_EQ(1, is_signal_file(copy, nullptr));
    EXPECT_EQ(1, signal_file_probe_online_sets(copy));
    ASSERT_EQ(1, signal_slot_close(&slot));
}

// Foreign, cut-off and damaged files: a clear result, the file as it was.
TEST_F(StoredData, BadSignalFilesAreRefusedAndLeftAlone) {
    const std::string dir = sftest::scratch_dir("bad");
    const std::string good = dir + "/rec.sps";
    record(good);
    std::string bytes;
    ASSERT_TRUE(platform::read_whole_file(good, bytes));
    const struct {
        const char* what;
        std::string content;
        int result;
    } cases[] = {
        {"text file", "just some text\r\n", kSlotNoTrailer},
        {"empty", "", kSlotNoTrailer},
        {"cut off, no reserve", bytes.substr(0, bytes.size() / 2), kSlotNoTrailer},
        {"older text form", "SIGNAL V 1.2\r\n" + std::string(300, ' '), kSlotNotCurrent},
        {"directory points outside", [&] {
             std::string b = bytes;
             b[b.size() - 1198 + dir_offset::kChannelListPos + 6] = 0x7F;
             return b;
         }(), kSlotNoTrailer},
        {"version 4", [&] {
             std::string b = bytes;
             b[b.size() - 12 + 2] = 4;
             return b;
         }(), kSlotMajor4},
        {"older magic", [&] {
             std::string b = bytes;
             sf_put_u32(reinterpret_cast<uint8_t*>(&b[b.size() - 4]), kSignalFileOldMagic);
             return b;
         }(), kSlotOldMagic},
    };
    for (const auto& c : cases) {
        const std::string path = dir + "/bad.sps";
        ASSERT_TRUE(platform::write_file_atomic(path, c.content.data(), c.content.size()));
        int slot = -1;
        std::string error;
        EXPECT_EQ(c.result, signal_file_open_into_slot(path, &slot, -1, -1, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_EQ(-1, slot) << c.what;
        EXPECT_EQ(0, signal_slot_count()) << c.what;
        std::string after;
        ASSERT_TRUE(platform::read_whole_file(path, after));
        EXPECT_EQ(c.content, after) << c.what;
    }
    int slot = -1;
    EXPECT_EQ(kSlotMissing, signal_file_open_into_slot(dir + "/none.sps", &slot, -1, -1));

    // A reserve file beside it that holds something other than what the
    // writer puts there cannot be appended: the refusal says so, and both
    // files stay for a later try.
    const std::string cut = dir + "/cut.sps";
    ASSERT_TRUE(platform::write_file_atomic(cut, kSignalFileHeaderText, kSignalFileHeaderTextSize));
    ASSERT_TRUE(platform::write_file_atomic(reserve_file_name(cut), "reserve", 7));
    std::string error;
    EXPECT_EQ(kSlotNoTrailer, signal_file_open_into_slot(cut, &slot, -1, -1, &error));
    EXPECT_NE(error.find("both files are kept"), std::string::npos) << error;
    EXPECT_EQ(get_file_size(cut), int64_t(kSignalFileHeaderTextSize));
    EXPECT_EQ(get_file_size(reserve_file_name(cut)), 7);
}

// The copy of a marked section is a signal file of its own: it opens into
// a slot and replays the values of the source inside the section, the first
// one being the value held at the section start.
TEST_F(StoredData, MarkedSectionCopyIsItselfAValidSignalFile) {
    const std::string dir = sftest::scratch_dir("section");
    const std::string path = dir + "/rec.sps";
    record(path);
    g_project_config->Reset(false, true);
    ASSERT_TRUE(signal_store_init());
    ASSERT_EQ(1, timer_queue_create_events());
    CacheRecorder recorder(*live_);
    AcqSetup setup;
    setup.config = live_;
    setup.recorder = &recorder;
    ASSERT_EQ(acq_runtime_start(setup), 0);
    send_stored_ip_bytes(IP_CHANNEL_ALLOCATED, kChannel, {});
    int slot = -1;
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(path, &slot, -1, -1));

    constexpr int kFrom = 1000, kTo = 1400;
    const int64_t start = time_of(kFrom) + 4;  // inside the hold of scan 1000
    const int64_t end = time_of(kTo) + 2;
    const std::string copy = dir + "/section.sps";
    EXPECT_EQ(-12, save_marked_section(path, slot, start, end));
    ASSERT_EQ(0, save_marked_section(copy, slot, start, end));
    // A second copy of a range before the first one's start: it keeps its
    // own range, not the one the first copy left behind.
    constexpr int kEarlierFrom = 300, kEarlierTo = 500;
    const int64_t earlier_start = time_of(kEarlierFrom) + 4, earlier_end = time_of(kEarlierTo) + 2;
    const std::string earlier = dir + "/earlier.sps";
    ASSERT_EQ(0, save_marked_section(earlier, slot, earlier_start, earlier_end));
    ASSERT_EQ(acq_runtime_shutdown(), 0);
    timer_queue_close_events();

    struct Section {
        const std::string& path;
        int64_t start, end;
        int from, to;
    };
    for (const Section& s : {Section{copy, start, end, kFrom, kTo},
                             Section{earlier, earlier_start, earlier_end, kEarlierFrom, kEarlierTo}}) {
        SCOPED_TRACE(s.path);
        SignalFileReader reader;
        ASSERT_EQ(SfResult::kOk, reader.open(s.path)) << "the copy is a closed signal file";
        EXPECT_EQ(s.start, reader.directory().start_time);
        std::vector<sftest::Rec> got;
        ASSERT_EQ(SfResult::kOk, sftest::read_data_records(reader, got));
        int64_t last = INT64_MIN;
        int data = 0;
        for (const sftest::Rec& r : got) {
            EXPECT_GE(r.h.time, last) << "records in time order";
            last = r.h.time;
            if (r.h.type == kRecData || r.h.type == kRecFullState) {
                ++data;
                EXPECT_GE(r.h.time, time_of(s.from));
                EXPECT_LE(r.h.time, s.end);
            }
        }
        EXPECT_GE(data, s.to - s.from);
    }

    // Opened like any recording, it replays the source's values.
    start_reader_consumer();
    int copy_slot = -1;
    std::string error;
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(copy, &copy_slot, -1, -1, &error)) << error;
    ASSERT_EQ(3, live_->signal_count);
    for (int i : {kFrom, kFrom + 1, 1200, kTo - 1, kTo}) {
        ASSERT_EQ(1, signal_slot_seek_time(copy_slot, std::max(time_of(i), start), nullptr)) << i;
        EXPECT_EQ(recorded(i), decoded()) << i;
    }
    EXPECT_EQ(1, signal_slot_close(&copy_slot));
    EXPECT_EQ(1, signal_slot_close(&slot));
    signal_store_deinit();
}

// A recording cut off after the disk filled keeps its end in the reserve
// file; opening merges it and the whole recording replays.
TEST_F(StoredData, CutOffRecordingOpensAfterItsReserveIsMerged) {
    const std::string path = sftest::scratch_dir("cut") + "/rec.sps";
    const uint16_t types[3] = {kAddrTypeByte, kAddrTypeBit, kAddrTypeWord};
    for (int i = 0; i < 3; ++i) {
        AddressRecord& r = live_->address_records[size_t(i)];
        r = AddressRecord{};
        r.type = types[i];
        r.reference_count = 1;
    }
    live_->signal_count = 3;
    int64_t limit = -1;
    SignalFileWriterHooks wh;
    wh.signal_file_path = [path] { return path; };
    wh.reserve_size = [] { return int64_t(256 * 1024); };
    wh.active_channels = [] { return std::vector<int>{kChannel}; };
    wh.config_chunk = [] { return serialize_live_configuration(-1); };
    wh.write_fault = [&](const std::string& p, int64_t offset, size_t size) -> size_t {
        if (limit < 0 || p != path) return size;
        return offset >= limit ? 0 : size_t(std::min<int64_t>(int64_t(size), limit - offset));
    };
    constexpr int kCount = 6000;
    {
        SignalFileWriter w(wh);
        ASSERT_EQ(1, w.recording_open(kRecordingPermanent));
        w.recording_note_first_time(100);
        const uint8_t table[24] = {3, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 2, 0, 8, 0};
        ASSERT_EQ(1, w.write_data_record(RecordHeader{100, 24, kChannel, kRecAddressTable, 0}, table));
        limit = 20000;  // the disk is full from here on
        for (int i = 0; i < kCount; ++i) {
            uint8_t scan[3] = {byte_of(i), 0, 0};
            sf_put_u16(scan + 1, word_of(i));
            w.write_data_record(RecordHeader{time_of(i), 3, kChannel, kRecData, 0}, scan);
        }
        EXPECT_EQ(1, w.recording_reserve_in_use());
        w.recording_close(time_of(kCount - 1) + 5);
    }
    ASSERT_TRUE(std::filesystem::exists(reserve_file_name(path)));
    limit = -1;  // space again

    g_project_config->Reset(false, true);
    start_reader_consumer();
    int slot = -1;
    std::string error;
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(path, &slot, -1, -1, &error)) << error;
    EXPECT_FALSE(std::filesystem::exists(reserve_file_name(path)));
    for (int i : {0, 1500, 2500, 4000, kCount - 1}) {
        ASSERT_EQ(1, signal_slot_seek_time(slot, time_of(i), nullptr)) << i;
        EXPECT_EQ(recorded(i), decoded()) << i;
    }
    EXPECT_EQ(1, signal_slot_close(&slot));
}

// Trigger events stepped through across their 500-entry index blocks, and
// single scans out of blocks of recorded scans.
TEST_F(StoredData, EventsAndBlocksOfScansAreReachedOneByOne) {
    const std::string path = sftest::scratch_dir("events") + "/rec.sps";
    const uint16_t types[3] = {kAddrTypeByte, kAddrTypeBit, kAddrTypeWord};
    for (int i = 0; i < 3; ++i) {
        AddressRecord& r = live_->address_records[size_t(i)];
        r = AddressRecord{};
        r.type = types[i];
        r.reference_count = 1;
    }
    live_->signal_count = 3;
    SignalFileWriterHooks wh;
    wh.signal_file_path = [path] { return path; };
    wh.active_channels = [] { return std::vector<int>{kChannel}; };
    wh.config_chunk = [] { return serialize_live_configuration(-1); };
    constexpr int kEvents = 620;
    constexpr int kBlocks = 3, kBlockScans = 50;
    const auto event_time = [](int k) { return int64_t(1000 + 20 * k); };
    const auto block_value = [](int b, int scan) { return uint16_t(1000 * b + scan * 3); };
    {
        SignalFileWriter w(wh);
        ASSERT_EQ(1, w.recording_open(kRecordingPermanent));
        w.recording_note_first_time(100);
        const uint8_t table[24] = {3, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 2, 0, 8, 0};
        ASSERT_EQ(1, w.write_data_record(RecordHeader{100, 24, kChannel, kRecAddressTable, 0}, table));
        for (int k = 0; k < kEvents; ++k) {
            uint8_t scan[3] = {uint8_t(k), 0, 0};
            ASSERT_EQ(1, w.write_data_record(RecordHeader{event_time(k), 3, kChannel, kRecData, 0}, scan));
            uint8_t trig[4];
            sf_put_i32(trig, k % 15);
            ASSERT_EQ(1, w.write_data_record(RecordHeader{event_time(k), 4, kChannel, kRecTriggerEvent, 0}, trig));
        }
        for (int b = 0; b < kBlocks; ++b) {
            std::vector<uint8_t> block(4 + 3 * kBlockScans + 3);
            sf_put_u16(block.data(), kBlockScans);
            sf_put_u16(block.data() + 2, 1);
            for (int scan = 0; scan < kBlockScans; ++scan) {
                block[size_t(4 + 3 * scan)] = uint8_t(scan);
                sf_put_u16(block.data() + 5 + 3 * scan, block_value(b, scan));
            }
            block[size_t(4 + 3 * kBlockScans)] = 7;  // trigger 7 fired at scan 10
            sf_put_u16(block.data() + 5 + 3 * kBlockScans, 10);
            ASSERT_EQ(1, w.write_data_record(RecordHeader{event_time(kEvents) + 100 * b, uint16_t(block.size()), kChannel,
                                                           kRecScanBlock, 0},
                                              block.data()));
        }
        w.recording_close(event_time(kEvents) + 1000);
    }
    g_project_config->Reset(false, true);
    start_reader_consumer();
    int slot = -1;
    std::string error;
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(path, &slot, -1, -1, &error)) << error;

    // Forward from before the first event through all of them, then back.
    int64_t t = 0;
    ASSERT_EQ(1, signal_slot_next_event(slot, 0));
    for (int k = 0; k < kEvents; ++k) {
        ASSERT_EQ(k % 15, signal_slot_event_time(slot, &t)) << k;
        ASSERT_EQ(event_time(k), t) << k;
        if (k + 1 < kEvents) {
            ASSERT_EQ(1, signal_slot_next_event(slot, t)) << k;
        }
    }
    EXPECT_EQ(0, signal_slot_next_event(slot, t));
    EXPECT_EQ(1, signal_slot_prev_event(slot, event_time(kEvents - 1) + 5));
    ASSERT_EQ((kEvents - 1) % 15, signal_slot_event_time(slot, &t));
    for (int k = kEvents - 2; k >= 0; --k) {
        ASSERT_EQ(1, signal_slot_prev_event(slot, t)) << k;
        ASSERT_EQ(k % 15, signal_slot_event_time(slot, &t));
        ASSERT_EQ(event_time(k), t);
    }
    EXPECT_EQ(0, signal_slot_prev_event(slot, t));

    // Scans of the second block, each replayed and decoded on its own.
    // The channel's blocks, not its other records: the walks of its cycles
    // step through blocks alone.
    EXPECT_EQ(kBlocks, signal_slot_channel_value_size(slot, kChannel));
    EXPECT_EQ(kBlockScans, signal_slot_channel_record(slot, kChannel, 1));
    EXPECT_EQ(0, signal_slot_channel_record(slot, kChannel, kBlocks));
    ASSERT_EQ(1, signal_slot_seek_time(slot, event_time(kEvents) + 150, nullptr));
    for (int scan : {0, 10, kBlockScans - 1}) {
        ASSERT_EQ(0, signal_slot_load_record(slot, kChannel, 1, scan, 0));
        g_quellix_api.sb_wait_until_empty();
        EXPECT_EQ(block_value(1, scan), decoded()[2]) << scan;
        EXPECT_EQ(uint32_t(scan), decoded()[0]) << scan;
    }
    EXPECT_EQ(-9, signal_slot_load_record(slot, kChannel, 1, kBlockScans, 0));
    EXPECT_EQ(-9, signal_slot_load_record(slot, kChannel, 7, 0, 0));
    EXPECT_EQ(1, signal_slot_close(&slot));
}

// Which value a replayed record holds for its reader, as the export asks:
// -1 none, else its raw value.
int64_t stored_data_held_value(AddressRecord& r) {
    address_update_scaled_value(&r);
    acq_lock_values();
    const int64_t v = r.new_value ? int64_t(r.current_raw) : -1;
    acq_unlock_values();
    return v;
}

// Three channels of one recording: one from the start, one whose driver
// scans first later, one stored in blocks of scans. Before its first scan
// and after its end a channel holds no value, whatever a position before
// left in it; the block channel keeps the scan loaded last through every
// positioning.
TEST_F(StoredData, ChannelBeforeItsFirstScanHoldsNoValueAndABlockChannelKeepsItsScan) {
    constexpr int kLate = kChannel + 1, kBlocks = kChannel + 2;
    constexpr int64_t kLateFirst = 5000, kBlockTime = 8000, kEnd = 9000;
    const std::string path = sftest::scratch_dir("first_scan") + "/rec.sps";
    for (int i = 0; i < 3; ++i) {
        AddressRecord& r = live_->address_records[size_t(i)];
        r = AddressRecord{};
        r.type = kAddrTypeByte;
        r.reference_count = 1;
    }
    live_->signal_count = 3;
    SignalFileWriterHooks wh;
    wh.signal_file_path = [path] { return path; };
    wh.active_channels = [] { return std::vector<int>{kChannel, kLate, kBlocks}; };
    wh.config_chunk = [] { return serialize_live_configuration(-1); };
    const auto value_at = [](int channel, int64_t t) { return uint8_t(channel + t / 100); };
    {
        SignalFileWriter w(wh);
        ASSERT_EQ(1, w.recording_open(kRecordingPermanent));
        w.recording_note_first_time(100);
        // Record i alone in the table of the i-th channel, at bit 0.
        const auto table = [&w](int channel, uint8_t record, int64_t time) {
            uint8_t t[16] = {1, 0, 0, 0};
            sf_put_i64(t + 4, time);
            t[12] = record;
            return w.write_data_record(RecordHeader{time, 16, uint8_t(channel), kRecAddressTable, 0}, t);
        };
        ASSERT_EQ(1, table(kChannel, 0, 100));
        for (int64_t t = 100; t < kEnd; t += 100) {
            if (t == kLateFirst) {
                ASSERT_EQ(1, table(kLate, 1, t));
            }
            for (int channel : {kChannel, kLate}) {
                if (channel == kLate && t < kLateFirst) continue;
                const uint8_t v = value_at(channel, t);
                ASSERT_EQ(1, w.write_data_record(RecordHeader{t, 1, uint8_t(channel), kRecData, 0}, &v));
            }
        }
        ASSERT_EQ(1, table(kBlocks, 2, kBlockTime));
        const uint8_t block[4 + 3] = {3, 0, 0, 0, 31, 32, 33};  // three one-byte scans, nothing fired
        ASSERT_EQ(1, w.write_data_record(RecordHeader{kBlockTime, 7, uint8_t(kBlocks), kRecScanBlock, 0}, block));
        // The recording's stop ends the two channels of data records.
        for (int channel : {kChannel, kLate})
            ASSERT_EQ(1, w.write_data_record(RecordHeader{kEnd, 0, uint8_t(channel), kRecEndOfChannel, 0}, nullptr));
        w.recording_close(kEnd);
    }
    g_project_config->Reset(false, true);
    for (int channel : {kLate, kBlocks}) ASSERT_EQ(g_quellix_api.softdrv_use_ch_num(&s7_, channel), 1);
    start_reader_consumer();
    for (int channel : {kLate, kBlocks}) send_stored_ip_bytes(IP_CHANNEL_ALLOCATED, channel, {});
    int slot = -1;
    std::string error;
    ASSERT_EQ(kSlotOpened, signal_file_open_into_slot(path, &slot, -1, -1, &error)) << error;

    // The block channel's second scan, loaded once.
    ASSERT_EQ(1, signal_slot_seek_time(slot, kEnd - 1, nullptr));
    ASSERT_EQ(0, signal_slot_load_record(slot, kBlocks, 0, 1, 0));
    g_quellix_api.sb_wait_until_empty();
    // Times in the order a reader moves: late, back before the second
    // channel's first scan, forward again, to the stop that ended both
    // channels of data records, and back from there.
    struct Case {
        int64_t time;
        bool first_has_value, late_has_value;
    };
    const Case cases[] = {{kLateFirst + 250, true, true}, {250, true, false},     {kLateFirst - 1, true, false},
                          {kLateFirst, true, true},       {kEnd - 1, true, true}, {kEnd, false, false},
                          {100, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        ASSERT_EQ(1, signal_slot_seek_time(slot, c.time, nullptr));
        const int64_t row = c.time / 100 * 100;
        EXPECT_EQ(c.first_has_value ? int64_t(value_at(kChannel, row)) : -1,
                  stored_data_held_value(live_->address_records[0]));
        EXPECT_EQ(c.late_has_value ? int64_t(value_at(kLate, row)) : -1,
                  stored_data_held_value(live_->address_records[1]));
        EXPECT_EQ(32, stored_data_held_value(live_->address_records[2]));
    }
    EXPECT_EQ(1, signal_slot_close(&slot));
    for (int channel : {kLate, kBlocks}) g_quellix_api.softdriver_free_ch_num(channel);
}

}  // namespace
