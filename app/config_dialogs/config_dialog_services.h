#pragma once
// The configuration dialogs as the shell reaches them (ConfigDialogServices
// of app/core/services.h); the shell installs one at start-up.
#include "core/services.h"

namespace korvex::ui {
class CPropertyPage;
}

namespace korvex::config_dialogs {

class CConfigDialogs : public core::ConfigDialogServices {
public:
    // The sheet over the working copy the opener began. The computed-signal
    // table, which pages change in place, is put back unless the sheet
    // commits (IDOK; ID_WIZFINISH for the wizard).
    int RunSettingsSheet(const core::SettingsSheetRequest& request) override;
    // The driver dialog (template 148) and the symbol-file dialog (175);
    // `changed`: a symbol table was loaded or dropped.
    int RunDriverDialog() override;
    int RunSymbolFileDialog(bool* changed) override;
    // The new-project dialog (template 174) and the project manager (279).
    int RunProjectFileDialog(core::ProjectFileDialogResult* result) override;
    int RunProjectDialog(int mode, const std::string& current_project, std::string* selected_path,
                         std::string* selected_comment) override;
    bool ProjectFileExists(const std::string& path) override;
    bool HasSignalFiles(const std::string& project_path) override;

    void FormatTriggerTime(core::ProjectConfigRecord& record, int64_t ticks, std::string* value,
                           std::string* unit) override;
    AddressRecord* FindFirstConditionSignal(core::ProjectConfigRecord& record, int trigger, int row) override;
    AddressRecord* FindConditionSignal(core::ProjectConfigRecord& record, int trigger, int row,
                                       int position) override;
    void FormatConditionValues(AddressRecord* signal, int trigger, int row, std::string* op, std::string* value,
                               std::string* tolerance) override;
    std::string GetFormatName(AddressRecord* signal) override;
};

// The page object of a sheet page; pages not built yet show empty.
ui::CPropertyPage* make_settings_page(core::ConfigPage page, int first_online_set = 0);

}  // namespace korvex::config_dialogs
