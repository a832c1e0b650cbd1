// Journeys of the program's end: what it asks about a modified project and
// modified files, by "Beenden" and by "-stop" from another shell, and what
// the next start finds.
#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTest>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "journey.h"
#include "platform/registry.h"
#include "shell/main_frame.h"
#include "shell/splash.h"
#include "ui/commands/command_ids.h"

namespace fs = std::filesystem;
namespace kc = korvex::core;

namespace journey {
namespace {

constexpr QRgb kBarGrey = qRgb(0x80, 0x80, 0x80);

// The x of the lines a time-difference bar draws down through the rows:
// columns below the label band in the bars' grey at least a tenth of the
// way and in grey or dark ink nearly all of it; one x per line.
std::vector<int> bar_lines(const WindowPicture& p) {
    std::vector<int> out;
    if (p.names.empty()) return out;
    const int top = std::max(0, p.names.front().first - 8);
    for (int x = p.area_left; x < p.area_right; ++x) {
        int grey = 0, ink = 0;
        for (int y = top; y < p.area_bottom; ++y) {
            const QRgb c = p.image.pixel(x, y);
            grey += c == kBarGrey;
            ink += c == kBarGrey || std::max({qRed(c), qGreen(c), qBlue(c)}) < 110;
        }
        const int height = p.area_bottom - top;
        if (ink * 10 >= height * 9 && grey * 10 >= height && (out.empty() || x > out.back() + 2)) out.push_back(x);
    }
    return out;
}

// The picture with the cursor moved aside, where it covers no bar line.
WindowPicture with_cursor_aside(QMdiSubWindow* window) {
    WindowPicture p = read_window(window);
    click_in_window(window, QPoint(p.area_left + 4, p.area_bottom / 2));
    return read_window(window);
}

// A recorded file gets a marker with its note and a bar while the project
// is modified too: the end asks about the project, then about the file.
// "Nein" for the project, "Ja" for the file: the next start shows the file
// with its marker and bar.
TEST_F(Journey, EndAsksAboutAModifiedFileAfterTheModifiedProject) {
    const std::string recorded = MakeRecording(2);
    ASSERT_FALSE(recorded.empty());
    QMdiSubWindow* window = Reopen(recorded);
    ASSERT_NE(window, nullptr) << "the file is not shown";
    const WindowPicture shown = read_window(window);
    const int width = shown.area_right - shown.area_left;
    ASSERT_GT(width, 300);
    const int y = shown.area_bottom / 2;

    PlaceMarker(window, QPoint(shown.area_left + width / 3, y), QStringLiteral("Ventil auf"));
    ASSERT_FALSE(HasFailure()) << "no marker";
    make_bar(window, QPoint(shown.area_left + width / 2, y), QPoint(shown.area_left + width * 3 / 4, y));
    const std::vector<int> lines = bar_lines(with_cursor_aside(window));
    SaveScreen("journey_marker_and_bar_before_the_end");
    ASSERT_EQ(lines.size(), 2u) << "the bar was not made; lines at " << ::testing::PrintToString(lines);

    const QString file_name = QString::fromStdString(fs::path(recorded).filename().string());
    QString project_question, file_question;
    modal.Then([&](QWidget* question) {
        project_question = qobject_cast<QMessageBox*>(question)->text();
        answer(question, QMessageBox::No);
    });
    modal.Then([&](QWidget* question) {
        file_question = qobject_cast<QMessageBox*>(question)->text();
        SaveScreen("journey_end_asks_about_the_file");
        answer(question, QMessageBox::Yes);
    });
    EXPECT_EQ(Exit(), 0);
    EXPECT_TRUE(project_question.contains(QStringLiteral("Projekt"))) << project_question.toStdString();
    EXPECT_TRUE(file_question.contains(file_name)) << "the end did not ask about " << file_name.toStdString()
                                                   << "; asked: " << file_question.toStdString();
    modal.Clear();

    ASSERT_TRUE(Start());
    OpenSignalFile(recorded);
    QMdiSubWindow* again = nullptr;
    for (QMdiSubWindow* w : SignalWindows())
        if (w->windowTitle().contains(file_name)) again = w;
    ASSERT_NE(again, nullptr) << "the file is not shown after the next start";
    const std::vector<int> lines_again = bar_lines(with_cursor_aside(again));
    SaveScreen("journey_marker_and_bar_after_the_next_start");
    EXPECT_EQ(lines_again.size(), 2u) << "the bar is gone; lines at " << ::testing::PrintToString(lines_again);
    const std::vector<std::string> markers = ListedMarkers();
    EXPECT_EQ(markers, std::vector<std::string>{"Ventil auf"});
    // The project lists the file it showed.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// "-stop" meets the question about the modified project, and the asking
// process is gone before the question is answered. Each answer is taken as
// at any end: Abbrechen keeps the program with the project still modified,
// Ja saves it, Nein leaves it; the next start opens the project.
TEST_F(Journey, StopWhoseAskerIsGoneBeforeTheAnswer) {
    const struct {
        int button;
        bool ends;
        const char* screen;
    } rows[] = {
        {QMessageBox::Cancel, false, "journey_stop_gone_cancel"},
        {QMessageBox::Yes, true, "journey_stop_gone_yes"},
        {QMessageBox::No, true, "journey_stop_gone_no"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.screen);
        if (!Frame()) {
            const bool again = !ProjectFolder().empty();
            ASSERT_TRUE(Start());
            EXPECT_TRUE(!again || kc::g_project_open) << "the next start opened no project";
        }
        ASSERT_FALSE(MakeRecording(1).empty());
        QProcess stopper;
        modal.Then([&](QWidget* question) {
            stopper.kill();
            ASSERT_TRUE(ended(stopper));
            // While the person reads the question, the program handles the
            // asker's going.
            wait_for([] { return false; }, 1000);
            SaveScreen(row.screen);
            answer(question, row.button);
        });
        if (row.ends) {
            EXPECT_EQ(RunUntilEnd([&] { start_stop(stopper); }), 0) << "the program did not end";
        } else {
            start_stop(stopper);
            EXPECT_TRUE(wait_for([&] { return modal.Done(); }, 60000)) << "no question came";
            EXPECT_TRUE(Frame() && Frame()->isVisible()) << "the cancelled end went on";
            EXPECT_EQ(kc::g_project_modified, 1) << "the cancelled end dropped the project's changes";
        }
        EXPECT_TRUE(modal.Done()) << "the question was not asked";
        ASSERT_FALSE(HasFatalFailure());
    }
    ASSERT_TRUE(Start());
    EXPECT_EQ(kc::g_project_open, 1) << "the next start opened no project";
    EXPECT_EQ(Exit(), 0);
}

// "-stop" while the program shows a box of its start (a damaged file named
// on the command line, a settings store it cannot read): it is not told
// "stopped" while nothing stopped; it waits for the box, and the program
// then closes and "-stop" ends with 0.
TEST_F(Journey, StopWaitsForAnInstanceThatShowsAStartUpBox) {
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::function<void(const fs::path& home)> prepare;
    } rows[] = {
        {"a damaged file on the command line", {"data/broken.sps"},
         [](const fs::path& home) {
             ASSERT_TRUE(write_file(home / "data" / "broken.sps", "not a recording, cut off in the middle of"));
         }},
        {"an unreadable settings store", {},
         [](const fs::path& home) {
             ASSERT_TRUE(write_file(home / "registry", "<?xml version=\"1.0\"?>\n<settings language=\"1\"/>\n"));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        row.prepare(Home());
        QProcess stopper;
        bool stopper_waited = false;
        modal.Then([&](QWidget* box) {
            start_stop(stopper);
            // While the person reads the box, "-stop" must not give up.
            stopper_waited = !wait_for([&] { return stopper.state() == QProcess::NotRunning; }, 3000);
            SaveScreen("journey_stop_during_a_start_up_box");
            click(button(box, QStringLiteral("OK")));
        });
        ASSERT_TRUE(Start(row.args));
        ASSERT_TRUE(modal.Done()) << "no box at the start";
        EXPECT_TRUE(stopper_waited) << "-stop ended while the box showed: " << said(stopper);
        EXPECT_EQ(RunUntilEnd([] {}), 0) << "the program did not close";
        ASSERT_TRUE(ended(stopper));
        EXPECT_EQ(stopper.exitCode(), 0) << said(stopper);
        fs::remove(Home() / "data" / "broken.sps");  // damaged on purpose: not for the suite's file check
        fs::remove(Home() / "registry");
    }
}

std::string last_project() {
    return platform::Registry::instance().get_string(kc::kSettingsKey, "LastProject").value_or("");
}

// The end of the program already asks about the changed project (after a
// recording) when "-stop" comes from another shell: through the frame's
// close button or "Beenden". "-stop" waits for the person's answer and
// takes it as its own: "Ja" saves the project and ends the program, "Nein"
// ends it unsaved, and both remember the project for the next start;
// "Abbrechen" keeps the program running, "-stop" says it was kept open,
// and the program can still be reached: a later "-stop" ends it.
TEST_F(Journey, StopTakesTheAnswerToTheQuestionOfAnEndUnderWay) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    // The splash's minimum time is no part of this journey.
    splash_clock().wait_ms = [](int64_t) {};
    enum class Way { kCloseButton, kBeenden };
    const struct {
        Way way;
        int button;
        const char* screen;
    } rows[] = {
        {Way::kCloseButton, QMessageBox::Yes, "journey_stop_meets_the_close_buttons_question_ja"},
        {Way::kCloseButton, QMessageBox::No, "journey_stop_meets_the_close_buttons_question_nein"},
        {Way::kCloseButton, QMessageBox::Cancel, "journey_stop_meets_the_close_buttons_question_abbrechen"},
        {Way::kBeenden, QMessageBox::Yes, "journey_stop_meets_the_question_of_beenden_ja"},
        {Way::kBeenden, QMessageBox::No, "journey_stop_meets_the_question_of_beenden_nein"},
        {Way::kBeenden, QMessageBox::Cancel, "journey_stop_meets_the_question_of_beenden_abbrechen"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.screen);
        ASSERT_TRUE(Start({project}));
        const std::string recorded = MakeRecording(1);
        ASSERT_FALSE(recorded.empty());
        ASSERT_EQ(kc::g_project_modified, 1) << "the recording left the project unchanged";
        const std::string saved = file_bytes(project);
        const fs::path socket = RuntimeDir() / "korvex" / std::to_string(::getpid());
        QProcess stopper;
        bool stopper_waited = false, question_stayed = false;
        modal.Then([&](QWidget* shown) {
            const QPointer<QWidget> question(shown);
            start_stop(stopper);
            // While the person reads the question, "-stop" must neither end
            // nor take the question away.
            stopper_waited = !wait_for([&] { return stopper.state() == QProcess::NotRunning; }, 3000);
            question_stayed = question && question->isVisible();
            if (!question_stayed) return;
            SaveScreen(row.screen);
            answer(question, row.button);
        });
        const auto end = [&] {
            if (row.way == Way::kCloseButton)
                press_close_button(Frame());
            else
                ClickMenu(QStringLiteral("Projekt"), korvex::ui::cmd::kExit);
        };
        const bool kept = row.button == QMessageBox::Cancel;
        if (kept) {
            end();
            EXPECT_TRUE(wait_for([&] { return modal.Done(); })) << "no question came";
        } else {
            EXPECT_EQ(RunUntilEnd(end), 0) << "the program did not end";
        }
        modal.Clear();
        EXPECT_TRUE(stopper_waited) << "-stop did not wait for the answer: " << said(stopper);
        EXPECT_TRUE(question_stayed) << "-stop took the question away";
        ASSERT_TRUE(ended(stopper));
        EXPECT_EQ(stopper.exitCode(), kept ? 1 : 0) << said(stopper);
        if (row.button == QMessageBox::Yes)
            EXPECT_NE(file_bytes(project).find(fs::path(recorded).filename().string()), std::string::npos)
                << "the project was not saved with its recording";
        else
            EXPECT_EQ(file_bytes(project), saved) << "the project file changed without a Ja";
        if (!kept) {
            EXPECT_EQ(Frame(), nullptr) << "the program did not end";
            EXPECT_EQ(last_project(), project) << "the next start would not open the project";
            continue;
        }
        const bool lives = Frame() && Frame()->isVisible();
        EXPECT_TRUE(lives) << "the kept program is gone";
        if (!lives) continue;
        EXPECT_EQ(kc::g_project_modified, 1) << "the kept program dropped the project's changes";
        EXPECT_TRUE(fs::exists(socket)) << "the kept program cannot be reached";
        EXPECT_EQ(last_project(), "") << "a running program already counts as ended";
        // Reached again, the program ends by the next "-stop" and "Nein".
        QProcess again;
        modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
        EXPECT_EQ(RunUntilEnd([&] { start_stop(again); }), 0) << "a later -stop did not reach the program";
        modal.Clear();
        ASSERT_TRUE(ended(again));
        EXPECT_EQ(again.exitCode(), 0) << said(again);
        EXPECT_EQ(last_project(), project);
    }
    splash_clock() = SplashClock{};
}

// "-stop" from another shell whatever the program shows, the project
// changed by a recording; each "-stop" is answered with the outcome, and
// waits while the person still has a box before them:
// - the settings sheet open with an address added on its first page and not
//   confirmed: the question about the project says that the open dialog's
//   change is not saved; "Ja" saves the project without it and the program
//   ends;
// - the box of a close that failed (the frame's close button, "Ja", the
//   project file cannot be written): "-stop" waits for the box and joins
//   that close: after OK it says the program was kept open, and the program
//   runs on; a later "-stop" answered "Nein" ends it;
// - the program busy for longer than a silent socket is allowed before it
//   asks its question (its settings written to a slow disk as the close
//   begins): "-stop" waits for the question, and "Nein" ends the program.
TEST_F(Journey, StopIsAnsweredWhateverBoxIsOpen) {
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    splash_clock().wait_ms = [](int64_t) {};
    enum class Open { kSettingsSheet, kFailedCloseBox, kBusyBeforeTheQuestion };
    const struct {
        Open open;
        const char* screen;
    } rows[] = {
        {Open::kSettingsSheet, "journey_stop_over_an_unconfirmed_settings_change"},
        {Open::kFailedCloseBox, "journey_stop_over_the_box_of_a_failed_close"},
        {Open::kBusyBeforeTheQuestion, "journey_stop_after_a_busy_start_of_the_close"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.screen);
        ASSERT_TRUE(Start({project}));
        ASSERT_FALSE(MakeRecording(1).empty());
        ASSERT_EQ(kc::g_project_modified, 1) << "the recording left the project unchanged";
        QProcess stopper;
        bool stopper_waited = false;
        if (row.open == Open::kSettingsSheet) {
            QString asked;
            modal.Then([&](QWidget* sheet) {
                QWidget* field = control(sheet, 1290);
                ASSERT_NE(field, nullptr) << "no address field";
                type_into(field, QStringLiteral("MW 50"));
                click(control(sheet, 1002));
                // The sheet stays open, its change not confirmed.
                start_stop(stopper);
            });
            modal.Then([&](QWidget* question) {
                asked = qobject_cast<QMessageBox*>(question)->text();
                SaveScreen(row.screen);
                answer(question, QMessageBox::Yes);
            });
            EXPECT_EQ(RunUntilEnd([&] { ClickMenu(QStringLiteral("Projekt"), korvex::ui::cmd::kProjectSettings); }), 0)
                << "the program did not end";
            modal.Clear();
            EXPECT_TRUE(asked.contains(QStringLiteral("Dialog"))) << "asked: " << asked.toStdString();
            EXPECT_EQ(file_bytes(project).find("MW 50"), std::string::npos) << "the unconfirmed change was saved";
            ASSERT_TRUE(ended(stopper));
            EXPECT_EQ(stopper.exitCode(), 0) << said(stopper);
            continue;
        }
        if (row.open == Open::kBusyBeforeTheQuestion) {
            // The close's start holds the event loop longer than a socket
            // may stay silent, as a slow disk does.
            const auto begins = Frame()->on_close_begins;
            Frame()->on_close_begins = [begins] {
                if (begins) begins();
                std::this_thread::sleep_for(std::chrono::seconds(7));
            };
            bool question_stayed = false;
            modal.Then([&](QWidget* shown) {
                const QPointer<QWidget> question(shown);
                stopper_waited = !wait_for([&] { return stopper.state() == QProcess::NotRunning; }, 3000);
                question_stayed = question && question->isVisible();
                SaveScreen(row.screen);
                if (question) answer(question, QMessageBox::No);
            });
            EXPECT_EQ(RunUntilEnd([&] { start_stop(stopper); }), 0) << "the program did not end";
            modal.Clear();
            EXPECT_TRUE(stopper_waited) << "-stop ended while the question showed: " << said(stopper);
            EXPECT_TRUE(question_stayed) << "-stop took the question away";
            ASSERT_TRUE(ended(stopper));
            EXPECT_EQ(stopper.exitCode(), 0) << said(stopper);
            continue;
        }
        // The project file cannot be replaced: a folder stands in its place.
        const std::string saved = file_bytes(project);
        fs::remove(project);
        fs::create_directory(project);
        bool box_stayed = false, second_waited = false;
        QProcess second;
        modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
        modal.Then([&](QWidget* box) {
            const QPointer<QWidget> failed(box);
            start_stop(stopper);
            // While the person reads the box, "-stop" must neither end nor
            // take the box away; nor must a second one, given while the
            // first still waits.
            stopper_waited = !wait_for([&] { return stopper.state() == QProcess::NotRunning; }, 8000);
            start_stop(second);
            second_waited = !wait_for([&] { return second.state() == QProcess::NotRunning; }, 6000);
            box_stayed = failed && failed->isVisible();
            SaveScreen(row.screen);
            if (failed) click(button(failed, QStringLiteral("OK")));
        });
        press_close_button(Frame());
        EXPECT_TRUE(wait_for([&] { return modal.Done(); })) << modal.Left() << " boxes did not show";
        modal.Clear();
        EXPECT_TRUE(stopper_waited) << "-stop ended while the box showed: " << said(stopper);
        EXPECT_TRUE(box_stayed) << "-stop took the box away";
        ASSERT_TRUE(ended(stopper));
        EXPECT_EQ(stopper.exitCode(), 1) << said(stopper);
        EXPECT_NE(said(stopper).find("kept open"), std::string::npos) << said(stopper);
        EXPECT_TRUE(second_waited) << "a second -stop ended while the box showed: " << said(second);
        ASSERT_TRUE(ended(second));
        EXPECT_EQ(second.exitCode(), 1) << said(second);
        EXPECT_NE(said(second).find("kept open"), std::string::npos) << said(second);
        ASSERT_TRUE(Frame() && Frame()->isVisible()) << "the program ended after a failed close";
        fs::remove(project);
        ASSERT_TRUE(write_file(project, saved));
        QProcess again;
        modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
        EXPECT_EQ(RunUntilEnd([&] { start_stop(again); }), 0) << "a later -stop did not end the program";
        modal.Clear();
        ASSERT_TRUE(ended(again));
        EXPECT_EQ(again.exitCode(), 0) << said(again);
    }
    splash_clock() = SplashClock{};
}

}  // namespace
}  // namespace journey
