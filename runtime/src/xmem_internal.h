#pragma once
// Helpers shared by the runtime's own files; not exported.
#include <cstdint>

#include "korvex/abi.h"

namespace quellix {

inline XmemBlockHeader* header_of(void* user) {
    return reinterpret_cast<XmemBlockHeader*>(static_cast<char*>(user) - XMEM_HEADER_SIZE);
}

// Ends the process with the runtime's out-of-memory message.
[[noreturn]] void out_of_memory(int64_t bytes);

}  // namespace quellix
