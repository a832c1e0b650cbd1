#include "analysis/export/ui/export_services.h"

#include <QGuiApplication>
#include <QScreen>

#include "analysis/export/html_pages.h"
#include "analysis/export/ui/export_dialog.h"
#include "analysis/export/window_text_export.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace korvex::analysis {

int CExportServices::RunExportDialog(bool marked_range, bool cycle_mode) {
    CExport50 dialog(marked_range, cycle_mode, nullptr);
    return dialog.DoModal();
}

void CExportServices::ExportText(int64_t from_time, int64_t to_time, int header_flags, float interval) {
    ExportTextOfWindow(core::frame_services().ActiveWindow(), from_time, to_time, header_flags, interval,
                       ui::ResourceSource::instance().String(ui::res::kStrExportProgress));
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
