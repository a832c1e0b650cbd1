// Reference-counted heap blocks and fixed-size element pools, shared by every
// module through the runtime's exports.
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
// is the classic one: entries `used` to count - 1 are the free elements, so
// the count of elements handed out is the stack pointer too. Both change
// together under a lock held for a few instructions, taken with one atomic
// exchange and given back with a plain store: one atomic read-modify-write
// per allocate or free, where a lock-free stack beside an atomic count
// needs two.
struct PoolImpl {
    int32_t element_count;
    int32_t element_size;
    int32_t used;   // changed under `lock`, read by anyone
    int32_t alive;  // 1 until the pool is destroyed; under `lock`
    std::atomic<uint32_t> lock;
    // The queue's node pool, which lives as long as the process and is
    // never destroyed.
    bool uncounted;
    uint32_t* stack;  // element numbers
    char* elements;
    uint64_t stride;
};
static_assert(offsetof(PoolImpl, element_size) == offsetof(XmemPool, element_size));
static_assert(offsetof(PoolImpl, used) == offsetof(XmemPool, used));
static_assert(offsetof(PoolImpl, alive) == offsetof(XmemPool, reserved));

constexpr uint64_t kPoolImplSize = round16(sizeof(PoolImpl));

PoolImpl* impl_of(XmemPool* pool) { return reinterpret_cast<PoolImpl*>(pool); }
XmemPool* handle_of(PoolImpl* impl) { return reinterpret_cast<XmemPool*>(impl); }

std::atomic_ref<int32_t> used_of(PoolImpl* impl) { return std::atomic_ref<int32_t>(impl->used); }

XmemBlockHeader* element_header(PoolImpl* impl, uint32_t number) {
    return reinterpret_cast<XmemBlockHeader*>(impl->elements + uint64_t(number) * impl->stride);
}

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// A holder that lost its processor is waited for with yields rather than
// spun past for a whole time slice.
void lock_pool(PoolImpl* impl) {
    for (int spins = 0;; ++spins) {
        if (impl->lock.load(std::memory_order_relaxed) == 0 &&
            impl->lock.exchange(1, std::memory_order_acquire) == 0)
            return;
        if (spins < 64)
            cpu_relax();
        else
            std::this_thread::yield();
    }
}

void unlock_pool(PoolImpl* impl) { impl->lock.store(0, std::memory_order_release); }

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
    impl->used = 0;
    impl->alive = 1;
    impl->stack = reinterpret_cast<uint32_t*>(base + kPoolImplSize);
    impl->elements = base + kPoolImplSize + stack;
    impl->stride = stride;
    for (int i = 0; i < count; ++i) {
        XmemBlockHeader* eh = element_header(impl, uint32_t(i));
        eh->refcount = 0;
        eh->size = uint32_t(element_size);
        eh->owner = handle_of(impl);
        impl->stack[i] = uint32_t(i);
    }
    return handle_of(impl);
}

void free_pool_block(PoolImpl* impl) {
    impl->~PoolImpl();
    void* block = impl;
    release_heap_block(block);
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
    // An exhausted pool answers at a glance: a producer polling it never
    // takes the lock from the consumer giving elements back.
    if (used_of(impl).load(std::memory_order_relaxed) >= impl->element_count) return nullptr;
    lock_pool(impl);
    const int32_t used = impl->used;
    if (used >= impl->element_count || !impl->alive) {
        unlock_pool(impl);
        return nullptr;
    }
    const uint32_t number = impl->stack[used];
    used_of(impl).store(used + 1, std::memory_order_relaxed);
    unlock_pool(impl);
    XmemBlockHeader* h = element_header(impl, number);
    refs(h).store(1, std::memory_order_relaxed);
    return h + 1;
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
    const auto number = uint32_t(uint64_t(reinterpret_cast<char*>(h) - impl->elements) / impl->stride);
    lock_pool(impl);
    const int32_t used = impl->used - 1;
    if (used < 0) {  // more returned than handed out: the stack is left whole
        unlock_pool(impl);
        return;
    }
    impl->stack[used] = number;
    used_of(impl).store(used, std::memory_order_relaxed);
    // A pool destroyed while elements were out goes with the last of them.
    const bool last = used == 0 && !impl->alive;
    unlock_pool(impl);
    if (last) free_pool_block(impl);
}

void xmem_pool_destroy_intern(XmemPool** holder) {
    if (!holder || !*holder) return;
    PoolImpl* impl = impl_of(*holder);
    *holder = nullptr;
    if (impl->uncounted) return;
    lock_pool(impl);
    impl->alive = 0;
    const bool last = impl->used == 0;
    unlock_pool(impl);
    // Elements still out keep the pool until the last comes back, so no
    // holder is left with freed memory.
    if (last) free_pool_block(impl);
}

}  // extern "C"

static_assert(kPoolImplSize <= quellix::kPoolHeadRoom, "the pool's bookkeeping fits its head room");

XmemPool* quellix::create_uncounted_pool_in(void* storage, uint64_t bytes, int count, int element_size) {
    if (count < 0 || element_size < 0 || !storage || reinterpret_cast<uintptr_t>(storage) % 16 != 0 ||
        bytes < pool_bytes(count, element_size))
        return nullptr;
    XmemPool* pool = build_pool(static_cast<char*>(storage), count, element_size);
    impl_of(pool)->uncounted = true;
    return pool;
}

bool quellix::pool_exhausted(XmemPool* pool) {
    PoolImpl* impl = impl_of(pool);
    return used_of(impl).load(std::memory_order_relaxed) >= impl->element_count;
}
