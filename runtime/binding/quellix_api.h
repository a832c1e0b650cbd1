#pragma once
// Run-time binding of the runtime library quellix: every module (main
// program, drivers, bottom layer) reaches the runtime only through these
// pointers, bound by name, so all of them share the one instance that the
// process loaded first.
#include <cstdint>

#include "korvex/abi.h"

extern "C" {
typedef int (*quellix_sb_init_fn)(void);
typedef int (*quellix_sb_deinit_fn)(void);
typedef SbNode* (*quellix_sb_make_new_intern_fn)(XmemPool* pool, int size);
typedef void (*quellix_sb_unused_fn)(SbNode* node, unsigned bits);
typedef void (*quellix_sb_append_fn)(SbNode* node);
typedef void* (*quellix_sb_get_next_top_fn)(void);
typedef void (*quellix_sb_wait_until_empty_fn)(void);
typedef int (*quellix_sb_waiting_packets_fn)(void);
typedef void (*quellix_sb_packet_processed_fn)(void);
typedef void* (*quellix_xmalloc_intern_fn)(int size);
typedef void* (*quellix_xrealloc_intern_fn)(void** holder, unsigned size);
typedef void (*quellix_xfree_intern_fn)(void** holder);
typedef void* (*quellix_xlink_intern_fn)(void* block);
typedef unsigned (*quellix_x_msize_intern_fn)(void* block);
typedef XmemPool* (*quellix_xmem_pool_create_intern_fn)(int count, int element_size);
typedef void (*quellix_xmem_pool_destroy_intern_fn)(XmemPool** holder);
typedef void* (*quellix_xmem_pool_malloc_intern_fn)(XmemPool* pool);
typedef void (*quellix_xmem_pool_free_intern_fn)(XmemPool* pool, void** holder);
typedef void (*quellix_xexit_fn)(const char* format, ...);
typedef SoftDriverSlot* (*quellix_load_softdriver_fn)(DriverTypeRecord* type);
typedef SoftDriverSlot* (*quellix_load_softdriver_from_path_fn)(const char* path);
typedef SoftDriverSlot* (*quellix_load_dummydriver_fn)(DriverTypeRecord* placeholder, const char* name, int type_id,
                                                       int version);
typedef void (*quellix_unload_softdriver_fn)(int type_count, DriverTypeRecord* types, int type_index,
                                             SoftDriverSlot* slot, int shutdown, int clear_in_use);
typedef void (*quellix_unload_all_softdriver_fn)(int type_count, DriverTypeRecord* types);
typedef SoftDriverSlot** (*quellix_get_all_loaded_softdrivers_fn)(int* count);
typedef int (*quellix_softdrv_seek_free_ch_num_fn)(void* owner);
typedef void* (*quellix_find_channel_owner_fn)(int channel);
typedef int (*quellix_softdrv_use_ch_num_fn)(void* owner, int channel);
typedef int (*quellix_softdriver_free_ch_num_fn)(int channel);
typedef int (*quellix_try_register_all_connections_fn)(void);
typedef SdrvCritSec* (*quellix_get_drv_crit_sec_ptr_fn)(void);
typedef void (*quellix_free_all_drv_ch_nums_fn)(void);
typedef int (*quellix_allocate_all_drv_ch_nums_fn)(void);
typedef void (*quellix_send_ip_packet_fn)(int ip_num, int sub, unsigned size, const void* payload);
typedef int (*quellix_init_highres_timer_fn)(void);
typedef void (*quellix_deinit_highres_timer_fn)(void);
typedef int64_t (*quellix_get_time_ms_fn)(int64_t* out);
typedef int64_t (*quellix_get_time_bios_timetick_fn)(void);
typedef int64_t (*quellix_get_sdrv_timestamp_fn)(int64_t* out, int mode);
typedef void (*quellix_timer_restart_fn)(int requery, int64_t start);
typedef int64_t (*quellix_timer_sdrv_timestamp_to_ticks_fn)(int64_t stamp, int64_t* out, int absolute);
typedef int64_t (*quellix_timer_ticks_to_sdrv_timestamp_fn)(int64_t ticks, int64_t* out);
typedef int64_t (*quellix_timer_ms_to_ticks_fn)(unsigned ms, int64_t* out);
typedef int (*quellix_check_to_wait_for_next_scanpoint_fn)(ScanpointTimer* timer, volatile int* run_state);
typedef int (*quellix_comport_mark_used_fn)(int port);
typedef int (*quellix_comport_unmark_used_fn)(int port);
typedef int (*quellix_search_for_s7_mpi_fn)(void);
}

// The 47 exports in binding order.
#define QUELLIX_EXPORTS(X)                                                                             \
    X(sb_init) X(sb_deinit) X(sb_make_new_intern) X(sb_unused) X(sb_append) X(sb_get_next_top)         \
    X(sb_wait_until_empty) X(sb_waiting_packets) X(sb_packet_processed) X(xmalloc_intern)             \
    X(xrealloc_intern) X(xfree_intern) X(xlink_intern) X(x_msize_intern) X(xmem_pool_create_intern)   \
    X(xmem_pool_destroy_intern) X(xmem_pool_malloc_intern) X(xmem_pool_free_intern) X(xexit)          \
    X(load_softdriver) X(load_softdriver_from_path) X(load_dummydriver) X(unload_softdriver)          \
    X(unload_all_softdriver) X(get_all_loaded_softdrivers) X(softdrv_seek_free_ch_num)               \
    X(find_channel_owner) X(softdrv_use_ch_num) X(softdriver_free_ch_num)                             \
    X(try_register_all_connections) X(get_drv_crit_sec_ptr) X(free_all_drv_ch_nums)                  \
    X(allocate_all_drv_ch_nums) X(send_ip_packet) X(init_highres_timer) X(deinit_highres_timer)       \
    X(get_time_ms) X(get_time_bios_timetick) X(get_sdrv_timestamp) X(timer_restart)                   \
    X(timer_sdrv_timestamp_to_ticks) X(timer_ticks_to_sdrv_timestamp) X(timer_ms_to_ticks)            \
    X(check_to_wait_for_next_scanpoint) X(comport_mark_used) X(comport_unmark_used)                   \
    X(search_for_s7_mpi)

inline constexpr int kQuellixExportCount = 47;

struct QuellixApi {
#define QUELLIX_API_MEMBER(name) quellix_##name##_fn name = nullptr;
    QUELLIX_EXPORTS(QUELLIX_API_MEMBER)
#undef QUELLIX_API_MEMBER
    // Added exports (korvex/abi.h): null when the bound runtime lacks them.
    SbQueueDrainedFn sb_queue_drained = nullptr;
    SbWaitForRoomFn sb_wait_for_room = nullptr;
    SdrvStampReserveFn reserve_sdrv_timestamp = nullptr;
    SdrvStampAwaitFn await_sdrv_timestamp_turn = nullptr;
    SdrvStampEndFn end_sdrv_timestamp_turn = nullptr;
    void* module_handle = nullptr;  // null while not bound
};

// 0 bound; -1 already bound or the library does not load; -2 an export is
// missing (the library is freed again and the handle cleared).
// With a null path the copy already in the process is taken (matched by file
// or by its soname "quellix.so"), else "quellix.so" from the program folder.
int bind_quellix(QuellixApi* api, const char* path_or_null);
// Frees the library and clears every pointer; nothing when not bound.
void unbind_quellix(QuellixApi* api);

// Names of the 47 exports in binding order (for checks and messages).
const char* const* quellix_export_names();
// Names of the added exports, which a runtime may lack.
const char* const* quellix_added_export_names();
