#include "process_entry.h"

#include <dlfcn.h>

namespace platform::detail {

void* program_entry(const char* name, const void* own) {
    // Asked through the program's own handle: a module linked with
    // -Bsymbolic would find its own entry first through RTLD_DEFAULT.
    void* program = dlopen(nullptr, RTLD_NOW);
    if (!program) return nullptr;
    void* fn = dlsym(program, name);
    dlclose(program);
    return fn == own ? nullptr : fn;
}

}  // namespace platform::detail
