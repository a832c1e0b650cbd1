#include "core/acquisition/driver_states.h"

#include "core/consumer/packet_consumer.h"
#include "core/acquisition/runtime_api.h"

namespace korvex::core {

namespace {

std::vector<DriverChange> g_states;

template <class F>
void for_each_loaded(F&& f) {
    if (!runtime_bound()) return;
    int count = 0;
    SoftDriverSlot** slots = g_quellix_api.get_all_loaded_softdrivers(&count);
    for (int i = 0; i < count; ++i) f(i, *slots[i]);
    runtime_free(slots);
}

void hand_to_store() {
    if (g_project_config)
        g_project_config->SetDriverChangeTable(g_states.empty() ? nullptr : g_states.data(), int(g_states.size()));
}

}  // namespace

const std::vector<DriverChange>& saved_driver_states() { return g_states; }

void save_driver_states() {
    std::vector<DriverChange> states;
    for_each_loaded([&](int, SoftDriverSlot& slot) { states.push_back({slot.scan_list_changed, slot.signal_count}); });
    g_states = std::move(states);
    hand_to_store();
}

void restore_driver_states() {
    // The consumer reads the slots' words while it decodes values.
    acq_lock_values();
    for_each_loaded([](int i, SoftDriverSlot& slot) {
        if (size_t(i) >= g_states.size()) return;
        slot.scan_list_changed = g_states[size_t(i)].changed;
        slot.signal_count = g_states[size_t(i)].signal_count;
    });
    acq_unlock_values();
}

void free_driver_states() {
    g_states.clear();
    g_states.shrink_to_fit();
    hand_to_store();
}

}  // namespace korvex::core
