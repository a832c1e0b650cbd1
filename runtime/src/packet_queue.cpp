// The one packet queue from every producer (driver copies, the main program)
// to the main program's single consumer thread.
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "exports.h"
#include "platform/clock.h"

namespace {

struct Queue {
    // The queue lock guards head, tail, the waiting count and the running
    // flag; the condition variable on it is the packet semaphore, whose
    // count is the waiting count.
    std::mutex lock;
    std::condition_variable packets;
    int sleepers = 0;
    bool running = false;
    SbNode* head = nullptr;
    SbNode* tail = nullptr;
    std::atomic<int> waiting{0};
    // The empty event (manual reset), under the same lock; waiters are
    // counted so the hot path never signals nobody.
    bool empty = true;
    std::condition_variable drained;
    int drain_waiters = 0;
    std::atomic<XmemPool*> node_pool{nullptr};
    // The thread that takes packets: it frees nodes only by taking, so it
    // must never wait for one.
    std::atomic<std::thread::id> consumer{};
};

// Built once in the module's own storage and never destroyed: a consumer
// may still wait in it while the process exits, and a heap block would be
// lost with every unload of the runtime.
template <typename T>
T& lasting() {
    alignas(T) static unsigned char storage[sizeof(T)];
    static T* object = new (storage) T;
    return *object;
}

Queue& queue() { return lasting<Queue>(); }

std::atomic_ref<uint32_t> bits_of(SbNode* node) { return std::atomic_ref<uint32_t>(node->holder_bits); }

void release_node(SbNode* node) {
    void* packet = node->packet;
    node->packet = nullptr;
    node->next = nullptr;
    xfree_intern(&packet);
    void* element = node;
    xfree_intern(&element);  // back to the node pool it came from
}

// A node beyond the node pool, for the one caller that cannot wait for the
// pool; released to the heap like any heap block.
SbNode* heap_node(int packet_size) {
    auto* node = static_cast<SbNode*>(xmalloc_intern(int(sizeof(SbNode))));
    node->packet = xmalloc_intern(packet_size);
    node->holder_bits = SB_HOLD_PRODUCER;
    node->reserved = 0;
    node->next = nullptr;
    return node;
}

std::recursive_mutex& driver_mutex() { return lasting<std::recursive_mutex>(); }

void driver_lock_enter(SdrvCritSec*) { driver_mutex().lock(); }
void driver_lock_leave(SdrvCritSec*) { driver_mutex().unlock(); }

SdrvCritSec g_drv_crit_sec = {driver_lock_enter, driver_lock_leave, nullptr};

}  // namespace

extern "C" {

int sb_init(void) {
    Queue& q = queue();
    std::lock_guard<std::mutex> guard(q.lock);
    if (q.running) return 1;
    XmemPool* pool = xmem_pool_create_intern(SB_NODE_COUNT, int(sizeof(SbNode)));
    if (!pool) return 0;
    auto* sentinel = static_cast<SbNode*>(xmem_pool_malloc_intern(pool));
    sentinel->packet = nullptr;
    sentinel->holder_bits = SB_HOLD_QUEUE;
    sentinel->reserved = 0;
    sentinel->next = nullptr;
    q.head = q.tail = sentinel;
    q.waiting.store(0);
    q.empty = true;
    q.node_pool.store(pool);
    q.running = true;
    return 1;
}

int sb_deinit(void) {
    Queue& q = queue();
    SbNode* node;
    {
        std::lock_guard<std::mutex> guard(q.lock);
        if (!q.running) return 0;
        q.running = false;
        node = q.head;
        q.head = q.tail = nullptr;
        q.waiting.store(0);
        q.empty = true;
    }
    // Wake a consumer blocked on the packets and anyone waiting for the
    // queue to drain: there is nothing left to wait for.
    q.packets.notify_all();
    q.drained.notify_all();
    while (node) {
        SbNode* next = node->next;
        // The queue lets go; a node a producer still holds stays its own
        // until that producer's sb_unused.
        sb_unused(node, SB_HOLD_QUEUE);
        node = next;
    }
    XmemPool* pool = q.node_pool.exchange(nullptr);
    xmem_pool_destroy_intern(&pool);  // waits for held nodes to come back
    return 1;
}

SbNode* sb_make_new_intern(XmemPool* pool, int size) {
    XmemPool* nodes = queue().node_pool.load();
    if (!nodes || (!pool && size < 0)) return nullptr;
    // The packet pool first: a producer polling its exhausted pool then
    // never touches the node pool that the consumer is giving nodes back to.
    void* packet = nullptr;
    if (pool) {
        packet = xmem_pool_malloc_intern(pool);
        if (!packet) return nullptr;
    }
    auto* node = static_cast<SbNode*>(xmem_pool_malloc_intern(nodes));
    if (!node) {
        xmem_pool_free_intern(pool, &packet);
        return nullptr;
    }
    if (!pool && size != 0) packet = xmalloc_intern(size);
    node->packet = packet;
    node->holder_bits = SB_HOLD_PRODUCER;
    node->reserved = 0;
    node->next = nullptr;
    return node;
}

void sb_unused(SbNode* node, unsigned bits) {
    if (!node) return;
    constexpr uint32_t holders = SB_HOLD_QUEUE | SB_HOLD_PRODUCER;
    const uint32_t before = bits_of(node).fetch_and(~bits);
    // Only the call that clears the last holder releases the node.
    if ((before & holders & bits) != 0 && (before & holders & ~bits) == 0) release_node(node);
}

void sb_append(SbNode* node) {
    if (!node) return;
    Queue& q = queue();
    // A node still in the queue appended again would close the list into a
    // ring that the consumer never leaves.
    if (bits_of(node).fetch_or(SB_HOLD_QUEUE) & SB_HOLD_QUEUE) return;
    node->next = nullptr;
    bool wake;
    {
        std::lock_guard<std::mutex> guard(q.lock);
        if (!q.running) {
            wake = false;
        } else {
            q.tail->next = node;
            q.tail = node;
            q.waiting.store(q.waiting.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
            q.empty = false;
            wake = q.sleepers > 0;
            node = nullptr;
        }
    }
    if (node) {
        sb_unused(node, SB_HOLD_QUEUE);  // no queue to take it
        return;
    }
    if (wake) q.packets.notify_one();
}

// Threads cannot be killed here: a host ends its consumer with an end flag
// and a wake-up, which is any packet (send_ip_packet) or sb_deinit. After
// sb_deinit every call answers null after 10 ms.
void* sb_get_next_top(void) {
    Queue& q = queue();
    const std::thread::id self = std::this_thread::get_id();
    if (q.consumer.load(std::memory_order_relaxed) != self) q.consumer.store(self, std::memory_order_relaxed);
    std::unique_lock<std::mutex> lk(q.lock);
    while (q.running && q.waiting.load(std::memory_order_relaxed) == 0) {
        ++q.sleepers;
        q.packets.wait(lk);
        --q.sleepers;
    }
    if (!q.running) {
        lk.unlock();
        platform::sleep_ms(10);
        return nullptr;
    }
    SbNode* old = q.head;
    SbNode* node = old->next;
    q.head = node;
    q.waiting.store(q.waiting.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
    void* packet = xlink_intern(node->packet);
    lk.unlock();
    // Unreachable from the queue now; releasing it outside the lock keeps
    // the producers' appends short.
    sb_unused(old, SB_HOLD_QUEUE);
    return packet;
}

void sb_packet_processed(void) {
    Queue& q = queue();
    // Only the consumer lowers the count, so packets still waiting now are
    // still waiting when we would look under the lock.
    if (q.waiting.load(std::memory_order_relaxed) > 0) return;
    bool wake;
    {
        std::lock_guard<std::mutex> guard(q.lock);
        if (!q.running || q.head->next != nullptr || q.empty) return;
        q.empty = true;
        wake = q.drain_waiters > 0;
    }
    if (wake) q.drained.notify_all();
}

void sb_wait_until_empty(void) {
    Queue& q = queue();
    std::unique_lock<std::mutex> lk(q.lock);
    // A torn-down queue has nothing left to drain.
    while (q.running && !q.empty) {
        ++q.drain_waiters;
        q.drained.wait(lk);
        --q.drain_waiters;
    }
}

int sb_waiting_packets(void) { return queue().waiting.load(std::memory_order_relaxed); }

void send_ip_packet(int ip_num, int sub, unsigned size, const void* payload) {
    if (size > SB_MAX_IP_PAYLOAD) xexit("Internal package too big! (ip_num: %i, size: %i)", ip_num, int(size));
    const int packet_size = int(size) + SB_PACKET_HEADER_SIZE;
    Queue& q = queue();
    SbNode* node;
    // All nodes in use: the consumer frees one with every packet it takes.
    while (!(node = sb_make_new_intern(nullptr, packet_size))) {
        if (!q.node_pool.load()) return;  // no queue: nobody would take it
        if (q.consumer.load(std::memory_order_relaxed) == std::this_thread::get_id()) {
            node = heap_node(packet_size);
            break;
        }
        platform::sleep_ms(1);
    }
    auto* p = static_cast<uint8_t*>(node->packet);
    const int32_t word = int32_t((uint32_t(sub) << 24) | ((uint32_t(ip_num) & 0xFFu) << 16) | (size & 0xFFFFu));
    const int64_t header = word;  // sign-extended into bytes 1-8
    p[0] = SB_INTERNAL_MARKER;
    for (int i = 0; i < 8; ++i) p[1 + i] = uint8_t(uint64_t(header) >> (8 * i));
    if (size) {
        if (payload)
            std::memcpy(p + SB_PACKET_HEADER_SIZE, payload, size);
        else
            std::memset(p + SB_PACKET_HEADER_SIZE, 0, size);
    }
    sb_append(node);
    sb_unused(node, SB_HOLD_PRODUCER);
}

SdrvCritSec* get_drv_crit_sec_ptr(void) { return &g_drv_crit_sec; }

}  // extern "C"
