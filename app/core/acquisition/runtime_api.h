#pragma once
// The main program's binding of the runtime quellix: every call of the
// recording core into the runtime goes through these pointers. Bound once at
// start-up; module_handle stays null while the runtime is not bound, and
// code that can run headless checks it first.
#include "binding/quellix_api.h"

namespace korvex::core {

extern QuellixApi g_quellix_api;

// True while the runtime is bound.
inline bool runtime_bound() { return g_quellix_api.module_handle != nullptr; }

// Frees a runtime block through the bound allocator and clears the pointer.
void runtime_free(void* block);

}  // namespace korvex::core
