// The status window: its stripe frame by frame, where the stripe goes
// between the markers, a grabbed window showing a frame the animation
// thread delivered, and the stop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <cstdlib>
#include <thread>

#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "ui/status/status.h"
#include "ui/status/status_stripe.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::ui;

constexpr uint32_t C0 = 0xC0C0C0, A0 = 0xA0A0A0, G80 = 0x808080, K = 0x000000;

TEST(StatusStripe, FramesShiftByOneCellFromTheThirdCell) {
    // Markers 100 pixels apart: 20 cells.
    StripeFrames frames(100);
    const std::vector<std::vector<uint32_t>> expected = {
        {C0, A0, G80, K, C0, A0, G80, K, C0, A0, G80, K, C0, A0, G80, K, C0, A0, G80, K},
        {K, C0, A0, G80, K, C0, A0, G80, K, C0, A0, G80, K, C0, A0, G80, K, C0, A0, G80},
        {G80, K, C0, A0, G80, K, C0, A0, G80, K, C0, A0, G80, K, C0, A0, G80, K, C0, A0},
        {A0, G80, K, C0, A0, G80, K, C0, A0, G80, K, C0, A0, G80, K, C0, A0, G80, K, C0},
        {C0, A0, G80, K, C0, A0, G80, K, C0, A0, G80, K, C0, A0, G80, K, C0, A0, G80, K},
    };
    for (size_t f = 0; f < expected.size(); ++f) EXPECT_EQ(frames.Next(), expected[f]) << "frame " << f;

    // A part cell at the end still gets its colour; fewer than three cells
    // never move the phase.
    struct Case {
        int width;
        std::vector<uint32_t> first, second;
    } cases[] = {
        {12, {C0, A0, G80}, {K, C0, A0}},
        {10, {C0, A0}, {C0, A0}},
        {0, {}, {}},
    };
    for (const Case& c : cases) {
        StripeFrames f(c.width);
        EXPECT_EQ(f.Next(), c.first) << c.width;
        EXPECT_EQ(f.Next(), c.second) << c.width;
    }
}

TEST(StatusStripe, GeometryBetweenTheMarkers) {
    // Left marker 10..20 wide, rows 30..40; right marker starts 100 further.
    const StripeGeometry g = stripe_geometry({10, 30, 20, 40}, {120, 30, 124, 40});
    EXPECT_EQ(g.width, 100);
    EXPECT_EQ(g.x, 25);
    EXPECT_EQ(g.y, 33);
    EXPECT_EQ(g.target_width, 90);
    EXPECT_EQ(g.target_height, 4);

    const QImage frame = render_stripe_frame(g.width, StripeFrames(g.width).Next());
    ASSERT_EQ(frame.size(), QSize(100, 5));
    EXPECT_EQ(frame.pixel(0, 4) & 0xFFFFFF, C0);
    EXPECT_EQ(frame.pixel(17, 0) & 0xFFFFFF, K);
    EXPECT_EQ(frame.pixel(99, 2) & 0xFFFFFF, K);
}

bool wait_for_frame(CStatus& window) {
    QEventLoop loop;
    bool arrived = false;
    QObject::connect(&window, &CStatus::FrameShown, &loop, [&] {
        arrived = true;
        loop.quit();
    });
    // A guard against a hang, not a timing check.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    return arrived;
}

// The window shows the frame the thread posted, in the strip between the
// markers, four rows high; around it the dialog's own background.
void check_grabbed_status(const char* screen) {
    ResourceSource::instance().UseBuiltIn();
    CStatus window;
    window.show();
    window.Animate(true);
    window.SetText(QString::fromStdString(ResourceSource::instance().String(33)));
    EXPECT_EQ(window.running.load(), 1);
    EXPECT_TRUE(find_control<QWidget>(&window, kIdStatusLeftMarker)->isVisible());
    EXPECT_FALSE(find_control<QPushButton>(&window, kIdCancel)->isVisible());
    ASSERT_TRUE(wait_for_frame(window));
    const QImage frame = window.Frame();
    const QImage shot = window.grab().toImage();
    if (screen) test::save_screen(&window, screen);
    window.Animate(false);
    EXPECT_EQ(window.running.load(), 0);
    EXPECT_FALSE(find_control<QWidget>(&window, kIdStatusLeftMarker)->isVisible());

    const StripeGeometry g = window.Geometry();
    ASSERT_GT(g.target_width, 20);
    for (int x = 0; x < g.target_width; ++x)
        for (int y = 0; y < 4; ++y)
            ASSERT_EQ(shot.pixel(g.x + x, g.y + y) & 0xFFFFFF, frame.pixel(x, y) & 0xFFFFFF) << x << "," << y;
    const uint32_t ground = shot.pixel(g.x + g.target_width + 2, g.y) & 0xFFFFFF;
    const uint32_t above = shot.pixel(g.x + 7, g.y - 1) & 0xFFFFFF;
    const uint32_t below = shot.pixel(g.x + 7, g.y + 4) & 0xFFFFFF;
    EXPECT_EQ(above, below);
    EXPECT_EQ(ground, above);
    for (uint32_t stripe : {C0, A0, G80, K}) EXPECT_NE(above, stripe);
    EXPECT_EQ(find_control<QLabel>(&window, kIdStatusText)->text(), "Die Erfassung wird gestartet...");
}

TEST(StatusWindow, GrabShowsTheFrameTheThreadPostedBetweenTheMarkers) { check_grabbed_status(nullptr); }

TEST(StatusWindow, StopWithoutThreadReturnsAndCancelShowsOnRequest) {
    CStatus window;
    window.Animate(false);
    EXPECT_EQ(window.running.load(), 0);
    window.show();
    window.ShowCancelButton(true);
    auto* cancel = find_control<QPushButton>(&window, kIdCancel);
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(cancel->text(), "Abbrechen");
    bool rejected = false;
    QObject::connect(&window, &QDialog::rejected, [&] { rejected = true; });
    cancel->click();
    EXPECT_TRUE(rejected);
}

// A stop on a worker thread that holds the acquisition lock must not wait
// for the GUI thread: the window is opened and closed there later, in order.
TEST(StatusWindow, AnotherThreadsOpenAndCloseDoNotWaitForTheGuiThread) {
    ResourceSource::instance().UseBuiltIn();
    std::thread opener([] { status_window_open(35, true); });
    opener.join();  // the GUI thread handles no event meanwhile
    EXPECT_EQ(g_status_window, nullptr);
    QCoreApplication::processEvents();
    ASSERT_NE(g_status_window, nullptr);
    EXPECT_TRUE(g_status_window->isVisible());
    EXPECT_EQ(g_status_window->running.load(), 1);
    EXPECT_EQ(find_control<QLabel>(g_status_window, kIdStatusText)->text(), "Die Erfassung wird beendet...");

    std::thread closer([] { status_window_close(); });
    closer.join();
    EXPECT_NE(g_status_window, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(g_status_window, nullptr);
}

TEST(XvfbScreens, StatusWindow) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    check_grabbed_status("status_window");
}

}  // namespace
