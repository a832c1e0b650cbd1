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
    // Not built yet: they answer as a user who cancels.
    int RunProjectFileDialog(core::ProjectFileDialogResult*) override { return core::kIdCancel; }
    int RunProjectDialog(int, const std::string&, std::string*, std::string*) override { return core::kIdCancel; }
    bool ProjectFileExists(const std::string&) override { return false; }
    bool HasSignalFiles(const std::string&) override { return false; }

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
ui::CPropertyPage* make_settings_page(core::ConfigPage page);

}  // namespace korvex::config_dialogs
