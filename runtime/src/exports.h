#pragma once
// The runtime's exported C functions. Only what is declared here is visible
// outside quellix.so (the version script hides everything else).
#include <cstdint>

#include "binding/quellix_api.h"
#include "korvex/abi.h"

#define QUELLIX_EXPORT __attribute__((visibility("default")))

extern "C" {
// Memory blocks and pools.
QUELLIX_EXPORT void* xmalloc_intern(int size);
QUELLIX_EXPORT void* xrealloc_intern(void** holder, unsigned size);
QUELLIX_EXPORT void xfree_intern(void** holder);
QUELLIX_EXPORT void* xlink_intern(void* block);
QUELLIX_EXPORT unsigned x_msize_intern(void* block);
QUELLIX_EXPORT XmemPool* xmem_pool_create_intern(int count, int element_size);
QUELLIX_EXPORT void xmem_pool_destroy_intern(XmemPool** holder);
QUELLIX_EXPORT void* xmem_pool_malloc_intern(XmemPool* pool);
QUELLIX_EXPORT void xmem_pool_free_intern(XmemPool* pool, void** holder);
QUELLIX_EXPORT [[noreturn]] void xexit(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Packet queue.
QUELLIX_EXPORT int sb_init(void);
QUELLIX_EXPORT int sb_deinit(void);
QUELLIX_EXPORT SbNode* sb_make_new_intern(XmemPool* pool, int size);
QUELLIX_EXPORT void sb_unused(SbNode* node, unsigned bits);
QUELLIX_EXPORT void sb_append(SbNode* node);
QUELLIX_EXPORT void* sb_get_next_top(void);
QUELLIX_EXPORT void sb_wait_until_empty(void);
QUELLIX_EXPORT int sb_waiting_packets(void);
QUELLIX_EXPORT void sb_packet_processed(void);
QUELLIX_EXPORT void send_ip_packet(int ip_num, int sub, unsigned size, const void* payload);
QUELLIX_EXPORT SdrvCritSec* get_drv_crit_sec_ptr(void);
QUELLIX_EXPORT int sb_queue_drained(void);  // added; see SB_QUEUE_DRAINED_EXPORT in korvex/abi.h
QUELLIX_EXPORT void sb_wait_for_room(XmemPool* pool);  // added; see SB_WAIT_FOR_ROOM_EXPORT

// Time base and scan-point pacing.
QUELLIX_EXPORT int init_highres_timer(void);
QUELLIX_EXPORT void deinit_highres_timer(void);
QUELLIX_EXPORT int64_t get_time_ms(int64_t* out);
QUELLIX_EXPORT int64_t get_time_bios_timetick(void);
QUELLIX_EXPORT int64_t get_sdrv_timestamp(int64_t* out, int mode);
QUELLIX_EXPORT void timer_restart(int requery, int64_t start);
QUELLIX_EXPORT int64_t timer_sdrv_timestamp_to_ticks(int64_t stamp, int64_t* out, int absolute);
QUELLIX_EXPORT int64_t timer_ticks_to_sdrv_timestamp(int64_t ticks, int64_t* out);
QUELLIX_EXPORT int64_t timer_ms_to_ticks(unsigned ms, int64_t* out);
QUELLIX_EXPORT int check_to_wait_for_next_scanpoint(ScanpointTimer* timer, volatile int* run_state);
// added; see SdrvStampTurn in korvex/abi.h
QUELLIX_EXPORT int reserve_sdrv_timestamp(SdrvStampTurn* turn);
QUELLIX_EXPORT void await_sdrv_timestamp_turn(const SdrvStampTurn* turn);
QUELLIX_EXPORT void end_sdrv_timestamp_turn(const SdrvStampTurn* turn);

// Driver slots, channel numbers, serial ports.
QUELLIX_EXPORT SoftDriverSlot* load_softdriver(DriverTypeRecord* type);
QUELLIX_EXPORT SoftDriverSlot* load_softdriver_from_path(const char* path);
QUELLIX_EXPORT SoftDriverSlot* load_dummydriver(DriverTypeRecord* placeholder, const char* name, int type_id,
                                                int version);
QUELLIX_EXPORT void unload_softdriver(int type_count, DriverTypeRecord* types, int type_index, SoftDriverSlot* slot,
                                      int shutdown, int clear_in_use);
QUELLIX_EXPORT void unload_all_softdriver(int type_count, DriverTypeRecord* types);
QUELLIX_EXPORT SoftDriverSlot** get_all_loaded_softdrivers(int* count);
QUELLIX_EXPORT int softdrv_seek_free_ch_num(void* owner);
QUELLIX_EXPORT void* find_channel_owner(int channel);
QUELLIX_EXPORT int softdrv_use_ch_num(void* owner, int channel);
QUELLIX_EXPORT int softdriver_free_ch_num(int channel);
QUELLIX_EXPORT int try_register_all_connections(void);
QUELLIX_EXPORT void free_all_drv_ch_nums(void);
QUELLIX_EXPORT int allocate_all_drv_ch_nums(void);
QUELLIX_EXPORT int comport_mark_used(int port);
QUELLIX_EXPORT int comport_unmark_used(int port);
QUELLIX_EXPORT int search_for_s7_mpi(void);
}

// Every export has exactly the type its binder expects (function pointers
// do not convert, so a mismatch fails here).
#define QUELLIX_CHECK_TYPE(name) [[maybe_unused]] inline constexpr quellix_##name##_fn quellix_check_##name = &::name;
QUELLIX_EXPORTS(QUELLIX_CHECK_TYPE)
#undef QUELLIX_CHECK_TYPE
[[maybe_unused]] inline constexpr SbQueueDrainedFn quellix_check_sb_queue_drained = &::sb_queue_drained;
[[maybe_unused]] inline constexpr SbWaitForRoomFn quellix_check_sb_wait_for_room = &::sb_wait_for_room;
[[maybe_unused]] inline constexpr SdrvStampReserveFn quellix_check_reserve_sdrv_timestamp = &::reserve_sdrv_timestamp;
[[maybe_unused]] inline constexpr SdrvStampAwaitFn quellix_check_await_sdrv_timestamp_turn = &::await_sdrv_timestamp_turn;
[[maybe_unused]] inline constexpr SdrvStampEndFn quellix_check_end_sdrv_timestamp_turn = &::end_sdrv_timestamp_turn;
