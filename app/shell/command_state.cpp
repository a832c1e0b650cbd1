// What the command rules read, gathered without Qt.
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "shell/command_rules.h"

namespace kc = korvex::core;

void gather_command_state(CommandState& s, int w) {
    s.recording_state = kc::g_recording_state;
    s.files = kc::signal_slot_count();
    s.project_open = kc::g_project_open != 0;
    kc::ProjectConfigRecord* live = kc::g_project_config ? kc::g_project_config->live() : nullptr;
    if (!live) return;
    if (w >= kc::kMaxOnlineSets) w = -1;
    s.project_has_signals = live->signal_count > 0;
    // The window's rows are its file's: the set's place among that file's
    // sets, past the sets of other files before it.
    const int p = w < 0 ? -1 : w - live->online_sets[size_t(w)].skip_count;
    live->for_each_used([&](int, const AddressRecord& r) {
        const bool bit = (r.type & kAddrTypeBit) != 0;
        s.project_has_bit_signal = s.project_has_bit_signal || bit;
        if (p < 0 || p >= kc::kMaxOnlineSets || r.positions[p] <= 0) return;
        ++s.set_rows;
        s.set_has_bit_signal = s.set_has_bit_signal || bit;
        s.set_has_other_signal = s.set_has_other_signal || !bit;
    });
    if (w < 0) return;
    const kc::OnlineSet& set = live->online_sets[size_t(w)];
    s.window = true;
    if (const kc::SignalWindowState* window = kc::signal_window_services().Window(w)) {
        s.slot = window->displayed_slot;
        s.second_file = window->switching_file != 0;
    }
    s.cycle_mode = kc::signal_window_services().GetCycleMode(w, false);
    s.display_mode = kc::g_window_display_mode[w];
    s.grid = set.grid != 0;
    s.bar = set.bar_display != 0;
    s.set_markers = int(set.markers.size());
}
