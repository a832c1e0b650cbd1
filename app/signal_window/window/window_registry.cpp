#include "signal_window/window/window_registry.h"

#include <QPrinter>
#include <cstdint>
#include <cstring>

#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/signal_row.h"
#include "korvex/abi.h"

namespace korvex::sigwin {

bool valid_window_index(int window) { return window >= 0 && window < core::kWindowCount; }

CSignalWindowRegistry& signal_window_registry() {
    static CSignalWindowRegistry registry;
    return registry;
}

COnlineWnd* create_signal_window(int window_index) {
    if (!valid_window_index(window_index)) return nullptr;
    auto* w = new COnlineWnd(window_index);
    w->setAttribute(Qt::WA_DeleteOnClose);
    signal_window_registry().Add(w);
    return w;
}

COnlineWnd* CSignalWindowRegistry::Get(int window) const {
    return valid_window_index(window) ? windows_[window].data() : nullptr;
}

void CSignalWindowRegistry::Add(COnlineWnd* w) {
    if (w && valid_window_index(w->m_state.window_index)) windows_[w->m_state.window_index] = w;
}

void CSignalWindowRegistry::Remove(COnlineWnd* w) {
    for (auto& p : windows_)
        if (p.data() == w) p.clear();
}

core::SignalWindowState* CSignalWindowRegistry::Window(int window) {
    COnlineWnd* w = Get(window);
    return w ? w->FrameView() : nullptr;
}

void CSignalWindowRegistry::StartLiveDisplay(int window) {
    if (COnlineWnd* w = Get(window)) w->StartLiveDisplay();
}

void CSignalWindowRegistry::FinishLiveDisplay(int window) {
    if (COnlineWnd* w = Get(window)) w->FinishLiveDisplay();
}

void CSignalWindowRegistry::SetNewEvents(int window, const std::vector<core::FiredTrigger>& fired) {
    if (COnlineWnd* w = Get(window)) w->SetNewEvents(fired);
}

void CSignalWindowRegistry::DrawNewSamples(int window, int64_t now_ms) {
    if (COnlineWnd* w = Get(window)) w->DrawNewSamples(window, now_ms);
}

void CSignalWindowRegistry::SetDisplayMode(int window, int mode) {
    if (COnlineWnd* w = Get(window))
        w->SetDisplayMode(mode);
    else if (valid_window_index(window))
        core::g_window_display_mode[window] = uint8_t(mode);
}

void CSignalWindowRegistry::DrawCursor(int window, int x, int y) {
    if (COnlineWnd* w = Get(window)) w->DrawCursor(x, y, nullptr);
}

void CSignalWindowRegistry::Paint(int window) {
    if (COnlineWnd* w = Get(window)) w->Paint(nullptr, window, w->Client()->rect());
}

void CSignalWindowRegistry::FitTimeAxis(int window, bool keep_view) {
    if (COnlineWnd* w = Get(window)) w->FitTimeAxis(window, keep_view ? 1 : 0);
}

void CSignalWindowRegistry::RelayoutAndRedraw(int window) {
    COnlineWnd* w = Get(window);
    if (!w) return;
    core::g_window_layout_busy = 1;
    w->m_laying_out = true;
    // A settings change keeps the time the view shows, and the cursor at its time.
    w->RelayoutAndRedraw(nullptr, w->CursorOutOfView());
    core::g_window_layout_busy = 0;
    w->m_laying_out = false;
    w->DrawCursor(w->TimeToX(w->m_cursor_time, window), 0, nullptr);
}

int CSignalWindowRegistry::GetCycleMode(int window, bool refresh) {
    COnlineWnd* w = Get(window);
    return w ? w->GetCycleMode(window, refresh) : 0;
}

bool CSignalWindowRegistry::IsAbsoluteTime(int window) {
    COnlineWnd* w = Get(window);
    return !w || w->IsAbsoluteTime() != 0;
}

int64_t CSignalWindowRegistry::FormatTime(int window, int x, std::string* text) {
    COnlineWnd* w = Get(window);
    if (!w) {
        if (text) text->clear();
        return 0;
    }
    int64_t t = 0;
    const std::string s = w->FormatTime(window, x, &t, false, true, false);
    if (text) *text = s;
    return t;
}

int CSignalWindowRegistry::TimeToX(int window, int64_t time) {
    COnlineWnd* w = Get(window);
    return w ? w->TimeToX(time, window) : 0;
}

std::string CSignalWindowRegistry::FormatTimeText(int window, int64_t time) {
    COnlineWnd* w = Get(window);
    if (!w) return {};
    // Clock times with their date in front; relative times beyond a day keep
    // their hours.
    return w->FormatTime(window, 0, &time, w->IsAbsoluteTime() != 0, true, true, core::NumberFor::person);
}

int64_t CSignalWindowRegistry::CursorTime(int window) {
    COnlineWnd* w = Get(window);
    return w ? w->m_cursor_time : 0;
}

bool CSignalWindowRegistry::SignalAreaEdges(int window, int* left_x, int* right_x) {
    COnlineWnd* w = Get(window);
    if (!w || w->m_signal_area.right <= w->m_signal_area.left) return false;
    if (left_x) *left_x = w->m_signal_area.left;
    if (right_x) *right_x = w->m_signal_area.right;
    return true;
}

// A fixed-size text field up to its terminating zero.
static std::string registry_field_text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

std::vector<core::WindowSignalRow> CSignalWindowRegistry::Rows(int window) {
    COnlineWnd* w = Get(window);
    const core::OnlineSet* s = w ? w->Set(window) : nullptr;
    std::vector<core::WindowSignalRow> rows;
    if (!s || !s->rows) return rows;
    for (int i = 0; i < s->row_count; ++i) {
        const SignalRow& r = s->rows[i];
        core::WindowSignalRow row;
        row.record = r.record;
        row.address = registry_field_text(r.address, sizeof r.address);
        row.symbol = registry_field_text(r.symbol, sizeof r.symbol);
        if (r.record && r.record->driver) row.driver = registry_field_text(r.record->driver->name, sizeof r.record->driver->name);
        row.type = r.type;
        rows.push_back(std::move(row));
    }
    return rows;
}

int CSignalWindowRegistry::ChannelGroup(int window) {
    COnlineWnd* w = Get(window);
    const core::OnlineSet* s = w ? w->Set(window) : nullptr;
    // The rows were handed to the group of the set's window index.
    return s && s->rows && s->row_count > 0 ? s->window_index : -1;
}

void CSignalWindowRegistry::SetRowSymbol(int window, int row, const std::string& symbol) {
    COnlineWnd* w = Get(window);
    core::OnlineSet* s = w ? w->Set(window) : nullptr;
    if (!s || !s->rows || row < 0 || row >= s->row_count) return;
    core::copy_text_field(s->rows[row].symbol, sizeof s->rows[row].symbol, symbol);
}

std::vector<std::pair<std::string, int64_t>> CSignalWindowRegistry::Markers(int window) {
    COnlineWnd* w = Get(window);
    const core::OnlineSet* s = w ? w->Set(window) : nullptr;
    std::vector<std::pair<std::string, int64_t>> markers;
    if (!s) return markers;
    for (const core::SignalMarker& m : s->markers) markers.emplace_back(m.text, m.note_time);
    return markers;
}

void CSignalWindowRegistry::Reattach(int window) {
    if (COnlineWnd* w = Get(window)) w->m_measurements.Reattach();
}

void CSignalWindowRegistry::ConfigurationReplaced() {
    for (int i = 0; i < core::kWindowCount; ++i)
        if (COnlineWnd* w = Get(i)) w->m_name_pane.ForgetSignals();
}

void CSignalWindowRegistry::ConfigEditEnded() { ShowDueLayouts(); }

void CSignalWindowRegistry::ShowDueLayouts() {
    for (int i = 0; i < core::kWindowCount; ++i)
        if (COnlineWnd* w = Get(i); w && w->LayoutDirty()) w->Client()->update();
}

void CSignalWindowRegistry::RecreateFonts() {
    for (auto& p : windows_) {
        if (!p) continue;
        p->m_name_pane.RecreateFont();
        p->m_value_pane.RecreateFonts();
        // The names' labels are measured in the font: the next paint lays them out anew.
        p->InvalidateLayout();
    }
}

void CSignalWindowRegistry::SendCommand(int window, int command) {
    if (COnlineWnd* w = Get(window)) w->ExecuteCommand(uint32_t(command));
}

void CSignalWindowRegistry::DeleteMarker(int window, int index, bool redraw) {
    if (COnlineWnd* w = Get(window)) w->DeleteMarker(index, redraw);
}

int CSignalWindowRegistry::GetPrintPageCount(int window) {
    COnlineWnd* w = Get(window);
    if (!w) return 0;
    const uint64_t pages = w->GetPrintPageCount();
    return pages > uint64_t(INT32_MAX) ? INT32_MAX : int(pages);
}

void CSignalWindowRegistry::SwitchFile(int window, int slot) {
    if (COnlineWnd* w = Get(window)) w->SwitchFile(slot);
}

void CSignalWindowRegistry::ForgetClosedFile(int window) {
    if (COnlineWnd* w = Get(window)) w->ForgetClosedFile();
}

int CSignalWindowRegistry::SearchTrigger(int window, int trigger, int slot) {
    COnlineWnd* w = Get(window);
    return w ? w->SearchTrigger(trigger, slot) : -2;
}

int CSignalWindowRegistry::SearchAnalogValue(int window, AddressRecord* record, double value, const std::string& op,
                                             int slot) {
    COnlineWnd* w = Get(window);
    return w ? w->SearchAnalogValue(record, value, op.c_str(), slot) : -2;
}

void CSignalWindowRegistry::SetSearchPosition(int window, int64_t time) {
    if (COnlineWnd* w = Get(window)) w->m_cursor_time = time;
}

int CSignalWindowRegistry::SearchPattern(int window, int mode, int move_cursor, int slot) {
    COnlineWnd* w = Get(window);
    if (!w) return mode ? -3 : -2;
    return w->SearchPattern(mode, move_cursor, slot);
}

SignalRow* CSignalWindowRegistry::SearchRows(int window, int* count) {
    COnlineWnd* w = Get(window);
    const core::OnlineSet* s = w ? w->Set(window) : nullptr;
    if (count) *count = s ? s->row_count : 0;
    if (!s) return nullptr;
    return s->rows;
}

void CSignalWindowRegistry::GotoTime(int window, int64_t time) {
    if (COnlineWnd* w = Get(window)) w->GotoTime(uint64_t(time));
}

std::string CSignalWindowRegistry::Print(int window, void* printer, const std::string& title, int from_page,
                                         int to_page, int) {
    COnlineWnd* w = Get(window);
    if (!w) return "no signal window";
    const int result = w->Print(static_cast<QPrinter*>(printer), title, from_page, to_page);
    return result == 0 ? std::string() : std::to_string(result);
}

void CSignalWindowRegistry::ExportPicture(int window, const std::string& export_path) {
    if (COnlineWnd* w = Get(window)) w->ExportPicture(export_path, 0);
}

int CSignalWindowRegistry::ExportHtml(int window, const std::string& export_path) {
    COnlineWnd* w = Get(window);
    return w ? w->ExportHtml(export_path) : 0;
}

}  // namespace korvex::sigwin
