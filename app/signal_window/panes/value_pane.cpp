#include "signal_window/panes/value_pane.h"

#include <QStringList>
#include <algorithm>

#include "core/config/config_chunk.h"
#include "core/triggers/pseudo_signals.h"
#include "korvex/abi.h"
#include "signal_window/window/graphic.h"
#include "signal_window/panes/pane_text.h"
#include "signal_window/drawing/row_layout.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

namespace {

constexpr uint16_t kValueComputedSignal = 0x0008;  // option word bit 3

}  // namespace

// The value text of a signal: a computed signal's current value, or a
// recorded signal's latched one while it has a value.
QString signal_value_text(AddressRecord* signal, core::NumberFor reader) {
    double value = 0;
    if (signal->option_word & kValueComputedSignal) {
        core::CPseudoSignalTable* computed = core::g_computed_signals;
        const int n = computed ? computed->FindByName(*signal) : 0;
        if (!computed || n >= computed->Count()) return {};
        value = computed->GetValue(n);
    } else if (signal->new_value) {
        value = signal->scaled_value;
    } else {
        return {};
    }
    return QString::fromStdString(CGraphic::FormatValue(value, signal, reader));
}

CValuePane::CValuePane() {
    m_sash_side = 1;
    RecreateFonts();
}

void CValuePane::RecreateFonts() {
    const int size = address_font_size();
    m_value_font = address_font(label_font_rule(size));
    m_unit_font = address_font(unit_font_rule(size));
}

void CValuePane::DrawValue(CDC& dc, int window_index, AddressRecord* signal) {
    if (!signal || !signal->driver || !signal->driver->hmodule) return;
    const QString text = signal_value_text(signal, core::NumberFor::person);
    uint32_t colour = 0;
    int label_height = 0, text_y = -1;
    if (m_owner) {
        label_height = m_owner->m_measurements.GetLabelHeight();
        text_y = m_owner->m_name_pane.LabelTextY(signal);
        if (const core::OnlineSet* set = m_owner->Set(window_index)) {
            const int k = per_set_index(*set, window_index);
            if (k >= 0) colour = uint32_t(signal->colours[k]);
        }
    }
    const uint32_t background = ui::sys_colorref(ui::kColorBtnFace);
    const QStringList lines = text.split(QLatin1Char('\n'));
    int line_height = text.isEmpty() ? 0 : text_extent(m_value_font, lines.front()).height;
    if (line_height == 0) line_height = 15;
    const int y = std::max(text_y, label_height);
    // A whole line: a decimal comma's tail reaches below the baseline.
    const QRect first(m_left + 5, y, m_width - 5, line_height);
    if (!first.isEmpty() && m_height >= y + line_height - 2) {
        for (int i = 0; i < lines.size(); ++i) {
            const QRect r = first.translated(0, i * line_height);
            dc.FillRect(r, rgb_of(background));
            dc.TextOut(m_value_font, r.left(), r.top(), lines[i], r, colour, background);
        }
    }
    // The unit goes on the line after the value's lines, when that fits.
    const QString unit = field_text(signal->unit);
    const int unit_line = std::max<int>(int(lines.size()), 1);
    if (!unit.isEmpty() && !first.isEmpty() && m_height >= y + (unit_line + 1) * line_height - 4) {
        const QRect r = first.translated(0, unit_line * line_height);
        dc.FillRect(r, rgb_of(background));
        dc.TextOut(m_unit_font, r.left(), r.top(), unit, r, colour, background);
    }
}

}  // namespace korvex::sigwin
