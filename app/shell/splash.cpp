#include "shell/splash.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "platform/clock.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

namespace ku = korvex::ui;

CSplashDlg* g_splash_dialog = nullptr;

namespace {

// The splash picture: the program's name on a blue ground.
QPixmap splash_picture() {
    QImage image(420, 240, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient ground(0, 0, 0, image.height());
    ground.setColorAt(0, QColor(0x1c, 0x3f, 0x8c));
    ground.setColorAt(1, QColor(0x08, 0x16, 0x38));
    p.fillRect(image.rect(), ground);
    p.setPen(QColor(0xf0, 0xc0, 0x30));
    p.drawRect(image.rect().adjusted(6, 6, -7, -7));
    p.setPen(Qt::white);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    font.setBold(true);
    p.setFont(font);
    const QString title = ku::text_of(ku::res::kStrProgramTitle);
    p.drawText(QRect(0, 70, image.width(), 50), Qt::AlignCenter, title + QStringLiteral(" 5"));
    font.setPixelSize(16);
    font.setBold(false);
    p.setFont(font);
    p.drawText(QRect(0, 130, image.width(), 30), Qt::AlignCenter, QStringLiteral("ORLEK"));
    p.end();
    return QPixmap::fromImage(image);
}

int64_t monotonic_ms() { return platform::perf_counter() / (platform::perf_frequency() / 1000); }

// The GUI goes on handling events while the rest of the time passes.
void wait_handling_events(int64_t ms) {
    QEventLoop loop;
    QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

// Above the frame, which the start shows while the splash is up.
CSplashDlg::CSplashDlg(QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("id%1").arg(kDlgSplash));
    picture_ = ku::with_id(new QLabel(this), kIdSplashPicture);
    picture_->setPixmap(splash_picture());
    picture_->move(0, 0);
    picture_->adjustSize();
}

void show_splash(int show, QWidget* frame) {
    if (!show) {
        delete g_splash_dialog;
        g_splash_dialog = nullptr;
        return;
    }
    if (g_splash_dialog) return;
    g_splash_dialog = new CSplashDlg(frame);
    g_splash_dialog->setFixedSize(g_splash_dialog->Picture()->size());
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect r = g_splash_dialog->rect();
        r.moveCenter(screen->availableGeometry().center());
        g_splash_dialog->move(r.topLeft());
    }
    g_splash_dialog->show();
    g_splash_dialog->repaint();
    QCoreApplication::processEvents();
}

SplashClock& splash_clock() {
    static SplashClock clock;
    return clock;
}

void close_splash_after_minimum(int64_t shown_at) {
    const SplashClock& c = splash_clock();
    // The frame was shown meanwhile, and without a window manager it lies
    // over the splash until the splash is raised again.
    if (g_splash_dialog) g_splash_dialog->raise();
    const int64_t passed = splash_now_ms() - shown_at;
    if (passed < kSplashMinimumMs) (c.wait_ms ? c.wait_ms : wait_handling_events)(kSplashMinimumMs - passed);
    show_splash(0);
}

int64_t splash_now_ms() {
    const SplashClock& c = splash_clock();
    return c.now_ms ? c.now_ms() : monotonic_ms();
}
