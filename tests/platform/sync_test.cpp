#include "platform/sync.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/clock.h"

using platform::Event;
using platform::Semaphore;

namespace {
int64_t elapsed_ms(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}
}  // namespace

TEST(Event, WaitWithTimeoutReturnsFalseAfterTheTimeout) {
    Event ev(true, false);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_FALSE(ev.wait(50));
    int64_t ms = elapsed_ms(t0);
    EXPECT_GE(ms, 50);
    EXPECT_LT(ms, 5000) << "a timed wait must not hang";
}

TEST(Event, ManualResetStaysSetForEveryWaiterUntilReset) {
    Event ev(true, false);
    ev.set();
    EXPECT_TRUE(ev.wait(0));
    EXPECT_TRUE(ev.wait(0));
    ev.reset();
    EXPECT_FALSE(ev.wait(0));
}

TEST(Event, AutoResetReleasesExactlyOneWait) {
    Event ev(false, true);
    EXPECT_TRUE(ev.wait(0));
    EXPECT_FALSE(ev.wait(0));
}

TEST(Event, SetFromAnotherThreadWakesAnInfiniteWait) {
    Event ready(true, false), go(false, false);
    std::atomic<bool> woke{false};
    std::thread t([&] {
        ready.set();
        go.wait();
        woke = true;
    });
    ready.wait();
    go.set();
    t.join();
    EXPECT_TRUE(woke);
}

TEST(Semaphore, CountsUpToItsMaximum) {
    Semaphore s(0, 2);
    EXPECT_FALSE(s.wait(0));
    EXPECT_TRUE(s.release());
    EXPECT_TRUE(s.release());
    EXPECT_FALSE(s.release()) << "release past the maximum must be refused";
    EXPECT_EQ(s.count(), 2);
    EXPECT_TRUE(s.wait(0));
    EXPECT_TRUE(s.wait(0));
    EXPECT_FALSE(s.wait(10));
}

TEST(CriticalSection, IsReentrant) {
    platform::CriticalSection cs;
    cs.enter();
    EXPECT_TRUE(cs.try_enter());
    cs.leave();
    cs.leave();
    std::atomic<bool> got{false};
    std::thread([&] {
        got = cs.try_enter();
        if (got) cs.leave();
    }).join();
    EXPECT_TRUE(got) << "two leaves must release two enters";
}

TEST(Clock, MulDivDoesNotOverflowWithinYearsOfUptime) {
    int64_t year_ns = int64_t(365) * 24 * 3600 * 1000000000LL;
    // counter * 10000 / frequency: overflows 64 bits after about 10 days.
    EXPECT_EQ(platform::mul_div(year_ns, 10000, 1000000000), int64_t(365) * 24 * 3600 * 10000);
    EXPECT_EQ(platform::mul_div(7, 3, 0), 0);
    EXPECT_GT(platform::perf_frequency(), 10000);
    int64_t a = platform::perf_counter();
    int64_t b = platform::perf_counter();
    EXPECT_GE(b, a);
}
