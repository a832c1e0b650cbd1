// The 17 C exports of dunmere.so; everything behind them is in the engine.
#include "bl_simulation.h"
#include "bl_state.h"

#define BL_EXPORT extern "C" __attribute__((visibility("default")))

BL_EXPORT int32_t bl_init(const char* driver_folder) { return dunmere::init(driver_folder); }
BL_EXPORT int32_t bl_deinit(void) { return dunmere::deinit(); }
BL_EXPORT int32_t bl_register_connection(const BlConnection* record, int32_t mode) {
    return dunmere::register_connection(record, mode);
}
BL_EXPORT int32_t bl_delete_registered_connections(void) { return dunmere::delete_registered_connections(); }
BL_EXPORT int32_t bl_establish_connection(int32_t string_id_base) {
    return dunmere::establish_connection(string_id_base);
}
BL_EXPORT int32_t bl_loose_connection(void) { return dunmere::loose_connection(); }
BL_EXPORT int32_t bl_reconnect(void) { return dunmere::reconnect(); }
BL_EXPORT BlReadFn bl_get_mix_read_ptr(int32_t n) { return dunmere::read_function_for(n); }
BL_EXPORT int32_t bl_addr_count_query(int32_t n) { return dunmere::addr_count_query(n); }
BL_EXPORT int32_t bl_new_scan_struc(int32_t connection, int32_t n, ScanListEntry* list, int32_t nsrc,
                                    const void* table) {
    return dunmere::new_scan_struc(connection, n, list, nsrc, table);
}
BL_EXPORT int32_t bl_update_bit_pass_mask(int32_t connection) { return dunmere::update_bit_pass_mask(connection); }
BL_EXPORT int32_t bl_get_cycle_status(int32_t command) { return dunmere::get_cycle_status(command); }
BL_EXPORT int32_t bl_start_cycle(AddressRecord** list, int32_t n) { return dunmere::start_cycle(list, n); }
BL_EXPORT int32_t bl_stop_cycle_thread(int32_t) { return dunmere::stop_cycle_thread(); }
BL_EXPORT int32_t bl_update_from_packet(int32_t, int32_t, const uint8_t*) {
    std::lock_guard<platform::CriticalSection> hold(dunmere::bl_lock());
    return 1;
}
BL_EXPORT int32_t bl_get_settings_size(int32_t) { return 0; }
BL_EXPORT int32_t bl_get_settings(int32_t, uint8_t*) { return 1; }

// Each export has exactly the type its binder expects.
#define BL_CHECK_TYPE(name) [[maybe_unused]] static constexpr name##_fn check_##name = &::name;
BL_FUNCTIONS(BL_CHECK_TYPE)
#undef BL_CHECK_TYPE
