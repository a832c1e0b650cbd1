#pragma once
// The 44 functions every driver plug-in exports (the runtime binds 42 of
// them; get_sps_infos and reconnect are bound by nobody). Defined once in
// common/driver_exports.cpp for both drivers.
#include <cstdint>
#include <type_traits>

#include "korvex/abi.h"

#define DRV_EXPORT __attribute__((visibility("default")))

extern "C" {
DRV_EXPORT int addr_count_query(int count, int extra);
DRV_EXPORT int addr_query_size_add(AddressRecord* adr);
DRV_EXPORT int addr_test_access(void);
DRV_EXPORT int adr_check(AddressRecord* adr, int ignored);
DRV_EXPORT int adr_compare(AddressRecord* a, AddressRecord* b);
DRV_EXPORT int adr_get_available_formats(AddressRecord* adr_or_null, AdrFormatEntry* out);
DRV_EXPORT int adr_get_available_formats_size(AddressRecord* adr);
DRV_EXPORT int adr_get_default_format(const uint16_t* type_word);
DRV_EXPORT int adr_get_format_str(AddressRecord* adr, int display, char* out, const double* value);
DRV_EXPORT int adr_get_split(AddressRecord* byte_adr, int bit, AddressRecord* out);
DRV_EXPORT int adr_get_value_from_format_str(AddressRecord* adr, const char* text, double* out);
DRV_EXPORT int adr_split(AddressRecord* adr);
DRV_EXPORT int allocate_channels(SoftDriverSlot* owner, int count, const uint8_t* channels);
DRV_EXPORT int change_language(int code);
DRV_EXPORT void create_drvname_appendix(char* out);
DRV_EXPORT int deinit(void);
DRV_EXPORT int delete_registered_connections(void);
DRV_EXPORT int disconnect(void);
DRV_EXPORT int establish_connection(void);
DRV_EXPORT int free_channels(void);
DRV_EXPORT int gen_same_data_packets(int on);
DRV_EXPORT int get_channel_numbers(int* out);
DRV_EXPORT const char* get_comment_string(void);
DRV_EXPORT int get_comport_data(int* port, int* baud, int* data_bits, char* parity, int* stop_bits);
DRV_EXPORT int get_cycle_status(void);
DRV_EXPORT int get_error_text(int code, char* out);
DRV_EXPORT const char* get_name_id(int* id_out, int fixed);
DRV_EXPORT int get_sps_infos(int* info);
DRV_EXPORT int get_version(void);
DRV_EXPORT int init(SdrvCritSec* driver_lock, const char* driver_folder);
DRV_EXPORT int kill(void);
DRV_EXPORT int mem_pool_freed(void);
DRV_EXPORT int modify_scan_struc(int count, AddressRecord** list, int extra);
DRV_EXPORT int next_adr(AddressRecord* in, AddressRecord* out);
DRV_EXPORT int reconnect(void);
DRV_EXPORT int register_connection(void);
DRV_EXPORT DriverSetupBlob* setup_get_actual(int no_channel_block, int* size_out);
DRV_EXPORT int setup_update(int no_channel_block, SoftDriverSlot* owner, const uint8_t* blob, int size,
                            unsigned version);
DRV_EXPORT int setup_win(void);
DRV_EXPORT int start(void);
DRV_EXPORT int start_cycle(int ignored, AddressRecord** list, int count, int extra);
DRV_EXPORT int transfer_vex_data(short kind, char* text);
DRV_EXPORT SymbolEntry* translate_symbol_file(char* path, int* count);
DRV_EXPORT int update_var_refs(void);
}

// Every bound export has exactly the type the runtime binds it as.
#define DRV_CHECK_TYPE(name) static_assert(std::is_same_v<decltype(&::name), drv_##name##_fn>, #name);
SOFTDRV_FUNCTIONS(DRV_CHECK_TYPE)
#undef DRV_CHECK_TYPE

// Driver identity values both drivers share.
inline constexpr int kDriverVersion = 0x50000;
inline constexpr int kSpsInfo = 92;
