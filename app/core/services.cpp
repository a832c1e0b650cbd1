#include "core/services.h"

#include "core/config/project_file.h"

namespace korvex::core {

std::atomic<int> g_window_layout_busy{0};
std::atomic<int> g_window_fit_busy{0};
std::atomic<int> g_use_stored_view{0};
std::atomic<int> g_creating_windows{0};
uint8_t g_window_display_mode[kWindowCount] = {};
platform::Semaphore g_draw_semaphore{1, 1};

namespace {

class HeadlessConfigDialogs final : public ConfigDialogServices {
public:
    int RunSettingsSheet(const SettingsSheetRequest&) override { return kIdCancel; }
    int RunDriverDialog() override { return kIdCancel; }
    int RunSymbolFileDialog(bool* changed) override {
        if (changed) *changed = false;
        return kIdCancel;
    }
    int RunProjectFileDialog(ProjectFileDialogResult*) override { return kIdCancel; }
    int RunProjectDialog(int, const std::string&, std::string*, std::string*) override { return kIdCancel; }
    // File tests, answered for real without the dialogs.
    bool ProjectFileExists(const std::string& path) override { return project_file_exists(path); }
    bool HasSignalFiles(const std::string& folder) override { return folder_has_signal_files(folder); }
};

// No frame: nothing opens or closes, progress and help go nowhere.
class HeadlessFrame final : public FrameServices {
public:
    int OpenSignalFile(const std::string&) override { return 0; }
    int CloseSignalFile(int, int) override { return 0; }
    void UpdateSignalWindows(int) override {}
    int ReportProgress(int, const std::string&) override { return 0; }
    void CloseProject() override {}
    void StopRecording() override {}
    void WinHelp(uint32_t, int) override {}
    void PumpMessages() override {}
};

HeadlessSignalWindows g_headless_windows;
HeadlessConfigDialogs g_headless_dialogs;
HeadlessAnalysis g_headless_analysis;
HeadlessFrame g_headless_frame;

std::atomic<SignalWindowServices*> g_windows{&g_headless_windows};
std::atomic<ConfigDialogServices*> g_dialogs{&g_headless_dialogs};
std::atomic<AnalysisServices*> g_analysis{&g_headless_analysis};
std::atomic<FrameServices*> g_frame{&g_headless_frame};

}  // namespace

void set_signal_window_services(SignalWindowServices* s) { g_windows.store(s ? s : &g_headless_windows); }
void set_config_dialog_services(ConfigDialogServices* s) { g_dialogs.store(s ? s : &g_headless_dialogs); }
void set_analysis_services(AnalysisServices* s) { g_analysis.store(s ? s : &g_headless_analysis); }
void set_frame_services(FrameServices* s) { g_frame.store(s ? s : &g_headless_frame); }

SignalWindowServices& signal_window_services() { return *g_windows.load(); }
ConfigDialogServices& config_dialog_services() { return *g_dialogs.load(); }
AnalysisServices& analysis_services() { return *g_analysis.load(); }
FrameServices& frame_services() { return *g_frame.load(); }

}  // namespace korvex::core
