// The entries of the time-axis bar (the typed time scale, the zoom and
// unit spins, the buttons, the read-only time fields) and the client's
// context request and double click.
#include <QContextMenuEvent>
#include <QEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolButton>
#include <charconv>
#include <optional>
#include <string>

#include "core/config/program_settings.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/window/online_wnd.h"

namespace korvex::sigwin {

namespace {

constexpr int kZoomSpin = 1035, kUnitSpin = 1062, kShiftSpin = 1216, kCompareOffset = 1061;

// The compare offset as typed: a whole number of pixels within what a
// view can be moved by without the position overflowing, else nothing.
constexpr int64_t kLargestOffset = int64_t(1) << 40;
std::optional<int64_t> typed_offset(std::string text) {
    const size_t first = text.find_first_not_of(' '), last = text.find_last_not_of(' ');
    if (first == std::string::npos) return std::nullopt;
    text = text.substr(first, last - first + 1);
    int64_t v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (error != std::errc() || end != text.data() + text.size() || v > kLargestOffset || v < -kLargestOffset)
        return std::nullopt;
    return v;
}

// Watches the client and the bar's controls: the context request and the
// double click of the client; a press on a spin gives its delta (upper
// half +1, lower half -1); the time fields hand the focus on.
class WindowInput final : public QObject {
public:
    explicit WindowInput(COnlineWnd* window) : QObject(window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* control = qobject_cast<QWidget*>(watched);
        // A disabled control (the window while it prints) takes no input.
        if (!control || !control->isEnabled()) return false;
        if (control == window_->Client()) return ClientEvent(event);
        const QString name = control->objectName();
        if (event->type() == QEvent::FocusIn &&
            (name == QStringLiteral("id1050") || name == QStringLiteral("id1063"))) {
            // The read-only time fields pass the focus to the signal area.
            // Not to the sub-window: it gives the focus back to its last focus
            // child, this field, and the focus would go round for ever.
            if (!handing_back_) {
                handing_back_ = true;
                window_->Client()->setFocus(Qt::OtherFocusReason);
                handing_back_ = false;
            }
            return false;
        }
        if (event->type() != QEvent::MouseButtonPress) return false;
        const int delta = static_cast<QMouseEvent*>(event)->position().y() < control->height() / 2.0 ? 1 : -1;
        if (name == QStringLiteral("id%1").arg(kZoomSpin)) window_->OnZoomSpin(delta);
        else if (name == QStringLiteral("id%1").arg(kUnitSpin)) window_->OnUnitSpin(delta);
        else if (name == QStringLiteral("id%1").arg(kShiftSpin)) window_->OnShiftSpin(delta);
        else return false;
        return true;
    }

private:
    bool ClientEvent(QEvent* event) {
        if (event->type() == QEvent::ContextMenu) {
            window_->OnContextMenu(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            window_->m_last_mouse = static_cast<QMouseEvent*>(event)->position().toPoint();
            window_->OnEditMarker();
        }
        return false;  // the default handling follows
    }

    COnlineWnd* window_;
    bool handing_back_ = false;
};

}  // namespace

void COnlineWnd::WireTimeAxisBar() {
    auto* input = new WindowInput(this);
    // Found by the destructor, which removes it before the children go.
    input->setObjectName(QString::fromLatin1(kWindowInputName));
    Client()->installEventFilter(input);
    for (int id : {kZoomSpin, kUnitSpin, kShiftSpin, int(wcmd::kCursorTime), int(wcmd::kTimeDifference)})
        if (QWidget* c = Bar()->Control(id)) c->installEventFilter(input);
    for (uint32_t id : {wcmd::kApplyScale, wcmd::kAbsoluteTime, wcmd::kRelativeTimeButton})
        if (auto* button = qobject_cast<QToolButton*>(Bar()->Control(int(id))))
            QObject::connect(button, &QToolButton::clicked, this, [this, id] { ExecuteCommand(id); });
    if (auto* field = qobject_cast<QLineEdit*>(Bar()->Control(CTimeAxisBar::kScaleValue)))
        QObject::connect(field, &QLineEdit::returnPressed, this, [this] { ExecuteCommand(wcmd::kApplyScale); });
}

void COnlineWnd::RedrawAfterZoom(float before) {
    const core::OnlineSet* s = Set(m_window_index);
    if (!s || core::g_recording_state != core::kStateShowingStoredFile || m_file_slot == core::kProjectSlot ||
        m_file_slot == -1 || s->time_scale == before)
        return;
    if (core::g_window_layout_busy) g_skip_cursor_redraw = 1;
    if (m_compare_mode)
        RefreshCompareView();
    else
        FlushAndRelayout();
}

void COnlineWnd::ZoomAndRedraw(int op, float value) {
    Bind();
    const core::OnlineSet* s = Set(m_window_index);
    if (!s) return;
    EnableBlinkTimer(false);
    const float before = s->time_scale;
    SetZoom(m_window_index, op, value);
    RedrawAfterZoom(before);
    EnableBlinkTimer(true);
}

void COnlineWnd::OnApplyTimeScale() {
    Bind();
    const core::OnlineSet* s = Set(m_window_index);
    if (!s) return;
    // In compare mode the typed offset comes first: the view moves until
    // the offset shown is the one typed.
    if (m_compare_mode) {
        if (const std::optional<int64_t> offset = typed_offset(Bar()->Text(kCompareOffset)))
            ShiftBy(*offset - (m_scroll_x - m_compare_reference));
    }
    const std::optional<float> scale =
        typed_time_scale(Bar()->Text(CTimeAxisBar::kScaleValue), Bar()->Text(CTimeAxisBar::kScaleUnit),
                         GetCycleMode(m_window_index, false));
    // A text that is no scale keeps the old one, shown again in the fields.
    ZoomAndRedraw(kZoomSet, scale ? *scale : s->time_scale);
    // The keys go back to the traces. Not to the sub-window, which would
    // hand them to its last focus child, the field.
    Client()->setFocus(Qt::OtherFocusReason);
}

void COnlineWnd::OnZoomSpin(int delta) { ZoomAndRedraw(delta > 0 ? kZoomFiner : kZoomCoarser, 1.0f); }

void COnlineWnd::OnUnitSpin(int delta) { ZoomAndRedraw(delta > 0 ? kZoomUnitDown : kZoomUnitUp, 1.0f); }

void COnlineWnd::ShiftBy(int64_t move) {
    Bind();
    const int w = m_window_index;
    const int64_t minimum = HorizontalBar()->minimum();
    if (m_scroll_x + move < minimum) move = minimum - m_scroll_x;
    const int64_t old = m_scroll_x;
    ShiftView(move);
    HorizontalBar()->setValue(hscroll_bar_position(HScrollMap(), m_scroll_x));
    const int kept = m_next_column;
    CDC screen(&Front());
    ScrollBy(old - m_scroll_x, &screen);
    RepaintRect(screen, w, 0, 0, 0, 0);
    m_next_column = kept;
    DrawCursor(kept, 0, &screen);
    ShowFront(SignalArea().ToQRect().adjusted(0, 0, 1, 1));
    EnableBlinkTimer(true);
}

void COnlineWnd::OnShiftSpin(int delta) { ShiftBy(-int64_t(delta)); }

}  // namespace korvex::sigwin
