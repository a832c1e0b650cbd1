// Reference-counted heap blocks and fixed-size element pools, shared by every
// module through the runtime's exports.
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#include "exports.h"
#include "spin_lock.h"
#include "xmem_internal.h"

namespace {

using quellix::header_of;

std::atomic_ref<int32_t> refs(XmemBlockHeader* h) { return std::atomic_ref<int32_t>(h->refcount); }

constexpr uint64_t round16(uint64_t n) { return (n + 15) & ~uint64_t(15); }

// The pool's user area: the public head first (the handle points at it),
// then what only the runtime touches.
struct PoolImpl {
    XmemPool head;
    quellix::SpinLock lock;
    void** free_stack;
    // Set by a destroy while elements are still handed out: the pool then
    // goes when the last of them comes back, so no holder is left with
    // freed memory.
    bool doomed;
};

constexpr uint64_t kPoolImplSize = round16(sizeof(PoolImpl));

PoolImpl* impl_of(XmemPool* pool) { return reinterpret_cast<PoolImpl*>(pool); }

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
    if (refs(h).fetch_sub(1) == 1) std::free(h);
}

void destroy_pool_now(PoolImpl* impl) {
    impl->lock.~SpinLock();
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
    const uint64_t stack = round16(uint64_t(count) * sizeof(void*));
    const uint64_t total = kPoolImplSize + stack + uint64_t(count) * stride;
    // The message names the size of the pool's classic 32-bit layout, which
    // is what callers size their pools by.
    const int64_t classic = int64_t(count) * (int64_t(element_size) + 12) + 36;
    auto* impl = static_cast<PoolImpl*>(new_heap_block(total, classic));
    impl->head.element_count = count;
    impl->head.element_size = element_size;
    impl->head.used = 0;
    impl->head.reserved = 0;
    new (&impl->lock) quellix::SpinLock();
    impl->doomed = false;
    char* base = reinterpret_cast<char*>(impl);
    impl->free_stack = reinterpret_cast<void**>(base + kPoolImplSize);
    char* elements = base + kPoolImplSize + stack;
    for (int i = 0; i < count; ++i) {
        auto* eh = reinterpret_cast<XmemBlockHeader*>(elements + uint64_t(i) * stride);
        eh->refcount = 0;
        eh->size = uint32_t(element_size);
        eh->owner = &impl->head;
        impl->free_stack[i] = eh + 1;
    }
    return &impl->head;
}

void* xmem_pool_malloc_intern(XmemPool* pool) {
    if (!pool) return nullptr;
    PoolImpl* impl = impl_of(pool);
    // A producer polling an exhausted pool must not contend with the
    // consumer that is giving elements back.
    if (std::atomic_ref<int32_t>(impl->head.used).load(std::memory_order_relaxed) >= impl->head.element_count)
        return nullptr;
    std::lock_guard<quellix::SpinLock> guard(impl->lock);
    if (impl->doomed || impl->head.used >= impl->head.element_count) return nullptr;
    void* element = impl->free_stack[impl->head.used];
    std::atomic_ref<int32_t>(impl->head.used).store(impl->head.used + 1, std::memory_order_relaxed);
    refs(header_of(element)).store(1);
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
    // Dropping one of several references needs no lock: only the last
    // release touches the free stack.
    const int32_t before = refs(h).fetch_sub(1);
    if (before > 1) return;
    if (before <= 0) {
        // Released once too often: a second push would hand the element
        // out twice, so the extra release is dropped.
        refs(h).fetch_add(1);
        return;
    }
    bool finished = false;
    {
        std::lock_guard<quellix::SpinLock> guard(impl->lock);
        if (impl->head.used > 0) {
            const int32_t used = impl->head.used - 1;
            impl->free_stack[used] = element;
            std::atomic_ref<int32_t>(impl->head.used).store(used, std::memory_order_relaxed);
        }
        finished = impl->doomed && impl->head.used == 0;
    }
    if (finished) destroy_pool_now(impl);
}

void xmem_pool_destroy_intern(XmemPool** holder) {
    if (!holder || !*holder) return;
    PoolImpl* impl = impl_of(*holder);
    *holder = nullptr;
    {
        std::lock_guard<quellix::SpinLock> guard(impl->lock);
        if (impl->head.used > 0) {
            impl->doomed = true;
            return;
        }
    }
    destroy_pool_now(impl);
}

}  // extern "C"
