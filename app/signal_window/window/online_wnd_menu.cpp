// The signal window's context menu and the editing of a marker's note.
#include <QCursor>

#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/drawing/window_commands.h"
#include "signal_window/marks/ui/marker_note_dlg.h"
#include "signal_window/window/online_wnd.h"
#include "ui/menus/menu_bridge.h"
#include "ui/resources/resource_source.h"

namespace korvex::sigwin {

void COnlineWnd::OnContextMenu(const QPoint& screen) {
    Bind();
    const core::OnlineSet* s = Set(m_window_index);
    const QPoint client_origin = Client()->mapToGlobal(QPoint(0, 0));
    ContextMenuInput in;
    in.in_signal_area = screen.y() < client_origin.y() + Client()->height() - 45 &&
                        client_origin.x() + m_signal_area.left < screen.x() &&
                        screen.x() < client_origin.x() + m_signal_area.right;
    in.recording_state = core::g_recording_state;
    in.marker_under_mouse = FindMarkerAt(m_last_mouse.x(), m_last_mouse.y()) >= 0;
    in.bit_measurement = m_bit_measurement != 0;
    in.marker_count = s ? int(s->markers.size()) : 0;
    in.in_name_column = m_last_mouse.x() < m_signal_area.left && m_last_mouse.x() > 0 && m_last_mouse.y() > 0;
    if (in.in_name_column) {
        int index = -1, part = 0;
        if (m_name_pane.HitTest(m_last_mouse, &index, &part, true))
            in.name_hit = 1;
        else if (m_name_pane.HitTest(m_last_mouse, &index, &part, false))
            in.name_hit = 2;
    }
    in.help_found = GetHelpContext(screen) != 0;
    bool asks_help = false;
    const std::vector<MenuEntry> plan = plan_context_menu(in, &asks_help);
    if (asks_help) m_help_point = screen;
    if (plan.empty()) return;

    const auto fill = [&](ui::menus::BCMenu& menu, const std::vector<MenuEntry>& entries, const auto& self) -> void {
        for (const MenuEntry& e : entries) {
            const std::string text = ui::ResourceSource::instance().String(e.string) + e.suffix;
            if (!e.children.empty()) {
                auto* popup_menu = new ui::menus::BCMenu;  // owned by `menu` from here on
                ui::menus::BCMenu& popup = *popup_menu;
                popup.CreatePopupMenu();
                self(popup, e.children, self);
                menu.AppendItemNarrow(text.c_str(), ui::menus::MF_POPUP, popup.GetSafeHmenu());
                continue;
            }
            if (e.command == 0) {
                menu.AppendItemNarrow(nullptr, 0, 0);
                continue;
            }
            ui::CommandUI state(e.command);
            if (const ui::UpdateRule* rule = m_commands.Rule(e.command))
                (*rule)(state);
            else
                state.Enable(m_commands.Handler(e.command) != nullptr);
            uint32_t flags = state.Enabled() ? 0 : ui::menus::MF_GRAYED;
            if (state.Check() == 1) flags |= ui::menus::MF_CHECKED;
            QImage image;
            if (e.image && GetCommandImage(&image, e.command))
                menu.AppendBitmapItemNarrow(-1, text.c_str(), flags | ui::menus::MF_BYPOSITION, e.command, &image);
            else
                menu.AppendItemNarrow(text.c_str(), flags, e.command);
        }
    };
    ui::menus::BCMenu menu;
    menu.CreatePopupMenu();
    fill(menu, plan, fill);
    ui::menus::MenuBridge bridge(nullptr);
    // The frame may close this window while the menu is open (a trigger's
    // file switch): the menu is no child of it, and nothing runs after it went.
    const QPointer<COnlineWnd> self(this);
    const int command = bridge.TrackPopupMenu(menu, screen, nullptr);
    if (!self || command <= 0) return;
    // The name column offers the statistics command as "Signalinfo".
    if (!in.in_signal_area && in.in_name_column && uint32_t(command) == wcmd::kStatistics)
        OnStatistics(true);
    else
        ExecuteCommand(uint32_t(command));
}

void COnlineWnd::OnEditMarker() {
    Bind();
    const int w = m_window_index;
    const int n = FindMarkerAt(m_last_mouse.x(), m_last_mouse.y());
    core::OnlineSet* s = Set(w);
    if (n < 0 || !s) return;
    m_bit_measurement = 0;
    const std::string before = s->markers[size_t(n)].text;
    CDC screen(&Front());
    CMarkerNoteDlg note(&screen, this);
    {
        core::SignalMarker& m = s->markers[size_t(n)];
        const QPoint mouse = Client()->mapFromGlobal(QCursor::pos());
        note.m_text = m.text;
        note.m_marker = [this, w, n]() -> core::SignalMarker* {
            core::OnlineSet* set = Set(w);
            return set && size_t(n) < set->markers.size() ? &set->markers[size_t(n)] : nullptr;
        };
        note.m_grab_x = mouse.x() - TimeToX(m.note_time, w) + 28;
        note.m_grab_y = m_scroll_y + mouse.y() - m.note_y - m_measurements.GetLabelHeight() + 14;
    }
    note.DoModal();
    core::g_project_modified = 1;
    s = Set(w);
    // Handlers run while the note is open may have taken the marker away.
    if (!s || size_t(n) >= s->markers.size()) return;
    if (note.m_text.empty()) {
        DeleteMarker(n, true);
        return;
    }
    core::SignalMarker& m = s->markers[size_t(n)];
    if (note.m_text != before) core::signal_slot_mark_modified();
    m.text = note.m_text;
    DragMarkerNote(w, n, m_last_mouse.x(), m_last_mouse.y(), 1);
}

}  // namespace korvex::sigwin

namespace korvex::sigwin {

void COnlineWnd::OnSnapRows() { SetRowArrangement(2); }

void COnlineWnd::OnToggleRowArrangement() {
    const core::OnlineSet* s = Set(m_window_index);
    if (s) SetRowArrangement((s->row_arrangement & 1) ? 0 : 1);
}

}  // namespace korvex::sigwin
