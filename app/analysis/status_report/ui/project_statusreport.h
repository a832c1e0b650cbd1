#pragma once
// The project status report dialog (template 284): the project's name and
// path, its comment to edit, and the whole report in a view below them;
// print, save as text, and a click on a recording opens its signal file.
// OK writes the comment into the project file.
#include <QDialog>
#include <functional>
#include <memory>
#include <string>

#include "analysis/calendar/calendar.h"
#include "analysis/status_report/status_report_pages.h"

class QLineEdit;
class QPlainTextEdit;
class QPrinter;

namespace korvex::analysis {

class CInfoEdit;

// How far a view of `view_height` shrinks on a screen `screen_width`
// pixels wide (the dialog loses as much): a third up to 1024 pixels, half
// below 1000, nothing on wider screens.
int report_view_shrink(int screen_width, int view_height);

// What the report shows, given the comment in the dialog; the open
// project's state when none is given.
using ReportSource = std::function<StatusReportInput(const std::string& comment)>;

class CProjectStatusreport : public QDialog {
public:
    // `screen_width` 0: the primary screen's.
    explicit CProjectStatusreport(const std::string& project_path, QWidget* parent = nullptr,
                                  const Clock& today = local_time_now, int screen_width = 0,
                                  ReportSource source = nullptr);
    ~CProjectStatusreport() override;

    CInfoEdit* View() const { return view_; }
    // Draws the report on the printer: 0, -31 or -32.
    int PrintTo(QPrinter& printer);
    void OnPrint();
    void OnSaveText();
    void OnRecordingClicked(int row);
    void accept() override;  // OnOK

private:
    void Build();
    void OnInitDialog(int screen_width);
    void MoveControlUp(int id, int d);
    void LoadComment();
    void DrawView();
    StatusReportInput Snapshot() const;

    std::string path_, name_, comment_;
    Clock today_;
    ReportSource source_;
    QLineEdit* name_field_ = nullptr;
    QLineEdit* path_field_ = nullptr;
    QPlainTextEdit* comment_field_ = nullptr;
    CInfoEdit* view_ = nullptr;
};

// Runs the dialog modally (through the dialog-runner seam): IDOK or IDCANCEL.
int run_project_status_report(const std::string& project_path);

}  // namespace korvex::analysis
