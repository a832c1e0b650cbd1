#pragma once
// Helpers shared by the runtime's own files; not exported.
#include <cstdint>

#include "korvex/abi.h"

namespace quellix {

inline XmemBlockHeader* header_of(void* user) {
    return reinterpret_cast<XmemBlockHeader*>(static_cast<char*>(user) - XMEM_HEADER_SIZE);
}

// Fetches the line at `p` for a write to come: a plain prefetch would bring
// it shared while another processor still has it, and the write would wait
// for it once more. Processors without the instruction take it as a no-op.
inline void prefetch_for_write(const void* p) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("prefetchw %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p, 1);
#endif
}

// Room for an uncounted pool's bookkeeping in storage of the caller's own.
inline constexpr uint64_t kPoolHeadRoom = 256;
constexpr uint64_t pool_storage_size(int count, int element_size) {
    const auto r16 = [](uint64_t n) { return (n + 15) & ~uint64_t(15); };
    return kPoolHeadRoom + r16(uint64_t(count) * 4) + uint64_t(count) * (XMEM_HEADER_SIZE + r16(uint64_t(element_size)));
}
// A pool that keeps no count of the elements handed out and is never
// destroyed (xmem_pool_destroy_intern leaves it), built in `storage` (16-byte aligned, at least
// pool_storage_size bytes), which outlives every use: a pool that lives as
// long as the module allocates nothing that an unload would lose. Null when
// the storage is too small.
XmemPool* create_uncounted_pool_in(void* storage, uint64_t bytes, int count, int element_size);

// No element free just now (a glance without taking one).
bool pool_exhausted(XmemPool* pool);

// Keeps a pool's memory while the caller looks at it, even across a destroy
// by another thread and the return of its last element: the last of the
// holds, the elements and the pool's own life frees it. False (and no hold)
// when the pool is already destroyed. Every true answer needs one pool_let_go.
bool pool_hold(XmemPool* pool);
void pool_let_go(XmemPool* pool);
// Destroyed, though its memory may still be held or elements still out.
bool pool_destroyed(XmemPool* pool);

// Drops a reference of `count` elements of `pool`; those that lost their
// last go back together, with one exchange and one change of the count.
// Waiters for room are left to the caller to wake.
void pool_free_batch(XmemPool* pool, void* const* elements, int count);

// Called, by the packet queue's definition, when an element went back to a
// held pool (one that a waiter for room looks at) one at a time, or when a
// held pool was destroyed: its waiters look again, so none of them needs to
// look on a timer.
void pool_waiters_look_again(bool destroyed);

// Ends the process with the runtime's out-of-memory message.
[[noreturn]] void out_of_memory(int64_t bytes);

}  // namespace quellix
