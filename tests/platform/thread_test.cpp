#include "platform/thread.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform/clock.h"
#include "platform/sync.h"

TEST(Thread, CooperativeStopEndsAPollingLoop) {
    platform::Thread t;
    platform::Event started(true, false);
    std::atomic<int> rounds{0};
    ASSERT_TRUE(t.start(
        [&](const platform::StopFlag& stop) {
            // Signalled from inside the loop, so the stop cannot come
            // before the first round.
            while (!stop.requested()) {
                ++rounds;
                started.set();
                platform::sleep_ms(1);
            }
        },
        platform::ThreadPriority::time_critical));
    ASSERT_TRUE(started.wait(5000));
    EXPECT_TRUE(t.running());
    t.request_stop();
    EXPECT_TRUE(t.join(5000));
    EXPECT_FALSE(t.running());
    EXPECT_GT(rounds.load(), 0);
}

TEST(Thread, JoinTimesOutOnAThreadThatIgnoresTheStopAndKeepsItsState) {
    platform::Event release(true, false);
    {
        platform::Thread t;
        ASSERT_TRUE(t.start([&](const platform::StopFlag&) { release.wait(); }));
        t.request_stop();
        EXPECT_FALSE(t.join(20));
        EXPECT_TRUE(t.running());
        release.set();
        EXPECT_TRUE(t.join(5000));
    }
}

TEST(Thread, CannotStartTwiceWhileRunning) {
    platform::Thread t;
    platform::Event release(true, false);
    ASSERT_TRUE(t.start([&](const platform::StopFlag&) { release.wait(); }));
    EXPECT_FALSE(t.start([](const platform::StopFlag&) {}));
    release.set();
    EXPECT_TRUE(t.join(5000));
}

namespace {
int thread_nice() { return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid))); }
}  // namespace

// A scope raises the thread and gives it back exactly what it had, also a
// priority below normal, on every way out of the scope.
TEST(Thread, ScopedPriorityGivesBackThePriorityTheThreadHad) {
    int before = 0, inside = 0, after = 0;
    std::thread t([&] {  // a thread of its own: the test's keeps its priority
        ASSERT_EQ(setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), thread_nice() + 4), 0);
        before = thread_nice();
        {
            platform::ScopedThreadPriority raised(platform::ThreadPriority::time_critical);
            inside = thread_nice();
        }
        after = thread_nice();
    });
    t.join();
    EXPECT_LE(inside, before);  // raised where the system allows it
    EXPECT_EQ(after, before);
}
