#pragma once
// What the recording core and the shell use of the signal window, the
// configuration dialogs and the analysis tools. Those live above the core
// (with Qt); they install their implementations at start-up. Until then, and
// in headless runs, each service answers as a user who cancels.
#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/sync.h"

struct AddressRecord;
struct SignalRow;

namespace korvex::core {

class ProjectConfigRecord;

// ---- Signal window ---------------------------------------------------------

inline constexpr int kWindowCount = 50;

// 1 while a signal window re-lays out and redraws; the start command does
// nothing then.
extern std::atomic<int> g_window_layout_busy;
// 1 while a signal window fits its time axis; the dialog commands do nothing then.
extern std::atomic<int> g_window_fit_busy;
// Read and set by FitTimeAxis, cleared by the stop command.
extern std::atomic<int> g_use_stored_view;
// Set by the frame while it creates signal windows.
extern std::atomic<int> g_creating_windows;
// Display mode per window index: 1 graphic, 2 text table.
extern uint8_t g_window_display_mode[kWindowCount];
// One count; value drawing waits at most 50 ms for it and skips drawing
// when it is taken.
extern platform::Semaphore g_draw_semaphore;

// Fields of a signal window that the frame and the dialogs read or write.
struct SignalWindowState {
    int ready_for_live = 0;
    int16_t window_index = -1;     // = index of its online set
    int32_t displayed_slot = -1;   // -1 none, 0..19 a signal file, 20 the project's recording
    int updating = 0;
    int closing = 0;
    int switching_file = 0;
    // Set while the frame has given the window a file and not yet fitted
    // the window's time axis to it: the window's cursor still holds a time
    // of what it showed before.
    int fit_due = 0;
    // The ends of the range marked in the window (0.1 ms); both 0 when
    // nothing is marked. The window owns its marks: they are filled in from
    // them whenever the window is asked for this view.
    int64_t mark_time_a = 0;
    int64_t mark_time_b = 0;
};

// One signal row of a window as the analysis tools name it.
struct FiredTrigger {
    int32_t trigger;
    int64_t time;
};

// Window commands the frame forwards or offers.
enum SignalWindowCommand {
    kCmdGrid = 32905,
    kCmdStatistics = 32914,
    kCmdNewMarker = 33101,
    kCmdOtherFileOfSeries = 33103,
    kCmdNewSignalFile = 32900,
    kCmdSignalFileNinth = 33106,
    kCmdRelativeTime = 32923,
};

// A signal row of a window as the analysis tools read it.
struct WindowSignalRow {
    AddressRecord* record = nullptr;  // entry of the window's channel group at the row's index
    std::string address;              // the row's address text
    std::string driver;               // name of the row's driver slot
    std::string symbol;               // the row's symbol text
    uint16_t type = 0;                // the row's type word
};

// What a tool tells the user when a window gives it no time range or no
// rows: it never goes on with nothing.
inline constexpr unsigned kMsgWindowGivesNoRange = 0x20100A04;
inline constexpr unsigned kMsgWindowGivesNoRows = 0x20100A05;

class SignalWindowServices {
public:
    virtual ~SignalWindowServices() = default;
    // The window showing online set `window` (0..49), or null.
    virtual SignalWindowState* Window(int window) = 0;
    virtual void StartLiveDisplay(int window) = 0;
    virtual void FinishLiveDisplay(int window) = 0;
    virtual void SetNewEvents(int window, const std::vector<FiredTrigger>& fired) = 0;
    virtual void DrawNewSamples(int window, int64_t now_ms) = 0;
    virtual void SetDisplayMode(int window, int mode) = 0;  // 1 graphic, 2 text
    virtual void FitTimeAxis(int window, bool fit_whole) = 0;
    virtual void RelayoutAndRedraw(int window) = 0;
    virtual void DrawCursor(int window, int x, int y) = 0;
    virtual void Paint(int window) = 0;
    virtual void SwitchFile(int window, int slot) = 0;  // -1: back to the first
    // The window's file closed and the window stays bound to the project:
    // nothing drawn from the file (traces, notes, bars, view) stays in it.
    virtual void ForgetClosedFile(int window) = 0;
    virtual void DeleteMarker(int window, int index, bool redraw) = 0;
    virtual int GetPrintPageCount(int window) = 0;
    // Pages from..to (from -1: the marked range); empty or an error text.
    virtual std::string Print(int window, void* printer, const std::string& title, int from_page, int to_page,
                              int flags) = 0;
    // 1 when the pages were written, else 0 (the window told the user why).
    virtual int ExportHtml(int window, const std::string& export_path) = 0;
    virtual void ExportPicture(int window, const std::string& export_path) = 0;
    // 0 time-stamped, 1 other, 2 status 240, 3 status 224.
    virtual int GetCycleMode(int window, bool refresh) = 0;
    virtual bool IsAbsoluteTime(int window) = 0;
    // The time under pixel x and its text.
    virtual int64_t FormatTime(int window, int x, std::string* text) = 0;
    // Re-points the window's measurement bars after a configuration edit.
    virtual void Reattach(int window) = 0;
    virtual void RecreateFonts() = 0;
    // A configuration was loaded into the live record: what windows kept of
    // the records before (their labels' signals) is gone or another's now.
    virtual void ConfigurationReplaced() {}
    // A configuration edit is over: windows whose layout waited for it
    // (their file's configuration could not be loaded meanwhile) show anew.
    virtual void ConfigEditEnded() = 0;
    // The window's signal rows in row order, and the channel group its
    // values are read from (-1 none). No window: no rows.
    virtual std::vector<WindowSignalRow> Rows(int window) = 0;
    virtual int ChannelGroup(int window) = 0;
    // Keeps the row's own copy of an edited symbol.
    virtual void SetRowSymbol(int window, int row, const std::string& symbol) = 0;
    // A command (kCmd*) sent to the window as its menu would send it.
    virtual void SendCommand(int window, int command) = 0;
    // The x positions of the left and right edges of the window's signal
    // area, whose times FormatTime hands out (the visible time range).
    // False without a window.
    virtual bool SignalAreaEdges(int window, int* left_x, int* right_x) = 0;

    // Searches over a window's samples, from its search position in the
    // direction g_search_direction. `slot` -1 searches the window's own file
    // and moves the window to the hit; another slot is searched without
    // moving anything. 0 found, -1 the data cannot be searched, -2 none.
    virtual int SearchTrigger(int window, int trigger, int slot) = 0;
    virtual int SearchAnalogValue(int window, AddressRecord* record, double value, const std::string& op,
                                  int slot) = 0;
    // The time (0.1 ms) the window's next search starts from.
    virtual void SetSearchPosition(int window, int64_t time) = 0;

    // The bit-pattern (mode 0) or edge (mode 1) search over the rows'
    // search-condition bytes; with `move_cursor` the cursor goes to the hit.
    // 0 found, -1 not searchable, -2 no pattern, -3 no edge.
    virtual int SearchPattern(int window, int mode, int move_cursor, int slot) = 0;
    // The window's signal rows (null without a window), which the pattern
    // search's conditions live in.
    virtual SignalRow* SearchRows(int window, int* count) = 0;
    // Scrolls the window to `time`, kept inside its file.
    virtual void GotoTime(int window, int64_t time) = 0;
    virtual int TimeToX(int window, int64_t time) = 0;
    // The window's text of `time` (a date directly before the clock time
    // with absolute times), and the time under its cursor.
    virtual std::string FormatTimeText(int window, int64_t time) = 0;
    virtual int64_t CursorTime(int window) = 0;
    // The window's markers in array order: note text (lines CR LF) and time.
    virtual std::vector<std::pair<std::string, int64_t>> Markers(int window) = 0;
};

// No windows exist: nothing to draw, nothing to print, no rows, markers or
// hits. Fakes in tests derive from it and override only what their window
// answers; a real implementation derives from the interface, so each answer
// it lacks is a compile error.
class HeadlessSignalWindows : public SignalWindowServices {
public:
    SignalWindowState* Window(int) override { return nullptr; }
    void StartLiveDisplay(int) override {}
    void FinishLiveDisplay(int) override {}
    void SetNewEvents(int, const std::vector<FiredTrigger>&) override {}
    void DrawNewSamples(int, int64_t) override {}
    void SetDisplayMode(int window, int mode) override {
        if (window >= 0 && window < kWindowCount) g_window_display_mode[window] = uint8_t(mode);
    }
    void FitTimeAxis(int, bool) override {}
    void RelayoutAndRedraw(int) override {}
    void DrawCursor(int, int, int) override {}
    void Paint(int) override {}
    void SwitchFile(int, int) override {}
    void ForgetClosedFile(int) override {}
    void DeleteMarker(int, int, bool) override {}
    int GetPrintPageCount(int) override { return 0; }
    std::string Print(int, void*, const std::string&, int, int, int) override { return "no signal window"; }
    int ExportHtml(int, const std::string&) override { return 0; }
    void ExportPicture(int, const std::string&) override {}
    int GetCycleMode(int, bool) override { return 0; }
    bool IsAbsoluteTime(int) override { return true; }
    int64_t FormatTime(int, int, std::string* text) override {
        if (text) text->clear();
        return 0;
    }
    void Reattach(int) override {}
    void ConfigEditEnded() override {}
    void RecreateFonts() override {}
    std::vector<WindowSignalRow> Rows(int) override { return {}; }
    int ChannelGroup(int) override { return -1; }
    void SetRowSymbol(int, int, const std::string&) override {}
    void SendCommand(int, int) override {}
    bool SignalAreaEdges(int, int*, int*) override { return false; }
    int SearchTrigger(int, int, int) override { return -2; }
    int SearchAnalogValue(int, AddressRecord*, double, const std::string&, int) override { return -2; }
    void SetSearchPosition(int, int64_t) override {}
    int SearchPattern(int, int mode, int, int) override { return mode ? -3 : -2; }
    SignalRow* SearchRows(int, int* count) override {
        if (count) *count = 0;
        return nullptr;
    }
    void GotoTime(int, int64_t) override {}
    int TimeToX(int, int64_t) override { return 0; }
    std::string FormatTimeText(int, int64_t) override { return {}; }
    int64_t CursorTime(int) override { return 0; }
    std::vector<std::pair<std::string, int64_t>> Markers(int) override { return {}; }
};

// ---- Configuration dialogs -------------------------------------------------

inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdWizardFinish = 12325;

enum class ConfigPage { AdrInput50, AdrOnline50, AdrScale50, AdrTrigger50, AdrRecordMode50, AdrProjectName, AdrDriver50 };

struct SettingsSheetRequest {
    int caption_string_id = 0;
    int first_page = 0;
    bool wizard = false;
    int first_online_set = 0;  // for AdrOnline50
    std::vector<ConfigPage> pages;
};

struct ProjectFileDialogResult {
    std::string project_file;
    std::string project_folder;
    std::string signal_file;
    std::string comment;
};

class ConfigDialogServices {
public:
    virtual ~ConfigDialogServices() = default;
    // The property sheet over the store's working copy; IDOK, ID_WIZFINISH or IDCANCEL.
    virtual int RunSettingsSheet(const SettingsSheetRequest& request) = 0;
    virtual int RunDriverDialog() = 0;
    virtual int RunSymbolFileDialog(bool* changed) = 0;
    virtual int RunProjectFileDialog(ProjectFileDialogResult* result) = 0;
    // mode 1 open, 0 save.
    virtual int RunProjectDialog(int mode, const std::string& current_project, std::string* selected_path,
                                 std::string* selected_comment) = 0;
    virtual bool ProjectFileExists(const std::string& path) = 0;
    virtual bool HasSignalFiles(const std::string& folder) = 0;

    // Trigger times and condition texts of trigger `trigger` as the trigger
    // page shows them, for the status report. Without the dialogs: empty
    // texts and no condition.
    virtual void FormatTriggerTime(ProjectConfigRecord&, int64_t /*ticks*/, std::string* value, std::string* unit) {
        value->clear(), unit->clear();
    }
    virtual AddressRecord* FindFirstConditionSignal(ProjectConfigRecord&, int /*trigger*/, int /*row*/) {
        return nullptr;
    }
    virtual AddressRecord* FindConditionSignal(ProjectConfigRecord&, int /*trigger*/, int /*row*/, int /*position*/) {
        return nullptr;
    }
    virtual void FormatConditionValues(AddressRecord*, int /*trigger*/, int /*row*/, std::string* op,
                                       std::string* value, std::string* tolerance) {
        op->clear(), value->clear(), tolerance->clear();
    }
    // The name of the signal's display format as the scaling page shows it,
    // for the status report. Without the dialogs: empty.
    virtual std::string GetFormatName(AddressRecord* /*signal*/) { return {}; }
};

// ---- Analysis, reports and data exchange -----------------------------------

struct SystemTime {
    int year, month, day, hour, minute, second, milliseconds;
};

enum class SearchDialog { BitPattern, Edge, Trigger, Time, Analog, Marker };

class AnalysisServices {
public:
    virtual ~AnalysisServices() = default;
    virtual int RunProjectStatusReport(const std::string& project_file) = 0;
    // Appends the finished signal file to the project's recording index;
    // the writer goes on whatever happens.
    virtual void AppendRecordingIndex(const std::string& project_file, const std::string& signal_file,
                                      const SystemTime& start_date, int64_t start_time, int64_t end_time) = 0;
    // After a Save As: the new project's recording index from the old
    // one's, with each (file, copy) in `copies` copied along.
    virtual void CarryRecordingIndex(const std::string& old_project, const std::string& new_project,
                                     const std::vector<std::pair<std::string, std::string>>& copies) = 0;
    // The signal-file dialog with its comment field: `*comment` comes in as
    // the comment to show (null: none) and goes out as the edited one,
    // `*path` as the chosen file. IDOK or IDCANCEL.
    virtual int RunFileCommentDialog(bool open, const std::string& initial_name, const std::string& filter,
                                     std::string* path, std::string* comment) = 0;
    virtual int RunExportDialog(bool marked_range, bool cycle_mode) = 0;
    // `interval`: ExportInterval, rows per tick (0.01 in the fixed modes).
    virtual void ExportText(int64_t from_time, int64_t to_time, int header_flags, float interval) = 0;
    virtual void WriteHtmlIndexPage(const std::string& export_path) = 0;
    // 0 done (path of the new signal file in *signal_file), -11 cancelled,
    // or a message code to show with the driver's name.
    virtual int RunTextImport(std::string* signal_file) = 0;
    virtual int RunSearchDialog(SearchDialog kind, int window, bool absolute_time) = 0;
    // Mode 2 delete; the selected marker indexes in descending order.
    virtual int RunMarkerList(int window, int mode, std::vector<int>* selected) = 0;
    // The statistics of row `row` of window `window` (the window's command
    // 32914); range 0 and 0 the whole file; without `compute` only the
    // symbol and comment. IDOK or IDCANCEL.
    virtual int RunSignalStatistics(int window, int compute, int row, int64_t range_start, int64_t range_end) = 0;
    // The information about the signal file in `slot`, shown by window
    // `window` (its command 32911). IDOK or IDCANCEL.
    virtual int RunSignalFileInfo(int window, int slot) = 0;
    // One page "<prefix>H<n>.html" of a signal window's HTML export, linking
    // its neighbours `prev` and `next` (empty at the ends) and showing
    // `picture` (width x height) with the texts of its start and end.
    virtual void WriteHtmlPicturePage(const std::string& prefix, const std::string& prev, const std::string& next,
                                      const std::string& picture, int width, int height,
                                      const std::string& start_text, const std::string& end_text, int n) = 0;
};

// No tools: every dialog is cancelled. Fakes in tests derive from it and
// override only what their tool answers.
class HeadlessAnalysis : public AnalysisServices {
public:
    int RunProjectStatusReport(const std::string&) override { return kIdCancel; }
    void AppendRecordingIndex(const std::string&, const std::string&, const SystemTime&, int64_t, int64_t) override {}
    void CarryRecordingIndex(const std::string&, const std::string&,
                             const std::vector<std::pair<std::string, std::string>>&) override {}
    int RunFileCommentDialog(bool, const std::string&, const std::string&, std::string*, std::string*) override {
        return kIdCancel;
    }
    int RunExportDialog(bool, bool) override { return kIdCancel; }
    void ExportText(int64_t, int64_t, int, float) override {}
    void WriteHtmlIndexPage(const std::string&) override {}
    int RunTextImport(std::string*) override { return -11; }
    int RunSearchDialog(SearchDialog, int, bool) override { return kIdCancel; }
    int RunMarkerList(int, int, std::vector<int>* selected) override {
        if (selected) selected->clear();
        return kIdCancel;
    }
    int RunSignalStatistics(int, int, int, int64_t, int64_t) override { return kIdCancel; }
    int RunSignalFileInfo(int, int) override { return kIdCancel; }
    void WriteHtmlPicturePage(const std::string&, const std::string&, const std::string&, const std::string&, int, int,
                              const std::string&, const std::string&, int) override {}
};

// ---- Main frame --------------------------------------------------------------

// WinHelp commands the callers pass.
inline constexpr int kHelpContext = 1;
inline constexpr int kHelpContextPopup = 8;
inline constexpr int kHelpFinder = 11;

// What the signal window, the configuration dialogs and the analysis tools
// ask of the shell's main frame. Calls come from the GUI thread unless noted.
class FrameServices {
public:
    virtual ~FrameServices() = default;
    // Opens a signal file into a free slot and shows it: 0 when the open
    // failed for want of windows or a readable file, else 1 (also after the
    // user's refusal).
    virtual int OpenSignalFile(const std::string& path) = 0;
    // Closes the file of `slot` (-1: the active window's), asking to save a
    // modified file: 1 closed, 0 not (cancelled or failed).
    virtual int CloseSignalFile(int ask_save, int slot) = 0;
    // Brings the signal windows in line with the project's online sets.
    virtual void UpdateSignalWindows(int flags) = 0;
    // Progress in the status bar: 0 starts with `text`, 1..100 steps, above
    // 100 ends. Callable from any thread; the caller waits until it is shown.
    virtual int ReportProgress(int percent, const std::string& text) = 0;
    // The frame's close-project message (after a driver change).
    virtual void CloseProject() = 0;
    // The frame's stop message; callable from any thread, the caller waits.
    virtual void StopRecording() = 0;
    // The application's help call: `data` a context id, `command` kHelp*.
    virtual void WinHelp(uint32_t data, int command) = 0;
    // Dispatches the GUI thread's waiting events.
    virtual void PumpMessages() = 0;
    // The online set of the active signal window; -1 none.
    virtual int ActiveWindow() { return -1; }
    // Brings the signal window of online set `window` to the front.
    virtual void ActivateWindow(int) {}
};

// ---- Installation ------------------------------------------------------------

// Null restores the headless answer.
void set_signal_window_services(SignalWindowServices* services);
void set_config_dialog_services(ConfigDialogServices* services);
void set_analysis_services(AnalysisServices* services);
void set_frame_services(FrameServices* services);

SignalWindowServices& signal_window_services();
ConfigDialogServices& config_dialog_services();
AnalysisServices& analysis_services();
FrameServices& frame_services();

}  // namespace korvex::core
