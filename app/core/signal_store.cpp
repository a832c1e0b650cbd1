#include "core/signal_store.h"

#include <cstdio>
#include <string>
#include <vector>

#include "core/config_chunk.h"
#include "core/driver_config.h"
#include "core/file_rotation.h"
#include "core/packet_consumer.h"
#include "core/program_settings.h"
#include "core/recording_cache.h"
#include "core/recording_window.h"
#include "core/runtime_api.h"
#include "core/signal_file_writer.h"
#include "core/signal_slots.h"
#include "core/stored_data.h"
#include "core/timer_queue.h"
#include "core/trigger_engine.h"
#include "core/watchdog.h"

namespace korvex::core {

SignalFileWriter* g_signal_writer = nullptr;

namespace {

std::vector<int> active_channel_list() { return get_active_channels(); }

std::vector<uint8_t> driver_configuration_payload() {
    uint32_t length = 0;
    uint8_t* block = collect_driver_configuration(&length);
    std::vector<uint8_t> out(block, block + length);
    runtime_free(block);
    return out;
}

SignalFileWriterHooks writer_hooks() {
    SignalFileWriterHooks h;
    h.signal_file_path = [] { return std::string(g_signal_file_path); };
    h.reserve_size = [] { return int64_t(g_locked_drive_block); };
    h.active_channels = active_channel_list;
    h.driver_config = driver_configuration_payload;
    // Every recording carries the configuration it was made with.
    h.config_chunk = [] { return serialize_live_configuration(signal_slot_active()); };
    h.restart_time_base = [] {
        if (runtime_bound()) g_quellix_api.timer_restart(1, 0);
    };
    // A message box on another thread must never hold up the consumer; the
    // shell replaces this with its own window.
    h.show_error = [](int string_id, const std::string& text) {
        std::fprintf(stderr, "ERROR (%d): %s\n", string_id, text.c_str());
    };
    return h;
}

}  // namespace

bool signal_store_init() {
    signal_store_deinit();
    if (!runtime_bound()) return false;
    signal_slots_init();
    replay_init();
    g_signal_writer = new SignalFileWriter(writer_hooks());
    RecordingCacheHooks ch;
    ch.active_channels = active_channel_list;
    ch.current_time = [] { return get_current_sample_time(); };
    ch.timer_wakeup = [](int slot, SdrvTimestamp time) { timer_queue_wake_at(slot, time); };
    ch.periodic_checks = recording_periodic_checks;
    ch.split_file = recording_split_file;
    ch.new_file_after_window = [](SdrvTimestamp time) { recording_new_file_after_window(time); };
    ch.storage_mode = [] { return g_file_split_mode == 2 || g_file_split_mode == 3 ? int(g_file_split_mode) : 1; };
    FileRotationHooks rh;
    rh.watchdog_trigger = [] { watchdog_trigger(); };
    rh.watchdog_read_status = [] { watchdog_read_status(); };
    rh.trigger_setup = trigger_readd_windows;
    file_rotation_init(g_signal_writer, rh);
    if (!cache_init(g_signal_writer, ch)) {
        signal_store_deinit();
        return false;
    }
    cache_attach_to_writer(*g_signal_writer);
    return true;
}

void signal_store_deinit() {
    cache_free();
    file_rotation_free();
    recording_free_windows();
    delete g_signal_writer;
    g_signal_writer = nullptr;
    signal_slots_deinit();
    replay_deinit();
}

int recording_open(int kind) { return g_signal_writer ? g_signal_writer->recording_open(kind) : 0; }

void recording_close(int64_t time) {
    if (g_signal_writer) g_signal_writer->recording_close(time);
}

}  // namespace korvex::core
