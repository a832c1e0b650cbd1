// The engine's lock order, checked per thread: the check itself, and the
// two paths that took the trigger and cache locks in opposite orders, a
// file rotation inside the cache and a rebuild of the trigger trees, wired
// as the program wires them and driven together.
#include "core/acquisition/acq_locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "consumer_test_support.h"
#include "lock_order_everywhere.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/recording/file_rotation.h"
#include "core/recording/recording_cache.h"
#include "core/recording/recording_window.h"
#include "core/shared_helpers.h"
#include "core/recording/signal_store.h"
#include "core/acquisition/timer_queue.h"
#include "core/triggers/trigger_engine.h"
#include "signal_file_test_util.h"

using namespace korvex::core;

namespace {

std::mutex g_seen_lock;
std::vector<std::string> g_seen;

void note_violation(const char* held, const char* taken) {
    std::lock_guard l(g_seen_lock);
    g_seen.push_back(std::string(taken) + " under " + held);
}

class LockOrder : public ::testing::Test {
protected:
    void SetUp() override {
        g_seen.clear();
        was_handler_ = lock_order_set_violation_handler(note_violation);
        was_on_ = lock_order_check_enable(1);
    }
    void TearDown() override {
        lock_order_check_enable(was_on_);
        lock_order_set_violation_handler(was_handler_);
    }
    static std::vector<std::string> seen() {
        std::lock_guard l(g_seen_lock);
        return g_seen;
    }

private:
    int was_on_ = 0;
    LockOrderViolationFn was_handler_ = nullptr;
};

// A set for each case, all alive at once: a sanitizer's lock graph then
// sees no cycle made of two cases that take the same pair in opposite orders
// on purpose (a lock's memory reused would count as the same lock).
struct FreshLocks {
    RankedLock acquisition{LockRank::acquisition, "acquisition lock"};
    RankedLock values{LockRank::values, "values lock"};
    RankedLock trigger{LockRank::trigger, "trigger lock"};
    RankedLock cache{LockRank::cache, "cache lock"};
    RankedLock transfer{LockRank::transfer, "transfer lock"};
};
using Pick = RankedLock FreshLocks::*;

TEST_F(LockOrder, ALockTakenUnderOneOfAHigherRankIsReportedBeforeItIsWaitedFor) {
    using L = FreshLocks;
    struct Case {
        std::vector<Pick> nested;  // taken in this order, each inside the one before
        std::vector<std::string> reported;
    };
    const Case cases[] = {
        {{&L::acquisition, &L::values, &L::trigger, &L::cache, &L::transfer}, {}},
        {{&L::trigger, &L::cache, &L::trigger}, {}},  // re-entering a held lock waits for nothing
        {{&L::cache, &L::trigger}, {"trigger lock under cache lock"}},
        {{&L::trigger, &L::values}, {"values lock under trigger lock"}},
        {{&L::values, &L::transfer, &L::cache}, {"cache lock under transfer lock"}},
    };
    const auto sets = std::make_unique<FreshLocks[]>(std::size(cases) + 1);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.reported.empty() ? "in order" : c.reported.front());
        FreshLocks& locks = sets[i];
        g_seen.clear();
        for (Pick p : c.nested) (locks.*p).lock();
        for (auto it = c.nested.rbegin(); it != c.nested.rend(); ++it) (locks.*(*it)).unlock();
        EXPECT_EQ(seen(), c.reported);
        // All released: the lowest rank finds nothing held above it.
        locks.acquisition.lock();
        locks.acquisition.unlock();
        EXPECT_EQ(seen(), c.reported);
    }
    // A try never waits, so it is never against the order.
    g_seen.clear();
    FreshLocks& locks = sets[std::size(cases)];
    // A lock entered twice is held until its last release, and a lock taken
    // by try counts as held like any other.
    locks.trigger.lock();
    locks.trigger.lock();
    locks.trigger.unlock();
    locks.values.lock();
    locks.values.unlock();
    locks.trigger.unlock();
    locks.values.lock();
    locks.values.unlock();
    ASSERT_TRUE(locks.transfer.try_lock());
    locks.cache.lock();
    locks.cache.unlock();
    locks.transfer.unlock();
    EXPECT_EQ(seen(), (std::vector<std::string>{"values lock under trigger lock", "cache lock under transfer lock"}));
    g_seen.clear();
    locks.cache.lock();
    ASSERT_TRUE(locks.trigger.try_lock());
    locks.trigger.unlock();
    locks.cache.unlock();
    EXPECT_TRUE(seen().empty());
}

// Two triggers that record into windows of their own, over the program's
// signal store: a rotating recording changes its file every 100 ms of
// recording time while the trees are rebuilt as a settings commit does.
class RotationAndRebuild : public LockOrder {
protected:
    void SetUp() override {
        LockOrder::SetUp();
        ASSERT_TRUE(bind_consumer_runtime());
        saved_ = copy_settings_block();
        dir_ = sftest::scratch_dir("lock_order");
        copy_text_field(g_signal_file_path, sizeof g_signal_file_path, dir_ + "/rec.sps");
        ASSERT_EQ(timer_queue_create_events(), 1);  // the windows' wake-ups go there
        ASSERT_TRUE(signal_store_init());
        // Each new file a second after the one before, as files that change
        // every second would be named: within one real second the names run
        // out after twenty files, and the recording would stop.
        FileRotationHooks rotation;
        rotation.local_now = [this] { return LocalTime{2025, 5, 4, 3, 2 + name_second_ / 60, name_second_++ % 60}; };
        file_rotation_init(g_signal_writer, rotation);
        channel_list_add(kChannel);

        AddressRecord& r = rec_->address_records[0];
        r.type = 0x108;
        r.driver = reinterpret_cast<SoftDriverSlot*>(&driver_stand_in_);
        r.reference_count = 1;
        r.data_type = 8;
        rec_->signal_count = 1;
        rec_->trigger_count = 2;
        for (int t = 0; t < 2; ++t) {
            r.cells[t][0].op = '>';
            r.cells[t][0].compare_value = 10;
            rec_->triggers[t].enabled = 1;
            rec_->triggers[t].actions.action_flags = 0x4001;  // own window, no history
        }
        trigger_engine_set_record(rec_.get());
        TriggerEngineHooks h;
        h.schedule_wakeup = [](int, int64_t) {};
        h.drop_recording_windows = [] { recording_free_windows(); };
        h.add_recording_window = [](int64_t pre, int flag) { return int32_t(recording_add_window(pre, flag)); };
        trigger_engine_set_hooks(h);
        trigger_engine_init();
        trigger_build_trees(0);

        g_file_split_mode = 3;
        g_file_split_interval = 1000;
        ASSERT_EQ(recording_open(kRecordingPermanent), 1);
    }
    void TearDown() override {
        recording_close(time_);
        trigger_engine_free();
        trigger_engine_set_hooks({});
        trigger_engine_set_record(nullptr);
        channel_list_remove(kChannel);
        signal_store_deinit();
        timer_queue_close_events();
        restore_settings_block(saved_);
        LockOrder::TearDown();
    }

    // Values every 10 ms of recording time, each through the cache as the
    // consumer hands it over.
    void record(int count) {
        for (int i = 0; i < count; ++i) {
            time_ += 100;
            const uint8_t value[2] = {uint8_t(i), 0};
            cache_add_entry(kEntryData, kChannel, time_, sizeof value, value);
            recording_advance(time_);
        }
    }
    size_t signal_files() const {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir_)) n += e.path().extension() == ".sps";
        return n;
    }

    static constexpr int kChannel = 3;
    int driver_stand_in_ = 0;
    std::unique_ptr<ProjectConfigRecord> rec_ = std::make_unique<ProjectConfigRecord>();
    SdrvTimestamp time_ = 0;
    int name_second_ = 0;
    std::string dir_;
    SettingsBlockCopy saved_;
};

TEST_F(RotationAndRebuild, BothTakeTheTriggerLockBeforeTheCacheLock) {
    ASSERT_EQ(recording_window_count(), 2);
    recording_open_window(1, time_, 1000000);
    record(25);  // two changes of file
    ASSERT_EQ(seen(), std::vector<std::string>{});
    EXPECT_EQ(signal_files(), 3u);
    // The windows outlive the change of file at their indexes, closed.
    EXPECT_EQ(recording_window_count(), 2);
    EXPECT_EQ(rec_->runtime_triggers[1].settings.recording_window, 1);
    EXPECT_EQ(recording_window_is_open(1), 0);
    recording_open_window(1, time_, 1000000);
    EXPECT_EQ(recording_window_is_open(1), 1);

    std::atomic<bool> done{false};
    std::thread commits([&] {
        while (!done) trigger_build_trees(0);
    });
    record(200);
    done = true;
    commits.join();
    EXPECT_EQ(seen(), std::vector<std::string>{});
    EXPECT_EQ(recording_window_count(), 2);
    // Every change of file found a new file: none stopped the recording.
    EXPECT_TRUE(g_signal_writer->is_recording());
    EXPECT_EQ(signal_files(), 23u);
}

}  // namespace
