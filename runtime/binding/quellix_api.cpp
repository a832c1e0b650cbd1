#include "binding/quellix_api.h"

#include <dlfcn.h>

#include <string>

#include "platform/dynlib.h"
#include "platform/paths.h"

namespace {

const char kRuntimeFile[] = "quellix";

std::string runtime_file_name() { return std::string(kRuntimeFile) + platform::kLibrarySuffix; }

// A module that is already in the process, with a reference of our own.
void* take_loaded(const char* name) { return dlopen(name, RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD); }

void* open_runtime(const char* path_or_null) {
    if (path_or_null) {
        if (void* h = take_loaded(path_or_null)) return h;
        return platform::dynlib_open(path_or_null, nullptr);
    }
    // The runtime is built with its file name as soname, so whichever module
    // loaded it first, a lookup by that name finds the same instance.
    const std::string name = runtime_file_name();
    if (void* h = take_loaded(name.c_str())) return h;
    const std::string path = platform::program_dir() + name;
    if (void* h = take_loaded(path.c_str())) return h;
    return platform::dynlib_open(path.c_str(), nullptr);
}

void clear(QuellixApi* api) { *api = QuellixApi{}; }

}  // namespace

int bind_quellix(QuellixApi* api, const char* path_or_null) {
    if (!api || api->module_handle) return -1;
    void* h = open_runtime(path_or_null);
    if (!h) return -1;
    QuellixApi bound;
    bool complete = true;
#define QUELLIX_BIND(name)                                                                      \
    bound.name = reinterpret_cast<quellix_##name##_fn>(platform::dynlib_symbol(h, #name, nullptr)); \
    complete = complete && bound.name != nullptr;
    QUELLIX_EXPORTS(QUELLIX_BIND)
#undef QUELLIX_BIND
    if (!complete) {
        platform::dynlib_close(h);
        clear(api);
        return -2;
    }
    bound.sb_queue_drained = reinterpret_cast<SbQueueDrainedFn>(platform::dynlib_symbol(h, SB_QUEUE_DRAINED_EXPORT, nullptr));
    bound.sb_wait_for_room = reinterpret_cast<SbWaitForRoomFn>(platform::dynlib_symbol(h, SB_WAIT_FOR_ROOM_EXPORT, nullptr));
    // The stamp turns work only together: all three or none.
    bound.reserve_sdrv_timestamp =
        reinterpret_cast<SdrvStampReserveFn>(platform::dynlib_symbol(h, SDRV_STAMP_RESERVE_EXPORT, nullptr));
    bound.await_sdrv_timestamp_turn =
        reinterpret_cast<SdrvStampAwaitFn>(platform::dynlib_symbol(h, SDRV_STAMP_AWAIT_EXPORT, nullptr));
    bound.end_sdrv_timestamp_turn =
        reinterpret_cast<SdrvStampEndFn>(platform::dynlib_symbol(h, SDRV_STAMP_END_EXPORT, nullptr));
    if (!bound.reserve_sdrv_timestamp || !bound.await_sdrv_timestamp_turn || !bound.end_sdrv_timestamp_turn) {
        bound.reserve_sdrv_timestamp = nullptr;
        bound.await_sdrv_timestamp_turn = nullptr;
        bound.end_sdrv_timestamp_turn = nullptr;
    }
    bound.module_handle = h;
    *api = bound;
    return 0;
}

void unbind_quellix(QuellixApi* api) {
    if (!api || !api->module_handle) return;
    platform::dynlib_close(api->module_handle);
    clear(api);
}

const char* const* quellix_export_names() {
#define QUELLIX_NAME(name) #name,
    static const char* const names[] = {QUELLIX_EXPORTS(QUELLIX_NAME) nullptr};
#undef QUELLIX_NAME
    return names;
}

const char* const* quellix_added_export_names() {
    static const char* const names[] = {SB_QUEUE_DRAINED_EXPORT, SB_WAIT_FOR_ROOM_EXPORT, SDRV_STAMP_RESERVE_EXPORT,
                                        SDRV_STAMP_AWAIT_EXPORT, SDRV_STAMP_END_EXPORT, nullptr};
    return names;
}
