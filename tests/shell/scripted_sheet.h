#pragma once
// A settings sheet stand-in for the frame's configuration commands.
#include <functional>
#include <string>
#include <vector>

#include "core/config/project_config.h"
#include "core/config/project_file.h"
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
        if (symbol_dialog) symbol_dialog();
        *changed = symbols_changed;
        return kc::kIdOk;
    }
    int RunProjectFileDialog(kc::ProjectFileDialogResult* result) override {
        ++project_file_dialogs;
        if (project_file_answer == kc::kIdOk) *result = new_project;
        return project_file_answer;
    }
    // The project manager: OK with the selected path and comment, or Cancel.
    int RunProjectDialog(int mode, const std::string&, std::string* path, std::string* comment) override {
        project_dialogs.push_back(mode);
        if (project_answer != kc::kIdOk) return project_answer;
        *path = project_selected;
        *comment = project_comment;
        return kc::kIdOk;
    }
    bool ProjectFileExists(const std::string& path) override { return kc::project_file_exists(path); }
    bool HasSignalFiles(const std::string& folder) override { return kc::folder_has_signal_files(folder); }

    std::function<void(kc::ProjectConfigRecord&)> edit;
    int answer = kc::kIdOk;
    bool symbols_changed = false;
    // What the symbol-file dialog does to the drivers' paths.
    std::function<void()> symbol_dialog;
    std::vector<kc::SettingsSheetRequest> requests;
    bool working_during_sheet = false;
    bool draw_free_during_sheet = true;
    int driver_dialogs = 0;
    int project_file_answer = kc::kIdCancel;
    kc::ProjectFileDialogResult new_project;
    int project_file_dialogs = 0;
    int project_answer = kc::kIdCancel;
    std::string project_selected, project_comment;
    std::vector<int> project_dialogs;
};

}  // namespace shell_test
