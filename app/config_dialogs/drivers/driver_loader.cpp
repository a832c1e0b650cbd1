#include "config_dialogs/drivers/driver_loader.h"

#include <cstdio>
#include <cstring>

#include "core/acquisition/driver_config.h"
#include "core/acquisition/driver_types.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"

namespace korvex::config_dialogs {

using core::g_quellix_api;

InitOutcome init_outcome(int init_result) {
    switch (init_result) {
        case DRV_INIT_OK: return {true, false, 0, false};
        case DRV_INIT_OK_SHOW_SETUP: return {true, true, 0, false};
        case 0: return {false, false, kMsgDriverRefused, false};
        case -1: return {false, false, kMsgDriverInitialisedAlready, false};
        case -5: return {false, false, kMsgNoChannel, false};
        case -6: return {false, false, kMsgBottomLayerMissing, false};
        default: return {false, false, kMsgDriverNotLoaded, false};
    }
}

std::vector<SoftDriverSlot*> loaded_drivers() {
    std::vector<SoftDriverSlot*> out;
    if (!core::runtime_bound()) return out;
    int count = 0;
    SoftDriverSlot** slots = g_quellix_api.get_all_loaded_softdrivers(&count);
    if (slots) out.assign(slots, slots + count);
    core::runtime_free(slots);
    return out;
}

std::string format_packed_version(int32_t packed) {
    char text[32];
    std::snprintf(text, sizeof text, "%3i.%02i.%2i", int((packed >> 16) & 0xFF), int((packed >> 8) & 0xFF),
                  int(packed & 0xFF));
    return text;
}

int installed_type_of(const SoftDriverSlot& slot) {
    using core::g_installed_drivers;
    if (!g_installed_drivers) return -1;
    for (int i = 0; i < core::g_installed_driver_count; ++i)
        if (g_installed_drivers[i].type_id == slot.type_id) return i;
    return core::g_installed_driver_total > core::g_installed_driver_count ? core::g_installed_driver_count : -1;
}

std::string driver_version_text(const SoftDriverSlot& slot) { return format_packed_version(slot.version); }

std::string driver_connection_text(const SoftDriverSlot& slot) {
    char appendix[SOFTDRV_PATH_SIZE] = {};
    if (slot.create_drvname_appendix) slot.create_drvname_appendix(appendix);
    appendix[sizeof appendix - 1] = '\0';
    return appendix;
}

std::string driver_display_name(const SoftDriverSlot& slot) {
    int id = 0;
    const char* name = slot.get_name_id ? slot.get_name_id(&id, 0) : nullptr;
    return name ? name : "";
}

std::string driver_comment_text(const SoftDriverSlot& slot) {
    const char* comment = slot.get_comment_string ? slot.get_comment_string() : nullptr;
    return comment ? comment : "";
}

std::vector<int> types_with_free_instance() {
    std::vector<int> out;
    for (int i = 0; core::g_installed_drivers && i < core::g_installed_driver_count; ++i)
        if (core::instance_can_load(core::g_installed_drivers[i])) out.push_back(i);
    return out;
}

bool driver_modes_allowed(bool tell) {
    const std::vector<SoftDriverSlot*> drivers = loaded_drivers();
    if (drivers.size() < 2) return true;
    for (SoftDriverSlot* d : drivers) {
        if (d->get_cycle_status() != kCycleStatusNormal) {
            if (tell) display_message(kMsgDriverModes, 0, 0);
            return false;
        }
    }
    return true;
}

namespace {

// The live record and, while an edit runs, its working copy: the pages
// after the driver page add signals with the copy's selected driver.
template <class F>
void for_each_config_record(F&& f) {
    if (!core::g_project_config || !core::g_project_config->valid()) return;
    f(*core::g_project_config->live());
    if (core::ProjectConfigRecord* copy = core::g_project_config->working()) f(*copy);
}

}  // namespace

void DriverLoader::Unload(SoftDriverSlot* slot, int type_index, bool shutdown) {
    g_quellix_api.unload_softdriver(core::g_installed_driver_total, core::g_installed_drivers, type_index, slot,
                                    shutdown ? 1 : 0, 1);
}

void DriverLoader::Accept(SoftDriverSlot* slot) {
    const std::string connection = driver_connection_text(*slot);
    // The wizard's page and the dialog name a driver alike: its name, " - ",
    // its connection.
    const std::string name = std::string(slot->name) + " - " + connection;
    core::copy_text_field(slot->name, sizeof slot->name, name);
    for_each_config_record([slot](core::ProjectConfigRecord& r) {
        if (!r.selected_driver) r.selected_driver = slot;
    });
}

LoadResult DriverLoader::Load(int type_index) {
    LoadResult result;
    SoftDriverSlot* slot = nullptr;
    if (core::runtime_bound() && type_index >= 0 && type_index < core::g_installed_driver_count)
        slot = g_quellix_api.load_softdriver(&core::g_installed_drivers[type_index]);
    auto refuse = [&](unsigned message, Unloaded unloaded) {
        result.slot = nullptr;
        result.unloaded = unloaded;
        result.message = message;
        if (message) display_message(message, 0, 0);
        return result;
    };
    if (!slot) return refuse(kMsgDriverNotLoaded, Unloaded::No);

    result.init_result = slot->init(g_quellix_api.get_drv_crit_sec_ptr(), core::g_driver_path);
    const InitOutcome outcome = init_outcome(result.init_result);
    if (!outcome.keep) {
        Unload(slot, type_index, outcome.shutdown);
        return refuse(outcome.message, outcome.shutdown ? Unloaded::WithShutdown : Unloaded::WithoutShutdown);
    }
    if (slot->allocate_channels(slot, -1, nullptr) != 0) {
        Unload(slot, type_index, true);
        return refuse(kMsgNoChannel, Unloaded::WithShutdown);
    }
    if (outcome.settings) {
        slot->change_language(core::g_language);
        // The user cancelled the driver's own settings: gone without a word.
        if (slot->setup_win() != 0) {
            Unload(slot, type_index, true);
            return refuse(0, Unloaded::WithShutdown);
        }
        Accept(slot);
    } else {
        slot->symbol_file_path[0] = '\0';
        Accept(slot);
        slot->change_language(core::g_language);
    }
    result.slot = slot;
    return result;
}

void DriverLoader::Remove(SoftDriverSlot* slot) {
    if (!slot || !core::runtime_bound()) return;
    Unload(slot, -1, true);
    const std::vector<SoftDriverSlot*> left = loaded_drivers();
    for_each_config_record([&](core::ProjectConfigRecord& r) {
        if (r.selected_driver == slot) r.selected_driver = left.empty() ? nullptr : left.front();
    });
}

void free_symbol_table(SoftDriverSlot* slot) {
    void* old = slot->symbol_table;
    slot->symbol_table = nullptr;
    core::runtime_free(old);
}

void reread_symbol_table(SoftDriverSlot* slot) {
    free_symbol_table(slot);
    slot->symbol_file_path[SOFTDRV_PATH_SIZE - 1] = '\0';
    if (!slot->symbol_file_path[0] || !slot->translate_symbol_file) return;
    int count = -1;  // the stored path: no file dialog
    slot->symbol_table = slot->translate_symbol_file(slot->symbol_file_path, &count);
}

bool DriverLoader::Settings(SoftDriverSlot* slot) {
    if (!slot) return false;
    const std::string kept(slot->symbol_file_path, strnlen(slot->symbol_file_path, SOFTDRV_PATH_SIZE));
    char handed[SOFTDRV_PATH_SIZE] = {};
    core::copy_text_field(handed, sizeof handed, kept);
    slot->transfer_vex_data(2, handed);
    if (slot->setup_win() == 0) {
        slot->transfer_vex_data(3, slot->symbol_file_path);
        slot->symbol_file_path[SOFTDRV_PATH_SIZE - 1] = '\0';
    }
    if (kept == slot->symbol_file_path) return false;
    reread_symbol_table(slot);
    return true;
}

std::vector<uint8_t> loaded_driver_configuration() {
    uint32_t length = 0;
    uint8_t* block = core::collect_driver_configuration(&length);
    std::vector<uint8_t> out;
    if (block) out.assign(block, block + length);
    core::runtime_free(block);
    return out;
}

}  // namespace korvex::config_dialogs
