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
#include "shell/signal_window_seam.h"
#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_bridge.h"

class QCloseEvent;
class QMdiArea;
class QTimer;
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

// Window styles of CreateSignalWindow.
inline constexpr uint32_t kWsMinimize = 0x20000000;
inline constexpr uint32_t kWsMaximize = 0x01000000;

// Flags of CMainFrame::ShowFileInWindows.
enum ShowFileFlags : int {
    kShowProjectWindowsTake = 0x01,  // windows bound to the project slot may take the file
    kShowTile = 0x04,
    kShowKeepSetFlags = 0x08,
    kShowFitWhole = 0x10,
    kShowExistingOnly = 0x20,        // no window is created
    kShowMaximised = 0x40,           // windows created here start maximised
};
// Flags of CMainFrame::UpdateSignalWindows.
enum UpdateWindowFlags : int {
    kUpdateBindProject = 0x01,  // sets and windows without a file show the project slot
    kUpdateRestartLive = 0x02,
    kUpdateTile = 0x04,
    kUpdateKeepSetFlags = 0x08,
};

// The frame's services to the other folders, installed at start-up.
class CMainFrameServices final : public korvex::core::FrameServices {
public:
    explicit CMainFrameServices(CMainFrame& frame) : frame_(frame) {}
    int OpenSignalFile(const std::string& path) override;
    int CloseSignalFile(int ask_save, int slot) override;
    void UpdateSignalWindows(int flags) override;
    int ReportProgress(int percent, const std::string& text) override;
    void CloseProject() override;
    void StopRecording() override;
    void WinHelp(uint32_t data, int command) override;
    void PumpMessages() override;
    int ActiveWindow() override;
    void ActivateWindow(int window) override;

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

    // ---- signal files in windows ----
    // Opens a stored signal file into a slot and shows it; `bind` lets the
    // project's windows take it. 0 when the open failed for want of windows
    // or a readable file, else 1 (also after a refusal or a cancel).
    int OpenSignalFile(const std::string& path, int bind, int flags);
    // Binds file slot `slot` to the signal windows (ShowFileFlags); 1 when a
    // window was created.
    int ShowFileInWindows(int slot, int flags);
    // Brings the windows in line with the online sets (UpdateWindowFlags).
    void UpdateSignalWindows(int flags);
    // Closes file slot `slot` (-1: the active window's, else the record's
    // active slot, else every slot); `rebind` hands shown sets to the
    // project slot. 0 when the user cancelled or the save failed.
    int CloseSignalFile(int ignored, int rebind, int slot);
    // 0 when a file stayed open (the user cancelled its question).
    int CloseAllSignalFiles(int reset, int rebind);
    // The window of the first free online set; null when none is free.
    QMdiSubWindow* CreateSignalWindow(uint32_t style, const std::string& title);
    // Binds the project's sets to the open file slots and updates the windows.
    void ShowProjectFiles(int all);
    // Closes every signal window: 1, or 0 when a window refuses.
    int CloseAllWindows();
    // Before a recording: every open window prepares its live display.
    void StartLiveDisplay();
    // ---- recording ----
    // Commands 32826 and 32805. A start and a stop never nest: a start asked
    // for while one of them runs does nothing, a stop asked for during a
    // start runs right after it.
    void OnStartRecording();
    void OnStopRecording();
    // Timer 1 of a running recording and the watchdog timer.
    void OnTimer(int id);
    // A unique signal-file name in the signal-file path buffer: 1, or 0 when
    // none could be made.
    int EnsureSignalFileName();
    // Every open window finishes its live display.
    void ResetWindowDisplays();
    // Whether timer 1 runs.
    bool RecordingTimerActive() const;
    // The frame ticks' clock in ms; empty: the runtime's.
    std::function<int64_t()> now_ms;
    // Commands 32772, 32806, 32775, 32773, 32838.
    void OnOpenSignalFile();
    void OnCloseSignalFile();
    void OnSaveSignalFile();
    void OnSaveSignalFileAs();
    void OnSaveSection();
    // ---- configuration commands ----
    void OnSettings();
    void OnSignalSelection();
    void OnSignalScaling();
    void OnLoadSymbols();
    void OnDriverDialog();
    // ---- project commands and closing ----
    void OnNewProject();
    void OnProjectWizard();
    void OnOpenProject();
    // Set save_result: 1 saved or declined, 0 cancelled or failed.
    void OnSaveProject();
    void OnSaveProjectAs();
    void OnCloseProject();
    // The frame's close: true when the frame may go.
    bool OnClose();
    // The end of the desktop session: 1 when every window closed.
    int OnQueryEndSession();
    // The program title, or with a project file its bracketed form.
    void SetProgramTitle(const std::string& project_file);
    // ---- analysis commands ----
    // Commands 57607, 32786, 32873, 32878, the six searches, 32868 and 32889
    // on the active signal window; without one they do nothing.
    void OnPrint();
    void OnExport();
    void OnImport();
    void OnStatusReport();
    void OnSearch(korvex::core::SearchDialog kind);
    void OnDeleteMarkers();
    void OnTaktWindow();
    // ---- options ----
    // Command 32847: the options sheet; Cancel leaves the settings as before.
    void OnOptions();
    // The folder the cycle-time add-on is loaded from, with a trailing '/';
    // empty: the program folder.
    std::string takt_folder;
    // Where signal windows come from; empty: the stand-in.
    void SetSignalWindowCreator(SignalWindowCreator creator) { window_creator_ = std::move(creator); }
    // The stand-in windows' services, installed while no signal window is plugged in.
    StandInSignalWindows& StandInWindows() { return stand_in_windows_; }
    // The MDI child of online set `set`; null without one.
    QMdiSubWindow* SetWindow(int set) const;

    QMdiArea* MdiArea() const { return mdi_; }
    CStatusBar* StatusBar() const { return status_bar_; }
    // By table index (order of g_toolbar_mask's bits); null before Create.
    QToolBar* Toolbar(int index) const { return bars_[size_t(index)]; }
    korvex::ui::menus::BCMenu& Menu() { return menu_; }
    // The mirror of the menu onto the menu bar, and the commands it shows.
    korvex::ui::menus::MenuBridge& Bridge() { return bridge_; }
    korvex::ui::CommandRegistry& Commands() { return commands_; }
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
    // A close asked for while the program starts, or while a recording's
    // stop shows its file, waits for that to end (ReleaseClose): the start
    // or stop would go on over a frame already gone, and the end it asks
    // for would come before the loop it ends runs. Holds nest.
    void HoldClose();
    void ReleaseClose();
    // Told when closes begin and cease to be held: other instances' requests
    // wait alike instead of being refused.
    std::function<void(bool held)> on_close_held;
    // Told when a close begins asking and when it has ended, and whether
    // the program closes: other instances' closes that come meanwhile take
    // that answer.
    std::function<void()> on_close_begins;
    std::function<void(bool closes)> on_close_ends;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void RunNewProjectSheet(bool wizard);
    bool CloseProjectAndFiles();
    void FinishProjectOpen(const std::string& comment, bool question);
    void OpenOlderProjectVersion(const std::string& path, int major, const std::string& comment);
    void OpenOldProjectKind(const std::string& path);
    void SaveProjectSteps();
    void OfferRecordedFilesDeletion();
    bool SettleModifiedProject();
    bool CloseProjectOrFiles();
    void RegisterCommands();
    void ForwardToWindow(uint32_t window_command);
    void ShowToolbars(bool show);
    QMdiSubWindow* CreateSignalWindowFor(int set, uint32_t style, const std::string& title);
    void ShowOpenedFile(int slot, const std::string& path, int flags);
    bool ShowsAnySignal(int slot);
    int OpenOlderContainer(const std::string& path, int major, int flags);
    int OpenOldestKind(const std::string& path, int flags);
    QMdiSubWindow* ActiveChild() const;
    int ActiveWindowSlot() const;
    bool AnyToolbarVisible() const;
    void StartRecordingSteps();
    void StopRecordingSteps();
    // False when a file the user kept open stays; the windows are then left bound.
    bool BindWindowsWithoutProject(int keep_slot);
    bool WindowShowsAFile();
    void UnbindWindows();
    int64_t NowMs() const;

    korvex::ui::CommandRegistry& commands_;
    int close_holds_ = 0;
    bool close_asked_ = false;
    korvex::ui::menus::BCMenu menu_;
    korvex::ui::menus::MenuBridge bridge_;
    QMdiArea* mdi_;
    CStatusBar* status_bar_ = nullptr;
    std::array<QToolBar*, 7> bars_{};
    int progress_shown_ = 0;
    CMainFrameServices services_{*this};
    SignalWindowCreator window_creator_;
    StandInSignalWindows stand_in_windows_;
    QTimer* recording_timer_ = nullptr;
    enum class RecordingCommand { none, start, stop };
    RecordingCommand recording_command_ = RecordingCommand::none;
    bool stop_pending_ = false;
};
