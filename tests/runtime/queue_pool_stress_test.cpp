// The queue and the pools from 16 threads at once. Each test asserts counts,
// order and lifetimes, so a lost or doubled packet, an element handed out
// while still referenced, or a packet freed too early fails it; under
// ThreadSanitizer the same runs check the memory ordering.
#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "runtime_test_support.h"

namespace {

constexpr int kThreads = 16;
constexpr int kPayload = 24;

using QueueStress = QueueTest;

struct Stamp {
    int32_t producer;
    int32_t seq;
};

// The whole payload repeats the stamp: an element that was taken again
// while the consumer still held it would show another stamp somewhere.
void stamp(uint8_t* p, Stamp s) {
    p[0] = uint8_t(32 + s.producer);
    for (int off = 0; off + int(sizeof s) <= kPayload; off += int(sizeof s))
        std::memcpy(p + SB_PACKET_HEADER_SIZE + off, &s, sizeof s);
}

bool intact(const uint8_t* p, Stamp& out) {
    std::memcpy(&out, p + SB_PACKET_HEADER_SIZE, sizeof out);
    if (p[0] != uint8_t(32 + out.producer)) return false;
    for (int off = 0; off + int(sizeof out) <= kPayload; off += int(sizeof out))
        if (std::memcmp(p + SB_PACKET_HEADER_SIZE + off, &out, sizeof out) != 0) return false;
    return true;
}

// 16 producers on small pools of their own (so they run out and retry) and
// the main program's internal packets on one of them, one consumer, and a
// thread waiting for the queue to drain in between: every packet arrives
// once, intact, in its producer's order; the waiting count ends at 0; and
// every pool element is back once the producers let go and the head moved.
TEST_F(QueueStress, SixteenProducersOneConsumerKeepCountsOrderAndLifetimes) {
    constexpr int kPackets = 1500;
    std::vector<XmemPool*> pools;
    for (int t = 0; t < kThreads; ++t) pools.push_back(rt().xmem_pool_create_intern(6, SB_PACKET_HEADER_SIZE + kPayload));
    std::atomic<int> finished{0};
    std::vector<std::thread> producers;
    for (int t = 0; t < kThreads; ++t) {
        producers.emplace_back([&, t] {
            for (int i = 0; i < kPackets; ++i) {
                if (t == 0 && i % 3 == 0) {
                    const Stamp s{kThreads, i};
                    rt().send_ip_packet(IP_TIMER_EXPIRED, SB_MAIN_PROGRAM_CHANNEL, sizeof s, &s);
                }
                SbNode* node;
                while (!(node = rt().sb_make_new_intern(pools[size_t(t)], 0))) std::this_thread::yield();
                stamp(static_cast<uint8_t*>(node->packet), Stamp{t, i});
                rt().sb_append(node);
                rt().sb_unused(node, SB_HOLD_PRODUCER);
            }
            finished++;
        });
    }
    std::atomic<bool> consumed{false};
    std::atomic<int> drains{0};
    std::thread drainer([&] {
        while (!consumed.load()) {
            rt().sb_wait_until_empty();
            drains++;
            std::this_thread::yield();
        }
    });
    const int internal = (kPackets + 2) / 3;
    const int total = kThreads * kPackets + internal;
    std::vector<int> next(kThreads + 1, 0);
    int damaged = 0, disorder = 0;
    for (int n = 0; n < total; ++n) {
        void* p = rt().sb_get_next_top();
        ASSERT_NE(p, nullptr);
        const auto* b = static_cast<const uint8_t*>(p);
        Stamp s{};
        if (b[0] == SB_INTERNAL_MARKER) {
            EXPECT_EQ(b[3], IP_TIMER_EXPIRED);
            std::memcpy(&s, b + SB_PACKET_HEADER_SIZE, sizeof s);
            if (s.producer != kThreads) ++damaged;
        } else if (!intact(b, s) || s.producer < 0 || s.producer >= kThreads) {
            ++damaged;
            s.producer = kThreads;
        }
        if (s.seq != next[size_t(s.producer)]) ++disorder;
        next[size_t(s.producer)] = s.seq + (s.producer == kThreads ? 3 : 1);
        rt().xfree_intern(&p);
        rt().sb_packet_processed();
    }
    for (auto& th : producers) th.join();
    consumed = true;
    drainer.join();
    EXPECT_EQ(finished.load(), kThreads);
    EXPECT_EQ(damaged, 0);
    EXPECT_EQ(disorder, 0);
    EXPECT_EQ(rt().sb_waiting_packets(), 0);
    rt().sb_wait_until_empty();
    EXPECT_GE(drains.load(), 1);
    // Only the head's packet is still held, by the queue.
    int held = 0;
    for (XmemPool* pool : pools) held += pool->used;
    EXPECT_LE(held, 1);
    rt().send_ip_packet(19, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
    void* last = rt().sb_get_next_top();
    rt().xfree_intern(&last);
    rt().sb_packet_processed();
    for (XmemPool* pool : pools) {
        EXPECT_EQ(pool->used, 0);
        rt().xmem_pool_destroy_intern(&pool);
    }
}

// 16 threads share one pool, each taking, linking (a second holder that
// releases on another thread) and releasing elements: no element is ever
// owned twice, a linked element is not handed out again before its last
// release, and afterwards the pool hands out exactly its count again.
TEST(PoolStress, SixteenThreadsShareOnePoolAndEveryElementComesBack) {
    constexpr int kElements = 24;
    constexpr int kRounds = 6000;
    XmemPool* pool = rt().xmem_pool_create_intern(kElements, 16);
    std::vector<void*> fresh;
    while (void* e = rt().xmem_pool_malloc_intern(pool)) fresh.push_back(std::memset(e, 0, 16));
    for (void* e : fresh) rt().xfree_intern(&e);
    constexpr int kLinked = -1;
    std::atomic<int> clashes{0};
    // Links handed from each thread to the next, released there; the
    // element must still be marked as linked when its last holder lets go.
    std::vector<std::atomic<void*>> handed(kThreads);
    for (auto& h : handed) h = nullptr;
    const auto release_link = [&](void* link) {
        int expected = kLinked;
        if (!static_cast<std::atomic<int>*>(link)->compare_exchange_strong(expected, 0)) clashes++;
        rt().xfree_intern(&link);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                void* e = rt().xmem_pool_malloc_intern(pool);
                if (!e) {
                    if (void* mine = handed[size_t(t)].exchange(nullptr)) release_link(mine);
                    std::this_thread::yield();
                    continue;
                }
                auto* owner = static_cast<std::atomic<int>*>(e);
                int expected = 0;
                if (!owner->compare_exchange_strong(expected, t + 1)) clashes++;
                if (i % 4 == 0) {
                    // Another holder keeps it; the element must stay off the
                    // free stack until that holder lets go.
                    void* link = rt().xlink_intern(e);
                    owner->store(kLinked);
                    rt().xmem_pool_free_intern(pool, &e);
                    if (void* old = handed[size_t((t + 1) % kThreads)].exchange(link)) release_link(old);
                } else {
                    owner->store(0);
                    rt().xmem_pool_free_intern(pool, &e);
                }
                if (void* mine = handed[size_t(t)].exchange(nullptr)) release_link(mine);
            }
        });
    }
    for (auto& th : threads) th.join();
    for (auto& h : handed)
        if (void* left = h.exchange(nullptr)) release_link(left);
    EXPECT_EQ(clashes.load(), 0);
    EXPECT_EQ(pool->used, 0);
    std::vector<void*> all;
    while (void* e = rt().xmem_pool_malloc_intern(pool)) {
        all.push_back(e);
        if (all.size() > size_t(kElements)) break;
    }
    EXPECT_EQ(all.size(), size_t(kElements));
    for (void* e : all) rt().xfree_intern(&e);
    EXPECT_EQ(pool->used, 0);
    rt().xmem_pool_destroy_intern(&pool);
}

// The pool is destroyed while 16 threads still hold its elements and let go
// of them at the same moment: each element stays its holder's memory until
// released (a pool freed early shows as a changed fill, or under the
// sanitizers as a use after free), and the pool goes exactly once with the
// last of them (twice would be a double free, never a leak).
TEST(PoolStress, DestroyedWhileSixteenThreadsStillReleaseGoesOnceWithTheLast) {
    constexpr int kPerThread = 8;
    constexpr int kSize = 48;
    for (int round = 0; round < 20; ++round) {
        XmemPool* pool = rt().xmem_pool_create_intern(kThreads * kPerThread, kSize);
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        std::atomic<int> damaged{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                void* mine[kPerThread];
                for (void*& e : mine) e = std::memset(rt().xmem_pool_malloc_intern(pool), t + 1, kSize);
                ready++;
                while (!go.load()) std::this_thread::yield();
                for (void*& e : mine) {
                    const auto* b = static_cast<const uint8_t*>(e);
                    for (int i = 0; i < kSize; ++i)
                        if (b[i] != uint8_t(t + 1)) damaged++;
                    rt().xfree_intern(&e);
                }
            });
        }
        while (ready.load() < kThreads) std::this_thread::yield();
        EXPECT_EQ(pool->used, kThreads * kPerThread);
        go = true;
        XmemPool* holder = pool;
        rt().xmem_pool_destroy_intern(&holder);
        EXPECT_EQ(holder, nullptr);
        for (auto& th : threads) th.join();
        EXPECT_EQ(damaged.load(), 0);
    }
}

// The thread that created a pool keeps taking and releasing its elements
// while 15 other threads start on the same pool: across the moment the pool
// stops being its creator's alone, no element is held by two threads, and
// every element comes back.
TEST(PoolStress, CreatorKeepsWorkingWhileOtherThreadsJoinIn) {
    constexpr int kElements = 8;
    constexpr int kRounds = 3000;
    for (int round = 0; round < 30; ++round) {
        std::atomic<XmemPool*> shared_pool{nullptr};
        std::atomic<int> clashes{0};
        const auto use = [&](XmemPool* pool, int id) {
            void* e = rt().xmem_pool_malloc_intern(pool);
            if (!e) return;
            auto* owner = static_cast<std::atomic<int>*>(e);
            int expected = 0;
            if (!owner->compare_exchange_strong(expected, id)) clashes++;
            owner->store(0);
            rt().xmem_pool_free_intern(pool, &e);
        };
        std::thread creator([&] {
            XmemPool* pool = rt().xmem_pool_create_intern(kElements, 16);
            std::vector<void*> all;
            while (void* e = rt().xmem_pool_malloc_intern(pool)) all.push_back(std::memset(e, 0, 16));
            for (void* e : all) rt().xfree_intern(&e);
            for (int i = 0; i < kRounds; ++i) {
                if (i == kRounds / 10) shared_pool = pool;
                use(pool, 1);
            }
        });
        std::vector<std::thread> others;
        for (int t = 1; t < kThreads; ++t) {
            others.emplace_back([&, t] {
                XmemPool* pool;
                while (!(pool = shared_pool.load())) std::this_thread::yield();
                for (int i = 0; i < kRounds / 10; ++i) use(pool, t + 1);
            });
        }
        creator.join();
        for (auto& th : others) th.join();
        XmemPool* pool = shared_pool.load();
        EXPECT_EQ(clashes.load(), 0);
        EXPECT_EQ(pool->used, 0);
        std::vector<void*> all;
        while (void* e = rt().xmem_pool_malloc_intern(pool)) all.push_back(e);
        EXPECT_EQ(all.size(), size_t(kElements));
        for (void* e : all) rt().xfree_intern(&e);
        rt().xmem_pool_destroy_intern(&pool);
    }
}

}  // namespace
