// Compare mode of a signal window: a second stored file drawn as the grey
// overlay in the third canvas, each file at its own horizontal position,
// and switching which of the two is in front.
#include <QAbstractButton>
#include <QScrollBar>
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/config/project_config.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "core/config/program_state.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

namespace {

constexpr int kLowerFileButton = 1054, kHigherFileButton = 1055;
constexpr int kBarGrowth = 40;

bool file_slot(int slot) { return slot >= 0 && slot < core::kProjectSlot; }

// A compared file's marker and note edits are written as they stand, as
// nobody asks about them.
void write_edits(int slot) {
    if (core::signal_slot_is_modified(slot) && core::signal_slot_write_directory(slot, false))
        core::signal_slot_clear_modified(slot);
}

// One reference to a file's slot released, its edits written first.
void release_compared_slot(int slot) {
    write_edits(slot);
    core::signal_slot_close(&slot);
}

}  // namespace

void COnlineWnd::BuildRowsOfFile() {
    signal_window_host().BuildWindowSignalRows(m_window_index, FirstWindowOfFile(), 0);
}

void COnlineWnd::RebuildRows() {
    BuildRowsOfFile();
    LayoutRows(m_window_index);
}

void COnlineWnd::MirrorCompareState() {
    core::OnlineSet* s = Set(m_window_index);
    if (!s) return;
    s->owner_key = m_state.displayed_slot;
    s->second_key = m_second_slot;
    s->second_key_enabled = m_compare_mode;
}

void COnlineWnd::ShowFileAt(int slot, int64_t position, float scale, int keep_drivers) {
    m_state.displayed_slot = slot;
    Bind();
    core::signal_slot_activate(slot, keep_drivers);
    // Each file keeps its own view; the scale is the one both share.
    if (core::OnlineSet* s = Set(m_window_index)) {
        s->scroll_position = position;
        s->time_scale = scale;
    }
    m_scroll_x = position;
}

void COnlineWnd::SetCompareButtons() {
    if (!m_compare_buttons_connected) {
        m_compare_buttons_connected = true;
        for (int id : {kLowerFileButton, kHigherFileButton}) {
            auto* button = qobject_cast<QAbstractButton*>(Bar()->Control(id));
            if (!button) continue;
            button->setCheckable(true);
            QObject::connect(button, &QAbstractButton::clicked, this, [this, id] {
                if (id == kLowerFileButton)
                    OnShowLowerFile();
                else
                    OnShowHigherFile();
                SetCompareButtons();
            });
        }
    }
    const bool lower_in_front = m_state.displayed_slot < m_second_slot;
    if (auto* b = qobject_cast<QAbstractButton*>(Bar()->Control(kLowerFileButton))) b->setChecked(lower_in_front);
    if (auto* b = qobject_cast<QAbstractButton*>(Bar()->Control(kHigherFileButton))) b->setChecked(!lower_in_front);
}

int COnlineWnd::ChooseOtherFile(int* partner) {
    const int own = m_state.displayed_slot;
    const auto chosen = [&]() {
        const int index = signal_window_host().ChooseSignalWindow(m_window_index);
        const COnlineWnd* other = signal_window_registry().Get(index);
        if (!other) return -1;
        *partner = index;
        return int(other->m_state.displayed_slot);
    };
    const int open = core::signal_slot_count();
    if (open > 2) return chosen();
    if (open < 2) return -1;
    ActivateFileSlot();
    int others = 0;
    if (core::g_project_config) {
        const core::ProjectConfigRecord& r = *core::g_project_config->live();
        for (int i = 0; i < std::min<int>(r.open_window_count, core::kMaxOnlineSets); ++i) {
            const int k = r.online_sets[size_t(i)].owner_key;
            if (k != own && k != -1 && k != core::kProjectSlot) ++others;
        }
    }
    if (others > 1) return chosen();
    int other = -1;
    for (int k = 0; k < core::kProjectSlot && other < 0; ++k)
        if (k != own && core::signal_slot_is_valid(k)) other = k;
    int found = -1;
    for (int i = 0; i < core::kWindowCount; ++i) {
        core::SignalWindowState* w = signal_window_host().NextSignalWindow(&i, false);
        if (!w) break;
        if (i != m_window_index) found = i;
    }
    if (found < 0) return -1;
    *partner = found;
    return other;
}

void COnlineWnd::CompareOn() {
    const int w = m_window_index;
    m_start_slot = m_state.displayed_slot;
    m_compare_reference = 0;
    int partner = -1;
    const int other = ChooseOtherFile(&partner);
    if (!file_slot(other) || other == m_start_slot) return;
    m_partner_window = partner;
    const std::string name = core::signal_slot_file_name(other);
    // The file leaves its own windows: it is shown here from now on. The
    // windows share one reference to its slot, which goes with them (a
    // window closed with its closing flag set leaves the slot to its closer).
    bool closed = false;
    for (int i = 0; i < core::kWindowCount; ++i) {
        COnlineWnd* o = signal_window_registry().Get(i);
        if (!o || o == this || o->m_state.displayed_slot != other || o->m_state.closing) continue;
        if (core::OnlineSet* set = Set(i); set && !set->file_placed) {
            m_compare_closed_sets.push_back(i);
            set->compare_kept_flags = set->flags_word;
        }
        o->m_state.closing = 1;
        o->close();
        closed = true;
    }
    if (closed) release_compared_slot(other);
    int second = -1;
    if (core::signal_file_open_into_slot(name, &second, -1, -1) != core::kSlotOpened || !file_slot(second)) {
        // The other file could not be opened again: compare mode stays off.
        if (file_slot(second)) core::signal_slot_close(&second);
        ActivateFileSlot();
        return;
    }
    core::signal_slot_clear_modified(second);
    m_second_slot = second;
    m_compare_mode = 1;
    m_two_files = 1;
    Bind();
    core::signal_slot_activate(m_file_slot, 0);
    MirrorCompareState();
    core::OnlineSet* s = Set(w);
    m_compare_reference = s ? s->scroll_position : 0;
    m_signal_area.bottom -= kBarGrowth;
    m_scroll_x = s ? s->scroll_position : 0;
    SwitchFile(m_second_slot);
    SetCompareButtons();
    ShiftView(0);
}

void COnlineWnd::CompareOff() {
    const int w = m_window_index;
    ActivateFileSlot();
    if (m_start_slot == m_second_slot) {
        // The compared file in front has its edits in the window's set,
        // which the file in front now gives back to the other: written now.
        write_edits(m_state.displayed_slot);
        SwitchFile(m_second_slot);
    }
    m_compare_mode = 0;
    m_two_files = 0;
    {
        CDC third(&m_third_canvas);
        third.FillWhite(QRect(m_signal_area.left, 0, m_signal_area.right - m_signal_area.left + 1, m_back_buffer_height));
        CDC screen(&Front());
        RepaintRect(screen, w, 0, 0, 0, 0);
        ShowFront(SignalArea().ToQRect().adjusted(0, 0, 1, 1));
    }
    // The file goes back to a window of its own below.
    for (const int index : m_compare_closed_sets)
        if (core::OnlineSet* s = Set(index)) s->compare_kept_flags = 0;
    m_compare_closed_sets.clear();
    const std::string name = core::signal_slot_file_name(m_second_slot);
    release_compared_slot(m_second_slot);
    m_second_slot = -1;
    MirrorCompareState();
    // The file was open before compare took it into this window: opened in
    // a window of its own again, the project's open files are as they were.
    const uint8_t project_modified = core::g_project_modified;
    if (!name.empty()) core::frame_services().OpenSignalFile(name);
    core::g_project_modified = project_modified;
    LayoutHeaderBar(w);
    m_overlay_y_offset = 0;
}

void COnlineWnd::OnCompareFiles() {
    Bind();
    m_bit_measurement = 0;
    if (m_compare_mode)
        CompareOff();
    else
        CompareOn();
}

void COnlineWnd::SwitchFile(int slot) {
    Bind();
    const int w = m_window_index;
    m_overlay_y_offset = 0;
    if (!m_compare_mode || !file_slot(m_second_slot)) return;
    if (slot != -1 && slot == m_state.displayed_slot) return;
    const int column = m_next_column;
    const int64_t reference = m_compare_reference;
    const float scale = Set(w) ? Set(w)->time_scale : kDefaultZoom;
    RenderCompareFile(m_state.displayed_slot, 0);
    m_compare_reference = m_scroll_x;
    const int front = m_second_slot;
    m_second_slot = m_state.displayed_slot;
    m_state.displayed_slot = front;
    Bind();
    ActivateFileSlot();
    MirrorCompareState();
    core::OnlineSet* s = Set(w);
    m_scroll_x = reference;
    if (s) {
        s->scroll_position = reference;
        s->time_scale = scale;
    }
    RebuildRows();
    set_scroll_bar_range(VerticalBar(), 0, std::max(0, GetRowsBottom(w) + 10 + m_measurements.GetLabelHeight()),
                         m_signal_area.bottom - m_signal_area.top);
    ShiftView(0);
    core::SignalFileDate date{};
    if (core::signal_slot_time_range(front, &m_time_origin, nullptr, &date)) m_start_date = date;
    RelayoutAndRedraw(nullptr, 0);
    m_overlay_y_offset = m_measurements.GetLabelHeight() - m_compare_label_height;
    if (m_overlay_y_offset != 0 && !m_third_canvas.isNull()) {
        const QImage moved = m_third_canvas.copy();
        CDC third(&m_third_canvas), from(const_cast<QImage*>(&moved));
        const int width = m_signal_area.right - m_signal_area.left + 1;
        third.FillWhite(QRect(m_signal_area.left, 0, width, m_back_buffer_height));
        third.CopyFrom(from, QRect(m_signal_area.left, m_overlay_y_offset, width, m_back_buffer_height),
                       QPoint(m_signal_area.left, 0));
    }
    {
        CDC screen(&Front());
        screen.FillRect(QRect(m_signal_area.right + 1, 0, Front().width() - m_signal_area.right - 1, Front().height()),
                        rgb_of(ui::sys_colorref(ui::kColorBtnFace)));
    }
    m_next_column = column;
    DrawCursor(column, 0, nullptr);
    const std::string title = std::string(s ? s->name : "") + " [" +
                              core::path_file_name_part(core::signal_slot_file_name(front)) + "]";
    setWindowTitle(QString::fromStdString(title));
    // Names, values and label band follow the file now in front.
    InvalidateLayout();
}

void COnlineWnd::OnShowLowerFile() {
    Bind();
    SwitchFile(std::min(m_state.displayed_slot, m_second_slot));
}

void COnlineWnd::OnShowHigherFile() {
    Bind();
    SwitchFile(std::max(m_state.displayed_slot, m_second_slot));
}

void COnlineWnd::RefreshCompareView() {
    Bind();
    if (!m_compare_mode || !PumpEvents()) return;
    const int w = m_window_index;
    const int64_t cursor = m_cursor_time;
    const float scale = Set(w) ? Set(w)->time_scale : kDefaultZoom;
    MirrorCompareState();
    int64_t second_position = 0, front_position = 0;
    CompareScrollPositions(&second_position, &front_position);
    const int front = m_state.displayed_slot;
    ShowFileAt(m_second_slot, second_position, scale, 0);
    RenderCompareFile(m_second_slot, 0);
    m_compare_reference = second_position;
    ShowFileAt(front, front_position, scale, 0);
    MirrorCompareState();
    RebuildRows();
    RelayoutAndRedraw(nullptr, 0);
    ShiftView(0);
    m_next_column = TimeToX(cursor, w);
    DrawCursor(m_next_column, 0, nullptr);
}

}  // namespace korvex::sigwin
