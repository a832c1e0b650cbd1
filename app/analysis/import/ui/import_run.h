#pragma once
// The text import as the shell starts it: CTextImport::Run behind the
// analysis services' RunTextImport.
#include <string>
#include <vector>

#include "core/services.h"

namespace korvex::analysis {

// What Run returns when the user cancelled a dialog.
inline constexpr int kImportCancelled = -11;
// String resource: the progress text the rows start with.
inline constexpr uint32_t kStrImportProgress = 149;

// Qt name filters from a "name|patterns|name|patterns|" filter text.
std::vector<std::string> name_filters_of(const std::string& filter);

// The analysis services with the text import; every other request goes to
// the services installed before (the shell installs this one over them).
class CImportServices : public core::AnalysisServices {
public:
    explicit CImportServices(core::AnalysisServices& next) : next_(next) {}

    // 0 with the new signal file's path, -11 cancelled, or the import's
    // message code.
    int RunTextImport(std::string* signal_file) override;

    int RunProjectStatusReport(const std::string& project_file) override {
        return next_.RunProjectStatusReport(project_file);
    }
    void AppendRecordingIndex(const std::string& project_file, const std::string& signal_file,
                              const core::SystemTime& start_date, int64_t start_time, int64_t end_time) override {
        next_.AppendRecordingIndex(project_file, signal_file, start_date, start_time, end_time);
    }
    int RunFileCommentDialog(bool open, const std::string& initial_name, const std::string& filter,
                             std::string* path, std::string* comment) override {
        return next_.RunFileCommentDialog(open, initial_name, filter, path, comment);
    }
    int RunExportDialog(bool marked_range, bool cycle_mode) override {
        return next_.RunExportDialog(marked_range, cycle_mode);
    }
    void ExportText(int64_t from_time, int64_t to_time, int header_flags, float interval) override {
        next_.ExportText(from_time, to_time, header_flags, interval);
    }
    void WriteHtmlIndexPage(const std::string& export_path) override { next_.WriteHtmlIndexPage(export_path); }
    int RunSearchDialog(core::SearchDialog kind, int window, bool absolute_time) override {
        return next_.RunSearchDialog(kind, window, absolute_time);
    }
    int RunMarkerList(int window, int mode, std::vector<int>* selected) override {
        return next_.RunMarkerList(window, mode, selected);
    }

private:
    core::AnalysisServices& next_;
};

}  // namespace korvex::analysis
