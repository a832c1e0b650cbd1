// Journeys of the program's end by "-stop" from another shell, answered
// with "Nein": after a recording that ran into a full disk, and while a
// signal window's own modal dialog is open; and the end of a program whose
// display goes away while it records.
#include <QAbstractButton>
#include <QApplication>
#include <QLocalSocket>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/recording/signal_store.h"
#include "core/signal_files/signal_file_writer.h"
#include "journey.h"
#include "recorded_values.h"
#include "ui/commands/command_ids.h"
#include "shell/main_frame.h"

namespace fs = std::filesystem;
namespace kc = korvex::core;

namespace journey {
namespace {

// The signal file takes this many bytes; the disk is full behind them.
constexpr int64_t kDiskRoom = 16 * 1024;

TEST_F(Journey, EndAfterAFullDiskByStopAndNein) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    for (int round = 0; round < 6 && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ASSERT_TRUE(Start({project}));
        ASSERT_NE(kc::g_signal_writer, nullptr);
        kc::g_signal_writer->hooks().write_fault = [](const std::string& path, int64_t offset, size_t size) {
            if (!named_with_extension(path, "sps") || offset + int64_t(size) <= kDiskRoom) return size;
            return offset >= kDiskRoom ? size_t(0) : size_t(kDiskRoom - offset);
        };
        QProcess stopper;
        bool stop_started = false, asked = false;
        // Once the recording has stopped and its boxes are gone, the person
        // ends the program from another shell.
        QTimer stop_when_stopped;
        QObject::connect(&stop_when_stopped, &QTimer::timeout, [&] {
            if (stop_started || QApplication::activeModalWidget() || !Frame() || Frame()->RecordingTimerActive() ||
                !Frame()->close_allowed)
                return;
            stop_started = true;
            start_stop(stopper);
        });
        // The boxes of the full disk come first, in no fixed number, each
        // confirmed; then "Nein" to the question about the changed project.
        const auto react = [&](QWidget* box) {
            auto* message_box = qobject_cast<QMessageBox*>(box);
            if (message_box && message_box->text().contains(QStringLiteral("wurde geändert"))) {
                asked = true;
                answer(box, QMessageBox::No);
                return;
            }
            if (round == 0 && !stop_when_stopped.isActive()) SaveScreen("journey_full_disk_box");
            click(button(box, QStringLiteral("OK")));
            stop_when_stopped.start(50);
        };
        for (int i = 0; i < 8; ++i) modal.Then(react);
        EXPECT_EQ(RunUntilEnd([&] { ClickMenu(QStringLiteral("Erfassung"), 32826); }), 0) << "the program did not end";
        EXPECT_TRUE(asked) << "the changed project was not asked about";
        modal.Clear();
        ASSERT_TRUE(ended(stopper)) << "-stop did not end";
        EXPECT_EQ(stopper.exitCode(), 0) << said(stopper);
    }
}

// The frame's close button, or "-stop" from another shell, while the
// recording's stop still runs (it shows the new file, and lets events in
// meanwhile): the close waits for the stop, asks about the changed project
// ("Nein") and ends the program; "-stop" says it stopped the instance.
TEST_F(Journey, CloseDuringTheRecordingsStopEndsTheProgramAfterIt) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    for (const bool by_stop : {false, true}) {
        SCOPED_TRACE(by_stop ? "-stop from another shell" : "the frame's close button");
        ASSERT_TRUE(Start({project, "-run"}));
        ASSERT_TRUE(wait_for([&] { return Frame()->RecordingTimerActive(); })) << "no recording runs";
        QProcess stopper;
        bool closed_during_stop = false;
        QTimer close_during_stop;
        QObject::connect(&close_during_stop, &QTimer::timeout, [&] {
            if (closed_during_stop || Frame()->close_allowed) return;
            closed_during_stop = true;
            if (by_stop)
                start_stop(stopper);
            else
                Frame()->close();
        });
        close_during_stop.start(1);
        bool asked = false;
        modal.Then([&](QWidget* question) {
            asked = true;
            answer(question, QMessageBox::No);
        });
        EXPECT_EQ(RunUntilEnd([&] { ClickMenu(QStringLiteral("Erfassung"), korvex::ui::cmd::kStopRecording); }), 0)
            << "the close during the stop was lost: the program did not end";
        close_during_stop.stop();
        EXPECT_TRUE(closed_during_stop) << "the stop let no event in";
        EXPECT_TRUE(asked) << "the changed project was not asked about";
        modal.Clear();
        if (by_stop) {
            ASSERT_TRUE(ended(stopper)) << "-stop did not end";
            EXPECT_EQ(stopper.exitCode(), 0) << said(stopper);
        }
    }
}

// A marker's note is open over a recorded file when "-stop" comes from
// another shell: the question about the changed project is answered "Nein",
// the note and its window go with the frame, and the program ends.
TEST_F(Journey, StopWhileAMarkersNoteIsOpenEndsTheProgram) {
    ASSERT_FALSE(MakeRecording(2).empty());
    ASSERT_FALSE(SignalWindows().empty()) << "the recording is not shown";
    QMdiSubWindow* window = SignalWindows().front();
    const WindowPicture shown = read_window(window);
    click(control(window, 1050));
    ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Marker")}, 32861);
    QProcess stopper;
    modal.Then([&](QWidget*) {
        SaveScreen("journey_marker_note_open_before_stop");
        start_stop(stopper);
    });
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    const QPoint at((shown.area_left + shown.area_right) / 2, shown.area_bottom / 2);
    EXPECT_EQ(RunUntilEnd([&] { click_in_window(window, at); }), 0) << "the program did not end";
    EXPECT_TRUE(modal.Done()) << modal.Left() << " boxes were not shown";
    ASSERT_TRUE(ended(stopper));
    EXPECT_EQ(stopper.exitCode(), 0) << said(stopper);
}

// The recording's signal files in `folder` (a running one has its reserve
// file beside it).
std::set<fs::path> signal_files_in(const fs::path& folder) {
    std::set<fs::path> files;
    for (const auto& e : fs::directory_iterator(folder))
        if (named_with_extension(e.path(), "sps")) files.insert(e.path());
    return files;
}

// The display the program shows on goes away while it records (the X server
// ends, and the session with it). Qt then ends the process at once; the
// program stops the recording first, closes its file whole, and ends with
// exit code 1 instead of crashing on what the end destroyed under its
// threads. KORVEX_DISPLAY_LOSS_ROUNDS asks for more rounds.
TEST_F(Journey, DisplayGoneDuringARecordingClosesItsFileAndEndsTheProgram) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    const char* asked = std::getenv("KORVEX_DISPLAY_LOSS_ROUNDS");
    const int rounds = asked && std::atoi(asked) > 0 ? std::atoi(asked) : 4;
    fs::path last;
    for (int round = 0; round < rounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        QProcess display;
        ends_with_journey(display);
        display.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                               QStringLiteral("0"), QStringLiteral("1024x768x24"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        ASSERT_TRUE(wait_for([&] { return display.canReadLine(); })) << "Xvfb did not start";
        const QString number = QString::fromLatin1(display.readLine()).trimmed();
        const std::set<fs::path> before = signal_files_in(ProjectFolder());

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + number);
        program.setProcessEnvironment(environment);
        ends_with_journey(program);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvex"),
                      {QString::fromStdString(project), QStringLiteral("-run")});
        const fs::path recording = recording_of_child(program, ProjectFolder(), before);
        ASSERT_FALSE(recording.empty()) << "no recording started: " << program.readAllStandardError().toStdString();
        const qint64 pid = program.processId();
        // From a few tenths of a second of records to more than a second.
        QTest::qWait(300 + 400 * (round % 3));
        // Every other round the program is not running the moment the X
        // server goes, as on a loaded machine: it then writes to the closed
        // connection before it reads that the connection closed.
        // (sigqueue, as this binary links a driver whose entry point is
        // named kill.)
        const bool frozen = round % 2 == 1;
        if (frozen) ::sigqueue(static_cast<pid_t>(pid), SIGSTOP, sigval{});
        display.kill();
        display.waitForFinished(10000);
        if (frozen) ::sigqueue(static_cast<pid_t>(pid), SIGCONT, sigval{});
        ASSERT_TRUE(wait_for([&] { return program.state() == QProcess::NotRunning; }, 60000))
            << "the program outlived its display";
        const std::string said_there = program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "the program crashed:\n" << said_there;
        EXPECT_EQ(program.exitCode(), 1) << said_there;
        EXPECT_NE(said_there.find("the display is gone"), std::string::npos) << said_there;
        EXPECT_FALSE(fs::exists(recording.string() + ".tmp")) << "the recording was left unfinished";
        // A "-stop" it could not answer finds it closed.
        EXPECT_FALSE(fs::exists(RuntimeDir() / "korvex" / std::to_string(pid)))
            << "its instance socket stayed";
        const std::string check = std::string(SPS_CHECK) + " '" + recording.string() + "' >/dev/null";
        EXPECT_EQ(std::system(check.c_str()), 0) << check;
        EXPECT_GE(channels_with_values(recording.string()), 2u) << "not both drivers' values are in the file";
        last = recording;
    }
    std::printf("%d recordings ended by the end of their display\n", rounds);
    // The next start, on a display that stays: the last of them opens from
    // the command line and shows in its window, with no question on the way.
    ASSERT_FALSE(last.empty());
    ASSERT_TRUE(Start({last.string()}));
    EXPECT_TRUE(wait_for([&] {
        const std::vector<QMdiSubWindow*> windows = SignalWindows();
        return windows.size() == 1 && shows_file(windows.front(), last);
    })) << "the recording does not show the next day";
    SaveScreen("journey_recording_after_its_display_ended");
    EXPECT_EQ(Exit(), 0);
}

// A signal ends the program while it records: a logout or shutdown
// (SIGTERM, SIGHUP), `kill` (SIGTERM), the closed terminal (SIGHUP) or
// Ctrl+C (SIGINT). The recording is closed whole, as when the display goes:
// its file reads without any repair and holds both drivers' values, the
// program ends by that signal, and the next start opens the project it
// showed, without a word about a torn recording.
TEST_F(Journey, EndingSignalsDuringARecordingCloseItsFileAndTheNextStartOpensTheProject) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    for (const int signo : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(strsignal(signo));
        const std::set<fs::path> before = signal_files_in(ProjectFolder());
        QProcess program;
        ends_with_journey_as_from_a_terminal(program);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvex"),
                      {QString::fromStdString(project), QStringLiteral("-run")});
        const fs::path recording = recording_of_child(program, ProjectFolder(), before);
        ASSERT_FALSE(recording.empty()) << "no recording started: " << program.readAllStandardError().toStdString();
        QTest::qWait(700);
        // (sigqueue, as this binary links a driver whose entry point is named kill.)
        ::sigqueue(static_cast<pid_t>(program.processId()), signo, sigval{});
        // Waited for directly: the program of an earlier round, whose event
        // loop would have watched it, has ended.
        ASSERT_TRUE(program.waitForFinished(60000)) << "the program outlived the signal";
        const std::string said_there = program.readAllStandardError().toStdString();
        EXPECT_EQ(program.exitStatus(), QProcess::CrashExit) << "not ended by its signal:\n" << said_there;
        EXPECT_NE(said_there.find("a running recording is stopped"), std::string::npos) << said_there;
        EXPECT_FALSE(fs::exists(recording.string() + ".tmp")) << "the recording was left unfinished";
        const std::string check = std::string(SPS_CHECK) + " '" + recording.string() + "' >/dev/null";
        EXPECT_EQ(std::system(check.c_str()), 0) << check;
        EXPECT_GE(channels_with_values(recording.string()), 2u) << "not both drivers' values are in the file";

        // A box about a torn recording would show here and fail the journey.
        ASSERT_TRUE(Start());
        std::error_code ec;
        EXPECT_TRUE(wait_for([&] { return kc::g_project_open && fs::equivalent(kc::g_project_file, project, ec); }))
            << "the next start opened no project";
        EXPECT_EQ(Exit(), 0);
    }
}

// "-stop" is run a second time while the program still asks the first one's
// question about the changed project; "Nein" to it ends the program. Both
// stops end with success: the second one's instance hung up without its
// answer, but it ended.
TEST_F(Journey, SecondStopWhileTheFirstIsAnsweredSaysTheProgramStopped) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    ASSERT_TRUE(Start({project, "-run"}));
    QProcess first, second;
    bool both_connected = false;
    modal.Then([&](QWidget* question) {
        start_stop(second);
        // The second asker is connected and its request waits behind the first.
        both_connected = wait_for([] { return qApp->findChildren<QLocalSocket*>().size() >= 2; });
        SaveScreen("journey_second_stop_waits_behind_the_question");
        answer(question, QMessageBox::No);
    });
    EXPECT_EQ(RunUntilEnd([&] { start_stop(first); }), 0) << "the program did not end";
    EXPECT_TRUE(modal.Done()) << "the end asked nothing";
    EXPECT_TRUE(both_connected) << "the second -stop never reached the program";
    ASSERT_TRUE(ended(first));
    ASSERT_TRUE(ended(second));
    EXPECT_EQ(first.exitCode(), 0) << said(first);
    EXPECT_EQ(second.exitCode(), 0) << said(second);
}

}  // namespace
}  // namespace journey
