// Journeys of projects and their recordings: a project made in the wizard
// records both simulated drivers, and a recording is opened by its name.
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <set>

#include "../shell/signal_file_maker.h"
#include "core/signal_files/signal_file_reader.h"
#include "journey.h"
#include "recorded_values.h"
#include "shell/main_frame.h"

namespace journey {
namespace {

namespace fs = std::filesystem;
namespace kc = korvex::core;

// A new user's first project: made in the wizard with signals of both
// simulated drivers in one online set and a trigger, recorded for 3 s
// through the menu. The file is sound and holds both drivers' values; the
// window shows it with a trace per signal, each name beside its own trace.
TEST_F(Journey, WizardProjectRecordsBothDriversAndShowsEachNameBesideItsTrace) {
    const std::string file = MakeRecording(3);
    ASSERT_FALSE(file.empty());
    EXPECT_GE(channels_with_values(file), 2u) << "not both drivers' values are in the file";

    const std::vector<QMdiSubWindow*> windows = SignalWindows();
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_TRUE(shows_file(windows.front(), file)) << windows.front()->windowTitle().toStdString();
    const WindowPicture picture = read_window(windows.front());
    SaveScreen("journey_wizard_recording");
    // Eight signals: E 0.0, E 0.1, E 0.2, MW 10, MD 20, MB 30 of the S7,
    // E 0.0 and MW 10 of the S5.
    ASSERT_EQ(picture.names.size(), 8u) << "names at y " << ::testing::PrintToString(picture.names);
    ASSERT_EQ(picture.traces.size(), 8u) << "traces at y " << ::testing::PrintToString(picture.traces);
    for (size_t i = 0; i < picture.names.size(); ++i) {
        const int middle = (picture.names[i].first + picture.names[i].second) / 2;
        EXPECT_EQ(nearest_trace(picture, middle), int(i))
            << "name " << i << " at y " << middle << " is not beside its trace at y " << picture.traces[i].first
            << ".." << picture.traces[i].second;
    }

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });  // the project lists its recordings
    EXPECT_EQ(Exit(), 0);
}

// The wizard clicked through with "Weiter" and left by Enter on its last
// page: Enter finishes, so the project is made with everything its pages
// took, and it records both drivers' values.
TEST_F(Journey, WizardFinishesByEnterOnItsLastPage) {
    MakeDemoProject(WizardEnd::kEnterKey);
    ASSERT_FALSE(HasFatalFailure());
    const std::string file = MakeRecording(2);
    ASSERT_FALSE(file.empty());
    EXPECT_GE(channels_with_values(file), 2u) << "not both drivers' values are in the file";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}


// The settings sheet's step that chooses the recording mode "Zeitgesteuert"
// and presses OK.
ModalAnswers::Step choose_timed_recording() {
    return [](QWidget* sheet) {
        // The recording-mode page: the one with "nur die letzten ... Tage".
        if (QWidget* page = show_page_with(sheet, 1316)) click(button_by_id(page, 1056));
        click(button_by_id(sheet, 1));
    };
}

// The timed-recording dialog's step: the start as offered (now), the stop
// five seconds on, OK. `before_ok` runs while the dialog shows.
ModalAnswers::Step answer_timed_recording(bool* asked, std::function<void(QWidget*)> before_ok = {}) {
    return [asked, before_ok](QWidget* dialog) {
        *asked = true;
        auto* stop_date = qobject_cast<QLineEdit*>(control(dialog, 1052));
        auto* stop_time = qobject_cast<QLineEdit*>(control(dialog, 1053));
        if (!stop_date || !stop_time) {
            click(button_by_id(dialog, 2));
            FAIL() << "no stop date and time in the dialog";
        }
        if (before_ok) before_ok(dialog);
        const QDateTime stop = QDateTime::currentDateTime().addSecs(5);
        for (auto [edit, text] : {std::pair{stop_date, stop.toString(QStringLiteral("dd.MM.yyyy"))},
                                  std::pair{stop_time, stop.toString(QStringLiteral("HH:mm:ss"))}}) {
            click(edit);
            edit->selectAll();
            QTest::keyClicks(edit, text);
        }
        click(button_by_id(dialog, 1));
    };
}

// The finished signal file (it opens) that appeared in `folder` and is
// none of `before`; empty when none came within half a minute.
std::string wait_for_finished_file(const fs::path& folder, const std::set<fs::path>& before) {
    std::string file;
    wait_for([&] {
        for (const auto& e : fs::directory_iterator(folder))
            if (!before.count(e.path()) && e.path().extension() == ".sps") {
                kc::SignalFileReader reader;
                if (reader.open(e.path().string()) == kc::SfResult::kOk) file = e.path().string();
            }
        return !file.empty();
    }, 30000);
    return file;
}

std::set<fs::path> files_in(const fs::path& folder) {
    std::set<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder)) out.insert(e.path());
    return out;
}

// A timed recording: the recording mode "Zeitgesteuert" chosen in the
// project settings, then Start asks for the start and the stop; the
// recording runs until the stop and ends by itself with a sound file.
TEST_F(Journey, TimedRecordingAsksForItsTimesAndStopsByItself) {
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    modal.Then(choose_timed_recording());
    ClickMenu(QStringLiteral("Projekt"), 32787);
    ASSERT_TRUE(modal.Done()) << "the settings did not show";

    const std::set<fs::path> before = files_in(ProjectFolder());
    bool asked = false;
    modal.Then(answer_timed_recording(&asked, [this](QWidget* dialog) {
        SaveScreen("timed_recording_dialog");
        // The question stands alone over the frame: the start's busy
        // window does not show beside (or below) it while it waits.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != dialog && !qobject_cast<QMainWindow*>(top))
                ADD_FAILURE() << "beside the question shows a " << top->metaObject()->className() << " at "
                              << top->geometry().y() << ".." << top->geometry().bottom();
    }));
    ClickMenu(QStringLiteral("Erfassung"), 32826);
    ASSERT_TRUE(asked) << "Start asked for no times";
    // The recording ends by itself: its file gets its closing.
    const std::string file = wait_for_finished_file(ProjectFolder(), before);
    EXPECT_FALSE(file.empty()) << "the timed recording did not end with a finished file";
    if (!file.empty()) {
        EXPECT_GE(channels_with_values(file), 2u) << "not both drivers' values are in the file";
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// Another program records into the project's folder and creates its file
// in the same second, after Start chose the name and before the recording
// created it (here while the timed recording asks for its times): the
// recording goes into a file of its own and the other file stays as it was.
TEST_F(Journey, RecordingNeverReplacesAFileAnotherProgramCreatedMeanwhile) {
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    modal.Then(choose_timed_recording());
    ClickMenu(QStringLiteral("Projekt"), 32787);
    ASSERT_TRUE(modal.Done()) << "the settings did not show";

    const std::set<fs::path> before = files_in(ProjectFolder());
    // The other program's files: one for every second since just before
    // Start, named as recordings are named, each with its own content.
    std::map<fs::path, std::string> others;
    const QDateTime clicked = QDateTime::currentDateTime().addSecs(-1);
    auto other_program_records = [&](QWidget*) {
        for (QDateTime t = clicked; t <= QDateTime::currentDateTime().addSecs(1); t = t.addSecs(1)) {
            const fs::path name =
                ProjectFolder() / (t.toString(QStringLiteral("yyyy-MM-dd HH.mm.ss")).toStdString() + ".sps");
            if (before.count(name) || others.count(name)) continue;
            const std::string content = "recorded by another program at " + name.filename().string();
            std::ofstream(name, std::ios::binary) << content;
            others[name] = content;
        }
    };
    bool asked = false;
    modal.Then(answer_timed_recording(&asked, other_program_records));
    ClickMenu(QStringLiteral("Erfassung"), 32826);
    ASSERT_TRUE(asked) << "Start asked for no times";
    ASSERT_FALSE(others.empty());

    std::set<fs::path> known = before;
    for (const auto& [name, content] : others) known.insert(name);
    const std::string file = wait_for_finished_file(ProjectFolder(), known);
    EXPECT_FALSE(file.empty()) << "the recording left no finished file of its own";
    if (!file.empty()) {
        EXPECT_GE(channels_with_values(file), 2u) << "not both drivers' values are in the file";
    }
    for (const auto& [name, content] : others) {
        std::ifstream in(name, std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The bytes themselves would flood the report: their count tells.
        EXPECT_TRUE(now == content) << name << " of the other program was changed: " << now.size()
                                    << " bytes instead of " << content.size();
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    // They are no signal files: the suite's check of every file left behind
    // would report them.
    for (const auto& [name, content] : others) fs::remove(name);
}

// A recording named on the command line by a name relative to the folder
// the program is started from, by a person whose earlier use stored their
// project and signal-file folders: the program shows it.
TEST_F(Journey, CommandLineOpensARecordingByARelativeName) {
    StoreUserFolders();
    fs::create_directories(Home() / "data");
    ASSERT_FALSE(shell_test::write_sets_file((Home() / "data" / "plc.sps").string(), 1, 3).empty());
    ASSERT_EQ(fs::current_path(), Home());
    ASSERT_TRUE(Start({"data/plc.sps"}));
    EXPECT_TRUE(wait_for([&] {
        const std::vector<QMdiSubWindow*> windows = SignalWindows();
        return windows.size() == 1 && shows_file(windows.front(), "plc.sps");
    })) << "the file is not shown";
    SaveScreen("journey_relative_name");
    EXPECT_EQ(Exit(), 0);
}

// A recording into a saved project, the program closed with "Ja" to saving
// the project: the shown file, rewritten with the configuration, keeps the
// layout a reader of the layout alone expects, and still opens.
TEST_F(Journey, RecordingKeepsItsLayoutWhenTheProjectIsSavedAtTheEnd) {
    const std::string file = MakeRecording(3);
    ASSERT_FALSE(file.empty());
    modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
    ASSERT_EQ(Exit(), 0);
    EXPECT_TRUE(modal.Done()) << "the end asked nothing";
    const std::string check = std::string(SPS_CHECK) + " '" + file + "'";
    EXPECT_EQ(std::system(check.c_str()), 0) << check;
    EXPECT_GE(channels_with_values(file), 2u);
}

// The frame closed while another window of the program still shows (any
// top-level window a part may leave open): the program ends all the same.
TEST_F(Journey, ProgramEndsWithItsFrameWhateverWindowStaysOpen) {
    ASSERT_TRUE(Start());
    QWidget other;
    other.setWindowTitle(QStringLiteral("another window"));
    other.show();
    ASSERT_TRUE(wait_for([&] { return other.isVisible(); }));
    // As the window's close button asks it, with nothing to save.
    EXPECT_EQ(RunUntilEnd([this] { Frame()->close(); }), 0) << "the program outlived its frame";
}

}  // namespace
}  // namespace journey
