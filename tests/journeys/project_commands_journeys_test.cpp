// Journeys of the project commands around what is already open: a running
// recording, a changed signal file, a changed project.
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidgetItem>
#include <QTreeWidget>
#include <filesystem>
#include <set>

#include "core/config/program_state.h"
#include "core/signal_files/signal_file_reader.h"
#include "journey.h"
#include "shell/main_frame.h"

namespace journey {
// Apart from the other journeys, which share one unity build.
namespace project_command_journeys {
namespace {

namespace fs = std::filesystem;
namespace kc = korvex::core;

constexpr uint32_t kNewProject = 32781;
constexpr uint32_t kOpenProject = 32782;
constexpr uint32_t kCloseProject = 32784;
constexpr uint32_t kProjectWizard = 32846;
constexpr uint32_t kStartRecording = 32826;
constexpr uint32_t kStopRecording = 32805;

QString message_text(QWidget* box) {
    auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    return label ? label->text() : QString();
}

// The recordings in `folder` that were finished (they open), and those
// still being written.
struct Recordings {
    std::set<fs::path> finished, unfinished;
};
Recordings recordings_in(const fs::path& folder) {
    Recordings out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.ends_with(".sps")) {
            kc::SignalFileReader reader;
            (reader.open(e.path().string()) == kc::SfResult::kOk ? out.finished : out.unfinished).insert(e.path());
        } else if (name.ends_with(".tmp")) {
            out.unfinished.insert(e.path());
        }
    }
    return out;
}

// The new-project wizard during a recording is refused as "Projekt neu" is,
// and the recording keeps its stop: F6 ends it with a finished file. A
// second recording, after the wizard was refused again, is finished by
// "Beenden" before the program ends: nothing is left half written.
TEST_F(Journey, WizardDuringARecordingIsRefusedAndTheRecordingKeepsItsStop) {
    // Asked for during a recording, the wizard answers with a message, never
    // by opening (it would be cancelled here).
    auto refuse_wizard = [this](const std::string& screen) {
        QString told;
        bool wizard_shown = false;
        modal.Then([&](QWidget* window) {
            SaveScreen(screen);
            if (auto* box = qobject_cast<QMessageBox*>(window)) {
                told = message_text(box);
                answer(box, QMessageBox::Ok);
                return;
            }
            wizard_shown = true;
            click(button_by_id(window, 2));
        });
        ClickMenu(QStringLiteral("Projekt"), kProjectWizard);
        EXPECT_TRUE(modal.Done()) << "the wizard said nothing";
        EXPECT_FALSE(wizard_shown) << "the wizard opened during the recording";
        EXPECT_EQ(told.toStdString(), "Während einer Aufzeichnung kann kein neues Projekt angelegt werden.");
    };
    // "Erfassung stoppen" as its menu shows it when a person opens it.
    auto stop_in_menu = [this] {
        QMenu* menu = MenuBarPopup(QStringLiteral("Erfassung"));
        QMenuBar* bar = Frame()->menuBar();
        click_at(bar, bar->actionGeometry(menu->menuAction()).center());
        bool enabled = false;
        if (wait_for([&] { return menu->isVisible(); }))
            for (QAction* a : menu->actions())
                if (!a->menu() && a->data().toUInt() == kStopRecording) enabled = a->isEnabled();
        QTest::keyClick(menu, Qt::Key_Escape);
        wait_for([&] { return !menu->isVisible(); });
        return enabled;
    };

    ASSERT_NE(StartDemoRecording(), nullptr);
    ASSERT_FALSE(HasFatalFailure());
    const Recordings before = recordings_in(ProjectFolder());

    refuse_wizard("journey_wizard_refused_during_recording");
    // The bar's stop button is the same command as the menu item.
    EXPECT_TRUE(stop_in_menu()) << "\"Erfassung stoppen\" is disabled in its menu";
    activate(Frame());
    QTest::keyClick(Frame(), Qt::Key_F6);
    Recordings after;
    EXPECT_TRUE(wait_for([&] {
        after = recordings_in(ProjectFolder());
        return after.unfinished.empty() && after.finished.size() == before.finished.size() + 1;
    })) << "F6 did not finish the recording: " << after.finished.size() << " finished, "
        << after.unfinished.size() << " unfinished";
    ASSERT_FALSE(HasFailure());

    ClickMenu(QStringLiteral("Erfassung"), kStartRecording);
    refuse_wizard("journey_wizard_refused_again");
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });  // the project lists its recordings
    EXPECT_EQ(Exit(), 0);
    const Recordings at_end = recordings_in(ProjectFolder());
    EXPECT_TRUE(at_end.unfinished.empty()) << at_end.unfinished.size() << " recordings were left unfinished";
    EXPECT_EQ(at_end.finished.size(), after.finished.size() + 1) << "the recording running at the end is lost";
}

// Where a person clicks in a signal window's area: `part` of its width
// from the left, half-way down.
QPoint in_area(QMdiSubWindow* window, double part) {
    const WindowPicture picture = read_window(window);
    return QPoint(picture.area_left + int((picture.area_right - picture.area_left) * part), picture.area_bottom / 2);
}

// The project manager's step: the project in `folder` picked from its
// list and opened.
void pick_project(QWidget* dialog, const fs::path& folder) {
    auto* list = dialog->findChild<QTreeWidget*>();
    QTreeWidgetItem* row = nullptr;
    for (int i = 0; list && i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(2).contains(QString::fromStdString(folder.string())))
            row = list->topLevelItem(i);
    if (!row) {
        click(button_by_id(dialog, 2));
        FAIL() << "the project in " << folder << " is not offered";
    }
    click_at(list->viewport(), list->visualItemRect(row).center());
    click(button_by_id(dialog, 1272));  // "Öffnen"
    if (dialog->isVisible()) {
        click(button_by_id(dialog, 2));
        FAIL() << "the project dialog did not take the project";
    }
}

// A recording opened on its own, without its project, and changed by a
// marker. Each command that would replace it asks about the file first, and
// Cancel there (its button or Esc) ends the command: nothing else opens, no
// project is loaded, and the file's window still answers a click by moving
// its cursor there.
TEST_F(Journey, CancelOnTheChangedFilesQuestionEndsTheProjectCommand) {
    const std::string file = MakeRecording(2);
    ASSERT_FALSE(file.empty());
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });  // the project lists its recordings
    ClickMenu(QStringLiteral("Projekt"), kCloseProject);
    ASSERT_TRUE(modal.Done()) << "closing the changed project asked nothing";
    ASSERT_FALSE(kc::g_project_open.load());
    OpenSignalFile(file);
    const QString name = QString::fromStdString(fs::path(file).filename().string());
    auto shown_window = [&]() -> QMdiSubWindow* {
        for (QMdiSubWindow* w : SignalWindows())
            if (w->windowTitle().contains(name)) return w;
        return nullptr;
    };
    ASSERT_TRUE(wait_for([&] { return shown_window() != nullptr; })) << "the recording is not shown";
    QMdiSubWindow* window = shown_window();
    auto* cursor = qobject_cast<QLineEdit*>(control(window, 1050));
    ASSERT_NE(cursor, nullptr);
    click(cursor);
    click_in_window(window, in_area(window, 0.2));
    ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Marker")}, 32861);
    modal.Then([](QWidget* note) {
        QWidget* edit = control(note, 1050);
        ASSERT_NE(edit, nullptr) << "no note field";
        QTest::keyClicks(edit, QStringLiteral("Ventil zu"));
        QTest::mouseClick(note, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    });
    click_in_window(window, in_area(window, 0.4));
    ASSERT_TRUE(modal.Done()) << "no note to write";

    struct Command {
        uint32_t id;
        const char* name;
        bool picks_project;  // the project to open is picked before the question
        bool escape;         // the question is left by Esc rather than "Abbrechen"
        double click_at;     // where the window is clicked afterwards
    };
    const Command commands[] = {{kProjectWizard, "wizard", false, false, 0.6},
                                {kNewProject, "new project", false, false, 0.8},
                                {kOpenProject, "open project", true, false, 0.3},
                                {kProjectWizard, "wizard, Esc", false, true, 0.7},
                                {kOpenProject, "open project, Esc", true, true, 0.5}};
    for (const Command& c : commands) {
        SCOPED_TRACE(c.name);
        if (c.picks_project)
            modal.Then([this](QWidget* dialog) { pick_project(dialog, ProjectFolder()); });
        QString asked;
        modal.Then([&](QWidget* question) {
            asked = message_text(question);
            SaveScreen("journey_cancel_file_question_" + std::to_string(c.id));
            if (c.escape)
                QTest::keyClick(question, Qt::Key_Escape);
            else
                answer(question, QMessageBox::Cancel);
        });
        ClickMenu(QStringLiteral("Projekt"), c.id);
        EXPECT_TRUE(modal.Done()) << modal.Left() << " windows did not show";
        modal.Clear();
        EXPECT_TRUE(asked.contains(name)) << "asked: " << asked.toStdString();
        EXPECT_FALSE(kc::g_project_open.load()) << "a project was opened after all";
        ASSERT_EQ(shown_window(), window) << "the recording's window is gone";
        const QString before = cursor->text();
        click_in_window(window, in_area(window, c.click_at));
        EXPECT_NE(cursor->text().toStdString(), before.toStdString()) << "the window did not answer the click";
    }
    SaveScreen("journey_cancel_file_question_window_answers");
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });  // the changed file
    EXPECT_EQ(Exit(), 0);
}

// A project changed by its recording: each command that would replace it
// asks whether to save it first, and Cancel there ends the command. The
// project stays as it was: nothing else opens, and it records again with
// its signals into its own folder.
TEST_F(Journey, CancelOnTheChangedProjectsQuestionKeepsTheProject) {
    ASSERT_FALSE(MakeRecording(1).empty());
    const QString title = Frame()->windowTitle();
    const struct {
        uint32_t id;
        const char* name;
        bool picks_project;
    } commands[] = {{kProjectWizard, "wizard", false}, {kNewProject, "new project", false}, {kOpenProject, "open project", true}};
    for (const auto& c : commands) {
        SCOPED_TRACE(c.name);
        if (c.picks_project) modal.Then([this](QWidget* dialog) { pick_project(dialog, ProjectFolder()); });
        QString asked;
        modal.Then([&](QWidget* question) {
            asked = message_text(question);
            answer(question, QMessageBox::Cancel);
        });
        ClickMenu(QStringLiteral("Projekt"), c.id);
        EXPECT_TRUE(modal.Done()) << modal.Left() << " windows did not show";
        modal.Clear();
        EXPECT_TRUE(asked.contains(QString::fromStdString(ProjectFolder().filename().string())))
            << "asked: " << asked.toStdString();
        EXPECT_TRUE(kc::g_project_open.load()) << "the project was closed";
        EXPECT_EQ(Frame()->windowTitle().toStdString(), title.toStdString());
    }
    // It still records its signals, into its folder.
    const std::string again = MakeRecording(1);
    EXPECT_FALSE(again.empty()) << "the project no longer records";
    EXPECT_EQ(fs::path(again).parent_path(), ProjectFolder());
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });  // the project lists its recordings
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace project_command_journeys
}  // namespace journey
