// The options command: the settings block copied aside, the sheet, and on
// OK the new settings applied and stored.
#include <QMdiSubWindow>

#include "core/config/program_settings.h"
#include "core/config/project_config_record.h"
#include "platform/paths.h"
#include "core/services.h"
#include "platform/registry.h"
#include "shell/main_frame.h"
#include "shell/options/option_pages.h"
#include "shell/shell_state.h"
#include "shell/ui_language.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/dialog_kit.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

void show_bar(QToolBar* bar, bool show) {
    if (auto* flat = dynamic_cast<CToolBarEx*>(bar))
        flat->ShowBar(show);
    else if (bar)
        bar->setVisible(show);
}

// Every signal window takes the new fonts and sizes.
void refresh_windows(CMainFrame& frame) {
    kc::SignalWindowServices& windows = kc::signal_window_services();
    bool fonts_made = false;
    for (int set = 0; set < kc::kMaxOnlineSets; ++set) {
        QMdiSubWindow* window = frame.SetWindow(set);
        if (!window) continue;
        // The name and value panes of every window share the fonts.
        if (!fonts_made) windows.RecreateFonts();
        fonts_made = true;
        windows.RelayoutAndRedraw(set);
        window->update();
    }
}

}  // namespace

void CMainFrame::OnOptions() {
    const kc::SettingsBlockCopy copy = kc::copy_settings_block();
    g_toolbar_mask = 0;
    for (int i = 0; i < kToolbarCount; ++i)
        if (Toolbar(i) && !Toolbar(i)->isHidden()) g_toolbar_mask |= uint16_t(1u << i);

    COptionSheet sheet(this);
    sheet.AddPage(new COptSignal50);
    sheet.AddPage(new COptDir);
    const std::string& folder = options_language_folder();
    sheet.AddPage(new COptLanguage(folder.empty() ? platform::program_dir() : folder));
    sheet.AddPage(new COptToolbar(*this));
    sheet.RemoveApplyButton();
    if (sheet.DoModal() != ku::kIdOk) {
        kc::restore_settings_block(copy);
        return;
    }
    if (kc::g_language != copy.block.language) apply_ui_language(kc::g_language, *this, folder);
    for (int i = 0; i < kToolbarCount; ++i) show_bar(Toolbar(i), (g_toolbar_mask >> i) & 1);
    kc::copy_text_field(kc::g_signal_dialog_folder, sizeof kc::g_signal_dialog_folder, kc::g_signal_file_path);
    kc::copy_text_field(kc::g_project_dialog_folder, sizeof kc::g_project_dialog_folder, kc::g_project_path);
    kc::save_option_settings(platform::Registry::instance());
    refresh_windows(*this);
}

void register_options_command(ku::CommandTable& frame_commands, CMainFrame* frame) {
    frame_commands.On(ku::cmd::kOptions, [frame](uint32_t) { frame->OnOptions(); });
}
