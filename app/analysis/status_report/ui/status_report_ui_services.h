#pragma once
// The analysis services with the recording index and the project status
// report dialog (the frame's command 32878); every other request goes to
// the services installed before.
#include "analysis/status_report/status_report_services.h"

namespace korvex::analysis {

class CStatusReportServices : public StatusReportServices {
public:
    using StatusReportServices::StatusReportServices;

    // IDOK (the comment written) or IDCANCEL.
    int RunProjectStatusReport(const std::string& project_file) override;
};

}  // namespace korvex::analysis
