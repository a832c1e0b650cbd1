#include "core/acquisition/timer_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <memory>
#include <mutex>

#include "core/acquisition/runtime_api.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace korvex::core {

namespace {

constexpr int kHead = 0;
constexpr int kTail = kTimerEntryCount - 1;
constexpr uint32_t kStopWaitMs = 2000;
// The coarse wait ends this much short of the wake time; the rest is a spin
// of yields on the real time stamp, which meets the deadline to the clock's
// resolution without burning a whole scheduler tick's worth of CPU.
constexpr int64_t kSpinMarginMs = 2;
constexpr int64_t kLongestWaitNs = 3600LL * 1000000000LL;

std::atomic<void (*)()> g_spin_hook{nullptr};

struct TimerQueue {
    std::mutex lock;  // the list lock
    // Signalled for "changed" (a scheduler touched the list), "not empty"
    // and "stop"; the waiter tells them apart by state.
    std::condition_variable changed;
    uint64_t generation = 0;  // bumped by every change of the list
    bool disabled = false;

    TimerQueueEntry entries[kTimerEntryCount]{};
    int32_t slot_entry[kTimerSlotCount]{};
    int32_t free_stack[kTimerSlotCount]{};
    int32_t used = 0;

    std::unique_ptr<platform::Thread> thread;
};

TimerQueue& tq() {
    // Never destroyed: a thread that did not end in time may still use it.
    static TimerQueue* q = new TimerQueue;
    return *q;
}

void reset_list(TimerQueue& q) {
    for (int& s : q.slot_entry) s = -1;
    for (auto& e : q.entries) e = TimerQueueEntry{0, 0, -1, -1, -1};
    q.entries[kHead].next = kTail;
    q.entries[kTail].prev = kHead;
    q.entries[kTail].wake_ticks = std::numeric_limits<int64_t>::max();
    for (int i = 0; i < kTimerSlotCount; ++i) q.free_stack[i] = i + 1;
    q.used = 0;
}

void unlink_entry(TimerQueue& q, int i) {
    TimerQueueEntry& e = q.entries[i];
    q.entries[e.prev].next = e.next;
    q.entries[e.next].prev = e.prev;
    e.prev = e.next = -1;
}

// Unlinks a slot's entry and gives it back to the free stack.
void release_slot(TimerQueue& q, int slot) {
    const int i = q.slot_entry[slot];
    if (i < 0) return;
    unlink_entry(q, i);
    q.entries[i].slot = -1;
    q.slot_entry[slot] = -1;
    q.free_stack[--q.used] = i;
}

int64_t counter_ms_to_ticks(int64_t ms) { return platform::mul_div(ms, platform::perf_frequency(), 1000); }

// Waits on the list for up to `ticks` counter ticks, ending early when the
// list changes or the thread is told to stop. True when the wait ran out.
bool wait_ticks(TimerQueue& q, std::unique_lock<std::mutex>& lk, int64_t ticks, uint64_t gen,
                const platform::StopFlag& stop) {
    // Bounded, so that now + duration cannot overflow inside the wait.
    const int64_t ns = std::min(platform::mul_div(ticks, 1000000000, platform::perf_frequency()), kLongestWaitNs);
    return !q.changed.wait_for(lk, std::chrono::nanoseconds(ns),
                               [&] { return q.generation != gen || stop.requested(); });
}

// The spin that lands on the deadline: yields, without the list lock, until
// the counter has reached the wake time and the real stamp the deadline.
// When either is still more than the margin away (a deadline later than its
// wake time), it waits on the list again instead of spinning. False when the
// list changed or the thread is told to stop.
bool spin_to(TimerQueue& q, std::unique_lock<std::mutex>& lk, const TimerQueueEntry& e, uint64_t gen,
            const platform::StopFlag& stop) {
    const int64_t margin_ticks = counter_ms_to_ticks(kSpinMarginMs);
    const int64_t freq = platform::perf_frequency();
    for (;;) {
        if (stop.requested() || q.generation != gen) return false;
        lk.unlock();
        if (void (*hook)() = g_spin_hook.load()) hook();
        const int64_t stamp = g_quellix_api.get_sdrv_timestamp(nullptr, 0);
        const int64_t now = platform::perf_counter();
        lk.lock();
        // Without the list a scheduler may have replaced e: firing now would
        // free its slot's new entry and lose that wake-up.
        if (stop.requested() || q.generation != gen) return false;
        if (stamp >= e.deadline && now >= e.wake_ticks) return true;
        const int64_t by_stamp = platform::mul_div(e.deadline - stamp, freq, SDRV_TICKS_PER_SECOND);
        const int64_t left = std::max(by_stamp, e.wake_ticks - now);
        if (left > margin_ticks) {
            wait_ticks(q, lk, left - margin_ticks, gen, stop);
        } else {
            lk.unlock();
            platform::sleep_ms(0);
            lk.lock();
        }
    }
}

void thread_body(const platform::StopFlag& stop) {
    TimerQueue& q = tq();
    std::unique_lock lk(q.lock);
    while (!stop.requested()) {
        if (q.used == 0) {
            const uint64_t gen = q.generation;
            q.changed.wait(lk, [&] { return q.generation != gen || stop.requested(); });
            continue;
        }
        const uint64_t gen = q.generation;
        const int first = q.entries[kHead].next;
        const TimerQueueEntry e = q.entries[first];
        const int64_t ahead = e.wake_ticks - platform::perf_counter();
        const int64_t margin_ticks = counter_ms_to_ticks(kSpinMarginMs);
        // Coarse wait, computed from the counter's real frequency.
        if (ahead > margin_ticks && !wait_ticks(q, lk, ahead - margin_ticks, gen, stop)) continue;
        if (!spin_to(q, lk, e, gen, stop)) continue;
        release_slot(q, e.slot);
        q.generation++;
        // Queued without the list: a full queue waits for the consumer, and
        // the consumer may be about to schedule.
        lk.unlock();
        const SdrvTimestamp deadline = e.deadline;
        g_quellix_api.send_ip_packet(IP_TIMER_EXPIRED, SB_MAIN_PROGRAM_CHANNEL, sizeof deadline, &deadline);
        lk.lock();
    }
}

}  // namespace

int timer_queue_create_events() {
    TimerQueue& q = tq();
    std::lock_guard lk(q.lock);
    q.disabled = false;
    reset_list(q);
    return 1;
}

int timer_queue_start() {
    if (!runtime_bound()) return 0;
    TimerQueue& q = tq();
    if (q.thread && q.thread->running()) timer_queue_stop();
    {
        std::lock_guard lk(q.lock);
        reset_list(q);
        q.generation++;
    }
    auto thread = std::make_unique<platform::Thread>();
    if (!thread->start(thread_body, platform::ThreadPriority::above_normal)) return 0;
    // A thread left from a stop that timed out has its own stop flag set;
    // dropping it waits for it a while more, then lets it finish alone.
    q.thread = std::move(thread);
    return 1;
}

void timer_queue_schedule(int slot_base, int slot_offset, int64_t wake_ticks, SdrvTimestamp deadline) {
    const int slot = slot_base + slot_offset;
    if (slot < 0 || slot >= kTimerSlotCount) return;
    TimerQueue& q = tq();
    {
        std::lock_guard lk(q.lock);
        if (q.disabled) return;
        q.generation++;
        release_slot(q, slot);
        if (q.used < kTimerSlotCount) {
            // In front of the first entry that is not earlier: of equal wake
            // times the newest fires first. The tail's maximal wake time
            // stops every walk.
            int at = q.entries[kHead].next;
            while (at != kTail && q.entries[at].wake_ticks < wake_ticks) at = q.entries[at].next;
            const int i = q.free_stack[q.used++];
            TimerQueueEntry& e = q.entries[i];
            e.wake_ticks = wake_ticks;
            e.deadline = deadline;
            e.slot = slot;
            e.next = at;
            e.prev = q.entries[at].prev;
            q.entries[e.prev].next = i;
            q.entries[at].prev = i;
            q.slot_entry[slot] = i;
        }
    }
    q.changed.notify_all();
}

void timer_queue_wake_at(int slot, SdrvTimestamp deadline) {
    if (!runtime_bound()) return;
    timer_queue_schedule(0, slot, g_quellix_api.timer_sdrv_timestamp_to_ticks(deadline, nullptr, 1), deadline);
}

int timer_queue_stop() {
    TimerQueue& q = tq();
    if (!q.thread) return 1;
    q.thread->request_stop();
    {
        // Under the list, so the request cannot slip between the thread's
        // test and its wait.
        std::lock_guard lk(q.lock);
        q.generation++;
    }
    q.changed.notify_all();
    if (!q.thread->join(kStopWaitMs)) {
        std::fprintf(stderr, "timer queue: thread did not end within %u ms\n", kStopWaitMs);
        return 0;
    }
    q.thread.reset();
    return 1;
}

void timer_queue_set_disabled(int flag) {
    TimerQueue& q = tq();
    std::lock_guard lk(q.lock);
    q.disabled = flag != 0;
}

void timer_queue_close_events() {
    timer_queue_stop();
    TimerQueue& q = tq();
    std::lock_guard lk(q.lock);
    reset_list(q);
}

void timer_queue_set_spin_hook(void (*hook)()) { g_spin_hook.store(hook); }

int timer_queue_pending(TimerQueueEntry* out, int capacity) {
    TimerQueue& q = tq();
    std::lock_guard lk(q.lock);
    int n = 0;
    for (int i = q.entries[kHead].next; i != kTail && n < capacity; i = q.entries[i].next) out[n++] = q.entries[i];
    return n;
}

}  // namespace korvex::core
