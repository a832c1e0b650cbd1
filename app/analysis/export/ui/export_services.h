#pragma once
// The analysis services with the export dialog and the HTML export's pages;
// every other request goes to the services installed before (the shell
// installs this one over them).
#include "analysis/forwarding_services.h"

namespace korvex::analysis {

class CExportServices : public ForwardingAnalysisServices {
public:
    using ForwardingAnalysisServices::ForwardingAnalysisServices;

    // The export dialog for the active signal window: IDOK or IDCANCEL.
    int RunExportDialog(bool marked_range, bool cycle_mode) override;
    // The text export of the frame's active signal window.
    void ExportText(int64_t from_time, int64_t to_time, int header_flags, float interval) override;
    // The index page of the export folder, its table as wide as the screen.
    void WriteHtmlIndexPage(const std::string& export_path) override;
    // One picture page, for the signal window's HTML export.
    void WriteHtmlPicturePage(const std::string& prefix, const std::string& prev, const std::string& next,
                              const std::string& picture, int width, int height, const std::string& start_text,
                              const std::string& end_text, int n) override;
};

}  // namespace korvex::analysis
