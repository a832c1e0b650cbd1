// Journeys of many windows taken on other roads: two files of one online
// set, tables imported from the recording's window or the next day, a
// project of two online sets, layouts a restart brings back, a long walk of
// mixed steps. Each window shows its own file's names beside its traces,
// its values beside its names, and draws anew when its time base changes.
#include <QAbstractButton>
#include <QLineEdit>
#include <algorithm>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTabBar>
#include <filesystem>
#include <fstream>
#include <map>

#include "journey.h"
#include "shell/main_frame.h"
#include "window_files.h"

namespace journey {
namespace window_variety {

namespace fs = std::filesystem;
using namespace window_files;

constexpr uint32_t kCloseSignalFile = 32806, kProjectSettings = 32787, kCascadeWindows = 57650;

// The time base a window's fields show, "1 ms".
std::string time_base(QMdiSubWindow* w) {
    auto* value = qobject_cast<QLineEdit*>(control(w, 1059));
    auto* unit = qobject_cast<QLineEdit*>(control(w, 1064));
    return value && unit ? (value->text() + QLatin1Char(' ') + unit->text()).toStdString() : std::string();
}

std::string joined(const std::vector<QString>& names) {
    QStringList list(names.begin(), names.end());
    return list.join(QLatin1Char(' ')).toStdString();
}

using namespace window_variety;

// Two recordings of one project, the second shown in the project's window
// and the first opened beside it: two windows of the one online set.
// Optionen > OK with either in front leaves each window's names beside its
// own traces. (A recording started closes the windows of other files, so a
// live window never stands beside a stopped one.)
TEST_F(Journey, TwoWindowsOfOneOnlineSetKeepTheirNamesAfterOptions) {
    const std::string first = MakeRecording(2);
    const std::string second = MakeRecording(2);
    ASSERT_FALSE(first.empty() || second.empty());
    OpenSignalFile(first);
    ASSERT_TRUE(wait_for([&] { return shown_window(SignalWindows(), first) != nullptr; })) << "the first is not shown";
    ASSERT_EQ(SignalWindows().size(), 2u);
    QMdiSubWindow* project = shown_window(SignalWindows(), second);
    QMdiSubWindow* stopped = shown_window(SignalWindows(), first);
    ASSERT_NE(project, nullptr);
    ClickMenu(QStringLiteral("Fenster"), kTileWindows);
    SaveScreen("journey_one_set_tiled");
    expect_own_names(stopped, first, "the first beside the second");
    expect_own_names(project, second, "the second beside the first");
    const auto choose = [this](QMdiSubWindow* window) {
        choose_window(window, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    };
    const auto options_ok = [this] {
        modal.Then([](QWidget* sheet) { click(button_by_id(sheet, 1)); });
        ClickMenu(QStringLiteral("Optionen"), kOptionsSheet);
        ASSERT_TRUE(modal.Done()) << "no options sheet";
        ASSERT_EQ(SignalWindows().size(), 2u);
    };
    for (QMdiSubWindow* front : {project, stopped, project}) {
        choose(front);
        options_ok();
        SaveScreen(front == project ? "journey_one_set_options_second" : "journey_one_set_options_first");
        expect_own_names(stopped, first, "the first after Optionen > OK");
        expect_own_names(project, second, "the second after Optionen > OK");
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A recording, then three shorter tables imported each from the recording's
// window brought to the front first. The recording chosen in the "Fenster"
// menu after each table, then tiled: each window at a new time base and
// clicked shows its own names and draws anew, and so does every other; a
// table closed, the recording chosen again still shows its own.
TEST_F(Journey, TablesImportedFromTheRecordingsWindowLeaveItsNames) {
    const std::string recording = MakeRecording(2);
    ASSERT_FALSE(recording.empty());
    QMdiSubWindow* shown = shown_window(SignalWindows(), recording);
    ASSERT_NE(shown, nullptr);
    const auto choose = [this](QMdiSubWindow* window) {
        choose_window(window, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    };
    std::vector<std::string> tables;
    for (const char* name : {"erste.csv", "zweite.csv", "dritte.csv"}) {
        choose(shown);
        const std::vector<std::string> made = import_tables(
            Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); }, {name}, 80);
        tables.insert(tables.end(), made.begin(), made.end());
        SaveScreen("journey_imported_from_the_recording");
        expect_own_names(shown_window(SignalWindows(), made.front()), made.front(), "imported from the recording's window");
    }
    ASSERT_EQ(SignalWindows().size(), 4u);
    for (const std::string& table : tables) {
        choose(shown_window(SignalWindows(), table));
        expect_own_names(shown_window(SignalWindows(), table), table, "a table chosen in the window menu");
        choose(shown);
        SaveScreen("journey_imported_from_the_recording_chosen");
        expect_own_names(shown, recording, "the recording chosen in the window menu");
    }
    expect_click_and_time_base(shown, recording, "the recording chosen in the window menu");
    expect_traces_to_the_end(shown, "the recording chosen in the window menu");
    ClickMenu(QStringLiteral("Fenster"), kTileWindows);
    SaveScreen("journey_imported_from_the_recording_tiled");
    for (const std::string& file : {recording, tables[0], tables[1], tables[2]}) {
        expect_click_and_time_base(shown_window(SignalWindows(), file), file, "tiled, a new time base");
        SaveScreen("journey_imported_from_the_recording_time_base");
        expect_own_names(shown, recording, "tiled, after a time base in a window");
        for (const std::string& table : tables)
            expect_own_names(shown_window(SignalWindows(), table), table, "tiled, after a time base in a window");
    }
    // The last table closed from its own window; the recording chosen again.
    choose(shown_window(SignalWindows(), tables[2]));
    ClickMenu(QStringLiteral("Signaldatei"), kCloseSignalFile);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 3u; })) << SignalWindows().size() << " windows";
    choose(shown);
    SaveScreen("journey_imported_from_the_recording_table_closed");
    expect_own_names(shown, recording, "the recording after a table closed");
    expect_click_and_time_base(shown, recording, "the recording after a table closed");
    expect_traces_to_the_end(shown, "the recording after a table closed");
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A recording and two much shorter tables left in other layouts at the
// end: the recording maximised in front; the next day tiled, a table
// minimised and the other in front. Each start reopens all three; the
// recording chosen in the "Fenster" menu shows its own names and draws its
// traces to the end of its view or data, not to a table's end.
TEST_F(Journey, RecordingReopenedInOtherLayoutsDrawsToTheEndOfItsData) {
    const fs::path note = Home() / "files.txt";
    const auto choose = [this](QMdiSubWindow* window) {
        choose_window(window, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    };
    if (Day() == 1) {
        const std::string recording = MakeRecording(5);
        ASSERT_FALSE(recording.empty());
        const std::vector<std::string> tables = import_tables(
            Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); }, {"erste.csv", "zweite.csv"}, 80);
        ASSERT_EQ(SignalWindows().size(), 3u);
        std::ofstream(note) << recording << '\n' << tables[0] << '\n' << tables[1];
        QMdiSubWindow* shown = shown_window(SignalWindows(), recording);
        choose(shown);
        shown->showMaximized();
        wait_for([&] { return read_window(shown).area_right > 700; }, 5000);
        SaveScreen("journey_layouts_day1");
        expect_traces_to_the_end(shown, "maximised on the first day");
        modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
        ASSERT_EQ(Exit(), 0);
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }
    const std::vector<std::string> files = read_lines(note.string());
    ASSERT_EQ(files.size(), 3u);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 3u; }, 10000)) << SignalWindows().size() << " windows";
    const std::string screen = "journey_layouts_day" + std::to_string(Day());
    SaveScreen(screen + "_started");
    QMdiSubWindow* shown = shown_window(SignalWindows(), files[0]);
    choose(shown);
    wait_for([&] {
        const WindowPicture p = read_window(shown);
        return !p.names.empty() && p.traces.size() >= p.names.size();
    }, 3000);
    SaveScreen(screen + "_recording");
    expect_own_names(shown, files[0], "chosen after a restart");
    expect_traces_to_the_end(shown, "chosen after a restart");
    for (size_t i = 1; i < files.size(); ++i) {
        choose(shown_window(SignalWindows(), files[i]));
        expect_own_names(shown_window(SignalWindows(), files[i]), files[i], "a table after a restart");
    }
    choose(shown);
    SaveScreen(screen + "_recording_again");
    expect_own_names(shown, files[0], "chosen again after a restart");
    expect_traces_to_the_end(shown, "chosen again after a restart");
    std::vector<std::string> tables_time_base;
    for (size_t i = 1; i < files.size(); ++i) tables_time_base.push_back(time_base(shown_window(SignalWindows(), files[i])));
    expect_click_and_time_base(shown, files[0], "a new time base after a restart");
    for (size_t i = 1; i < files.size(); ++i)
        EXPECT_EQ(time_base(shown_window(SignalWindows(), files[i])), tables_time_base[i - 1])
            << files[i] << " after the recording's new time base";
    expect_traces_to_the_end(shown, "a new time base after a restart");
    if (Day() == 2) {
        shown->showNormal();
        ClickMenu(QStringLiteral("Fenster"), kTileWindows);
        shown_window(SignalWindows(), files[2])->showMinimized();
        choose(shown_window(SignalWindows(), files[1]));
        SaveScreen("journey_layouts_day2_left");
        for (size_t i = 1; i < files.size(); ++i)
            EXPECT_EQ(time_base(shown_window(SignalWindows(), files[i])), tables_time_base[i - 1])
                << files[i] << " tiled after the recording's new time base";
        modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
        ASSERT_EQ(Exit(), 0);
        EXPECT_TRUE(NextDay()) << "the third day failed";
        return;
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// Three tables and the recording tiled, then the first table maximised:
// each window chosen in the "Fenster" menu shows, as soon as the menu has
// closed and the window is in front, its own names at the maximised size
// beside its traces, as a person sees it at once.
TEST_F(Journey, WindowsChosenMaximisedShowTheirNamesAtOnce) {
    const std::string recording = MakeRecording(2);
    ASSERT_FALSE(recording.empty());
    const std::vector<std::string> tables =
        import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); },
                      {"erste.csv", "zweite.csv", "dritte.csv"});
    ASSERT_EQ(SignalWindows().size(), 4u);
    ClickMenu(QStringLiteral("Fenster"), kTileWindows);
    QMdiSubWindow* first = shown_window(SignalWindows(), tables[0]);
    ASSERT_NE(first, nullptr);
    first->showMaximized();
    wait_for([&] { return read_window(first).area_right > 700; }, 5000);
    const std::vector<std::string> order = {tables[1], recording, tables[2], tables[0], recording, tables[1]};
    for (int round = 0; round < 2; ++round)
        for (const std::string& file : order) {
            QMdiSubWindow* w = shown_window(SignalWindows(), file);
            choose_window(w, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
            const WindowPicture p = read_window(w);
            SaveScreen("journey_chosen_maximised");
            EXPECT_GT(p.area_right, 700) << file << ": not maximised";
            EXPECT_GT(p.area_bottom, 500) << file << ": not maximised";
            expect_own_names(w, file, "chosen maximised, at once");
        }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The recording at a fine time base in a tiled window, a table then
// maximised: the recording chosen in the "Fenster" menu comes to the front
// maximised and draws its traces across the whole new width, as far as its
// data reach; so it does when chosen again after another table.
TEST_F(Journey, WindowChosenIntoAMaximisedAreaDrawsItsNewColumns) {
    const std::string recording = MakeRecording(3);
    ASSERT_FALSE(recording.empty());
    const std::vector<std::string> tables =
        import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); });
    ASSERT_EQ(SignalWindows().size(), 3u);
    ClickMenu(QStringLiteral("Fenster"), kTileWindows);
    QMdiSubWindow* shown = shown_window(SignalWindows(), recording);
    ASSERT_NE(shown, nullptr);
    const auto choose = [this](QMdiSubWindow* window) {
        choose_window(window, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
        wait_for([&] {
            const WindowPicture p = read_window(window);
            return !p.names.empty() && p.traces.size() >= p.names.size();
        }, 3000);
    };
    choose(shown);
    expect_click_and_time_base(shown, recording, "tiled, a finer time base");
    const int tiled_width = read_window(shown).area_right;
    QMdiSubWindow* table = shown_window(SignalWindows(), tables[0]);
    choose(table);
    table->showMaximized();
    wait_for([&] { return read_window(table).area_right > 700; }, 5000);
    for (const std::string& before : {tables[0], tables[1]}) {
        choose(shown_window(SignalWindows(), before));
        choose(shown);
        wait_for([&] { return read_window(shown).area_right > tiled_width + 100; }, 5000);
        SaveScreen("journey_chosen_into_a_maximised_area");
        expect_own_names(shown, recording, "chosen into a maximised area");
        expect_traces_to_the_end(shown, "chosen into a maximised area");
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The recording and two tables tiled; a new time base typed into the
// recording's window: the tables keep theirs in their fields, tiled and
// each chosen in the "Fenster" menu, with their own names, and the
// recording keeps the new one.
TEST_F(Journey, TimeBaseOfOneWindowLeavesTheOthers) {
    const std::string recording = MakeRecording(2);
    ASSERT_FALSE(recording.empty());
    const std::vector<std::string> tables =
        import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); });
    ASSERT_EQ(SignalWindows().size(), 3u);
    ClickMenu(QStringLiteral("Fenster"), kTileWindows);
    std::map<std::string, std::string> before;
    for (const std::string& file : {recording, tables[0], tables[1]})
        before[file] = time_base(shown_window(SignalWindows(), file));
    QMdiSubWindow* shown = shown_window(SignalWindows(), recording);
    expect_click_and_time_base(shown, recording, "a new time base in the recording's window");
    const std::string chosen = time_base(shown);
    ASSERT_NE(chosen, before[recording]);
    SaveScreen("journey_time_base_of_one_window");
    const auto choose = [this](QMdiSubWindow* window) {
        choose_window(window, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    };
    for (int round = 0; round < 2; ++round) {
        for (const std::string& table : tables) {
            QMdiSubWindow* w = shown_window(SignalWindows(), table);
            EXPECT_EQ(time_base(w), before[table]) << table << ", round " << round;
            choose(w);
            SaveScreen("journey_time_base_of_one_window_table");
            EXPECT_EQ(time_base(w), before[table]) << table << " chosen, round " << round;
            expect_own_names(w, table, "a table after another's time base");
        }
        choose(shown);
        EXPECT_EQ(time_base(shown), chosen) << "the recording chosen again, round " << round;
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// "Fenster > Überlappend" over a recording and two tables: the windows
// step down from the area's corner, each big enough to read, the one in
// front last, and each shows its own names and values.
TEST_F(Journey, CascadedWindowsAreBigEnoughToReadAndShowTheirOwnFiles) {
    const std::string recording = MakeRecording(2);
    ASSERT_FALSE(recording.empty());
    const std::vector<std::string> tables =
        import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); });
    ASSERT_EQ(SignalWindows().size(), 3u);
    // The recording in front: it stays there, at the cascade's last step.
    QMdiSubWindow* front = shown_window(SignalWindows(), recording);
    choose_window(front, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    ClickMenu(QStringLiteral("Fenster"), kCascadeWindows);
    SaveScreen("journey_cascaded_windows");
    const QSize area = Frame()->MdiArea()->viewport()->size();
    std::vector<QMdiSubWindow*> windows = SignalWindows();
    std::sort(windows.begin(), windows.end(), [](QMdiSubWindow* a, QMdiSubWindow* b) { return a->y() < b->y(); });
    for (size_t i = 0; i < windows.size(); ++i) {
        const QRect g = windows[i]->geometry();
        SCOPED_TRACE(windows[i]->windowTitle().toStdString());
        EXPECT_GE(g.width(), area.width() / 2) << "window " << i << " too narrow to read";
        EXPECT_GE(g.height(), area.height() / 2) << "window " << i << " too low to read";
        EXPECT_LE(g.right(), area.width() - 1) << "window " << i << " beyond the area";
        EXPECT_LE(g.bottom(), area.height() - 1) << "window " << i << " beyond the area";
        if (i > 0) {
            EXPECT_GT(g.x(), windows[i - 1]->x()) << "not cascaded";
            EXPECT_GT(g.y(), windows[i - 1]->y()) << "not cascaded";
        }
    }
    EXPECT_EQ(windows.back(), front) << "the window in front left its place";
    EXPECT_EQ(Frame()->MdiArea()->activeSubWindow(), front);
    for (const std::string& file : {recording, tables[0], tables[1]}) {
        QMdiSubWindow* w = shown_window(SignalWindows(), file);
        ASSERT_NE(w, nullptr) << file;
        choose_window(w, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
        expect_own_names(w, file, "a cascaded window chosen");
        expect_click_and_time_base(w, file, "a cascaded window clicked");
    }
    SaveScreen("journey_cascaded_windows_chosen");
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The demo project given a second online set of all its signals on the
// project settings' online-set page: a recording shows in two windows.
// Two tables imported beside them; each window chosen in the "Fenster"
// menu, tiled, at a new time base and after Optionen > OK shows its own
// file's names beside its traces.
TEST_F(Journey, RecordingInTwoOnlineSetsAndImportsKeepTheirNames) {
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    modal.Then([this](QWidget* sheet) {
        auto* tabs = sheet->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        int page = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).remove(QLatin1Char('&')) == QStringLiteral("Onlinefenster")) page = i;
        ASSERT_GE(page, 0) << "no online-set page";
        click_at(tabs, tabs->tabRect(page).center());
        click(button_by_id(sheet, 1071));
        press_key(Qt::Key_Return);
        click(button_by_id(sheet, 1260));
        SaveScreen("journey_second_online_set");
        click(button_by_id(sheet, 1));
    });
    ClickMenu(QStringLiteral("Projekt"), kProjectSettings);
    ASSERT_TRUE(modal.Done()) << "no project settings";
    const std::string recording = MakeRecording(2);
    ASSERT_FALSE(recording.empty());
    SaveScreen("journey_two_sets_recorded");
    std::vector<QMdiSubWindow*> recorded;
    const QString name = QString::fromStdString(fs::path(recording).filename().string());
    for (QMdiSubWindow* w : SignalWindows())
        if (w->windowTitle().contains(name)) recorded.push_back(w);
    ASSERT_EQ(recorded.size(), 2u) << SignalWindows().size() << " windows";
    // The first set's window first.
    if (!recorded[0]->windowTitle().startsWith(QStringLiteral("Default"))) std::swap(recorded[0], recorded[1]);
    const std::vector<QString> names[] = {file_names(recording, 0), file_names(recording, 1)};
    ASSERT_NE(names[0], names[1]);
    const std::vector<std::string> tables =
        import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); }, {"erste.csv", "zweite.csv"}, 80);
    ASSERT_EQ(SignalWindows().size(), 4u);
    // The second set's bit rows lie too close for their traces to be told
    // apart on the screen: its names are read from the pane only.
    const auto check = [&](QMdiSubWindow* w, const char* when) {
        if (w == recorded[0]) return expect_own_names(w, recording, when);
        for (const std::string& table : tables)
            if (w == shown_window(SignalWindows(), table)) return expect_own_names(w, table, when);
        // Its trigger's status row is no address of the file.
        std::vector<QString> shown = shown_names(w);
        std::erase_if(shown, [](const QString& n) { return n.startsWith(QStringLiteral("Trigger")); });
        EXPECT_EQ(joined(shown), joined(names[1])) << when << ": " << w->windowTitle().toStdString();
        EXPECT_GT(read_window(w).names.size(), 3u) << when << ": " << w->windowTitle().toStdString();
    };
    // Tiled, every window shows; otherwise the one in front.
    const auto check_all = [&](const char* when) {
        for (QMdiSubWindow* w : SignalWindows()) check(w, when);
    };
    const auto choose = [this](QMdiSubWindow* window) {
        choose_window(window, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    };
    for (QMdiSubWindow* w : recorded) {
        for (const std::string& table : tables) {
            choose(shown_window(SignalWindows(), table));
            check(shown_window(SignalWindows(), table), "a table chosen after a recording's window");
            choose(w);
            SaveScreen("journey_two_sets_chosen");
            check(w, "a recording's window chosen after a table");
        }
    }
    ClickMenu(QStringLiteral("Fenster"), kTileWindows);
    SaveScreen("journey_two_sets_tiled");
    check_all("tiled");
    for (QMdiSubWindow* w : recorded) {
        choose(w);
        const WindowPicture p = read_window(w);
        click_in_window(w, QPoint((p.area_left + p.area_right) / 2, p.area_bottom / 2));
        const QImage before = read_window(w).image;
        auto* field = qobject_cast<QLineEdit*>(control(w, 1059));
        ASSERT_NE(field, nullptr);
        type_into(field, field->text() == QStringLiteral("1") ? QStringLiteral("2") : QStringLiteral("1"));
        type_into(control(w, 1064), QStringLiteral("ms"));
        click(field);
        press_key(Qt::Key_Return);
        SaveScreen("journey_two_sets_time_base");
        EXPECT_NE(read_window(w).image, before) << "a new time base left the window as it was";
        check_all("tiled, a new time base");
    }
    for (QMdiSubWindow* w : {recorded[0], shown_window(SignalWindows(), tables[1]), recorded[1]}) {
        choose(w);
        modal.Then([](QWidget* sheet) { click(button_by_id(sheet, 1)); });
        ClickMenu(QStringLiteral("Optionen"), kOptionsSheet);
        ASSERT_TRUE(modal.Done()) << "no options sheet";
        SaveScreen("journey_two_sets_options");
        check_all("after Optionen > OK");
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A long stretch of use over the recording and three tables: a fixed
// walk of steps a person takes in any order (a window chosen in the
// "Fenster" menu, tiled, maximised, restored, a new time base, a click into
// the traces, Optionen > OK, a table closed and opened again). After each
// step the window in front, and every window when they are tiled, shows its
// own file's names beside its traces.
TEST_F(Journey, ALongWalkOverManyWindowsKeepsEveryWindowsNames) {
    const std::string recording = MakeRecording(2);
    ASSERT_FALSE(recording.empty());
    const std::vector<std::string> tables =
        import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); },
                      {"erste.csv", "zweite.csv", "dritte.csv"}, 120);
    std::vector<std::string> files = {recording, tables[0], tables[1], tables[2]};
    ASSERT_EQ(SignalWindows().size(), 4u);
    enum Step { kChoose, kTile, kMaximise, kRestore, kTimeBase, kClick, kOptions, kCloseAndOpen };
    const char* const step_names[] = {"choose", "tile", "maximise", "restore", "time base", "click", "options", "close and open"};
    // A fixed walk: a small linear congruential sequence, so every run takes the same steps.
    uint32_t seed = 97;
    const auto next = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    bool tiled = false;
    for (int i = 0; i < 60 && !HasFatalFailure(); ++i) {
        const Step step = Step(next(8));
        const std::string& file = files[next(uint32_t(files.size()))];
        QMdiSubWindow* target = shown_window(SignalWindows(), file);
        ASSERT_NE(target, nullptr) << file;
        const std::string when = "step " + std::to_string(i) + " (" + step_names[step] + " " +
                                 fs::path(file).filename().string() + ")";
        switch (step) {
            case kChoose:
                choose_window(target, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
                break;
            case kTile:
                ClickMenu(QStringLiteral("Fenster"), kTileWindows);
                tiled = true;
                break;
            case kMaximise:
                choose_window(target, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
                target->showMaximized();
                tiled = false;
                break;
            case kRestore:
                target->showNormal();
                break;
            case kTimeBase:
            case kClick: {
                choose_window(target, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
                const WindowPicture p = read_window(target);
                click_in_window(target, QPoint((p.area_left + p.area_right) / 2, p.area_bottom / 2));
                if (step == kTimeBase) {
                    auto* field = qobject_cast<QLineEdit*>(control(target, 1059));
                    ASSERT_NE(field, nullptr);
                    type_into(field, QString::number(1 + next(9)));
                    type_into(control(target, 1064), QStringLiteral("ms"));
                    click(field);
                    press_key(Qt::Key_Return);
                }
                break;
            }
            case kOptions:
                choose_window(target, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
                modal.Then([](QWidget* sheet) { click(button_by_id(sheet, 1)); });
                ClickMenu(QStringLiteral("Optionen"), kOptionsSheet);
                ASSERT_TRUE(modal.Done()) << when << ": no options sheet";
                break;
            case kCloseAndOpen:
                if (file == recording) continue;
                choose_window(target, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
                ClickMenu(QStringLiteral("Signaldatei"), kCloseSignalFile);
                ASSERT_TRUE(wait_for([&] { return shown_window(SignalWindows(), file) == nullptr; })) << when;
                OpenSignalFile(file);
                ASSERT_TRUE(wait_for([&] { return shown_window(SignalWindows(), file) != nullptr; })) << when;
                tiled = false;
                break;
        }
        QMdiSubWindow* front = Frame()->findChild<QMdiArea*>()->currentSubWindow();
        ASSERT_NE(front, nullptr) << when;
        // A window brought to the front maximised draws after its new layout.
        wait_for([&] {
            const WindowPicture p = read_window(front);
            return !p.names.empty() && p.traces.size() >= p.names.size();
        }, 3000);
        SaveScreen("journey_long_walk_" + std::to_string(i));
        const bool all = tiled && !front->isMaximized();
        for (const std::string& f : files) {
            QMdiSubWindow* w = shown_window(SignalWindows(), f);
            if (w == front || (all && w && !w->isMinimized())) expect_own_names(w, f, when.c_str());
        }
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A recording kept in the saved project. The next day the program reopens
// it; three tables imported then, each opening a window, and the recording
// chosen in the "Fenster" menu after each shows its own names and draws
// anew at a new time base; tiled, every window shows its own. The recording
// closed and opened again through "Signaldatei öffnen" after the tables
// does the same.
TEST_F(Journey, TablesImportedTheNextDayBesideTheReopenedRecording) {
    std::string recording;
    if (!RecordingTheNextDay(3, 1, &recording)) return;
    SaveScreen("journey_next_day_reopened");
    const std::vector<std::string> tables =
        import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); },
                      {"erste.csv", "zweite.csv", "dritte.csv"}, 120);
    ASSERT_EQ(SignalWindows().size(), 4u);
    const auto choose = [this](QMdiSubWindow* window) {
        choose_window(window, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    };
    for (int pass = 0; pass < 2; ++pass) {
        QMdiSubWindow* shown = shown_window(SignalWindows(), recording);
        ASSERT_NE(shown, nullptr);
        for (const std::string& table : tables) {
            choose(shown_window(SignalWindows(), table));
            SaveScreen("journey_next_day_table_chosen");
            expect_own_names(shown_window(SignalWindows(), table), table, "a table chosen the next day");
            choose(shown);
            SaveScreen("journey_next_day_recording_chosen");
            expect_own_names(shown, recording, "the reopened recording chosen after a table");
        }
        expect_click_and_time_base(shown, recording, "the reopened recording at a new time base");
        expect_traces_to_the_end(shown, "the reopened recording at a new time base");
        ClickMenu(QStringLiteral("Fenster"), kTileWindows);
        SaveScreen("journey_next_day_tiled");
        // The value column of every window shows a value beside each name
        // once the windows have drawn at their new sizes.
        for (QMdiSubWindow* w : SignalWindows()) {
            WindowPicture p;
            wait_for([&] {
                p = read_window(w);
                return !p.names.empty() && row_values(p).size() == p.names.size();
            }, 3000);
            EXPECT_EQ(row_values(p).size(), p.names.size()) << w->windowTitle().toStdString() << ": values at y "
                                                            << ::testing::PrintToString(row_values(p));
        }
        SaveScreen("journey_next_day_tiled_" + std::to_string(pass));
        expect_own_names(shown, recording, "tiled the next day");
        for (const std::string& table : tables)
            expect_own_names(shown_window(SignalWindows(), table), table, "tiled the next day");
        if (pass == 1) break;
        // Closed and opened again after the tables.
        choose(shown);
        ClickMenu(QStringLiteral("Signaldatei"), kCloseSignalFile);
        ASSERT_TRUE(wait_for([&] { return shown_window(SignalWindows(), recording) == nullptr; }));
        OpenSignalFile(recording);
        ASSERT_TRUE(wait_for([&] { return shown_window(SignalWindows(), recording) != nullptr; }))
            << "the recording did not open again";
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The frame made large, as a window manager shows it maximised; the
// recording maximised, three tables imported over it (each comes
// maximised), then "Nebeneinander": each table's window shows its cursor's
// values beside its names (the windows growing to their tiles lay out one
// after another), and every window its own names.
TEST_F(Journey, ImportsOverAMaximisedWindowTiledShowTheirValues) {
    const std::string recording = MakeRecording(2);
    ASSERT_FALSE(recording.empty());
    Frame()->resize(1260, 980);
    QMdiSubWindow* shown = shown_window(SignalWindows(), recording);
    ASSERT_NE(shown, nullptr);
    shown->showMaximized();
    wait_for([&] { return read_window(shown).area_right > 1000; }, 5000);
    const std::vector<std::string> tables =
        import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), kImportTable); },
                      {"vier.csv", "fuenf.csv", "sechs.csv"}, 80);
    ASSERT_EQ(SignalWindows().size(), 4u);
    ClickMenu(QStringLiteral("Fenster"), kTileWindows);
    SaveScreen("journey_imports_over_a_maximised_window_tiled");
    for (const std::string& table : tables) {
        QMdiSubWindow* w = shown_window(SignalWindows(), table);
        ASSERT_NE(w, nullptr) << table;
        WindowPicture p;
        wait_for([&] {
            p = read_window(w);
            return !p.names.empty() && row_values(p).size() == p.names.size();
        }, 3000);
        SaveScreen("journey_imports_over_a_maximised_window_values");
        EXPECT_EQ(row_values(p).size(), p.names.size()) << table << ": values at y "
                                                        << ::testing::PrintToString(row_values(p)) << ", names at y "
                                                        << ::testing::PrintToString(p.names);
        expect_own_names(w, table, "tiled after imports over a maximised window");
    }
    // The recording's bottom rows lie below its tile: its names are read from the pane.
    EXPECT_EQ(joined(shown_names(shown)), joined(file_names(recording)));
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

}  // namespace window_variety
}  // namespace journey
