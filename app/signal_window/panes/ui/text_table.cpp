// The text display: a table of names, sunken value fields and units that
// the live steps fill with the group's values.
#include "signal_window/panes/ui/text_table.h"

#include <QFontMetrics>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "core/consumer/channel_table.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/shared_helpers.h"
#include "signal_window/window/graphic.h"
#include "signal_window/panes/pane_text.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

TextTableBar text_table_bar(int rows) {
    TextTableBar b;
    b.lines = std::clamp(rows, 0, kTextTableLines);
    if (rows > kTextTableLines) {
        b.shown = true;
        b.maximum = rows - 1;
        b.page = kTextTableLines;
    }
    return b;
}

int text_table_font_height(int client_top, int client_bottom, int lines, int widest_name, int widest_unit, int width) {
    if (lines < 1) return -10;
    int l = int(std::trunc(double(client_top - client_bottom) * 0.85 / lines));
    const int j = (widest_name + widest_unit) / 2 - width / 5;
    if (l < j) l = j;
    return std::clamp(l, -100, -10);
}

int text_table_pitch(int height, int lines, int font_height) { return (height + lines * font_height) / (lines + 1); }

int text_table_field_top(int pitch, int font_height, int line) { return pitch + line * (pitch - font_height); }

int text_table_name_width(int text_width, int width) {
    return std::clamp(text_width + 4, width / 5, std::max(width / 5, 2 * (width / 3)));
}

int text_table_unit_right(int width) {
    // The units keep off the right edge as the names keep off the left one.
    return width - 3;
}

int text_table_field_right(int width, int unit_width) {
    // The border takes the two columns right of the white; 2 more keep it
    // off the edge as the names keep off the left one.
    constexpr int kFieldRightRoom = 5, kUnitGap = 6;
    if (unit_width <= 0) return width - kFieldRightRoom + 1;
    return text_table_unit_right(width) - unit_width - kUnitGap - 2;
}

namespace {

std::string field(const char* text, size_t size) { return field_text(text, size).toStdString(); }

}  // namespace

std::string text_table_name(const AddressRecord& r, uint8_t display) {
    switch (display) {
        case 1: return field(r.symbol, sizeof r.symbol);
        case 2: return r.comment && r.comment[0] ? std::string(r.comment) : field(r.address, sizeof r.address);
        default: return field(r.address, sizeof r.address);
    }
}

std::string text_table_value(const AddressRecord& r) {
    return r.new_value == 1 ? core::format_value_8(r.scaled_value) : std::string(kNoValueText);
}

namespace {

QFont table_font(const char* face, int height, int weight) {
    QFont f = program_font(face, height, weight);
    f.setWeight(QFont::Weight(std::clamp(weight, 100, 900)));
    return f;
}

// Text clipped and opaque: the clip rectangle takes the background first.
void opaque_text(CDC& dc, const QFont& font, int x, int y, const QString& text, const QRect& clip, uint32_t background) {
    dc.FillRect(clip, rgb_of(background));
    dc.TextOut(font, x, y, text, clip, 0, background);
}
void text_right(CDC& dc, const QFont& font, int right, int y, const QString& text, const QRect& clip,
                uint32_t background) {
    opaque_text(dc, font, right - text_extent(font, text).width, y, text, clip, background);
}

}  // namespace

void CGraphic::PaintTextTable(CDC& dc, int scroll) {
    m_bar->setFixedHeight(0);
    m_bar->setGeometry(0, 0, 0, 0);
    core::OnlineSet* s = Set(m_window_index);
    const TextTableBar bar = text_table_bar(s ? s->row_count : 0);
    m_vertical_bar->setVisible(bar.shown);
    if (bar.shown) set_scroll_bar_range(m_vertical_bar, 0, bar.maximum, bar.page);
    m_horizontal_bar->hide();
    const QRect client = m_client->rect();
    const int w = client.width(), h = client.height();
    const uint32_t face = ui::sys_colorref(ui::kColorBtnFace);
    const int n = bar.lines;
    if (n == 0) {
        dc.FillRect(client, rgb_of(face));
        return;
    }
    core::channel_group_update_values(s->window_index);
    const core::ChannelGroup* group = core::acq_channel_group(s->window_index);
    const int members = group && group->records ? group->count : 0;
    const uint8_t display = core::g_address_display;

    // First measurement, in the window's own font.
    const QFont own = m_client->font();
    int widest_unit = 0, widest_name = 0;
    QString longest;
    for (int i = 0; i < members; ++i) {
        const AddressRecord* r = group->records[i];
        if (!r) continue;
        widest_unit = std::max(widest_unit, text_extent(own, field_text(r->unit)).width);
        const QString name = QString::fromStdString(text_table_name(*r, display));
        const int width = text_extent(own, name).width;
        if (width > widest_name) {
            widest_name = width;
            longest = name;
        }
    }
    const int l = text_table_font_height(client.top(), client.bottom() + 1, n, widest_name, widest_unit, w);
    m_table_font_height = l;
    m_signal_area = {client.left(), client.top(), client.right() + 1, client.bottom() + 1};
    const int pitch = text_table_pitch(h, n, l);
    const QFont name_font = table_font(core::g_address_font, l, w < 150 ? 200 : 600);

    // Second measurement, in the name font. The lines show the symbols,
    // which may be wider than the names: the column holds them too.
    m_unit_column_width = 0;
    int widest_symbol = 0;
    for (int i = 0; i < members; ++i) {
        const AddressRecord* r = group->records[i];
        if (!r) continue;
        const QString unit = field_text(r->unit);
        if (!unit.isEmpty()) m_unit_column_width = std::max(m_unit_column_width, text_extent(name_font, unit).width);
        const QString name = QString::fromStdString(text_table_name(*r, display));
        if (text_extent(name_font, name).width > widest_name + widest_unit) longest = name;
        widest_symbol = std::max(widest_symbol, text_extent(name_font, field_text(r->symbol)).width);
    }
    m_name_column_width =
        text_table_name_width(std::max(text_extent(name_font, longest).width, widest_symbol), w);

    const int field_left = m_name_column_width, field_right = text_table_field_right(w, m_unit_column_width);
    if (scroll) {
        dc.FillRect(QRect(0, 0, std::max(m_name_column_width - 2, 0), h), rgb_of(face));
    } else {
        dc.FillRect(client, rgb_of(face));
        for (int i = 0; i < n; ++i) {
            const int top = text_table_field_top(pitch, l, i), bottom = top - l;  // 1 - l rows
            const int left = field_left, right = field_right - 1;
            dc.FillRect(QRect(left, top, right - left + 1, bottom - top + 1), 0xFFFFFFFFu);
            DrawLine(dc, left - 2, top - 2, right + 2, top - 2, 0x808080, kSolid);
            DrawLine(dc, left - 1, top - 1, right + 1, top - 1, 0x000000, kSolid);
            DrawLine(dc, left - 2, top - 2, left - 2, bottom + 1, 0x808080, kSolid);
            DrawLine(dc, left - 1, top - 1, left - 1, bottom, 0x000000, kSolid);
            DrawLine(dc, left - 1, bottom + 1, right + 1, bottom + 1, 0xC0C0C0, kSolid);
            DrawLine(dc, right + 1, top - 1, right + 1, bottom + 1, 0xC0C0C0, kSolid);
            DrawLine(dc, left - 2, bottom + 2, right + 2, bottom + 2, 0xFFFFFF, kSolid);
            DrawLine(dc, right + 2, top - 2, right + 2, bottom + 2, 0xFFFFFF, kSolid);
        }
    }

    const QFont unit_font = table_font(core::g_address_font, l, 200);
    const QFontMetrics metrics(name_font);
    const int offset = -(l + metrics.leading() + metrics.height()) / 2;
    const int first = m_scroll_y;
    for (int line = first; line < first + n && line < members; ++line) {
        const AddressRecord* r = group->records[line];
        if (!r) continue;
        const int top = text_table_field_top(pitch, l, line - first), y = top + offset;
        const QRect name_clip(2, top, std::max(m_name_column_width - 4, 0), 1 - l);
        // The unit's whole width right of the field's border: a column cut
        // short of it would cut off its first letters.
        const int unit_left = field_right + 2, unit_right = text_table_unit_right(w);
        const QRect unit_clip(unit_left, top, std::max(w - unit_left, 0), 1 - l);
        // The line names the symbol, whatever name sized the column.
        opaque_text(dc, name_font, 2, y, field_text(r->symbol), name_clip, face);
        text_right(dc, unit_font, unit_right, y, field_text(r->unit), unit_clip, face);
    }
}

void CGraphic::UpdateTextTable(int set, CDC& dc, const core::ChannelGroup* group) {
    const core::OnlineSet* s = Set(set);
    const int n = s ? std::min(s->row_count, kTextTableLines) : 0;
    if (n == 0 || !group || !group->records) return;
    const int w = m_client->width(), h = m_client->height();
    const int l = m_table_font_height;
    const QFont font = table_font("Courier New", l, w < 150 ? 200 : 800);
    const QFontMetrics metrics(font);
    const int shift = std::max(0, -(l + metrics.leading() + metrics.height()) / 2);
    const int pitch = text_table_pitch(h, n, l);
    const int left = m_name_column_width + 2, right = text_table_field_right(w, m_unit_column_width) - 2;
    const int first = m_scroll_y;
    // The group may hold fewer members than the set has rows.
    for (int line = first; line < first + n && line < group->count; ++line) {
        const AddressRecord* r = group->records[line];
        if (!r) continue;
        const int top = pitch + (pitch - l) * (line - first) + shift + 1;
        const QRect field(left, top, std::max(right - left, 0), std::max(-l - shift, 0));
        const QString text = QString::fromStdString(text_table_value(*r));
        text_right(dc, font, right - 1, top, text, field, 0xFFFFFF);
    }
    // What was written into the front image is shown by the client's paint.
    if (dc.Image() == &m_front) ShowFront(QRect(left, 0, std::max(right - left, 0), h));
}

}  // namespace korvex::sigwin
