#pragma once
// The open signal windows by index: the registry that answers the frame's
// SignalWindowServices for them, and the creation of a registered window.
#include <QPointer>
#include <string>
#include <vector>

#include "core/services.h"
#include "signal_window/window/online_wnd.h"

namespace korvex::sigwin {

// Whether `window` is an online set's window index (0..49).
bool valid_window_index(int window);

// The open signal windows by index, as the frame's services see them. Each
// answer comes from the window itself (its rows, markers, cursor and time
// mapping); without a window it is the answer of no window.
class CSignalWindowRegistry : public core::SignalWindowServices {
public:
    core::SignalWindowState* Window(int window) override;
    void StartLiveDisplay(int window) override;
    void FinishLiveDisplay(int window) override;
    void SetNewEvents(int window, const std::vector<core::FiredTrigger>& fired) override;
    void DrawNewSamples(int window, int64_t now_ms) override;
    void SetDisplayMode(int window, int mode) override;
    void DrawCursor(int window, int x, int y) override;
    void Paint(int window) override;
    // ---- stored-file drawing, relayout, painting, sizing, closing, fitting ----
    void FitTimeAxis(int window, bool keep_view) override;
    void RelayoutAndRedraw(int window) override;
    int GetCycleMode(int window, bool refresh) override;
    bool IsAbsoluteTime(int window) override;
    int64_t FormatTime(int window, int x, std::string* text) override;
    int TimeToX(int window, int64_t time) override;
    std::string FormatTimeText(int window, int64_t time) override;
    int64_t CursorTime(int window) override;
    bool SignalAreaEdges(int window, int* left_x, int* right_x) override;
    // ---- rows, markers and fonts ----
    std::vector<core::WindowSignalRow> Rows(int window) override;
    int ChannelGroup(int window) override;
    void SetRowSymbol(int window, int row, const std::string& symbol) override;
    std::vector<std::pair<std::string, int64_t>> Markers(int window) override;
    void Reattach(int window) override;
    void RecreateFonts() override;
    void ConfigurationReplaced() override;
    void ConfigEditEnded() override;
    // Shows the windows whose layout waited for the live record.
    void ShowDueLayouts();
    void SendCommand(int window, int command) override;
    // ---- window commands ----
    void DeleteMarker(int window, int index, bool redraw) override;
    int GetPrintPageCount(int window) override;
    // ---- compare mode ----
    void SwitchFile(int window, int slot) override;
    void ForgetClosedFile(int window) override;
    // ---- searches ----
    int SearchTrigger(int window, int trigger, int slot) override;
    int SearchAnalogValue(int window, AddressRecord* record, double value, const std::string& op, int slot) override;
    void SetSearchPosition(int window, int64_t time) override;
    int SearchPattern(int window, int mode, int move_cursor, int slot) override;
    SignalRow* SearchRows(int window, int* count) override;
    void GotoTime(int window, int64_t time) override;

    // ---- printing and picture export ----
    // The print job's error number as text; empty when it printed.
    std::string Print(int window, void* printer, const std::string& title, int from_page, int to_page,
                      int flags) override;
    int ExportHtml(int window, const std::string& export_path) override;
    void ExportPicture(int window, const std::string& export_path) override;

    COnlineWnd* Get(int window) const;
    void Add(COnlineWnd* w);
    void Remove(COnlineWnd* w);

private:
    QPointer<COnlineWnd> windows_[core::kWindowCount];
};
CSignalWindowRegistry& signal_window_registry();

// A new window for online set `window_index` (file slot -1), registered;
// null for an index outside 0..49. The caller adds it to the MDI area.
COnlineWnd* create_signal_window(int window_index);

}  // namespace korvex::sigwin
