#pragma once
// The analysis services of one tool installed over those installed before:
// every request the tool does not answer goes on to them.
#include <string>
#include <utility>
#include <vector>

#include "core/services.h"

namespace korvex::analysis {

class ForwardingAnalysisServices : public core::AnalysisServices {
public:
    explicit ForwardingAnalysisServices(core::AnalysisServices& next) : next_(next) {}

    int RunProjectStatusReport(const std::string& project_file) override {
        return next_.RunProjectStatusReport(project_file);
    }
    void AppendRecordingIndex(const std::string& project_file, const std::string& signal_file,
                              const core::SystemTime& start_date, int64_t start_time, int64_t end_time) override {
        next_.AppendRecordingIndex(project_file, signal_file, start_date, start_time, end_time);
    }
    void CarryRecordingIndex(const std::string& old_project, const std::string& new_project,
                             const std::vector<std::pair<std::string, std::string>>& copies) override {
        next_.CarryRecordingIndex(old_project, new_project, copies);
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
    int RunTextImport(std::string* signal_file) override { return next_.RunTextImport(signal_file); }
    int RunSearchDialog(core::SearchDialog kind, int window, bool absolute_time) override {
        return next_.RunSearchDialog(kind, window, absolute_time);
    }
    int RunMarkerList(int window, int mode, std::vector<int>* selected) override {
        return next_.RunMarkerList(window, mode, selected);
    }
    int RunSignalStatistics(int window, int compute, int row, int64_t range_start, int64_t range_end) override {
        return next_.RunSignalStatistics(window, compute, row, range_start, range_end);
    }
    int RunSignalFileInfo(int window, int slot) override { return next_.RunSignalFileInfo(window, slot); }
    void WriteHtmlPicturePage(const std::string& prefix, const std::string& prev, const std::string& next,
                              const std::string& picture, int width, int height, const std::string& start_text,
                              const std::string& end_text, int n) override {
        next_.WriteHtmlPicturePage(prefix, prev, next, picture, width, height, start_text, end_text, n);
    }

protected:
    core::AnalysisServices& next_;
};

}  // namespace korvex::analysis
