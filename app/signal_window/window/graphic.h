#pragma once
// CGraphic: the drawing and time-mapping engine of a signal window. It keeps
// what a window derives from its online set for drawing (signal area,
// column tables, canvases, time origin) and forwards the arithmetic to the
// plain functions of time_scale.h, row_layout.h and time_text.h.
#include <QImage>
#include <QMdiSubWindow>
#include <QTimer>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/config/project_config_record.h"
#include "signal_window/panes/name_pane.h"
#include "signal_window/drawing/surface.h"
#include "signal_window/marks/time_measurement.h"
#include "signal_window/drawing/time_scale.h"
#include "signal_window/drawing/time_text.h"
#include "signal_window/panes/value_pane.h"

class QLabel;
class QScrollBar;

namespace korvex::core {
struct ChannelGroup;
}

namespace korvex::sigwin {

struct SampleColumn;

// The time-axis bar (template 151) along the bottom of a signal window;
// its controls carry their ids as object names ("id1050").
class CTimeAxisBar : public QWidget {
public:
    static constexpr int kControlIds[20] = {1035, 1050, 1054, 1055, 1057, 1058, 1059, 1061, 1062, 1063,
                                            1064, 1065, 1071, 1160, 1161, 1162, 1163, 1190, 1216, 1217};
    static constexpr int kCursorText = 1050, kTimeDifference = 1063, kScaleValue = 1059, kScaleUnit = 1064,
                         kTimeBaseCaption = 1058, kOffsetCaption = 1190;
    static constexpr int kHeight = 40;

    explicit CTimeAxisBar(QWidget* parent);
    QWidget* Control(int id) const;
    std::string Text(int id) const;
    void SetText(int id, const std::string& text);

    // What the bar shows under its controls (the ruler strip); its DC.
    QImage m_image;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CGraphic;

// The client area: shows the window's front image, laid out first when the
// window's layout is out of date.
class CGraphicClient : public QWidget {
public:
    CGraphicClient(CGraphic* owner, QImage* front, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    CGraphic* owner_;
    QImage* front_;
};

// Font faces of the program mapped to the faces installed here; heights
// are pixel sizes (a negative height counts as its magnitude).
QFont program_font(const char* face, int height, int weight);

// Time of column x for the read-outs: truncated (no rounding), the zoom
// divided or its reciprocal multiplied, limited to start..end.
int64_t readout_time(int x, int left, int64_t scroll_x, float zoom, bool reciprocal, int64_t start, int64_t end);

// Where the client and the window's own scroll bars go in a frame of size
// `frame`: a shown vertical bar along the right edge, a shown horizontal bar
// along the bottom, each taking its room from the client.
struct ScrollBarPlaces {
    QRect client, vertical, horizontal;
};
ScrollBarPlaces place_scroll_bars(QSize frame, bool vertical, int vertical_width, bool horizontal,
                                  int horizontal_height);

// The scroll bars keep their Win32 meaning in the window's arithmetic: a
// range nMin..nMax with page nPage. A QScrollBar's maximum is the largest
// thumb position, nMax - nPage + 1; these two are the only mapping.
void set_scroll_bar_range(QScrollBar* bar, int minimum, int maximum, int page);
// The nMax of a bar set by set_scroll_bar_range.
int scroll_bar_range_maximum(const QScrollBar* bar);

class CGraphic : public QMdiSubWindow {
public:
    explicit CGraphic(QWidget* parent = nullptr);
    ~CGraphic() override;

    // ---- time and geometry ----
    uint8_t GetCycleMode(int set, bool force);
    int IsAbsoluteTime();
    int32_t TimeToX(int64_t t, int set);
    int64_t XToTime(int set, int32_t x);
    void SetZoom(int set, int op, float value = 0);
    void LayoutRows(int set);
    // Lays the window out anew: rows, vertical bar, signal area between the
    // panes, canvases, panes, zoom; an empty `update` also lays out the bar.
    int RecalcLayout(int set, CDC& dc, const QRect& update);
    int GetRowsBottom(int set);
    void EnableBlinkTimer(bool on);
    // Gives the shown scroll bars their room beside the client.
    void PlaceScrollBars();
    // Whatever changes the layout (a bar, a marker band, a file, a mode, the
    // rows, the settings) calls this: the next paint lays the window out
    // before it shows the front image.
    void InvalidateLayout();
    // Runs a pending layout now; the paint and the live drawing call it.
    virtual void EnsureLayout() {}
    // The client took a new size: the signal area follows it.
    virtual void ClientResized() {}
    bool LayoutDirty() const { return m_layout_dirty; }

    // ---- drawing surface ----
    void CreateBackBuffers(int set);
    void DrawLine(CDC& dc, int x1, int y1, int x2, int y2, uint32_t colour, int style);
    void MarkTriggerColumn(CDC& dc, int set, int x);
    void DrawStoredTriggerMarks(CDC& dc, int set);
    void DrawCursorLine(CDC& dc, int set);
    void HighlightRange(CDC& screen, int left, int top, int right, int bottom);
    // Rebuilds column x of the grid canvas, or (x 0) the rectangle; an
    // all-zero rectangle is the signal area. The third argument is unused.
    void DrawGridOverlay(CDC& trace, int set, int unused, int x, int left, int top, int right, int bottom);
    // The dotted page grid: a line every 20 mm and the rows' lines.
    void DrawPrintGrid(CDC& dc, int set);

    // ---- time-axis bar, repaint and cursor mark ----
    void LayoutHeaderBar(int set);
    void DrawTimeAxis(CDC& dc, int set);
    // An all-zero rectangle is the signal area.
    void RepaintRect(CDC& dc, int set, int left, int top, int right, int bottom);
    void DrawBlinkCursor(CDC& dc, int set, int draw);
    void UpdateRangeHighlight(CDC& dc, int set, int clear);
    void DragMarkerNote(int set, int marker, int mouse_x, int mouse_y, int end);
    // Rulers of cycle-exact files and of PLC recordings without time stamps.
    void DrawCycleRuler(CDC& dc, int set, const QFont& font);
    void DrawResyncRuler(CDC& dc, int set, const QFont& font);
    // Marker notes, time-difference bars and the marked range over `r`.
    void DrawOverlays(CDC& dc, int set, const GdiRect& r);

    // ---- cursor read-outs ----
    void DrawCursorValues(CDC& dc, int set, int x);
    // 1 with the value at x1, or |value(x1) - value(x2)| when x2 >= 0; else 0.
    int GetValueDifference(int set, AddressRecord* record, double* out, int x1, int x2);
    int FormatCursorValue(int set, AddressRecord* record, std::string* text, int x1, int x2);
    // The shown file's time range (origin and start date refreshed);
    // false for no file, a free slot or the project's own slot.
    bool ReadoutSlot(int64_t* start, int64_t* end);
    // Loads the scan of column x of a cycle-exact file and latches the set's group.
    bool LoadColumnScan(int set, int x);
    // Replays to t and latches the set's window group.
    bool ReplayTo(int set, int64_t t);

    // ---- sample drawing ----
    // One column of the set's rows at the next drawing column (stored
    // file), or the columns a live step's time covers; flags SampleFlags.
    void DrawSamples(int set, CDC& target, const core::ChannelGroup* group, int64_t time, uint8_t status, int first_row,
                     int end_row, int flags);
    void ClearAheadColumn(int set, CDC& target, int x);
    // A further column of a live step: each row's last point repeated.
    void ContinueColumn(int set, CDC& target, uint8_t status);
    // A red dot above (x, y) where the signal's channel delivered a record.
    void DrawSamplePoint(CDC& surface, int set, AddressRecord* record, int row, int x, int y);
    // Forgets every row's last point, so the next column starts without a
    // connecting line or edge.
    void ForgetLastPoints();

    // ---- text display ----
    // The table's frame: names, sunken value fields, units; `scroll` 1
    // clears the name column only.
    void PaintTextTable(CDC& dc, int scroll);
    // The group's values into the fields.
    void UpdateTextTable(int set, CDC& dc, const core::ChannelGroup* group);
    QScrollBar* VerticalBar() const { return m_vertical_bar; }
    QScrollBar* HorizontalBar() const { return m_horizontal_bar; }

    // ---- markers ----
    int AddMarker(int set, int note_x, int note_y, int point_x, int point_y, const std::string& text);
    void FreeMarkers(int set);
    void DrawMarkerNote(int set, CDC& dc, int n);
    int DrawMarkerNotes(int set, CDC& dc);
    // The note font: 8 points on screen, the printed address font less 3 on paper.
    QFont NoteFont() const;

    // ---- texts ----
    // Pages and pictures keep the comma before the milliseconds; a person's
    // read-outs take the user's decimal mark.
    std::string FormatTime(int set, int x, int64_t* time, bool date_or_hours, bool no_wrap, bool time_given,
                           core::NumberFor reader = core::NumberFor::file);
    void ShowCursorPosition(int set, int x);
    static std::string FormatValue(double value, AddressRecord* record, core::NumberFor reader);

    // The online set `set` of the live configuration; null when there is none.
    core::OnlineSet* Set(int set) const;
    // Time of column x as markers keep it: in the cycle-exact mode the
    // packed record and scan of the column (0 outside the column tables).
    int64_t ColumnTime(int set, int x);
    // The signal area as a rectangle.
    GdiRect SignalArea() const { return {m_signal_area.left, m_signal_area.top, m_signal_area.right, m_signal_area.bottom}; }

    // A stored file (not the project's own slot) is shown in this window.
    bool StoredShown() const;
    // The view of the mapping for the set (its cycle mode refreshed).
    TimeView View(int set);
    // y of the top of the drawing region: 100 exporting, a fifth of the
    // signal area printing, else 0.
    int DrawingTop() const;
    // Copies what was drawn into the front image to the screen.
    void ShowFront(const QRect& rect);

    CTimeAxisBar* Bar() const { return m_bar; }
    CGraphicClient* Client() const { return m_client; }
    QImage& Front() { return m_front; }

    // ---- state ----
    QRect m_client_rect;
    struct Area {
        int32_t left = 0, top = 0, right = 0, bottom = 0;
    } m_signal_area;
    int64_t m_last_drawn_time = 0;
    std::array<uint16_t, 7> m_start_date{};
    int64_t m_time_origin = 0;
    int64_t m_cursor_time = 0;
    std::array<int32_t, kColumnCount> m_trigger_columns{};
    std::array<int32_t, kColumnCount> m_record_columns{};
    std::array<int32_t, kColumnCount> m_scan_columns{};
    std::array<int32_t, 1000> m_last_row_y{};
    // Bit-lane rows: 1 where m_last_row_y holds a value. A lane row's last
    // value may be 0, so 0 cannot mean "none" for it.
    std::array<uint8_t, 1000> m_last_value_kept{};
    int32_t m_grid_overlay = 0;
    // Time-grid line columns of the last full grid build, ascending, ended by 0.
    std::array<int32_t, 101> m_grid_lines{};
    int32_t m_time_base_pending = 1;
    int32_t m_next_column = 102;
    int32_t m_previous_pass_column = 1000;
    int32_t m_printing = 0;
    int32_t m_repainting = 0;
    int32_t m_blink_phase = 0;
    uint8_t m_cycle_mode = 0;
    SoftDriverSlot* m_cached_driver = nullptr;
    // m_new_events_flag: trigger events arrived since the last drawn live column.
    int32_t m_new_events_flag = 0, m_new_event_count = 0;
    void* m_new_events = nullptr;
    int32_t m_scroll_y = 0;
    int64_t m_scroll_x = 0;
    float m_max_live_zoom = kMaxLiveZoom;
    int32_t m_text_table_state[2] = {0, 0};
    uint32_t m_pen_colour = 0;
    int32_t m_rows_per_page = 0;
    QImage m_trace_canvas, m_grid_canvas, m_third_canvas;
    int32_t m_back_buffer_height = 0;
    int32_t m_exporting = 0;
    std::array<uint8_t, 1000> m_row_current{};
    float m_print_scale[3] = {1.0f, 1.0f, 1.0f};
    int32_t m_print_y_offset = 0;
    int64_t m_marked_start = 0, m_marked_end = 0;
    int32_t m_third_canvas_y = 0;
    int32_t m_axis_countdown = 0;
    int32_t m_file_slot = -1;
    QFont m_cursor_font, m_small_font;
    int32_t m_first_row = 0;
    int32_t m_window_index = 0;  // the online set this window shows
    CTimeMeasurementList m_measurements;
    // Time-difference bar whose start or end edge the mouse drags; -1 none.
    int32_t m_bar_start_drag = -1, m_bar_end_drag = -1;
    QTimer m_blink_timer;        // timer 2
    CSignalNamePane m_name_pane;
    CValuePane m_value_pane;
    // Row whose upper or lower edge the mouse drags in the name pane; -1 none.
    int32_t m_row_top_drag = -1, m_row_bottom_drag = -1;
    // A second stored file is shown over the first.
    int32_t m_two_files = 0;
    int32_t m_second_slot = -1;
    // The marked range's last highlighted columns, and the offset of the
    // mouse in a note being dragged ((-1, -1) none); per window.
    int32_t m_range_extent[2] = {0, 0};
    int32_t m_drag_offset[2] = {-1, -1};
    // Text display: table font height (-100..-10), name and unit column widths.
    int32_t m_table_font_height = -10;
    int32_t m_name_column_width = 0;
    int32_t m_unit_column_width = 0;

    // ---- read-outs ----
    // The cursor column (m_next_column while a stored file is shown) is
    // where the cursor is; the value pane shows the file's values there.
    // Whatever moves the cursor or the view calls this, and the next paint
    // draws the values from the cursor column as it is then: a drawing
    // into a memory picture or under a running search cannot lose them.
    void InvalidateReadouts();
    // Draws the values a move asked for into the front image; the client's
    // paint calls it after the layout.
    void EnsureReadouts();

    // ---- cursor values after the frame's hold ----
    // Draws the values at the cursor once the frame no longer holds the
    // draw semaphore; one request at a time.
    void DeferCursorValues(int set);
    int32_t m_values_deferred = 0;

    // ---- printed page ----
    // The page routines draw on paper (a printer page or a picture) over
    // the signal area the caller set for the page.
    void PrintHeader(int set, CDC& dc);
    void PrintSignalNames(int set, CDC& dc);
    void PrintSignalValues(int set, CDC& dc);
    // Page width of the widest value the value column prints.
    int PrintValueWidth(int set);
    void PrintAxes(int set, CDC& dc);
    // The page's line unit.
    int PageUnit() const;
    // SignalBinDefault as this window uses it: a print job scales it for
    // its own sheets only.
    int BinDefault() const;
    int32_t m_print_bin_default = 0;  // 0: the setting's
    // Page y of a name-pane y (pane coordinates, before any scaling).
    int PageY(int pane_y) const;
    // Labels of the name pane that the current sheet shows, in order.
    std::vector<SignalNameLabel*> PageLabels(int set) const;

protected:
    bool m_layout_dirty = true;
    bool m_readouts_dirty = false;

private:
    void AdvanceColumn(bool stored);
    // Columns x .. x + width - 1 of `from` to the target, the grid ANDed.
    void ShowColumns(int set, CDC& from, CDC& target, int x, int width);
    void DrawStatusRows(int set, CDC& surface, uint8_t status, int x, int label_height);
    void RepeatStatusColumn(int set, CDC& surface, CDC& target, int from);
    int DrawSignalRows(int set, const SampleColumn& col, const core::ChannelGroup* group, int first_row, int end_row,
                       int flags, bool stored, bool new_sweep, bool* renewed, CDC& target);
    void DrawComputedRows(int set, const SampleColumn& col, int slot_base, bool prepare, bool stored, CDC& target);
    void DrawLevel(const SampleColumn& col, int slot, int top, int bottom, bool level, uint32_t colour);
    void DrawLanes(int set, const SampleColumn& col, int slot, const SignalRow& row, AddressRecord* rec, int lanes,
                   uint32_t colour);
    void DrawCurvePoint(const SampleColumn& col, int slot, int y, uint32_t colour);

    void EnsureCanvas(QImage& canvas, int width, int height, int lowest);
    LineContext Line();

    QImage m_front;
    CGraphicClient* m_client;
    CTimeAxisBar* m_bar;
    QScrollBar* m_vertical_bar;
    QScrollBar* m_horizontal_bar;
};

}  // namespace korvex::sigwin
