// Journeys of a recording torn by a crash: the program is killed while it
// records, and its next start tells which recording awaits the repair that
// opening it makes.
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "journey.h"
#include "recorded_values.h"

namespace fs = std::filesystem;

namespace journey {
namespace {

// The demo project records from its command line in a program of its own,
// which is killed (SIGKILL) after a second and a half of records. The next start,
// with no file named, says which recording awaits its repair and that
// opening it repairs it; opened, it is repaired and shown, and the start
// after that says nothing more.
TEST_F(Journey, NextStartAfterAKillTellsWhichRecordingAwaitsRepair) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    QProcess program;
    ends_with_journey(program);
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvex"),
                  {QString::fromStdString(project), QStringLiteral("-run")});
    const fs::path recording = recording_of_child(program, ProjectFolder());
    ASSERT_FALSE(recording.empty()) << "no recording runs: " << program.readAllStandardError().toStdString();
    // A second and a half of records.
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

// The inode of a file; 0 when it is not there.
ino_t inode_of(const fs::path& file) {
    struct stat st;
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Whether the file ends in a signal file's trailer (either magic).
bool has_trailer(const fs::path& file) {
    const std::string bytes = file_bytes(file.string());
    if (bytes.size() < 12) return false;
    const std::string magic = bytes.substr(bytes.size() - 4);
    return magic == "VXqf" || magic == std::string("\x55\x4D\x10\x97", 4);
}

// A second instance of the program (same user, same settings store) opens
// the recording another instance is still writing, through "Signaldatei
// öffnen": it says that another running instance records the file and
// leaves the file and its reserve file as they are; it never joins the
// reserve onto the live file. The recording instance is then ended in order
// by "-stop" from another shell, and its file is whole: sound without any
// repair, with both drivers' values.
TEST_F(Journey, SecondInstanceLeavesTheRecordingAnotherInstanceWritesAlone) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    // Its "-sa" saves the changed project at its orderly end without asking.
    QProcess recorder;
    ends_with_journey(recorder);
    recorder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvex"),
                   {QString::fromStdString(project), QStringLiteral("-run"), QStringLiteral("-sa")});
    const fs::path recording = recording_of_child(recorder, ProjectFolder());
    ASSERT_FALSE(recording.empty()) << "no recording runs: " << recorder.readAllStandardError().toStdString();
    QTest::qWait(1500);
    const fs::path reserve = recording.string() + ".tmp";
    const ino_t reserve_inode = inode_of(reserve);
    ASSERT_NE(reserve_inode, 0u);

    ASSERT_TRUE(Start());
    QString told;
    OpenSignalFile(recording.string(), [&](QWidget* box) {
        SaveScreen("journey_second_instance_refuses_the_live_recording");
        told = confirm_message(box);
    });
    EXPECT_TRUE(told.contains(QString::fromStdString(recording.string()))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("anderen laufenden Instanz"))) << told.toStdString();
    for (QMdiSubWindow* window : SignalWindows())
        EXPECT_FALSE(journey::shows_file(window, recording)) << "the live recording is shown by the second instance";
    EXPECT_EQ(inode_of(reserve), reserve_inode) << "the reserve file of the running recording was removed or replaced";
    EXPECT_FALSE(has_trailer(recording)) << "the second instance closed the running recording";
    EXPECT_EQ(recorder.state(), QProcess::Running);
    EXPECT_EQ(Exit(), 0);
    EXPECT_EQ(inode_of(reserve), reserve_inode) << "the second instance's end touched the reserve file";

    // The recording instance ends in order. (Its QProcess was started
    // under the application object of the program that ended since, whose
    // event loop watched it; it is waited for directly.)
    QProcess stopper;
    start_stop(stopper);
    ASSERT_TRUE(ended(stopper)) << "-stop did not end";
    EXPECT_EQ(stopper.exitCode(), 0) << said(stopper);
    ASSERT_TRUE(recorder.waitForFinished(60000)) << "the recording instance did not end";
    const std::string said_there = recorder.readAllStandardError().toStdString();
    EXPECT_EQ(recorder.exitStatus(), QProcess::NormalExit) << said_there;
    EXPECT_EQ(recorder.exitCode(), 0) << said_there;
    EXPECT_FALSE(fs::exists(reserve)) << "the recording was not finished: " << said_there;
    EXPECT_TRUE(has_trailer(recording));
    const std::string check = std::string(SPS_CHECK) + " '" + recording.string() + "' >/dev/null";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
    EXPECT_GE(channels_with_values(recording.string()), 2u) << "not both drivers' values are in the file";
}

// Two instances record at once, each its own project in its own folder:
// the first is killed, the second ends in order afterwards. The next start
// opens the second's project and still names the first's torn recording,
// which lies in neither the project's folder nor the signal-file folder:
// each recording instance keeps its own note of its folder, which the
// other's start and stop leave alone.
TEST_F(Journey, NextStartNamesTheTornRecordingOfOneOfTwoInstances) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    const fs::path elsewhere = Projects() / "Elsewhere";
    fs::create_directories(elsewhere);
    const fs::path other_project = elsewhere / fs::path(project).filename();
    fs::copy_file(project, other_project);

    QProcess killed, stopped;
    ends_with_journey(killed);
    killed.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvex"),
                 {QString::fromStdString(other_project.string()), QStringLiteral("-run")});
    const fs::path torn = recording_of_child(killed, elsewhere);
    ASSERT_FALSE(torn.empty()) << "no recording runs: " << killed.readAllStandardError().toStdString();
    ends_with_journey(stopped);
    stopped.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvex"),
                  {QString::fromStdString(project), QStringLiteral("-run"), QStringLiteral("-sa")});
    const fs::path whole = recording_of_child(stopped, ProjectFolder());
    ASSERT_FALSE(whole.empty()) << "no second recording runs: " << stopped.readAllStandardError().toStdString();

    ::sigqueue(static_cast<pid_t>(killed.processId()), SIGKILL, sigval{});
    ASSERT_TRUE(killed.waitForFinished(30000));
    QProcess stopper;
    start_stop(stopper);
    ASSERT_TRUE(ended(stopper)) << "-stop did not end";
    ASSERT_TRUE(stopped.waitForFinished(60000)) << "the second instance did not end";
    ASSERT_FALSE(fs::exists(whole.string() + ".tmp")) << "the second recording was not finished";
    ASSERT_TRUE(fs::exists(torn.string() + ".tmp")) << "the kill left a finished recording";

    QString told;
    modal.Then([&](QWidget* box) {
        SaveScreen("journey_start_names_the_torn_recording_of_one_of_two_instances");
        told = confirm_message(box);
    });
    ASSERT_TRUE(Start());
    EXPECT_TRUE(wait_for([&] { return modal.Done(); })) << "the start said nothing of the torn recording";
    EXPECT_TRUE(told.contains(QString::fromStdString(torn.string()))) << told.toStdString();
    EXPECT_FALSE(told.contains(QString::fromStdString(whole.string()))) << told.toStdString();
    modal.Clear();
    EXPECT_EQ(Exit(), 0);
}

// Two recordings are killed one after the other; the first's reserve file
// is gone and the second's is renamed beside the first, as a person tidying
// a folder may leave them. Opening the first does not join the other
// recording's reserve to it (its records would take the other recording's
// clock): the user is told, and both files stay as they are.
TEST_F(Journey, TornRecordingBesideAnotherRecordingsReserveIsLeftAsItIs) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    std::set<fs::path> killed;
    for (int i = 0; i < 2; ++i) {
        QProcess program;
        ends_with_journey(program);
        program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/korvex"),
                      {QString::fromStdString(project), QStringLiteral("-run")});
        const fs::path recording = recording_of_child(program, ProjectFolder(), killed);
        ASSERT_FALSE(recording.empty()) << "no recording runs: " << program.readAllStandardError().toStdString();
        // (sigqueue, as this binary links a driver whose entry point is named kill.)
        ::sigqueue(static_cast<pid_t>(program.processId()), SIGKILL, sigval{});
        ASSERT_TRUE(program.waitForFinished(30000));
        killed.insert(recording);
        // The next recording starts in another second.
        if (i == 0) QTest::qWait(1100);
    }
    const fs::path first = *killed.begin(), second = *killed.rbegin();
    ASSERT_NE(first, second);
    const fs::path reserve = first.string() + ".tmp";
    fs::remove(reserve);
    fs::rename(second.string() + ".tmp", reserve);
    const std::string file_before = file_bytes(first.string()), reserve_before = file_bytes(reserve.string());

    // The start names the torn recording; opening it tells why it stays so.
    modal.Then([](QWidget* box) { confirm_message(box); });
    ASSERT_TRUE(Start());
    ASSERT_TRUE(wait_for([&] { return modal.Done(); })) << "the start said nothing of the torn recording";
    QString told;
    OpenSignalFile(first.string(), [&](QWidget* box) {
        SaveScreen("journey_torn_recording_beside_another_reserve");
        told = confirm_message(box);
    });
    EXPECT_TRUE(told.contains(QString::fromStdString(first.string()))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("anderen Aufzeichnung"))) << told.toStdString();
    for (QMdiSubWindow* window : SignalWindows())
        EXPECT_FALSE(journey::shows_file(window, first)) << "the file is shown with another recording's records";
    EXPECT_TRUE(file_bytes(first.string()) == file_before) << "the torn file was changed";
    EXPECT_TRUE(file_bytes(reserve.string()) == reserve_before) << "the other recording's reserve file was changed";
    EXPECT_EQ(Exit(), 0);
    // The second recording, robbed of its reserve here, is no file anyone
    // keeps; the check of every file the tests leave would call it faulty.
    fs::remove(second);
}

}  // namespace
}  // namespace journey
