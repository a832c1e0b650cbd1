// Signal markers of a window: adding, freeing and drawing their notes.
#include <QFontMetrics>
#include <QStringList>
#include <algorithm>

#include "core/config/program_settings.h"
#include "signal_window/window/graphic.h"
#include "signal_window/marks/ui/marker_note_dlg.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

namespace {

// The note's lines, split at line feeds, each without the carriage
// return of a hard break. Lines are taken whole, however long.
QStringList note_lines(const std::string& text) {
    QStringList lines = QString::fromStdString(text).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
    return lines;
}

uint16_t clamp_u16(int v) { return uint16_t(std::clamp(v, 0, 65535)); }

}  // namespace

QFont CGraphic::NoteFont() const {
    if (m_printing) return program_font("MS Sans Serif", -int((int(core::g_address_font_size) - 3) * m_print_scale[2]), 150);
    return program_font("MS Sans Serif", (8 * logicalDpiY() + 36) / 72, 150);
}

int64_t CGraphic::ColumnTime(int set, int x) {
    if (GetCycleMode(set, false) != kCycleExact) {
        int64_t t = 0;
        FormatTime(set, x, &t, false, false, false);
        return t;
    }
    if (x < 0 || x >= kColumnCount) return 0;
    return int64_t((uint64_t(uint32_t(m_record_columns[size_t(x)])) << 32) | uint32_t(m_scan_columns[size_t(x)]));
}

int CGraphic::AddMarker(int set, int note_x, int note_y, int point_x, int point_y, const std::string& text) {
    core::OnlineSet* s = Set(set);
    if (!s) return 0;
    const int label_height = m_measurements.GetLabelHeight();
    core::SignalMarker m{};
    m.text = text;
    m.note_y = note_y - label_height + m_scroll_y;
    m.point_y = point_y - label_height + m_scroll_y;
    m.popup_open = 0;
    m.note_time = ColumnTime(set, note_x);
    m.point_time = ColumnTime(set, point_x);
    s->markers.push_back(std::move(m));
    return 1;
}

void CGraphic::FreeMarkers(int set) {
    if (core::OnlineSet* s = Set(set)) s->markers.clear();
}

void CGraphic::DrawMarkerNote(int set, CDC& dc, int n) {
    core::OnlineSet* s = Set(set);
    if (!s || n < 0 || size_t(n) >= s->markers.size()) return;
    core::SignalMarker& m = s->markers[size_t(n)];
    const QFont font = NoteFont();
    const QFontMetrics metrics(font);
    const GdiRect area = SignalArea();
    const int label_height = m_measurements.GetLabelHeight();
    const int x = note_column(TimeToX(m.note_time, set));
    int y = label_height + m.note_y - m_scroll_y;
    if (m_printing) y -= m_print_y_offset;
    if (m_exporting) y += 100;
    const int h = metrics.height();
    if (m_printing) y += h / 20;
    if (y < DrawingTop() || y > area.bottom) return;

    const QStringList lines = note_lines(m.text);
    int widest = 0;
    for (const QString& line : lines) widest = std::max(widest, metrics.horizontalAdvance(line));
    const int height = int(lines.size()) * h;
    m.drawn_width = clamp_u16(widest);
    m.drawn_height = clamp_u16(height);
    GdiRect box{x, y, x + widest, y + height};
    box.bottom = std::min(box.bottom, area.bottom);
    box.left = std::clamp(box.left, area.left, std::max(area.left, area.right));
    box.right = std::clamp(box.right, area.left, std::max(area.left, area.right));

    const QPoint point(note_column(TimeToX(m.point_time, set)),
                       label_height + m.point_y - m_scroll_y - (m_printing ? m_print_y_offset : 0));
    if (!m.popup_open) draw_note_arrow(dc, area, point, QPoint(x + widest / 2, y + height / 2), m_printing != 0, false);
    if (!box.Empty()) dc.FillRect(box.ToQRect(), rgb_of(ui::sys_colorref(ui::kColorWindow)));
    if (box.top >= area.bottom || box.left >= box.right) return;
    if (!m.popup_open)
        for (int i = 0; i < int(lines.size()); ++i)
            dc.TextOut(font, x, y - 1 + i * h, lines[i], box.ToQRect(), 0x000000, 0xFFFFFF);
    // Traces and grid lines show through the white box: on the screen only,
    // as paper and pictures have no canvas pixels of their own.
    if (m_printing || m_exporting || dc.IsPrinting()) return;
    const bool grid = s->grid != 0;
    CDC canvas(grid ? &m_grid_canvas : &m_trace_canvas);
    const QRect through(box.left, box.top, box.Width() + 1, box.Height() + 1);
    dc.AndFrom(canvas, through, QPoint(box.left, box.top + (grid ? 0 : m_scroll_y)));
}

int CGraphic::DrawMarkerNotes(int set, CDC& dc) {
    const core::OnlineSet* s = Set(set);
    if (!s) return 0;
    const int count = int(s->markers.size());
    for (int n = 0; n < count; ++n) DrawMarkerNote(set, dc, n);
    return count;
}

}  // namespace korvex::sigwin
