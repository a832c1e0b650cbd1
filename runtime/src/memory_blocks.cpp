// Reference-counted heap blocks and fixed-size element pools, shared by every
// module through the runtime's exports.
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>

#include "exports.h"
#include "xmem_internal.h"

namespace {

using quellix::header_of;

std::atomic_ref<int32_t> refs(XmemBlockHeader* h) { return std::atomic_ref<int32_t>(h->refcount); }

// Drops one reference; true when it was the last. A holder that sees a
// count of 1 is the only one left, so nobody can link the block meanwhile and
// the common release needs no atomic read-modify-write.
bool drop_reference(XmemBlockHeader* h) {
    const int32_t count = refs(h).load(std::memory_order_acquire);
    if (count == 1) {
        refs(h).store(0, std::memory_order_relaxed);
        return true;
    }
    return count > 1 && refs(h).fetch_sub(1, std::memory_order_acq_rel) == 1;
}

constexpr uint64_t round16(uint64_t n) { return (n + 15) & ~uint64_t(15); }

// The pool's user area, laid out as the public XmemPool head (the handle
// points at it) followed by what only the runtime touches. The free stack
// is a lock-free LIFO of element numbers: a producer polling its exhausted
// pool and the consumer giving elements back never wait for each other.
//
// A pool starts as its creating thread's own: that thread works on stack
// and count with plain loads and stores, as fast as a thread-local
// allocator, and the count stays exact. The first other thread to use the
// pool makes it shared for good: it marks it so, has every thread of the
// process pass a memory barrier (membarrier), waits for an operation of
// the owner that is under way, and from then on everybody uses the atomic
// operations. The owner marks its operation and then checks the mark
// without a barrier of its own; the process-wide barrier is what makes that
// check safe. A pool that a driver fills and the consumer empties pays the
// barrier once.
struct PoolImpl {
    int32_t element_count;
    int32_t element_size;
    // Over the head's `used` and the word after it: the low half counts
    // the elements handed out; in the high half, the lowest bit is 1 until
    // the pool is destroyed and the bits above count the waiters that look
    // at the pool (pool_hold). A destroy while elements are still out or a
    // waiter still looks leaves the pool to go with the last of them, so
    // nobody keeps freed memory; whoever brings the whole word to 0 frees
    // it, and one change does both jobs.
    std::atomic<int64_t> state;
    // Low half: 1 + number of the top free element (0: none free); high
    // half: a tag that changes with every push and pop, so that a pop
    // racing with a pop-push of the same element fails its exchange.
    std::atomic<uint64_t> top;
    // Per element: 1 + number of the free element below it.
    uint32_t* below;
    char* elements;
    uint64_t stride;
    uint64_t stride_inverse;  // ceil(2^64 / stride), for element_number
    std::atomic<uint32_t> shared;      // 0 its owner's, 2 being shared, 1 shared
    std::atomic<uint32_t> owner_busy;  // the owner is inside an operation
    void* owner;                       // the owner's thread pointer; null: no owner
    // The queue's node pool, which every producer and the consumer share:
    // it lives as long as the process and keeps no count, so taking and
    // giving back are one exchange each.
    bool uncounted;
};
static_assert(offsetof(PoolImpl, element_size) == offsetof(XmemPool, element_size));
static_assert(offsetof(PoolImpl, state) == offsetof(XmemPool, used) && offsetof(XmemPool, used) % 8 == 0,
              "the head's used count is the low half of the state word");
static_assert(std::atomic<int64_t>::is_always_lock_free);

constexpr int64_t kPoolAlive = int64_t(1) << 32;
constexpr int64_t kPoolHold = kPoolAlive << 1;
constexpr uint64_t kPoolImplSize = round16(sizeof(PoolImpl));

PoolImpl* impl_of(XmemPool* pool) { return reinterpret_cast<PoolImpl*>(pool); }
XmemPool* handle_of(PoolImpl* impl) { return reinterpret_cast<XmemPool*>(impl); }

std::atomic_ref<uint32_t> below_of(PoolImpl* impl, uint32_t number) {
    return std::atomic_ref<uint32_t>(impl->below[number]);
}

constexpr uint64_t next_top(uint64_t top, uint32_t slot) { return (((top >> 32) + 1) << 32) | slot; }

XmemBlockHeader* element_header(PoolImpl* impl, uint32_t number) {
    return reinterpret_cast<XmemBlockHeader*>(impl->elements + uint64_t(number) * impl->stride);
}

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// After a lost exchange on the free stack: threads that all retry at once
// only take the stack's line from each other, so each waits a little longer
// every time it loses. Not on the queue's node pool: its takers are
// producers waiting for the node the consumer just gave back, and a pause
// there leaves the consumer without packets.
void back_off(const PoolImpl* impl, unsigned& spins) {
    if (impl->uncounted) return;
    for (unsigned i = 0; i < spins; ++i) cpu_relax();
    if (spins < 256) spins *= 2;
}

void* pop_free(PoolImpl* impl) {
    uint64_t top = impl->top.load(std::memory_order_acquire);
    for (unsigned spins = 1;; back_off(impl, spins)) {
        const uint32_t slot = uint32_t(top);
        if (slot == 0) return nullptr;
        const uint32_t below = below_of(impl, slot - 1).load(std::memory_order_relaxed);
        if (impl->top.compare_exchange_weak(top, next_top(top, below), std::memory_order_acquire,
                                            std::memory_order_acquire)) {
            // The next to be handed out, which the one that gave it back
            // wrote last, is fetched before it is asked for.
            if (below) {
                quellix::prefetch_for_write(element_header(impl, below - 1));
                __builtin_prefetch(&impl->below[below - 1]);
            }
            return element_header(impl, slot - 1) + 1;
        }
        top = impl->top.load(std::memory_order_acquire);
    }
}

// The element's number without a division: exact while offsets and the
// stride stay below 2^32 (Lemire, Kaser, Kurz: "Faster remainder by direct
// computation").
uint32_t element_number(PoolImpl* impl, void* element) {
    const auto offset = uint64_t(static_cast<char*>(element) - XMEM_HEADER_SIZE - impl->elements);
    if (offset >> 32 || impl->stride >> 32) return uint32_t(offset / impl->stride);
    return uint32_t((static_cast<unsigned __int128>(offset) * impl->stride_inverse) >> 64);
}

void owner_push(PoolImpl* impl, void* element) {
    const uint32_t slot = element_number(impl, element) + 1;
    const uint64_t top = impl->top.load(std::memory_order_relaxed);
    below_of(impl, slot - 1).store(uint32_t(top), std::memory_order_relaxed);
    impl->top.store(next_top(top, slot), std::memory_order_relaxed);
}

void push_free(PoolImpl* impl, void* element) {
    const uint32_t slot = element_number(impl, element) + 1;
    uint64_t top = impl->top.load(std::memory_order_relaxed);
    // Sequentially consistent, as is the waiter's look at the top: a waiter
    // for room either sees the element or is seen by whoever wakes it.
    do {
        below_of(impl, slot - 1).store(uint32_t(top), std::memory_order_relaxed);
    } while (!impl->top.compare_exchange_weak(top, next_top(top, slot), std::memory_order_seq_cst,
                                              std::memory_order_relaxed));
}

// The process-wide barrier needs the process registered once; without it
// (an old kernel) no pool has an owner.
bool barrier_available() {
    static const bool registered = syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    return registered;
}

// True when the calling thread owns the pool and may work on it with plain
// loads and stores until owner_leave.
bool owner_enter(PoolImpl* impl) {
    // A shared pool's owner marks nothing on the line that every user of
    // the pool changes.
    if (impl->owner != __builtin_thread_pointer() || impl->shared.load(std::memory_order_relaxed))
        return false;
    impl->owner_busy.store(1, std::memory_order_relaxed);
    // Only the compiler must keep the mark before the check; the thread
    // that shares the pool orders both through the process-wide barrier.
    std::atomic_signal_fence(std::memory_order_seq_cst);
    if (impl->shared.load(std::memory_order_relaxed) == 0) return true;
    impl->owner_busy.store(0, std::memory_order_release);
    return false;
}

void owner_leave(PoolImpl* impl) { impl->owner_busy.store(0, std::memory_order_release); }

// Makes the pool shared, after which the caller may use the atomic operations.
void share_pool(PoolImpl* impl) {
    if (impl->shared.load(std::memory_order_acquire) == 1) return;
    uint32_t expected = 0;
    if (impl->shared.compare_exchange_strong(expected, 2, std::memory_order_seq_cst)) {
        // After the barrier the owner either sees the mark or has its own
        // operation marked where this thread sees it.
        syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
        while (impl->owner_busy.load(std::memory_order_acquire)) cpu_relax();
        impl->shared.store(1, std::memory_order_release);
        return;
    }
    while (impl->shared.load(std::memory_order_acquire) != 1) std::this_thread::yield();
}

void* owner_pop(PoolImpl* impl) {
    const uint64_t top = impl->top.load(std::memory_order_relaxed);
    const uint32_t slot = uint32_t(top);
    if (slot == 0) return nullptr;
    impl->top.store(next_top(top, below_of(impl, slot - 1).load(std::memory_order_relaxed)), std::memory_order_relaxed);
    impl->state.store(impl->state.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
    return element_header(impl, slot - 1) + 1;
}

// The state left after the owner took `amount` off it.
int64_t owner_drop_state(PoolImpl* impl, int64_t amount) {
    const int64_t left = impl->state.load(std::memory_order_relaxed) - amount;
    impl->state.store(left, std::memory_order_relaxed);
    return left;
}

// `reported` is the size the out-of-memory message names.
void* new_heap_block(uint64_t size, int64_t reported) {
    if (size > UINT32_MAX - XMEM_HEADER_SIZE) quellix::out_of_memory(reported);
    auto* h = static_cast<XmemBlockHeader*>(std::malloc(size + XMEM_HEADER_SIZE));
    if (!h) quellix::out_of_memory(reported);
    h->refcount = 1;
    h->size = uint32_t(size);
    h->owner = nullptr;
    return h + 1;
}

void release_heap_block(void* user) {
    XmemBlockHeader* h = header_of(user);
    if (drop_reference(h)) std::free(h);
}

void free_pool_block(PoolImpl* impl) {
    impl->~PoolImpl();
    void* block = impl;
    release_heap_block(block);
}

// After an element went back or the pool's life ended, `left` being what
// remains of the state: the last of everything frees the pool, and waiters
// for room (who hold it) look again. The consumer's batches wake them by
// their own rule and pass no hold check.
void state_dropped(PoolImpl* impl, int64_t left, bool destroyed) {
    if (left == 0)
        free_pool_block(impl);
    else if (left >= kPoolHold)
        quellix::pool_waiters_look_again(destroyed);
}

int64_t drop_state(PoolImpl* impl, int64_t amount) {
    return impl->state.fetch_sub(amount, std::memory_order_seq_cst) - amount;
}

// Ends the pool's own life (kPoolAlive) or a waiter's hold (kPoolHold); the
// last of those and of the elements out frees it.
void drop_pool_claim(PoolImpl* impl, int64_t claim) {
    if (impl->uncounted) return;
    int64_t left;
    if (owner_enter(impl)) {
        left = owner_drop_state(impl, claim);
        owner_leave(impl);
    } else {
        share_pool(impl);
        left = drop_state(impl, claim);
    }
    if (claim == kPoolAlive)
        state_dropped(impl, left, true);
    else if (left == 0)
        free_pool_block(impl);
}

}  // namespace

extern "C" {

void* xmalloc_intern(int size) {
    if (size < 0) quellix::out_of_memory(size);
    return new_heap_block(uint64_t(size), size);
}

void* xlink_intern(void* block) {
    if (block) refs(header_of(block)).fetch_add(1);
    return block;
}

void xfree_intern(void** holder) {
    if (!holder || !*holder) return;
    void* block = *holder;
    XmemBlockHeader* h = header_of(block);
    if (h->owner) {
        xmem_pool_free_intern(static_cast<XmemPool*>(h->owner), holder);
        return;
    }
    *holder = nullptr;
    release_heap_block(block);
}

void* xrealloc_intern(void** holder, unsigned size) {
    void* block = holder ? *holder : nullptr;
    if (!block) return size == 0 ? nullptr : new_heap_block(size, size);
    XmemBlockHeader* h = header_of(block);
    const int32_t count = refs(h).load();
    if (count > 1) xexit("xrealloc: can't realloc a linked block! %p (%i)\n", block, count);
    if (size == 0) {
        xfree_intern(holder);
        return nullptr;
    }
    if (h->owner) {
        void* fresh = new_heap_block(size, size);
        std::memcpy(fresh, block, size < h->size ? size : h->size);
        xmem_pool_free_intern(static_cast<XmemPool*>(h->owner), holder);
        return fresh;
    }
    if (uint64_t(size) > UINT32_MAX - XMEM_HEADER_SIZE) quellix::out_of_memory(size);
    auto* moved = static_cast<XmemBlockHeader*>(std::realloc(h, uint64_t(size) + XMEM_HEADER_SIZE));
    if (!moved) quellix::out_of_memory(size);
    moved->size = size;
    // The caller stores the result; the holder still names the old address.
    return moved + 1;
}

unsigned x_msize_intern(void* block) { return block ? header_of(block)->size : 0; }

}  // extern "C"

namespace {

uint64_t pool_bytes(int count, int element_size) {
    const uint64_t stride = XMEM_HEADER_SIZE + round16(uint64_t(element_size));
    return kPoolImplSize + round16(uint64_t(count) * sizeof(uint32_t)) + uint64_t(count) * stride;
}

XmemPool* build_pool(char* base, int count, int element_size) {
    const uint64_t stride = XMEM_HEADER_SIZE + round16(uint64_t(element_size));
    const uint64_t stack = round16(uint64_t(count) * sizeof(uint32_t));
    auto* impl = new (base) PoolImpl{};
    impl->element_count = count;
    impl->element_size = element_size;
    impl->below = reinterpret_cast<uint32_t*>(base + kPoolImplSize);
    impl->elements = base + kPoolImplSize + stack;
    impl->stride = stride;
    impl->stride_inverse = UINT64_MAX / stride + 1;
    impl->owner = barrier_available() ? __builtin_thread_pointer() : nullptr;
    // Element 0 on top, so elements are handed out in order at first.
    for (int i = 0; i < count; ++i) {
        XmemBlockHeader* eh = element_header(impl, uint32_t(i));
        eh->refcount = 0;
        eh->size = uint32_t(element_size);
        eh->owner = handle_of(impl);
        impl->below[i] = i + 1 < count ? uint32_t(i + 2) : 0;
    }
    impl->top.store(count > 0 ? 1 : 0);
    impl->state.store(kPoolAlive);
    return handle_of(impl);
}

}  // namespace

extern "C" {

XmemPool* xmem_pool_create_intern(int count, int element_size) {
    if (count < 0 || element_size < 0) return nullptr;
    // The message names the size of the pool's classic 32-bit layout, which
    // is what callers size their pools by.
    const int64_t classic = int64_t(count) * (int64_t(element_size) + 12) + 36;
    return build_pool(static_cast<char*>(new_heap_block(pool_bytes(count, element_size), classic)), count,
                      element_size);
}

void* xmem_pool_malloc_intern(XmemPool* pool) {
    if (!pool) return nullptr;
    PoolImpl* impl = impl_of(pool);
    if (!(impl->state.load(std::memory_order_relaxed) & kPoolAlive)) return nullptr;  // destroyed
    void* element;
    if (owner_enter(impl)) {
        element = owner_pop(impl);
        owner_leave(impl);
    } else {
        share_pool(impl);
        element = pop_free(impl);
        if (element && !impl->uncounted) impl->state.fetch_add(1, std::memory_order_relaxed);
    }
    if (!element) return nullptr;
    refs(header_of(element)).store(1, std::memory_order_relaxed);
    return element;
}

void xmem_pool_free_intern(XmemPool* pool, void** holder) {
    if (!holder) return;
    void* element = *holder;
    *holder = nullptr;
    if (!element) return;
    XmemBlockHeader* h = header_of(element);
    // The element knows its pool; a heap block handed here by mistake is
    // released as a heap block rather than pushed onto a foreign stack.
    if (!h->owner) {
        release_heap_block(element);
        return;
    }
    (void)pool;
    PoolImpl* impl = impl_of(static_cast<XmemPool*>(h->owner));
    // Only the release of the last reference touches the free stack. A
    // release of an element already free is dropped: a second push would
    // hand the element out twice.
    if (!drop_reference(h)) return;
    if (owner_enter(impl)) {
        owner_push(impl, element);
        const int64_t left = owner_drop_state(impl, 1);
        owner_leave(impl);
        state_dropped(impl, left, false);
        return;
    }
    share_pool(impl);
    push_free(impl, element);
    if (!impl->uncounted) state_dropped(impl, drop_state(impl, 1), false);
}

void xmem_pool_destroy_intern(XmemPool** holder) {
    if (!holder || !*holder) return;
    PoolImpl* impl = impl_of(*holder);
    *holder = nullptr;
    drop_pool_claim(impl, kPoolAlive);
}

}  // extern "C"

static_assert(kPoolImplSize <= quellix::kPoolHeadRoom, "the pool's bookkeeping fits its head room");

XmemPool* quellix::create_uncounted_pool_in(void* storage, uint64_t bytes, int count, int element_size) {
    if (count < 0 || element_size < 0 || !storage || reinterpret_cast<uintptr_t>(storage) % 16 != 0 ||
        bytes < pool_bytes(count, element_size))
        return nullptr;
    XmemPool* pool = build_pool(static_cast<char*>(storage), count, element_size);
    impl_of(pool)->uncounted = true;
    impl_of(pool)->owner = nullptr;  // every producer and the consumer share it
    return pool;
}

bool quellix::pool_hold(XmemPool* pool) {
    PoolImpl* impl = impl_of(pool);
    if (impl->uncounted) return true;
    if (owner_enter(impl)) {
        const int64_t state = impl->state.load(std::memory_order_relaxed);
        const bool alive = state & kPoolAlive;
        if (alive) impl->state.store(state + kPoolHold, std::memory_order_relaxed);
        owner_leave(impl);
        return alive;
    }
    share_pool(impl);
    int64_t state = impl->state.load(std::memory_order_relaxed);
    do {
        if (!(state & kPoolAlive)) return false;
    } while (!impl->state.compare_exchange_weak(state, state + kPoolHold, std::memory_order_seq_cst,
                                                std::memory_order_relaxed));
    return true;
}

void quellix::pool_let_go(XmemPool* pool) { drop_pool_claim(impl_of(pool), kPoolHold); }

bool quellix::pool_destroyed(XmemPool* pool) {
    return !(impl_of(pool)->state.load(std::memory_order_seq_cst) & kPoolAlive);
}

bool quellix::pool_exhausted(XmemPool* pool) { return uint32_t(impl_of(pool)->top.load(std::memory_order_seq_cst)) == 0; }

void quellix::pool_free_batch(XmemPool* pool, void* const* elements, int count) {
    PoolImpl* impl = impl_of(pool);
    uint32_t first = 0, last = 0;  // 1 + element number; 0: none yet
    int64_t pushed = 0;
    for (int i = 0; i < count; ++i) {
        if (!drop_reference(header_of(elements[i]))) continue;
        const uint32_t slot = element_number(impl, elements[i]) + 1;
        if (last) below_of(impl, last - 1).store(slot, std::memory_order_relaxed);
        else first = slot;
        last = slot;
        ++pushed;
    }
    if (!first) return;
    share_pool(impl);
    uint64_t top = impl->top.load(std::memory_order_relaxed);
    do {
        below_of(impl, last - 1).store(uint32_t(top), std::memory_order_relaxed);
    } while (!impl->top.compare_exchange_weak(top, next_top(top, first), std::memory_order_seq_cst,
                                              std::memory_order_relaxed));
    if (!impl->uncounted && drop_state(impl, pushed) == 0) free_pool_block(impl);
}
