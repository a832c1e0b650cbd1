// A cycle-time add-on for the frame's tests: it notes every call in the
// file that $TARKOVA_LOG names, one line each, and when its window is to
// show it asks the handed time-range function for the slot's span. Built
// twice: TARKOVA_LACKS_SHOW leaves out the window's export.
#include <cstdio>
#include <cstdlib>

#include "shell/takt_addon.h"

#define TARKOVA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

TaktFunction g_functions[kTaktFunctionCount];

void note(const char* format, long long a, long long b, long long c, long long d) {
    const char* path = std::getenv("TARKOVA_LOG");
    if (!path) return;
    if (std::FILE* f = std::fopen(path, "a")) {
        std::fprintf(f, format, a, b, c, d);
        std::fputc('\n', f);
        std::fclose(f);
    }
}

// Unloading is part of what the tests see.
__attribute__((destructor)) void unloaded() { note("unload", 0, 0, 0, 0); }

}  // namespace

TARKOVA_EXPORT int TransferFunction(int index, TaktFunction function) {
    note("transfer %lld %lld", index, function != nullptr, 0, 0);
    if (index >= 0 && index < kTaktFunctionCount) g_functions[index] = function;
    return 0;
}

#ifndef TARKOVA_LACKS_SHOW
TARKOVA_EXPORT int ShowTaktWindow(void* store, int file_slot) {
    note("show %lld %lld", file_slot, store != nullptr, 0, 0);
    if (auto range = reinterpret_cast<TaktTimeRangeFn>(g_functions[kTaktTimeRange])) {
        int64_t start = 0, end = 0;
        uint16_t date[7] = {};
        const int r = range(file_slot, &start, &end, date);
        note("range %lld %lld %lld %lld", r, start, end, date[6]);
    }
    return 0;
}
#endif
