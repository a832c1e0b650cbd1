// Journeys of "-stop": another korvex started with it from a shell tells
// the running program to stop its recording and to close.
#include <QApplication>
#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/acquisition/driver_types.h"
#include "core/config/program_settings.h"
#include "journey.h"
#include "recorded_values.h"
#include "shell/main_frame.h"
#include "shell/shell_state.h"
#include "signal_file_maker.h"

namespace fs = std::filesystem;
namespace kc = korvex::core;

namespace journey {
namespace {

// A search ("Zeit...") is open over a signal window when "-stop" comes:
// the search goes with the frame, the program ends, and the stopper says
// all went well.
TEST_F(Journey, StopFromAnotherShellClosesAnOpenSearchWithTheFrame) {
    ASSERT_TRUE(Start());
    const fs::path file = Projects() / "anlage.sps";
    ASSERT_FALSE(shell_test::write_sets_file(file.string(), 1, 1).empty());
    g_signal_file_to_open = file.string();
    g_open_request = 1;
    ClickMenu("Signaldatei", 32772);
    ASSERT_EQ(SignalWindows().size(), 1u);
    QProcess stopper;
    QPointer<QWidget> search;
    modal.Then([&](QWidget* dialog) {
        search = dialog;
        SaveScreen("journey_search_open_before_stop");
        start_stop(stopper);
    });
    const int code = RunUntilEnd([this] { ClickMenu(QStringList{"Signaldatei", "Suchen"}, 32799); });
    EXPECT_EQ(code, 0) << "the program did not end";
    EXPECT_EQ(modal.Seen().size(), 1u) << "the time search did not open";
    EXPECT_TRUE(!search || !search->isVisible()) << "the time search outlived the frame";
    ASSERT_TRUE(ended(stopper));
    EXPECT_EQ(stopper.exitCode(), 0) << said(stopper);
}

// The first "-stop" meets the question about the unsaved project, answered
// Cancel: the program goes on, and that stopper says so. A second "-stop"
// still reaches it; answered No, the program ends.
TEST_F(Journey, StopReachesTheProgramAfterItsUserCancelledAClose) {
    ASSERT_FALSE(MakeRecording(1).empty());
    QProcess first, second;
    modal.Then([](QWidget* question) { answer(question, QMessageBox::Cancel); });
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    const int code = RunUntilEnd([&] {
        start_stop(first);
        if (!ended(first)) return;
        EXPECT_TRUE(Frame() && Frame()->isVisible()) << "the cancelled close went on";
        start_stop(second);
    });
    EXPECT_EQ(code, 0) << "the second -stop did not close the program";
    EXPECT_TRUE(modal.Done()) << modal.Left() << " questions were not asked";
    ASSERT_EQ(first.state(), QProcess::NotRunning);
    EXPECT_EQ(first.exitCode(), 1) << "a close kept by its user is no success";
    ASSERT_TRUE(ended(second));
    EXPECT_EQ(second.exitCode(), 0) << said(second);
}

// An instance folder that others may enter is used by neither side: the
// program says it cannot be reached, and "-stop" refuses with its reason.
TEST_F(Journey, StopRefusesAnInstanceFolderOthersMayEnter) {
    const fs::path folder = RuntimeDir() / "korvex";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    ::testing::internal::CaptureStderr();
    const bool started = Start();
    const std::string start_said = ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(started) << start_said;
    EXPECT_NE(start_said.find("0700"), std::string::npos) << start_said;
    EXPECT_TRUE(fs::is_empty(folder)) << "the program put its socket into the folder";
    QProcess stopper;
    start_stop(stopper);
    ASSERT_TRUE(ended(stopper));
    EXPECT_EQ(stopper.exitCode(), 1);
    const std::string refused = said(stopper);
    EXPECT_NE(refused.find("0700"), std::string::npos) << refused;
    EXPECT_TRUE(Frame()->isVisible()) << "the program was closed through the folder";
    EXPECT_EQ(Exit(), 0);
}

// A socket in the folder that takes the connection and never answers is
// skipped after a few seconds, and the running program is still told.
TEST_F(Journey, StopSkipsASocketThatNeverAnswers) {
    ASSERT_TRUE(Start());
    QLocalServer planted;
    // Its name comes first in the folder.
    ASSERT_TRUE(planted.listen(QString::fromStdString((RuntimeDir() / "korvex" / "0").string())));
    QProcess stopper;
    const int code = RunUntilEnd([&] { start_stop(stopper); });
    EXPECT_EQ(code, 0) << "the program was not told to close";
    ASSERT_TRUE(ended(stopper));
    const std::string told = said(stopper);
    EXPECT_EQ(stopper.exitCode(), 1) << "a socket that did not answer is no instance stopped";
    EXPECT_NE(told.find("did not answer"), std::string::npos) << told;
}

// A socket planted in the instance folder: it greets as an instance does,
// then `talk` runs on its connection every `every_ms`.
class PlantedSocket {
public:
    PlantedSocket(const fs::path& path, int every_ms, std::function<QByteArray()> talk) : talk_(std::move(talk)) {
        listening_ = server_.listen(QString::fromStdString(path.string()));
        QObject::connect(&server_, &QLocalServer::newConnection, [this] {
            while (QLocalSocket* s = server_.nextPendingConnection()) {
                s->write("korvex\n");
                connection_ = s;
                QObject::connect(s, &QLocalSocket::disconnected, [this] { hung_up_ = true; });
            }
        });
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (!connection_ || hung_up_) return;
            const QByteArray said = talk_();
            connection_->write(said);
            sent_ += said.size();
        });
        timer_.start(every_ms);
    }
    bool listening() const { return listening_; }
    bool hung_up() const { return hung_up_; }
    qint64 sent() const { return sent_; }
    // Hangs up, its socket left in the folder as no closing instance leaves it.
    void hang_up() {
        timer_.stop();
        if (connection_) connection_->abort();
    }

private:
    QLocalServer server_;
    QTimer timer_;
    QPointer<QLocalSocket> connection_;
    std::function<QByteArray()> talk_;
    bool listening_ = false, hung_up_ = false;
    qint64 sent_ = 0;
};

// Two sockets listed before the program's own: one that greets and then
// only ever says "wait", one that streams without a line end. "-stop"
// tells the program at once all the same, and it ends; the stopper hangs
// up on the stream before it has taken much of it, waits for the one that
// says "wait" alone, and once that one goes says that two did not answer.
TEST_F(Journey, StopTellsTheProgramBesideSocketsThatSayWaitOrStreamWithoutEnd) {
    ASSERT_TRUE(Start());
    PlantedSocket waiting(RuntimeDir() / "korvex" / "0", 2000, [] { return QByteArray("wait\n"); });
    PlantedSocket streaming(RuntimeDir() / "korvex" / "1", 50, [] { return QByteArray(64 * 1024, 'x'); });
    ASSERT_TRUE(waiting.listening() && streaming.listening());
    QProcess stopper;
    const int code = RunUntilEnd([&] { start_stop(stopper); });
    EXPECT_EQ(code, 0) << "the program was not told to close";
    EXPECT_TRUE(wait_for([&] { return streaming.hung_up(); }, 30000)) << "the stopper still reads the stream";
    EXPECT_LT(streaming.sent(), 1024 * 1024) << "the stopper took the stream in";
    EXPECT_EQ(stopper.state(), QProcess::Running) << "the socket that says wait was not waited for";
    waiting.hang_up();
    ASSERT_TRUE(ended(stopper));
    const std::string told = said(stopper);
    EXPECT_EQ(stopper.exitCode(), 1) << told;
    EXPECT_NE(told.find("2 instance socket(s) did not answer"), std::string::npos) << told;
}

// "-stop" from a shell that has no display (an SSH session on the plant PC,
// a cron job) still reaches the program: its recording stops with its file
// closed whole, the program ends, and the stopper says all went well.
TEST_F(Journey, StopFromAShellWithoutADisplayEndsTheRecordingAndTheProgram) {
    ASSERT_NE(StartDemoRecording(), nullptr);
    const std::string recording = kc::g_signal_file_path;
    ASSERT_TRUE(wait_for([&] { return fs::exists(recording + ".tmp"); })) << recording;
    QProcess stopper;
    QProcessEnvironment shell = QProcessEnvironment::systemEnvironment();
    for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) shell.remove(QString::fromLatin1(display));
    stopper.setProcessEnvironment(shell);
    // The wizard's project was never saved: the end asks about it, on the
    // program's own display.
    modal.Then([this](QWidget* question) {
        SaveScreen("journey_stop_without_a_display_asks_on_the_programs_screen");
        answer(question, QMessageBox::No);
    });
    EXPECT_EQ(RunUntilEnd([&] { start_stop(stopper); }), 0) << "the program did not end";
    ASSERT_TRUE(ended(stopper));
    EXPECT_EQ(stopper.exitCode(), 0) << said(stopper);
    EXPECT_FALSE(fs::exists(recording + ".tmp")) << "the recording was left unfinished";
    const std::string check = std::string(SPS_CHECK) + " '" + recording + "' >/dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
    EXPECT_GE(channels_with_values(recording), 2u) << "not both drivers' values are in the file";
}

}  // namespace
}  // namespace journey
