// A scriptable driver plug-in for the runtime's tests. Every loaded copy of
// the file keeps its own globals; the extra fx_* exports let a test script
// results, read per-copy counters and watch which calls arrive.
#include <cstdlib>
#include <cstring>

#include "binding/quellix_api.h"
#include "korvex/abi.h"

#define FX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using Observer = void (*)(int copy_id, const char* call);

int g_copy_id = 0;
Observer g_observer = nullptr;
int g_counter = 0;
int g_type_id = 4242;
int g_register_result = 1;
int g_deinit_result = 0;
int g_channel = -1;
SdrvCritSec* g_lock = nullptr;
QuellixApi g_api;

void note(const char* call) {
    if (g_observer) g_observer(g_copy_id, call);
}

// The load reads the name before a test can reach the copy, so a test picks
// it through the environment.
const char* fixed_name() {
    const char* name = std::getenv("KORVEX_FIXDRV_NAME");
    return name ? name : "Fixture driver";
}

}  // namespace

// ---- the 42 bound driver functions ---------------------------------------

FX_EXPORT int init(SdrvCritSec* lock, const char*) {
    note("init");
    g_lock = lock;
    return bind_quellix(&g_api, nullptr) == 0 ? DRV_INIT_OK : -8;
}
FX_EXPORT int deinit(void) {
    note("deinit");
    unbind_quellix(&g_api);
    return g_deinit_result;
}
// The C library has a kill of its own, which must not be bound in its place.
#ifndef FIXTURE_WITHOUT_KILL
FX_EXPORT int kill(void) { return -1; }
#endif
FX_EXPORT int start(void) { return -2; }
FX_EXPORT int start_cycle(int, AddressRecord**, int, int) { return 0; }
FX_EXPORT int get_cycle_status(void) { return 255; }
FX_EXPORT const char* get_name_id(int* id, int) {
    if (id) *id = g_type_id;
    return fixed_name();
}
FX_EXPORT const char* get_comment_string(void) { return "fixture"; }
FX_EXPORT void create_drvname_appendix(char* out) {
    if (out) out[0] = '\0';
}
FX_EXPORT int get_version(void) { return 0x50000; }
FX_EXPORT int allocate_channels(SoftDriverSlot* owner, int, const uint8_t*) {
    note("allocate_channels");
    if (!g_api.module_handle) return -2;
    const int ch = g_api.softdrv_seek_free_ch_num(owner);
    if (ch < 0) return -2;
    g_channel = ch;
    g_api.send_ip_packet(IP_CHANNEL_ALLOCATED, ch, 0, nullptr);
    return 0;
}
FX_EXPORT int free_channels(void) {
    note("free_channels");
    if (g_channel < 0 || !g_api.module_handle) return -1;
    const int ch = g_api.softdriver_free_ch_num(g_channel);
    g_channel = -1;
    return ch;
}
FX_EXPORT int get_channel_numbers(int* out) {
    if (out) *out = g_channel;
    return 1;
}
FX_EXPORT int register_connection(void) {
    note("register_connection");
    return g_register_result;
}
FX_EXPORT int delete_registered_connections(void) {
    note("delete_registered_connections");
    return 0;
}
FX_EXPORT int modify_scan_struc(int, AddressRecord**, int) { return 0; }
FX_EXPORT int addr_count_query(int, int) { return 0; }
FX_EXPORT int mem_pool_freed(void) { return 0; }
FX_EXPORT int gen_same_data_packets(int on) { return on; }
FX_EXPORT int adr_check(AddressRecord*, int) { return -1; }
FX_EXPORT int addr_test_access(void) { return 1; }
FX_EXPORT int adr_compare(AddressRecord*, AddressRecord*) { return 0; }
FX_EXPORT int adr_get_split(AddressRecord*, int, AddressRecord*) { return 0; }
FX_EXPORT int adr_split(AddressRecord*) { return 0; }
FX_EXPORT int addr_query_size_add(AddressRecord*) { return 0; }
FX_EXPORT SymbolEntry* translate_symbol_file(char*, int*) { return nullptr; }
FX_EXPORT int setup_win(void) { return -2; }
FX_EXPORT int setup_update(int, SoftDriverSlot*, const uint8_t*, int, unsigned) { return 0; }
FX_EXPORT DriverSetupBlob* setup_get_actual(int, int* size) {
    if (size) *size = 0;
    return nullptr;
}
FX_EXPORT int update_var_refs(void) { return 0; }
FX_EXPORT int next_adr(AddressRecord*, AddressRecord*) { return 0; }
FX_EXPORT int change_language(int) { return 0; }
FX_EXPORT int get_comport_data(int* port, int* baud, int* data_bits, char* parity, int* stop_bits) {
    *port = -1;
    *baud = -1;
    *data_bits = 8;
    *parity = 'O';
    *stop_bits = 2;
    return 1;
}
FX_EXPORT int adr_get_format_str(AddressRecord*, int, char* out, const double*) {
    if (out) out[0] = '\0';
    return 0;
}
FX_EXPORT int adr_get_value_from_format_str(AddressRecord*, const char*, double*) { return 0; }
FX_EXPORT int adr_get_available_formats(AddressRecord*, AdrFormatEntry*) { return 0; }
FX_EXPORT int adr_get_available_formats_size(AddressRecord*) { return 0; }
FX_EXPORT int adr_get_default_format(const uint16_t*) { return 0; }
FX_EXPORT int transfer_vex_data(short, char*) { return 0; }
FX_EXPORT int get_error_text(int, char* out) {
    if (out) out[0] = '\0';
    return 0;
}
FX_EXPORT int establish_connection(void) { return -3; }
#ifndef FIXTURE_WITHOUT_DISCONNECT
FX_EXPORT int disconnect(void) {
    note("disconnect");
    return -4;
}
#endif

// ---- scripting -----------------------------------------------------------

FX_EXPORT void fx_set_identity(int copy_id, Observer observer) {
    g_copy_id = copy_id;
    g_observer = observer;
}
FX_EXPORT void fx_set_register_result(int result) { g_register_result = result; }
FX_EXPORT void fx_set_deinit_result(int result) { g_deinit_result = result; }
FX_EXPORT void fx_set_type_id(int id) { g_type_id = id; }
FX_EXPORT int fx_bump(void) { return ++g_counter; }
FX_EXPORT void* fx_runtime_module(void) { return g_api.module_handle; }
FX_EXPORT SdrvCritSec* fx_driver_lock(void) { return g_lock; }
FX_EXPORT void* fx_alloc(int size) { return g_api.module_handle ? g_api.xmalloc_intern(size) : nullptr; }

// Queues one data packet on the copy's channel: 9 header bytes and a 4-byte
// value, stamped and appended under the driver lock as the drivers do.
FX_EXPORT int fx_send_data(int32_t value) {
    if (!g_api.module_handle || g_channel < 0) return -1;
    SbNode* node = g_api.sb_make_new_intern(nullptr, SB_PACKET_HEADER_SIZE + 4);
    if (!node) return -1;
    auto* p = static_cast<uint8_t*>(node->packet);
    p[0] = uint8_t(g_channel);
    std::memcpy(p + SB_PACKET_HEADER_SIZE, &value, 4);
    g_lock->enter(g_lock);
    int64_t stamp = 0;
    g_api.get_sdrv_timestamp(&stamp, 0);
    std::memcpy(p + 1, &stamp, 8);
    g_api.sb_append(node);
    g_lock->leave(g_lock);
    g_api.sb_unused(node, SB_HOLD_PRODUCER);
    return 0;
}
