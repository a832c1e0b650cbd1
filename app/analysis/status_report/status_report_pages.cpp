#include "analysis/status_report/status_report_pages.h"

#include <algorithm>
#include <cstdio>

#include "core/shared_helpers.h"

namespace korvex::analysis {

namespace {

constexpr const char* kArial = "Arial";
constexpr const char* kCourier = "Courier";

// System colours of the raised boxes.
constexpr int kColorBtnFace = 15, kColorBtnShadow = 16, kColor3dDkShadow = 21, kColor3dLight = 22;

// The longest of the texts by characters; the first of equal lengths wins.
void keep_longest(std::string& longest, const std::string& text) {
    if (core::utf8_length(text) > core::utf8_length(longest)) longest = text;
}

// Moves table boundaries right by their shares of the spare width: column
// k (between bounds[k-1] and bounds[k]) gains shares[k] spares. An absent
// column (both bounds equal) stays empty; no column is turned inside out.
void spread(int* bounds, int count, const int* shares, int spare, bool first_by_one) {
    int original_before = bounds[0], gained = 0;
    for (int k = 1; k < count; ++k) {
        const int original = bounds[k];
        if (original == original_before) {
            bounds[k] = bounds[k - 1];
        } else {
            gained += shares[k] * spare;
            bounds[k] = original + (k == 1 && first_by_one ? 1 : gained);
            bounds[k] = std::max(bounds[k], bounds[k - 1]);
        }
        original_before = original;
    }
}

}  // namespace

StatusReportPages::StatusReportPages(const StatusReportInput& input) : in_(input) {}

std::string StatusReportPages::S(uint32_t id) const { return in_.strings ? in_.strings(id) : std::string(); }

int StatusReportPages::LineStart(PageDevice& dc) const {
    return printing_ ? dc.PageWidth() / 15 : dc.PageWidth() / 200;
}

int StatusReportPages::LineGap(PageDevice& dc) const { return printing_ ? dc.PageHeight() / 400 : 4; }

void StatusReportPages::SetUnits(PageDevice& dc, bool printing) {
    printing_ = printing;
    cell_unit_ = printing ? dc.PageWidth() / 70 : dc.PageWidth() / 100;
    indent_unit_ = printing ? dc.PageWidth() / 50 : dc.PageWidth() / 100;
}

// ---- the runs ----------------------------------------------------------------------

int StatusReportPages::Print(PageDevice& dc, const std::string& document_name) {
    if (dc.StartDoc(document_name) <= 0) return kPrintDocFailed;
    if (dc.StartPage() <= 0) return kPrintPageFailed;
    SetUnits(dc, true);
    pages_ = 0;
    page_failed_ = false;
    condition_width_ = 0;
    PrintPageNumber(dc);
    PrintHeader(dc);
    Sections(dc);
    printing_ = false;
    if (dc.EndPage() <= 0 || page_failed_) {
        dc.EndDoc();
        return kPrintPageFailed;
    }
    return dc.EndDoc() > 0 ? kPrintDone : kPrintPageFailed;
}

int StatusReportPages::DrawScreen(PageDevice& dc) {
    SetUnits(dc, false);
    y_ = 0;
    pages_ = 0;
    condition_width_ = 0;
    band_ = {};
    Sections(dc);
    y_ += 5;
    return y_;
}

void StatusReportPages::Sections(PageDevice& dc) {
    PrintDrivers(dc);
    PrintAddresses(dc);
    PrintTriggers(dc);
    PrintScaling(dc);
    PrintRecordMode(dc);
    PrintRecordings(dc);
    has_font_ = false;
}

// ---- primitives --------------------------------------------------------------------

void StatusReportPages::SelectReportFont(PageDevice& dc, int points, const char* face, bool bold, bool italic) {
    has_font_ = false;
    if (!face) return;
    if (!printing_) face = "MS Sans Serif", points = 10;
    font_ = {face, points * dc.LogPixelsY() / 72, bold, italic};
    has_font_ = true;
    dc.SelectFont(font_);
}

bool StatusReportPages::BreakPage(PageDevice& dc, int h) {
    if (y_ + 3 * h <= dc.PageHeight() - LineGap(dc)) return false;
    NewPage(dc);
    return true;
}

void StatusReportPages::NewPage(PageDevice& dc) {
    if (printing_ && (dc.EndPage() <= 0 || dc.StartPage() <= 0)) page_failed_ = true;
    y_ = dc.PageHeight() / 100;
    PrintPageNumber(dc);
}

void StatusReportPages::PrintLine(PageDevice& dc, const std::string& text, int indent) {
    const int h = dc.TextHeight();
    BreakPage(dc, h);
    dc.DrawText(LineStart(dc) + indent * indent_unit_, y_, text);
    y_ += h + LineGap(dc);
}

void StatusReportPages::PrintCell(PageDevice& dc, const std::string& text, int left, int right, int y, int align) {
    const int h = dc.TextHeight();
    const int top = BreakPage(dc, h) ? y_ : y;
    const int width = dc.TextWidth(text);
    int x = left + cell_unit_ / 2;
    if (align == kAlignRight) x = right - cell_unit_ / 2 - width;
    else if (align == kAlignCentre) x = (left + right - width) / 2;
    const PageRect clip{left, top, right - cell_unit_ / 4, top + h};
    dc.DrawText(x, top, text, &clip);
    dc.DrawLine(left, top, left, top + h + 1);
    dc.DrawLine(right, top, right, top + h + 1);
}

void StatusReportPages::PrintPageNumber(PageDevice& dc) {
    ++pages_;
    char text[32];
    std::snprintf(text, sizeof text, "- %d -", pages_);
    dc.SelectFont({kArial, 9 * dc.LogPixelsY() / 72, false, false});
    dc.DrawText((dc.PageWidth() - dc.TextWidth(text)) / 2, dc.PageHeight() - dc.TextHeight(), text);
    if (has_font_) dc.SelectFont(font_);
}

void StatusReportPages::Heading(PageDevice& dc, uint32_t id) {
    SelectReportFont(dc, 11, kArial, true, false);
    PrintLine(dc, report_heading(S(id)), 0);
}

// The bottom of a ruled table: row space, the rule and the vertical rules
// from the header rule down (from the page's top when the rows went on to
// another page).
void StatusReportPages::TableEnd(PageDevice& dc, const int* bounds, int count, int yh, int page_at_yh,
                                 int row_height) {
    y_ += RowSpace(row_height);
    dc.DrawLine(bounds[0], y_, bounds[count - 1], y_);
    const int top = pages_ == page_at_yh ? yh : dc.PageHeight() / 100;
    for (int k = 0; k < count; ++k) dc.DrawLine(bounds[k], top, bounds[k], y_);
}

// ---- sections of plain lines --------------------------------------------------------

void StatusReportPages::PrintHeader(PageDevice& dc) {
    const int W = dc.PageWidth(), H = dc.PageHeight(), x0 = LineStart(dc);
    SelectReportFont(dc, 13, kArial, true, false);
    dc.DrawText(x0, H / 100, S(kRepCreatedOn) + " " + report_date_text(in_.today));

    // The quoted name ends at the right margin; the quotes are not bold.
    const std::string& name = in_.project_name;
    const int whole = dc.TextWidth("\"" + name + "\"");
    const int h13 = dc.TextHeight();
    const int name_width = dc.TextWidth(name);
    SelectReportFont(dc, 13, kArial, false, false);
    int x = W - x0 - whole;
    dc.DrawText(x, H / 100, "\"");
    x += dc.TextWidth("\"");
    SelectReportFont(dc, 13, kArial, true, false);
    dc.DrawText(x, H / 100, name);
    x += name_width;
    SelectReportFont(dc, 13, kArial, false, false);
    dc.DrawText(x, H / 100, "\"");

    // The program's name with its "pro" in a light face, both ending at the
    // right margin.
    const int top = H / 100 + 8 * h13 / 7;
    const std::string program = S(kRepProgram);
    std::string plain = program;
    for (size_t p; (p = plain.find("pro")) != std::string::npos;) plain.erase(p, 3);
    SelectReportFont(dc, 11, "Futura Hv BT", true, true);
    const int program_width = dc.TextWidth(program), pro_width = dc.TextWidth("pro");
    dc.DrawText(W - x0 - program_width, top, plain);
    SelectReportFont(dc, 11, "Futura Lt BT", false, true);
    dc.DrawText(W - x0 - pro_width, top, "pro");

    y_ = H / 100 + 2 * h13;
    Heading(dc, kRepPath);
    SelectReportFont(dc, 9, kArial, false, false);
    PrintLine(dc, in_.project_path, 1);
    Heading(dc, kRepComment);
    SelectReportFont(dc, 9, kArial, false, false);
    for (const std::string& line : report_text_lines(in_.comment)) PrintLine(dc, line, 1);
    PrintLine(dc, " ", 0);
}

void StatusReportPages::PrintDrivers(PageDevice& dc) {
    Heading(dc, kRepDriver);
    SelectReportFont(dc, 9, kArial, false, false);
    for (SoftDriverSlot* d : in_.drivers)
        if (d) PrintLine(dc, report_driver_line(*d), 1);
    y_ += SectionSpace(dc);
}

void StatusReportPages::PrintRecordMode(PageDevice& dc) {
    Heading(dc, kRepRecordingMode);
    SelectReportFont(dc, 9, kArial, false, false);
    const ReportModeLines lines = report_mode_lines(in_);
    if (lines.has_mode) PrintLine(dc, lines.mode, 1);
    if (lines.has_storage) PrintLine(dc, lines.storage, 1);
    y_ += SectionSpace(dc);
}

// ---- tables ------------------------------------------------------------------------

void StatusReportPages::PrintAddresses(PageDevice& dc) {
    Heading(dc, kRepAddresses);
    SelectReportFont(dc, 9, kCourier, false, false);
    const std::vector<AddressRecord*> used = report_used_signals(in_);
    std::string address, symbol, comment, driver;
    bool any_symbol = false, any_comment = false;
    for (const AddressRecord* r : used) {
        keep_longest(address, report_address(*r));
        if (report_symbol(*r) != report_address(*r)) any_symbol = true, keep_longest(symbol, report_symbol(*r));
        if (report_has_comment(*r)) any_comment = true, keep_longest(comment, r->comment);
        keep_longest(driver, report_driver_name(*r));
    }
    const int W = dc.PageWidth(), u = cell_unit_;
    int b[6];
    b[0] = LineStart(dc) + indent_unit_;
    b[1] = b[0] + dc.TextWidth(used.empty() ? "Absolut  " : address) + u;
    b[2] = any_symbol ? b[1] + std::max(dc.TextWidth("Symbol  "), dc.TextWidth(symbol)) + u : b[1];
    b[3] = any_comment ? b[2] + std::max(dc.TextWidth("Kommentar"), dc.TextWidth(comment)) + u : b[2];
    b[4] = b[3] + std::max(dc.TextWidth("Treiber"), used.empty() ? 0 : dc.TextWidth(driver)) + u;
    b[5] = b[4] + dc.TextWidth(S(kRepOnline)) - u / 2;
    const int shown = 3 + int(any_symbol) + int(any_comment);
    const int spare = (W - b[5] - b[0]) / shown;
    const int shares[6] = {0, 2, 1, 1, 1, 0};
    spread(b, 6, shares, spare, spare < 0);

    PrintLine(dc, " ", 0);
    const int yh = y_, page_at_yh = pages_;
    SelectReportFont(dc, 9, kArial, false, false);
    const int label = dc.TextHeight();
    dc.DrawText(b[0], yh - label, S(kRepAbsolute));
    if (any_symbol) dc.DrawText(b[1], yh - label, S(kRepSymbol));
    if (any_comment) dc.DrawText(b[2], yh - label, S(kRepComment));
    dc.DrawText(b[3], yh - label, S(kRepDriver));
    dc.DrawText(b[4], yh - label, S(kRepOnline));
    dc.DrawLine(b[0], yh, b[5], yh);
    y_ += HeaderRuleSpace(label);

    SelectReportFont(dc, spare < 0 ? 8 : 9, kCourier, false, false);
    const int row = dc.TextHeight();
    for (const AddressRecord* r : used) {
        PrintCell(dc, report_address(*r), b[0], b[1], y_, 0);
        if (any_symbol) PrintCell(dc, report_symbol(*r), b[1], b[2], y_, 0);
        if (any_comment && report_has_comment(*r)) PrintCell(dc, r->comment, b[2], b[3], y_, 0);
        PrintCell(dc, report_driver_name(*r), b[3], b[4], y_, 0);
        if (report_online(in_, *r)) PrintCell(dc, "x", b[4], b[5], y_, kAlignCentre);
        else PrintCell(dc, " ", b[4], b[5], y_, 0);
        y_ += row;
    }
    TableEnd(dc, b, 6, yh, page_at_yh, row);
    PrintLine(dc, " ", 0);
}

void StatusReportPages::PrintScaling(PageDevice& dc) {
    SelectReportFont(dc, 11, kArial, true, false);
    PrintLine(dc, report_scaling_title(in_), 0);
    SelectReportFont(dc, 9, kArial, false, false);
    int w[6];
    const char* labels[6] = {"Adressen", "Treiber", "Format", "Einheit", "Faktor", "Offset"};
    for (int i = 0; i < 6; ++i) w[i] = dc.TextWidth(labels[i]);
    SelectReportFont(dc, 9, kCourier, false, false);
    const auto rows = report_scaling_rows(in_);
    for (const auto& row : rows)
        for (int i = 0; i < 6; ++i) w[i] = std::max(w[i], dc.TextWidth(row[size_t(i)]));

    const int W = dc.PageWidth(), u = cell_unit_;
    int b[7];
    b[0] = LineStart(dc) + indent_unit_;
    b[1] = b[0] + u + w[0];
    b[2] = b[1] + u + w[1];
    b[3] = b[2] + u + w[2];
    b[4] = b[3] + u / 2 + w[3];
    b[5] = b[4] + u / 2 + w[4];
    b[6] = b[5] + u / 2 + w[5];
    const int spare = (W - b[6] - b[0]) / 7;
    const int shares[7] = {0, 2, 1, 1, 1, 1, 1};
    spread(b, 7, shares, spare, false);

    PrintLine(dc, " ", 0);
    const int yh = y_, page_at_yh = pages_;
    SelectReportFont(dc, 9, kArial, false, false);
    const int label = dc.TextHeight();
    const uint32_t header[6] = {kRepAddresses, kRepDriver, kRepFormat, kRepUnit, kRepFactor, kRepOffset};
    for (int i = 0; i < 6; ++i) dc.DrawText(b[i], yh - label, S(header[i]));
    dc.DrawLine(b[0], yh, b[6], yh);
    y_ += HeaderRuleSpace(label);

    SelectReportFont(dc, spare < 0 ? 8 : 9, kCourier, false, false);
    const int row_height = dc.TextHeight();
    for (const auto& row : rows) {
        for (int i = 0; i < 6; ++i) PrintCell(dc, row[size_t(i)], b[i], b[i + 1], y_, i < 4 ? 0 : kAlignCentre);
        y_ += row_height;
    }
    TableEnd(dc, b, 7, yh, page_at_yh, row_height);
    PrintLine(dc, " ", 0);
}

void StatusReportPages::PrintRecordings(PageDevice& dc) {
    Heading(dc, kRepRecordings);
    PrintLine(dc, " ", 0);
    SelectReportFont(dc, 9, kCourier, false, false);
    const int u = cell_unit_;
    const int dw = dc.TextWidth("12.12.2005") + u, tw = dc.TextWidth("12:12:25") + u;
    const int yh = y_, page_at_yh = pages_;
    int c[6];
    c[0] = LineStart(dc) + indent_unit_;
    if (printing_) {
        c[1] = c[0] + dw, c[2] = c[1] + tw, c[3] = c[2] + dw, c[4] = c[3] + tw;
    } else {
        c[1] = c[0] + u + dw, c[2] = c[1] + 5 * u + tw, c[3] = c[2] + u + dw, c[4] = c[3] + 7 * u + tw;
    }
    c[5] = dc.PageWidth() - c[0];

    SelectReportFont(dc, 9, kArial, false, false);
    const int label = dc.TextHeight();
    dc.DrawText(c[0], yh - label, "Start");
    dc.DrawText(c[2], yh - label, "Stop");
    const std::string file_label = S(kRepSignalFile);
    dc.DrawText(c[5] - u / 5 - dc.TextWidth(file_label), yh - label, file_label);
    dc.DrawLine(c[0], yh, c[5], yh);
    y_ += HeaderRuleSpace(label);
    SelectReportFont(dc, 9, kCourier, false, false);

    if (!printing_) band_ = {y_, 0, 0};
    int row_height = 0;
    for (const ReportRecordingRow& row : report_recording_rows(in_)) {
        if (row_height == 0) row_height = dc.TextHeight();
        PrintCell(dc, row.start_date, c[0], c[1], y_, 0);
        PrintCell(dc, row.start_time, c[1], c[2], y_, 0);
        PrintCell(dc, row.end_date, c[2], c[3], y_, 0);
        PrintCell(dc, row.end_time, c[3], c[4], y_, 0);
        PrintCell(dc, " ", c[4], c[5], y_, 0);
        PrintCell(dc, row.file, c[4], c[5], y_, kAlignRight);
        y_ += row_height;
    }
    if (!printing_ && row_height > 0) band_.row_height = row_height, band_.bottom = y_;
    TableEnd(dc, c, 6, yh, page_at_yh, row_height);
}

// ---- trigger diagrams ---------------------------------------------------------------

void StatusReportPages::PrintTriggers(PageDevice& dc) {
    if (report_used_signals(in_).empty()) return;
    Heading(dc, kRepTrigger);
    SelectReportFont(dc, 9, kCourier, false, false);
    const int W = dc.PageWidth(), H = dc.PageHeight();
    const int u = cell_unit_;
    const std::vector<ReportTrigger> triggers = report_triggers(in_, "Stopptrigger");
    for (const ReportTrigger& t : triggers) {
        SelectReportFont(dc, 9, kArial, true, false);
        PrintLine(dc, t.name, 1);
        SelectReportFont(dc, 9, kArial, false, false);
        for (const std::string& line : t.description) PrintLine(dc, line, 2);
        y_ += u;
        for (const std::string& line : t.facts) PrintLine(dc, line, 2);
        y_ += u;
        SelectReportFont(dc, 9, kCourier, false, false);
        const int h = dc.TextHeight(), step = 2 * h;
        const int xc = LineStart(dc) + 2 * indent_unit_;

        std::vector<std::string> lines;
        for (const auto& [row, text] : t.ors) lines.push_back(text);
        for (const auto& conditions : t.ands) lines.insert(lines.end(), conditions.begin(), conditions.end());
        const int n = int(lines.size());
        // The diagram is not broken: it starts on a new page when it does
        // not fit.
        if (y_ + n * step > H - 3 * h) {
            y_ = H;
            PrintLine(dc, " ", 0);
        }
        const int top = y_;
        int widest = 0;
        for (int i = 0; i < n; ++i) {
            dc.DrawText(xc + u / 2, top + i * step + (step - h) / 2, lines[size_t(i)]);
            widest = std::max(widest, dc.TextWidth(lines[size_t(i)]));
        }
        condition_width_ = std::max(condition_width_, widest) + u;
        const int wt = condition_width_, gw = W / 20, gs = W / 30;
        // The OR rows' lines run to the OR box, the AND rows' lines to
        // their AND box.
        const int or_lines = int(t.ors.size());
        for (int i = 0; i < n; ++i) {
            const int line_top = top + i * step;
            dc.FrameRect({xc, line_top, xc + wt, line_top + 3 * h / 2});
            const int to = i < or_lines ? xc + wt + gw + 2 * gs : xc + wt + gs;
            dc.DrawLine(xc + wt, line_top + 3 * h / 4, to, line_top + 3 * h / 4);
        }
        SelectReportFont(dc, 9, kArial, false, false);
        if (n > 0) {
            DrawOrGate(dc, xc + wt + gw + 2 * gs, top, gw, (n - 1) * step + 3 * h / 2);
            int first = or_lines;
            for (const auto& conditions : t.ands) {
                const int count = int(conditions.size());
                if (count > 0)
                    DrawAndGate(dc, xc + wt + gs, top + first * step, gw,
                                (count - 1) * step + 3 * h / 2);
                first += count;
            }
        }
        y_ = top + n * step + 2 * u;
    }
    if (triggers.empty()) {
        SelectReportFont(dc, 9, kArial, false, false);
        PrintLine(dc, S(kRepNoTriggers), 1);
        PrintLine(dc, " ", 0);
    }
}

void StatusReportPages::DrawGateBox(PageDevice& dc, int x, int y, int w, int h) {
    dc.FillRect({x, y, x + w, y + h}, dc.SystemColor(kColor3dDkShadow));
    dc.FillRect({x, y, x + w - 1, y + h - 1}, dc.SystemColor(kColor3dLight));
    dc.FillRect({x + 1, y + 1, x + w - 1, y + h - 1}, dc.SystemColor(kColorBtnShadow));
    dc.FillRect({x + 1, y + 1, x + w - 2, y + h - 2}, dc.SystemColor(kColorBtnFace));
}

// A box's label in its middle, alone when the box is lower than three
// labels, else with the second label below it; the OR box's ">1" gets a
// bar under its ">".
void StatusReportPages::DrawGate(PageDevice& dc, int x, int y, int w, int h, bool or_gate) {
    DrawGateBox(dc, x, y, w, h);
    const uint32_t before = dc.SetBackground(dc.SystemColor(kColorBtnFace));
    const char* first = or_gate ? ">1" : "&";
    const char* second = or_gate ? "OR" : "AND";
    const int cx = dc.TextWidth(first), cy = dc.TextHeight();
    const int xm = x + w / 2 - cx / 2, ym = y + h / 2;
    const bool alone = h < 3 * cy;
    dc.DrawText(xm, alone ? ym - cy / 2 : ym - cy - (or_gate ? 2 : 0), first);
    if (!alone) dc.DrawText(x + w / 2 - dc.TextWidth(second) / 2, ym, second);
    if (or_gate) dc.DrawLine(xm, alone ? ym : ym - 5, xm + cx / 2, alone ? ym : ym - 5);
    else dc.DrawLine(x + w, ym, x + w + dc.PageWidth() / 30, ym);  // the output to the OR box
    dc.SetBackground(before);
}

void StatusReportPages::DrawOrGate(PageDevice& dc, int x, int y, int w, int h) { DrawGate(dc, x, y, w, h, true); }

void StatusReportPages::DrawAndGate(PageDevice& dc, int x, int y, int w, int h) { DrawGate(dc, x, y, w, h, false); }

}  // namespace korvex::analysis
