// Stand-in plug-in: per-copy globals, and calls into the host's runtime.
#include <string>

#include "platform/dynlib.h"
#include "platform/message_box.h"

namespace {
int g_instance_value = 0;
using AddFn = int (*)(int);
AddFn g_runtime_add = nullptr;
}  // namespace

// An inline function with a static local and external linkage, as in any
// header: without the project's module flags its local becomes one
// process-wide symbol shared by all copies.
namespace fixture {
inline int& call_count() {
    static int count = 0;
    return count;
}
}  // namespace fixture
using fixture::call_count;

extern "C" __attribute__((visibility("default"))) void fixture_set(int v) {
    g_instance_value = v;
    ++call_count();
}
extern "C" __attribute__((visibility("default"))) int fixture_get() { return g_instance_value; }
extern "C" __attribute__((visibility("default"))) int fixture_calls() { return call_count(); }

// Binds the runtime by path as a driver does; the host loaded it first, so
// this must be the same module.
extern "C" __attribute__((visibility("default"))) int fixture_bind_runtime(const char* path) {
    void* h = platform::dynlib_open(path, nullptr);
    if (!h) return -1;
    g_runtime_add = reinterpret_cast<AddFn>(platform::dynlib_symbol(h, "fixture_runtime_add", nullptr));
    return g_runtime_add ? 0 : -2;
}
extern "C" __attribute__((visibility("default"))) int fixture_runtime_add_through(int n) {
    return g_runtime_add ? g_runtime_add(n) : -1;
}

// A question asked by the plug-in's own copy of the message-box layer.
extern "C" __attribute__((visibility("default"))) int fixture_ask(int buttons) {
    return platform::message_box("from the plug-in", "plug-in", buttons, platform::kIconQuestion);
}
