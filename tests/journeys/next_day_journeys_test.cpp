// Journeys across a restart: a project saved, the program ended and started
// again in a new process, shows what it showed before, and keeps it on OK.
#include <QAbstractButton>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/signal_files/signal_file_reader.h"
#include "shell/shell_state.h"
#include "journey.h"
#include "window_files.h"

namespace journey {
namespace next_day {

namespace fs = std::filesystem;
namespace kc = korvex::core;

constexpr uint32_t kProjectSettings = 32787, kOpenProject = 32782;
constexpr int kPostTriggerSeconds = 1052;
constexpr uint32_t kCascadeWindows = 57650;

std::string geometry_text(const QRect& r) {
    return std::to_string(r.x()) + " " + std::to_string(r.y()) + " " + std::to_string(r.width()) + " " +
           std::to_string(r.height());
}

// The window dragged by its title bar by `by`; where it then is goes into
// `placed`, for the next day.
void move_by_title_bar(QMdiSubWindow* window, QPoint by, const std::filesystem::path& placed) {
    const QRect before = window->geometry();
    window_files::drag_title_bar(window, by);
    ASSERT_TRUE(wait_for([&] { return window->geometry() == before.translated(by); }, 5000))
        << "the window did not follow its title bar: " << geometry_text(window->geometry()) << " from "
        << geometry_text(before);
    ASSERT_TRUE(write_file(placed, geometry_text(window->geometry())));
}

// The next day: the one window is where `placed` says it was put.
void expect_window_back(const std::function<std::vector<QMdiSubWindow*>()>& windows,
                        const std::filesystem::path& placed) {
    std::ifstream in(placed);
    const std::string where((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(where.empty());
    ASSERT_TRUE(wait_for([&] { return windows().size() == 1u; }, 10000)) << "no window the next day";
    QMdiSubWindow* window = windows().front();
    wait_for([&] { return geometry_text(window->geometry()) == where; }, 3000);
    EXPECT_EQ(geometry_text(window->geometry()), where) << "the window is not where it was put";
    EXPECT_FALSE(window->isMaximized());
}

}  // namespace next_day


// A project made in the wizard with a trigger and a formula, recorded,
// saved and the program ended; started again the next day, the settings
// show the same signals, formula, trigger signals, condition and formula
// operands, and an OK that changes only the post-trigger time keeps the
// trigger: it fires again.
TEST_F(Journey, ProjectComesBackTheNextDayWithItsSignalsAndItsTrigger) {
    const std::filesystem::path before_file = Home() / "settings_before.txt";
    auto open_settings = [&](const std::function<void(QWidget*)>& act) {
        modal.Then([&](QWidget* sheet) { act(sheet); });
        ClickMenu(QStringLiteral("Projekt"), next_day::kProjectSettings);
        ASSERT_TRUE(modal.Done()) << "the settings did not show";
    };
    if (Day() == 1) {
        ASSERT_FALSE(MakeRecording().empty());
        open_settings([&](QWidget* sheet) { make_formula(modal, sheet, QStringLiteral("MW 10")); });
        std::vector<std::string> before;
        open_settings([&](QWidget* sheet) {
            before = look_at_settings(modal, sheet);
            SaveScreen("journey_next_day_settings_before");
            click(button_by_id(sheet, 2));
        });
        ASSERT_NE(joined_lines(before).find("condition: "), std::string::npos) << joined_lines(before);
        ASSERT_NE(joined_lines(before).find("(MW 10) * 2"), std::string::npos) << joined_lines(before);
        ASSERT_TRUE(write_file(before_file, joined_lines(before)));
        // The project lists its recording: saved at the end.
        modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
        ASSERT_EQ(Exit(), 0);
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }

    ASSERT_TRUE(Start());
    std::ifstream in(before_file);
    const std::string before((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(before.empty());
    std::string after;
    open_settings([&](QWidget* sheet) {
        after = joined_lines(look_at_settings(modal, sheet));
        SaveScreen("journey_next_day_settings_after_restart");
        // Only the post-trigger time changes.
        if (auto* seconds = qobject_cast<QLineEdit*>(control(sheet, next_day::kPostTriggerSeconds))) {
            type_into(seconds, QString::number(seconds->text().toInt() + 1));
            press_key(Qt::Key_Tab);
        } else {
            ADD_FAILURE() << "no post-trigger field";
        }
        click(button_by_id(sheet, 1));
    });
    EXPECT_EQ(before, after) << "the settings show other things after the restart";

    open_settings([&](QWidget* sheet) {
        const std::string kept = joined_lines(look_at_settings(modal, sheet));
        EXPECT_NE(kept.find("condition: "), std::string::npos) << "the OK dropped the trigger's condition:\n" << kept;
        click(button_by_id(sheet, 2));
    });

    const std::string file = MakeRecording(3);
    ASSERT_FALSE(file.empty());
    korvex::core::SignalFileReader reader;
    ASSERT_EQ(reader.open(file), korvex::core::SfResult::kOk);
    std::vector<korvex::core::TriggerEventEntry> events;
    ASSERT_EQ(reader.read_trigger_events(events), korvex::core::SfResult::kOk);
    EXPECT_FALSE(events.empty()) << "the trigger did not fire in the next day's recording";

    // Opened again in the same session, as from the recent list: the same.
    const std::filesystem::path project = ProjectFolder() / "Project1.PRJ";
    ASSERT_TRUE(std::filesystem::exists(project));
    request_project_open(project);
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });  // the recording is not saved
    ClickMenu(QStringLiteral("Projekt"), next_day::kOpenProject);
    EXPECT_TRUE(modal.Done()) << "closing the project asked nothing";
    open_settings([&](QWidget* sheet) {
        EXPECT_EQ(before, joined_lines(look_at_settings(modal, sheet))) << "opened in the same session";
        SaveScreen("journey_next_day_settings_opened_again");
        click(button_by_id(sheet, 2));
    });
    // A new formula counts as a change, even when its dialog is cancelled.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A recording's window brought out of its maximised state through Fenster >
// Überlappend and dragged by its title bar; the project saved at the end.
// The next day the window comes back where it was put.
TEST_F(Journey, WindowMovedByItsTitleBarComesBackThereTheNextDay) {
    const std::filesystem::path placed = Home() / "window_place.txt";
    const auto windows = [this] { return SignalWindows(); };
    if (Day() == 1) {
        ASSERT_FALSE(MakeRecording().empty());
        ASSERT_EQ(SignalWindows().size(), 1u);
        QMdiSubWindow* window = SignalWindows().front();
        ClickMenu(QStringLiteral("Fenster"), next_day::kCascadeWindows);
        ASSERT_TRUE(wait_for([&] { return !window->isMaximized(); }, 5000)) << "the window stays maximised";
        SaveScreen("journey_next_day_window_before_move");
        next_day::move_by_title_bar(window, QPoint(70, 45), placed);
        ASSERT_FALSE(HasFatalFailure());
        SaveScreen("journey_next_day_window_moved");
        // The project lists its recording: saved at the end.
        modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
        ASSERT_EQ(Exit(), 0);
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }

    ASSERT_TRUE(Start());
    next_day::expect_window_back(windows, placed);
    SaveScreen("journey_next_day_window_back");
    EXPECT_EQ(Exit(), 0);
}

// A saved project's window, out of its maximised state, dragged by its
// title bar: the move is a change of the set it shows, the recording's own,
// so the end asks about that file, and "Ja" keeps it: the next day the
// window comes back where it was put.
TEST_F(Journey, WindowMovedByItsTitleBarIsAskedAboutAtTheEnd) {
    const std::filesystem::path placed = Home() / "window_place.txt";
    const auto windows = [this] { return SignalWindows(); };
    if (Day() == 1) {
        const std::string recorded = MakeRecording();
        ASSERT_FALSE(recorded.empty());
        // Saved with its recording: nothing is changed.
        ClickMenu(QStringLiteral("Projekt"), 32778);
        ASSERT_EQ(korvex::core::g_project_modified, 0);
        ASSERT_EQ(SignalWindows().size(), 1u);
        QMdiSubWindow* window = SignalWindows().front();
        ClickMenu(QStringLiteral("Fenster"), next_day::kCascadeWindows);
        ASSERT_TRUE(wait_for([&] { return !window->isMaximized(); }, 5000)) << "the window stays maximised";
        next_day::move_by_title_bar(window, QPoint(60, 35), placed);
        ASSERT_FALSE(HasFatalFailure());
        SaveScreen("journey_window_moved_asked_about");
        QString asked;
        modal.Then([&](QWidget* question) {
            asked = qobject_cast<QMessageBox*>(question)->text();
            answer(question, QMessageBox::Yes);
        });
        ASSERT_EQ(Exit(), 0);
        EXPECT_TRUE(modal.Done()) << "the end did not ask about the moved window";
        modal.Clear();
        EXPECT_TRUE(asked.contains(QString::fromStdString(std::filesystem::path(recorded).filename().string())))
            << asked.toStdString();
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }
    ASSERT_TRUE(Start());
    next_day::expect_window_back(windows, placed);
    EXPECT_EQ(Exit(), 0);
}

}  // namespace journey
