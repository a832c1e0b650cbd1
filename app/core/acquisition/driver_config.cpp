#include "core/acquisition/driver_config.h"

#include <climits>
#include <mutex>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "core/acquisition/acq_locks.h"
#include "core/acquisition/driver_types.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/signal_files/signal_file_format.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "platform/registry.h"

namespace korvex::core {

namespace {


// A fixed text field of a stored entry, which need not be terminated.
std::string stored_text(const uint8_t* field, size_t size) {
    const char* text = reinterpret_cast<const char*>(field);
    return std::string(text, strnlen(text, size));
}

struct StoredEntry {
    std::string name;
    std::string symbol_path;
    int32_t version;
    int32_t type_id;
    const uint8_t* data;
    uint32_t size;
};

// Calls f for each entry of a block that driver_configuration_is_valid
// accepted.
template <class F>
void for_each_entry(const uint8_t* block, F&& f) {
    const int32_t n = int32_t(sf_get_u32(block));
    size_t offset = 4;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* h = block + offset;
        StoredEntry e{stored_text(h + kDriverEntryNameOffset, kDriverEntryPathOffset),
                      stored_text(h + kDriverEntryPathOffset, SOFTDRV_PATH_SIZE),
                      int32_t(sf_get_u32(h + kDriverEntryVersionOffset)),
                      int32_t(sf_get_u32(h + kDriverEntryTypeOffset)),
                      h + kDriverEntryHeaderSize,
                      sf_get_u32(h + kDriverEntrySizeOffset)};
        offset += kDriverEntryHeaderSize + e.size;
        if (!f(e)) return;
    }
}

// The usable record of a type id, with the older ids of the two drivers
// standing for their current ones.
int find_installed_type(int32_t type_id) {
    for (int pass = 0; pass < 2; ++pass) {
        for (int32_t i = 0; g_installed_drivers && i < g_installed_driver_count; ++i)
            if (g_installed_drivers[i].type_id == type_id) return i;
        if (type_id == 256)
            type_id = 592;
        else if (type_id == 768)
            type_id = 1024;
        else
            break;
    }
    return -1;
}

DriverTypeRecord* placeholder_record() {
    if (!g_installed_drivers || g_installed_driver_total <= g_installed_driver_count) return nullptr;
    DriverTypeRecord* rec = &g_installed_drivers[g_installed_driver_count];
    return rec->type_id == DRIVER_TYPE_PLACEHOLDER ? rec : nullptr;
}

void unload_with_shutdown(int type_index, SoftDriverSlot* slot) {
    g_quellix_api.unload_softdriver(g_installed_driver_total, g_installed_drivers, type_index, slot, 1, 1);
}

bool take_by_placeholder(const StoredEntry& e) {
    DriverTypeRecord* placeholder = placeholder_record();
    if (!placeholder) return false;
    SoftDriverSlot* slot = g_quellix_api.load_dummydriver(placeholder, e.name.c_str(), e.type_id, e.version);
    if (!slot) return false;
    slot->init(g_quellix_api.get_drv_crit_sec_ptr(), g_driver_path);
    slot->setup_update(0, slot, e.data, int(e.size), unsigned(e.version));
    // The symbol-file path is part of what the next save must write back.
    copy_text_field(slot->symbol_file_path, sizeof slot->symbol_file_path, e.symbol_path);
    return true;
}

// "Driversize": a DWORD, or the same four little-endian bytes stored as
// binary data.
std::optional<uint32_t> stored_block_size(platform::Registry& reg) {
    if (auto size = reg.get_dword(kDriverKey, "Driversize")) return size;
    const auto bytes = reg.get_binary(kDriverKey, "Driversize");
    if (!bytes || bytes->size() != 4) return std::nullopt;
    return sf_get_u32(bytes->data());
}

}  // namespace

std::string driver_symbol_value_name(int32_t type_id, int32_t instance) {
    char name[64];
    std::snprintf(name, sizeof name, "symbolpath%ld%d", long(type_id), int(instance));
    return name;
}

void driver_description_text(SoftDriverSlot* slot) {
    if (!slot || !slot->hmodule) return;
    int id = 0;
    const char* name = slot->get_name_id(&id, 0);
    char appendix[SOFTDRV_PATH_SIZE] = {};
    slot->create_drvname_appendix(appendix);
    appendix[sizeof appendix - 1] = '\0';
    copy_text_field(slot->name, sizeof slot->name, std::string(name ? name : "") + " - " + appendix);
}

uint8_t* collect_driver_configuration(uint32_t* length) {
    *length = 0;
    const std::vector<SoftDriverSlot*> slots = loaded_driver_slots();
    if (slots.empty()) return nullptr;

    // Each blob is taken once, so the size written is the size of the data.
    struct Taken {
        void* blob;
        int size;
    };
    std::vector<Taken> blobs;
    size_t total = 4;
    for (SoftDriverSlot* slot : slots) {
        int size = 0;
        void* blob = slot->setup_get_actual(0, &size);
        if (!blob || size < 0) size = 0;
        blobs.push_back({blob, size});
        total += kDriverEntryHeaderSize + size_t(size);
    }
    auto release = [&blobs] {
        for (Taken& t : blobs) runtime_free(t.blob);
    };
    auto* block = total <= size_t(INT_MAX) ? static_cast<uint8_t*>(g_quellix_api.xmalloc_intern(int(total))) : nullptr;
    if (!block) {
        release();
        return nullptr;
    }
    std::memset(block, 0, total);
    sf_put_u32(block, uint32_t(slots.size()));
    uint8_t* p = block + 4;
    for (size_t i = 0; i < slots.size(); ++i) {
        SoftDriverSlot* slot = slots[i];
        int id = 0;
        slot->get_name_id(&id, 1);
        // The placeholder's slot name is '*' and the name of the driver it
        // stands for.
        const char* name = slot->name + (id == DRIVER_TYPE_PLACEHOLDER && slot->name[0] ? 1 : 0);
        std::memcpy(p + kDriverEntryNameOffset, name, strnlen(name, kDriverEntryPathOffset - 1));
        std::memcpy(p + kDriverEntryPathOffset, slot->symbol_file_path,
                    strnlen(slot->symbol_file_path, SOFTDRV_PATH_SIZE - 1));
        sf_put_u32(p + kDriverEntryVersionOffset, uint32_t(slot->version));
        sf_put_u32(p + kDriverEntryTypeOffset, uint32_t(slot->type_id));
        sf_put_u32(p + kDriverEntrySizeOffset, uint32_t(blobs[i].size));
        if (blobs[i].size) std::memcpy(p + kDriverEntryHeaderSize, blobs[i].blob, size_t(blobs[i].size));
        p += kDriverEntryHeaderSize + size_t(blobs[i].size);
    }
    release();
    *length = uint32_t(total);
    return block;
}

bool driver_configuration_is_valid(const uint8_t* block, size_t length) {
    if (!block || length < 4) return false;
    const int32_t n = int32_t(sf_get_u32(block));
    if (n < 0 || n > SOFTDRV_SLOT_COUNT * SOFTDRV_MAX_INSTANCES) return false;
    size_t offset = 4;
    for (int32_t i = 0; i < n; ++i) {
        if (length - offset < kDriverEntryHeaderSize) return false;
        const uint32_t size = sf_get_u32(block + offset + kDriverEntrySizeOffset);
        offset += kDriverEntryHeaderSize;
        if (size > length - offset) return false;
        offset += size;
    }
    return true;
}

std::vector<SoftDriverSlot*> loaded_driver_slots() {
    std::vector<SoftDriverSlot*> out;
    if (!runtime_bound()) return out;
    int count = 0;
    SoftDriverSlot** slots = g_quellix_api.get_all_loaded_softdrivers(&count);
    if (slots) out.assign(slots, slots + count);
    runtime_free(slots);
    return out;
}

void load_driver_symbol_table(SoftDriverSlot* slot, const std::string& path) {
    copy_text_field(slot->symbol_file_path, sizeof slot->symbol_file_path, path);
    SymbolEntry* table = nullptr;
    if (!path.empty() && slot->translate_symbol_file) {
        int status = -1;  // a stored path: the driver must not ask for another
        table = slot->translate_symbol_file(slot->symbol_file_path, &status);
    }
    // The consumer and the windows look symbols up while a recording runs.
    void* old = nullptr;
    {
        std::lock_guard lock(g_acq_values_lock);
        old = slot->symbol_table;
        slot->symbol_table = table;
    }
    runtime_free(old);
}

int apply_driver_configuration(const uint8_t* block, size_t length, std::string* not_loaded) {
    if (!block) return 1;
    if (!driver_configuration_is_valid(block, length) || !runtime_bound()) return 0;
    g_quellix_api.unload_all_softdriver(g_installed_driver_total, g_installed_drivers);

    int result = 1;
    for_each_entry(block, [&](const StoredEntry& e) {
        const int type = find_installed_type(e.type_id);
        if (type >= 0) {
            SoftDriverSlot* slot = g_quellix_api.load_softdriver(&g_installed_drivers[type]);
            if (slot) {
                if (slot->init(g_quellix_api.get_drv_crit_sec_ptr(), g_driver_path) != DRV_INIT_OK) {
                    unload_with_shutdown(type, slot);
                    return true;  // dropped without a word
                }
                if (slot->setup_update(0, slot, e.data, int(e.size), unsigned(e.version)) == 0) {
                    if (g_project_config && g_project_config->valid()) g_project_config->live()->selected_driver = slot;
                    driver_description_text(slot);
                    load_driver_symbol_table(slot, e.symbol_path);
                    slot->change_language(g_language);
                    return true;
                }
                unload_with_shutdown(type, slot);
                display_message(kMsgDriverSetupFailed, reinterpret_cast<intptr_t>(e.name.c_str()), 0);
            }
        }
        if (take_by_placeholder(e)) return true;
        if (not_loaded) *not_loaded = e.name;
        result = 0;
        return false;
    });
    return result;
}

int load_driver_registry_settings() { return load_driver_registry_settings(platform::Registry::instance()); }

int load_driver_registry_settings(platform::Registry& reg) {
    const auto size = stored_block_size(reg);
    if (!size || *size == 0) return -1;
    const auto block = reg.get_binary(kDriverKey, "Driver");
    if (!block || block->size() < *size || !driver_configuration_is_valid(block->data(), *size)) return -1;
    apply_driver_configuration(block->data(), *size);

    for (SoftDriverSlot* slot : loaded_driver_slots()) {
        const auto path = reg.get_string(kDriverSymbolsKey, driver_symbol_value_name(slot->type_id, slot->instance));
        load_driver_symbol_table(slot, path && path->size() < SOFTDRV_PATH_SIZE ? *path : std::string());
    }
    return 0;
}

bool store_driver_symbol_paths(platform::Registry& reg) {
    const std::vector<SoftDriverSlot*> slots = loaded_driver_slots();
    if (slots.empty()) return true;
    // Paths of drivers that are gone must not come back at the next start.
    bool ok = !reg.key_exists(kDriverSymbolsKey) || reg.delete_key(kDriverSymbolsKey);
    for (SoftDriverSlot* slot : slots)
        if (slot->symbol_file_path[0])
            ok = reg.set_string(kDriverSymbolsKey, driver_symbol_value_name(slot->type_id, slot->instance),
                                slot->symbol_file_path) &&
                 ok;
    return ok;
}

bool store_driver_registry_settings(platform::Registry& reg) {
    const std::vector<SoftDriverSlot*> slots = loaded_driver_slots();
    if (slots.empty()) return reg.set_dword(kDriverKey, "Driversize", 0);  // "Driver" stays as it was

    bool ok = store_driver_symbol_paths(reg);
    uint32_t length = 0;
    uint8_t* block = collect_driver_configuration(&length);
    ok = reg.set_dword(kDriverKey, "Driversize", length) && ok;
    ok = reg.set_binary(kDriverKey, "Driver", block, length) && ok;
    runtime_free(block);
    return ok;
}

}  // namespace korvex::core
