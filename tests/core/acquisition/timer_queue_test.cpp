#include "core/acquisition/timer_queue.h"

#include <atomic>
#include <cstring>
#include <vector>

#include "consumer_test_support.h"
#include "platform/clock.h"

using namespace korvex::core;

namespace {

constexpr int64_t kMs = 10;  // SdrvTimestamp units per millisecond

int64_t ticks_of(int64_t stamp) { return g_quellix_api.timer_sdrv_timestamp_to_ticks(stamp, nullptr, 1); }

std::vector<TimerQueueEntry> pending() {
    TimerQueueEntry out[kTimerEntryCount];
    const int n = timer_queue_pending(out, kTimerEntryCount);
    return {out, out + n};
}

std::vector<int> pending_slots() {
    std::vector<int> slots;
    for (const auto& e : pending()) slots.push_back(e.slot);
    return slots;
}

class TimerQueueTest : public RuntimeQueueTest {
protected:
    void SetUp() override {
        RuntimeQueueTest::SetUp();
        ASSERT_EQ(timer_queue_create_events(), 1);
    }
    void TearDown() override {
        EXPECT_EQ(timer_queue_stop(), 1);
        timer_queue_set_spin_hook(nullptr);
        timer_queue_close_events();
        RuntimeQueueTest::TearDown();
    }
};

// Wake-ups an hour away never fire during the test, so the list can be read.
TEST_F(TimerQueueTest, ListKeepsOneWakeUpPerSlotSortedByWakeTime) {
    ASSERT_EQ(timer_queue_start(), 1);
    const int64_t far = now_stamp() + 3600 * 1000 * kMs;
    timer_queue_schedule(kTimerSlotTriggerBase, 3, ticks_of(far + 50), far + 50);
    timer_queue_schedule(kTimerSlotWindowBase, 2, ticks_of(far + 20), far + 20);
    timer_queue_schedule(kTimerSlotTriggerBase, 3, ticks_of(far + 10), far + 10);  // replaces the first
    EXPECT_EQ(pending_slots(), (std::vector<int>{3, 17}));
    EXPECT_EQ(pending()[0].deadline, far + 10);

    // Equal wake times: the newest goes in front.
    timer_queue_schedule(0, 5, ticks_of(far + 20), far + 20);
    EXPECT_EQ(pending_slots(), (std::vector<int>{3, 5, 17}));

    // Slots outside 0..30 and a disabled queue change nothing.
    timer_queue_schedule(kTimerSlotWindowBase, 16, ticks_of(far), far);
    timer_queue_schedule(0, -1, ticks_of(far), far);
    timer_queue_set_disabled(1);
    timer_queue_schedule(0, 7, ticks_of(far), far);
    timer_queue_set_disabled(0);
    EXPECT_EQ(pending_slots(), (std::vector<int>{3, 5, 17}));

    // Every slot at once fits: there are as many entries as slots.
    for (int s = 0; s < kTimerSlotCount; ++s) timer_queue_schedule(0, s, ticks_of(far + 100 - s), far + 100 - s);
    const auto all = pending();
    ASSERT_EQ(all.size(), size_t(kTimerSlotCount));
    for (size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].wake_ticks, all[i].wake_ticks);

    // A new start begins with an empty list.
    EXPECT_EQ(timer_queue_stop(), 1);
    ASSERT_EQ(timer_queue_start(), 1);
    EXPECT_TRUE(pending().empty());
}

// Expiry packets leave in deadline order, never before their deadline. The
// stated tolerance for lateness is generous (one second) so that a loaded
// build machine does not fail the test; the timing itself is measured by the
// consumer benchmark, not here.
TEST_F(TimerQueueTest, ExpiriesArriveInOrderAndNotEarly) {
    constexpr int64_t kLateTolerance = 1000 * kMs;
    ASSERT_EQ(timer_queue_start(), 1);
    const int64_t t0 = now_stamp();
    struct Case {
        int slot;
        int64_t offset;  // from t0
    };
    const Case cases[] = {{15, 60 * kMs}, {2, 20 * kMs}, {20, 40 * kMs}, {4, -5 * kMs}, {2, 30 * kMs}};
    for (const Case& c : cases) timer_queue_wake_at(c.slot, t0 + c.offset);
    // Slot 2 was scheduled twice; only its second wake-up counts.
    const int64_t expected[] = {t0 - 5 * kMs, t0 + 30 * kMs, t0 + 40 * kMs, t0 + 60 * kMs};

    for (int64_t want : expected) {
        void* p = next_packet_within(5000);
        ASSERT_NE(p, nullptr) << "no expiry for deadline " << want - t0;
        const int64_t arrived = now_stamp();
        auto* b = static_cast<uint8_t*>(p);
        EXPECT_EQ(b[0], SB_INTERNAL_MARKER);
        EXPECT_EQ(b[3], IP_TIMER_EXPIRED);
        EXPECT_EQ(b[4], SB_MAIN_PROGRAM_CHANNEL);
        EXPECT_EQ(b[1] | (b[2] << 8), 8);
        int64_t deadline;
        std::memcpy(&deadline, b + SB_PACKET_HEADER_SIZE, 8);
        EXPECT_EQ(deadline, want);
        EXPECT_GE(arrived, deadline);
        EXPECT_LE(arrived - deadline, kLateTolerance);
        release_packet(p);
    }
    EXPECT_TRUE(pending().empty());
}

// The timer thread lets go of the list while it stamps its way to a
// deadline. A slot scheduled anew in that moment keeps its new wake-up: the
// thread fires that one, never the entry it had read before, and never
// frees the new one in its place.
int64_t g_rescheduled_deadline = 0;
std::atomic<int> g_spin_calls{0};

void reschedule_slot_3_once() {
    if (g_spin_calls.fetch_add(1) == 0) timer_queue_wake_at(3, g_rescheduled_deadline);
}

TEST_F(TimerQueueTest, ASlotRescheduledWhileTheThreadSpinsKeepsItsNewWakeUp) {
    const int64_t t0 = now_stamp();
    g_rescheduled_deadline = t0 - 5 * kMs;
    g_spin_calls = 0;
    timer_queue_set_spin_hook(reschedule_slot_3_once);
    ASSERT_EQ(timer_queue_start(), 1);
    timer_queue_wake_at(3, t0 - 10 * kMs);  // due at once: straight into the spin

    void* p = next_packet_within(5000);
    ASSERT_NE(p, nullptr) << "the new wake-up was lost";
    int64_t deadline;
    std::memcpy(&deadline, static_cast<uint8_t*>(p) + SB_PACKET_HEADER_SIZE, 8);
    release_packet(p);
    EXPECT_EQ(deadline, g_rescheduled_deadline);
    EXPECT_GE(g_spin_calls.load(), 2);
    EXPECT_TRUE(pending().empty());
    EXPECT_EQ(timer_queue_stop(), 1);
    EXPECT_EQ(g_quellix_api.sb_waiting_packets(), 0);  // the replaced wake-up never fired
}

TEST_F(TimerQueueTest, StopEndsAThreadWaitingForAFarWakeUp) {
    ASSERT_EQ(timer_queue_start(), 1);
    const int64_t far = now_stamp() + 3600 * 1000 * kMs;
    timer_queue_schedule(0, 1, ticks_of(far), far);
    EXPECT_EQ(timer_queue_stop(), 1);
    EXPECT_EQ(timer_queue_stop(), 1);  // already stopped
    EXPECT_EQ(g_quellix_api.sb_waiting_packets(), 0);
}

}  // namespace
