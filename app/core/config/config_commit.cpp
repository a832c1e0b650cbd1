#include "core/config/config_commit.h"

#include <mutex>

#include "core/acquisition/acquisition.h"
#include "core/acquisition/driver_states.h"
#include "core/config/program_settings.h"
#include "core/acquisition/runtime_api.h"
#include "core/triggers/trigger_engine.h"

namespace korvex::core {

std::vector<AddressActiveEntry> build_address_active_payload(ProjectConfigRecord& live) {
    std::vector<AddressActiveEntry> payload;
    const int wanted = live.signal_count;
    if (wanted <= 0) return payload;
    payload.reserve(size_t(wanted));
    for (int i = 0; i < kMaxSignals && int(payload.size()) < wanted; ++i) {
        AddressRecord& r = live.address_records[size_t(i)];
        if (!r.driver) continue;
        payload.push_back({&r, int32_t(r.use_counter), 0});
    }
    return payload;
}

void commit_config_edit(const std::function<void()>& bookkeeping) {
    CProjectConfig& config = *g_project_config;
    config.ResetStable();
    config.EndEdit(true);
    config.ValidateTriggers();
    restore_driver_states();
    acq_send_address_lists(0, 0);
    {
        std::lock_guard<RankedLock> lock(g_acquisition_lock);
        if (g_recording_state == kStateIdle || g_recording_state == kStateShowingStoredFile) trigger_build_trees(0);
    }
    std::vector<AddressActiveEntry> payload = build_address_active_payload(*config.live());
    if (bookkeeping) bookkeeping();
    if (!payload.empty() && runtime_bound())
        g_quellix_api.send_ip_packet(IP_ADDRESS_ACTIVE, SB_MAIN_PROGRAM_CHANNEL,
                                     unsigned(payload.size() * sizeof(AddressActiveEntry)), payload.data());
    else
        config.SetStable();
    free_driver_states();
}

void cancel_config_edit() {
    g_project_config->EndEdit(false);
    free_driver_states();
}

}  // namespace korvex::core
