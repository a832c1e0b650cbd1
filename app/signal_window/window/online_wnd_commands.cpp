// The signal window's commands: the table of handlers and enabling rules,
// command images, the help lookup, markers, statistics, the searches and
// dialogs of the analysis tools and the frame commands sent on.
#include <QCursor>
#include <QPainter>
#include <QToolButton>
#include <algorithm>
#include <cstring>

#include "core/config/program_settings.h"
#include "core/config/language_library.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/marks/ui/marker_note_dlg.h"
#include "signal_window/panes/pane_text.h"
#include "signal_window/window/online_wnd.h"
#include "ui/pictures/pictures.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

namespace {

constexpr unsigned kMsgRangeEmpty = 0x20100303;
constexpr int kMarkerCursor = 258;

}  // namespace

// ---- the table -------------------------------------------------------------------------

void COnlineWnd::RegisterCommands() {
    using namespace wcmd;
    ui::CommandTable& t = m_commands;
    // The rules of the mouse code's commands (32900, 32919, 33106) are its own.
    for (uint32_t id : {kSearchBitPattern, kSearchEdge, kSearchTrigger, kSearchTime, kGrid, kSelection, kScaling,
                        kSamplePoints, kSaveRange, kFileInfo, kStatistics, kDeleteMarker, kSearchMarker, kSnapRows,
                        kRowArrangement, kMarkRange, kPrintRange, kExportRange, kRelativeTime, kNewMarker,
                        kSearchAnalog, kCompare})
        t.OnUpdate(id, [this](ui::CommandUI& ui) { window_command_rule(ui.Id(), CommandState(), ui); });

    t.On(kFocusScale, [this](uint32_t) {
        if (QWidget* field = Bar()->Control(CTimeAxisBar::kScaleValue)) field->setFocus();
    });
    t.On(kApplyScale, [this](uint32_t) { OnApplyTimeScale(); });
    t.On(kAbsoluteTime, [this](uint32_t) { SetTimeDisplay(false); });
    t.On(kRelativeTimeButton, [this](uint32_t) { SetTimeDisplay(true); });
    t.On(kRelativeTime, [this](uint32_t) { SetTimeDisplay(IsAbsoluteTime() != 0); });
    t.On(kInvalidate, [this](uint32_t) { Client()->update(); });
    t.On(kSearchBitPattern, [this](uint32_t) { RunSearch(core::SearchDialog::BitPattern); });
    t.On(kSearchEdge, [this](uint32_t) { RunSearch(core::SearchDialog::Edge); });
    t.On(kSearchTrigger, [this](uint32_t) { RunSearch(core::SearchDialog::Trigger); });
    t.On(kSearchTime, [this](uint32_t) { RunSearch(core::SearchDialog::Time); });
    t.On(kSearchAnalog, [this](uint32_t) { RunSearch(core::SearchDialog::Analog); });
    t.On(kSearchMarker, [this](uint32_t) { RunSearch(core::SearchDialog::Marker); });
    t.On(kGrid, [this](uint32_t) { OnGrid(); });
    t.On(kHelp, [this](uint32_t) { OnHelp(); });
    t.On(kSelection, [this](uint32_t) { SendToFrame(kFrameSelection, true); });
    t.On(kScaling, [this](uint32_t) { SendToFrame(kFrameScaling, true); });
    t.On(kSaveRange, [this](uint32_t) { SendToFrame(kFrameSaveRange, true); });
    t.On(kPrintRange, [this](uint32_t) { SendToFrame(kFramePrint, false); });
    t.On(kExportRange, [this](uint32_t) { SendToFrame(kFrameExport, false); });
    t.On(kFileInfo, [this](uint32_t) { OnFileInfo(); });
    t.On(kResizePointer, [this](uint32_t) {
        // The resize pointer shows for an instant only: the current one returns at once.
        const QCursor before = Client()->cursor();
        Client()->setCursor(Qt::SizeVerCursor);
        Client()->setCursor(before);
    });
    t.On(kStatistics, [this](uint32_t) { OnStatistics(); });
    t.On(kDeleteMarker, [this](uint32_t) { OnDeleteMarkerCommand(); });
    t.On(kEditMarker, [this](uint32_t) { OnEditMarker(); });
    t.On(kMarkRange, [this](uint32_t) { OnMarkRange(); });
    t.On(kNewMarker, [this](uint32_t) { OnNewMarker(); });
    t.On(kSamplePoints, [this](uint32_t) { OnToggleSamplePoints(); });
    t.On(kSnapRows, [this](uint32_t) { OnSnapRows(); });
    t.On(kRowArrangement, [this](uint32_t) { OnToggleRowArrangement(); });
    t.On(kCompare, [this](uint32_t) { OnCompareFiles(); });
}

bool COnlineWnd::ExecuteCommand(uint32_t id) {
    const ui::CommandHandler* handler = m_commands.Handler(id);
    if (!handler) return false;
    // Keys, buttons and the mouse reach commands past the menus: the
    // command's rule decides for them as it does for its menu item.
    if (const ui::UpdateRule* rule = m_commands.Rule(id)) {
        ui::CommandUI state(id);
        (*rule)(state);
        if (!state.Enabled()) return true;
    }
    const ui::CommandHandler run = *handler;  // the handler may change the table
    run(id);
    return true;
}

WindowCommandState COnlineWnd::CommandState() {
    Bind();
    WindowCommandState st;
    st.recording_state = core::g_recording_state;
    st.file_slot = m_file_slot;
    st.graphic = DisplayMode() == 1;
    st.cycle_exact = GetCycleMode(m_window_index, false) == kCycleExact;
    st.range_set = m_marked_start != 0 && m_marked_end != 0;
    st.project_open = core::g_project_open != 0;
    st.open_slots = core::signal_slot_count();
    st.comparison = m_compare_mode != 0;
    if (core::g_project_config) st.has_signals = core::g_project_config->live()->signal_count > 0;
    if (const core::OnlineSet* s = Set(m_window_index)) {
        st.has_rows = s->row_count > 0;
        for (int i = 0; s->rows && i < s->row_count; ++i) st.bit_row = st.bit_row || (s->rows[i].type & kRowTypeBit);
        st.has_markers = !s->markers.empty();
        st.grid = s->grid != 0;
        st.sample_points = s->sample_points != 0;
        st.relative_time = s->relative_time != 0;
        st.auto_arrangement = s->row_arrangement & 1;
    }
    return st;
}

// ---- images and help --------------------------------------------------------------------

QImage* COnlineWnd::GetCommandImage(QImage* bitmap, uint32_t command) {
    const std::optional<CommandImage> image = command_image(command);
    if (!bitmap || !image) return nullptr;
    const QImage strip = ui::toolbar_strip(image->strip);
    const int h = strip.height();
    if (strip.isNull() || h <= 0 || (image->index + 1) * h > strip.width()) return nullptr;
    if (bitmap->isNull() || bitmap->size() != QSize(16, 16)) *bitmap = QImage(h, h, QImage::Format_RGB32);
    QPainter p(bitmap);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(QPoint(0, 0), strip, QRect(image->index * h, 0, h, h));
    return bitmap;
}

uint32_t COnlineWnd::GetHelpContext(const QPoint& screen) {
    Bind();
    HelpGeometry g;
    g.client = QRect(Client()->mapToGlobal(QPoint(0, 0)), Client()->size());
    g.area_left = m_signal_area.left;
    g.area_right = m_signal_area.right;
    g.control_rect = [this](int id) -> std::optional<QRect> {
        const QWidget* c = Bar()->Control(id);
        if (!c || c->isHidden()) return std::nullopt;
        return QRect(c->mapToGlobal(QPoint(0, 0)), c->size());
    };
    return help_context_at(screen, DisplayMode() == 1, g);
}

void COnlineWnd::OnHelp() {
    core::frame_services().WinHelp(GetHelpContext(m_help_point), core::kHelpContextPopup);
    m_help_point = QPoint(0, 0);
}

// ---- markers --------------------------------------------------------------------------------

void COnlineWnd::MarkFileModified() {
    core::signal_slot_mark_modified();
    core::g_project_modified = 1;
}

int COnlineWnd::FindMarkerAt(int x, int y) {
    Bind();
    const core::OnlineSet* s = Set(m_window_index);
    if (!s) return -1;
    const int row_y = y + m_scroll_y - m_measurements.GetLabelHeight();
    return marker_at(s->markers, x, row_y, [this](int64_t t) { return TimeToX(t, m_window_index); });
}

void COnlineWnd::DeleteMarker(int n, bool redraw) {
    Bind();
    core::OnlineSet* s = Set(m_window_index);
    if (!s || n < 0 || size_t(n) >= s->markers.size()) return;
    s->markers.erase(s->markers.begin() + n);
    if (s->markers.empty()) std::vector<core::SignalMarker>().swap(s->markers);
    if (redraw) {
        CDC screen(&Front());
        RepaintRect(screen, m_window_index, 0, 0, 0, 0);
        ShowFront(SignalArea().ToQRect());
    }
    MarkFileModified();
}

void COnlineWnd::OnDeleteMarkerCommand() {
    const int n = FindMarkerAt(m_last_mouse.x(), m_last_mouse.y());
    if (n >= 0) DeleteMarker(n, true);
    m_bit_measurement = 0;
    if (n < 0) signal_window_host().SendFrameCommand(int(wcmd::kFrameDeleteMarkers));
}

void COnlineWnd::OnNewMarker() {
    if (!PumpEvents()) return;
    m_new_marker_armed = 1;
    m_bit_measurement = 0;
    Client()->setCursor(ui::picture_cursor(kMarkerCursor));
}

void COnlineWnd::PlaceNewMarker() {
    Bind();
    const int w = m_window_index;
    CDC screen(&Front());
    CMarkerNoteDlg note(&screen, this);
    const bool ok = note.DoModal() == QDialog::Accepted;
    const auto repaint = [&] {
        RepaintRect(screen, w, 0, 0, 0, 0);
        ShowFront(SignalArea().ToQRect());
    };
    if (!ok || note.m_text.empty()) {
        repaint();  // takes the arrow's preview away
        return;
    }
    const QPoint at = Client()->mapFromGlobal(note.pos()) + QPoint(8, 4);
    if (!AddMarker(w, at.x(), at.y(), note.m_tip_x, note.m_tip_y, note.m_text)) return;
    core::OnlineSet* s = Set(w);
    core::SignalMarker& added = s->markers.back();
    added.popup_width = note.m_note_width;
    added.popup_height = note.m_note_height;
    repaint();
    DrawMarkerNote(w, screen, int(s->markers.size()) - 1);
    ShowFront(SignalArea().ToQRect());
    MarkFileModified();
}

// ---- rows, pages, statistics --------------------------------------------------------------

int COnlineWnd::NearestRowAt(int x, int y) {
    Bind();
    const int w = m_window_index;
    const core::OnlineSet* s = Set(w);
    if (!s || !s->rows || s->row_count < 1) return -1;
    std::vector<std::optional<int>> ys;
    for (int i = 0; i < s->row_count; ++i) {
        const SignalRow& row = s->rows[i];
        double value = 0;
        if (!row.record || !GetValueDifference(w, row.record, &value, x, -1))
            ys.push_back(std::nullopt);
        else
            ys.push_back(trace_y(row, *row.record, value));
    }
    // Rows keep their y from the top of the rows; the point is a client point.
    return nearest_of(ys, y + m_scroll_y - m_measurements.GetLabelHeight());
}

uint64_t COnlineWnd::GetPrintPageCount() {
    Bind();
    const int w = m_window_index;
    int64_t left = 0, right = 0, start = 0, end = 0;
    FormatTime(w, m_signal_area.left, &left, false, true, false);
    FormatTime(w, m_signal_area.right, &right, false, true, false);
    core::signal_slot_time_range(m_file_slot, &start, &end, nullptr);
    return print_page_count(left, right, start, end);
}

void COnlineWnd::OnStatistics(bool signal_info) {
    Bind();
    const int w = m_window_index;
    m_bit_measurement = 0;
    const QPoint p = m_last_mouse;
    int row = 0;
    if (p.x() < m_signal_area.left) {
        int index = -1, part = 0;
        if (m_name_pane.HitTest(p, &index, &part, true) && index >= 0) row = index;
    } else if (p.x() < m_signal_area.right) {
        row = std::max(NearestRowAt(p.x(), p.y()), 0);
    }
    // Asked for from a menu or over the traces, the statistics are computed
    // over the shown file whatever point the mouse last left in the window
    // (none at all in a window it never crossed).
    const int compute =
        !signal_info && core::g_recording_state == core::kStateShowingStoredFile && m_file_slot != core::kProjectSlot;
    int64_t from = 0, to = 0;
    if (m_marked_start && m_marked_end) {
        if (m_marked_start == m_marked_end) {
            ::display_message(kMsgRangeEmpty, 0, 0);
            return;
        }
        from = int64_t(std::min(uint64_t(m_marked_start), uint64_t(m_marked_end)));
        to = int64_t(std::max(uint64_t(m_marked_start), uint64_t(m_marked_end)));
    }
    // The dialog keeps the row's copy of an edited symbol in step with its
    // record's, so an edit shows as a change against the symbol before it.
    const core::OnlineSet* before = Set(w);
    const SignalRow* row_before = before && before->rows && row < before->row_count ? &before->rows[row] : nullptr;
    const std::string symbol_before =
        row_before ? std::string(row_before->symbol, strnlen(row_before->symbol, sizeof row_before->symbol)) : "";
    core::analysis_services().RunSignalStatistics(w, compute, row, from, to);
    const core::OnlineSet* s = Set(w);
    if (!s || !s->rows || row >= s->row_count || !s->rows[row].record) return;
    const SignalRow& r = s->rows[row];
    // Both are fixed fields that a full-length symbol fills without an end.
    const std::string symbol_after(r.record->symbol, strnlen(r.record->symbol, sizeof r.record->symbol));
    if (std::string(r.symbol, strnlen(r.symbol, sizeof r.symbol)) == symbol_after && symbol_after == symbol_before) return;
    MarkFileModified();
    CDC screen(&Front());
    RecalcLayout(w, screen, QRect(QPoint(0, m_signal_area.top), QPoint(m_signal_area.left, m_signal_area.bottom)));
}

// ---- searches, dialogs and frame commands ------------------------------------------------

void COnlineWnd::RunSearch(core::SearchDialog kind) {
    Bind();
    m_bit_measurement = 0;
    core::analysis_services().RunSearchDialog(kind, m_window_index, IsAbsoluteTime() != 0);
}

void COnlineWnd::OnFileInfo() {
    Bind();
    core::analysis_services().RunSignalFileInfo(m_window_index, m_file_slot);
}

void COnlineWnd::SendToFrame(uint32_t command, bool clear_bit_measurement) {
    if (clear_bit_measurement) m_bit_measurement = 0;
    signal_window_host().SendFrameCommand(int(command));
}

// ---- grid, range, time display --------------------------------------------------------------

void COnlineWnd::OnGrid() {
    Bind();
    core::OnlineSet* s = Set(m_window_index);
    if (!s) return;
    s->grid = s->grid ? 0 : 1;
    m_grid_overlay = s->grid;
    CDC screen(&Front());
    RepaintRect(screen, m_window_index, 0, 0, 0, 0);
    ShowFront(SignalArea().ToQRect());
}

void COnlineWnd::OnMarkRange() {
    m_range_marking = 1;
    m_bit_measurement = 0;
    m_marked_start = m_marked_end = m_cursor_time;
}

core::SignalWindowState* COnlineWnd::FrameView() {
    m_state.mark_time_a = m_marked_start;
    m_state.mark_time_b = m_marked_end;
    return &m_state;
}

void COnlineWnd::ForgetMarkedRange() {
    m_marked_start = m_marked_end = 0;
    m_range_extent[0] = m_range_extent[1] = 0;
    m_range_marking = 0;
}

void COnlineWnd::SetTimeDisplay(bool relative) {
    Bind();
    const int w = m_window_index;
    core::OnlineSet* s = Set(w);
    if (!s) return;
    for (int id : {int(wcmd::kAbsoluteTime), int(wcmd::kRelativeTimeButton)}) {
        if (auto* button = qobject_cast<QToolButton*>(Bar()->Control(id))) {
            button->setCheckable(true);
            button->setChecked((id == int(wcmd::kRelativeTimeButton)) == relative);
        }
    }
    s->relative_time = relative ? 1 : 0;
    ShowCursorPosition(w, m_next_column);
    if (!Bar()->m_image.isNull()) {
        CDC bar(&Bar()->m_image);
        bar.FillRect(QRect(m_signal_area.left, 0, Bar()->width() - 3 - m_signal_area.left, 33),
                     rgb_of(ui::sys_colorref(ui::kColorBtnFace)));
        DrawTimeAxis(bar, w);
        Bar()->update();
    }
    MarkFileModified();
}

}  // namespace korvex::sigwin
