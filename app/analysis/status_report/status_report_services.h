#pragma once
// The analysis services with the project's recording index; every other
// request goes to the services installed before. Called on the thread that
// closes a recording.
#include "analysis/forwarding_services.h"
#include "analysis/status_report/recording_index.h"

namespace korvex::analysis {

class StatusReportServices : public ForwardingAnalysisServices {
public:
    using ForwardingAnalysisServices::ForwardingAnalysisServices;

    void AppendRecordingIndex(const std::string& project_file, const std::string& signal_file,
                              const core::SystemTime& start_date, int64_t start_time, int64_t end_time) override {
        analysis::AppendRecordingIndex(project_file, signal_file, start_date, start_time, end_time);
    }
    void CarryRecordingIndex(const std::string& old_project, const std::string& new_project,
                             const std::vector<CopiedSignalFile>& copies) override {
        analysis::CarryRecordingIndex(old_project, new_project, copies);
    }
};

}  // namespace korvex::analysis
