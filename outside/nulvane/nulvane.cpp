// The placeholder driver: stands in for a driver type that a project names
// but this installation lacks. It has no PLC and no address syntax; what it
// must do is keep the stored settings blob it is handed, so that saving the
// project again writes that driver's settings back unchanged.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "binding/quellix_api.h"
#include "korvex/abi.h"
#include "korvex/address_record.h"

#define NULVANE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr const char* kFixedName = "Placeholder driver (not installed)";
constexpr int kVersion = 0x50000;
constexpr int kInvalidValueMessage = 0x2010010D;

QuellixApi g_api;
bool g_initialised = false;
bool g_registered = false;
char g_display_name[SOFTDRV_NAME_SIZE] = "Placeholder driver (not installed)";
char g_symbol_path[SOFTDRV_PATH_SIZE] = "";
std::vector<uint8_t> g_kept_blob;

void copy_text(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text ? text : "");
}

}  // namespace

// ---- life cycle ------------------------------------------------------------

NULVANE_EXPORT int init(SdrvCritSec*, const char*) {
    if (g_initialised) return -1;
    // The kept blob is handed out in runtime blocks; without the runtime the
    // driver still answers, it only cannot give its settings back.
    if (!g_api.module_handle) bind_quellix(&g_api, nullptr);
    g_initialised = true;
    return DRV_INIT_OK;
}
NULVANE_EXPORT int deinit(void) {
    g_initialised = false;
    g_registered = false;
    g_kept_blob.clear();
    g_kept_blob.shrink_to_fit();
    unbind_quellix(&g_api);
    return 0;
}
NULVANE_EXPORT int kill(void) { return -1; }   // no cycle runs
NULVANE_EXPORT int start(void) { return -2; }  // never connected
NULVANE_EXPORT int start_cycle(int, AddressRecord**, int, int) { return -1; }
NULVANE_EXPORT int get_cycle_status(void) { return 255; }

// ---- identity and texts ----------------------------------------------------

NULVANE_EXPORT const char* get_name_id(int* id, int fixed) {
    if (id) *id = DRIVER_TYPE_PLACEHOLDER;
    return fixed ? kFixedName : g_display_name;
}
NULVANE_EXPORT const char* get_comment_string(void) {
    return "Placeholder for a driver that is not installed.\nIt keeps the driver's stored settings and reads nothing.";
}
NULVANE_EXPORT void create_drvname_appendix(char* out) {
    if (out) out[0] = '\0';
}
NULVANE_EXPORT int get_version(void) { return kVersion; }
NULVANE_EXPORT int get_sps_infos(int* info) {
    if (info) *info = 92;
    return 1;
}
NULVANE_EXPORT int get_error_text(int code, char* out) {
    if (!out) return 0;
    out[0] = '\0';
    if (code == DRV_ERR_TIMEOUT) std::strcpy(out, "TIMEOUT-Error");
    return 0;
}
NULVANE_EXPORT int change_language(int) { return 0; }
NULVANE_EXPORT int transfer_vex_data(short kind, char* text) {
    if (!text) return 0;
    if (kind == 1) copy_text(g_display_name, sizeof g_display_name, text);
    if (kind == 2) copy_text(g_symbol_path, sizeof g_symbol_path, text);
    if (kind == 3) std::strcpy(text, g_symbol_path);
    return 0;
}
NULVANE_EXPORT int get_comport_data(int* port, int* baud, int* data_bits, char* parity, int* stop_bits) {
    if (port) *port = -1;
    if (baud) *baud = -1;
    if (data_bits) *data_bits = 8;
    if (parity) *parity = 'O';
    if (stop_bits) *stop_bits = 2;
    return 1;
}

// ---- channels and connection: there is no PLC to reach ----------------------

NULVANE_EXPORT int allocate_channels(SoftDriverSlot*, int, const uint8_t*) { return 0; }
NULVANE_EXPORT int free_channels(void) { return -1; }
NULVANE_EXPORT int get_channel_numbers(int* out) {
    if (out) *out = -1;
    return 1;
}
// Registering takes nothing, so it never spoils the other drivers' dry run.
NULVANE_EXPORT int register_connection(void) {
    g_registered = true;
    return 1;
}
NULVANE_EXPORT int delete_registered_connections(void) {
    g_registered = false;
    return 0;
}
NULVANE_EXPORT int establish_connection(void) { return g_registered ? -2 : -3; }
NULVANE_EXPORT int disconnect(void) { return -4; }
NULVANE_EXPORT int reconnect(void) { return -4; }

// ---- acquisition -------------------------------------------------------------

NULVANE_EXPORT int modify_scan_struc(int, AddressRecord**, int) { return -1; }
NULVANE_EXPORT int addr_count_query(int, int) { return 0; }
NULVANE_EXPORT int mem_pool_freed(void) { return 0; }
NULVANE_EXPORT int gen_same_data_packets(int on) { return on; }
NULVANE_EXPORT int addr_test_access(void) { return 1; }  // not connected
NULVANE_EXPORT int update_var_refs(void) { return 0; }

// ---- addresses: none is valid, kept ones still compare and order ---------------

NULVANE_EXPORT int adr_check(AddressRecord*, int) { return -1; }
NULVANE_EXPORT int adr_compare(AddressRecord* a, AddressRecord* b) {
    if (!a || !b) return a == b ? 0 : (a ? 1 : -1);
    const int r = std::strncmp(a->address, b->address, sizeof a->address);
    return (r > 0) - (r < 0);
}
NULVANE_EXPORT int adr_get_split(AddressRecord*, int, AddressRecord*) { return 0; }
NULVANE_EXPORT int adr_split(AddressRecord*) { return 0; }
NULVANE_EXPORT int addr_query_size_add(AddressRecord*) { return 0; }
NULVANE_EXPORT int next_adr(AddressRecord* in, AddressRecord* out) {
    if (in && out && in != out) std::memcpy(out->address, in->address, sizeof out->address);
    return 0;
}
NULVANE_EXPORT SymbolEntry* translate_symbol_file(char*, int*) { return nullptr; }
NULVANE_EXPORT int adr_get_format_str(AddressRecord*, int, char* out, const double* value) {
    if (!out) return 0;
    out[0] = '\0';
    if (value) std::snprintf(out, 32, "%g", *value);
    return 0;
}
NULVANE_EXPORT int adr_get_value_from_format_str(AddressRecord*, const char* text, double* out) {
    if (!text || !out) return kInvalidValueMessage;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (end == text) return kInvalidValueMessage;
    *out = v;
    return 0;
}
NULVANE_EXPORT int adr_get_available_formats(AddressRecord*, AdrFormatEntry*) { return 0; }
NULVANE_EXPORT int adr_get_available_formats_size(AddressRecord*) { return 0; }
NULVANE_EXPORT int adr_get_default_format(const uint16_t*) { return 0; }

// ---- settings: kept as handed over, given back unchanged ----------------------

NULVANE_EXPORT int setup_win(void) { return -2; }  // nothing to set up
NULVANE_EXPORT int setup_update(int, SoftDriverSlot*, const uint8_t* blob, int size, unsigned) {
    if (size < 0 || (size > 0 && !blob)) return -1;
    g_kept_blob.assign(blob, blob + size);
    return 0;
}
NULVANE_EXPORT DriverSetupBlob* setup_get_actual(int, int* size_out) {
    if (size_out) *size_out = 0;
    if (g_kept_blob.empty() || !g_api.module_handle) return nullptr;
    void* block = g_api.xmalloc_intern(int(g_kept_blob.size()));
    if (!block) return nullptr;
    std::memcpy(block, g_kept_blob.data(), g_kept_blob.size());
    if (size_out) *size_out = int(g_kept_blob.size());
    return static_cast<DriverSetupBlob*>(block);
}
