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
// points at it) followed by what only the runtime touches. Taking and giving
// back are a pop and a push on the free stack under the pool's spin lock:
// one atomic exchange per operation, held for a few instructions, so a
// producer and the consumer giving its elements back barely meet.
struct PoolImpl {
    int32_t element_count;
    int32_t element_size;
    // Under the lock. Entries used..count-1 of the free stack are the free
    // elements. A destroy while elements are still out leaves the pool to
    // go with the last of them, so no holder keeps freed memory.
    int32_t used;
    int32_t alive;
    std::atomic<uint32_t> lock;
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

// `used` is read without the lock by whoever watches the pool.
void set_used(PoolImpl* impl, int32_t used) { std::atomic_ref<int32_t>(impl->used).store(used, std::memory_order_relaxed); }

void cpu_relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

void lock_pool(PoolImpl* impl) {
    for (int spins = 0;; ++spins) {
        if (impl->lock.load(std::memory_order_relaxed) == 0 &&
            impl->lock.exchange(1, std::memory_order_acquire) == 0)
            return;
        // A holder that lost its processor would otherwise be spun past for
        // a whole time slice.
        if (spins < 64)
            cpu_relax();
        else
            std::this_thread::yield();
    }
}

void unlock_pool(PoolImpl* impl) { impl->lock.store(0, std::memory_order_release); }

XmemBlockHeader* element_header(PoolImpl* impl, uint32_t number) {
    return reinterpret_cast<XmemBlockHeader*>(impl->elements + uint64_t(number) * impl->stride);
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

void delete_pool(PoolImpl* impl) {
    impl->~PoolImpl();
    void* block = impl;
    release_heap_block(block);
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

XmemPool* xmem_pool_create_intern(int count, int element_size) {
    if (count < 0 || element_size < 0) return nullptr;
    const uint64_t stride = XMEM_HEADER_SIZE + round16(uint64_t(element_size));
    const uint64_t stack = round16(uint64_t(count) * sizeof(uint32_t));
    const uint64_t total = kPoolImplSize + stack + uint64_t(count) * stride;
    // The message names the size of the pool's classic 32-bit layout, which
    // is what callers size their pools by.
    const int64_t classic = int64_t(count) * (int64_t(element_size) + 12) + 36;
    char* base = static_cast<char*>(new_heap_block(total, classic));
    auto* impl = new (base) PoolImpl{};
    impl->element_count = count;
    impl->element_size = element_size;
    impl->used = 0;
    impl->alive = 1;
    impl->stack = reinterpret_cast<uint32_t*>(base + kPoolImplSize);
    impl->elements = base + kPoolImplSize + stack;
    impl->stride = stride;
    // Entry i holds element i, so elements are handed out in order at first.
    for (int i = 0; i < count; ++i) {
        XmemBlockHeader* eh = element_header(impl, uint32_t(i));
        eh->refcount = 0;
        eh->size = uint32_t(element_size);
        eh->owner = handle_of(impl);
        impl->stack[i] = uint32_t(i);
    }
    return handle_of(impl);
}

void* xmem_pool_malloc_intern(XmemPool* pool) {
    if (!pool) return nullptr;
    PoolImpl* impl = impl_of(pool);
    // An exhausted pool answers without the lock: a producer polling it
    // must not keep taking the lock from the consumer giving elements back.
    if (std::atomic_ref<int32_t>(impl->used).load(std::memory_order_relaxed) >= impl->element_count) return nullptr;
    lock_pool(impl);
    const int32_t used = impl->used;
    if (!impl->alive || used >= impl->element_count) {  // destroyed, or all handed out
        unlock_pool(impl);
        return nullptr;
    }
    const uint32_t number = impl->stack[used];
    set_used(impl, used + 1);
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
    impl->stack[used] = number;
    set_used(impl, used);
    const bool last = !impl->alive && used == 0;
    unlock_pool(impl);
    if (last) delete_pool(impl);
}

void xmem_pool_destroy_intern(XmemPool** holder) {
    if (!holder || !*holder) return;
    PoolImpl* impl = impl_of(*holder);
    *holder = nullptr;
    lock_pool(impl);
    impl->alive = 0;
    const bool idle = impl->used == 0;
    unlock_pool(impl);
    if (idle) delete_pool(impl);
}

}  // extern "C"
