// The one packet queue from every producer (driver copies, the main program)
// to the main program's single consumer thread.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include <unistd.h>

#include "exports.h"
#include "futex_word.h"
#include "xmem_internal.h"
#include "platform/clock.h"

namespace {

constexpr uint64_t kClosed = uint64_t(1) << 62;  // in `appended`: no queue to append to
constexpr uint64_t kCountMask = kClosed - 1;
// How long the consumer and a drain waiter poll before they sleep. A
// replay of stored data is a round trip per record (append, the consumer
// decodes, the replaying thread sees the queue drained), so while anybody
// waits for the queue to drain both sides poll long enough for a record to
// pass without a system call. Otherwise the consumer, which a recording
// wakes once per scan, polls only briefly: a longer poll would burn the gap
// between scans, and a thread that sleeps at once is first in line for a
// processor when it is woken. The brief poll adapts as a mutex's spin does
// (see consumer_poll_then_sleep).
constexpr int64_t kLongPollNs = 50000;
constexpr int64_t kShortPollNs = 2000;
constexpr int64_t kLeastPollNs = 200;
// A drain wait within this long ago counts as a replay in progress.
constexpr int64_t kReplayRecentNs = 2000000;

// Producers link nodes without a lock: one exchange of the tail, then the
// link from the node before (an intrusive many-producers, one-consumer
// list behind the sentinel head). Every producer first counts its packet
// in `appended`; the consumer counts what it took in `taken`, so the
// difference is the waiting count, and the count tells the consumer that a
// packet is coming even before its link is visible.
struct Queue {
    alignas(64) std::atomic<uint64_t> appended{kClosed};
    std::atomic<SbNode*> tail{nullptr};
    // Non-zero while the consumer sleeps for a packet; the producer that
    // sees it wakes it.
    alignas(64) std::atomic<uint32_t> consumer_sleeping{0};
    // The consumer's side: head, `taken`, `seen` and `running` change under
    // `lock`, which sb_init and sb_deinit take too, so a teardown never
    // meets a take. `seen` is the appended count last read: while fewer
    // were taken, the consumer knows packets are there without touching
    // the producers' count.
    alignas(64) std::atomic<uint32_t> lock{0};
    bool running = false;
    SbNode* head = nullptr;
    std::atomic<uint64_t> taken{0};
    std::atomic<uint64_t> seen{0};
    // The empty event (manual reset): set while `empty_at` equals the
    // appended count, that is, no packet arrived since the consumer found
    // everything taken and processed. An append resets it by counting.
    alignas(64) std::atomic<uint64_t> empty_at{0};
    std::atomic<uint32_t> drain_seq{0};
    std::atomic<int> drain_waiters{0};
    std::atomic<int64_t> last_drain_wait{INT64_MIN / 2};
    // Producers waiting for room: the consumer wakes them when `taken`
    // reaches `room_at`, which the first waiter sets to half of the packets
    // then waiting. So they come back while the other half still keeps the
    // consumer busy, and they fill the queue in one go, not one node per
    // wake-up. Of those waiting for a node it wakes one and sets `room_at`
    // again for the rest; every one once nothing waits any more. A woken
    // producer appends until the nodes are used up, so one fills what the
    // consumer freed; a second, woken while the first still runs, would
    // only take the consumer's processor (the scheduler puts a woken
    // thread beside its waker when the other processors are busy). If the
    // one falls behind, the next mark wakes another.
    alignas(64) std::atomic<uint32_t> room_seq{0};
    std::atomic<int> room_waiters{0};
    std::atomic<uint64_t> room_at{UINT64_MAX};
    // Producers with nodes free but their own pool empty: any of them may
    // be the one whose packets came back, so they are all woken at
    // `room_at`.
    alignas(64) std::atomic<uint32_t> pool_seq{0};
    std::atomic<int> pool_waiters{0};
    // The consumer's poll before it sleeps for a packet (its own thread).
    std::atomic<int64_t> poll_average_ns{kShortPollNs};
    std::atomic<XmemPool*> node_pool{nullptr};  // while running
    XmemPool* node_storage = nullptr;             // under `lock`
    // Former heads the consumer let go, released together with their
    // packets (under `lock`): the node pool's top, which every producer
    // polls, and each producer's packet pool then cost the consumer one
    // contended cache line per batch instead of one per packet. They go
    // whenever the batch is full and before the consumer waits or reports
    // the queue drained, so a quiet queue holds nothing back.
    SbNode* retired[128];
    int retired_count = 0;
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
std::atomic_ref<SbNode*> next_of(SbNode* node) { return std::atomic_ref<SbNode*>(node->next); }

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A lock held for a few instructions: one atomic exchange to take it, a
// store to give it back. A holder that lost its processor is waited for
// with yields rather than spun past for a whole time slice.
void spin_lock(std::atomic<uint32_t>& lock) {
    for (int spins = 0;; ++spins) {
        if (lock.load(std::memory_order_relaxed) == 0 && lock.exchange(1, std::memory_order_acquire) == 0) return;
        if (spins < 64)
            cpu_relax();
        else
            std::this_thread::yield();
    }
}

void spin_unlock(std::atomic<uint32_t>& lock) { lock.store(0, std::memory_order_release); }

// Polls `ready` for up to `poll_ns`, then sleeps through `sleep` (which
// returns when it may have come true) until it is true.
template <class Ready, class Sleep>
void wait_for(int64_t poll_ns, Ready ready, Sleep sleep) {
    if (ready()) return;
    const int64_t until = platform::perf_counter() + poll_ns;
    for (;;) {
        for (int i = 0; i < 16; ++i) {
            cpu_relax();
            if (ready()) return;
        }
        if (platform::perf_counter() >= until) break;
    }
    while (!ready()) sleep();
}

// The consumer's sleep: it flags itself sleeping, looks once more and
// sleeps until a producer, which looks at the flag after its append and its
// link, wakes it.
template <class Ready>
void consumer_sleep(Queue& q, Ready ready) {
    q.consumer_sleeping.store(1, std::memory_order_seq_cst);
    if (!ready()) quellix_rt::futex_wait(q.consumer_sleeping, 1);
    q.consumer_sleeping.store(0, std::memory_order_relaxed);
}

// The consumer's brief poll for a packet, adapted as a mutex adapts its
// spin: to the time a poll that caught a packet took, shrinking with every
// poll that caught none. A poll that keeps failing (producers that append
// once per scan, or one that shares the consumer's processor and cannot
// append while it polls) costs nothing but a look; polling CPU time would
// otherwise be taken from the consumer's share under load.
template <class Ready>
void consumer_poll_then_sleep(Queue& q, int64_t start, Ready ready) {
    const int64_t average = q.poll_average_ns.load(std::memory_order_relaxed);
    bool slept = false;
    wait_for(std::min(kShortPollNs, 2 * average + kLeastPollNs), ready, [&] {
        slept = true;
        consumer_sleep(q, ready);
    });
    const int64_t took = slept ? 0 : platform::perf_counter() - start;
    q.poll_average_ns.store(average + (took - average) / 8, std::memory_order_relaxed);
}

class ConsumerSide {
public:
    explicit ConsumerSide(Queue& q) : q_(q) { spin_lock(q_.lock); }
    ~ConsumerSide() { spin_unlock(q_.lock); }
    ConsumerSide(const ConsumerSide&) = delete;
    ConsumerSide& operator=(const ConsumerSide&) = delete;

private:
    Queue& q_;
};

bool queue_empty(const Queue& q) {
    const uint64_t a = q.appended.load(std::memory_order_seq_cst);
    return (a & kClosed) || q.empty_at.load(std::memory_order_seq_cst) == a;
}

void wake_drain_waiters(Queue& q) {
    if (q.drain_waiters.load(std::memory_order_seq_cst) == 0) return;
    q.drain_seq.fetch_add(1, std::memory_order_seq_cst);
    quellix_rt::futex_wake(q.drain_seq, INT_MAX);
}

// Under the consumer's lock, after it gave nodes and packets back.
void wake_room_waiters(Queue& q) {
    const uint64_t t = q.taken.load(std::memory_order_relaxed);
    const int for_nodes = q.room_waiters.load(std::memory_order_seq_cst);
    const bool for_pools = q.pool_waiters.load(std::memory_order_seq_cst) != 0;
    if ((!for_nodes && !for_pools) || t < q.room_at.load(std::memory_order_seq_cst)) return;
    const uint64_t a = q.appended.load(std::memory_order_seq_cst) & kCountMask;
    const uint64_t waiting = a > t ? a - t : 0;
    const int wakes = waiting ? 1 : INT_MAX;
    // Waiters for nodes left asleep come back when half of what waits now
    // is taken, and all of them once nothing waits.
    q.room_at.store(wakes < for_nodes ? t + std::max<uint64_t>(1, waiting / 2) : UINT64_MAX,
                    std::memory_order_seq_cst);
    if (for_pools) {
        q.pool_seq.fetch_add(1, std::memory_order_seq_cst);
        quellix_rt::futex_wake(q.pool_seq, INT_MAX);
    }
    if (for_nodes) {
        q.room_seq.fetch_add(1, std::memory_order_seq_cst);
        quellix_rt::futex_wake(q.room_seq, wakes);
    }
}

// Every waiter for room in a pool, and if asked every one for a node, looks
// again.
void wake_every_room_waiter(Queue& q, bool for_pools, bool for_nodes) {
    if (for_pools && q.pool_waiters.load(std::memory_order_seq_cst)) {
        q.pool_seq.fetch_add(1, std::memory_order_seq_cst);
        quellix_rt::futex_wake(q.pool_seq, INT_MAX);
    }
    if (for_nodes && q.room_waiters.load(std::memory_order_seq_cst)) {
        q.room_seq.fetch_add(1, std::memory_order_seq_cst);
        quellix_rt::futex_wake(q.room_seq, INT_MAX);
    }
}

// Outside the consumer's batches, where a producer lets go of a node the
// queue no longer holds.
void release_node(SbNode* node) {
    void* packet = node->packet;
    node->packet = nullptr;
    node->next = nullptr;
    xfree_intern(&packet);
    Queue& q = queue();
    const bool pooled = quellix::header_of(node)->owner == q.node_storage;
    void* element = node;
    xfree_intern(&element);  // back to the node pool it came from
    if (pooled) wake_every_room_waiter(q, false, true);
}

// Clears `bits`; true for the call that cleared the last holder, which
// releases the node.
bool drop_holders(SbNode* node, unsigned bits) {
    constexpr uint32_t holders = SB_HOLD_QUEUE | SB_HOLD_PRODUCER;
    uint32_t before = bits_of(node).load(std::memory_order_acquire);
    // With no other holder left nobody changes the bits any more, so the
    // last one needs no atomic read-modify-write.
    if ((before & holders & ~bits) == 0)
        bits_of(node).store(before & ~bits, std::memory_order_relaxed);
    else
        before = bits_of(node).fetch_and(~bits);
    return (before & holders & bits) != 0 && (before & holders & ~bits) == 0;
}

// Under the consumer's lock.
void return_retired(Queue& q) {
    const int n = q.retired_count;
    q.retired_count = 0;
    // Packets by pool, so each pool gets its elements back in one go.
    void* packets[std::size(q.retired)];
    int pooled = 0;
    for (int i = 0; i < n; ++i) {
        void* packet = q.retired[i]->packet;
        q.retired[i]->packet = nullptr;
        q.retired[i]->next = nullptr;
        if (!packet) continue;
        if (quellix::header_of(packet)->owner)
            packets[pooled++] = packet;
        else
            xfree_intern(&packet);
    }
    const auto owner = [](void* p) { return quellix::header_of(p)->owner; };
    std::sort(packets, packets + pooled, [&](void* a, void* b) { return owner(a) < owner(b); });
    for (int i = 0; i < pooled;) {
        int j = i + 1;
        while (j < pooled && owner(packets[j]) == owner(packets[i])) ++j;
        quellix::pool_free_batch(static_cast<XmemPool*>(owner(packets[i])), packets + i, j - i);
        i = j;
    }
    if (n) quellix::pool_free_batch(q.node_storage, reinterpret_cast<void* const*>(q.retired), n);
    wake_room_waiters(q);
}

// `pool` is held by the caller (quellix::pool_hold): a destroyed pool has
// nothing to wait for, though its elements may still come back.
bool room_for(const Queue& q, XmemPool* pool) {
    XmemPool* nodes = q.node_pool.load(std::memory_order_acquire);
    if (!nodes || (pool && quellix::pool_destroyed(pool))) return true;
    return !quellix::pool_exhausted(nodes) && (!pool || !quellix::pool_exhausted(pool));
}

// Returns once a node (and an element of `pool`, if given) is free, or the
// queue or the pool is gone. The pool is held meanwhile: a renewal may
// destroy it while its last packets are still queued, and the consumer's
// return of them would otherwise free what the waiter still looks at.
// Whatever makes room wakes the waiter: the consumer's returns (by the
// rule of wake_room_waiters), a producer's release of a node or packet
// outside them, a destroy of the pool, the teardown.
void wait_for_room(Queue& q, XmemPool* pool) {
    if (pool && !quellix::pool_hold(pool)) return;
    while (!room_for(q, pool)) {
        XmemPool* nodes = q.node_pool.load(std::memory_order_acquire);
        const bool for_pool = nodes && !quellix::pool_exhausted(nodes);  // only the pool is empty
        std::atomic<int>& waiters = for_pool ? q.pool_waiters : q.room_waiters;
        std::atomic<uint32_t>& seq_word = for_pool ? q.pool_seq : q.room_seq;
        waiters.fetch_add(1, std::memory_order_seq_cst);
        const uint32_t seq = seq_word.load(std::memory_order_seq_cst);
        const uint64_t a = q.appended.load(std::memory_order_seq_cst) & kCountMask;
        const uint64_t t = q.taken.load(std::memory_order_relaxed);
        const uint64_t at = a > t ? t + (a - t) / 2 : t;
        uint64_t before = q.room_at.load(std::memory_order_relaxed);
        while (at < before && !q.room_at.compare_exchange_weak(before, at, std::memory_order_seq_cst)) {
        }
        if (!room_for(q, pool)) quellix_rt::futex_wait(seq_word, seq);
        waiters.fetch_sub(1, std::memory_order_relaxed);
    }
    if (pool) quellix::pool_let_go(pool);
}

// The queue's hold of a former head ends (under the consumer's lock).
void retire_head(Queue& q, SbNode* node) {
    if (!drop_holders(node, SB_HOLD_QUEUE)) return;
    // A heap node (taken beyond the pool) goes back to the heap at once.
    if (quellix::header_of(node)->owner != q.node_storage) {
        release_node(node);
        return;
    }
    q.retired[q.retired_count++] = node;
    if (q.retired_count == int(std::size(q.retired))) return_retired(q);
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

// After a take (under the consumer's lock): a packet linked behind the new
// head was counted before it was linked, so the consumer knows of it
// without reading the producers' count, whose line every append takes
// away; and the next node and packet, which the producers have just
// written, are fetched while this packet is processed.
void look_ahead(Queue& q, SbNode* head, uint64_t taken) {
    SbNode* next = next_of(head).load(std::memory_order_acquire);
    if (!next) return;
    if (q.seen.load(std::memory_order_relaxed) == taken) q.seen.store(taken + 1, std::memory_order_relaxed);
    if (void* packet = next->packet) quellix::prefetch_for_write(quellix::header_of(packet));
    // Only read: its producer may still be linking the node after it.
    if (SbNode* after = next_of(next).load(std::memory_order_acquire)) __builtin_prefetch(after);
}

}  // namespace

void quellix::pool_waiters_look_again(bool destroyed) { wake_every_room_waiter(queue(), true, destroyed); }

extern "C" {

int sb_init(void) {
    Queue& q = queue();
    ConsumerSide guard(q);
    if (q.running) return 1;
    // One node pool for the process: a node that a producer still held at a
    // teardown comes back to it whenever that producer lets go.
    // Its storage is the module's own, so an unload loses no heap block.
    if (!q.node_storage) {
        constexpr uint64_t kBytes = quellix::pool_storage_size(SB_NODE_COUNT, int(sizeof(SbNode)));
        alignas(64) static unsigned char storage[kBytes];
        q.node_storage = quellix::create_uncounted_pool_in(storage, kBytes, SB_NODE_COUNT, int(sizeof(SbNode)));
    }
    XmemPool* pool = q.node_storage;
    if (!pool) return 0;
    auto* sentinel = static_cast<SbNode*>(xmem_pool_malloc_intern(pool));
    sentinel->packet = nullptr;
    sentinel->holder_bits = SB_HOLD_QUEUE;
    sentinel->reserved = 0;
    sentinel->next = nullptr;
    q.head = sentinel;
    q.tail.store(sentinel);
    q.taken.store(0);
    q.seen.store(0);
    q.empty_at.store(0);
    q.node_pool.store(pool);
    q.running = true;
    q.appended.store(0);  // open for producers
    return 1;
}

int sb_deinit(void) {
    Queue& q = queue();
    SbNode* node;
    {
        ConsumerSide guard(q);
        if (!q.running) return 0;
        q.running = false;
        return_retired(q);
        const uint64_t before = q.appended.fetch_or(kClosed);
        // Producers that counted their packet before the close are still
        // linking it: the list is complete once every one is reachable.
        uint64_t linked = q.taken.load();
        for (SbNode* n = q.head; linked < before; ++linked) {
            SbNode* next;
            while (!(next = next_of(n).load(std::memory_order_acquire))) std::this_thread::yield();
            n = next;
        }
        node = q.head;
        q.head = nullptr;
        q.tail.store(nullptr);
    }
    // Wake a consumer blocked on the packets and anyone waiting for the
    // queue to drain: there is nothing left to wait for.
    q.consumer_sleeping.store(0);
    quellix_rt::futex_wake(q.consumer_sleeping, INT_MAX);
    q.drain_seq.fetch_add(1);
    quellix_rt::futex_wake(q.drain_seq, INT_MAX);
    while (node) {
        SbNode* next = node->next;
        // The queue lets go; a node a producer still holds stays its own
        // until that producer's sb_unused.
        sb_unused(node, SB_HOLD_QUEUE);
        node = next;
    }
    q.node_pool.store(nullptr);
    // Producers waiting for room: no queue, nothing to wait for.
    q.room_seq.fetch_add(1);
    quellix_rt::futex_wake(q.room_seq, INT_MAX);
    q.pool_seq.fetch_add(1);
    quellix_rt::futex_wake(q.pool_seq, INT_MAX);
    return 1;
}

SbNode* sb_make_new_intern(XmemPool* pool, int size) {
    XmemPool* nodes = queue().node_pool.load();
    if (!nodes || (!pool && size < 0)) return nullptr;
    // Every node in use: a glance answers, rather than a packet taken and
    // given back again by each producer that polls.
    if (quellix::pool_exhausted(nodes)) return nullptr;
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
    if (node && drop_holders(node, bits)) release_node(node);
}

void sb_append(SbNode* node) {
    if (!node) return;
    Queue& q = queue();
    // A node still in the queue appended again would close the list into a
    // ring that the consumer never leaves.
    if (bits_of(node).fetch_or(SB_HOLD_QUEUE) & SB_HOLD_QUEUE) return;
    next_of(node).store(nullptr, std::memory_order_relaxed);
    if (q.appended.fetch_add(1, std::memory_order_seq_cst) & kClosed) {
        sb_unused(node, SB_HOLD_QUEUE);  // no queue to take it
        return;
    }
    SbNode* before = q.tail.exchange(node, std::memory_order_acq_rel);
    // Ordered before the look at the sleeping flag: a consumer that went to
    // sleep waiting for this very link is seen and woken.
    next_of(before).store(node, std::memory_order_seq_cst);
    if (q.consumer_sleeping.load(std::memory_order_seq_cst) && q.consumer_sleeping.exchange(0))
        quellix_rt::futex_wake(q.consumer_sleeping, 1);
}

// Threads cannot be killed here: a host ends its consumer with an end flag
// and a wake-up, which is any packet (send_ip_packet) or sb_deinit. After
// sb_deinit every call answers null after 10 ms.
void* sb_get_next_top(void) {
    Queue& q = queue();
    const std::thread::id self = std::this_thread::get_id();
    if (q.consumer.load(std::memory_order_relaxed) != self) q.consumer.store(self, std::memory_order_relaxed);
    const auto coming = [&q] {
        const uint64_t a = q.appended.load(std::memory_order_seq_cst);
        return (a & kClosed) || a != q.taken.load(std::memory_order_relaxed);
    };
    for (;;) {
        spin_lock(q.lock);
        if (!q.running) {
            spin_unlock(q.lock);
            platform::sleep_ms(10);
            return nullptr;
        }
        const uint64_t t = q.taken.load(std::memory_order_relaxed);
        if (t == q.seen.load(std::memory_order_relaxed))
            q.seen.store(q.appended.load(std::memory_order_seq_cst) & kCountMask, std::memory_order_relaxed);
        if (t != q.seen.load(std::memory_order_relaxed)) break;  // there, or on its way
        return_retired(q);
        spin_unlock(q.lock);
        const int64_t now = platform::perf_counter();
        if (now - q.last_drain_wait.load(std::memory_order_relaxed) < kReplayRecentNs)
            wait_for(kLongPollNs, coming, [&q, &coming] { consumer_sleep(q, coming); });
        else
            consumer_poll_then_sleep(q, now, coming);
    }
    SbNode* old = q.head;
    // Counted but not linked yet: its producer is between its two steps. A
    // producer that lost its processor there may not run again for a time
    // slice, so after a short poll the consumer sleeps until the link wakes
    // it rather than spin on another thread's progress.
    SbNode* node = nullptr;
    const auto linked = [old, &node] { return (node = next_of(old).load(std::memory_order_seq_cst)) != nullptr; };
    wait_for(kShortPollNs, linked, [&q, &linked] { consumer_sleep(q, linked); });
    q.head = node;
    const uint64_t taken = q.taken.load(std::memory_order_relaxed) + 1;
    q.taken.store(taken, std::memory_order_release);
    look_ahead(q, node, taken);
    void* packet = xlink_intern(node->packet);
    retire_head(q, old);
    spin_unlock(q.lock);
    return packet;
}

void sb_packet_processed(void) {
    Queue& q = queue();
    // Fewer taken than last seen appended: packets are still waiting.
    if (q.taken.load(std::memory_order_seq_cst) != q.seen.load(std::memory_order_relaxed)) return;
    const uint64_t a = q.appended.load(std::memory_order_seq_cst);
    // Closed, packets still waiting, or already set.
    if ((a & kClosed) || a != q.taken.load(std::memory_order_seq_cst) ||
        q.empty_at.load(std::memory_order_relaxed) == a)
        return;
    {
        ConsumerSide guard(q);
        return_retired(q);
    }
    q.empty_at.store(a, std::memory_order_seq_cst);
    wake_drain_waiters(q);
}

void sb_wait_until_empty(void) {
    Queue& q = queue();
    // A torn-down queue has nothing left to drain.
    if (queue_empty(q)) return;
    q.last_drain_wait.store(platform::perf_counter(), std::memory_order_relaxed);
    wait_for(kLongPollNs, [&q] { return queue_empty(q); }, [&q] {
        q.drain_waiters.fetch_add(1, std::memory_order_seq_cst);
        const uint32_t seq = q.drain_seq.load(std::memory_order_seq_cst);
        if (!queue_empty(q)) quellix_rt::futex_wait(q.drain_seq, seq);
        q.drain_waiters.fetch_sub(1, std::memory_order_relaxed);
    });
}

int sb_queue_drained(void) {
    const Queue& q = queue();
    const uint64_t a = q.appended.load(std::memory_order_seq_cst);
    return !(a & kClosed) && q.empty_at.load(std::memory_order_seq_cst) == a;
}

int sb_waiting_packets(void) {
    const Queue& q = queue();
    const uint64_t a = q.appended.load(std::memory_order_relaxed);
    if (a & kClosed) return 0;
    const uint64_t t = q.taken.load(std::memory_order_relaxed);
    return a > t ? int(a - t) : 0;
}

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
        wait_for_room(q, nullptr);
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

void sb_wait_for_room(XmemPool* pool) { wait_for_room(queue(), pool); }

}  // extern "C"
