// Time-difference bars made from the window: a new free bar at the cursor,
// deleting the selected ones, the bit measurement of a level's length, the
// bars' tool tip; the signal colour; the copy of the window to the clipboard.
#include <QClipboard>
#include <QColorDialog>
#include <QCursor>
#include <QGuiApplication>
#include <QToolTip>

#include "core/consumer/channel_table.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "signal_window/drawing/condition_tests.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/drawing/row_layout.h"
#include "signal_window/drawing/window_commands.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

void COnlineWnd::RegisterInputCommands() {
    ui::CommandTable& t = Commands();
    t.On(wcmd::kNewTimeDifference, [this](uint32_t) { OnNewTimeDifference(); });
    t.OnUpdate(wcmd::kNewTimeDifference, [this](ui::CommandUI& ui) {
        ui.Enable(core::g_recording_state == core::kStateShowingStoredFile && m_file_slot != core::kProjectSlot);
    });
    t.On(wcmd::kDeleteTimeDifference, [this](uint32_t) { OnDeleteTimeDifference(); });
    t.OnUpdate(wcmd::kDeleteTimeDifference, [this](ui::CommandUI& ui) {
        bool selected = false;
        for (int n = 0; n < m_measurements.GetCount(); ++n) selected = selected || m_measurements.GetAt(n)->m_selected;
        ui.Enable(selected);
    });
    t.On(wcmd::kSignalColour, [this](uint32_t) { OnSignalColour(); });
    t.On(wcmd::kBitMeasurement, [this](uint32_t) { m_bit_measurement = !m_bit_measurement; });
    // One action serves menus and bars; a menu item shows no check mark.
    t.OnUpdate(wcmd::kBitMeasurement, [this](ui::CommandUI& ui) { OnUpdateBitMeasurement(ui, true); });
}

int COnlineWnd::OnNewTimeDifference() {
    Bind();
    // The new bar is the last: Add may first mirror entries the list had not loaded.
    if (!m_measurements.Add(-1)) return 0;
    const int n = m_measurements.GetCount() - 1;
    CTimeMeasurement* bar = m_measurements.GetAt(n);
    if (!bar) return 0;
    QCursor::setPos(Client()->mapToGlobal(QPoint(m_next_column, m_measurements.GetLabelHeight())));
    bar->SetStartX(m_next_column);
    bar->SetEndX(m_next_column);
    m_bar_start_drag = m_bar_end_drag = -1;
    m_bar_placing = n;
    CDC screen(&Front());
    m_measurements.Highlight(screen, n);
    RebuildNamePane(screen);
    DrawWholeWidth(kDrawNoProgress, -1, -1);
    DrawCursor(m_next_column, 0, nullptr);
    ShowFront(Client()->rect());
    // The label band grew: the rows, the panes and the vertical bar follow.
    InvalidateLayout();
    return 1;
}

void COnlineWnd::OnDeleteTimeDifference() {
    Bind();
    m_bit_measurement = 0;
    CDC screen(&Front());
    const int before = m_measurements.GetLabelHeight();
    const int count = m_measurements.GetCount(false);
    m_measurements.RemoveSelected();
    if (m_measurements.GetCount(false) != count) MarkFileModified();
    if (m_measurements.GetLabelHeight() == before) {
        RepaintRect(screen, m_window_index, 0, 0, 0, 0);
    } else {
        RebuildNamePane(screen);
        DrawWholeWidth(kDrawNoProgress, -1, -1);
        DrawCursor(m_next_column, 0, nullptr);
    }
    m_measurements.DrawAll(screen, SignalArea(), true);
    ShowFront(Client()->rect());
    InvalidateLayout();
}

void COnlineWnd::OnUpdateBitMeasurement(ui::CommandUI& cmd, bool menu) {
    Bind();
    const core::OnlineSet* s = Set(m_window_index);
    bool bit_row = false;
    for (int r = 0; s && s->rows && r < s->row_count; ++r) bit_row = bit_row || (s->rows[r].type & kRowTypeBit);
    cmd.Enable(core::g_recording_state == core::kStateShowingStoredFile && m_file_slot != core::kProjectSlot &&
               bit_row);
    if (!menu) {
        cmd.SetCheck(m_bit_measurement ? 1 : 0);
        return;
    }
    cmd.SetCheck(0);
    const uint32_t text = m_bit_measurement ? ui::res::kStrBitMeasurementOff : ui::res::kStrBitMeasurementOn;
    cmd.SetText(ui::text_of(text));
}

void COnlineWnd::OnSignalColour() {
    Bind();
    const int w = m_window_index;
    const QPoint p = m_last_mouse;
    core::OnlineSet* s = Set(w);
    if (!s || p.x() >= m_signal_area.left || p.x() <= 0 || p.y() <= 0) return;
    const int k = per_set_index(*s, w);
    int row = -1, label = -1, part = 0;
    AddressRecord* signal = nullptr;
    uint32_t colour = 0;
    if (m_name_pane.HitTest(p, &row, &part, true) && s->rows && row >= 0 && row < s->row_count &&
        s->rows[row].record) {
        signal = s->rows[row].record;
        colour = uint32_t(s->rows[row].colour);
    } else if (m_name_pane.HitTest(p, &label, &part, false) && m_name_pane.GetLabel(label) && k >= 0) {
        row = -1;
        signal = m_name_pane.GetLabel(label)->m_signal;
        if (signal) colour = uint32_t(signal->colours[k]);
    }
    if (!signal) return;
    QColorDialog dialog(ui::colorref_to_qcolor(colour), this);
    dialog.setOption(QColorDialog::DontUseNativeDialog);
    if (ui::run_modal(dialog) != QDialog::Accepted) return;
    const uint32_t chosen = ui::qcolor_to_colorref(dialog.currentColor());
    if (chosen == colour) return;
    core::signal_slot_mark_modified();
    core::g_project_modified = 1;
    if (row >= 0) s->rows[row].colour = int32_t(chosen);
    if (k >= 0) signal->colours[k] = int32_t(chosen);
    for (int n = 0; n < m_name_pane.LabelCount(); ++n)
        if (m_name_pane.GetLabel(n)->m_signal == signal) m_name_pane.GetLabel(n)->SetColour(chosen);
    CDC screen(&Front());
    RebuildNamePane(screen);
    if (row >= 0)
        DrawWholeWidth(kDrawNoProgress, row, row + 1);
    else
        DrawWholeWidth(0, -1, -1);
    Redraw(w, QRect());
}

// ---- bit measurement -------------------------------------------------------------------

void COnlineWnd::AddBitMeasurement(int x, int y) {
    Bind();
    m_last_mouse = QPoint(x, y);
    core::OnlineSet* s = Set(m_window_index);
    if (!s || !s->rows) return;
    const int base = m_measurements.GetLabelHeight() - m_scroll_y;
    int row = -1;
    for (int r = 0; r < s->row_count && row < 0; ++r) {
        const SignalRow& sr = s->rows[r];
        if ((sr.type & kRowTypeBit) && sr.record && y >= sr.high_y + base && y <= sr.low_y + base) row = r;
    }
    if (row < 0) return;
    int64_t start = 0, end = 0;
    uint8_t level = 0;
    if (!FindBitLevelSpan(row, &start, &end, &level)) return;
    const core::ProjectConfigRecord* live = core::g_project_config->live();
    const int32_t number = int32_t(s->rows[row].record - live->address_records.data());
    const int band = m_measurements.GetLabelHeight();
    if (!m_measurements.Add(number)) return;
    CTimeMeasurement* bar = m_measurements.GetAt(m_measurements.GetCount() - 1);
    if (!bar) return;
    bar->SetStartTime(start);
    bar->SetEndTime(end);
    bar->SetBitLevel(level);
    MarkFileModified();
    // A taller label band moves every row down.
    if (m_measurements.GetLabelHeight() != band) {
        DrawWholeWidth(kDrawNoProgress, -1, -1);
        InvalidateLayout();
    }
    CDC screen(&Front());
    m_measurements.DrawAll(screen, SignalArea(), true);
    ShowFront(SignalArea().ToQRect());
}

int COnlineWnd::FindBitLevelSpan(int row, int64_t* start, int64_t* end, uint8_t* level) {
    Bind();
    *start = *end = 0;
    *level = 0;
    core::OnlineSet* s = Set(m_window_index);
    if (!s || !s->rows || row < 0 || row >= s->row_count || !s->rows[row].record) return 0;
    const int saved_column = m_next_column;
    const int64_t saved_time = m_cursor_time;
    const auto restore = [&] {
        m_next_column = saved_column;
        m_cursor_time = saved_time;
    };
    m_next_column = m_last_mouse.x();
    const int64_t t = XToTime(m_window_index, m_next_column);
    m_cursor_time = t;
    int64_t file_start = 0, file_end = 0, next = 0;
    core::signal_slot_time_range(m_file_slot, &file_start, &file_end, nullptr);
    if (!core::signal_slot_seek_time_active(m_file_slot, t) || !core::signal_slot_seek_time(m_file_slot, t, &next)) {
        restore();
        return 0;
    }
    AddressRecord* signal = s->rows[row].record;
    const core::ChannelGroup* group = core::acq_channel_group(core::channel_group_update_values(s->window_index));
    bool in_group = false;
    for (int i = 0; group && group->records && i < group->count; ++i) in_group = in_group || group->records[i] == signal;
    if (!in_group || !signal->new_value || !(signal->type & kAddrTypeBit)) {
        restore();
        return 0;
    }
    *level = signal->current_raw ? 1 : 0;
    // A pattern that asks for the other level finds where this one ends.
    for (int r = 0; r < s->row_count; ++r) s->rows[r].search_condition = 0;
    s->rows[row].search_condition = *level ? 0x20 : 0x10;
    // Whether each end was found is kept apart from its time: a level from
    // the start of a file that starts at time 0 begins at 0.
    bool start_found = false, end_found = false;
    core::g_search_direction = uint8_t(kSearchBackward);
    int r = SearchPattern(kTestLevel, 0, -1);
    if (r == -2) m_cursor_time = file_start;
    if (r == 0 || r == -2) {
        *start = m_cursor_time;
        start_found = true;
    }
    core::g_search_direction = uint8_t(kSearchForward);
    m_cursor_time = t;
    r = SearchPattern(kTestLevel, 0, -1);
    if (r == 0) {
        *end = m_cursor_time;
        end_found = true;
    } else if (r == -2) {
        *end = file_end;
        end_found = true;
    }
    restore();
    s->rows[row].search_condition = 0;
    return start_found && end_found ? 1 : 0;
}

int COnlineWnd::UpdateMeasurementTip(int x, int y) {
    const CTimeMeasurement* bar = m_measurements.GetAt(m_measurements.FindAt(x, y, 0));
    if (!bar) {
        m_trigger_tip.text.clear();
        return 0;
    }
    const QString text = QString::fromStdString(bar->GetText());
    if (text != m_trigger_tip.text || !QToolTip::isVisible()) {
        QToolTip::hideText();
        m_trigger_tip.text = text;
    }
    return 1;
}

// ---- clipboard ------------------------------------------------------------------------

int COnlineWnd::CopyPictureToClipboard() {
    // What the window shows: the panes, bars and the time-axis bar included.
    QImage picture = Client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QGuiApplication::clipboard()->setImage(picture);
    return 1;
}

}  // namespace korvex::sigwin
