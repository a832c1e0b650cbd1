#include <dlfcn.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "runtime_test_support.h"

// The runtime's sleeps, seen from here: this executable exports nanosleep, so
// the runtime's calls land in it first. It records the sleeps of the calling
// thread while asked to, can stop a wait from inside one, and then sleeps for
// real.
namespace {
thread_local std::vector<int64_t>* t_sleeps = nullptr;
thread_local volatile int* t_stop_run_state = nullptr;
thread_local size_t t_stop_after = 0;
thread_local std::vector<int64_t>* t_wakeups = nullptr;  // absolute wake-ups, in counter ticks
thread_local int64_t* t_counter_reads = nullptr;
}  // namespace

// The runtime's counter reads, counted for the calling thread while asked to.
extern "C" __attribute__((visibility("default"))) int clock_gettime(clockid_t clock, timespec* ts) {
    using Fn = int (*)(clockid_t, timespec*);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "clock_gettime"));
    if (t_counter_reads && clock == CLOCK_MONOTONIC) ++*t_counter_reads;
    return real(clock, ts);
}

extern "C" __attribute__((visibility("default"))) int nanosleep(const timespec* req, timespec* rem) {
    using Fn = int (*)(const timespec*, timespec*);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "nanosleep"));
    if (t_sleeps && req) {
        t_sleeps->push_back(int64_t(req->tv_sec) * 1000 + req->tv_nsec / 1000000);
        if (t_stop_run_state && t_sleeps->size() == t_stop_after) *t_stop_run_state = 0;
    }
    return real(req, rem);
}

extern "C" __attribute__((visibility("default"))) int clock_nanosleep(clockid_t clock, int flags, const timespec* req,
                                                                      timespec* rem) {
    using Fn = int (*)(clockid_t, int, const timespec*, timespec*);
    static const Fn real = reinterpret_cast<Fn>(dlsym(RTLD_NEXT, "clock_nanosleep"));
    if (t_wakeups && req && clock == CLOCK_MONOTONIC && (flags & TIMER_ABSTIME))
        t_wakeups->push_back(int64_t(req->tv_sec) * 1000000000 + req->tv_nsec);
    return real(clock, flags, req, rem);
}

namespace {

class TimeBase : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(rt().init_highres_timer(), 0);
        rt().timer_restart(1, 0);
        freq_ = rt().timer_ms_to_ticks(1000, nullptr);
    }
    int64_t base() { return rt().timer_sdrv_timestamp_to_ticks(0, nullptr, 1); }
    int64_t freq_ = 0;
};

TEST_F(TimeBase, SecondInitKeepsTheFirstBase) {
    const int64_t first = base();
    EXPECT_EQ(rt().init_highres_timer(), 0);
    EXPECT_EQ(base(), first);
    EXPECT_EQ(freq_, platform::perf_frequency());
}

// Back to back, the counter moves less than 0.1 ms between calls: the later
// call waits for the next step rather than hand the same stamp out again.
TEST_F(TimeBase, RealStampsStrictlyIncreaseAndFollowTheCounter) {
    int64_t last = -1;
    int repeats = 0;
    for (int i = 0; i < 2000; ++i) {
        int64_t out = -7;
        const int64_t before = platform::perf_counter();
        const int64_t stamp = rt().get_sdrv_timestamp(&out, i % 2 ? 0 : 17);
        const int64_t after = platform::perf_counter();
        EXPECT_EQ(out, stamp);
        EXPECT_GE(stamp, rt().timer_ticks_to_sdrv_timestamp(before, nullptr));
        EXPECT_LE(stamp, rt().timer_ticks_to_sdrv_timestamp(after, nullptr));
        if (stamp <= last) ++repeats;
        last = stamp;
    }
    EXPECT_EQ(repeats, 0);
}

// The drivers stamp in turn under their one lock, the timer-queue thread
// without it: no stamp is handed out twice, and whoever stamps later under
// the lock gets a later stamp, so packets enter the queue in time order.
// Sixteen takers are sixteen driver copies.
TEST_F(TimeBase, ConcurrentRealStampsAreUniqueAndInTurnStrictlyIncrease) {
    constexpr int kStamps = 250;
    for (const int takers : {4, 16}) {
        std::mutex lock;
        std::vector<int64_t> in_turn;
        std::vector<std::vector<int64_t>> unlocked(size_t(takers), std::vector<int64_t>{});
        std::vector<std::thread> threads;
        for (int t = 0; t < takers; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kStamps; ++i) {
                    unlocked[size_t(t)].push_back(rt().get_sdrv_timestamp(nullptr, 0));
                    std::lock_guard<std::mutex> hold(lock);
                    in_turn.push_back(rt().get_sdrv_timestamp(nullptr, 0));
                }
            });
        for (auto& th : threads) th.join();
        std::vector<int64_t> all = in_turn;
        for (const auto& stamps : unlocked) {
            EXPECT_TRUE(std::adjacent_find(stamps.begin(), stamps.end(), std::greater_equal<>()) == stamps.end())
                << takers;
            all.insert(all.end(), stamps.begin(), stamps.end());
        }
        EXPECT_TRUE(std::adjacent_find(in_turn.begin(), in_turn.end(), std::greater_equal<>()) == in_turn.end())
            << takers;
        std::sort(all.begin(), all.end());
        EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end()) << "a stamp was handed out twice";
        EXPECT_EQ(all.size(), size_t(2 * takers * kStamps));
    }
}

// A stamp whose 0.1 ms step is already taken sleeps to the first counter
// value of the next step: one read of the counter, and one more after each
// sleep, never a spin on it.
TEST_F(TimeBase, ATakenStepIsWaitedForAsleepNotSpun) {
    int64_t last = rt().get_sdrv_timestamp(nullptr, 0);
    size_t waited = 0;
    for (int i = 0; i < 200; ++i) {
        std::vector<int64_t> wakeups;
        int64_t reads = 0;
        t_wakeups = &wakeups;
        t_counter_reads = &reads;
        const int64_t stamp = rt().get_sdrv_timestamp(nullptr, 0);
        t_wakeups = nullptr;
        t_counter_reads = nullptr;
        EXPECT_GT(stamp, last);
        EXPECT_EQ(reads, int64_t(1 + wakeups.size())) << "counter reads without a sleep between them";
        for (const int64_t w : wakeups) {
            EXPECT_EQ(rt().timer_ticks_to_sdrv_timestamp(w, nullptr), last + 1);
            EXPECT_EQ(rt().timer_ticks_to_sdrv_timestamp(w - 1, nullptr), last);
            EXPECT_GE(stamp, last + 1);
        }
        waited += wakeups.empty() ? 0 : 1;
        last = stamp;
    }
    // Back to back, nearly every call finds its step taken.
    EXPECT_GT(waited, 0u);
}

// Takers as the drivers stamp in turn: under one lock, each reserves a
// stamp; one whose reservation is not ready leaves the lock to await it and
// enters again; it appends to the "queue" and ends its turn. Two takers
// stamp meanwhile without the lock, as the timer-queue thread does. The
// queue holds every turned stamp, strictly increasing; no stamp of either
// kind is handed out twice; every stamp's step had begun when it was
// appended; and copies awaited their steps side by side, not one behind
// the other under the lock.
TEST_F(TimeBase, StampsTakenInTurnEnterTheQueueInStampOrder) {
    ASSERT_NE(rt().reserve_sdrv_timestamp, nullptr);
    constexpr int kStamps = 250;
    for (const int takers : {4, 16}) {
        std::mutex lock;
        std::vector<int64_t> queue;
        std::vector<int64_t> late_appends;  // stamps appended before their step began
        std::atomic<int> awaiting{0};
        std::atomic<int> most_awaiting{0};
        std::vector<std::vector<int64_t>> unlocked(2);
        std::vector<std::thread> threads;
        for (int t = 0; t < takers; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < kStamps; ++i) {
                    std::unique_lock<std::mutex> hold(lock);
                    SdrvStampTurn turn{};
                    if (rt().reserve_sdrv_timestamp(&turn) != 1) {
                        hold.unlock();
                        const int now_awaiting = ++awaiting;
                        int most = most_awaiting.load();
                        while (now_awaiting > most && !most_awaiting.compare_exchange_weak(most, now_awaiting)) {
                        }
                        rt().await_sdrv_timestamp_turn(&turn);
                        --awaiting;
                        hold.lock();
                    }
                    if (rt().timer_ticks_to_sdrv_timestamp(platform::perf_counter(), nullptr) < turn.stamp)
                        late_appends.push_back(turn.stamp);
                    queue.push_back(turn.stamp);
                    rt().end_sdrv_timestamp_turn(&turn);
                }
            });
        for (auto& stamps : unlocked)
            threads.emplace_back([&stamps] {
                for (int i = 0; i < kStamps; ++i) stamps.push_back(rt().get_sdrv_timestamp(nullptr, 0));
            });
        for (auto& th : threads) th.join();
        SCOPED_TRACE(takers);
        ASSERT_EQ(queue.size(), size_t(takers * kStamps));
        EXPECT_TRUE(std::adjacent_find(queue.begin(), queue.end(), std::greater_equal<>()) == queue.end());
        EXPECT_TRUE(late_appends.empty()) << late_appends.size() << " appended before their step, first "
                                          << late_appends.front();
        std::vector<int64_t> all = queue;
        for (const auto& stamps : unlocked) {
            EXPECT_TRUE(std::adjacent_find(stamps.begin(), stamps.end(), std::greater_equal<>()) == stamps.end());
            all.insert(all.end(), stamps.begin(), stamps.end());
        }
        std::sort(all.begin(), all.end());
        EXPECT_TRUE(std::adjacent_find(all.begin(), all.end()) == all.end()) << "a stamp was handed out twice";
        EXPECT_GT(most_awaiting.load(), 1);
    }
}

// Returns once thread `tid` of this process sleeps in the kernel in a futex
// wait, that is, once its wait for a turn has begun.
void wait_until_asleep_on_futex(pid_t tid) {
    const std::string task = "/proc/self/task/" + std::to_string(tid);
    for (;;) {
        long call = -1;
        std::istringstream(read_file(task + "/syscall")) >> call;
        const std::string stat = read_file(task + "/stat");
        const size_t name_end = stat.rfind(')');  // the state follows the name
        if (call == SYS_futex && name_end != std::string::npos && name_end + 2 < stat.size() &&
            stat[name_end + 2] == 'S')
            return;
        std::this_thread::yield();
    }
}

// Every sleep of a thread counts one voluntary context switch.
long voluntary_switches(pid_t tid) {
    std::istringstream status(read_file("/proc/self/task/" + std::to_string(tid) + "/status"));
    for (std::string line; std::getline(status, line);)
        if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stol(line.substr(line.find(':') + 1));
    return -1;
}

// The end of a turn wakes the waiter of the next turn, and no other: the
// waiter two turns on sleeps through it rather than wake to find it is not
// its turn and sleep again (one more voluntary context switch). The test
// hangs when the next turn's waiter is not woken.
TEST_F(TimeBase, TheEndOfATurnWakesTheNextTurnsWaiterAlone) {
    ASSERT_NE(rt().reserve_sdrv_timestamp, nullptr);
    SdrvStampTurn first{}, next{}, later{};
    if (rt().reserve_sdrv_timestamp(&first) != 1) rt().await_sdrv_timestamp_turn(&first);
    EXPECT_EQ(rt().reserve_sdrv_timestamp(&next), 0);
    EXPECT_EQ(rt().reserve_sdrv_timestamp(&later), 0);
    // Past their steps, the waiters' one sleep is the wait for their turn.
    while (platform::perf_counter() < later.due_ticks) std::this_thread::yield();
    struct Waiter {
        std::atomic<pid_t> tid{0};
        std::atomic<bool> done{false};
        std::thread thread;
    };
    Waiter waiters[2];
    const SdrvStampTurn* turns[2] = {&next, &later};
    for (int i = 0; i < 2; ++i)
        waiters[i].thread = std::thread([&w = waiters[i], turn = turns[i]] {
            w.tid = gettid();
            rt().await_sdrv_timestamp_turn(turn);
            w.done = true;
        });
    for (Waiter& w : waiters) {
        while (!w.tid.load()) std::this_thread::yield();
        wait_until_asleep_on_futex(w.tid.load());
    }
    const long later_switches = voluntary_switches(waiters[1].tid.load());
    ASSERT_GT(later_switches, 0);
    rt().end_sdrv_timestamp_turn(&first);
    waiters[0].thread.join();
    // A waiter that was woken is runnable until it sleeps again.
    wait_until_asleep_on_futex(waiters[1].tid.load());
    EXPECT_EQ(voluntary_switches(waiters[1].tid.load()), later_switches) << "woken before its turn";
    EXPECT_FALSE(waiters[1].done.load());
    rt().end_sdrv_timestamp_turn(&next);
    waiters[1].thread.join();
    EXPECT_TRUE(waiters[1].done.load());
    rt().end_sdrv_timestamp_turn(&later);
}

// Waiters for a hundred turns at once, the later turns asleep first: each
// end lets the next turn's waiter on, and no waiter passes before its turn,
// however many share a place to sleep. The test hangs when an end wakes a
// waiter of another turn in place of the next one.
TEST_F(TimeBase, EveryOneOfManyWaitersPassesInItsTurn) {
    ASSERT_NE(rt().reserve_sdrv_timestamp, nullptr);
    constexpr int kWaiters = 100;
    SdrvStampTurn first{};
    if (rt().reserve_sdrv_timestamp(&first) != 1) rt().await_sdrv_timestamp_turn(&first);
    std::vector<SdrvStampTurn> turns(kWaiters);
    for (SdrvStampTurn& t : turns) EXPECT_EQ(rt().reserve_sdrv_timestamp(&t), 0);
    while (platform::perf_counter() < turns.back().due_ticks) std::this_thread::yield();
    std::mutex lock;
    std::vector<uint32_t> passed;
    std::vector<std::thread> threads;
    for (int i = kWaiters - 1; i >= 0; --i) {
        std::atomic<pid_t> tid{0};
        threads.emplace_back([&, turn = &turns[size_t(i)]] {
            tid = gettid();
            rt().await_sdrv_timestamp_turn(turn);
            {
                std::lock_guard<std::mutex> hold(lock);
                passed.push_back(turn->turn);
            }
            rt().end_sdrv_timestamp_turn(turn);
        });
        while (!tid.load()) std::this_thread::yield();
        wait_until_asleep_on_futex(tid.load());
    }
    rt().end_sdrv_timestamp_turn(&first);
    for (std::thread& t : threads) t.join();
    ASSERT_EQ(passed.size(), size_t(kWaiters));
    for (int i = 0; i < kWaiters; ++i) EXPECT_EQ(passed[size_t(i)], first.turn + 1 + uint32_t(i));
}

// A reservation is ready only when its step has begun and every earlier
// turn has ended; a plain stamp taken meanwhile lies above every reserved
// one. Without a time base the reserved stamp is 0, and it still waits its
// turn.
TEST_F(TimeBase, AReservationWaitsForItsStepAndForTheTurnsBeforeIt) {
    ASSERT_NE(rt().reserve_sdrv_timestamp, nullptr);
    for (const bool with_base : {true, false}) {
        SCOPED_TRACE(with_base);
        rt().timer_restart(with_base ? 1 : 0, 0);
        SdrvStampTurn first{}, second{};
        if (rt().reserve_sdrv_timestamp(&first) != 1) rt().await_sdrv_timestamp_turn(&first);
        EXPECT_EQ(rt().reserve_sdrv_timestamp(&second), 0) << "ready before the turn before it ended";
        EXPECT_EQ(second.turn, first.turn + 1);
        const int64_t plain = rt().get_sdrv_timestamp(nullptr, 0);
        if (with_base) {
            EXPECT_GT(second.stamp, first.stamp);
            EXPECT_GT(plain, second.stamp);
        } else {
            EXPECT_EQ(first.stamp, 0);
            EXPECT_EQ(second.stamp, 0);
            EXPECT_EQ(plain, 0);
        }
        // The second awaits on another thread until the first ends here.
        std::atomic<bool> second_done{false};
        std::thread waiter([&] {
            rt().await_sdrv_timestamp_turn(&second);
            second_done = true;
        });
        rt().end_sdrv_timestamp_turn(&first);
        waiter.join();
        EXPECT_TRUE(second_done.load());
        EXPECT_GE(platform::perf_counter(), second.due_ticks);
        if (with_base) {
            EXPECT_LE(second.stamp, rt().timer_ticks_to_sdrv_timestamp(platform::perf_counter(), nullptr));
            EXPECT_EQ(rt().timer_ticks_to_sdrv_timestamp(second.due_ticks, nullptr), second.stamp);
        }
        rt().end_sdrv_timestamp_turn(&second);
        SdrvStampTurn third{};
        if (rt().reserve_sdrv_timestamp(&third) != 1) rt().await_sdrv_timestamp_turn(&third);
        EXPECT_EQ(third.turn, second.turn + 1);
        rt().end_sdrv_timestamp_turn(&third);
    }
    rt().timer_restart(1, 0);
}

// A restart begins a new time line: its stamps follow the new base at once,
// though the old line's last stamp lies far above them.
TEST_F(TimeBase, AfterARestartStampsFollowTheNewBaseAtOnce) {
    for (const bool in_turn : {false, true}) {
        SCOPED_TRACE(in_turn);
        int64_t old_line = 0;
        while (old_line < 50) old_line = rt().get_sdrv_timestamp(nullptr, 0);
        rt().timer_restart(1, 0);
        int64_t stamp = 0;
        if (in_turn) {
            SdrvStampTurn turn{};
            EXPECT_EQ(rt().reserve_sdrv_timestamp(&turn), 1);
            stamp = turn.stamp;
            rt().end_sdrv_timestamp_turn(&turn);
        } else {
            stamp = rt().get_sdrv_timestamp(nullptr, 0);
        }
        const int64_t now = rt().timer_ticks_to_sdrv_timestamp(platform::perf_counter(), nullptr);
        EXPECT_LT(stamp, old_line);
        EXPECT_LE(stamp, now);
        EXPECT_GE(stamp, 0);
    }
}

TEST_F(TimeBase, WithoutBaseEveryRealStampIsZero) {
    rt().timer_restart(0, 0);
    EXPECT_EQ(base(), 0);
    EXPECT_EQ(rt().get_sdrv_timestamp(nullptr, 0), 0);
    EXPECT_EQ(rt().get_sdrv_timestamp(nullptr, 17), 0);
    rt().timer_restart(1, 0);
    EXPECT_NE(base(), 0);
}

TEST_F(TimeBase, SimulatedLineStepsBy100AndRestartsWhereTold) {
    struct Case {
        int mode;
        int64_t expected;
    };
    for (const Case c : {Case{1, 200}, Case{16, 300}, Case{-1, 400}, Case{1, 500}}) {
        int64_t out = 0;
        rt().get_sdrv_timestamp(&out, c.mode);
        EXPECT_EQ(out, c.expected) << "mode " << c.mode;
    }
    const int64_t kept = base();
    rt().timer_restart(0, 12345);
    EXPECT_EQ(base(), kept);
    EXPECT_EQ(rt().get_sdrv_timestamp(nullptr, 1), 12345);
    EXPECT_EQ(rt().get_sdrv_timestamp(nullptr, 1), 12445);
    rt().timer_restart(1, 0);
    EXPECT_EQ(rt().get_sdrv_timestamp(nullptr, 1), 200);
}

// A year of uptime in counter ticks times 10,000 does not fit 64 bits; the
// conversions must still be exact.
TEST_F(TimeBase, ConversionsStayExactOverAYear) {
    const int64_t year_stamps = int64_t(365) * 24 * 3600 * SDRV_TICKS_PER_SECOND;
    const int64_t year_ticks = int64_t(365) * 24 * 3600 * freq_;
    int64_t out = 0;
    rt().timer_ticks_to_sdrv_timestamp(base() + year_ticks, &out);
    EXPECT_EQ(out, year_stamps);
    rt().timer_sdrv_timestamp_to_ticks(year_stamps, &out, 0);
    EXPECT_EQ(out, year_ticks);
    rt().timer_sdrv_timestamp_to_ticks(year_stamps, &out, 1);
    EXPECT_EQ(out, year_ticks + base());
    rt().timer_ms_to_ticks(0xFFFFFFFFu, &out);
    EXPECT_EQ(out, platform::mul_div(0xFFFFFFFFll, freq_, 1000));
    int64_t ms = 0;
    const int64_t before = platform::mul_div(platform::perf_counter(), 1000, freq_);
    EXPECT_EQ(rt().get_time_ms(&ms), ms);
    EXPECT_GE(ms, before);
}

class ScanPoint : public TimeBase {
protected:
    ScanpointTimer timer_{};
    volatile int run_ = 1;
};

TEST_F(ScanPoint, IntervalZeroNeverWaitsOrAdvances) {
    timer_.interval_ms = 0;
    const int64_t due = platform::perf_counter() - freq_;
    timer_.due_ticks = due;
    EXPECT_EQ(rt().check_to_wait_for_next_scanpoint(&timer_, &run_), 1);
    EXPECT_EQ(timer_.due_ticks, due);
}

TEST_F(ScanPoint, LateScanPointAdvancesByExactlyOneInterval) {
    timer_.interval_ms = 20;
    const int64_t late = platform::perf_counter() - 5 * rt().timer_ms_to_ticks(20, nullptr);
    timer_.due_ticks = late;
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(rt().check_to_wait_for_next_scanpoint(&timer_, &run_), 1);
        EXPECT_EQ(timer_.due_ticks, late + i * rt().timer_ms_to_ticks(20, nullptr));
    }
}

TEST_F(ScanPoint, ReturnsNoEarlierThanTheDueTime) {
    timer_.interval_ms = 10;
    const int64_t due = platform::perf_counter() + rt().timer_ms_to_ticks(30, nullptr);
    timer_.due_ticks = due;
    EXPECT_EQ(rt().check_to_wait_for_next_scanpoint(&timer_, &run_), 1);
    EXPECT_GE(platform::perf_counter(), due);
    EXPECT_EQ(timer_.due_ticks, due + rt().timer_ms_to_ticks(10, nullptr));
}

// Only the coarse 55 ms sleeps of a long wait look at the run state; a
// short wait (below 110 ms) always runs to its due time.
TEST_F(ScanPoint, RunStateEndsOnlyALongWaitAndThenKeepsTheDueTime) {
    struct Case {
        int64_t ahead_ms;
        int expected;
    };
    for (const Case c : {Case{60000, 0}, Case{30, 1}}) {
        timer_.interval_ms = 100;
        const int64_t due = platform::perf_counter() + rt().timer_ms_to_ticks(uint32_t(c.ahead_ms), nullptr);
        timer_.due_ticks = due;
        run_ = 0;
        EXPECT_EQ(rt().check_to_wait_for_next_scanpoint(&timer_, &run_), c.expected) << c.ahead_ms;
        if (c.expected == 0) {
            EXPECT_EQ(timer_.due_ticks, due);
            EXPECT_LT(platform::perf_counter(), due);
        } else {
            EXPECT_GE(platform::perf_counter(), due);
            EXPECT_EQ(timer_.due_ticks, due + rt().timer_ms_to_ticks(100, nullptr));
        }
    }
    EXPECT_EQ(rt().check_to_wait_for_next_scanpoint(nullptr, &run_), 0);
}

// A wait below 110 ms is one sleep of ms - 10; a longer one sleeps 55 ms
// (n - 1) times for n = ms / 55; an absolute sleep and a short spin on the
// counter do the rest.
TEST_F(ScanPoint, SleepsCoarselyThenSpinsToTheDueTime) {
    struct Case {
        uint32_t ahead_ms;
        // ms loses one to truncation, more when this thread is preempted
        std::vector<int64_t> sleeps_low, sleeps_high;
    };
    const Case cases[] = {
        {30, {10}, {20}},
        {100, {80}, {90}},
        {300, {55, 55, 55, 55}, {55, 55, 55, 55}},
    };
    size_t absolute_sleeps = 0;  // a coarse sleep late past the margin leaves none
    for (const Case& c : cases) {
        std::vector<int64_t> sleeps;
        timer_.interval_ms = 10;
        const int64_t due = platform::perf_counter() + rt().timer_ms_to_ticks(c.ahead_ms, nullptr);
        timer_.due_ticks = due;
        std::vector<int64_t> wakeups;
        t_sleeps = &sleeps;
        t_wakeups = &wakeups;
        const int result = rt().check_to_wait_for_next_scanpoint(&timer_, &run_);
        t_sleeps = nullptr;
        t_wakeups = nullptr;
        EXPECT_EQ(result, 1) << c.ahead_ms;
        // The rest is one absolute sleep to just short of the due time, not a
        // spin of the whole stretch.
        ASSERT_LE(wakeups.size(), 1u) << c.ahead_ms;
        absolute_sleeps += wakeups.size();
        if (!wakeups.empty()) {
            EXPECT_LE(wakeups[0], due) << c.ahead_ms;
            EXPECT_GE(wakeups[0], due - rt().timer_ms_to_ticks(1, nullptr)) << c.ahead_ms;
        }
        EXPECT_GE(platform::perf_counter(), due) << c.ahead_ms;
        EXPECT_EQ(timer_.due_ticks, due + rt().timer_ms_to_ticks(10, nullptr)) << c.ahead_ms;
        ASSERT_EQ(sleeps.size(), c.sleeps_low.size()) << c.ahead_ms;
        for (size_t i = 0; i < sleeps.size(); ++i) {
            EXPECT_GE(sleeps[i], c.sleeps_low[i]) << c.ahead_ms;
            EXPECT_LE(sleeps[i], c.sleeps_high[i]) << c.ahead_ms;
        }
    }
    EXPECT_GE(absolute_sleeps, 1u);
}

// A stop request that arrives during the second coarse sleep ends the wait
// right after that sleep.
TEST_F(ScanPoint, StopDuringALongWaitEndsAfterTheCurrentSleep) {
    std::vector<int64_t> sleeps;
    timer_.interval_ms = 10;
    const int64_t due = platform::perf_counter() + rt().timer_ms_to_ticks(60000, nullptr);
    timer_.due_ticks = due;
    run_ = 1;
    t_sleeps = &sleeps;
    t_stop_run_state = &run_;
    t_stop_after = 2;
    const int result = rt().check_to_wait_for_next_scanpoint(&timer_, &run_);
    t_sleeps = nullptr;
    t_stop_run_state = nullptr;
    EXPECT_EQ(result, 0);
    EXPECT_EQ(sleeps, (std::vector<int64_t>{55, 55}));
    EXPECT_EQ(timer_.due_ticks, due);
}

}  // namespace
