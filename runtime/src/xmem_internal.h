#pragma once
// Helpers shared by the runtime's own files; not exported.
#include <cstdint>

#include "korvex/abi.h"

namespace quellix {

inline XmemBlockHeader* header_of(void* user) {
    return reinterpret_cast<XmemBlockHeader*>(static_cast<char*>(user) - XMEM_HEADER_SIZE);
}

// A pool that keeps no count of the elements handed out and is never
// destroyed (xmem_pool_destroy_intern leaves it).
XmemPool* create_uncounted_pool(int count, int element_size);

// No element free just now (a glance without taking one).
bool pool_exhausted(XmemPool* pool);

// Ends the process with the runtime's out-of-memory message.
[[noreturn]] void out_of_memory(int64_t bytes);

}  // namespace quellix
