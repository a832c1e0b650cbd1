#include "bl_state.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "bl_conversion.h"
#include "bl_driver_texts.h"
#include "bl_recorder.h"
#include "bl_simulation.h"
#include "platform/clock.h"
#include "platform/message_box.h"

namespace dunmere {

namespace {

constexpr int kRecordSize = int(sizeof(BlConnection));

struct State {
    // One spare entry, so that the "first byte after the last entry" mark
    // has a place when all 16 are used.
    uint8_t registry[BL_MAX_CONNECTIONS + 1][kRecordSize];
    int32_t count;
    int32_t connected;
    std::atomic<int32_t> run_flag;
    std::atomic<uint8_t> option_byte;
    std::atomic<uint8_t> record_format;
    std::atomic<uint8_t> message_box_switch{1};
    std::atomic<int32_t> reconnect_arrivals;
    std::atomic<int32_t> string_id_base;
    ConnectionItem items[BL_MAX_CONNECTIONS];
    // Raised by bl_stop_cycle_thread and bl_deinit: a driver copy waiting in
    // the reconnect barrier gives up instead of blocking its kill.
    std::atomic<uint32_t> barrier_aborts;
};

State g_state;
std::atomic<int32_t> g_users{-1};
// Serialises the first bl_init and the last bl_deinit against the others,
// so that no copy runs on a half-initialised layer.
std::mutex g_init_mutex;
platform::CriticalSection g_lock;
QuellixApi g_runtime;

std::string driver_text(int32_t k) {
    std::string text;
    load_driver_string(g_state.string_id_base.load() + k, text);
    return text;
}

void drop_registration_locked() {
    if (g_state.count <= 0) return;
    if (--g_state.count == 0) {
        g_state.registry[0][0] = 0;
        g_state.connected = 0;
    }
}

// The recording case of a disconnect: tell the user what is removed from
// the PLC, then remove the recorder and give the OB back its old code.
int32_t loose_recording_connection_locked() {
    recorder_wait_stopped();
    if (!driver_module_loaded()) return BL_ERR_NO_DRIVER_TEXTS;
    const bool stop_plc = (g_state.option_byte.load() & 2) != 0;
    const RecorderSettings rs = recorder_settings();
    RecorderLayout l = recorder_layout();
    if (!recorder_installed()) l.fc = rs.fc, l.db1 = rs.db1, l.db2 = rs.db2;
    char head[512];
    std::snprintf(head, sizeof head, "%s FC %d, DB %d, DB %d", driver_text(stop_plc ? 14 : 15).c_str(), l.fc,
                  l.db1, l.db2);
    // The list of blocks and the change of the OB are two paragraphs: the
    // texts start the OB's without a break of their own, so they ran into
    // the last block's number ("DB 102Modification: OB 1").
    std::string body = driver_text(stop_plc ? 10 : 12);
    body.erase(0, body.find_first_not_of(" \t\n"));
    const std::string text = std::string(head) + "\n\n" + body;
    if (g_state.message_box_switch.load() != 0)
        platform::message_box(text, driver_text(13), platform::kMbOk, platform::kIconInfo);
    if (recorder_installed()) remove_recorder(stop_plc);
    drop_registration_locked();
    return 0;
}

}  // namespace

QuellixApi& runtime() { return g_runtime; }
platform::CriticalSection& bl_lock() { return g_lock; }

ConnectionItem* item_at(int32_t connection) {
    if (connection < 0 || connection >= BL_MAX_CONNECTIONS) return nullptr;
    return &g_state.items[connection];
}

// Item modes are written by bl_get_cycle_status without the lock while
// cycle threads read them: every access is atomic.
static int32_t mode_of(const ConnectionItem& it) { return __atomic_load_n(&it.mode, __ATOMIC_RELAXED); }
static void set_mode(ConnectionItem& it, int32_t mode) { __atomic_store_n(&it.mode, mode, __ATOMIC_RELAXED); }

bool any_item_in_plc_mode() {
    for (const ConnectionItem& it : g_state.items)
        if (mode_of(it) == 1) return true;
    return false;
}

int32_t registry_count() {
    std::lock_guard<platform::CriticalSection> hold(g_lock);
    return g_state.count;
}

int32_t init(const char* driver_folder) {
    std::lock_guard<std::mutex> serial(g_init_mutex);
    if (g_users.fetch_add(1) + 1 != 0) return 0;
    std::lock_guard<platform::CriticalSection> hold(g_lock);
    if (bind_quellix(&g_runtime, nullptr) != 0) {
        g_users.fetch_sub(1);
        return -1;
    }
    g_state.count = 0;
    g_state.registry[0][0] = 0;
    g_state.connected = 0;
    for (ConnectionItem& it : g_state.items) it = ConnectionItem{};
    load_simulation_settings();
    load_recorder_settings(driver_folder);
    return 0;
}

int32_t deinit() {
    std::lock_guard<std::mutex> serial(g_init_mutex);
    if (g_users.load() < 0) return 0;  // nothing left to clean up
    g_state.barrier_aborts.fetch_add(1);
    if (g_users.fetch_sub(1) - 1 >= 0) return 0;
    std::lock_guard<platform::CriticalSection> hold(g_lock);
    for (ConnectionItem& it : g_state.items) {
        it.entry_count = 0;
        if (it.table && g_runtime.xfree_intern) g_runtime.xfree_intern(reinterpret_cast<void**>(&it.table));
        it.table = nullptr;
    }
    unbind_quellix(&g_runtime);
    return 0;
}

int32_t register_connection(const BlConnection* record, int32_t mode) {
    if (!record) return -1;
    std::lock_guard<platform::CriticalSection> hold(g_lock);
    if (mode >= BL_RECONNECT_TAG_MIN) {
        const int32_t n = int32_t(uint32_t(mode) >> 16);
        if (n < 1 || n > BL_MAX_CONNECTIONS) return -1;
        std::memcpy(g_state.registry[n - 1], record, kRecordSize);
        set_mode(g_state.items[n - 1], mode & 0xFF);
        if (g_state.count < n) g_state.count = n;
        return n - 1;
    }
    if (g_state.count >= BL_MAX_CONNECTIONS) return -1;
    for (int32_t i = 0; i < g_state.count; ++i)
        if (std::memcmp(g_state.registry[i], record, kRecordSize) == 0) return -1;
    const int32_t index = g_state.count;
    std::memcpy(g_state.registry[index], record, kRecordSize);
    set_mode(g_state.items[index], mode);
    g_state.count = index + 1;
    g_state.registry[index + 1][0] = 0;
    return index;
}

int32_t delete_registered_connections() {
    std::lock_guard<platform::CriticalSection> hold(g_lock);
    g_state.count = 0;
    g_state.registry[0][0] = 0;
    return 0;
}

int32_t establish_connection(int32_t string_id_base) {
    g_state.string_id_base = string_id_base;
    std::lock_guard<platform::CriticalSection> hold(g_lock);
    g_state.reconnect_arrivals = 0;
    if (g_state.connected) return 0;
    if (g_state.count == 0) return -1;
    g_state.connected = 1;
    return 0;
}

int32_t loose_connection() {
    std::lock_guard<platform::CriticalSection> hold(g_lock);
    g_state.run_flag = 0;
    if (any_item_in_plc_mode()) return loose_recording_connection_locked();
    drop_registration_locked();
    return 0;
}

int32_t reconnect() {
    {
        std::lock_guard<platform::CriticalSection> hold(g_lock);
        if (g_state.count <= 1) return 0;
    }
    close_and_wait();
    const uint32_t aborts = g_state.barrier_aborts.load();
    g_state.reconnect_arrivals.fetch_add(1);
    for (;;) {
        {
            std::lock_guard<platform::CriticalSection> hold(g_lock);
            if (g_state.reconnect_arrivals.load() >= g_state.count) return BL_RECONNECT_GO;
            if (g_state.barrier_aborts.load() != aborts) {
                g_state.reconnect_arrivals.fetch_sub(1);
                return 0;
            }
        }
        platform::sleep_ms(10);
    }
}

int32_t addr_count_query(int32_t n) {
    if (any_item_in_plc_mode()) return n <= 50 ? 0 : -1;
    return (n > 19 && n % 19 == 1) ? 1 : 0;
}

int32_t new_scan_struc(int32_t connection, int32_t n, ScanListEntry* list, int32_t nsrc, const void* table) {
    ConnectionItem* it = item_at(connection);
    if (!it || !g_runtime.xrealloc_intern) return 0;
    if (n < 0) n = 0;
    if (nsrc < 0 || !table || !list) nsrc = 0;
    // The entries come unaligned inside the driver's IP_SCAN_STRUC packet.
    ScanStrucEntry* src = nsrc ? new ScanStrucEntry[size_t(nsrc)] : nullptr;
    for (int32_t i = 0; i < nsrc; ++i)
        std::memcpy(&src[i], static_cast<const uint8_t*>(table) + size_t(i) * sizeof(ScanStrucEntry),
                    sizeof(ScanStrucEntry));
    std::lock_guard<platform::CriticalSection> hold(g_lock);
    it->entry_count = 0;
    it->table = static_cast<BlConversionEntry*>(
        g_runtime.xrealloc_intern(reinterpret_cast<void**>(&it->table), unsigned(n) * sizeof(BlConversionEntry)));
    it->entry_count = (it->table && list) ? build_conversion_table(src, nsrc, list, n, it->table) : 0;
    delete[] src;
    return it->entry_count;
}

int32_t update_bit_pass_mask(int32_t connection) {
    ConnectionItem* it = item_at(connection);
    if (!it || !it->table) return 0;
    for (int32_t i = 0; i < it->entry_count; ++i)
        if (it->table[i].mask_source) it->table[i].mask = *it->table[i].mask_source;
    return 0;
}

int32_t get_cycle_status(int32_t command) {
    const uint32_t c = uint32_t(command);
    if (command == -1) return BL_STATUS_NORMAL;
    if (c & BL_CMD_MODE_PLC || c & BL_CMD_MODE_CYCLIC) {
        ConnectionItem* it = item_at(int32_t(c & 0x0FFFFFFF));
        if (!it) return 0;
        set_mode(*it, (c & BL_CMD_MODE_PLC) ? 1 : 0);
        return 1;
    }
    if (c & BL_CMD_OPTIONS) {
        g_state.option_byte = uint8_t(c);
        return 1;
    }
    if (c & BL_CMD_RECORD_FORMAT) {
        g_state.record_format = uint8_t(c);
        return 1;
    }
    if (c & BL_CMD_MESSAGE_BOX) {
        g_state.message_box_switch = uint8_t(c);
        return 1;
    }
    const ConnectionItem* it = item_at(command);
    if (!it || mode_of(*it) != 1) return BL_STATUS_NORMAL;
    return (g_state.option_byte.load() & 4) ? BL_STATUS_PLC_STAMPS : BL_STATUS_PLC;
}

int32_t start_cycle(AddressRecord** list, int32_t n) {
    g_state.run_flag = 1;
    const int32_t r = recorder_start_cycle(list, n);
    if (r != 0) g_state.run_flag = 0;
    return r;
}

bool recorder_connection(BlConnection* out, RecorderLayout* flags) {
    std::lock_guard<platform::CriticalSection> hold(g_lock);
    for (int32_t i = 0; i < g_state.count; ++i) {
        if (mode_of(g_state.items[i]) != 1) continue;
        std::memcpy(out, g_state.registry[i], kRecordSize);
        const uint8_t options = g_state.option_byte.load();
        flags->check_conditional_end = (options & 1) != 0;
        flags->timestamps = (options & 4) != 0;
        flags->record_format = g_state.record_format.load();
        return true;
    }
    return false;
}

int32_t stop_cycle_thread() {
    recorder_stop();
    g_state.run_flag = 0;
    g_state.barrier_aborts.fetch_add(1);
    return 0;
}

int32_t users() { return g_users.load(); }
int32_t reconnect_arrivals() { return g_state.reconnect_arrivals.load(); }
uint8_t option_byte() { return g_state.option_byte.load(); }
uint8_t record_format_byte() { return g_state.record_format.load(); }
uint8_t message_box_switch() { return g_state.message_box_switch.load(); }
bool connected() {
    std::lock_guard<platform::CriticalSection> hold(g_lock);
    return g_state.connected != 0;
}
bool run_flag() { return g_state.run_flag.load() != 0; }

bool registered_record(int32_t index, BlConnection* out) {
    std::lock_guard<platform::CriticalSection> hold(g_lock);
    if (index < 0 || index >= g_state.count || !out) return false;
    std::memcpy(out, g_state.registry[index], kRecordSize);
    return true;
}

}  // namespace dunmere
