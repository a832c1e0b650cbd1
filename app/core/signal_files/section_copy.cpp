#include "core/signal_files/section_copy.h"

#include <climits>
#include <cstring>

#include <stdlib.h>
#include <strings.h>
#include <unistd.h>

#include "core/acquisition/acquisition.h"
#include "core/acquisition/runtime_api.h"
#include "core/acquisition/timer_queue.h"
#include "core/config/program_settings.h"
#include "core/consumer/packet_consumer.h"
#include "core/recording/signal_store.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "core/triggers/trigger_engine.h"

namespace korvex::core {

namespace {

std::string full_path(const std::string& name) {
    char buf[4096];
    if (::realpath(name.c_str(), buf)) return buf;
    // A file still to be made: its folder's full path and its name.
    const size_t cut = name.find_last_of('/');
    const std::string folder = cut == std::string::npos ? "." : name.substr(0, cut);
    if (::realpath(folder.c_str(), buf)) return std::string(buf) + "/" + name.substr(cut == std::string::npos ? 0 : cut + 1);
    return name;
}

}  // namespace

int save_marked_section(const std::string& name, int slot, int64_t start, int64_t end) {
    if (!file_slot(slot) || !g_signal_slots) return -17;
    const std::string target = full_path(name);
    for (const SignalFileSlot& s : g_signal_slots->slots)
        if (s.in_use() && s.has_file() && strcasecmp(full_path(s.name).c_str(), target.c_str()) == 0) return -12;
    // The copy is a recording: without the runtime no file can be made.
    if (!runtime_bound()) return -17;

    signal_slot_activate(-1, 0);
    g_quellix_api.sb_wait_until_empty();
    if (!signal_slot_activate(slot, 0)) return -17;
    char saved_path[kSettingsPathSize];
    std::memcpy(saved_path, g_signal_file_path, sizeof saved_path);
    copy_text_field(g_signal_file_path, sizeof g_signal_file_path, name);
    if (!recording_open(kRecordingTimed)) {
        std::memcpy(g_signal_file_path, saved_path, sizeof saved_path);
        return -17;
    }
    if (g_signal_writer) g_signal_writer->recording_set_start_date(file_slot(slot)->dir.start_date);

    timer_queue_set_disabled(1);
    // The copy takes the recording's own trigger events; conditions met
    // again by the replayed values would add events the recording never had.
    trigger_set_suspended(1);
    timer_queue_start();
    acq_runtime_reset(kRecordingTimed);
    acq_set_section_copy(1);
    acq_set_time_clamp(1);
    acq_set_transfer_all(1);
    replay_set_collect_mode(1);

    slot_clear_replay_markers(slot);
    signal_slot_seek_time_active(slot, start);
    uint8_t window[16];
    sf_put_i64(window, start);
    sf_put_i64(window + 8, end - start);
    g_quellix_api.send_ip_packet(IP_SECTION_START, SB_MAIN_PROGRAM_CHANNEL, sizeof window, window);

    for (int64_t t = start;;) {
        int64_t next = INT64_MAX;
        if (!signal_slot_seek_time(slot, t, &next) || next > end) break;
        t = next;
        g_quellix_api.sb_wait_until_empty();
    }

    replay_sinks().flush();
    g_quellix_api.sb_wait_until_empty();
    timer_queue_stop();
    recording_close(end);
    acq_stop_forwarding();
    g_quellix_api.sb_wait_until_empty();
    signal_slot_load_configuration(slot, 0);
    acq_set_section_copy(0);
    acq_set_time_clamp(0);
    acq_set_transfer_all(0);
    g_quellix_api.sb_wait_until_empty();
    replay_set_collect_mode(0);
    trigger_set_suspended(0);
    timer_queue_set_disabled(0);
    std::memcpy(g_signal_file_path, saved_path, sizeof saved_path);
    // A recording that took no record leaves no file: that is no copy.
    return ::access(target.c_str(), F_OK) == 0 ? 0 : -17;
}

}  // namespace korvex::core
