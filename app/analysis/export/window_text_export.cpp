#include "analysis/export/window_text_export.h"

#include "analysis/export/text_export.h"
#include "core/config/config_chunk.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/triggers/pseudo_signals.h"
#include "core/services.h"

namespace korvex::analysis {

using namespace korvex::core;

int ExportTextOfWindow(int window, int64_t start, int64_t end, int header, float interval,
                       const std::string& progress_text, std::function<void(int percent)> progress,
                       std::function<bool()> cancelled) {
    SignalWindowServices& windows = signal_window_services();
    const SignalWindowState* state = windows.Window(window);
    TextExportRequest r;
    r.file = g_export_file;
    r.start = start;
    r.end = end;
    r.header = header;
    r.interval = interval;
    r.flag = g_export_flag;
    r.per_sample = g_export_per_sample;
    r.address_display = g_address_display;
    r.slot = state ? state->displayed_slot : -1;
    r.group = window;
    for (const WindowSignalRow& row : windows.Rows(window)) r.rows.push_back({row.address, row.symbol, row.record});
    // Times without a single value would be no export of the window.
    if (r.rows.empty()) {
        display_message(kMsgWindowGivesNoRows, 0, 0);
        return 0;
    }
    r.computed = g_computed_signals;
    if (g_computed_signals)
        for (int i = 0; i < g_computed_signals->Count(); ++i)
            if (g_computed_signals->IsInWindow(i, window)) r.computed_in_window.push_back(i);
    r.cycle_mode = [&windows, window] { return windows.GetCycleMode(window, false); };
    r.progress = [progress](int percent, const std::string& text) {
        frame_services().ReportProgress(percent, text);
        if (progress && percent <= 100) progress(percent);
    };
    r.cancelled = std::move(cancelled);
    r.progress_text = progress_text;
    const TextExportResult result = ExportText(r);
    if (result.message) display_message(result.message, reinterpret_cast<intptr_t>(r.file.c_str()), 0);
    // A file with a header alone looks like an export that went wrong.
    else if (result.result == 1 && result.rows == 0 && !result.cancelled)
        display_message(kMsgExportHoldsNoRow, reinterpret_cast<intptr_t>(r.file.c_str()), 0);
    return result.result;
}

}  // namespace korvex::analysis
