#include "analysis/status_report/ui/status_report_ui_services.h"

#include "analysis/status_report/ui/project_statusreport.h"

namespace korvex::analysis {

int CStatusReportServices::RunProjectStatusReport(const std::string& project_file) {
    return run_project_status_report(project_file);
}

}  // namespace korvex::analysis
