#include "analysis/export/ui/export_services.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "analysis/export/html_pages.h"
#include "analysis/export/text_properties.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "analysis/export/ui/export_dialog.h"
#include "analysis/export/window_text_export.h"
#include "ui/dialogs/cancel_progress.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace korvex::analysis {

namespace {

// The file a window shows, as the text export goes through it.
TextExportExtent shown_file_extent(int window) {
    TextExportExtent extent;
    if (window < 0) return extent;
    core::SignalWindowServices& windows = core::signal_window_services();
    const core::SignalWindowState* state = windows.Window(window);
    if (!state) return extent;
    const int slot = state->displayed_slot;
    int64_t start = 0, end = 0;
    core::SignalFileDate date{};
    if (core::signal_slot_time_range(slot, &start, &end, &date) && end >= start) {
        extent.start = start;
        extent.ticks = end - start;
    }
    if (core::signal_slot_is_valid(slot) && core::g_signal_slots) {
        int64_t records = 0;
        for (const core::ChannelListEntry& c : core::g_signal_slots->slots[size_t(slot)].channels)
            records += std::max<int32_t>(c.count, 0);
        extent.records = records;
    }
    extent.columns = int(windows.Rows(window).size());
    return extent;
}

}  // namespace

int CExportServices::RunExportDialog(bool marked_range, bool cycle_mode) {
    CExport50 dialog(marked_range, cycle_mode, nullptr);
    dialog.SetExtent(shown_file_extent(core::frame_services().ActiveWindow()));
    return dialog.DoModal();
}

void CExportServices::ExportText(int64_t from_time, int64_t to_time, int header_flags, float interval) {
    const std::string text = ui::ResourceSource::instance().String(ui::res::kStrExportProgress);
    ui::CancelProgress window(QString::fromStdString(text));
    ExportTextOfWindow(
        core::frame_services().ActiveWindow(), from_time, to_time, header_flags, interval, text,
        [&window](int percent) { window.Set(percent); }, [&window] { return window.Cancelled(); });
}

void CExportServices::WriteHtmlIndexPage(const std::string& export_path) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // A folder that cannot be written gets no index page, and no message.
    analysis::WriteHtmlIndexPage(export_path, html_index_options(screen ? screen->geometry().width() : 0));
}

void CExportServices::WriteHtmlPicturePage(const std::string& prefix, const std::string& prev,
                                           const std::string& next, const std::string& picture, int width,
                                           int height, const std::string& start_text, const std::string& end_text,
                                           int n) {
    analysis::WriteHtmlPicturePage(prefix, prev, next, picture, width, height, start_text, end_text, n);
}

}  // namespace korvex::analysis
