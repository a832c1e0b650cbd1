#pragma once
// A settings sheet stand-in for the frame's configuration commands.
#include <functional>
#include <string>
#include <vector>

#include "core/project_config.h"
#include "core/services.h"

namespace shell_test {

namespace kc = korvex::core;

// The sheet as the dialogs would run it: `edit` works on the store's
// working copy; the answer is OK or Cancel.
class ScriptedSheet final : public kc::ConfigDialogServices {
public:
    int RunSettingsSheet(const kc::SettingsSheetRequest& request) override {
        requests.push_back(request);
        working_during_sheet = kc::g_project_config->working() != nullptr;
        draw_free_during_sheet = kc::g_draw_semaphore.wait(0);
        if (draw_free_during_sheet) kc::g_draw_semaphore.release();
        if (edit) edit(*kc::g_project_config->edited());
        return answer;
    }
    int RunDriverDialog() override { return ++driver_dialogs, kc::kIdCancel; }
    int RunSymbolFileDialog(bool* changed) override {
        *changed = symbols_changed;
        return kc::kIdOk;
    }
    int RunProjectFileDialog(kc::ProjectFileDialogResult*) override { return kc::kIdCancel; }
    int RunProjectDialog(int, const std::string&, std::string*, std::string*) override { return kc::kIdCancel; }
    bool ProjectFileExists(const std::string&) override { return false; }
    bool HasSignalFiles(const std::string&) override { return false; }

    std::function<void(kc::ProjectConfigRecord&)> edit;
    int answer = kc::kIdOk;
    bool symbols_changed = false;
    std::vector<kc::SettingsSheetRequest> requests;
    bool working_during_sheet = false;
    bool draw_free_during_sheet = true;
    int driver_dialogs = 0;
};

}  // namespace shell_test
