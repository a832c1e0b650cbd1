// The parts of a printed page and an exported picture that the screen has
// not: the header with frame, title, logo and file information, the name
// and value columns, and the axes in millimetres.
#include <QPaintDevice>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/signal_files/file_services.h"
#include "core/triggers/pseudo_signals.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "signal_window/window/graphic.h"
#include "signal_window/panes/pane_text.h"
#include "signal_window/printing/print_page.h"
#include "signal_window/drawing/row_layout.h"
#include "ui/pictures/pictures.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace korvex::sigwin {

namespace {

constexpr uint32_t kStrFileName = 72;
constexpr uint32_t kStrProject = 73;
constexpr uint32_t kStrPrintTimeBase = 75;
constexpr uint32_t kStrComment = 31;
constexpr int kLogoResource = 300;
const QRect kAnywhere(-100000, -100000, 200000, 200000);

using ui::resource_string;

QFont courier(double height) { return program_font("Courier New", -std::max(int(height), 1), 400); }

QFont arial(int height, int weight) {
    QFont f = program_font("Arial", height, weight);
    f.setItalic(true);
    return f;
}

int text_width(const QFont& font, const QString& text) { return text_extent(font, text).width; }
int text_height(const QFont& font) { return std::max(text_extent(font, QStringLiteral("X")).height, 1); }

void text(CDC& dc, const QFont& font, int x, int y, const std::string& s, uint32_t colour = 0) {
    dc.TextOut(font, x, y, QString::fromStdString(s), kAnywhere, colour, -1);
}

void line(QPainter* p, int x1, int y1, int x2, int y2) { p->drawLine(x1, y1, x2, y2); }

uint32_t row_colour(const core::OnlineSet& s, int set, const AddressRecord* r) {
    const int k = per_set_index(s, set);
    return r && k >= 0 ? uint32_t(r->colours[k]) : 0;
}

}  // namespace

int CGraphic::BinDefault() const {
    return m_print_bin_default > 0 ? m_print_bin_default : core::g_signal_bin_default;
}

int CGraphic::PageUnit() const { return m_exporting ? 1 : std::max(m_signal_area.right / 1000, 1); }

int CGraphic::PageY(int pane_y) const {
    const double y = m_measurements.GetLabelHeight() + double(pane_y + m_scroll_y) * m_print_scale[0] +
                     DrawingTop() - m_print_y_offset;
    return int(y);
}

std::vector<SignalNameLabel*> CGraphic::PageLabels(int set) const {
    std::vector<SignalNameLabel*> labels;
    const core::OnlineSet* s = Set(set);
    if (!s) return labels;
    const int first = m_printing ? m_first_row : 0;
    const int end = m_printing ? m_first_row + m_rows_per_page : s->row_count;
    int row = 0;
    for (int i = 0; i < m_name_pane.LabelCount(); ++i) {
        SignalNameLabel* label = m_name_pane.GetLabel(i);
        const bool computed = label->IsComputed();
        if (row >= end) break;
        if (row >= first) labels.push_back(label);
        if (!computed) ++row;
    }
    return labels;
}

void CGraphic::PrintHeader(int set, CDC& dc) {
    QPainter* p = dc.Painter();
    if (!p || !p->device()) return;
    const QPaintDevice& device = *p->device();
    const int L = m_signal_area.left, R = m_signal_area.right, B = m_signal_area.bottom;
    const int Wp = device.width() - 1, Hp = device.height() - 1;
    const int X = m_exporting ? 11 : R / 80;
    p->save();
    p->setPen(QPen(Qt::black, 0));
    line(p, 0, 0, Wp, 0);
    line(p, Wp, 0, Wp, Hp);
    line(p, Wp, Hp, 0, Hp);
    line(p, 0, Hp, 0, 0);

    // The title centred between 0 and R, ending in a small "pro" and a large "5".
    const int dpi = device.logicalDpiY() > 0 ? device.logicalDpiY() : 96;
    const QFont bold = arial(dpi * 11 / 72, 700), thin = arial(dpi * 10 / 72, 400);
    const std::string title = resource_string(ui::res::kStrProgramTitle) + " 5";
    const int F = text_width(bold, QString::fromStdString(title));
    const int x0 = (F + R) / 2, y0 = B / 150, title_height = text_height(bold);
    const QString head = QString::fromStdString(title).chopped(std::min<qsizetype>(5, qsizetype(title.size())));
    dc.TextOut(bold, x0 - F, y0, head, kAnywhere, 0, -1);
    text(dc, thin, x0 - text_width(bold, QStringLiteral("pro 5")), y0 + title_height / 10, "pro ");
    text(dc, bold, x0 - text_width(bold, QStringLiteral("5 ")), y0, "5 ");

    const int y1 = y0 + title_height + B / 200;
    const QPixmap logo = ui::picture_bitmap(kLogoResource);
    if (!logo.isNull()) p->drawPixmap(QRect(Wp - B / 120 - 2 * y1 - 4, B / 120 + 4, 2 * y1, 2 * y1), logo);
    line(p, 0, y1, Wp - (B / 120) * 4 - 2 * y1, y1);

    // File, project, period, time base and comment.
    const QFont info = courier(X * 9 / 11);
    const int ix = m_exporting ? L - 20 : int(0.7 * L);
    const int y2 = y1 + B / 150;
    const std::string file = m_file_slot >= 0 ? core::signal_slot_file_name(m_file_slot) : std::string();
    if (!file.empty()) text(dc, info, ix, y2, resource_string(kStrFileName) + "   " + ": " + path_file_part(file));
    if (core::g_project_open)
        text(dc, info, R * 5 / 9, y2, resource_string(kStrProject) + ": " + path_file_part(core::g_project_file));
    const int y3 = y2 + X + B / 170;
    const uint8_t mode = GetCycleMode(set, false);
    int64_t start = 0, end = 0;
    core::SignalFileDate date{};
    if ((mode == kTimeStamped || mode == kPlcStamps) && m_file_slot >= 0 &&
        core::signal_slot_time_range(m_file_slot, &start, &end, &date)) {
        m_time_origin = start;
        m_start_date = date;
        const std::string period = core::g_language == 0 ? "Aufzeichnung: " : "Recording   : ";
        text(dc, info, ix, y3,
             period + time_text_one_line(FormatTime(set, 0, &start, true, false, true)) + " - " +
                 time_text_one_line(FormatTime(set, 0, &end, true, false, true)));
    }
    const core::OnlineSet* s = Set(set);
    const double ppm = pixels_per_mm(device.width(), device.widthMM());
    const int64_t m = ms_per_mm(ppm, s ? s->time_scale : kDefaultZoom);
    text(dc, info, R * 5 / 9, y3,
         resource_string(kStrPrintTimeBase) + ": " + print_time_base(m, mode, resource_string(ui::res::kStrCycles)));

    int y = y3 + B / 170 + X;
    std::string comment;
    if (!file.empty() && core::signal_file_read_comment(file, comment) == 1) {
        bool first = true;
        for (const std::string& l : page_comment_lines(comment)) {
            text(dc, info, ix, y, first ? resource_string(kStrComment) + "   " + ": " + l : "              " + l);
            first = false;
            y += X;
        }
    }
    if (m_printing) line(p, 0, y + B / 200, Wp, y + B / 200);
    p->restore();
}

void CGraphic::PrintSignalNames(int set, CDC& dc) {
    const core::OnlineSet* s = Set(set);
    if (!s || !dc.Painter()) return;
    const int L = m_signal_area.left, R = m_signal_area.right;
    const int tx = m_printing ? R / 200 : 0;
    const int size = address_font_size();
    const double f = m_print_scale[2];
    const QFont normal = courier(size * f), second = courier((size - 3) * f);
    const int th = text_height(normal);
    for (SignalNameLabel* label : PageLabels(set)) {
        const QRect r(QPoint(0, PageY(label->m_rect.top)), QPoint(int(0.97 * L) - 1, PageY(label->m_rect.bottom) - 1));
        if (r.height() <= 0) continue;
        const uint32_t colour = row_colour(*s, set, label->m_signal);
        const QString whole = label->m_text;
        const qsizetype split = whole.indexOf(QLatin1Char('\n'));
        const bool two = split >= 0;
        const QString first = two ? whole.left(split) : whole, rest = two ? whole.mid(split + 1) : QString();
        int base = (r.top() + r.bottom()) / 2 - int(1.2 * th);
        if (label->m_signal) {
            for (int i = 0; s->rows && i < s->row_count; ++i) {
                const SignalRow& row = s->rows[i];
                if (row.record == label->m_signal && (row.type & kRowTypeBit)) {
                    base = m_measurements.GetLabelHeight() + row.high_y;
                    break;
                }
            }
        }
        base = std::max(base, r.top());
        const int h = r.height();
        if (h < 0.7 * th || (two && h < 1.3 * th)) {
            const int small = std::min({int(1.4 * h), R / 100, int(size * f)});
            const QFont font = courier(small);
            const QString t = two ? first + QStringLiteral(" (") + rest + QStringLiteral(")") : first;
            const int y = r.top() + (h - text_height(font)) / 2;
            dc.TextOut(font, tx, y, t, r, colour, -1);
            continue;
        }
        dc.TextOut(normal, tx, base, first, r, colour, -1);
        if (two) dc.TextOut(second, tx, base + int(0.9 * th), rest, r, colour, -1);
        const QString unit = label->m_signal ? field_text(label->m_signal->unit) : QString();
        if (!unit.isEmpty() && base + (two ? 2.2 : 1.5) * th < r.bottom())
            dc.TextOut(normal, tx + 6, base + int((two ? 1.6 : 0.9) * th), unit, r, colour, -1);
    }
}

int CGraphic::PrintValueWidth(int set) {
    const core::OnlineSet* s = Set(set);
    if (!s || GetCycleMode(set, false) == kCycleExact) return 0;
    const QFont font = courier(address_font_size() * m_print_scale[2]);
    const bool found = m_file_slot >= 0 && ReplayTo(set, m_cursor_time);
    int widest = 0;
    for (int i = 0; i < m_name_pane.LabelCount(); ++i) {
        SignalNameLabel* label = m_name_pane.GetLabel(i);
        AddressRecord* signal = label->m_signal;
        if (!signal || !signal->driver || !signal->driver->hmodule || (!found && !label->IsComputed())) continue;
        widest = std::max(widest, text_width(font, signal_value_text(signal, core::NumberFor::file).section(QLatin1Char('\n'), 0, 0)));
    }
    return widest;
}

void CGraphic::PrintSignalValues(int set, CDC& dc) {
    const core::OnlineSet* s = Set(set);
    if (!s || !dc.Painter() || !dc.Painter()->device() || GetCycleMode(set, false) == kCycleExact) return;
    const int R = m_signal_area.right;
    const int size = int(address_font_size() * m_print_scale[2]);
    const QFont font = courier(size);
    const int xr = m_exporting ? R + 45 : dc.Painter()->device()->width() - R / 200;
    const bool found = m_file_slot >= 0 && ReplayTo(set, m_cursor_time);
    for (SignalNameLabel* label : PageLabels(set)) {
        AddressRecord* signal = label->m_signal;
        if (!signal || !signal->driver || !signal->driver->hmodule) continue;
        const bool computed = label->IsComputed();
        if (!found && !computed) continue;
        const QString value = signal_value_text(signal, core::NumberFor::file);
        if (value.isEmpty()) continue;
        const QString first = value.section(QLatin1Char('\n'), 0, 0);
        const int top = PageY(label->m_rect.top), bottom = PageY(label->m_rect.bottom);
        // Paper rows can be lower than the value font: a text taller than
        // its row would stand over its neighbours' values.
        QFont fitted = font;
        TextExtent e = text_extent(fitted, first);
        for (int h = size; e.height > bottom - top && h > 1;) {
            h = std::max(1, std::min(h - 1, h * (bottom - top) / std::max(e.height, 1)));
            fitted = courier(h);
            e = text_extent(fitted, first);
        }
        dc.TextOut(fitted, xr - e.width, (top + bottom - e.height) / 2, first, kAnywhere, row_colour(*s, set, signal), -1);
    }
}

void CGraphic::PrintAxes(int set, CDC& dc) {
    QPainter* p = dc.Painter();
    const core::OnlineSet* s = Set(set);
    if (!p || !p->device() || !s) return;
    const QPaintDevice& device = *p->device();
    const int L = m_signal_area.left, R = m_signal_area.right, B = m_signal_area.bottom;
    const int u = PageUnit(), T = DrawingTop(), label_height = m_measurements.GetLabelHeight();
    p->save();
    p->setPen(QPen(Qt::black, u, Qt::SolidLine, Qt::FlatCap));
    line(p, L, T, L, B);

    // Level brackets of bit rows, value scales of register rows.
    const QFont tick_font = courier((address_font_size() - 4) * m_print_scale[2]);
    for (SignalNameLabel* label : PageLabels(set)) {
        const AddressRecord* signal = label->m_signal;
        const uint32_t colour = row_colour(*s, set, signal);
        const SignalRow* row = nullptr;
        for (int i = 0; s->rows && i < s->row_count && signal; ++i)
            if (s->rows[i].record == signal) row = &s->rows[i];
        if (row && (row->type & kRowTypeBit)) {
            const int hy = label_height + row->high_y, ly = label_height + row->low_y;
            line(p, L - u, hy, L - u, ly);
            line(p, L - 1 - 3 * u, hy, L - 1, hy);
            line(p, L - 1 - 3 * u, ly, L - 1, ly);
            continue;
        }
        const CRowScale& scale = label->m_row_scale;
        const GdiRect sr = scale.GetRect();
        const int xl = int((sr.left + 5) * m_print_scale[1]), xr = int((sr.right + 5) * m_print_scale[1]);
        const int top = PageY(sr.top), bottom = PageY(sr.bottom);
        line(p, xr - u, top, xr - u, bottom);
        const int ticks = std::min(scale.m_tick_count, CRowScale::kMaxTicks);
        std::vector<QString> texts;
        for (int t = 0; t < ticks; ++t)
            texts.push_back(QString::fromStdString(scale.FormatTick(scale.m_tick_values[size_t(t)], scale.m_tick_digit, core::NumberFor::file)));
        const int room = xr - 4 * u - xl;
        const bool vertical =
            ticks > 0 && (text_width(tick_font, texts.front()) > room || text_width(tick_font, texts.back()) > room);
        for (int t = 0; t < ticks; ++t) {
            const int y = PageY(scale.m_tick_y[size_t(t)] - label_height);
            line(p, xr - 3 * u, y, xr, y);
            const TextExtent e = text_extent(tick_font, texts[size_t(t)]);
            if (vertical) {
                const int y_text = std::clamp(y + e.width / 2, std::min(top + e.width, bottom), bottom);
                dc.RotatedTextOut(tick_font, xr - 4 * u - e.height, y_text, texts[size_t(t)], colour, -1);
            } else {
                const int y_text = std::clamp(y - e.height / 2, top, std::max(bottom - e.height, top));
                dc.TextOut(tick_font, xr - 4 * u - e.width, y_text, texts[size_t(t)], kAnywhere, colour, -1);
            }
        }
    }

    // The time axis: a tick per millimetre, a label every 20 mm.
    line(p, L, B + 7 * u, R, B + 7 * u);
    const QFont label_font = courier(m_exporting ? 8 : R / 135);
    const double ppm = pixels_per_mm(device.width(), device.widthMM());
    const int64_t m = ms_per_mm(ppm, s->time_scale);
    const uint8_t mode = GetCycleMode(set, false);
    const int cut = axis_label_cut(m);
    const QString templ = QStringLiteral("hh:mm:ss,ttt").chopped(cut == 7 ? 4 : cut);
    const bool timed = mode == kTimeStamped || mode == kPlcStamps;
    const int label_y = timed ? B + 12 * u + text_width(label_font, templ) : int(1.1235955 * B);
    const std::string cycle = resource_string(ui::res::kStrCycle);
    int n = 0;
    for (int x = L; x <= R && ppm > 0; ++x) {
        if (x - L < n * ppm) continue;
        if (n % 10 == 0)
            line(p, x, B + 4 * u, x, B + 10 * u);
        else if (n % 5 == 0)
            line(p, x, B + 5 * u, x, B + 9 * u);
        else
            line(p, x, B + 6 * u, x, B + 8 * u);
        if (n % 20 == 0) {
            int64_t t = 0;
            std::string label;
            if (mode == kCycleExact) {
                const int scan = x >= 0 && x < kColumnCount ? m_scan_columns[size_t(x)] : 0;
                char buf[200];
                std::snprintf(buf, sizeof buf, "%3d. %s", scan, cycle.c_str());
                if (scan != 0) label = buf;
            } else if (mode == kPlcNoStamps) {
                FormatTime(set, x, &t, false, false, false);
                char buf[200];
                std::snprintf(buf, sizeof buf, "%5ld. %s", long((t - m_time_origin) / 100), cycle.c_str());
                label = buf;
            } else {
                label = FormatTime(set, x, &t, false, false, false);
                label = label.substr(0, label.size() - std::min<size_t>(size_t(cut), label.size()));
                if (cut == 7) label += ":00";
            }
            if (!label.empty())
                dc.RotatedTextOut(label_font, x - 4 * u, label_y, QString::fromStdString(label), 0, -1);
        }
        ++n;
    }

    // The date band under the labels of clock-time windows.
    if (timed && IsAbsoluteTime()) {
        const int band_y = label_y + 8 * u;
        const int band_text_height = text_height(label_font);
        int segment = L, last_day = -1;
        std::string last_date;
        const auto close_day = [&](int x) {
            const QString d = QString::fromStdString(last_date);
            const int w = text_width(label_font, d);
            if (last_date.empty() || w > x - segment) return;
            const int tx = segment + (x - segment - w) / 2;
            dc.TextOut(label_font, tx, band_y - band_text_height / 2, d, kAnywhere, 0, -1);
            line(p, segment, band_y, tx, band_y);
            line(p, tx + w, band_y, x, band_y);
            segment = x + 2 * u;
        };
        for (int x = L; x < R; ++x) {
            int64_t t = 0;
            const std::string dt = FormatTime(set, x, &t, true, false, false);
            const int day = std::atoi(dt.substr(0, 10).c_str());
            if (day == last_day) continue;
            line(p, x, label_y + 7 * u, x, label_y + 9 * u);
            if (x > L) line(p, x + 2 * u, label_y + 7 * u, x + 2 * u, label_y + 9 * u);
            close_day(x);
            last_day = day;
            last_date = dt.substr(0, 10);
        }
        line(p, R, label_y + 7 * u, R, label_y + 9 * u);
        close_day(R);
    }

    if (timed)
        dc.RotatedTextOut(label_font, L - 15 * u, label_y, templ, 0, -1);
    else
        text(dc, label_font, L - 15 * u, m_exporting ? B + 80 : int(1.1235955 * B), resource_string(ui::res::kStrCycles));
    p->restore();
}

}  // namespace korvex::sigwin
