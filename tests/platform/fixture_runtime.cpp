// Stand-in runtime: one counter that every loaded module must share.
#include <atomic>

namespace {
std::atomic<int> g_shared_total{0};
}

extern "C" __attribute__((visibility("default"))) int fixture_runtime_add(int n) { return g_shared_total += n; }
