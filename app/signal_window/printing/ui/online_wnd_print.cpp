// Printing a signal window: the window lays itself out on paper, walks the
// file a page width at a time and, within a page, the rows in blocks that
// fit a sheet, then takes its screen state back whatever happens.
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "core/config/config_chunk.h"
#include "core/config/program_settings.h"
#include "core/triggers/pseudo_signals.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "signal_window/printing/print_page.h"
#include "signal_window/drawing/row_layout.h"

namespace korvex::sigwin {

namespace {

int16_t clamp16(double v) { return int16_t(std::clamp(v, double(INT16_MIN), double(INT16_MAX))); }

QString sheet_text(int sheet) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "Page %d", sheet);
    return QString::fromLatin1(buf);
}

}  // namespace

// Everything a job changes, as it was before.
struct COnlineWnd::PrintSaved {
    Area area;
    float time_scale = kDefaultZoom;
    int32_t next_column = 0;
    int64_t scroll_x = 0;
    int32_t scroll_y = 0;
    std::vector<SignalRow> rows;
    // Computed signals of the window: entry, top and bottom.
    struct Computed {
        int entry;
        int16_t top, bottom;
    };
    std::vector<Computed> computed;
    std::vector<core::SignalMarker> markers;
    // Where the frame's focus was in this window before it took no input.
    QPointer<QWidget> focus;
};

int COnlineWnd::Print(QPrinter* printer, const std::string& document, int first_page, int last_page) {
    CQPrinterTarget target(printer);
    return Print(target, document, first_page, last_page);
}

int COnlineWnd::PollPrintCancel() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!m_print_progress || !m_print_progress->CancelPressed()) return 0;
    delete m_print_progress.data();
    return 1;
}

int COnlineWnd::Print(CPrintTarget& target, const std::string& document, int first_page, int last_page) {
    Bind();
    const int set = m_window_index;
    core::OnlineSet* s = Set(set);
    QPaintDevice* device = target.Device();
    // A job keeps the events going, so the print command can come again
    // meanwhile: a second job would save the paper state as the screen's.
    if (!s || m_printing || !device || device->width() <= 0 || device->height() <= 0) return print_error_number(-31);
    // The page is laid out on the live record: it is this window's file's
    // from now until the job ends, whatever other windows paint meanwhile.
    ActivateFileSlot();
    s = Set(set);
    if (!s) return print_error_number(-31);
    m_printing = 1;

    m_print_progress = new CPrintProgressDlg(this);
    m_print_progress->show();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        m_print_progress->move(screen->geometry().center() - m_print_progress->rect().center());
    QPointer<COnlineWnd> self(this);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    if (!self) return print_error_number(-37);
    PrintSaved saved;
    // The job keeps the events going while the window is laid out on
    // paper: a click, drag, wheel or key meant for the screen would act on
    // the paper state, and the job's end would undo it. The window takes no
    // input until the job ends; the progress window stays usable. Disabled
    // content would hand the frame's focus, and with it the front, to
    // another window, so that the next command acted on another file: the
    // window holds the focus itself meanwhile.
    if (QWidget* content = widget()) {
        if (QWidget* focus = QWidget::window()->focusWidget(); focus && content->isAncestorOf(focus)) {
            saved.focus = focus;
            setFocus(Qt::OtherFocusReason);
        }
        content->setEnabled(false);
    }
    saved.area = m_signal_area;
    saved.time_scale = s->time_scale;
    saved.next_column = m_next_column;
    saved.scroll_x = m_scroll_x;
    saved.scroll_y = m_scroll_y;
    if (s->rows && s->row_count > 0) saved.rows.assign(s->rows, s->rows + s->row_count);
    saved.markers = s->markers;
    int64_t file_start = 0, file_end = 0;
    ReadoutSlot(&file_start, &file_end);
    const int64_t t_left = XToTime(set, m_signal_area.left);

    PrintGeometry g = print_geometry(device->width(), device->height(), saved.area.left, saved.area.right);
    m_scroll_y = 0;
    const int rows_height = core::g_print_adjust_height ? GetRowsBottom(set) - saved.area.top
                                                        : saved.area.bottom - saved.area.top;
    double v = print_vertical_scale(g.bottom, g.band, rows_height);
    m_print_bin_default = core::g_signal_bin_default * print_bin_factor(g.bottom);

    m_measurements.ArrangeLines();
    {
        // The labels' page rectangles come from their screen rows.
        QImage scratch(std::max<int>(s->placement_defaults[0], 1), std::max(saved.area.bottom + 2, 1),
                       QImage::Format_RGB32);
        CDC pane(&scratch);
        m_name_pane.Rebuild(pane, set, saved.area.bottom + 2, s->placement_defaults[0]);
    }
    if (rows_height > 0) v -= double(m_measurements.GetLabelHeight()) / rows_height;
    m_print_scale[0] = float(v);
    m_print_scale[1] = saved.area.left > 0 ? float(double(g.left) / saved.area.left) : 1.0f;
    const int screen_dpi = logicalDpiY() > 0 ? logicalDpiY() : 96;
    m_print_scale[2] = float(double(device->logicalDpiY()) / screen_dpi);
    // The traces end short of the value column; the time scale below
    // follows the narrower area, so a page still covers its time range.
    g = print_geometry_with_values(g, device->width(), PrintValueWidth(set));
    for (int n = 0; n < m_measurements.GetCount(); ++n)
        if (CTimeMeasurement* bar = m_measurements.GetAt(n)) bar->m_selected = 0;
    m_signal_area = {g.left, saved.area.top, g.right, g.bottom};

    // Rows, computed rows and markers on the page.
    const double sheet_height = 0.97 * (m_signal_area.bottom - m_signal_area.top);
    std::vector<RowExtent> spans;
    for (int i = 0; s->rows && i < s->row_count; ++i) {
        SignalRow& row = s->rows[i];
        row.high_y = clamp16(v * row.high_y + g.band);
        row.low_y = clamp16(v * row.low_y + g.band);
        if (row.low_y - row.high_y > sheet_height) row.low_y = clamp16(row.high_y + sheet_height);
        if (!(row.type & kRowTypeBit)) row.height = int16_t(row.low_y - row.high_y);
        set_row_value_range(row);
        spans.push_back({row.high_y, row.low_y});
    }
    const int k = per_set_index(*s, set);
    if (core::CPseudoSignalTable* table = core::g_computed_signals; table && k >= 0) {
        for (int n = 0; n < table->Count(); ++n) {
            AddressRecord* rec = table->IsInWindow(n, set) ? table->GetTypeFlags(n) : nullptr;
            if (!rec) continue;
            saved.computed.push_back({n, rec->row_top[k], rec->row_bottom[k]});
            rec->row_top[k] = clamp16(v * rec->row_top[k] + g.band);
            rec->row_bottom[k] = clamp16(v * rec->row_bottom[k] + g.band);
        }
    }
    for (core::SignalMarker& m : s->markers) {
        m.note_y = int32_t(v * m.note_y + g.band);
        m.point_y = int32_t(v * m.point_y + g.band);
    }

    // The paper time scale and where the pages start.
    const double ppm = pixels_per_mm(device->width(), device->widthMM());
    const bool marked = m_marked_start != 0 && m_marked_end != 0;
    const double z = print_time_scale(saved.time_scale, g.page_width, saved.area.right - saved.area.left,
                                      marked ? m_marked_end - m_marked_start : 0, ppm);
    s->time_scale = float(z);
    if (marked) {
        m_scroll_x = int64_t(double(std::min(m_marked_start, m_marked_end) - m_time_origin) * z);
        first_page = last_page = 1;
    } else if (first_page > 0) {
        m_scroll_x = int64_t(g.page_width) * (first_page - 1);
    } else {
        m_scroll_x = int64_t(double(t_left - m_time_origin) * z);
        first_page = last_page = 1;
    }

    const std::string file = m_file_slot >= 0 ? core::signal_slot_file_name(m_file_slot) : std::string();
    if (!file.empty()) {
        const QString name = QString::fromStdString(path_file_part(file));
        m_print_progress->setWindowTitle(name);
        m_print_progress->SetText(CPrintProgressDlg::kFile, name);
    }
    m_print_progress->SetText(CPrintProgressDlg::kDocument, QString::fromStdString(document));
    m_print_progress->SetText(CPrintProgressDlg::kSheet, sheet_text(1));

    if (target.StartDoc(document) <= 0) return EndPrintWithError(-31, target, saved);
    int sheet = 1;
    const std::vector<RowBlock> blocks = print_row_blocks(spans, m_signal_area.bottom, g.band);
    for (int page = first_page; page <= last_page; ++page) {
        for (const RowBlock& b : blocks) {
            if (PollPrintCancel()) {
                if (!self) return -37;
                target.AbortDoc();
                return EndPrintWithError(-37, target, saved);
            }
            if (!self) return -37;
            if (m_print_progress) m_print_progress->SetText(CPrintProgressDlg::kSheet, sheet_text(sheet));
            ++sheet;
            if (target.StartPage() <= 0) return EndPrintWithError(-32, target, saved);
            m_first_row = b.first;
            m_rows_per_page = b.count;
            m_print_y_offset = b.y_offset;
            for (int i = b.first; i < b.first + b.count; ++i) {
                s->rows[i].high_y = clamp16(spans[size_t(i)].top - b.y_offset);
                s->rows[i].low_y = clamp16(spans[size_t(i)].bottom - b.y_offset);
            }
            CDC dc(target.Painter());
            PrintSheet(dc, set, g.pen_width);
            for (int i = b.first; i < b.first + b.count; ++i) {
                s->rows[i].high_y = int16_t(spans[size_t(i)].top);
                s->rows[i].low_y = int16_t(spans[size_t(i)].bottom);
            }
            if (const int r = target.EndPage(); r <= 0) return EndPrintWithError(r, target, saved);
        }
        m_scroll_x = int64_t(g.page_width) * page;
    }
    if (const int r = target.EndDoc(); r <= 0) return EndPrintWithError(r, target, saved);
    RestoreAfterPrint(saved);
    CDC bar(&Bar()->m_image);
    DrawTimeAxis(bar, set);
    Bar()->update();
    return 0;
}

void COnlineWnd::PrintSheet(CDC& dc, int set, int pen_width) {
    QPainter* p = dc.Painter();
    if (!p || !p->isActive()) return;
    const core::OnlineSet* s = Set(set);
    m_next_column = m_signal_area.left;
    PrintHeader(set, dc);
    PrintSignalNames(set, dc);
    DrawMarkerNotes(set, dc);
    if (s && s->grid) DrawPrintGrid(dc, set);
    m_next_column = m_signal_area.left;
    // A sheet's traces start afresh: the last points held are the screen's
    // or another sheet's, at their heights.
    ForgetLastPoints();
    const QPen previous = p->pen();
    p->setPen(QPen(Qt::black, pen_width, Qt::SolidLine));
    DrawRange(&dc, 0, m_signal_area.right - m_signal_area.left, 0, -1, -1);
    m_measurements.DrawAll(dc, SignalArea(), false);
    PrintSignalValues(set, dc);
    PrintAxes(set, dc);
    DrawCursorLine(dc, set);
    p->setPen(previous);
}

int COnlineWnd::EndPrintWithError(int code, CPrintTarget&, PrintSaved& saved) {
    const int number = print_error_number(code);
    RestoreAfterPrint(saved);
    return number;
}

void COnlineWnd::RestoreAfterPrint(PrintSaved& saved) {
    const int set = m_window_index;
    core::OnlineSet* s = Set(set);
    m_signal_area = saved.area;
    m_next_column = saved.next_column;
    m_scroll_x = saved.scroll_x;
    m_scroll_y = saved.scroll_y;
    m_print_bin_default = 0;
    m_first_row = 0;
    m_rows_per_page = 0;
    m_print_y_offset = 0;
    m_measurements.ArrangeLines();
    m_print_scale[0] = m_print_scale[1] = m_print_scale[2] = 1.0f;
    if (s) {
        s->time_scale = saved.time_scale;
        const int k = per_set_index(*s, set);
        if (core::CPseudoSignalTable* table = core::g_computed_signals; table && k >= 0)
            for (const PrintSaved::Computed& c : saved.computed)
                if (AddressRecord* rec = c.entry < table->Count() ? table->GetTypeFlags(c.entry) : nullptr) {
                    rec->row_top[k] = c.top;
                    rec->row_bottom[k] = c.bottom;
                }
        if (s->rows && size_t(s->row_count) == saved.rows.size()) std::copy(saved.rows.begin(), saved.rows.end(), s->rows);
        s->markers = std::move(saved.markers);
        LayoutRows(set);
        CDC front(&Front());
        m_name_pane.Rebuild(front, set, m_signal_area.bottom + 2, s->placement_defaults[0]);
    }
    m_printing = 0;
    if (widget()) widget()->setEnabled(true);
    if (saved.focus) saved.focus->setFocus(Qt::OtherFocusReason);
    delete m_print_progress.data();
    signal_window_registry().ShowDueLayouts();
}

}  // namespace korvex::sigwin
