#include "signal_window/window/window_registry.h"

#include <QPrinter>
#include <cstdint>

#include "core/config/project_config.h"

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
    return w ? &w->m_state : nullptr;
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
    else
        HeadlessSignalWindows::SetDisplayMode(window, mode);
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
    w->RelayoutAndRedraw(nullptr, 1);
    core::g_window_layout_busy = 0;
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
    if (!w) return HeadlessSignalWindows::FormatTime(window, x, text);
    int64_t t = 0;
    const std::string s = w->FormatTime(window, x, &t, false, true, false);
    if (text) *text = s;
    return t;
}

void CSignalWindowRegistry::DeleteMarker(int window, int index, bool redraw) {
    if (COnlineWnd* w = Get(window)) w->DeleteMarker(index, redraw);
}

int CSignalWindowRegistry::GetPrintPageCount(int window) {
    COnlineWnd* w = Get(window);
    if (!w) return HeadlessSignalWindows::GetPrintPageCount(window);
    const uint64_t pages = w->GetPrintPageCount();
    return pages > uint64_t(INT32_MAX) ? INT32_MAX : int(pages);
}

void CSignalWindowRegistry::SwitchFile(int window, int slot) {
    if (COnlineWnd* w = Get(window)) w->SwitchFile(slot);
}

int CSignalWindowRegistry::SearchTrigger(int window, int trigger, int slot) {
    COnlineWnd* w = Get(window);
    return w ? w->SearchTrigger(trigger, slot) : HeadlessSignalWindows::SearchTrigger(window, trigger, slot);
}

int CSignalWindowRegistry::SearchAnalogValue(int window, AddressRecord* record, double value, const std::string& op,
                                             int slot) {
    COnlineWnd* w = Get(window);
    return w ? w->SearchAnalogValue(record, value, op.c_str(), slot)
             : HeadlessSignalWindows::SearchAnalogValue(window, record, value, op, slot);
}

void CSignalWindowRegistry::SetSearchPosition(int window, int64_t time) {
    if (COnlineWnd* w = Get(window)) w->m_cursor_time = time;
}

int CSignalWindowRegistry::SearchPattern(int window, int mode, int move_cursor, int slot) {
    COnlineWnd* w = Get(window);
    return w ? w->SearchPattern(mode, move_cursor, slot)
             : HeadlessSignalWindows::SearchPattern(window, mode, move_cursor, slot);
}

SignalRow* CSignalWindowRegistry::SearchRows(int window, int* count) {
    COnlineWnd* w = Get(window);
    const core::OnlineSet* s = w ? w->Set(window) : nullptr;
    if (!s) return HeadlessSignalWindows::SearchRows(window, count);
    if (count) *count = s->row_count;
    return s->rows;
}

void CSignalWindowRegistry::GotoTime(int window, int64_t time) {
    if (COnlineWnd* w = Get(window)) w->GotoTime(uint64_t(time));
}

std::string CSignalWindowRegistry::Print(int window, void* printer, const std::string& title, int from_page,
                                         int to_page, int) {
    COnlineWnd* w = Get(window);
    if (!w) return HeadlessSignalWindows::Print(window, printer, title, from_page, to_page, 0);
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
