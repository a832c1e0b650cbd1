// The time-axis bar of a signal window (layout and ruler) and the repaint
// of a rectangle of the signal area with its overlays.
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <algorithm>
#include <cstdio>

#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/consumer/packet_consumer.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "signal_window/window/graphic.h"
#include "signal_window/panes/header_bar.h"
#include "signal_window/panes/time_axis.h"
#include "ui/resources/resource_source.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

namespace {

constexpr int64_t kTwelveHours = 432000000;

QRgb face() { return rgb_of(ui::sys_colorref(ui::kColorBtnFace)); }

// Width a cursor field needs to show a whole time in its font: the text,
// the frame and the margins the field keeps inside it.
int cursor_text_width(const QLineEdit* field) {
    QStyleOptionFrame opt;
    opt.initFrom(field);
    opt.rect = QRect(0, 0, 100, 18);
    opt.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, field) : 0;
    const int frame = opt.rect.width() - field->style()->subElementRect(QStyle::SE_LineEditContents, &opt, field).width();
    const QMargins margins = field->textMargins();
    constexpr int kInnerMargins = 2 * 2 + 1;  // the field's own margins and its cursor
    return QFontMetrics(field->font()).horizontalAdvance(QStringLiteral("00:00:00,000")) + frame + margins.left() +
           margins.right() + kInnerMargins;
}

}  // namespace

void CGraphic::LayoutHeaderBar(int set) {
    core::OnlineSet* s = Set(set);
    HeaderBarInput in;
    in.width = m_client->width();
    in.stored = StoredShown();
    in.two_files = m_two_files != 0;
    in.cycle_mode = GetCycleMode(set, false);
    in.slot = m_file_slot;
    in.second_slot = m_second_slot;
    if (auto* field = qobject_cast<QLineEdit*>(m_bar->Control(CTimeAxisBar::kCursorText)))
        in.cursor_text_width = cursor_text_width(field);
    if (in.stored && in.two_files) {
        in.slot_name = core::signal_slot_file_name(m_file_slot);
        in.second_name = core::signal_slot_file_name(m_second_slot);
    }
    const HeaderBarLayout out = layout_header_bar(in);
    const int H = out.height;
    m_bar->setFixedHeight(H);
    m_bar->setGeometry(0, m_client->height() - H, in.width, H);
    if (m_bar->m_image.size() != QSize(std::max(in.width, 1), H)) {
        m_bar->m_image = QImage(std::max(in.width, 1), H, QImage::Format_RGB32);
        m_bar->m_image.fill(face());
    }
    CDC dc(&m_bar->m_image);
    if (in.stored && in.two_files)
        dc.FillRect(QRect(m_signal_area.left - 2, 0, m_signal_area.right - m_signal_area.left + 4, 35), face());
    if (!in.stored) dc.FillRect(QRect(m_signal_area.left, 0, m_signal_area.right - m_signal_area.left, 43), face());
    for (const auto& [id, rect] : out.place)
        if (QWidget* w = m_bar->Control(id)) w->setGeometry(rect);
    for (const auto& [id, on] : out.visible)
        if (QWidget* w = m_bar->Control(id)) w->setVisible(on);
    for (const auto& [id, on] : out.enabled)
        if (QWidget* w = m_bar->Control(id)) w->setEnabled(on);
    if (auto* edit = qobject_cast<QLineEdit*>(m_bar->Control(CTimeAxisBar::kCursorText)))
        edit->setReadOnly(!out.editable_1050);
    for (const auto& [id, string] : out.caption)
        m_bar->SetText(id, ui::ResourceSource::instance().String(string));
    // The captions at the bar's left have places sized for the German texts;
    // a longer one in another language widens its place to the right.
    for (const int id : {CTimeAxisBar::kTimeBaseCaption, CTimeAxisBar::kOffsetCaption})
        if (auto* label = qobject_cast<QLabel*>(m_bar->Control(id))) {
            const int frame = label->width() - label->contentsRect().width() + 2 * label->margin();
            const int needed = label->fontMetrics().size(Qt::TextShowMnemonic, label->text()).width() + frame;
            if (needed > label->width()) label->resize(needed, label->height());
        }
    if (out.clear_scale) {
        m_bar->SetText(CTimeAxisBar::kScaleValue, {});
        m_bar->SetText(CTimeAxisBar::kScaleUnit, {});
    }
    if (in.stored && in.two_files) {
        m_bar->SetText(1054, out.name_1054);
        m_bar->SetText(1055, out.name_1055);
    }
    if (in.stored && s) {
        ++m_axis_countdown;
        // The ruler and labels of an earlier area (a sash moved since) go
        // over the whole width, not only under the new area.
        dc.FillRect(QRect(0, 0, in.width, 33), face());
        DrawTimeAxis(dc, set);
    }
    m_bar->update();
}

void CGraphic::DrawTimeAxis(CDC& dc, int set) {
    core::OnlineSet* s = Set(set);
    if (!s || s->time_scale == 0 || m_printing) return;
    const int L = m_signal_area.left, R = m_signal_area.right;
    if (StoredShown()) {
        const QFont font = program_font("Arial", -10, 100);
        const QFontMetrics metrics(font);
        int64_t start = 0, end = 0;
        core::SignalFileDate date{};
        if (core::signal_slot_time_range(m_file_slot, &start, &end, &date)) {
            m_time_origin = start;
            m_start_date = date;
        }
        const QRect strip(0, 0, R, 20);
        const uint32_t text_colour = ui::sys_colorref(ui::kColorBtnText);
        const uint32_t face_ref = ui::sys_colorref(ui::kColorBtnFace);
        const uint8_t mode = GetCycleMode(set, false);
        if (mode == kCycleExact) {
            dc.FillRect(strip, face());
            DrawCycleRuler(dc, set, font);
        } else if (mode == kPlcNoStamps) {
            dc.FillRect(strip, face());
            DrawResyncRuler(dc, set, font);
        } else {
            dc.FillRect(QRect(L, 0, R - L, 20), face());
            RulerInput in;
            in.left = L;
            in.right = R;
            in.scale = s->time_scale;
            in.t0 = XToTime(set, L);
            in.with_date = IsAbsoluteTime() && end - start > kTwelveHours;
            in.to_x = [&](int64_t t) { return TimeToX(t, set); };
            in.format = [&](int64_t t) { return FormatTime(set, 0, &t, in.with_date, false, true, core::NumberFor::person); };
            in.text_width = [&](const std::string& t) { return metrics.horizontalAdvance(QString::fromStdString(t)); };
            const TimeRuler ruler = build_time_ruler(in);
            m_grid_lines.fill(0);
            for (size_t i = 0; i < ruler.grid.size(); ++i) m_grid_lines[i] = ruler.grid[i];
            for (const RulerTick& t : ruler.ticks) dc.ColourLine(t.x, t.major ? 5 : 7, t.x, 9, text_colour);
            for (const RulerLabel& l : ruler.labels)
                dc.TextOut(font, l.x, l.y, QString::fromStdString(l.text), QRect(L, 0, R - L + 1, dc.Image()->height()),
                           text_colour, int64_t(face_ref));
        }
    }
    dc.ColourLine(L - 2, 0, R, 0, ui::sys_colorref(ui::kColor3dLight));
    dc.ColourLine(L - 3, 1, R + 1, 1, ui::sys_colorref(ui::kColorWindow));
    dc.SetPixel(L - 2, 0, rgb_of(ui::sys_colorref(ui::kColorBtnShadow)));
}

void CGraphic::RepaintRect(CDC& dc, int set, int left, int top, int right, int bottom) {
    m_repainting = 1;
    const GdiRect area = SignalArea();
    GdiRect r{left, top, right, bottom};
    r = r.Empty() ? area : r.Intersected(area);
    const int label_height = m_measurements.GetLabelHeight();
    // The bars' arrows and labels in the band are drawn anew over its white.
    const int band_top = r.top;
    if (!r.Empty() && r.top < label_height) {
        dc.FillWhite(QRect(r.left, r.top, r.Width() + 1, label_height - r.top));
        r.top = label_height;
        r.bottom = std::max(r.bottom, label_height + 1);
    }
    core::OnlineSet* s = Set(set);
    if (!r.Empty() && s) {
        const QRect q(r.left, r.top, r.Width() + 1, r.Height() + 1);
        CDC trace(&m_trace_canvas), grid(&m_grid_canvas), third(&m_third_canvas);
        const QPoint from(r.left, r.top + m_scroll_y);
        if (s->grid) {
            DrawGridOverlay(trace, set, 0, 0, r.left, r.top, r.right, r.bottom);
            if (m_two_files) grid.AndFrom(third, q, from);
            dc.CopyFrom(grid, q, q.topLeft());
        } else if (m_two_files) {
            grid.CopyFrom(trace, q, from);
            grid.AndFrom(third, q, from);
            dc.CopyFrom(grid, q, q.topLeft());
        } else {
            dc.CopyFrom(trace, q, from);
        }
        DrawOverlays(dc, set, GdiRect{r.left, std::min(band_top, r.top), r.right, r.bottom});
    }
    m_repainting = 0;
}

void CGraphic::DrawOverlays(CDC& dc, int set, const GdiRect& r) {
    core::OnlineSet* s = Set(set);
    if (!s) return;
    const int label_height = m_measurements.GetLabelHeight();
    const QFontMetrics note_metrics(NoteFont());
    for (size_t n = 0; n < s->markers.size(); ++n) {
        const core::SignalMarker& m = s->markers[n];
        const int nx = TimeToX(m.note_time, set), px = TimeToX(m.point_time, set);
        const int ny = label_height + m.note_y - m_scroll_y, py = label_height + m.point_y - m_scroll_y;
        const int h = std::max<int>(m.drawn_height, note_metrics.height());
        const GdiRect box{std::min(nx, px) - 3, std::min(ny, py) - 3, std::max(nx + int(m.drawn_width), px) + 3,
                          std::max(ny + h, py) + 3};
        if (!box.Intersected(r).Empty()) DrawMarkerNote(set, dc, int(n));
    }
    const float zoom = s->time_scale;
    const int margin = zoom < 0.000005f ? 20 : zoom < 0.00005f ? 10 : 0;
    for (int n = 0; n < m_measurements.GetCount();) {
        CTimeMeasurement* bar = m_measurements.GetAt(n);
        if (!bar) break;
        bar->UpdatePixels();
        const GdiRect box{std::max(bar->m_start_x - margin - 17, 0), 0, bar->m_end_x + margin + 17,
                          m_signal_area.bottom};
        // On paper or a picture a bar whose row is gone is removed: the next
        // one then takes its index.
        const int count = m_measurements.GetCount();
        if (!box.Intersected(r).Empty()) m_measurements.DrawOne(dc, n, r, false);
        if (m_measurements.GetCount() == count) ++n;
    }
    if (m_marked_start && m_marked_end) {
        int a = TimeToX(m_marked_start, set), b = TimeToX(m_marked_end, set);
        if (a > b) std::swap(a, b);
        const int hl = std::max(a, r.left), hr = std::min(b, r.right + 1);
        if (hl < hr) HighlightRange(dc, hl, std::max(label_height, r.top), hr, std::min(m_signal_area.bottom, r.bottom + 1));
    }
}

namespace {

// hh:mm:ss of `units` after the file's start time of day.
std::string clock_text(const std::array<uint16_t, 7>& date, int64_t units) {
    const int64_t t = units + date[3] * int64_t(36000000) + date[2] * int64_t(600000) + date[1] * int64_t(10000);
    char text[32];
    std::snprintf(text, sizeof text, "%.2d:%.2d:%.2d", int(t / 36000000 % 24), int(t / 600000 % 60),
                  int(t / 10000 % 60));
    return text;
}

void drain_axis_queue() {
    if (core::runtime_bound()) core::g_quellix_api.sb_wait_until_empty();
}

int first_channel(const core::OnlineSet& s) {
    int channel = -1;
    const AddressRecord* first = s.rows && s.row_count > 0 ? s.rows[0].record : nullptr;
    if (first && first->driver && first->driver->get_channel_numbers) first->driver->get_channel_numbers(&channel);
    return channel;
}

}  // namespace

void CGraphic::DrawCycleRuler(CDC& dc, int set, const QFont& font) {
    core::OnlineSet* s = Set(set);
    if (m_file_slot >= 0 && core::signal_slot_active() != m_file_slot && core::signal_slot_active() != core::kProjectSlot)
        core::signal_slot_activate(m_file_slot, 1);
    if (!s || core::signal_slot_active() == core::kProjectSlot) return;
    core::signal_slot_seek_time_active(m_file_slot, m_time_origin);
    const int channel = first_channel(*s);
    const int records = core::signal_slot_channel_value_size(m_file_slot, channel);
    const uint32_t text_colour = ui::sys_colorref(ui::kColorBtnText);
    const QRect clip(m_signal_area.left, 0, m_signal_area.right - m_signal_area.left, 20);
    const int end = std::min(kColumnCount, m_signal_area.right);
    int last = -1000000;
    for (int i = 0; i < records; ++i) {
        int x = m_signal_area.left;
        while (x < end && !(m_record_columns[size_t(x)] == i + 1 && m_scan_columns[size_t(x)] < 10)) ++x;
        if (x >= end || x < last + 50) continue;
        if (core::signal_slot_load_record(m_file_slot, channel, i, 0, 1) != 0) continue;
        drain_axis_queue();
        core::channel_group_update_values(set);
        const AddressRecord* first = s->rows[0].record;
        dc.TextOut(font, x, 10, QString::fromStdString(clock_text(m_start_date, first ? first->value_time : 0)), clip,
                   text_colour, int64_t(ui::sys_colorref(ui::kColorBtnFace)));
        last = x;
    }
}

void CGraphic::DrawResyncRuler(CDC& dc, int set, const QFont& font) {
    if (m_file_slot >= 0 && core::signal_slot_active() != m_file_slot && core::signal_slot_active() != core::kProjectSlot)
        core::signal_slot_activate(m_file_slot, 1);
    int64_t start = 0, end = 0;
    if (!core::signal_slot_time_range(m_file_slot, &start, &end, nullptr)) return;
    const uint32_t text_colour = ui::sys_colorref(ui::kColorBtnText);
    const QRect clip(m_signal_area.left, 0, m_signal_area.right - m_signal_area.left, 20);
    for (int x = m_signal_area.left; x < m_signal_area.right; x += 50) {
        int64_t t = XToTime(set, x);
        if (t >= end) break;
        int64_t next = 0;
        if (!core::signal_slot_seek_time(m_file_slot, t, &next)) continue;
        x = std::max(x, TimeToX(t, set));
        if (x > m_signal_area.right) break;
        int64_t mark = 0;
        if (core::signal_slot_take_time_mark(m_file_slot, &mark) == 1) {
            dc.ColourLine(x, 4, x, 8, text_colour);
            dc.TextOut(font, x - 17, 8, QString::fromStdString(clock_text(m_start_date, mark)), clip, text_colour,
                       int64_t(ui::sys_colorref(ui::kColorBtnFace)));
        }
    }
}

}  // namespace korvex::sigwin
