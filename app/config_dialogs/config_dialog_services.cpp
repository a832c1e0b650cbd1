#include "config_dialogs/config_dialog_services.h"

#include <array>
#include <mutex>
#include <optional>

#include "config_dialogs/drivers/ui/driver_dialog.h"
#include "config_dialogs/drivers/ui/driver_page.h"
#include "config_dialogs/drivers/ui/symbol_file_dialog.h"
#include "config_dialogs/projects/ui/project_file_dialog.h"
#include "config_dialogs/projects/ui/project_manager_dialog.h"
#include "config_dialogs/projects/ui/project_name_page.h"
#include "config_dialogs/addresses/ui/address_page.h"
#include "config_dialogs/online_sets/ui/online_set_page.h"
#include "config_dialogs/recording_mode/ui/record_mode_page.h"
#include "config_dialogs/scaling/ui/scale_page.h"
#include "config_dialogs/triggers/trigger_conditions.h"
#include "config_dialogs/triggers/ui/trigger_page.h"
#include "config_dialogs/sheet/resource_ids.h"
#include "config_dialogs/sheet/ui/settings_sheet.h"
#include "core/acquisition/acq_locks.h"
#include "core/config/config_chunk.h"
#include "core/config/program_state.h"
#include "core/signal_files/signal_slots.h"
#include "core/triggers/pseudo_signals.h"

namespace korvex::config_dialogs {

ui::CPropertyPage* make_settings_page(core::ConfigPage page, int first_online_set) {
    using core::ConfigPage;
    switch (page) {
        case ConfigPage::AdrRecordMode50: return new CAdrRecordMode50;
        case ConfigPage::AdrInput50: return new CAdrInput50;
        case ConfigPage::AdrOnline50: return new CAdrOnline50(first_online_set);
        case ConfigPage::AdrScale50: return new CAdrScale50;
        case ConfigPage::AdrTrigger50: return new CAdrTrigger50;
        case ConfigPage::AdrProjectName: return new CAdrProjectName;
        case ConfigPage::AdrDriver50: return new CAdrDriver50;
    }
    return new CEmptyPage(0);
}

int CConfigDialogs::RunSettingsSheet(const core::SettingsSheetRequest& request) {
    // In memory: the stored form would lose the entries' driver pointers.
    std::optional<core::PseudoSignalSnapshot> computed;
    if (core::g_computed_signals) computed.emplace(core::g_computed_signals->TakeSnapshot());
    // Pages mark their owner changed as they edit; a cancelled sheet keeps
    // none of those edits, so it leaves no mark either.
    const uint8_t project_modified = core::g_project_modified;
    std::array<bool, core::kProjectSlot> file_modified{};
    for (int slot = 0; slot < core::kProjectSlot; ++slot) file_modified[size_t(slot)] = core::signal_slot_is_modified(slot);
    int result;
    {
        CAdress sheet(uint32_t(request.caption_string_id), nullptr, request.first_page);
        if (request.wizard) sheet.SetWizardMode();
        for (core::ConfigPage page : request.pages) sheet.AddPage(make_settings_page(page, request.first_online_set));
        result = sheet.DoModal();
    }
    const bool committed = result == (request.wizard ? core::kIdWizardFinish : core::kIdOk);
    if (!committed && computed && core::g_computed_signals) {
        std::lock_guard lock(core::g_acq_values_lock);
        core::g_computed_signals->RestoreSnapshot(*computed);
    }
    if (!committed) {
        core::g_project_modified = project_modified;
        for (int slot = 0; slot < core::kProjectSlot; ++slot)
            if (!file_modified[size_t(slot)]) core::signal_slot_clear_modified(slot);
    }
    return result;
}

std::string CConfigDialogs::GetFormatName(AddressRecord* signal) { return CAdrScale50::GetFormatName(signal); }

int CConfigDialogs::RunDriverDialog() {
    CDriverDialog dialog;
    return dialog.DoModal();
}

int CConfigDialogs::RunSymbolFileDialog(bool* changed) {
    CSymbolFileDialog dialog;
    const int result = dialog.DoModal();
    if (changed) *changed = dialog.Changed();
    return result;
}

int CConfigDialogs::RunProjectFileDialog(core::ProjectFileDialogResult* result) {
    CProjectFileDialog dialog;
    const int answer = dialog.DoModal();
    if (answer == core::kIdOk && result) *result = dialog.Result();
    return answer;
}

int CConfigDialogs::RunProjectDialog(int mode, const std::string& current_project, std::string* selected_path,
                                     std::string* selected_comment) {
    CProjectDialog dialog(mode, current_project);
    const int answer = dialog.DoModal();
    if (answer == core::kIdOk) {
        if (selected_path) *selected_path = dialog.GetSelectedProjectPath();
        if (selected_comment) *selected_comment = dialog.GetComment();
    }
    return answer;
}

bool CConfigDialogs::ProjectFileExists(const std::string& path) { return CProjectDialog::ProjectFileExists(path); }

bool CConfigDialogs::HasSignalFiles(const std::string& project_path) {
    return CProjectDialog::HasSignalFiles(project_path);
}

// The status report reaches these through the installed services.
void CConfigDialogs::FormatTriggerTime(core::ProjectConfigRecord& record, int64_t ticks, std::string* value,
                                       std::string* unit) {
    config_dialogs::FormatTriggerTime(record, ticks, value, unit);
}

AddressRecord* CConfigDialogs::FindFirstConditionSignal(core::ProjectConfigRecord& record, int trigger, int row) {
    return config_dialogs::FindFirstConditionSignal(record, trigger, row);
}

AddressRecord* CConfigDialogs::FindConditionSignal(core::ProjectConfigRecord& record, int trigger, int row,
                                                   int position) {
    return config_dialogs::FindConditionSignal(record, trigger, row, position);
}

void CConfigDialogs::FormatConditionValues(AddressRecord* signal, int trigger, int row, std::string* op,
                                           std::string* value, std::string* tolerance) {
    config_dialogs::FormatConditionValues(signal, trigger, row, op, value, tolerance);
}

}  // namespace korvex::config_dialogs
