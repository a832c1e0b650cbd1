#include "ui/status/status.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <chrono>
#include <cstdio>
#include <functional>

#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/dialog_placement.h"
#include "ui/frame_link.h"
#include "ui/gui_thread.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

namespace korvex::ui {

namespace {

// Template 180: the text on top, the markers on one line, Cancel below.
constexpr QRect kTextRect(10, 10, 260, 18);
constexpr QRect kLeftMarkerRect(10, 38, 4, 10);
constexpr QRect kRightMarkerRect(266, 38, 4, 10);
constexpr QRect kCancelRect(100, 58, 80, 24);
constexpr QSize kClientSize(280, 92);

QWidget* make_marker(QWidget* parent, int id, const QRect& rect) {
    auto* marker = with_id(new QFrame(parent), id);
    marker->setFrameShape(QFrame::Box);
    marker->setGeometry(rect);
    marker->hide();
    return marker;
}

MarkerRect marker_rect(const QWidget* w) {
    const QRect g = w->geometry();
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

}  // namespace

CStatus* g_status_window = nullptr;

QImage render_stripe_frame(int width, const std::vector<uint32_t>& cells) {
    QImage image(width, kStripeCell, QImage::Format_RGB32);
    image.fill(QColor::fromRgb(kStripeGround));
    QPainter p(&image);
    for (size_t i = 0; i < cells.size(); ++i)
        p.fillRect(int(i) * kStripeCell, 0, kStripeCell, kStripeCell, QColor::fromRgb(cells[i]));
    return image;
}

CStatus::CStatus(QWidget* parent) : QDialog(parent) {
    setModal(false);
    setFixedSize(kClientSize);
    text_ = with_id(new QLabel(this), kIdStatusText);
    text_->setGeometry(kTextRect);
    left_ = make_marker(this, kIdStatusLeftMarker, kLeftMarkerRect);
    right_ = make_marker(this, kIdStatusRightMarker, kRightMarkerRect);
    cancel_ = with_id(new QPushButton(this), kIdCancel);
    cancel_->setGeometry(kCancelRect);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    apply_dialog_texts(this, kDlgStatus);
}

CStatus::~CStatus() { Animate(false); }

void CStatus::SetText(const QString& text) { text_->setText(text); }

void CStatus::ShowCancelButton(bool show) { cancel_->setVisible(show); }

StripeGeometry CStatus::Geometry() const { return stripe_geometry(marker_rect(left_), marker_rect(right_)); }

void CStatus::Animate(bool on) {
    if (on) {
        left_->show();
        right_->show();
        cancel_->hide();
        if (running.load()) return;  // one painter at a time
        thread_.join(1000);           // one that ended on its own
        run = 1;
        running = 1;
        const StripeGeometry g = Geometry();
        if (!thread_.start([this, g](const platform::StopFlag&) { AnimationThread(g); },
                           platform::ThreadPriority::time_critical)) {
            run = 0;
            running = 0;
        }
        return;
    }
    {
        std::lock_guard lk(wake_mutex_);
        run = 0;
    }
    wake_.notify_all();
    // The thread wakes at once and posts nothing after it ends; one that
    // did not end is reported (the thread object joins it before the
    // window goes).
    if ((running.load() || thread_.running()) && !thread_.join(10000))
        std::fprintf(stderr, "status window: the animation thread did not stop\n");
    frame_ = QImage();
    left_->hide();
    right_->hide();
    update();
}

void CStatus::AnimationThread(StripeGeometry geometry) {
    if (geometry.width > 0) {
        StripeFrames frames(geometry.width);
        std::unique_lock lk(wake_mutex_);
        while (run.load() == 1) {
            lk.unlock();
            const QImage frame = render_stripe_frame(geometry.width, frames.Next());
            QMetaObject::invokeMethod(this, [this, frame] { ShowFrame(frame); }, Qt::QueuedConnection);
            lk.lock();
            wake_.wait_for(lk, std::chrono::milliseconds(kStripeFrameMs), [this] { return run.load() != 1; });
        }
    }
    running = 0;
}

void CStatus::ShowFrame(const QImage& frame) {
    if (run.load() != 1) return;  // came after the stop
    frame_ = frame;
    const StripeGeometry g = Geometry();
    update(g.x, g.y, g.target_width, g.target_height);
    Q_EMIT FrameShown();
}

void CStatus::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    if (frame_.isNull()) return;
    const StripeGeometry g = Geometry();
    QPainter p(this);
    p.drawImage(QPoint(g.x, g.y), frame_, QRect(0, 0, g.target_width, g.target_height));
}

namespace {

void open_now(int string_id, bool show) {
    delete g_status_window;
    g_status_window = new CStatus;
    CStatus* w = g_status_window;
    // Over the main window, where the user looks; the screen without one.
    w->move(main_window_area().center() - w->rect().center());
    if (show) w->show();
    w->Animate(true);
    w->SetText(text_of(uint32_t(string_id)));
    pump_messages();
}

void close_now() {
    CStatus* w = g_status_window;
    g_status_window = nullptr;
    if (!w) return;
    w->Animate(false);
    delete w;
}

// Queued in order behind each other; the caller does not wait, so a stop
// on a worker that holds the acquisition lock never waits for the GUI.
void on_gui(std::function<void()> work) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    if (on_gui_thread())
        work();
    else
        QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
}

}  // namespace

void status_window_open(int string_id, bool show) {
    on_gui([string_id, show] { open_now(string_id, show); });
}

void status_window_close() {
    on_gui([] { close_now(); });
}

}  // namespace korvex::ui
