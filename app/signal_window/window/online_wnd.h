#pragma once
// COnlineWnd: the signal window of one online set, live and over stored
// files; and the host through which a window reaches the frame.
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <string>
#include <atomic>
#include <functional>
#include <vector>

#include "core/services.h"
#include "platform/sync.h"
#include "signal_window/window/graphic.h"
#include "signal_window/drawing/hscroll.h"
#include "signal_window/drawing/window_commands.h"
#include "ui/commands/command_registry.h"

class QKeyEvent;
#include "signal_window/printing/ui/print_job.h"

namespace korvex::sigwin {

// Object name of the filter that hands the client's and the time-axis bar's
// input to the window.
inline constexpr char kWindowInputName[] = "windowInput";

// Set while a window goes and while a relayout's notifications come; the
// relayout then leaves its cursor redraw out once.
extern std::atomic<int> g_skip_cursor_redraw;
// The client width of the last size message of any signal window.
extern int32_t g_last_window_width;

// Flags of COnlineWnd::DrawRange; 4 and 8 are SampleFlags.
enum DrawFlags : int {
    kDrawNoProgress = 1,
    kDrawContinue = 2,  // one column earlier, joining the previous trace
};

// Rows of a stored file's drawing: the rows whose band lies in view.
struct RowSpan {
    int first = 0, end = 0;
};
// The visible rows: the first whose bottom (less the scroll) lies below
// the area's top, to one past the last whose top lies above its bottom.
RowSpan visible_rows(const SignalRow* rows, int count, int scroll_y, int area_top, int area_bottom);
// The rows a band from upper to lower y touches, from `moving` (-1 none)
// when that comes first.
RowSpan band_rows(const SignalRow* rows, int count, int moving, int upper_y, int lower_y);
// Row tops snapped to the row grid of `bin_default`: bit rows (type bit 1)
// that would overlap the previous bit row go one step below it.
void snap_rows_to_grid(SignalRow* rows, int count, int bin_default);
// The time scale that fits `span` (0.1 ms) into `pixels`: 1.0 for no span.
float fit_scale(double pixels, int64_t span);

// What a signal window asks of the frame: frame commands, the window
// chooser (dialog 257), its rows and the walk over the open windows. The
// shell installs its own; without one the commands go nowhere, the chooser
// answers "none" (-1) and rows and walk come from the core.
class SignalWindowHost {
public:
    virtual ~SignalWindowHost() = default;
    virtual void SendFrameCommand(int command) = 0;
    // The window that `calling_window` is to work with; -1 none.
    virtual int ChooseSignalWindow(int calling_window) = 0;
    virtual int BuildWindowSignalRows(int set, int skip, int allow_status);
    virtual core::SignalWindowState* NextSignalWindow(int* index, bool exact);
};
void set_signal_window_host(SignalWindowHost* host);
SignalWindowHost& signal_window_host();

// One tool of a window's tool tips: its id, the rectangle it covers and its text.
struct ToolTipTool {
    int id = 0;
    QRect rect;
    QString text;
    int max_width = 1000;
    int pop_down_ms = 32767;
};

// The tool whose text shows at client point `at`: the signal tool tip
// always, the trigger tool tip only while a stored file is shown; null
// where no tool with a text covers the point.
const ToolTipTool* relayed_tool_tip(const ToolTipTool& signal, const ToolTipTool& trigger, bool stored_shown,
                                    const QPoint& at);

// Two scroll positions shifted together until neither is negative.
void shift_scroll_pair(int64_t* first, int64_t* second);

class COnlineWnd : public CGraphic {
public:
    static constexpr int kBarId = 33000;
    static constexpr int kSignalTipId = 1212, kTriggerTipId = 1213;

    explicit COnlineWnd(int window_index, QWidget* parent = nullptr);
    ~COnlineWnd() override;

    // ---- live display ----
    void StartLiveDisplay();
    // Keeps its own copy: the engine's list is replaced at its next take.
    void SetNewEvents(const std::vector<core::FiredTrigger>& fired);
    void DrawNewSamples(int window, int64_t now_ms);
    // 1 drawn, 0 nothing (no signals, or another display mode).
    int LiveStep(int window, CDC& dc, int64_t now_ms);
    void FinishLiveDisplay();
    // The shown file closed and the window now stands for the project.
    void ForgetClosedFile();

    // ---- stored display ----
    // A full redraw (an empty rectangle) is one coalesced request run on the
    // GUI thread; a rectangle is drawn at once.
    void Redraw(int window, const QRect& rect);
    void DrawCursor(int x, int y, CDC* dc);
    void SetDisplayMode(int mode);
    void UpdateScrollRange();
    void OnMDIActivate(bool active);
    void ActivateFileSlot();
    // A settings sheet edits the live configuration of another file (the
    // project's), or another window prints from it: the pages or the job
    // hold that record's parts, so this window's file may not be loaded
    // over it. The window keeps its picture, its layout stays due until
    // the edit or the job is over.
    bool WaitsForLiveRecord() const;
    int FirstWindowOfFile();
    void OnKeyUp(int key);
    // Scans of the shown file's recorded blocks on the first row's channel.
    std::vector<int> BlockScans();
    // Cycle-exact files: the recorded cycle under column x (1 within a
    // block), and the column of a cycle (block and scan from 0).
    int ColumnToCyclePosition(int x, int* block, int* scan, int* offset);
    int64_t CyclePositionToColumn(int block, int scan);
    // The scroll position that puts time t (cycle-exact: the current
    // column's cycle) in the middle of the signal area.
    int64_t CentredScrollPosition(int64_t t);
    // The centred scroll positions of the time under the current column in
    // the set's second file and in its shown file, for comparing the two.
    void CompareScrollPositions(int64_t* first, int64_t* second);

    // The frame's view of the window: its flags, index and file slot; the
    // marked range is filled in by FrameView.
    core::SignalWindowState m_state;
    // The window's place when a press on its frame began; empty otherwise.
    QRect m_place_at_press;
    // The frame's view with the marked range as the window has it now.
    core::SignalWindowState* FrameView();
    // A file shown anew or a recording starts without a marked range.
    void ForgetMarkedRange();
    // The bars, label band and marked range of the file shown before go.
    void ForgetFileMarks();
    int32_t m_mode_switching = 0;
    // Key-state bits: 1 Ctrl, 4 Shift.
    int32_t m_key_state = 0;
    int32_t m_range_marking = 0;
    ToolTipTool m_signal_tip, m_trigger_tip;
    std::vector<core::FiredTrigger> m_events;

    // ---- horizontal scrolling, zoom to a range, compare mode ----
    // A scroll-bar message (HScrollCode); a thumb of 10 with a line code
    // asks for a 10-pixel step.
    void OnHScroll(int code, int thumb);
    // The position has already moved by -delta (delta = old minus new): the
    // canvases follow and the uncovered columns are drawn into them. 0 when
    // the file has no time range.
    int ScrollBy(int64_t delta, CDC* dc);
    // In compare mode the overlay follows a scroll by the same delta.
    void ScrollAcrossFiles(int64_t delta);
    // Time t (edge: one column left) comes into view, 5 columns right of
    // the left edge when it was outside; the cursor goes there.
    void ScrollToTime(int64_t t, int edge);
    // The same for a cycle of a cycle-exact file (record and scan from 0).
    void ScrollToCyclePosition(int record, int scan, int edge);
    void ZoomToMarkedRange();
    // Moves the view only; the callers redraw.
    void ShiftView(int64_t delta);
    void OnCompareFiles();
    // Puts slot `slot` (-1: the other file) in front; the front file goes
    // into the overlay.
    void SwitchFile(int slot);
    void OnShowLowerFile();
    void OnShowHigherFile();
    void RefreshCompareView();
    // The horizontal bar's mapping for the shown file.
    HScrollMapping HScrollMap();

    // The scroll code of the previous message (8 after an end scroll).
    static int32_t s_last_scroll_code;
    // The next line step moves 1 px (set by the key handler).
    int32_t m_fine_step = 0;
    int32_t m_compare_mode = 0;
    int32_t m_start_slot = -1;
    int32_t m_partner_window = -1;
    // The project's sets whose windows compare closed (each keeps its flags
    // word in compare_kept_flags): no user closed them, so the compare
    // window's close gives them back and the next recording shows them.
    std::vector<int> m_compare_closed_sets;
    // Position of the file in the overlay; the compare offset is the
    // window's position minus it.
    int64_t m_compare_reference = 0;
    // The overlay is drawn this much lower than when it was rendered.
    int32_t m_overlay_y_offset = 0;

    // ---- stored-file drawing, relayout, painting, sizing, closing, fitting ----
    // Columns a..b of the signal area (relative to its left edge) of the
    // shown file into `dc` (null: the window's screen); flags DrawFlags;
    // rows -1 automatic.
    void DrawRange(CDC* dc, int a, int b, int flags, int first_row, int end_row);
    // 0 starts a drawing, 101 ends it; shown only for drawings that last.
    void ReportDrawProgress(int percent);
    void RedrawRowBand(CDC* dc, int upper_y, int lower_y);
    void RelayoutAndRedraw(CDC* dc, int recentre);
    // With `recentre` the cursor comes to the middle; without, the view
    // keeps the time it shows.
    int RelayoutNow(int recentre = 1);
    void FlushAndRelayout(int recentre = 1);
    // This window's own relayout or fit is under way: its cursor waits for
    // the end. Another window's (which dispatches events meanwhile) leaves
    // it free to draw its cursor and so its read-outs.
    bool m_laying_out = false, m_fitting = false;
    // 1 when the cursor's time lies outside the view: a relayout that keeps
    // the view brings it into the middle all the same.
    int CursorOutOfView();
    int RenderCompareFile(int slot, int recentre);
    // 0 rows placed freely, 1 stacked automatically, 2 snapped to the grid.
    void SetRowArrangement(int mode);
    void OnToggleSamplePoints();
    // Lays out and draws into `dc`; without one (the screen) it asks for the
    // client's paint, which does that first.
    void Paint(CDC* dc, int window, const QRect& rect);
    void EnsureLayout() override;
    void OnSize(int type, int width, int height);
    // 1: the window may go; 0: it stays (Cancel, or the file could not be written).
    int OnClose();
    void FitTimeAxis(int window, int keep_view);
    // 0 while a page or thumb-track scroll draws only the visible rows.
    int32_t m_all_rows = 1;
    // A scroll painted the window itself: the next paint keeps the layout.
    int32_t m_scroll_reentry = 0;
    // Set by the frame while it binds files to windows: paints are ignored.
    int32_t m_rebinding = 0;
    int32_t m_compare_label_height = 0;
    // The drawing's progress is shown (it lasted), and since when it runs.
    int32_t m_progress_shown = 0;
    int64_t m_progress_start_ms = 0;
    // The millisecond clock the progress rule reads; tests set their own.
    std::function<int64_t()> m_clock_ms;

    // ---- condition tests and searches ----
    // Kinds kTest* (condition_tests.h): -1 a hit, 0 none, against the bit
    // rows' values at the previous test.
    // With `scaled`, only those entries of the window's group are scaled
    // first (PatternTestedEntries): what a search asks at every step.
    // With `saved`, only those entries' values are saved for the next test.
    int TestPatternCondition(int kind, const std::vector<int>* scaled = nullptr,
                             const std::vector<int>* saved = nullptr);
    std::vector<int> PatternTestedEntries(int kind);
    int ComparePatternValues(int kind);
    void SavePatternValues(int group);
    // x of the bit rows' value change nearest to the time under x within
    // 30 columns either side (the earlier on a tie), or x.
    int SnapToNearestChange(int x);
    // Scrolls to t, kept inside the file: 1.
    int GotoTime(uint64_t t);
    // In the direction g_search_direction from the cursor; `slot` -1 the
    // window's own file (the view moves to a hit), else that file (nothing
    // moves). 0 found, -1 no search possible, -2 not found (-3 by the edge
    // search).
    int SearchTrigger(int trigger, int slot);
    int SearchPattern(int kind, int move, int slot);
    int SearchAnalogValue(AddressRecord* signal, double value, const char* op, int slot);
    // Whether the pattern condition held at the previous test.
    int32_t m_last_pattern_state = 0;
    // ---- printing and picture export ----
    // Prints pages first..last of the file (first -1: the marked range, or
    // one page from the screen's left edge when nothing is marked). 0, or
    // the job's error number: -31 the document did not start (also while
    // another job of the window runs), -32 .. -36 a
    // page or the document failed, -37 cancelled. The window is as before.
    int Print(QPrinter* printer, const std::string& document, int first_page, int last_page);
    int Print(CPrintTarget& target, const std::string& document, int first_page, int last_page);
    // 1 when the job's cancel button was pressed (the progress dialog goes).
    int PollPrintCancel();
    // The view as a picture file, its type by the name's ending: 1, or 0
    // when it could not be written (shown as the export's message).
    int ExportPicture(const std::string& name, int to_clipboard);
    // The ExportFlag range as ExportHTMLPicCount pages into `folder`:
    // pictures, thumbnails and pages. 1, or 0 with nothing to export or a
    // file that could not be written (shown as the export's message).
    int ExportHtml(const std::string& folder);
    CPrintProgressDlg* PrintProgress() const { return m_print_progress.data(); }

protected:
    void focusInEvent(QFocusEvent* event) override;
    // The window goes with its close: its set is no longer shown in a window.
    void closeEvent(QCloseEvent* event) override;
    // A window moved or sized keeps its place in its set at once: it need
    // not paint after a move.
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A place the user gives the window by its title bar or border is a
    // change of its set, which the end asks about like any other.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // ---- stored-file drawing, relayout, painting, sizing, closing, fitting ----
    // The size handling once the client has its new size (the window's own
    // resize comes before the client's), then the paint that follows it.
    void ClientResized() override;

private:
    void OnCreate();
    // The window's place and state into its set, in its own file's configuration.
    void StorePlacement();
    // Takes the frame's index and slot into the drawing state.
    void Bind();
    // Gives its set back (rows, the set's window, and the markers unless its
    // file stays open) and leaves the
    // registry, at the close: a window only deleted later would otherwise
    // still hold the index, and its deletion free what a new window of the
    // same set shows by then.
    void LeaveSet();
    bool m_left_set = false;
    void OnBlinkTick();
    // Dispatches waiting events; false when this window went meanwhile.
    bool PumpEvents();
    int DisplayMode() const;

    platform::Semaphore m_drawing{1, 1};
    // The file slot whose time-difference entries the bars mirror; -1 none.
    int32_t m_bars_slot = -1;
    bool m_redraw_queued = false;
    bool m_size_queued = false;

    // ---- mouse and keyboard ----
public:
    // Button flags of the mouse handlers.
    static constexpr int kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 0x10;
    void OnLButtonDown(int flags, int x, int y);
    void OnLButtonUp(int flags, int x, int y);
    void OnMouseMove(int flags, int x, int y);
    void OnKeyDown(int key);
    void OnMouseWheel(int delta);
    // code: VScrollCode.
    void OnVScroll(int code, int position);
    // 0 when the bar could not be made.
    int OnNewTimeDifference();
    void OnDeleteTimeDifference();
    // A toolbar button is checked while bit measurement is on; a menu item
    // says what choosing it does instead.
    void OnUpdateBitMeasurement(ui::CommandUI& cmd, bool menu);
    void OnSignalColour();
    void AddBitMeasurement(int x, int y);
    // 1 when both ends of the level around the last mouse point were found.
    int FindBitLevelSpan(int row, int64_t* start, int64_t* end, uint8_t* level);
    // 1 when a bar lies under the point (its text then shows as the tip).
    int UpdateMeasurementTip(int x, int y);
    // The client area as shown, onto the clipboard; 1.
    int CopyPictureToClipboard();
    // The cursor now and as the client's own (MouseCursor).
    void SetMouseCursor(int cursor);
    // One step of the scroll while the button is held beside the area.
    void AutoScrollStep();

    int32_t m_left_sash_drag = 0, m_right_sash_drag = 0;
    // Name-pane label moved, or whose marked point or note is dragged; -1 none.
    int32_t m_row_move = -1;
    int32_t m_marker_point_drag = -1;
    int32_t m_marker_note_index = -1, m_marker_note_dragging = 0;
    int32_t m_new_marker_armed = 0;
    // The bar command 32900 made, anchored by the next press; -1 none.
    int32_t m_bar_placing = -1;
    // A bar edge pressed on: it becomes the dragged edge once the mouse moves
    // past the drag distance; a release before that is a click. -1 none.
    int32_t m_bar_grip = -1;
    bool m_bar_grip_start = false;
    QPoint m_bar_grip_press;
    int32_t m_bit_measurement = 0;
    int32_t m_auto_scroll = 0, m_outside_press = 0;
    QPoint m_last_mouse;
    int32_t m_mouse_cursor = 0;
    QTimer m_auto_scroll_timer;
    int32_t m_auto_scroll_code = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void InitInput();
    // Mouse and wheel events of the client; true when taken.
    bool DispatchInput(QEvent* event);
    void NoteModifiers(int mods);
    // Sash, row, marked point: a drag started by the press; true when one did.
    bool StartPressDrag(CDC& dc, int x, int y);
    // Makes the pressed bar edge the dragged one once the mouse went far enough.
    bool TakeBarGrip(CDC& dc, int x, int y);
    void MoveBarEdge(CDC& dc, int n, bool start, int x);
    void DragMarkerPoint(int marker, int x, int y);
    int MarkedPointAt(int x, int y);
    void EndRowOperation(CDC& dc);
    void RebuildNamePane(CDC& dc);
    void StopAutoScroll();
    void DragLeftSash(CDC& dc, int x);
    void DragRightSash(CDC& dc, int x);
    void DragRowStep(CDC& dc, int y);
    void ZoomKey(int op);
    // The traces of the whole width drawn again, the drawing column kept.
    void DrawWholeWidth(int flags, int first_row, int end_row);
    void RegisterInputCommands();
    void ArrowKey(int step);
    void HomeEndKey(bool end);
    // ---- horizontal scrolling, zoom to a range, compare mode ----
    void ConnectHScroll();
    int64_t FileLargestPosition();
    // The position of a view that ends with the file's last column, where a
    // cursor at the file's end stands; -1 where views are not timed.
    int64_t EndViewPosition();
    // Moves the view by delta pixels (towards the file's start for delta >
    // 0) and draws it.
    void MoveViewBy(int64_t delta);
    void ShiftColumnTables(int64_t delta);
    // The columns a shift by delta uncovered, drawn into `canvas` through dc.
    void DrawUncovered(CDC* dc, QImage& canvas, int delta, int flags);
    // Lands the view so that column x comes 5 columns right of the left
    // edge, when x lies outside the area; a view no further than the one
    // that ends with the file's last column.
    void BringColumnIntoView(int64_t x);
    // Rows of the shown file built for this window's set (the set's index
    // counted from the file's first window); RebuildRows lays them out too.
    void BuildRowsOfFile();
    void RebuildRows();
    // The window's compare state written into the live set, which each
    // slot activation replaces with that file's own.
    void MirrorCompareState();
    // The window shows `slot` (activated) at `position` with `scale`.
    void ShowFileAt(int slot, int64_t position, float scale, int keep_drivers);
    void SetCompareButtons();
    void CompareOff();
    void CompareOn();
    int ChooseOtherFile(int* partner);
    bool m_compare_buttons_connected = false;

    // ---- stored-file drawing, relayout, painting, sizing, closing, fitting ----
    // The column loops of DrawRange; false when the drawing was stopped.
    bool DrawTimedRange(CDC& target, int a, int& b, int flags, int first_row, int end_row, bool progress);
    void DrawCycleRange(CDC& target, int a, int b, int flags, int first_row, int end_row, bool progress);
    // The largest recentred scroll position of a cycle-exact file.
    int64_t CycleScrollLimit();
    // How many pixels wider than the signal area the shown file is (at least 1).
    int64_t ContentRange();
    // The fitted scale and cursor of a newly shown file.
    void FitScaleAndCursor(const core::OnlineSet& set, int keep_view, double pixels, int64_t start, int64_t end);

    // ---- window commands, context menu, tool tips and bar entries ----
public:
    // The window's command table: handlers and enabling rules by command id.
    ui::CommandTable& Commands() { return m_commands; }
    WindowCommandState CommandState();
    // Runs the command's handler when its rule lets it; false when the
    // window has none.
    bool ExecuteCommand(uint32_t id);
    // The command's image in `bitmap` (made 16 x 16 when it is not), or
    // null with `bitmap` untouched for a command without one.
    QImage* GetCommandImage(QImage* bitmap, uint32_t command);
    uint32_t GetHelpContext(const QPoint& screen);
    void OnHelp();
    void DeleteMarker(int n, bool redraw);
    void PlaceNewMarker();
    // Client point; -1 when no note box lies there.
    int FindMarkerAt(int x, int y);
    int NearestRowAt(int x, int y);
    uint64_t GetPrintPageCount();
    void OnContextMenu(const QPoint& screen);
    void ShowSignalTip(int mx, int my);
    int ShowEventTip(int mx, int my);
    std::string FormatTriggerCondition(int trigger);
    void OnApplyTimeScale();
    void OnZoomSpin(int delta);
    void OnUnitSpin(int delta);
    void OnShiftSpin(int delta);
    void OnEditMarker();
    void OnSnapRows();
    void OnToggleRowArrangement();

    // Screen point of the last context request.
    QPoint m_help_point;
    // The second (difference) cursor's column and whether it is on.
    int32_t m_second_cursor_on = 0, m_second_column = 0;

private:
    void RegisterCommands();
    void WireTimeAxisBar();
    void OnGrid();
    void RunSearch(core::SearchDialog kind);
    void OnFileInfo();
    // `signal_info`: "Signalinfo" of the name column, which shows the
    // signal's symbol and comment and computes nothing.
    void OnStatistics(bool signal_info = false);
    void OnMarkRange();
    void SetTimeDisplay(bool relative);
    void OnNewMarker();
    void OnDeleteMarkerCommand();
    void SendToFrame(uint32_t command, bool clear_bit_measurement);
    // SetZoom with the blink timer stopped, then the view drawn again at a
    // changed scale.
    void ZoomAndRedraw(int op, float value);
    void RedrawAfterZoom(float before);
    // Spin 1216's move of the view by `move` pixels (not left of the bar's
    // minimum), the overlay staying: the compare offset changes by it.
    void ShiftBy(int64_t move);
    void MarkFileModified();
    // Replaces the tool's text, the shown tip popped when it changes.
    void ShowTip(ToolTipTool& tip, const std::string& text);

    ui::CommandTable m_commands;
    // ---- printing and picture export ----
    struct PrintSaved;
    int EndPrintWithError(int code, CPrintTarget& target, PrintSaved& saved);
    void RestoreAfterPrint(PrintSaved& saved);
    void PrintSheet(CDC& dc, int set, int pen_width);
    QPointer<CPrintProgressDlg> m_print_progress;
};

}  // namespace korvex::sigwin
