#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "runtime_test_support.h"

namespace {

using PacketQueue = QueueTest;

std::vector<uint8_t> bytes_of(void* packet, size_t n) {
    auto* p = static_cast<uint8_t*>(packet);
    return std::vector<uint8_t>(p, p + n);
}

// Queues `count` packets of `pool`, which then has none left.
void queue_all_of(XmemPool* pool, int count) {
    for (int i = 0; i < count; ++i) {
        SbNode* node = rt().sb_make_new_intern(pool, 0);
        ASSERT_NE(node, nullptr);
        rt().sb_append(node);
        rt().sb_unused(node, SB_HOLD_PRODUCER);
    }
    ASSERT_EQ(rt().sb_make_new_intern(pool, 0), nullptr);
}

void consume_one() {
    void* p = rt().sb_get_next_top();
    rt().xfree_intern(&p);
    rt().sb_packet_processed();
}

// Returns once thread `tid` of this process sleeps in the kernel, that is,
// once its wait has begun.
void wait_until_asleep(pid_t tid) {
    const std::string stat = "/proc/self/task/" + std::to_string(tid) + "/stat";
    for (;;) {
        const std::string s = read_file(stat);
        const size_t name_end = s.rfind(')');  // the state follows the name
        if (name_end != std::string::npos && name_end + 2 < s.size() && s[name_end + 2] == 'S') return;
        std::this_thread::yield();
    }
}

TEST_F(PacketQueue, InternalPacketHasTheDocumentedBytes) {
    const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    rt().send_ip_packet(IP_TIMER_EXPIRED, SB_MAIN_PROGRAM_CHANNEL, 8, payload);
    EXPECT_EQ(rt().sb_waiting_packets(), 1);
    void* p = rt().sb_get_next_top();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rt().x_msize_intern(p), 17u);
    EXPECT_EQ(bytes_of(p, 17),
              (std::vector<uint8_t>{0x7F, 0x08, 0x00, 0x1A, 0x7F, 0x00, 0x00, 0x00, 0x00, 1, 2, 3, 4, 5, 6, 7, 8}));
    rt().xfree_intern(&p);
    rt().sb_packet_processed();
}

TEST_F(PacketQueue, HeaderWordIsSignExtendedForHighSub) {
    rt().send_ip_packet(3, 0x80, 0, nullptr);
    void* p = rt().sb_get_next_top();
    EXPECT_EQ(bytes_of(p, 9), (std::vector<uint8_t>{0x7F, 0, 0, 3, 0x80, 0xFF, 0xFF, 0xFF, 0xFF}));
    rt().xfree_intern(&p);
}

TEST_F(PacketQueue, LargestInternalPayloadIsQueued) {
    std::vector<uint8_t> payload(SB_MAX_IP_PAYLOAD, 0xAB);
    rt().send_ip_packet(IP_SCAN_STRUC, 40, unsigned(payload.size()), payload.data());
    void* p = rt().sb_get_next_top();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(rt().x_msize_intern(p), 0xFFFFu);
    auto* b = static_cast<uint8_t*>(p);
    EXPECT_EQ(b[1] | (b[2] << 8), SB_MAX_IP_PAYLOAD);
    EXPECT_EQ(b[0xFFFF - 1], 0xAB);
    rt().xfree_intern(&p);
}

// sb_queue_drained asks, without waiting, what sb_wait_until_empty waits for.
TEST_F(PacketQueue, WaitUntilEmptyReturnsOnlyAfterTheLastPacketIsProcessed) {
    EXPECT_EQ(rt().sb_waiting_packets(), 0);
    EXPECT_EQ(rt().sb_queue_drained(), 1);
    rt().sb_wait_until_empty();  // nothing queued: at once
    for (int i = 0; i < 3; ++i) rt().send_ip_packet(19, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
    EXPECT_EQ(rt().sb_queue_drained(), 0);
    std::atomic<bool> drained{false};
    std::thread waiter([&] {
        rt().sb_wait_until_empty();
        drained = true;
    });
    for (int i = 0; i < 2; ++i) consume_one();
    EXPECT_EQ(rt().sb_queue_drained(), 0);
    void* last = rt().sb_get_next_top();
    EXPECT_EQ(rt().sb_waiting_packets(), 0);
    EXPECT_EQ(rt().sb_queue_drained(), 0);  // taken, not yet processed
    EXPECT_FALSE(drained.load());
    rt().xfree_intern(&last);
    rt().sb_packet_processed();
    waiter.join();
    EXPECT_TRUE(drained.load());
    EXPECT_EQ(rt().sb_queue_drained(), 1);
    rt().sb_deinit();
    EXPECT_EQ(rt().sb_queue_drained(), 0);  // no queue: nothing is drained into it
    ASSERT_EQ(rt().sb_init(), 1);
    EXPECT_EQ(rt().sb_queue_drained(), 1);
}

// The head keeps the newest packet alive after the consumer dropped its
// reference; the next take releases it once the producer let go too.
TEST_F(PacketQueue, HeadPacketLivesUntilTheNextTakeAndTheProducerLetsGo) {
    XmemPool* pool = rt().xmem_pool_create_intern(2, 16);
    SbNode* node = rt().sb_make_new_intern(pool, 0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->holder_bits, SB_HOLD_PRODUCER);
    rt().sb_append(node);
    void* p = rt().sb_get_next_top();
    EXPECT_EQ(p, node->packet);
    EXPECT_EQ(refcount_of(p), 2);
    rt().xfree_intern(&p);
    rt().sb_packet_processed();
    EXPECT_EQ(pool->used, 1);
    rt().send_ip_packet(19, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
    consume_one();
    EXPECT_EQ(pool->used, 1);  // the producer still holds its node
    rt().sb_unused(node, SB_HOLD_PRODUCER);
    EXPECT_EQ(pool->used, 0);
    rt().xmem_pool_destroy_intern(&pool);
}

TEST_F(PacketQueue, NodeAppendedTwiceIsQueuedOnce) {
    SbNode* node = rt().sb_make_new_intern(nullptr, SB_PACKET_HEADER_SIZE);
    ASSERT_NE(node, nullptr);
    rt().sb_append(node);
    rt().sb_append(node);
    EXPECT_EQ(rt().sb_waiting_packets(), 1);
    rt().send_ip_packet(19, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
    void* first = rt().sb_get_next_top();
    EXPECT_EQ(first, node->packet);
    rt().xfree_intern(&first);
    void* second = rt().sb_get_next_top();
    EXPECT_EQ(static_cast<uint8_t*>(second)[0], SB_INTERNAL_MARKER);
    rt().xfree_intern(&second);
    rt().sb_packet_processed();
    EXPECT_EQ(rt().sb_waiting_packets(), 0);
    rt().sb_unused(node, SB_HOLD_PRODUCER);
}

TEST_F(PacketQueue, NodeFromExhaustedPacketPoolIsRefusedAndNodesStayAvailable) {
    XmemPool* pool = rt().xmem_pool_create_intern(0, 16);
    EXPECT_EQ(rt().sb_make_new_intern(pool, 0), nullptr);
    // The sentinel holds one of the 2000 nodes.
    std::vector<SbNode*> nodes;
    while (SbNode* n = rt().sb_make_new_intern(nullptr, 0)) {
        EXPECT_EQ(n->packet, nullptr);
        nodes.push_back(n);
        if (nodes.size() > SB_NODE_COUNT) break;
    }
    EXPECT_EQ(nodes.size(), size_t(SB_NODE_COUNT - 1));
    for (SbNode* n : nodes) rt().sb_unused(n, SB_HOLD_PRODUCER);
    EXPECT_EQ(rt().sb_make_new_intern(nullptr, -5), nullptr);
    rt().xmem_pool_destroy_intern(&pool);
}

TEST_F(PacketQueue, SendWaitsForAFreeNodeInsteadOfUsingNone) {
    std::vector<SbNode*> nodes;
    while (SbNode* n = rt().sb_make_new_intern(nullptr, 0)) nodes.push_back(n);
    const uint8_t payload[2] = {0x12, 0x34};
    std::thread sender([&] { rt().send_ip_packet(IP_RENEW_POOL, 45, 2, payload); });
    rt().sb_unused(nodes.back(), SB_HOLD_PRODUCER);
    nodes.pop_back();
    void* p = rt().sb_get_next_top();
    sender.join();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(bytes_of(p, 11), (std::vector<uint8_t>{0x7F, 2, 0, IP_RENEW_POOL, 45, 0, 0, 0, 0, 0x12, 0x34}));
    rt().xfree_intern(&p);
    for (SbNode* n : nodes) rt().sb_unused(n, SB_HOLD_PRODUCER);
}

// The consumer frees nodes only by taking packets: a packet it sends itself
// while every node is in use must not wait for one.
TEST_F(PacketQueue, ConsumerSendingWithEveryNodeInUseDoesNotWait) {
    rt().send_ip_packet(19, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
    consume_one();  // this thread is now the consumer
    std::vector<SbNode*> nodes;
    while (SbNode* n = rt().sb_make_new_intern(nullptr, 0)) nodes.push_back(n);
    const uint8_t payload[1] = {0x5C};
    rt().send_ip_packet(IP_TRIGGER_INDEX, SB_MAIN_PROGRAM_CHANNEL, 1, payload);
    EXPECT_EQ(rt().sb_waiting_packets(), 1);
    void* p = rt().sb_get_next_top();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(bytes_of(p, 10), (std::vector<uint8_t>{0x7F, 1, 0, IP_TRIGGER_INDEX, 0x7F, 0, 0, 0, 0, 0x5C}));
    rt().xfree_intern(&p);
    rt().sb_packet_processed();
    for (SbNode* n : nodes) rt().sb_unused(n, SB_HOLD_PRODUCER);
}

// Whatever the consumer let go is back in its pool once the queue has
// drained: every node but the head, and every pool packet but the head's.
TEST_F(PacketQueue, ADrainedQueueHoldsBackNoNodeAndNoPacket) {
    XmemPool* pool = rt().xmem_pool_create_intern(700, 16);
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 1500; ++i) {
            // Two of three from the pool, the rest heap packets.
            SbNode* node = rt().sb_make_new_intern(i % 3 ? pool : nullptr, SB_PACKET_HEADER_SIZE);
            ASSERT_NE(node, nullptr) << "round " << round << ", packet " << i;
            rt().sb_append(node);
            rt().sb_unused(node, SB_HOLD_PRODUCER);
            if (i % 7 == 0) {  // the consumer keeps up only in part
                for (int k = 0; k < 5 && rt().sb_waiting_packets() > 0; ++k) consume_one();
            }
        }
        while (rt().sb_waiting_packets() > 0) consume_one();
        EXPECT_EQ(pool->used, 1) << "only the head's packet is still out";
        std::vector<SbNode*> nodes;
        while (SbNode* n = rt().sb_make_new_intern(nullptr, 0)) nodes.push_back(n);
        EXPECT_EQ(nodes.size(), size_t(SB_NODE_COUNT - 1));
        for (SbNode* n : nodes) rt().sb_unused(n, SB_HOLD_PRODUCER);
    }
    rt().xmem_pool_destroy_intern(&pool);
}

// Several producers, one consumer: nothing lost, each producer's packets in
// the order it appended them.
TEST_F(PacketQueue, ManyProducersOneConsumerKeepEachProducersOrder) {
    constexpr int kProducers = 4;
    constexpr int kPackets = 3000;
    std::vector<std::thread> producers;
    for (int t = 0; t < kProducers; ++t) {
        producers.emplace_back([t] {
            XmemPool* pool = rt().xmem_pool_create_intern(64, 16);
            for (int i = 0; i < kPackets; ++i) {
                SbNode* node;
                while (!(node = rt().sb_make_new_intern(pool, 0))) std::this_thread::yield();
                auto* p = static_cast<uint8_t*>(node->packet);
                p[0] = uint8_t(32 + t);
                std::memcpy(p + SB_PACKET_HEADER_SIZE, &i, 4);
                rt().sb_append(node);
                rt().sb_unused(node, SB_HOLD_PRODUCER);
            }
            // The consumer may still hold the last element: destroy waits for it.
            rt().xmem_pool_destroy_intern(&pool);
        });
    }
    std::vector<int> next(kProducers, 0);
    int disorder = 0;
    for (int n = 0; n < kProducers * kPackets; ++n) {
        void* p = rt().sb_get_next_top();
        ASSERT_NE(p, nullptr);
        auto* b = static_cast<uint8_t*>(p);
        int seq;
        std::memcpy(&seq, b + SB_PACKET_HEADER_SIZE, 4);
        if (seq != next[b[0] - 32]++) ++disorder;
        rt().xfree_intern(&p);
        rt().sb_packet_processed();
    }
    for (auto& th : producers) th.join();
    EXPECT_EQ(disorder, 0);
    EXPECT_EQ(rt().sb_waiting_packets(), 0);
    rt().sb_wait_until_empty();
}

// Producers that wait for room instead of polling: pool producers with
// tiny pools in sb_wait_for_room, and senders of internal packets, which
// wait inside send_ip_packet once every node is in use. Whatever the mix,
// nothing is lost, each producer's packets come in its order, and once the
// queue has drained every node and every pool packet but the head's is
// free again.
TEST_F(PacketQueue, ProducersWaitingForRoomLoseNothingAndKeepTheirOrder) {
    struct Case {
        int pool_producers;
        int pool_size;
        int senders;
        int packets;
    };
    for (const Case c : {Case{1, 4, 0, 5000}, Case{4, 64, 0, 3000}, Case{16, 8, 0, 800}, Case{0, 0, 4, 3000},
                         Case{8, 8, 8, 700}}) {
        SCOPED_TRACE(testing::Message() << c.pool_producers << " pool producers (pools of " << c.pool_size << "), "
                                        << c.senders << " senders");
        const int producers = c.pool_producers + c.senders;
        std::vector<XmemPool*> pools;
        for (int t = 0; t < c.pool_producers; ++t) pools.push_back(rt().xmem_pool_create_intern(c.pool_size, 16));
        std::vector<std::thread> threads;
        for (int t = 0; t < producers; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < c.packets; ++i) {
                    if (t >= c.pool_producers) {
                        rt().send_ip_packet(IP_TRIGGER_INDEX, t, 4, &i);
                        continue;
                    }
                    SbNode* node;
                    while (!(node = rt().sb_make_new_intern(pools[t], 0))) rt().sb_wait_for_room(pools[t]);
                    auto* p = static_cast<uint8_t*>(node->packet);
                    p[0] = uint8_t(t);
                    std::memcpy(p + SB_PACKET_HEADER_SIZE, &i, 4);
                    rt().sb_append(node);
                    rt().sb_unused(node, SB_HOLD_PRODUCER);
                }
            });
        }
        std::vector<int> next(producers, 0);
        int disorder = 0;
        for (int n = 0; n < producers * c.packets; ++n) {
            void* p = rt().sb_get_next_top();
            ASSERT_NE(p, nullptr);
            auto* b = static_cast<uint8_t*>(p);
            const int producer = b[0] == SB_INTERNAL_MARKER ? b[4] : b[0];
            ASSERT_LT(producer, producers);
            int seq;
            std::memcpy(&seq, b + SB_PACKET_HEADER_SIZE, 4);
            if (seq != next[producer]++) ++disorder;
            rt().xfree_intern(&p);
            rt().sb_packet_processed();
        }
        for (auto& th : threads) th.join();
        EXPECT_EQ(disorder, 0);
        EXPECT_EQ(next, std::vector<int>(producers, c.packets));
        EXPECT_EQ(rt().sb_queue_drained(), 1);
        int out = 0;
        for (XmemPool* pool : pools) out += pool->used;
        EXPECT_EQ(out, c.pool_producers ? 1 : 0) << "only the head's packet is still out";
        std::vector<SbNode*> nodes;
        while (SbNode* n = rt().sb_make_new_intern(nullptr, 0)) nodes.push_back(n);
        EXPECT_EQ(nodes.size(), size_t(SB_NODE_COUNT - 1));
        for (SbNode* n : nodes) rt().sb_unused(n, SB_HOLD_PRODUCER);
        // A new head, so the last pool packet goes back before its pool.
        rt().send_ip_packet(19, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
        consume_one();
        for (XmemPool*& pool : pools) {
            EXPECT_EQ(pool->used, 0);
            rt().xmem_pool_destroy_intern(&pool);
        }
    }
}

// The wait for room returns only once there is room: the consumer makes it
// by taking packets, and a teardown ends the wait, as there is no queue to
// wait for.
TEST_F(PacketQueue, WaitForRoomEndsWhenTheConsumerMakesRoomOrTheQueueGoes) {
    XmemPool* pool = rt().xmem_pool_create_intern(3, 16);
    rt().sb_wait_for_room(pool);  // room: at once
    for (bool teardown : {false, true}) {
        SCOPED_TRACE(teardown ? "teardown" : "consumer");
        ASSERT_NO_FATAL_FAILURE(queue_all_of(pool, 3));
        std::atomic<bool> returned{false};
        std::thread producer([&] {
            rt().sb_wait_for_room(pool);
            returned = true;
        });
        // No packet taken: no room, however often the waiter looks.
        for (int i = 0; i < 3; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_FALSE(returned.load());
        }
        if (teardown) {
            EXPECT_EQ(rt().sb_deinit(), 1);
        } else {
            for (int i = 0; i < 3; ++i) consume_one();
        }
        producer.join();
        if (teardown) {
            EXPECT_EQ(pool->used, 0);
            ASSERT_EQ(rt().sb_init(), 1);
        } else {
            EXPECT_EQ(pool->used, 1);  // the head's
            SbNode* node = rt().sb_make_new_intern(pool, 0);
            ASSERT_NE(node, nullptr);
            rt().sb_unused(node, SB_HOLD_PRODUCER);
            rt().send_ip_packet(19, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
            consume_one();
        }
    }
    rt().xmem_pool_destroy_intern(&pool);
}

// A renewal may destroy a producer's pool while the producer waits for room
// in it and the pool's last packets are still queued. The wait ends, as a
// destroyed pool gives nothing more, whether or not those packets come back
// first; and the pool's memory lasts until the waiter and the last packet
// have both let go of it, whichever is last (an AddressSanitizer build sees
// any look at it after that).
TEST_F(PacketQueue, AProducersPoolDestroyedWhileItWaitsForRoomEndsTheWait) {
    for (bool packets_back_first : {false, true}) {
        SCOPED_TRACE(packets_back_first ? "its packets come back during the wait" : "its packets stay queued");
        XmemPool* pool = rt().xmem_pool_create_intern(3, 16);
        ASSERT_NO_FATAL_FAILURE(queue_all_of(pool, 3));
        std::thread producer([pool] { rt().sb_wait_for_room(pool); });
        // The waiter holds the pool while it looks at it: the word after
        // `used` shows the pool's life and its waiters.
        while (std::atomic_ref<int32_t>(pool->reserved).load() == 1) std::this_thread::yield();
        XmemPool* renewal = pool;
        rt().xmem_pool_destroy_intern(&renewal);
        // Three packets, then one more so the last one's node is let go.
        const auto drain = [] {
            for (int i = 0; i < 3; ++i) consume_one();
            rt().send_ip_packet(19, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
            consume_one();
        };
        if (packets_back_first) drain();
        producer.join();
        if (!packets_back_first) drain();
        EXPECT_EQ(rt().sb_queue_drained(), 1);
    }
}

// Room made outside the consumer's taking wakes a producer that waits for
// it: the release of a pool packet's last link, a node let go by the
// producer that held it, and a destroy of the pool while every node is in
// use too. The waiter is asleep before the room is made, and nothing else
// would wake it.
TEST_F(PacketQueue, AWaitForRoomWakesForRoomMadeOutsideTheConsumer) {
    enum class Room { LinkLetGo, NodeLetGo, PoolDestroyed };
    for (const Room how : {Room::LinkLetGo, Room::NodeLetGo, Room::PoolDestroyed}) {
        SCOPED_TRACE(how == Room::LinkLetGo ? "a link let go" : how == Room::NodeLetGo ? "a node let go" : "the pool destroyed");
        XmemPool* pool = rt().xmem_pool_create_intern(1, 16);
        void* link = nullptr;
        std::vector<SbNode*> held;
        if (how != Room::NodeLetGo) {
            ASSERT_NO_FATAL_FAILURE(queue_all_of(pool, 1));
        }
        if (how == Room::LinkLetGo) {
            // The consumer keeps its link while the queue lets go of the
            // packet: a new head, and the queue drained.
            link = rt().sb_get_next_top();
            rt().sb_packet_processed();
            rt().send_ip_packet(19, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
            consume_one();
            ASSERT_EQ(rt().sb_queue_drained(), 1);
            ASSERT_EQ(refcount_of(link), 1);
        } else {
            while (SbNode* n = rt().sb_make_new_intern(nullptr, 0)) held.push_back(n);
        }
        std::atomic<pid_t> tid{0};
        std::thread producer([&] {
            tid = gettid();
            rt().sb_wait_for_room(pool);
        });
        while (!tid.load()) std::this_thread::yield();
        wait_until_asleep(tid.load());
        if (how == Room::LinkLetGo) {
            rt().xfree_intern(&link);
        } else if (how == Room::NodeLetGo) {
            rt().sb_unused(held.back(), SB_HOLD_PRODUCER);
            held.pop_back();
        } else {
            XmemPool* renewal = pool;
            rt().xmem_pool_destroy_intern(&renewal);
        }
        producer.join();
        for (SbNode* n : held) rt().sb_unused(n, SB_HOLD_PRODUCER);
        if (how == Room::PoolDestroyed) {
            // Its last packet, then a new head: the destroyed pool goes.
            consume_one();
            rt().send_ip_packet(19, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
            consume_one();
        } else {
            EXPECT_EQ(pool->used, 0);
            rt().xmem_pool_destroy_intern(&pool);
        }
        EXPECT_EQ(rt().sb_queue_drained(), 1);
    }
}

TEST_F(PacketQueue, DeinitWakesABlockedConsumerAndLaterCallsAreSafe) {
    std::atomic<void*> result{reinterpret_cast<void*>(1)};
    std::thread consumer([&] { result = rt().sb_get_next_top(); });
    EXPECT_EQ(rt().sb_deinit(), 1);
    consumer.join();
    EXPECT_EQ(result.load(), nullptr);
    EXPECT_EQ(rt().sb_get_next_top(), nullptr);
    EXPECT_EQ(rt().sb_make_new_intern(nullptr, 8), nullptr);
    rt().send_ip_packet(19, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);  // no queue: dropped
    rt().sb_wait_until_empty();
    rt().sb_packet_processed();
    EXPECT_EQ(rt().sb_deinit(), 0);
}

TEST_F(PacketQueue, DeinitLeavesANodeTheProducerStillHolds) {
    XmemPool* pool = rt().xmem_pool_create_intern(1, 16);
    SbNode* held = rt().sb_make_new_intern(pool, 0);
    rt().sb_append(held);
    rt().send_ip_packet(19, SB_MAIN_PROGRAM_CHANNEL, 0, nullptr);
    EXPECT_EQ(rt().sb_deinit(), 1);
    EXPECT_EQ(held->holder_bits, SB_HOLD_PRODUCER);
    EXPECT_EQ(pool->used, 1);
    rt().sb_unused(held, SB_HOLD_PRODUCER);
    EXPECT_EQ(pool->used, 0);
    rt().xmem_pool_destroy_intern(&pool);
    ASSERT_EQ(rt().sb_init(), 1);  // and the queue starts afresh
    EXPECT_EQ(rt().sb_waiting_packets(), 0);
}

TEST_F(PacketQueue, DriverLockIsOneReentrantLockForEveryone) {
    SdrvCritSec* lock = rt().get_drv_crit_sec_ptr();
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock, rt().get_drv_crit_sec_ptr());
    lock->enter(lock);
    lock->enter(lock);
    std::atomic<bool> entered{false};
    std::thread other([&] {
        lock->enter(lock);
        entered = true;
        lock->leave(lock);
    });
    lock->leave(lock);
    EXPECT_FALSE(entered.load());
    lock->leave(lock);
    other.join();
    EXPECT_TRUE(entered.load());
}

}  // namespace
