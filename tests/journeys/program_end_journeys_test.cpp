// Journeys of the program's end by "-stop" from another shell, answered
// with "Nein": after a recording that ran into a full disk, and while a
// signal window's own modal dialog is open.
#include <QAbstractButton>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "core/recording/signal_store.h"
#include "core/signal_files/signal_file_writer.h"
#include "journey.h"
#include "ui/commands/command_ids.h"
#include "shell/main_frame.h"

namespace fs = std::filesystem;
namespace kc = korvex::core;

namespace journey {
namespace {

// The signal file takes this many bytes; the disk is full behind them.
constexpr int64_t kDiskRoom = 16 * 1024;

bool named_with_extension(const fs::path& path, const char* extension) {
    std::string ext = path.extension().string();
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    return ext == std::string(".") + extension;
}

std::string saved_project(const fs::path& folder) {
    for (const auto& e : fs::directory_iterator(folder))
        if (named_with_extension(e.path(), "prj")) return e.path().string();
    return {};
}

TEST_F(Journey, EndAfterAFullDiskByStopAndNein) {
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const std::string project = saved_project(ProjectFolder());
    ASSERT_FALSE(project.empty()) << "the demo project was not saved";
    ASSERT_EQ(Exit(), 0);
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
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const std::string project = saved_project(ProjectFolder());
    ASSERT_FALSE(project.empty()) << "the demo project was not saved";
    ASSERT_EQ(Exit(), 0);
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

}  // namespace
}  // namespace journey
