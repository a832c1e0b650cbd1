#include "s7/s7_link.h"

#include <string>

#include "platform/dynlib.h"

namespace drv::s7 {

namespace {

struct BottomLayer {
#define BL_MEMBER(name) name##_fn name = nullptr;
    BL_FUNCTIONS(BL_MEMBER)
#undef BL_MEMBER
    void* handle = nullptr;
};

BottomLayer g_bl;
BlConnection g_connection = {{'2'}, 0, 0, 0};

// bind_bottom_layer: all 17 functions or nothing.
bool bind(const std::string& path) {
    if (g_bl.handle) return true;
    void* h = platform::dynlib_open(path.c_str(), nullptr);
    if (!h) return false;
    BottomLayer bound;
    bool complete = true;
#define BL_BIND(name)                                                                             \
    bound.name = reinterpret_cast<name##_fn>(platform::dynlib_symbol(h, #name, nullptr));         \
    complete = complete && bound.name != nullptr;
    BL_FUNCTIONS(BL_BIND)
#undef BL_BIND
    if (!complete) {
        platform::dynlib_close(h);
        return false;
    }
    bound.handle = h;
    g_bl = bound;
    return true;
}

void unbind() {
    if (g_bl.handle) platform::dynlib_close(g_bl.handle);
    g_bl = BottomLayer{};
}

int open(const char* folder) {
    std::string path = folder ? folder : "";
    if (!path.empty() && path.back() != '/') path += '/';
    path += std::string(kBottomLayerFile) + platform::kLibrarySuffix;
    g_connection = BlConnection{{'2'}, 0, 0, 0};
    if (!bind(path)) return -6;
    if (g_bl.bl_init(folder) != 0) {
        unbind();
        return -8;
    }
    return 0;
}

int close() {
    if (!g_bl.handle) return 0;
    const int r = g_bl.bl_deinit();
    unbind();
    return r;
}

int register_connection(int arg) { return g_bl.bl_register_connection(&g_connection, arg); }
int delete_registered_connections() { return g_bl.bl_delete_registered_connections(); }
int establish_connection(int offset) { return g_bl.bl_establish_connection(offset); }
int loose_connection() { return g_bl.bl_loose_connection(); }
int reconnect() { return g_bl.bl_reconnect(); }
BlReadFn read_function(int n) { return g_bl.bl_get_mix_read_ptr(n); }
int new_scan_struc(int connection, int n, ScanListEntry* list, int nsrc, const uint8_t* table) {
    return g_bl.bl_new_scan_struc(connection, n, list, nsrc, table);
}
int update_bit_pass_mask(int connection) { return g_bl.bl_update_bit_pass_mask(connection); }
int start_cycle(AddressRecord** list, int count) { return g_bl.bl_start_cycle(list, count); }
int stop_cycle(int connection) { return g_bl.bl_stop_cycle_thread(connection); }
int get_cycle_status(int arg) { return g_bl.bl_get_cycle_status(arg); }
int addr_count_query(int n) { return g_bl.bl_addr_count_query(n); }
int settings_size(int no_channel_block) { return g_bl.bl_get_settings_size(no_channel_block); }

}  // namespace

BlConnection& connection_record() { return g_connection; }

LinkOps bottom_layer_link() {
    return LinkOps{open,           close,          register_connection, delete_registered_connections,
                   establish_connection, loose_connection, reconnect, read_function,
                   new_scan_struc, update_bit_pass_mask, start_cycle, stop_cycle,
                   get_cycle_status, addr_count_query, settings_size};
}

int bottom_layer_update_from_packet(int no_channel_block, int size, const uint8_t* bytes) {
    return g_bl.bl_update_from_packet ? g_bl.bl_update_from_packet(no_channel_block, size, bytes) : 0;
}

}  // namespace drv::s7
