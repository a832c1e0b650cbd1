// A scriptable driver plug-in for the runtime's tests. Every loaded copy of
// the file keeps its own globals; the extra fx_* exports let a test script
// results, read per-copy counters and watch which calls arrive.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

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
int g_cycle_status = 255;
char g_symbol_path[SOFTDRV_PATH_SIZE] = {};

// Answers the dialogs script before a copy exists (its init and settings
// dialog run inside the load) come from the environment; unset keeps the
// plain answer.
bool scripted(const char* name, int* value) {
    const char* text = std::getenv(name);
    if (!text || !*text) return false;
    *value = std::atoi(text);
    return true;
}

void note(const char* call) {
    if (g_observer) g_observer(g_copy_id, call);
    // Calls made before a test can reach the copy go to a file it names.
    if (const char* log = std::getenv("KORVEX_FIXDRV_LOG")) {
        if (std::FILE* f = std::fopen(log, "a")) {
            std::fprintf(f, "%s\n", call);
            std::fclose(f);
        }
    }
}

void copy_path(char* to, const char* from) {
    std::strncpy(to, from, SOFTDRV_PATH_SIZE - 1);
    to[SOFTDRV_PATH_SIZE - 1] = '\0';
}

// The rows the host reads: address, symbol, comment and two bytes of ours.
struct FixtureSymbolRow {
    char address[100];
    char symbol[150];
    char comment[150];
    uint16_t area_class;
};
static_assert(sizeof(FixtureSymbolRow) == 402);

// The field keeps its terminating zero (the row was zero-filled).
void put_field(char* to, size_t size, const char* from) {
    if (from) std::memcpy(to, from, std::min(std::strlen(from), size - 1));
}

// A symbol file of lines "address;symbol;comment"; null when unreadable.
SymbolEntry* read_symbol_file(const char* path) {
    std::FILE* f = std::fopen(path, "r");
    if (!f || !g_api.module_handle) {
        if (f) std::fclose(f);
        return nullptr;
    }
    std::string rows;
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
        line[std::strcspn(line, "\r\n")] = '\0';
        FixtureSymbolRow row{};
        const char* fields[3] = {line, nullptr, nullptr};
        char* cut = line;
        for (int i = 1; i < 3 && (cut = std::strchr(cut, ';')); ++i) {
            *cut++ = '\0';
            fields[i] = cut;
        }
        if (!line[0]) continue;
        put_field(row.address, sizeof row.address, fields[0]);
        put_field(row.symbol, sizeof row.symbol, fields[1]);
        put_field(row.comment, sizeof row.comment, fields[2]);
        rows.append(reinterpret_cast<const char*>(&row), sizeof row);
    }
    std::fclose(f);
    rows.append(sizeof(FixtureSymbolRow), '\0');  // the empty address ends the table
    void* table = g_api.xmalloc_intern(int(rows.size()));
    std::memcpy(table, rows.data(), rows.size());
    return static_cast<SymbolEntry*>(table);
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
    if (bind_quellix(&g_api, nullptr) != 0) return -8;
    int result = DRV_INIT_OK;
    scripted("KORVEX_FIXDRV_INIT", &result);
    return result;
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
FX_EXPORT int get_cycle_status(void) { return g_cycle_status; }
FX_EXPORT const char* get_name_id(int* id, int) {
    if (id) *id = g_type_id;
    return fixed_name();
}
FX_EXPORT const char* get_comment_string(void) { return "fixture"; }
FX_EXPORT void create_drvname_appendix(char* out) {
    const char* appendix = std::getenv("KORVEX_FIXDRV_APPENDIX");
    if (out) std::strcpy(out, appendix ? appendix : "");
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
// A count of 0 asks for the file first: the "chosen" one is named by the
// environment, none cancels.
FX_EXPORT SymbolEntry* translate_symbol_file(char* path, int* count) {
    note("translate_symbol_file");
    if (!path) return nullptr;
    if (count && *count == 0) {
        const char* chosen = std::getenv("KORVEX_FIXDRV_PICK");
        if (!chosen || !*chosen) return nullptr;
        copy_path(path, chosen);
    }
    return read_symbol_file(path);
}
// The settings dialog: its answer, and on OK the symbol-file path the user
// typed, from the environment.
FX_EXPORT int setup_win(void) {
    note("setup_win");
    int result = -2;
    scripted("KORVEX_FIXDRV_SETUP", &result);
    const char* typed = std::getenv("KORVEX_FIXDRV_SETUP_PATH");
    if (result == 0 && typed) copy_path(g_symbol_path, typed);
    return result;
}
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
// Kind 2 hands the driver the symbol-file path, kind 3 takes it back.
FX_EXPORT int transfer_vex_data(short kind, char* text) {
    if (!text) return -1;
    if (kind == 2) copy_path(g_symbol_path, text);
    else if (kind == 3) copy_path(text, g_symbol_path);
    return 0;
}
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
FX_EXPORT void fx_set_cycle_status(int status) { g_cycle_status = status; }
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
