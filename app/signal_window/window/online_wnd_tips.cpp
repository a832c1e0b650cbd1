// The signal window's tool tips: the signal under the mouse in the name
// column, and the trigger event under the mouse with its condition.
#include <QToolTip>
#include <cstring>

#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "korvex/abi.h"
#include "signal_window/window/online_wnd.h"
#include "ui/resources/resource_source.h"

namespace korvex::sigwin {

namespace {

constexpr uint32_t kStrDifferenceLabel = 60;

// Tool texts break lines with a line feed alone.
QString tool_text(const std::string& text) {
    QString t = QString::fromStdString(text);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

std::string fixed_text(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

void COnlineWnd::ShowTip(ToolTipTool& tip, const std::string& text) {
    const QString t = tool_text(text);
    if (t != tip.text || !QToolTip::isVisible()) {
        QToolTip::hideText();
        tip.text = t;
    }
}

void COnlineWnd::ShowSignalTip(int mx, int my) {
    Bind();
    const int w = m_window_index;
    if (!(mx > 0 && mx < m_signal_area.left && my > 0)) return;
    int index = -1, part = 0;
    if (!m_name_pane.HitTest(QPoint(mx, my), &index, &part, true)) {
        Client()->setCursor(Qt::ArrowCursor);
        m_signal_tip.text.clear();
        return;
    }
    const core::OnlineSet* s = Set(w);
    if (!s || !s->rows || index < 0 || index >= s->row_count) return;
    const SignalRow& row = s->rows[index];
    AddressRecord* record = row.record;
    SignalTipInput in;
    in.address = fixed_text(row.address, sizeof row.address);
    in.symbol = fixed_text(row.symbol, sizeof row.symbol);
    if (record && record->comment) in.comment = record->comment;
    if (record && record->driver) in.driver = fixed_text(record->driver->name, sizeof record->driver->name);
    in.show_comment = core::g_show_tooltip_comment == 1;
    in.show_driver = core::g_show_tooltip_driver == 1;
    in.show_time = core::g_show_tooltip_time == 1;
    in.show_value = core::g_show_tooltip_value == 1;
    in.show_difference = core::g_show_tooltip_difference == 1;
    in.second_cursor = m_second_cursor_on != 0;
    in.stored = (core::g_recording_state & 4) && m_file_slot != core::kProjectSlot;
    if (in.stored && record) {
        in.time_text = FormatTime(w, m_next_column, nullptr, false, true, false, core::NumberFor::person);
        std::string value;
        if (FormatCursorValue(w, record, &value, m_next_column, -1)) in.value = value;
        in.difference_label = ui::ResourceSource::instance().String(kStrDifferenceLabel);
        in.time_difference = Bar()->Text(CTimeAxisBar::kTimeDifference);
        if (in.show_difference && in.second_cursor &&
            FormatCursorValue(w, record, &value, m_next_column, m_second_column))
            in.difference = value;
    }
    ShowTip(m_signal_tip, signal_tip_text(in));
}

int COnlineWnd::ShowEventTip(int mx, int) {
    Bind();
    const int w = m_window_index;
    const core::OnlineSet* s = Set(w);
    if (!s || !core::g_project_config) return 0;
    int64_t t = 0;
    FormatTime(w, mx, &t, false, true, false);
    const auto event = [this](bool found) -> std::optional<TriggerEvent> {
        if (!found) return std::nullopt;
        TriggerEvent e;
        e.trigger = core::signal_slot_event_time(m_file_slot, &e.time);
        return e;
    };
    const std::optional<TriggerEvent> next = event(core::signal_slot_next_event(m_file_slot, t) == 1);
    const std::optional<TriggerEvent> previous = event(core::signal_slot_prev_event(m_file_slot, t) == 1);
    const std::optional<TriggerEvent> near = event_near(t, next, previous, s->time_scale);
    if (!near || near->trigger < 0 || near->trigger >= core::kMaxTriggers) {
        m_trigger_tip.text.clear();
        return 0;
    }
    std::string time_text;
    const uint8_t mode = GetCycleMode(w, false);
    if (mode == kPlcNoStamps) {
        int64_t start = 0, end = 0;
        core::signal_slot_time_range(m_file_slot, &start, &end, nullptr);
        time_text = std::to_string((near->time - start) / 100) + ". Zyklus";
    } else if (mode != kCycleExact) {
        time_text = FormatTime(w, TimeToX(near->time, w), nullptr, false, true, false, core::NumberFor::person);
    }
    const core::TriggerConfig& trigger = core::g_project_config->live()->triggers[size_t(near->trigger)];
    ShowTip(m_trigger_tip, event_tip_text(fixed_text(trigger.name, sizeof trigger.name), time_text,
                                          fixed_text(trigger.comment, sizeof trigger.comment),
                                          FormatTriggerCondition(near->trigger)));
    return 1;
}

std::string COnlineWnd::FormatTriggerCondition(int trigger) {
    if (!core::g_project_config) return {};
    const core::ProjectConfigRecord& config = *core::g_project_config->live();
    // The used records, as many as the configuration counts.
    std::vector<const AddressRecord*> signals;
    for (size_t i = 0; i < config.address_records.size() && int(signals.size()) < config.signal_count; ++i)
        if (config.address_records[i].reference_count > 0) signals.push_back(&config.address_records[i]);
    return format_trigger_condition(signals, trigger, core::g_show_symbols != 0,
                                    [](double value, const AddressRecord* record) {
                                        return FormatValue(value, const_cast<AddressRecord*>(record), core::NumberFor::person);
                                    });
}

}  // namespace korvex::sigwin
