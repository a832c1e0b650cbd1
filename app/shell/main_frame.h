#pragma once
// The program's one MDI frame: menu bar from menu 191, seven toolbars, the
// status bar with its progress control, the frame messages and the
// frame's part of the command table. Signal windows are its MDI children.
#include <QMainWindow>
#include <array>
#include <cstdint>
#include <functional>

#include "core/services.h"
#include "shell/command_rules.h"
#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_bridge.h"

class QMdiArea;
class QToolBar;
class CStatusBar;

namespace korvex::ui {
class CommandRegistry;
}

// Help commands of the framework.
inline constexpr uint32_t kCmdContextHelp = 57669;
// The toolbar notifications asking whether a button may go or come.
inline constexpr int kTbnQueryDelete = 64829;
inline constexpr int kTbnQueryInsert = 64830;

class CMainFrame;

// The frame's services to the other folders, installed at start-up.
class CMainFrameServices final : public korvex::core::FrameServices {
public:
    explicit CMainFrameServices(CMainFrame& frame) : frame_(frame) {}
    // The signal-file commands answer once they exist: nothing opens or closes yet.
    int OpenSignalFile(const std::string&) override { return 0; }
    int CloseSignalFile(int, int) override { return 0; }
    void UpdateSignalWindows(int) override {}
    int ReportProgress(int percent, const std::string& text) override;
    void CloseProject() override;
    void StopRecording() override;
    void WinHelp(uint32_t data, int command) override;
    void PumpMessages() override;

private:
    CMainFrame& frame_;
};

class CMainFrame : public QMainWindow {
public:
    // Runs the program and project defaults and lends the signal-file
    // writer the project state, the recording index and its error boxes.
    explicit CMainFrame(korvex::ui::CommandRegistry& commands);
    ~CMainFrame() override;

    // The frame's creation: toolbars docked in one row, status bar and
    // progress control, stored layout, frame messages, title. False when a
    // toolbar could not be made.
    bool Create();
    // Menu 191 into the frame's menu and onto its menu bar; again after a
    // language change. False when the menu is missing.
    bool NewMenu();

    // The frame messages 1034, 1035, 1036; others are left alone. 0.
    intptr_t WindowProc(unsigned message, intptr_t wparam, intptr_t lparam);
    // Percent below 100 starts a display with `text` (null: none), above
    // 100 ends it, 100 changes nothing; while shown the control follows.
    // A negative percent is ignored.
    void OnProgress(int percent, const char* text);
    // The application's help; the context-help command is ignored; a help
    // that cannot start shows prompt 61703.
    void WinHelp(uint32_t data, int command);
    // The help key with no other help target: the help finder.
    void OnCommandHelp();
    // Toolbar customisation queries: 1 for the seven bars.
    int QueryToolbarEdit(int bar_id, int code) const;

    // Docks `bar` right of `left` in left's area (top when left is not docked).
    void DockBarBeside(QToolBar* bar, QToolBar* left);
    void SaveToolbarLayout();
    void LoadToolbarLayout();

    // What the command rules read now.
    CommandState GatherCommandState() const;
    // Index of the active signal window's online set; -1 none.
    int ActiveWindowIndex() const;

    QMdiArea* MdiArea() const { return mdi_; }
    CStatusBar* StatusBar() const { return status_bar_; }
    // By table index (order of g_toolbar_mask's bits); null before Create.
    QToolBar* Toolbar(int index) const { return bars_[size_t(index)]; }
    korvex::ui::menus::BCMenu& Menu() { return menu_; }
    CMainFrameServices& Services() { return services_; }
    int ProgressShown() const { return progress_shown_; }

    // What the stop and close-project messages run; later commands set them.
    std::function<void()> on_stop_recording;
    std::function<void()> on_close_project;

    // Members the commands keep.
    int save_as_result = 0;
    int save_result = 0;
    int status_bar_shown = 1;
    int toolbars_shown = 1;
    int last_cycle_status = 0;
    int trigger_counter = 0;
    int64_t start_time = 0;
    int live_display = 0;
    int close_allowed = 1;

private:
    void RegisterCommands();
    void ForwardToWindow(uint32_t window_command);
    void ShowToolbars(bool show);
    bool AnyToolbarVisible() const;

    korvex::ui::CommandRegistry& commands_;
    korvex::ui::menus::BCMenu menu_;
    korvex::ui::menus::MenuBridge bridge_;
    QMdiArea* mdi_;
    CStatusBar* status_bar_ = nullptr;
    std::array<QToolBar*, 7> bars_{};
    int progress_shown_ = 0;
    CMainFrameServices services_{*this};
};
