// The table of 16 driver slots, driver loading with per-instance file copies,
// channel numbers and serial-port use counts. The main program works these
// from its GUI thread only, so the tables carry no lock.
#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "exports.h"
#include "platform/dynlib.h"
#include "platform/paths.h"

namespace {

SoftDriverSlot g_slots[SOFTDRV_SLOT_COUNT];
int g_loaded_count = 0;
void* g_channel_owner[SOFTDRV_CHANNEL_COUNT];
int32_t g_comport_uses[SOFTDRV_COMPORT_COUNT];

struct SlotTableInit {
    SlotTableInit() {
        for (auto& s : g_slots) s.ordinal = -1;
    }
} g_slot_table_init;

bool is_slot(const SoftDriverSlot* slot) {
    return slot >= g_slots && slot < g_slots + SOFTDRV_SLOT_COUNT &&
           (reinterpret_cast<const char*>(slot) - reinterpret_cast<const char*>(g_slots)) % sizeof(SoftDriverSlot) == 0;
}

bool is_loaded(const SoftDriverSlot* slot) { return is_slot(slot) && slot->hmodule != nullptr; }

void renumber() {
    int next = 0;
    for (auto& s : g_slots) s.ordinal = s.hmodule ? next++ : -1;
}

// Copies text into a fixed field, cut at a UTF-8 character boundary.
void copy_name(char* dst, size_t cap, const char* src) {
    size_t n = src ? std::strlen(src) : 0;
    if (n >= cap) {
        n = cap - 1;
        while (n > 0 && (static_cast<unsigned char>(src[n]) & 0xC0) == 0x80) --n;
    }
    if (n) std::memcpy(dst, src, n);
    dst[n] = '\0';
}

// dlsym also searches the module's dependencies: a driver lacking `kill`
// would otherwise be bound to the C library's kill(pid, sig).
void* own_symbol(void* module, const char* name) {
    void* sym = platform::dynlib_symbol(module, name, nullptr);
    link_map* own = nullptr;
    if (!sym || dlinfo(module, RTLD_DI_LINKMAP, &own) != 0) return nullptr;
    Dl_info info;
    link_map* where = nullptr;
    if (!dladdr1(sym, &info, reinterpret_cast<void**>(&where), RTLD_DL_LINKMAP) || where != own) return nullptr;
    return sym;
}

bool bind_driver_functions(SoftDriverSlot* slot) {
    bool complete = true;
#define BIND_DRIVER_FUNCTION(name)                                                         \
    slot->name = reinterpret_cast<decltype(slot->name)>(own_symbol(slot->hmodule, #name)); \
    complete = complete && slot->name != nullptr;
    SOFTDRV_FUNCTIONS(BIND_DRIVER_FUNCTION)
#undef BIND_DRIVER_FUNCTION
    return complete;
}

std::string absolute_path(const char* path) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    return ec ? std::string(path) : abs.string();
}

std::string instance_file(const DriverTypeRecord* type, int number) {
    // The record is the main program's; a full field need not end in a NUL.
    const std::string base(type->base_path, strnlen(type->base_path, sizeof type->base_path));
    return base + "_" + std::to_string(number) + platform::kLibrarySuffix;
}

DriverTypeRecord* find_type(int type_count, DriverTypeRecord* types, int type_index, SoftDriverSlot* slot) {
    if (type_index >= 0) return (types && type_index < type_count) ? &types[type_index] : nullptr;
    int id = 0;
    slot->get_name_id(&id, 0);
    for (int i = 0; types && i < type_count; ++i)
        if (types[i].type_id == id) return &types[i];
    return nullptr;
}

bool valid_channel(int channel) { return channel >= 0 && channel < SOFTDRV_CHANNEL_COUNT; }
bool valid_port(int port) { return port >= 0 && port < SOFTDRV_COMPORT_COUNT; }

// A channel the host took for a slot (the placeholder has no channel
// handling of its own) goes with the slot and is announced as a driver's
// free_channels announces it. Not awaited: no consumer may run (a driver
// unloaded at the end), and the queue keeps the order, so a later
// allocation of the channel reaches the consumer after its release.
void release_channels_of_slot(const SoftDriverSlot* slot) {
    for (int ch = 0; ch < SOFTDRV_CHANNEL_COUNT; ++ch) {
        if (g_channel_owner[ch] != slot) continue;
        g_channel_owner[ch] = nullptr;
        send_ip_packet(IP_CHANNEL_FREED, ch, 0, nullptr);
    }
}

}  // namespace

extern "C" {

SoftDriverSlot* load_softdriver_from_path(const char* path) {
    if (!path || !*path) return nullptr;
    SoftDriverSlot* slot = nullptr;
    for (auto& s : g_slots)
        if (!s.hmodule) {
            slot = &s;
            break;
        }
    if (!slot) return nullptr;
    std::memset(slot, 0, sizeof *slot);
    slot->instance = -1;
    slot->ordinal = -1;
    // An absolute path, so the loader never looks in its search folders.
    slot->hmodule = platform::dynlib_open(absolute_path(path).c_str(), nullptr);
    if (!slot->hmodule) return nullptr;
    if (!bind_driver_functions(slot)) {
        platform::dynlib_close(slot->hmodule);
        std::memset(slot, 0, sizeof *slot);
        slot->ordinal = -1;
        return nullptr;
    }
    copy_name(slot->name, sizeof slot->name, slot->get_name_id(&slot->type_id, 1));
    slot->version = slot->get_version();
    ++g_loaded_count;
    renumber();
    return slot;
}

SoftDriverSlot* load_softdriver(DriverTypeRecord* type) {
    if (!type || type->loaded >= type->instance_files) return nullptr;
    int index = type->instance_files;
    for (int i = 0; i < type->instance_files && i < SOFTDRV_MAX_INSTANCES; ++i)
        if (!type->in_use[i]) {
            index = i;
            break;
        }
    // The in-use flags cover eight instances of one type.
    if (index >= SOFTDRV_MAX_INSTANCES) return nullptr;
    const std::string file = instance_file(type, index + 1);
    platform::copy_file_no_overwrite(instance_file(type, 1), file);
    if (platform::file_exists(file)) ++type->instance_files;
    SoftDriverSlot* slot = load_softdriver_from_path(file.c_str());
    if (!slot) return nullptr;
    ++type->loaded;
    slot->instance = index;
    type->in_use[index] = 1;
    return slot;
}

SoftDriverSlot* load_dummydriver(DriverTypeRecord* placeholder, const char* name, int type_id, int version) {
    SoftDriverSlot* slot = load_softdriver(placeholder);
    if (!slot) return nullptr;
    slot->name[0] = '*';
    copy_name(slot->name + 1, sizeof slot->name - 1, name);
    slot->type_id = type_id;
    slot->version = version;
    return slot;
}

void unload_softdriver(int type_count, DriverTypeRecord* types, int type_index, SoftDriverSlot* slot, int shutdown,
                       int clear_in_use) {
    if (slot && !is_slot(slot)) return;
    if (type_index < 0 && !is_loaded(slot)) return;
    if (DriverTypeRecord* type = find_type(type_count, types, type_index, slot)) {
        if (clear_in_use && slot && slot->instance >= 0 && slot->instance < SOFTDRV_MAX_INSTANCES)
            type->in_use[slot->instance] = 0;
        if (type->loaded > 0) --type->loaded;
    }
    if (!is_loaded(slot)) return;
    bool threads_left = false;
    if (shutdown) {
        slot->disconnect();
        threads_left = slot->deinit() == DRV_ERR_TIMEOUT;
        void* table = slot->symbol_table;
        slot->symbol_table = nullptr;
        xfree_intern(&table);
    }
    // A driver whose threads did not end in time would have them run on
    // unmapped code: its module stays in the process, the slot is free.
    if (threads_left)
        std::fprintf(stderr, "quellix: driver \"%s\" did not end its threads in time; its module stays loaded\n",
                     slot->name);
    else
        platform::dynlib_close(slot->hmodule);
    release_channels_of_slot(slot);
    slot->hmodule = nullptr;
    --g_loaded_count;
    renumber();
}

void unload_all_softdriver(int type_count, DriverTypeRecord* types) {
    for (auto& s : g_slots)
        if (s.hmodule) unload_softdriver(type_count, types, -1, &s, 1, 1);
}

SoftDriverSlot** get_all_loaded_softdrivers(int* count) {
    if (count) *count = 0;
    if (g_loaded_count <= 0) return nullptr;
    auto** list = static_cast<SoftDriverSlot**>(xmalloc_intern(int(sizeof(SoftDriverSlot*)) * g_loaded_count));
    int n = 0;
    for (auto& s : g_slots)
        if (s.hmodule && n < g_loaded_count) list[n++] = &s;
    if (count) *count = n;
    return list;
}

int try_register_all_connections(void) {
    int count = 0;
    SoftDriverSlot** list = get_all_loaded_softdrivers(&count);
    if (!list) return 0;
    for (auto& uses : g_comport_uses) uses = 0;
    bool ok = true;
    for (int i = 0; i < count && ok; ++i) ok = list[i]->register_connection() != 0;
    for (int i = 0; i < count; ++i) list[i]->delete_registered_connections();
    void* block = list;
    xfree_intern(&block);
    return ok ? 1 : 0;
}

int allocate_all_drv_ch_nums(void) {
    int failed = 0;
    for (int i = SOFTDRV_SLOT_COUNT - 1; i >= 0; --i)
        if (g_slots[i].hmodule && g_slots[i].allocate_channels(&g_slots[i], -1, nullptr) != 0) ++failed;
    return failed;
}

void free_all_drv_ch_nums(void) {
    for (int i = SOFTDRV_SLOT_COUNT - 1; i >= 0; --i)
        if (g_slots[i].hmodule) g_slots[i].free_channels();
}

// 127 marks internal packets, so no data channel may have it.
int softdrv_seek_free_ch_num(void* owner) {
    if (!owner) return -1;
    for (int ch = SOFTDRV_FIRST_CHANNEL; ch < SB_INTERNAL_MARKER; ++ch)
        if (!g_channel_owner[ch]) {
            g_channel_owner[ch] = owner;
            return ch;
        }
    return -1;
}

int softdrv_use_ch_num(void* owner, int channel) {
    if (!owner || !valid_channel(channel) || channel == SB_INTERNAL_MARKER || g_channel_owner[channel]) return 0;
    g_channel_owner[channel] = owner;
    return 1;
}

int softdriver_free_ch_num(int channel) {
    if (valid_channel(channel)) g_channel_owner[channel] = nullptr;
    return channel;
}

void* find_channel_owner(int channel) { return valid_channel(channel) ? g_channel_owner[channel] : nullptr; }

int comport_mark_used(int port) {
    if (!valid_port(port)) return 0;
    return g_comport_uses[port]++ <= 0 ? 1 : 0;
}

int comport_unmark_used(int port) {
    if (!valid_port(port)) return 0;
    if (g_comport_uses[port] != 0) --g_comport_uses[port];
    return g_comport_uses[port];
}

int search_for_s7_mpi(void) { return 1; }

}  // extern "C"
