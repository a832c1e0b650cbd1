#pragma once
// The project status report drawn on pages: on the printer with a title
// block and page numbers, in the report view as one tall page. The
// sections and their data are the text report's; here is their layout.
#include <string>

#include "analysis/status_report/page_device.h"
#include "analysis/status_report/status_report_text.h"

namespace korvex::analysis {

// Print results.
inline constexpr int kPrintDone = 0;
inline constexpr int kPrintDocFailed = -31;
inline constexpr int kPrintPageFailed = -32;

// Cell alignments of PrintCell; any other value aligns left.
inline constexpr int kAlignRight = 2;
inline constexpr int kAlignCentre = 6;

// The rows of the recordings table the view lets the user click (page
// pixels); row height 0: none.
struct ReportClickBand {
    int top = 0, bottom = 0, row_height = 0;
};

class StatusReportPages {
public:
    explicit StatusReportPages(const StatusReportInput& input);

    // The whole report on a printer: 0, -31 (document not started) or -32
    // (a page or the document not started or ended).
    int Print(PageDevice& dc, const std::string& document_name);
    // The report view's sections (no title block, no page numbers) on one
    // page; returns the height they take.
    int DrawScreen(PageDevice& dc);
    const ReportClickBand& Band() const { return band_; }

    // The units of the device in use (after Print or DrawScreen set them).
    int IndentUnit() const { return indent_unit_; }
    int CellUnit() const { return cell_unit_; }
    int LineStart(PageDevice& dc) const;
    int LineGap(PageDevice& dc) const;
    int CurrentY() const { return y_; }
    int PageCount() const { return pages_; }

    // The page routines; each draws at current y.
    void SelectReportFont(PageDevice& dc, int points, const char* face, bool bold, bool italic);
    void PrintLine(PageDevice& dc, const std::string& text, int indent);
    void PrintCell(PageDevice& dc, const std::string& text, int left, int right, int y, int align);
    void PrintPageNumber(PageDevice& dc);
    void PrintHeader(PageDevice& dc);
    void PrintDrivers(PageDevice& dc);
    void PrintAddresses(PageDevice& dc);
    void PrintTriggers(PageDevice& dc);
    void PrintScaling(PageDevice& dc);
    void PrintRecordMode(PageDevice& dc);
    void PrintRecordings(PageDevice& dc);
    void DrawOrGate(PageDevice& dc, int x, int y, int w, int h);
    void DrawAndGate(PageDevice& dc, int x, int y, int w, int h);

private:
    std::string S(uint32_t id) const;
    void SetUnits(PageDevice& dc, bool printing);
    // Drivers to recordings: what printer and view share.
    void Sections(PageDevice& dc);
    // A new page when a line of text height `h` does not fit below y.
    bool BreakPage(PageDevice& dc, int h);
    void NewPage(PageDevice& dc);
    void Heading(PageDevice& dc, uint32_t id);
    void TableEnd(PageDevice& dc, const int* bounds, int count, int yh, int page_at_yh, int row_height);
    int HeaderRuleSpace(int label_height) const { return printing_ ? label_height / 3 : 5; }
    int RowSpace(int row_height) const { return printing_ ? row_height / 5 : 3; }
    int SectionSpace(PageDevice& dc) const { return printing_ ? dc.PageHeight() / 200 : 5; }
    void DrawGateBox(PageDevice& dc, int x, int y, int w, int h);
    void DrawGate(PageDevice& dc, int x, int y, int w, int h, bool or_gate);

    const StatusReportInput& in_;
    int y_ = 0;
    int pages_ = 0;
    bool printing_ = false;
    bool page_failed_ = false;
    bool has_font_ = false;
    PageFont font_;
    int indent_unit_ = 0, cell_unit_ = 0;
    int condition_width_ = 0;  // Wt: grows over the section's triggers
    ReportClickBand band_;
};

}  // namespace korvex::analysis
