// Journeys of the frame's smaller promises: the splash over the starting
// frame, the status window over the frame, the open dialog's start folder,
// what a start without signals or drivers says.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "journey.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_file.h"
#include "shell/shell_state.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "shell/korvex_app.h"
#include "shell/main_frame.h"
#include "shell/splash.h"
#include "shell/status_bar.h"
#include "ui/status/status.h"

namespace fs = std::filesystem;

namespace journey {
namespace {

// The frame comes up in the place an earlier run left it while the splash
// shows: the screen still shows the splash's own picture where it stands.
TEST_F(Journey, SplashStaysAboveTheFrameWhileTheProgramStarts) {
    {
        korvex::core::WindowPlacement placed{44, 0, 1, -1, -1, -1, -1, 0, 0, 1000, 760};
        uint8_t bytes[44];
        korvex::core::encode_window_placement(placed, bytes);
        platform::Registry store((Home() / "registry").string());
        ASSERT_TRUE(store.set_binary(korvex::core::kSettingsKey, "WindowPos", bytes, sizeof bytes));
    }
    int ticks_with_frame = 0;
    bool looked = false, splash_seen = false;
    std::unique_ptr<QTimer> look;
    const auto tick = [&] {
        CSplashDlg* splash = g_splash_dialog;
        CKorvexApp* app = CKorvexApp::Instance();
        CMainFrame* frame = app ? app->Frame() : nullptr;
        if (!splash || !splash->isVisible() || !frame || !frame->isVisible()) return;
        // What was uncovered or raised is painted meanwhile.
        if (++ticks_with_frame < 4) return;
        look->stop();
        looked = true;
        const QRect at = splash->geometry();
        const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const QImage picture = splash->Picture()->pixmap().toImage();
        splash_seen = true;
        for (const QPoint p : {QPoint(12, 12), QPoint(at.width() - 12, 12), QPoint(12, at.height() - 12),
                               QPoint(at.width() - 12, at.height() - 12)})
            splash_seen = splash_seen && screen.pixel(at.topLeft() + p) == picture.pixel(p);
        SaveScreen("journey_splash_over_frame");
    };
    // A loaded machine can outlast the splash's minimum time with the start
    // itself; the splash's wait then lasts until the screen was looked at.
    splash_clock().now_ms = [] { return int64_t{0}; };
    splash_clock().wait_ms = [&](int64_t) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!looked && std::chrono::steady_clock::now() < until)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    };
    while_starting = [&] {
        look = std::make_unique<QTimer>();
        look->setInterval(50);
        QObject::connect(look.get(), &QTimer::timeout, tick);
        look->start();
    };
    const bool started = Start();
    splash_clock() = SplashClock{};
    look.reset();
    ASSERT_TRUE(started);
    ASSERT_TRUE(looked) << "the splash was gone before the frame showed";
    EXPECT_TRUE(splash_seen) << "the frame hides the splash";
}

// The stored folders are gone: the open dialog starts in the program's
// folder, with no file name.
TEST_F(Journey, OpenDialogStartsInTheSignalFolderWithoutAName) {
    StoreUserFolders();
    fs::remove_all(Projects());
    ASSERT_TRUE(Start());
    QString folder, name;
    modal.Then([&](QWidget* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (files) folder = files->directory().absolutePath();
        if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name = edit->text();
        SaveScreen("journey_open_dialog_start");
        press_key(Qt::Key_Escape);
    });
    ClickMenu("Signaldatei", 32772);
    ASSERT_TRUE(modal.Done());
    EXPECT_EQ(folder.toStdString(), fs::path(platform::program_dir()).parent_path().string());
    EXPECT_EQ(name.toStdString(), "");
    EXPECT_EQ(Exit(), 0);
}

// A project without any signal, opened and started: "Erfassung starten"
// is refused with a message, and nothing calls itself active.
TEST_F(Journey, StartWithoutSignalsIsRefusedWithAMessage) {
    ASSERT_TRUE(Start());
    const std::string project = (Projects() / "leer.prj").string();
    ASSERT_EQ(korvex::core::project_file_save(project), 1);
    request_project_open(project);
    ClickMenu("Projekt", 32782);
    ASSERT_TRUE(korvex::core::g_project_open.load());
    QString told;
    modal.Then([&](QWidget* box) {
        SaveScreen("journey_start_without_signals");
        told = confirm_message(box);
    });
    ClickMenu("Erfassung", 32826);
    EXPECT_TRUE(modal.Done()) << "the start said nothing";
    EXPECT_TRUE(told.contains("keine Signale")) << told.toStdString();
    ASSERT_NE(Frame()->StatusBar(), nullptr);
    for (int pane = 0; pane < Frame()->StatusBar()->PaneCount(); ++pane)
        EXPECT_FALSE(Frame()->StatusBar()->PaneText(pane).contains("aktiv")) << pane;
    EXPECT_EQ(Exit(), 0);
}

// A new project without a driver: the message says that none is selected,
// and the driver dialog follows.
TEST_F(Journey, NewProjectWithoutADriverSaysNoneIsSelected) {
    ASSERT_TRUE(Start());
    QString told;
    modal.Then([&](QWidget* box) { told = confirm_message(box); });
    modal.Then([](QWidget* drivers) { click(button_by_id(drivers, 1)); });
    ClickMenu("Projekt", 32781);
    EXPECT_TRUE(modal.Done()) << modal.Left() << " windows did not show";
    EXPECT_TRUE(told.contains("kein Treiber ausgewählt")) << told.toStdString();
    EXPECT_EQ(Exit(), 0);
}

// The frame stands at the screen's edge: the status window of a
// recording's start and stop shows over the frame's middle.
TEST_F(Journey, StatusWindowShowsOverTheFrame) {
    StoreUserFolders();
    ASSERT_TRUE(Start());
    Frame()->showNormal();
    Frame()->setGeometry(10, 40, 620, 460);
    ASSERT_TRUE(wait_for([&] { return Frame()->geometry() == QRect(10, 40, 620, 460); }));
    // Where each status window stands as it shows.
    struct ShowWatch : QObject {
        std::vector<QPoint> centres;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Show)
                if (auto* w = dynamic_cast<korvex::ui::CStatus*>(watched)) centres.push_back(w->geometry().center());
            return false;
        }
    } watch;
    QApplication::instance()->installEventFilter(&watch);
    const std::vector<QPoint>& centres = watch.centres;
    ASSERT_FALSE(MakeRecording(1).empty());
    QApplication::instance()->removeEventFilter(&watch);
    ASSERT_FALSE(centres.empty()) << "no status window showed";
    const QPoint frame_centre = Frame()->frameGeometry().center();
    for (const QPoint& c : centres)
        EXPECT_LE((c - frame_centre).manhattanLength(), 4)
            << c.x() << "," << c.y() << " for " << frame_centre.x() << "," << frame_centre.y();
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The frame stands at the screen's edge: a message box (a file named on
// the command line that is no recording) and the open dialog show over the
// frame's middle, not the screen's.
TEST_F(Journey, MessageBoxAndOpenDialogShowOverTheFrame) {
    ASSERT_TRUE(write_file(Home() / "data" / "kaputt.sps", "no recording"));
    struct Shown {
        QString what;
        QPoint centre;
    };
    std::vector<Shown> shown;
    const auto note = [&](QWidget* window, const char* what) {
        shown.push_back({what, window->frameGeometry().center()});
    };
    modal.Then([&](QWidget* box) {
        note(box, "the message box");
        SaveScreen("message_box_centred");
        confirm_message(box);
    });
    ASSERT_TRUE(Start({"data/kaputt.sps"}));
    ASSERT_TRUE(wait_for([&] { return modal.Done(); })) << "no message";
    ASSERT_EQ(Frame()->geometry().topLeft(), QPoint(0, 0)) << "the frame is not at the screen's edge";
    modal.Then([&](QWidget* dialog) {
        note(dialog, "the open dialog");
        SaveScreen("journey_open_dialog_centred");
        press_key(Qt::Key_Escape);
    });
    ClickMenu("Signaldatei", 32772);
    ASSERT_TRUE(modal.Done());
    const QPoint frame_centre = Frame()->frameGeometry().center();
    ASSERT_GT((QGuiApplication::primaryScreen()->geometry().center() - frame_centre).manhattanLength(), 100);
    for (const Shown& s : shown)
        EXPECT_LE((s.centre - frame_centre).manhattanLength(), 4)
            << s.what.toStdString() << " at " << s.centre.x() << "," << s.centre.y() << " for the frame's "
            << frame_centre.x() << "," << frame_centre.y();
    EXPECT_EQ(Exit(), 0);
    fs::remove(Home() / "data" / "kaputt.sps");
}

}  // namespace
}  // namespace journey
