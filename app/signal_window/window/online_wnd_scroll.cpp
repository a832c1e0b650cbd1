// Horizontal scrolling of a signal window over a stored file: the scroll
// bar's messages, shifting the canvases with drawing of the uncovered
// columns, the compare overlay in step, scrolling to a time or cycle, zoom
// to the marked range and the view shift of the compare offset.
#include <QEvent>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/config/language_library.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/drawing/sample_drawing.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

int32_t COnlineWnd::s_last_scroll_code = kEndScroll;

namespace {

constexpr int kAxisBand = 33;

QRgb bar_face() { return rgb_of(ui::sys_colorref(ui::kColorBtnFace)); }

// Scroll-bar mouse releases end a scroll as the end-scroll message does.
class EndScrollFilter final : public QObject {
public:
    explicit EndScrollFilter(COnlineWnd* w) : QObject(w), w_(w) {}
    bool eventFilter(QObject*, QEvent* e) override {
        // After the bar's own release handling, which ends a thumb drag.
        if (e->type() == QEvent::MouseButtonRelease)
            QMetaObject::invokeMethod(w_, [w = w_] { w->OnHScroll(kEndScroll, 0); }, Qt::QueuedConnection);
        return false;
    }

private:
    COnlineWnd* w_;
};

}  // namespace

void COnlineWnd::ConnectHScroll() {
    QScrollBar* bar = HorizontalBar();
    // The bar's own step is replaced by the window's: the slider is put
    // where OnHScroll leaves the position.
    QObject::connect(bar, &QAbstractSlider::actionTriggered, this, [this, bar](int action) {
        int code = -1;
        switch (action) {
            case QAbstractSlider::SliderSingleStepSub: code = kLineLeft; break;
            case QAbstractSlider::SliderSingleStepAdd: code = kLineRight; break;
            case QAbstractSlider::SliderPageStepSub: code = kPageLeft; break;
            case QAbstractSlider::SliderPageStepAdd: code = kPageRight; break;
            case QAbstractSlider::SliderMove: code = kThumbTrack; break;
            default: return;
        }
        if (code == kThumbTrack) {
            OnHScroll(code, bar->sliderPosition());  // the thumb follows the mouse
            return;
        }
        OnHScroll(code, 0);
        bar->setSliderPosition(hscroll_bar_position(HScrollMap(), m_scroll_x));
    });
    QObject::connect(bar, &QAbstractSlider::sliderReleased, this,
                     [this, bar] { OnHScroll(kThumbPosition, bar->sliderPosition()); });
    bar->installEventFilter(new EndScrollFilter(this));
}

int64_t COnlineWnd::FileLargestPosition() {
    const core::OnlineSet* s = Set(m_window_index);
    if (!s) return 0;
    const int width = m_signal_area.right - m_signal_area.left;
    if (GetCycleMode(m_window_index, false) == kCycleExact) {
        const std::vector<int> blocks = BlockScans();
        int64_t total = 0;
        for (int n : blocks) total += n;
        return cycle_largest_position(total, int(blocks.size()), s->time_scale, width);
    }
    int64_t start = 0, end = 0;
    if (!core::signal_slot_time_range(m_file_slot, &start, &end, nullptr)) return 0;
    return timed_largest_position(start, end, s->time_scale, width);
}

int64_t COnlineWnd::EndViewPosition() {
    if (!StoredShown() || GetCycleMode(m_window_index, false) == kCycleExact) return -1;
    return std::max<int64_t>(FileLargestPosition() + 1, 0);
}

HScrollMapping COnlineWnd::HScrollMap() {
    Bind();
    const QScrollBar* bar = HorizontalBar();
    const int maximum = scroll_bar_range_maximum(bar);
    return hscroll_mapping(bar->minimum(), maximum, m_signal_area.right - m_signal_area.left,
                           maximum >= kScrollBarLimit ? FileLargestPosition() : 0);
}

void COnlineWnd::OnHScroll(int code, int thumb) {
    Bind();
    const int w = m_window_index;
    core::OnlineSet* s = Set(w);
    const int width = m_signal_area.right - m_signal_area.left;
    const int step = hscroll_line_step(thumb, m_fine_step != 0, s_last_scroll_code);
    m_all_rows = 1;
    const HScrollMapping map = HScrollMap();
    const int64_t old = m_scroll_x;
    const HScrollStep move = hscroll_step(code, thumb, old, step, width, s_last_scroll_code, map);
    if (!move.handled) {
        if (move.complete) {
            const int saved = m_next_column;
            m_next_column = m_signal_area.left;
            DrawRange(nullptr, 0, width, 0, -1, -1);
            m_next_column = saved;
            DrawCursor(saved, 0, nullptr);
        }
        s_last_scroll_code = code;
        return;
    }
    m_all_rows = move.all_rows ? 1 : 0;
    const int64_t delta = old - move.position;
    if (!m_scroll_reentry && delta != 0) {
        m_scroll_reentry = 1;
        m_scroll_x = move.position;
        HorizontalBar()->setValue(hscroll_bar_position(map, m_scroll_x));
        if (s) s->scroll_position = m_scroll_x;
        const int saved = m_next_column;
        // The cursor stays at its column while the view moves under it: it
        // takes the time it now stands at (kept, its old time would lie
        // outside the view, and the next relayout would go back to it).
        if (GetCycleMode(w, false) != kCycleExact) m_cursor_time = XToTime(w, saved);
        {
            CDC screen(&Front());
            const GdiRect area = SignalArea();
            CMemDC mem(screen, QRect(area.left, area.top, area.Width() + 1, area.Height() + 1));
            mem.dc().FillRect(QRect(area.left, area.top, area.Width() + 1, area.Height() + 1),
                              rgb_of(ui::sys_colorref(ui::kColorWindow)));
            ScrollBy(delta, &mem.dc());
            ScrollAcrossFiles(delta);
            RepaintRect(mem.dc(), w, 0, 0, 0, 0);
            m_next_column = saved;
            DrawCursor(saved, 0, &mem.dc());
            EnableBlinkTimer(true);
        }
        ShowFront(SignalArea().ToQRect().adjusted(0, 0, 1, 1));
        m_scroll_reentry = 0;
    } else {
        m_scroll_x = old;
        if (s) s->scroll_position = old;
    }
    m_all_rows = 1;
    m_fine_step = 0;
    s_last_scroll_code = code;
}

void COnlineWnd::ShiftColumnTables(int64_t delta) {
    const int left = m_signal_area.left;
    const int columns = std::min(m_signal_area.right + 1, kColumnCount) - left;
    if (left < 0) return;
    for (auto* table : {&m_trigger_columns, &m_record_columns, &m_scan_columns})
        shift_line(table->data() + left, columns, delta, 0, 0);
}

void COnlineWnd::DrawUncovered(CDC* dc, QImage& canvas, int delta, int flags) {
    const int left = m_signal_area.left, width = m_signal_area.right - left;
    ForgetLastPoints();
    // The drawing reaches one shifted column beyond the new ones, so they
    // are joined to the picture; that column's other side, which the
    // drawing does not join, is put back from the shifted picture.
    int first = 0, last = delta + 1, kept = left + delta + 1;
    if (delta < 0) {
        first = width + delta;
        last = width;
        kept = left + first - 2;
        flags |= kDrawContinue;  // from the last shifted column on
    }
    if (delta > 0 && GetCycleMode(m_window_index, false) == kCycleExact) {
        // A cycle-exact drawing stops short of the right edge: what was
        // shifted onto it goes.
        CDC edge(&canvas);
        edge.FillWhite(QRect(m_signal_area.right, 0, 1, canvas.height()));
        if (m_signal_area.right < kColumnCount)
            m_trigger_columns[size_t(m_signal_area.right)] = m_record_columns[size_t(m_signal_area.right)] =
                m_scan_columns[size_t(m_signal_area.right)] = 0;
    }
    QImage column;
    if (kept >= left && kept < canvas.width()) column = canvas.copy(kept, 0, 1, canvas.height());
    m_next_column = left + first;
    DrawRange(dc, first, last, flags, -1, -1);
    if (!column.isNull()) {
        CDC back(&canvas), saved(&column);
        back.CopyFrom(saved, QRect(kept, 0, 1, canvas.height()), QPoint(0, 0));
    }
}

int COnlineWnd::ScrollBy(int64_t delta, CDC* dc) {
    Bind();
    const int w = m_window_index;
    if (m_file_slot == core::kProjectSlot || m_file_slot < 0) return 0;
    int64_t start = 0, end = 0;
    if (!core::signal_slot_time_range(m_file_slot, &start, &end, nullptr)) return 0;
    if (delta == 0) return 1;
    const int left = m_signal_area.left, width = m_signal_area.right - left;
    EnableBlinkTimer(false);
    {
        CDC screen(&Front());
        DrawBlinkCursor(dc ? *dc : screen, w, 0);
    }
    CDC bar(&Bar()->m_image);
    bar.FillRect(QRect(left, 0, width + 2, kAxisBand), bar_face());
    DrawTimeAxis(bar, w);
    const int64_t magnitude = delta < 0 ? -delta : delta;
    if (magnitude >= width) {
        m_next_column = left;
        DrawRange(dc, 0, width, 0, -1, -1);
    } else {
        if (m_grid_overlay) shift_canvas_columns(m_grid_canvas, left, m_signal_area.right, delta);
        shift_canvas_columns(m_trace_canvas, left, m_signal_area.right, delta);
        if (GetCycleMode(w, false) == kCycleExact) ShiftColumnTables(delta);
        DrawUncovered(dc, m_trace_canvas, int(delta), 0);
    }
    bar.FillRect(QRect(left, 0, width + 2, kAxisBand), bar_face());
    DrawTimeAxis(bar, w);
    Bar()->update();
    return 1;
}

void COnlineWnd::ScrollAcrossFiles(int64_t delta) {
    Bind();
    if (!m_compare_mode || m_second_slot < 0) return;
    const int w = m_window_index;
    const int front = m_state.displayed_slot;
    const int width = m_signal_area.right - m_signal_area.left;
    const float scale = Set(w) ? Set(w)->time_scale : kDefaultZoom;
    // The overlay moves by the same pixels as the front file.
    m_compare_reference -= delta;
    const int64_t front_position = m_scroll_x;
    ShowFileAt(m_second_slot, m_compare_reference, scale, 1);
    RebuildRows();
    int64_t start = 0, end = 0;
    if (core::signal_slot_time_range(m_file_slot, &start, &end, nullptr) && delta != 0) {
        EnableBlinkTimer(false);
        const int saved = m_next_column;
        CDC third(&m_third_canvas);
        const int64_t magnitude = delta < 0 ? -delta : delta;
        if (magnitude >= width) {
            third.FillWhite(QRect(m_signal_area.left, 0, width + 1, m_third_canvas.height()));
            // The part before the file's start stays empty.
            const int from = m_scroll_x < 0 && -m_scroll_x < width ? int(-m_scroll_x) : 0;
            m_next_column = m_signal_area.left + from;
            ForgetLastPoints();
            if (m_scroll_x > -int64_t(width)) DrawRange(&third, from, width, kSamplesGrey, -1, -1);
        } else {
            shift_canvas_columns(m_third_canvas, m_signal_area.left, m_signal_area.right, delta);
            DrawUncovered(&third, m_third_canvas, int(delta), kSamplesGrey);
        }
        m_next_column = saved;
    }
    ShowFileAt(front, front_position, scale, 1);
    MirrorCompareState();
    RebuildRows();
    m_measurements.Free();
    m_measurements.Load();
    m_measurements.ArrangeLines();
    InvalidateLayout();
}

void COnlineWnd::BringColumnIntoView(int64_t x) {
    const int left = m_signal_area.left, right = m_signal_area.right;
    if (x <= right && x >= left) return;
    int64_t delta = left - x + 5;
    // A column near the file's end would leave the view all but empty.
    if (const int64_t last = EndViewPosition(); last >= 0 && m_scroll_x - delta > last) delta = m_scroll_x - last;
    MoveViewBy(delta);
}

void COnlineWnd::MoveViewBy(int64_t delta) {
    m_scroll_x -= delta;
    if (core::OnlineSet* s = Set(m_window_index)) s->scroll_position = m_scroll_x;
    HorizontalBar()->setValue(hscroll_bar_position(HScrollMap(), m_scroll_x));
    ScrollBy(delta, nullptr);
    ScrollAcrossFiles(delta);
    Redraw(m_window_index, QRect());
}

void COnlineWnd::ScrollToTime(int64_t t, int edge) {
    Bind();
    const int w = m_window_index;
    if (!Set(w)) return;
    BringColumnIntoView(int64_t(TimeToX(t, w)) - (edge ? 1 : 0));
    // The column nearest to t.
    const float z = Set(w)->time_scale;
    const int64_t half = z > 0 ? int64_t(std::llround(0.5 / double(z))) : 0;
    DrawCursor(TimeToX(t + half, w), 0, nullptr);
    EnableBlinkTimer(true);
    m_cursor_time = t;
}

void COnlineWnd::ScrollToCyclePosition(int record, int scan, int edge) {
    Bind();
    const int w = m_window_index;
    if (!Set(w)) return;
    core::signal_slot_seek_time_active(m_file_slot, m_time_origin);
    const int64_t x = CyclePositionToColumn(record, scan) - (edge ? 1 : 0);
    BringColumnIntoView(x);
    const int64_t t = (int64_t(record) + 1) * (int64_t(1) << 32) + scan + 1;
    DrawCursor(TimeToX(t, w) - (edge ? 1 : 0), 0, nullptr);
    EnableBlinkTimer(true);
    m_cursor_time = t;
}

void COnlineWnd::ZoomToMarkedRange() {
    Bind();
    const int w = m_window_index;
    float scale = 0;
    unsigned message = 0;
    const bool zoom = marked_range_scale(uint64_t(m_marked_start), uint64_t(m_marked_end),
                                         m_signal_area.right - m_signal_area.left, kMaxZoom, &scale, &message);
    if (message) display_message(message, 0, 0);
    if (!zoom) return;
    SetZoom(w, kZoomSet, scale);
    UpdateScrollRange();
    ScrollToTime(std::min(m_marked_start, m_marked_end), 1);
}

void COnlineWnd::ShiftView(int64_t delta) {
    Bind();
    m_scroll_x += delta;
    if (core::OnlineSet* s = Set(m_window_index)) s->scroll_position = m_scroll_x;
    char text[24];
    std::snprintf(text, sizeof text, "%ld", long(int32_t(uint32_t(uint64_t(m_scroll_x - m_compare_reference)))));
    Bar()->SetText(1061, text);
}

}  // namespace korvex::sigwin
