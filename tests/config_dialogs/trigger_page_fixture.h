#pragma once
// A store with a working copy and a computed-signal table installed as the
// program's, for the trigger page's tests; the globals are put back after.
#include <memory>

#include "core/config/config_chunk.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "trigger_test_support.h"

namespace trigger_test {

class EditedStore {
public:
    EditedStore() {
        namespace core = korvex::core;
        g_cycle_status = 255;
        slot = fake_slot();
        core::g_project_config = config.get();
        core::g_computed_signals = table.get();
        core::g_project_modified = 0;
        core::g_recording_state = core::kStateIdle;
        config->BeginEdit();
    }
    ~EditedStore() {
        namespace core = korvex::core;
        config->EndEdit(false);
        core::g_computed_signals = saved_computed_;
        core::g_project_config = saved_config_;
        core::g_recording_state = saved_state_;
        core::g_project_modified = 0;
    }
    korvex::core::ProjectConfigRecord& R() { return *config->edited(); }

    SoftDriverSlot slot{};

private:
    korvex::core::CProjectConfig* saved_config_ = korvex::core::g_project_config;
    korvex::core::CPseudoSignalTable* saved_computed_ = korvex::core::g_computed_signals;
    uint8_t saved_state_ = korvex::core::g_recording_state;

public:
    std::unique_ptr<korvex::core::CProjectConfig> config = std::make_unique<korvex::core::CProjectConfig>();
    std::unique_ptr<korvex::core::CPseudoSignalTable> table =
        std::make_unique<korvex::core::CPseudoSignalTable>(config->live());
};

}  // namespace trigger_test
