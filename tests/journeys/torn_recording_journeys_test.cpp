// Journeys of a recording torn by a crash: the program is killed while it
// records, and its next start tells which recording awaits the repair that
// opening it makes.
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "journey.h"

namespace fs = std::filesystem;

namespace journey {
namespace {

// The signal files of `folder` that have their reserve file beside them.
std::vector<fs::path> recordings_with_reserve(const fs::path& folder) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (named_with_extension(e.path(), "sps") && fs::exists(e.path().string() + ".tmp")) out.push_back(e.path());
    return out;
}

// The demo project records from its command line in a program of its own,
// which is killed (SIGKILL) after a second and a half of records. The next start,
// with no file named, says which recording awaits its repair and that
// opening it repairs it; opened, it is repaired and shown, and the start
// after that says nothing more.
TEST_F(Journey, NextStartAfterAKillTellsWhichRecordingAwaitsRepair) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    QProcess program;
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvex"),
                  {QString::fromStdString(project), QStringLiteral("-run")});
    fs::path recording;
    ASSERT_TRUE(wait_for(
        [&] {
            const std::vector<fs::path> files = recordings_with_reserve(ProjectFolder());
            if (!files.empty()) recording = files.front();
            return !recording.empty() || program.state() == QProcess::NotRunning;
        },
        60000));
    ASSERT_FALSE(recording.empty()) << "no recording started: " << program.readAllStandardError().toStdString();
    // Records arrive once the drivers run; a second and a half of them.
    const auto size = fs::file_size(recording);
    ASSERT_TRUE(wait_for([&] { return fs::file_size(recording) > size; }, 60000)) << "nothing was recorded";
    QTest::qWait(1500);
    // (sigqueue, as this binary links a driver whose entry point is named kill.)
    ::sigqueue(static_cast<pid_t>(program.processId()), SIGKILL, sigval{});
    ASSERT_TRUE(program.waitForFinished(30000));
    ASSERT_EQ(program.exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(fs::exists(recording.string() + ".tmp")) << "the kill left a finished recording";

    QString told;
    modal.Then([&](QWidget* box) {
        if (auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) told = label->text();
        SaveScreen("journey_start_tells_recording_awaits_repair");
        answer(box, QMessageBox::Ok);
    });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(wait_for([&] { return modal.Done(); })) << "the start said nothing of the torn recording";
    EXPECT_TRUE(told.contains(QString::fromStdString(recording.string()))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("repariert"))) << told.toStdString();

    OpenSignalFile(recording.string());
    ASSERT_TRUE(wait_for([&] {
        const std::vector<QMdiSubWindow*> windows = SignalWindows();
        return windows.size() == 1 && journey::shows_file(windows.front(), recording);
    })) << "the repaired recording is not shown";
    SaveScreen("journey_torn_recording_repaired_and_shown");
    EXPECT_FALSE(fs::exists(recording.string() + ".tmp")) << "the reserve file stayed";
    const std::string check = std::string(SPS_CHECK) + " '" + recording.string() + "' >/dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
    EXPECT_EQ(Exit(), 0);

    // Repaired, it awaits nothing: a box now would fail the journey.
    ASSERT_TRUE(Start());
    EXPECT_FALSE(wait_for([] { return QApplication::activeModalWidget() != nullptr; }, 3000))
        << "the next start said something again";
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
