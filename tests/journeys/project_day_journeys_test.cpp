// Journeys of a working day with projects: a second project opened over the
// first and the first again, an older project converted, the wizard after
// every answer and cancelled, a project picked from the recent list, the
// settings cancelled and confirmed, each followed by a recording whose file
// is read, and the next day in a new process.
#include <QAbstractButton>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/config/program_state.h"
#include "core/signal_files/signal_file_reader.h"
#include "journey.h"
#include "shell/main_frame.h"
#include "shell/status_bar.h"
#include "signal_window/window/graphic.h"

namespace journey {
namespace project_day {
namespace {

namespace fs = std::filesystem;
namespace kc = korvex::core;

constexpr uint32_t kSaveProject = 32778, kOpenProject = 32782, kCloseProject = 32784, kProjectSettings = 32787,
                   kProjectWizard = 32846, kStartRecording = 32826, kStopRecording = 32805;
constexpr uint32_t kFirstRecentProject = 57624;
constexpr int kWizardNext = 12324, kWizardFinish = 12325, kPostTriggerSeconds = 1052, kTriggerList = 1096,
              kTriggerActive = 1112, kAddressList = 1001, kAddressField = 1290, kAddAddress = 1002;

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The count the status bar's trigger pane shows ("Trigger: 3"); -1 when it
// shows none.
int status_triggers(CMainFrame* frame) {
    const QString text = frame->StatusBar()->PaneText(1);
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int n = colon < 0 ? -1 : text.mid(colon + 1).trimmed().toInt(&ok);
    return ok ? n : -1;
}

// The row names a signal window shows, blanks run together.
std::vector<std::string> row_names(QMdiSubWindow* window) {
    std::vector<std::string> out;
    if (auto* graphic = dynamic_cast<korvex::sigwin::CGraphic*>(window))
        for (int i = 0; i < graphic->m_name_pane.LabelCount(); ++i)
            if (const korvex::sigwin::SignalNameLabel* label = graphic->m_name_pane.GetLabel(i))
                out.push_back(label->m_text.simplified().toStdString());
    return out;
}

// What a recording left: the status bar's trigger count just before the
// stop, the trigger records and the channels with values in its file, the
// rows its window shows after the stop.
struct Recording {
    std::string file;
    int status_count = -1;
    size_t trigger_records = 0, channels = 0;
    std::vector<std::string> rows;
};

std::string describe(const Recording& r) {
    std::string rows;
    for (const std::string& n : r.rows) rows += "[" + n + "] ";
    return r.file + ": status " + std::to_string(r.status_count) + ", " + std::to_string(r.trigger_records) +
           " trigger records, " + std::to_string(r.channels) + " channels with values, rows " + rows;
}

// The project manager's step: the project named `name` picked and opened.
ModalAnswers::Step pick_project(const QString& name, const std::function<void(const std::string&)>& screen) {
    return [name, screen](QWidget* manager) {
        auto* list = qobject_cast<QTreeWidget*>(control(manager, 1041));
        ASSERT_NE(list, nullptr);
        const auto found = list->findItems(name, Qt::MatchExactly);
        if (found.isEmpty()) {
            click(button_by_id(manager, 2));
            FAIL() << "the project manager does not list " << name.toStdString();
        }
        list->scrollToItem(found.front());
        // In the name column: with a long path the row is wider than the list.
        const QRect row = list->visualItemRect(found.front());
        click_at(list->viewport(), QPoint(list->columnWidth(0) / 2, row.center().y()));
        screen("journey_day_manager_" + name.toStdString());
        EXPECT_EQ(list->currentItem(), found.front()) << name.toStdString() << " was not chosen";
        click(button_by_id(manager, 1272));
    };
}

// What the helpers below need of the running journey.
struct Desk {
    std::function<void(const QString& menu, uint32_t id)> click_menu;
    std::function<CMainFrame*()> frame;
    std::function<std::vector<QMdiSubWindow*>()> windows;
    std::function<void(const std::string&)> screen;
    ModalAnswers& modal;
};

// The project settings shown, `act` done in them.
void settings(Desk& d, const std::function<void(QWidget*)>& act) {
    d.modal.Then([&](QWidget* sheet) { act(sheet); });
    d.click_menu(QStringLiteral("Projekt"), kProjectSettings);
    ASSERT_TRUE(d.modal.Done()) << "the settings did not show";
}

// What the project settings show, then Cancel.
std::string look(Desk& d, const std::string& screen) {
    std::string seen;
    settings(d, [&](QWidget* sheet) {
        seen = joined_lines(look_at_settings(d.modal, sheet));
        d.screen(screen);
        click(button_by_id(sheet, 2));
    });
    return seen;
}

// A recording through the "Erfassung" menu of at least `seconds`, and
// while a trigger is awaited, until the status bar counts one (or 8 s more
// have passed).
Recording record(Desk& d, int seconds, bool trigger_awaited = true) {
    Recording r;
    std::set<fs::path> before;
    const fs::path folder = fs::path(kc::g_project_folder);
    for (const auto& e : fs::directory_iterator(folder)) before.insert(e.path());
    d.click_menu(QStringLiteral("Erfassung"), kStartRecording);
    QElapsedTimer running;
    running.start();
    wait_for([&] { return running.elapsed() >= seconds * 1000 && (!trigger_awaited || status_triggers(d.frame()) > 0); },
             seconds * 1000 + (trigger_awaited ? 8000 : 1000));
    r.status_count = status_triggers(d.frame());
    d.click_menu(QStringLiteral("Erfassung"), kStopRecording);
    for (const auto& e : fs::directory_iterator(folder))
        if (!before.count(e.path()) && e.path().extension() == ".sps") r.file = e.path().string();
    if (r.file.empty()) return r;
    kc::SignalFileReader reader;
    EXPECT_EQ(reader.open(r.file), kc::SfResult::kOk) << r.file;
    std::vector<kc::TriggerEventEntry> events;
    EXPECT_EQ(reader.read_trigger_events(events), kc::SfResult::kOk);
    r.trigger_records = events.size();
    std::vector<kc::ChannelListEntry> channels;
    EXPECT_EQ(reader.read_channel_list(channels), kc::SfResult::kOk);
    for (const kc::ChannelListEntry& c : channels) r.channels += c.count > 0;
    for (QMdiSubWindow* w : d.windows())
        if (shows_file(w, r.file)) r.rows = row_names(w);
    return r;
}

// A recording of the demo project shows eight rows, of the second project
// nineteen (its bytes' bits too).
void expect_recorded(const Recording& r, size_t rows, const std::string& what) {
    SCOPED_TRACE(what);
    ASSERT_FALSE(r.file.empty()) << "no recording";
    EXPECT_GT(r.status_count, 0) << describe(r);
    EXPECT_GT(r.trigger_records, 0u) << describe(r);
    EXPECT_EQ(r.rows.size(), rows) << describe(r);
    EXPECT_GE(r.channels, 1u) << describe(r);
}

// "Projekt öffnen", the project `name` picked, `questions` answered.
void open_project(Desk& d, const QString& name, std::vector<ModalAnswers::Step> questions) {
    d.modal.Then(pick_project(name, d.screen));
    for (auto& q : questions) d.modal.Then(std::move(q));
    d.click_menu(QStringLiteral("Projekt"), kOpenProject);
    ASSERT_TRUE(d.modal.Done()) << d.modal.Left() << " windows did not show";
}

// The recent project whose file name is `file` picked in the "Projekt"
// menu; false when it is not listed.
bool pick_recent_project(Desk& d, QMenu* menu, QMenuBar* bar, const QString& file) {
    click_at(bar, bar->actionGeometry(menu->menuAction()).center());
    if (!wait_for([&] { return menu->isVisible(); })) return false;
    QAction* recent = nullptr;
    for (QAction* a : menu->actions())
        if (!a->menu() && a->data().toUInt() >= kFirstRecentProject && a->data().toUInt() < kFirstRecentProject + 8 &&
            a->text().contains(file))
            recent = a;
    d.screen("journey_recent_projects_menu");
    if (!recent) {
        QTest::keyClick(menu, Qt::Key_Escape);
        return false;
    }
    click_at(menu, menu->actionGeometry(recent).center());
    return true;
}

// On the wizard's address page: the simulated S7 chosen as the driver of
// the addresses typed next.
void choose_s7(QWidget* sheet) {
    auto* drivers = qobject_cast<QComboBox*>(control(sheet, 1036));
    ASSERT_NE(drivers, nullptr);
    const int s7 = drivers->findText(QStringLiteral("SIMATIC S7"), Qt::MatchStartsWith);
    ASSERT_GE(s7, 0);
    if (s7 != drivers->currentIndex()) choose(drivers, s7);
}

// The wizard for a second project, "Zweites": the simulated S7 (loaded
// still) with E 0.0, MW 12 and MB 40, all in the online set, Trigger 1 on
// E 0.0.
ModalAnswers::Step second_project_wizard(Desk& d) {
    return [&d](QWidget* sheet) {
        ModalAnswers& modal = d.modal;
        auto& screen = d.screen;
        auto step = [&](auto&& act) {
            if (!::testing::Test::HasFatalFailure()) act();
        };
        step([&] { type_into(control(sheet, 1050), QStringLiteral("Zweites")); });
        step([&] { click(button_by_id(sheet, kWizardNext)); });
        // The drivers of the project before stay loaded: the S7 is there.
        step([&] {
            auto* loaded = qobject_cast<QTreeWidget*>(control(sheet, 1069));
            ASSERT_NE(loaded, nullptr);
            ASSERT_FALSE(loaded->findItems(QStringLiteral("SIMATIC S7 (Demo)"), Qt::MatchExactly).isEmpty());
        });
        step([&] { click(button_by_id(sheet, kWizardNext)); });
        step([&] { choose_s7(sheet); });
        for (const char* address : {"E 0.0", "MW 12", "MB 40"})
            step([&] {
                auto* field = qobject_cast<QLineEdit*>(control(sheet, 1290));
                ASSERT_NE(field, nullptr);
                type_into(field, QString::fromUtf8(address));
                click(control(sheet, 1002));
                ASSERT_TRUE(field->text().isEmpty()) << address << " was not taken";
            });
        step([&] { click(button_by_id(sheet, kWizardNext)); });
        step([&] { screen("journey_day_second_wizard_addresses"); });
        step([&] { click(button_by_id(sheet, 1260)); });  // every signal into the online set
        step([&] { click(button_by_id(sheet, kWizardNext)); });
        step([&] { click(button_by_id(sheet, kWizardNext)); });
        step([&] { make_trigger(modal, sheet); });
        step([&] { click(button_by_id(sheet, kWizardNext)); });  // a permanent recording
        if (::testing::Test::HasFatalFailure()) {
            screen("journey_day_second_wizard_failed");
            click(button_by_id(sheet, 2));
            return;
        }
        screen("journey_day_second_wizard_last_page");
        click(button_by_id(sheet, kWizardFinish));
        if (sheet->isVisible()) {
            screen("journey_day_second_wizard_after_finish");
            click(button_by_id(sheet, 2));
            FAIL() << "the wizard stays open after Fertig stellen";
        }
    };
}

}  // namespace

// A working day with two projects: the demo project and a second one made
// in the wizard over it (its question answered "Nein"), the first opened
// again (the second's question answered "Ja"), its settings cancelled after
// a change and confirmed without one, the second opened again; the next
// day the program starts with the second. Each project shows its own
// signals and trigger in its settings every time, and each recording
// counts triggers in the status bar, stores trigger records and records the
// project's own signals.
TEST_F(Journey, TwoProjectsOverADayAndTheNextEachRecordTheirOwnSignalsAndTrigger) {
    const fs::path seen_first = Home() / "first_settings.txt", seen_second = Home() / "second_settings.txt",
                   first_name = Home() / "first_name.txt";
    Desk desk{[this](const QString& menu, uint32_t id) { ClickMenu(menu, id); }, [this] { return Frame(); },
              [this] { return SignalWindows(); }, [this](const std::string& name) { SaveScreen(name); }, modal};
    auto yes = [this](QWidget* q) {
        SaveScreen("journey_day_question_yes");
        answer(q, QMessageBox::Yes);
    };
    auto no = [this](QWidget* q) {
        SaveScreen("journey_day_question_no");
        answer(q, QMessageBox::No);
    };

    if (Day() == 1) {
        MakeDemoProject();
        ASSERT_FALSE(HasFatalFailure());
        const QString first = QString::fromStdString(ProjectFolder().filename().string());
        expect_recorded(record(desk, 2), 8, "the first project, new");
        const std::string first_seen = look(desk, "journey_day_first_settings");
        ASSERT_NE(first_seen.find("condition: "), std::string::npos) << first_seen;

        // The second project, made over the first, whose recording is not saved.
        modal.Then(no);
        modal.Then(second_project_wizard(desk));
        ClickMenu(QStringLiteral("Projekt"), kProjectWizard);
        ASSERT_TRUE(modal.Done()) << modal.Left() << " windows did not show";
        ASSERT_FALSE(HasFatalFailure());
        ClickMenu(QStringLiteral("Projekt"), kSaveProject);
        ASSERT_TRUE(fs::exists(Projects() / "Zweites")) << "the second project was not saved in its folder";
        expect_recorded(record(desk, 2), 19, "the second project, new");
        const std::string second_seen = look(desk, "journey_day_second_settings");
        EXPECT_NE(second_seen.find("MW 12"), std::string::npos) << second_seen;
        EXPECT_EQ(second_seen.find("MD 20"), std::string::npos) << "the first project's signal:\n" << second_seen;
        ASSERT_NE(second_seen.find("condition: "), std::string::npos) << second_seen;

        // The first again, the second saved with its recording.
        open_project(desk, first, {yes});
        EXPECT_EQ(first_seen, look(desk, "journey_day_first_again")) << "the first project opened over the second";
        expect_recorded(record(desk, 2), 8, "the first project opened again");
        // Changes cancelled (a signal added, the post-trigger time), then an
        // OK without a change: the same, and it records as before.
        settings(desk, [&](QWidget* sheet) {
            show_page_with(sheet, kAddressList);
            auto* field = qobject_cast<QLineEdit*>(control(sheet, kAddressField));
            ASSERT_NE(field, nullptr);
            type_into(field, QStringLiteral("MW 50"));
            click(control(sheet, kAddAddress));
            EXPECT_TRUE(field->text().isEmpty()) << "MW 50 was not taken";
            show_page_with(sheet, kTriggerList);
            type_into(control(sheet, kPostTriggerSeconds), QStringLiteral("7"));
            SaveScreen("journey_day_first_changes_cancelled");
            click(button_by_id(sheet, 2));
        });
        EXPECT_EQ(first_seen, look(desk, "journey_day_first_after_cancel")) << "after a Cancel";
        expect_recorded(record(desk, 2), 8, "after a Cancel");
        settings(desk, [&](QWidget* sheet) { click(button_by_id(sheet, 1)); });
        EXPECT_EQ(first_seen, look(desk, "journey_day_first_after_ok")) << "after an OK without a change";
        expect_recorded(record(desk, 2), 8, "after an OK without a change");

        open_project(desk, QStringLiteral("Zweites"), {no});
        EXPECT_EQ(second_seen, look(desk, "journey_day_second_again")) << "the second project opened over the first";
        ASSERT_TRUE(write_file(seen_first, first_seen));
        ASSERT_TRUE(write_file(seen_second, second_seen));
        ASSERT_TRUE(write_file(first_name, first.toStdString()));
        modal.Then(no);  // the settings' formula dialog was opened: a change
        ASSERT_EQ(Exit(), 0);
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }

    // The next day: the program opens the project it ended with.
    ASSERT_TRUE(Start());
    EXPECT_EQ(file_text(seen_second), look(desk, "journey_day_next_second")) << "the second project the next day";
    expect_recorded(record(desk, 2), 19, "the second project the next day");
    open_project(desk, QString::fromStdString(file_text(first_name)), {no});
    EXPECT_EQ(file_text(seen_first), look(desk, "journey_day_next_first")) << "the first project the next day";
    expect_recorded(record(desk, 2), 8, "the first project the next day");
    modal.Then(no);
    EXPECT_EQ(Exit(), 0);
}

// The demo project saved, closed, and its file turned into one of an older
// layout (major version 1 and 4): opening it asks whether to convert it.
// Abbrechen leaves no project open and no backup; OK converts it, and the
// converted project shows the settings the saved one showed and records its
// signals and trigger. The next day the program opens the converted project
// as it was.
TEST_F(Journey, AnOlderProjectConvertedShowsAndRecordsWhatItWasSavedWith) {
    Desk desk{[this](const QString& menu, uint32_t id) { ClickMenu(menu, id); }, [this] { return Frame(); },
              [this] { return SignalWindows(); }, [this](const std::string& name) { SaveScreen(name); }, modal};
    const fs::path seen_file = Home() / "saved_settings.txt";
    auto no = [](QWidget* q) { answer(q, QMessageBox::No); };
    if (Day() == 1) {
        MakeDemoProject();
        ASSERT_FALSE(HasFatalFailure());
        const QString name = QString::fromStdString(ProjectFolder().filename().string());
        const std::string saved = look(desk, "journey_older_saved_settings");
        ASSERT_NE(saved.find("condition: "), std::string::npos) << saved;
        fs::path project;
        for (const auto& e : fs::directory_iterator(ProjectFolder()))
            if (e.path().extension() == ".PRJ" || e.path().extension() == ".prj") project = e.path();
        ASSERT_FALSE(project.empty());
        const std::string current = file_text(project);
        for (const uint32_t major : {4u, 1u}) {
            SCOPED_TRACE("major " + std::to_string(major));
            // Changed by the recording of the round before: not saved. The
            // settings only looked at change nothing, so the first close
            // asks nothing.
            const bool recorded = major == 1;
            if (recorded) modal.Then(no);
            ClickMenu(QStringLiteral("Projekt"), kCloseProject);
            ASSERT_TRUE(modal.Done()) << (recorded ? "no question after a recording" : "");
            ASSERT_FALSE(kc::g_project_open.load());
            // The version word lies 8 bytes before the end.
            std::string older = current;
            const uint32_t version = major << 16;
            for (int b = 0; b < 4; ++b) older[older.size() - 8 + size_t(b)] = char(version >> (8 * b));
            ASSERT_TRUE(write_file(project, older));
            const fs::path backup = project.parent_path() / (project.stem().string() + ".BAK");
            fs::remove(backup);

            open_project(desk, name, {[this](QWidget* q) {
                                 SaveScreen("journey_older_convert_question");
                                 answer(q, QMessageBox::Cancel);
                             }});
            EXPECT_FALSE(kc::g_project_open.load()) << "a project is open after Abbrechen";
            EXPECT_FALSE(fs::exists(backup)) << "Abbrechen left a backup";
            EXPECT_EQ(file_text(project), older) << "Abbrechen changed the project file";

            open_project(desk, name, {[](QWidget* q) { answer(q, QMessageBox::Ok); }});
            ASSERT_TRUE(kc::g_project_open.load()) << "the converted project is not open";
            EXPECT_TRUE(fs::exists(backup)) << "no backup of the older file";
            EXPECT_EQ(saved, look(desk, "journey_older_converted_settings_" + std::to_string(major)));
            expect_recorded(record(desk, 2), 8, "the converted project");
        }
        ClickMenu(QStringLiteral("Projekt"), kSaveProject);
        ASSERT_TRUE(write_file(seen_file, saved));
        ASSERT_EQ(Exit(), 0);
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }
    ASSERT_TRUE(Start());
    EXPECT_TRUE(kc::g_project_open.load()) << "the converted project did not open";
    EXPECT_EQ(file_text(seen_file), look(desk, "journey_older_next_day"));
    expect_recorded(record(desk, 2), 8, "the converted project the next day");
    modal.Then(no);
    EXPECT_EQ(Exit(), 0);
}

// The wizard asked for over the demo project changed by a recording: Esc at
// the question keeps the project (no wizard); Ja saves it and Nein leaves it,
// and the wizard then cancelled leaves no project open, whose Projekt
// öffnen brings the saved one back with its settings and its trigger. Over
// the saved, unchanged project the wizard asks nothing and makes a second
// project that records into its own folder; ended unsaved, the recording
// is kept when the deletion is declined.
TEST_F(Journey, WizardOverAChangedProjectAfterEachAnswerAndItsCancel) {
    Desk desk{[this](const QString& menu, uint32_t id) { ClickMenu(menu, id); }, [this] { return Frame(); },
              [this] { return SignalWindows(); }, [this](const std::string& name) { SaveScreen(name); }, modal};
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const QString name = QString::fromStdString(ProjectFolder().filename().string());
    const std::string saved = look(desk, "journey_wizard_answers_saved");
    expect_recorded(record(desk, 2), 8, "before the wizard");

    struct Answer {
        const char* name;
        int button;  // 0: Esc
    };
    for (const Answer& a : {Answer{"Esc", 0}, Answer{"Ja", QMessageBox::Yes}, Answer{"Nein", QMessageBox::No}}) {
        SCOPED_TRACE(a.name);
        bool wizard_shown = false;
        modal.Then([&](QWidget* q) {
            SaveScreen(std::string("journey_wizard_answers_question_") + a.name);
            if (a.button)
                answer(q, a.button);
            else
                QTest::keyClick(q, Qt::Key_Escape);
        });
        if (a.button)
            modal.Then([&](QWidget* sheet) {
                wizard_shown = true;
                click(button_by_id(sheet, 2));
            });
        ClickMenu(QStringLiteral("Projekt"), kProjectWizard);
        EXPECT_TRUE(modal.Done()) << modal.Left() << " windows did not show";
        modal.Clear();
        SaveScreen(std::string("journey_wizard_answers_after_") + a.name);
        if (!a.button) {
            EXPECT_FALSE(wizard_shown);
            EXPECT_TRUE(kc::g_project_open.load()) << "Esc closed the project";
            EXPECT_EQ(saved, look(desk, "journey_wizard_answers_kept"));
            expect_recorded(record(desk, 2), 8, "after Esc");
            continue;
        }
        EXPECT_TRUE(wizard_shown);
        EXPECT_FALSE(kc::g_project_open.load()) << "a project is open after the wizard's Cancel";
        EXPECT_TRUE(SignalWindows().empty()) << SignalWindows().size() << " windows stayed";
        open_project(desk, name, {});
        ASSERT_TRUE(kc::g_project_open.load());
        EXPECT_EQ(saved, look(desk, std::string("journey_wizard_answers_reopened_") + a.name));
        expect_recorded(record(desk, 2), 8, std::string("opened again after ") + a.name);
    }

    ClickMenu(QStringLiteral("Projekt"), kSaveProject);
    modal.Then(second_project_wizard(desk));
    ClickMenu(QStringLiteral("Projekt"), kProjectWizard);
    ASSERT_TRUE(modal.Done()) << "no wizard, or a question before it";
    ASSERT_FALSE(HasFatalFailure());
    const Recording second = record(desk, 2);
    expect_recorded(second, 19, "the second project");
    EXPECT_EQ(fs::path(second.file).parent_path(), Projects() / "Zweites");
    // The new project is not saved, and its recording is kept.
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    EXPECT_TRUE(fs::exists(second.file));
}

// The wizard cancelled over a saved project, the project opened again and
// recorded: it is the saved project, not a new one. Its close asks whether
// to save its changes, and Ja saves it over its own file without asking
// whether that file may be replaced; so does "Projekt speichern".
TEST_F(Journey, ProjectOpenedAfterACancelledWizardIsNoNewProject) {
    Desk desk{[this](const QString& menu, uint32_t id) { ClickMenu(menu, id); }, [this] { return Frame(); },
              [this] { return SignalWindows(); }, [this](const std::string& name) { SaveScreen(name); }, modal};
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const QString name = QString::fromStdString(ProjectFolder().filename().string());
    modal.Then([](QWidget* sheet) { click(button_by_id(sheet, 2)); });
    ClickMenu(QStringLiteral("Projekt"), kProjectWizard);
    ASSERT_TRUE(modal.Done()) << "no wizard";

    struct Save {
        const char* how;
        uint32_t command;
    };
    for (const Save& save : {Save{"close, Ja", kCloseProject}, Save{"Projekt speichern", kSaveProject}}) {
        SCOPED_TRACE(save.how);
        open_project(desk, name, {});
        ASSERT_TRUE(kc::g_project_open.load());
        const Recording r = record(desk, 1);
        ASSERT_FALSE(r.file.empty());
        const std::string recording = fs::path(r.file).filename().string();
        QString asked;
        if (save.command == kCloseProject)
            modal.Then([&](QWidget* q) {
                asked = qobject_cast<QMessageBox*>(q)->text();
                SaveScreen("journey_after_cancelled_wizard_close");
                answer(q, QMessageBox::Yes);
            });
        ClickMenu(QStringLiteral("Projekt"), save.command);
        EXPECT_TRUE(modal.Done());
        if (save.command == kCloseProject) {
            EXPECT_EQ(asked.toStdString(), "Das Projekt " + name.toStdString() + ".PRJ wurde geändert. Sollen die Änderungen gespeichert werden?");
        }
        EXPECT_FALSE(kc::g_project_modified.load()) << "not saved";
        // The saved project lists the recording it showed.
        fs::path project;
        for (const auto& e : fs::directory_iterator(ProjectFolder()))
            if (e.path().extension() == ".PRJ") project = e.path();
        EXPECT_NE(file_text(project).find(recording), std::string::npos) << "the project was not saved";
    }
    EXPECT_EQ(Exit(), 0);
}

// The demo project open while a recording of another project shows in a
// window of its own, that window in front: the project settings show the
// project's own signals and trigger, an OK without a change keeps them, and
// the next recording records the project's signals and counts its trigger;
// it closes the other file, which keeps what it recorded.
TEST_F(Journey, ProjectSettingsInFrontOfAnotherProjectsRecording) {
    Desk desk{[this](const QString& menu, uint32_t id) { ClickMenu(menu, id); }, [this] { return Frame(); },
              [this] { return SignalWindows(); }, [this](const std::string& name) { SaveScreen(name); }, modal};
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const QString first = QString::fromStdString(ProjectFolder().filename().string());
    const std::string first_seen = look(desk, "journey_front_first_settings");
    // The settings only looked at: the wizard asks nothing about the project.
    modal.Then(second_project_wizard(desk));
    ClickMenu(QStringLiteral("Projekt"), kProjectWizard);
    ASSERT_TRUE(modal.Done());
    ASSERT_FALSE(HasFatalFailure());
    ClickMenu(QStringLiteral("Projekt"), kSaveProject);
    const Recording other = record(desk, 2);
    expect_recorded(other, 19, "the second project");
    open_project(desk, first, {[](QWidget* q) { answer(q, QMessageBox::No); }});

    OpenSignalFile(other.file);
    QMdiSubWindow* shown = nullptr;
    ASSERT_TRUE(wait_for([&] {
        for (QMdiSubWindow* w : SignalWindows())
            if (shows_file(w, other.file)) shown = w;
        return shown != nullptr;
    })) << "the other project's recording is not shown";
    ASSERT_EQ(SignalWindows().size(), 2u);
    activate(shown);
    EXPECT_EQ(first_seen, look(desk, "journey_front_settings_over_other")) << "with the other recording in front";
    settings(desk, [&](QWidget* sheet) { click(button_by_id(sheet, 1)); });
    EXPECT_EQ(first_seen, look(desk, "journey_front_after_ok")) << "after an OK without a change";
    const Recording r = record(desk, 2);
    expect_recorded(r, 8, "the project after the OK");
    EXPECT_EQ(fs::path(r.file).parent_path(), Projects() / first.toStdString());
    // A recording of the project closes the files shown: the other one's
    // window went, its file stays as it was recorded.
    for (QMdiSubWindow* w : SignalWindows())
        EXPECT_FALSE(shows_file(w, other.file)) << w->windowTitle().toStdString();
    kc::SignalFileReader reader;
    ASSERT_EQ(reader.open(other.file), kc::SfResult::kOk);
    std::vector<kc::TriggerEventEntry> events;
    ASSERT_EQ(reader.read_trigger_events(events), kc::SfResult::kOk);
    EXPECT_EQ(events.size(), other.trigger_records);
    SaveScreen("journey_front_after_recording");
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The trigger switched off on the trigger page and the settings confirmed,
// then a signal added: recordings count no trigger and store no trigger
// record, also the next day, whose settings show it off with its condition
// kept and the added signal listed; switched on again, it fires.
TEST_F(Journey, TriggerSwitchedOffStaysOffTheNextDayAndFiresOnceOnAgain) {
    Desk desk{[this](const QString& menu, uint32_t id) { ClickMenu(menu, id); }, [this] { return Frame(); },
              [this] { return SignalWindows(); }, [this](const std::string& name) { SaveScreen(name); }, modal};
    auto switch_trigger = [&](bool on) {
        settings(desk, [&](QWidget* sheet) {
            show_page_with(sheet, kTriggerList);
            auto* active = qobject_cast<QAbstractButton*>(control(sheet, kTriggerActive));
            ASSERT_NE(active, nullptr);
            EXPECT_NE(active->isChecked(), on) << "the trigger shows " << (on ? "on" : "off") << " already";
            // On its box: the check box is wider than its text, and a click
            // beside the text does nothing.
            click_at(active, QPoint(6, active->height() / 2));
            EXPECT_EQ(active->isChecked(), on);
            SaveScreen(on ? "journey_trigger_switched_on" : "journey_trigger_switched_off");
            click(button_by_id(sheet, 1));
        });
    };
    auto expect_silent = [](const Recording& r, const std::string& what) {
        SCOPED_TRACE(what);
        ASSERT_FALSE(r.file.empty());
        EXPECT_EQ(r.status_count, 0) << describe(r);
        EXPECT_EQ(r.trigger_records, 0u) << describe(r);
        // The demo project's eight rows and the added signal's.
        EXPECT_EQ(r.rows.size(), 9u) << describe(r);
    };
    if (Day() == 1) {
        MakeDemoProject();
        ASSERT_FALSE(HasFatalFailure());
        switch_trigger(false);
        // A signal added beside it.
        settings(desk, [&](QWidget* sheet) {
            show_page_with(sheet, kAddressList);
            auto* field = qobject_cast<QLineEdit*>(control(sheet, kAddressField));
            ASSERT_NE(field, nullptr);
            type_into(field, QStringLiteral("MW 50"));
            click(control(sheet, kAddAddress));
            EXPECT_TRUE(field->text().isEmpty()) << "MW 50 was not taken";
            click(button_by_id(sheet, 1));
        });
        expect_silent(record(desk, 2, false), "switched off");
        ClickMenu(QStringLiteral("Projekt"), kSaveProject);
        ASSERT_EQ(Exit(), 0);
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }
    ASSERT_TRUE(Start());
    const std::string seen = look(desk, "journey_trigger_off_next_day");
    EXPECT_NE(seen.find("condition: E 0.0 = 1"), std::string::npos) << seen;
    EXPECT_NE(seen.find("signal line: MW 50 | MW 50"), std::string::npos) << seen;
    EXPECT_NE(seen.find("trigger signal: MW 50 | SIMATIC"), std::string::npos) << seen;
    expect_silent(record(desk, 2, false), "switched off, the next day");
    switch_trigger(true);
    expect_recorded(record(desk, 2), 9, "switched on again");
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A new project made in the wizard over the saved demo project, and the
// demo project picked from the recent projects in the "Projekt" menu: the
// question names the new project, Ja saves it into its own folder, and the
// demo project opens as it was saved, with its signals and its trigger.
TEST_F(Journey, RecentProjectPickedOverANewProjectSavesTheNewOneInItsOwnFile) {
    Desk desk{[this](const QString& menu, uint32_t id) { ClickMenu(menu, id); }, [this] { return Frame(); },
              [this] { return SignalWindows(); }, [this](const std::string& name) { SaveScreen(name); }, modal};
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const QString first = QString::fromStdString(ProjectFolder().filename().string());
    const std::string first_seen = look(desk, "journey_recent_first_settings");
    ClickMenu(QStringLiteral("Projekt"), kSaveProject);  // the formula dialog's change
    fs::path first_file;
    for (const auto& e : fs::directory_iterator(ProjectFolder()))
        if (e.path().extension() == ".PRJ") first_file = e.path();
    const std::string first_bytes = file_text(first_file);

    modal.Then(second_project_wizard(desk));
    ClickMenu(QStringLiteral("Projekt"), kProjectWizard);
    ASSERT_TRUE(modal.Done()) << "no wizard, or a question before it";
    ASSERT_FALSE(HasFatalFailure());

    QString asked;
    modal.Then([&](QWidget* q) {
        asked = qobject_cast<QMessageBox*>(q)->text();
        SaveScreen("journey_recent_question");
        answer(q, QMessageBox::Yes);
    });
    ASSERT_TRUE(pick_recent_project(desk, MenuBarPopup(QStringLiteral("Projekt")), Frame()->menuBar(), first + QStringLiteral(".PRJ")))
        << "the demo project is not among the recent projects";
    EXPECT_TRUE(modal.Done()) << "nothing was asked about the new project";
    EXPECT_TRUE(asked.contains(QStringLiteral("Zweites"))) << "asked: " << asked.toStdString();
    EXPECT_TRUE(file_text(first_file) == first_bytes) << "the demo project's file was written over";
    EXPECT_TRUE(fs::exists(Projects() / "Zweites" / "Zweites.PRJ")) << "the new project was not saved";
    EXPECT_EQ(first_seen, look(desk, "journey_recent_first_again")) << "the demo project opened from the recent list";
    expect_recorded(record(desk, 2), 8, "the demo project from the recent list");
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The saved demo project and a saved second project changed by a
// recording; the demo project picked from the recent projects, and the
// question about the second one cancelled: the second project stays open
// and its save goes into its own file, never into the one picked.
TEST_F(Journey, CancelAtTheRecentProjectsQuestionKeepsSavingIntoTheOpenProject) {
    Desk desk{[this](const QString& menu, uint32_t id) { ClickMenu(menu, id); }, [this] { return Frame(); },
              [this] { return SignalWindows(); }, [this](const std::string& name) { SaveScreen(name); }, modal};
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const QString first = QString::fromStdString(ProjectFolder().filename().string());
    fs::path first_file;
    for (const auto& e : fs::directory_iterator(ProjectFolder()))
        if (e.path().extension() == ".PRJ") first_file = e.path();
    const std::string first_bytes = file_text(first_file);
    modal.Then(second_project_wizard(desk));
    ClickMenu(QStringLiteral("Projekt"), kProjectWizard);
    ASSERT_TRUE(modal.Done());
    ASSERT_FALSE(HasFatalFailure());
    ClickMenu(QStringLiteral("Projekt"), kSaveProject);
    const fs::path second_file = Projects() / "Zweites" / "Zweites.PRJ";
    ASSERT_TRUE(fs::exists(second_file));
    const std::string second_seen = look(desk, "journey_recent_cancel_second");
    const Recording r = record(desk, 1);
    ASSERT_FALSE(r.file.empty());

    QString asked;
    modal.Then([&](QWidget* q) {
        asked = qobject_cast<QMessageBox*>(q)->text();
        answer(q, QMessageBox::Cancel);
    });
    ASSERT_TRUE(pick_recent_project(desk, MenuBarPopup(QStringLiteral("Projekt")), Frame()->menuBar(), first + QStringLiteral(".PRJ")));
    EXPECT_TRUE(modal.Done()) << "nothing was asked";
    EXPECT_TRUE(asked.contains(QStringLiteral("Zweites"))) << asked.toStdString();
    EXPECT_EQ(second_seen, look(desk, "journey_recent_cancel_kept")) << "the second project did not stay";

    ClickMenu(QStringLiteral("Projekt"), kSaveProject);
    // The bytes themselves would flood the report.
    EXPECT_TRUE(file_text(first_file) == first_bytes) << "the second project was saved into the demo project's file";
    EXPECT_NE(file_text(second_file).find(fs::path(r.file).filename().string()), std::string::npos)
        << "the second project's file did not get its recording";
    EXPECT_EQ(Exit(), 0);
}

// A project made in the wizard over the saved demo project, recorded and
// never saved: the end asks about the new project by its name, Ja saves it
// into its own folder, and the next day it opens with what it showed.
TEST_F(Journey, NewProjectSavedAtTheEndOpensTheNextDay) {
    Desk desk{[this](const QString& menu, uint32_t id) { ClickMenu(menu, id); }, [this] { return Frame(); },
              [this] { return SignalWindows(); }, [this](const std::string& name) { SaveScreen(name); }, modal};
    const fs::path seen_file = Home() / "new_settings.txt";
    if (Day() == 1) {
        MakeDemoProject();
        ASSERT_FALSE(HasFatalFailure());
        modal.Then(second_project_wizard(desk));
        ClickMenu(QStringLiteral("Projekt"), kProjectWizard);
        ASSERT_TRUE(modal.Done()) << "no wizard, or a question before it";
        ASSERT_FALSE(HasFatalFailure());
        expect_recorded(record(desk, 2), 19, "the new project");
        const std::string seen = look(desk, "journey_new_at_end_settings");
        ASSERT_TRUE(write_file(seen_file, seen));
        QString asked;
        modal.Then([&](QWidget* q) {
            asked = qobject_cast<QMessageBox*>(q)->text();
            answer(q, QMessageBox::Yes);
        });
        ASSERT_EQ(Exit(), 0);
        EXPECT_EQ(asked.toStdString(), "Das neue Projekt Zweites.PRJ wurde noch nicht gespeichert. Soll es gespeichert werden?");
        EXPECT_TRUE(fs::exists(Projects() / "Zweites" / "Zweites.PRJ"));
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }
    ASSERT_TRUE(Start());
    ASSERT_TRUE(kc::g_project_open.load()) << "no project opened";
    EXPECT_EQ(file_text(seen_file), look(desk, "journey_new_at_end_next_day"));
    expect_recorded(record(desk, 2), 19, "the new project the next day");
    EXPECT_EQ(fs::path(kc::g_project_folder), Projects() / "Zweites" / "");
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// What a person sees of the open project: the frame's title, each
// signal window's title and rows, the "Fenster" menu's entries and the
// notes the marker search lists in the front window; one line each.
std::string seen_of_project(Desk& d, const std::function<std::vector<std::string>()>& window_menu,
                            const std::function<std::vector<std::string>()>& markers) {
    std::vector<std::string> lines{"frame: " + d.frame()->windowTitle().toStdString()};
    for (QMdiSubWindow* w : d.windows()) {
        std::string rows;
        for (const std::string& n : row_names(w)) rows += "[" + n + "]";
        lines.push_back("window: " + w->windowTitle().toStdString() + " rows " + rows);
    }
    for (const std::string& entry : window_menu()) lines.push_back("Fenster: " + entry);
    if (!d.windows().empty())
        for (const std::string& note : markers()) lines.push_back("marker: " + note);
    return joined_lines(lines);
}

// Two saved projects, each with its recording shown in its window and a
// marker with a note in it. Each is looked at as a start shows it; the next
// day, started with the first, each is opened over the other while that one
// shows its recording, from the recent projects and through "Projekt
// öffnen", and saved: each time it shows what its start showed, and started
// again afterwards each still shows its markers.
TEST_F(Journey, ProjectOpenedOverAnotherShowingItsRecordingComesUpAsAtAStart) {
    Desk desk{[this](const QString& menu, uint32_t id) { ClickMenu(menu, id); }, [this] { return Frame(); },
              [this] { return SignalWindows(); }, [this](const std::string& name) { SaveScreen(name); }, modal};
    const fs::path names = Home() / "projects.txt";
    auto seen_at_start = [&](const fs::path& project) { return Home() / (project.stem().string() + "_start.txt"); };
    auto seen = [&](const std::string& screen) {
        SaveScreen(screen);
        return seen_of_project(desk, [this] { return WindowMenuEntries(); }, [this] { return ListedMarkers(); });
    };
    // A start shows the file a project lists: it is not changed by it.
    auto start_with = [&](const fs::path& project) {
        EXPECT_TRUE(Start({project.string()})) << project;
        EXPECT_FALSE(kc::g_project_modified.load()) << project << " is changed by its start";
    };
    // The recording shown in the project's one window gets a marker, at
    // `part` of its width.
    auto mark = [&](const char* note, double part = 0.5) {
        ASSERT_EQ(SignalWindows().size(), 1u);
        QMdiSubWindow* window = SignalWindows().front();
        const WindowPicture p = read_window(window);
        ASSERT_GT(p.area_right - p.area_left, 100);
        PlaceMarker(window, QPoint(p.area_left + int((p.area_right - p.area_left) * part), p.area_bottom / 3),
                    QString::fromUtf8(note));
    };
    auto project_file = [](const fs::path& folder) {
        fs::path found;
        for (const auto& e : fs::directory_iterator(folder))
            if (named_with_extension(e.path(), "prj")) found = e.path();
        return found;
    };

    if (Day() == 1) {
        ASSERT_FALSE(MakeRecording(2).empty());
        mark("Ventil A auf");
        ASSERT_FALSE(HasFailure());
        ClickMenu(QStringLiteral("Projekt"), kSaveProject);
        const fs::path first = project_file(ProjectFolder());
        modal.Then(second_project_wizard(desk));
        ClickMenu(QStringLiteral("Projekt"), kProjectWizard);
        ASSERT_TRUE(modal.Done()) << "no wizard, or a question before it";
        ASSERT_FALSE(HasFatalFailure());
        ClickMenu(QStringLiteral("Projekt"), kSaveProject);
        ASSERT_FALSE(record(desk, 2).file.empty());
        mark("Ventil B zu");
        ASSERT_FALSE(HasFailure());
        ClickMenu(QStringLiteral("Projekt"), kSaveProject);
        const fs::path second = project_file(Projects() / "Zweites");
        ASSERT_FALSE(first.empty());
        ASSERT_FALSE(second.empty());
        ASSERT_EQ(Exit(), 0);
        for (const fs::path& project : {first, second}) {
            start_with(project);
            ASSERT_FALSE(HasFatalFailure());
            const std::string shown = seen("journey_over_other_start_" + project.stem().string());
            ASSERT_NE(shown.find("marker: Ventil"), std::string::npos) << shown;
            ASSERT_TRUE(write_file(seen_at_start(project), shown));
            ASSERT_EQ(Exit(), 0);
        }
        ASSERT_TRUE(write_file(names, first.string() + "\n" + second.string()));
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }

    const std::vector<std::string> projects = read_lines(names.string());
    ASSERT_EQ(projects.size(), 2u);
    const fs::path first = projects[0], second = projects[1];
    struct Way {
        const char* name;
        const char* screen;
        std::function<void(const fs::path&)> open;
    };
    const Way ways[] = {
        {"the recent entry", "recent",
         [&](const fs::path& project) {
             ASSERT_TRUE(pick_recent_project(desk, MenuBarPopup(QStringLiteral("Projekt")), Frame()->menuBar(),
                                             QString::fromStdString(project.filename().string())))
                 << project << " is not among the recent projects";
         }},
        {"Projekt öffnen", "open",
         [&](const fs::path& project) {
             open_project(desk, QString::fromStdString(project.parent_path().filename().string()), {});
         }},
    };
    start_with(first);
    for (const Way& way : ways) {
        for (const fs::path& project : {second, first}) {
            SCOPED_TRACE(std::string(way.name) + ", " + project.stem().string());
            way.open(project);
            EXPECT_TRUE(modal.Done()) << "a question came";
            modal.Clear();
            ASSERT_FALSE(HasFatalFailure());
            EXPECT_EQ(file_text(seen_at_start(project)),
                      seen("journey_over_other_" + project.stem().string() + "_" + way.screen))
                << project << " opened over the other by " << way.name;
            ClickMenu(QStringLiteral("Projekt"), kSaveProject);
        }
    }
    ASSERT_EQ(Exit(), 0);
    for (const fs::path& project : {first, second}) {
        SCOPED_TRACE("saved, started again with " + project.stem().string());
        start_with(project);
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(file_text(seen_at_start(project)), seen("journey_over_other_again_" + project.stem().string()));
        ASSERT_EQ(Exit(), 0);
    }
    // A second marker in the first project's recording, not saved: opening
    // the other project keeps it in the file, and the first shows both.
    start_with(first);
    ASSERT_FALSE(HasFatalFailure());
    std::vector<std::string> before = ListedMarkers();
    mark("Ventil A zu", 0.2);
    ASSERT_FALSE(HasFailure());
    before.push_back("Ventil A zu");
    // The marker changed the project too: it is not saved.
    auto no = [](QWidget* q) { answer(q, QMessageBox::No); };
    modal.Then(no);
    ways[0].open(second);
    EXPECT_TRUE(modal.Done()) << "nothing was asked about the changed project";
    modal.Clear();
    ways[1].open(first);
    modal.Clear();
    std::vector<std::string> after = ListedMarkers();
    SaveScreen("journey_over_other_unsaved_marker");
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before) << "the markers after the other project was opened over an unsaved one";
    modal.Then(no);
    ASSERT_EQ(Exit(), 0);
}

// The wizard finished with one address, MW 10, shown in the window: over
// the demo project started with its file, its window showing its
// recording; over the project the wizard made before; and with no project
// open after "Projekt schließen" (the new one not saved). Each time the new
// project's window shows at once, titled with its set, drawing the new
// signal, and "Fenster" lists it.
TEST_F(Journey, WizardFinishedShowsTheNewProjectsWindowAtOnce) {
    ASSERT_FALSE(MakeRecording(1).empty());
    ClickMenu(QStringLiteral("Projekt"), kSaveProject);
    fs::path project;
    for (const auto& e : fs::directory_iterator(ProjectFolder()))
        if (named_with_extension(e.path(), "prj")) project = e.path();
    ASSERT_EQ(Exit(), 0);
    ASSERT_TRUE(Start({project.string()}));
    ASSERT_EQ(SignalWindows().size(), 1u) << "the demo project shows no window";
    const struct {
        const char* name;
        const char* before;
        bool close_first;
    } rows[] = {{"Dritte", "over the project started with its recording", false},
                {"Vierte", "over the project the wizard made", false},
                {"Fuenfte", "with no project open", true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.before);
        if (row.close_first) {
            modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
            ClickMenu(QStringLiteral("Projekt"), kCloseProject);
            modal.Clear();
            ASSERT_FALSE(kc::g_project_open.load());
            ASSERT_TRUE(wait_for([&] { return SignalWindows().empty(); })) << "a window stayed after the close";
        } else {
            ASSERT_EQ(SignalWindows().size(), 1u);
            // The project made before is not saved.
            if (kc::g_project_modified.load()) modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
        }
        modal.Then([&](QWidget* sheet) {
            auto step = [&](auto&& act) {
                if (!::testing::Test::HasFatalFailure()) act();
            };
            step([&] { type_into(control(sheet, 1050), QString::fromUtf8(row.name)); });
            step([&] { click(button_by_id(sheet, kWizardNext)); });
            step([&] { click(button_by_id(sheet, kWizardNext)); });
            step([&] {
                choose_s7(sheet);
                ASSERT_FALSE(::testing::Test::HasFatalFailure());
                auto* field = qobject_cast<QLineEdit*>(control(sheet, kAddressField));
                ASSERT_NE(field, nullptr);
                type_into(field, QStringLiteral("MW 10"));
                click(control(sheet, kAddAddress));
                ASSERT_TRUE(field->text().isEmpty()) << "MW 10 was not taken";
            });
            step([&] { click(button_by_id(sheet, kWizardNext)); });
            step([&] {
                click(button_by_id(sheet, 1260));  // into the online set
                auto* shown = qobject_cast<QAbstractButton*>(control(sheet, 1103));
                ASSERT_NE(shown, nullptr);
                check(shown);
                SaveScreen(std::string("journey_wizard_window_") + row.name);
            });
            for (int page = 0; page < 3; ++page) step([&] { click(button_by_id(sheet, kWizardNext)); });
            if (::testing::Test::HasFatalFailure()) {
                click(button_by_id(sheet, 2));
                return;
            }
            click(button_by_id(sheet, kWizardFinish));
        });
        from_event_loop([&] { ClickMenu(QStringLiteral("Projekt"), kProjectWizard); });
        ASSERT_TRUE(modal.Done()) << "no wizard";
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(kc::g_project_open.load());
        // What the user sees once the wizard's events are handled.
        wait_for([] { return false; }, 500);
        SaveScreen(std::string("journey_wizard_finished_") + row.name);
        const std::vector<QMdiSubWindow*> windows = SignalWindows();
        ASSERT_EQ(windows.size(), 1u) << "the new project's window does not show";
        EXPECT_TRUE(windows.front()->isVisible());
        EXPECT_EQ(windows.front()->windowTitle().toStdString(), "Default Onlinefenster");
        EXPECT_EQ(row_names(windows.front()), std::vector<std::string>{"MW 10"});
        EXPECT_EQ(WindowMenuEntries(), std::vector<std::string>{"&1 Default Onlinefenster"});
    }
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A new project made in the wizard and recorded, closed without saving and
// its recordings deleted with their folder: the folder dialog no longer
// names the folder that is gone, but the signal-file folder the user chose.
TEST_F(Journey, ClosedNewProjectsRemovedFolderIsNoLongerTheSignalFileFolder) {
    Desk desk{[this](const QString& menu, uint32_t id) { ClickMenu(menu, id); }, [this] { return Frame(); },
              [this] { return SignalWindows(); }, [this](const std::string& name) { SaveScreen(name); }, modal};
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    modal.Then(second_project_wizard(desk));
    ClickMenu(QStringLiteral("Projekt"), kProjectWizard);
    ASSERT_TRUE(modal.Done()) << "no wizard, or a question before it";
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_FALSE(record(desk, 2).file.empty());
    const fs::path removed = Projects() / "Zweites";

    QString deletion;
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    modal.Then([&](QWidget* q) {
        deletion = qobject_cast<QMessageBox*>(q)->text();
        answer(q, QMessageBox::Yes);
    });
    ClickMenu(QStringLiteral("Projekt"), kCloseProject);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " questions did not show";
    ASSERT_FALSE(fs::exists(removed)) << "the deletion left the folder; asked: " << deletion.toStdString();

    std::string shown;
    modal.Then([&](QWidget* dialog) {
        if (auto* f = qobject_cast<QLineEdit*>(control(dialog, 1050))) shown = f->text().toStdString();
        SaveScreen("journey_folders_after_new_project_removed");
        click(button_by_id(dialog, 2));
    });
    ClickMenu(QStringLiteral("Optionen"), 32807);
    ASSERT_TRUE(modal.Done()) << "no folder dialog";
    std::error_code ec;
    EXPECT_TRUE(fs::equivalent(shown, Projects(), ec)) << "the folder dialog names " << shown;
    EXPECT_EQ(Exit(), 0);
}

}  // namespace project_day
}  // namespace journey
