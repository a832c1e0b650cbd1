// Journeys beside the mended edges of recording and first use: the help
// asked for in a dialog, the language chosen while a recording runs, files
// from the recent list that no longer open.
#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QListWidget>
#include <QMessageBox>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "core/config/program_state.h"
#include "core/signal_files/signal_slots.h"
#include "journey.h"
#include "shell/shell_state.h"
#include "signal_file_maker.h"
#include "window_files.h"
#include "shell/main_frame.h"
#include "shell/status_bar.h"
#include "ui/commands/command_ids.h"

namespace journey {
namespace edges_use {

using korvex::ui::cmd::kFirstRecentProject;
using korvex::ui::cmd::kFirstRecentSignalFile;

QTextBrowser* help_window() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "helpWindow" && w->isVisible()) return qobject_cast<QTextBrowser*>(w);
    return nullptr;
}

// The entries of a recent list (commands `first` to `first` + 7) in the
// menu bar's `popup`, opened as a person opens it; none when it does not open.
std::vector<QString> recent_entries(QMenuBar* bar, QMenu* popup, uint32_t first) {
    std::vector<QString> entries;
    if (!popup) {
        ADD_FAILURE() << "no such menu";
        return entries;
    }
    click_at(bar, bar->actionGeometry(popup->menuAction()).center());
    if (!wait_for([&] { return popup->isVisible(); })) {
        ADD_FAILURE() << "the menu did not open";
        return entries;
    }
    for (QAction* a : popup->actions())
        if (!a->menu() && a->data().toUInt() >= first && a->data().toUInt() < first + 8) entries.push_back(a->text());
    popup->close();
    return entries;
}

// Whether one of `entries` names `file` (by its file name).
bool lists(const std::vector<QString>& entries, const std::filesystem::path& file) {
    const QString name = QString::fromStdString(file.filename().string());
    return std::any_of(entries.begin(), entries.end(), [&](const QString& e) { return e.contains(name); });
}

// F1 in a dialog opens the help beside it: the reader can click into it and
// page through it while the dialog waits, and it stays open after the
// dialog.
TEST_F(Journey, HelpOpenedFromADialogCanBeReadWhileTheDialogWaits) {
    ASSERT_TRUE(Start());
    modal.Then([&](QWidget* sheet) {
        auto* tabs = sheet->findChild<QTabWidget*>();
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).remove('&') == "Sprache") click_at(tabs->tabBar(), tabs->tabBar()->tabRect(i).center());
        ASSERT_TRUE(wait_for([&] { return tabs->tabText(tabs->currentIndex()).remove('&') == "Sprache"; }));
        click(tabs->currentWidget()->findChild<QListWidget*>());
        press_key(Qt::Key_F1);
        ASSERT_TRUE(wait_for([] { return help_window() && help_window()->source().fragment() == "0x200DB"; }));
        QTextBrowser* viewer = help_window();
        // The page is laid out, and its topic scrolled to, once the window
        // shows on the screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(viewer));
        QScrollBar* scroll = viewer->verticalScrollBar();
        // Beside the text, on no link.
        click_at(viewer->viewport(), QPoint(viewer->viewport()->width() - 4, 4));
        const int at_topic = scroll->value();
        ASSERT_GT(at_topic, 0) << "the topic is the page's start";
        press_key(Qt::Key_PageUp);
        EXPECT_TRUE(wait_for([&] { return scroll->value() < at_topic; }, 3000)) << "the help did not page up";
        SaveScreen("journey_help_from_a_dialog");
        click(button_by_id(sheet, 2));
    });
    ClickMenu(QStringLiteral("Optionen"), korvex::ui::cmd::kOptions);
    ASSERT_TRUE(modal.Done());
    // The dialog has gone; its help stays to be read.
    ASSERT_TRUE(wait_for([] { return help_window() != nullptr; }));
    EXPECT_EQ(help_window()->source().fragment().toStdString(), "0x200DB");
    EXPECT_EQ(Exit(), 0);
}

// The language changed on the options sheet while a recording runs: the
// status bar's panes speak the new language at the next tick, as the menus
// do, and the recording runs on.
TEST_F(Journey, StatusBarOfARunningRecordingFollowsTheLanguage) {
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NE(StartDemoRecording(), nullptr);
    CStatusBar* bar = Frame()->StatusBar();
    ASSERT_TRUE(wait_for([&] { return bar->PaneText(2) == "Permanente Aufzeichnung aktiv"; }));
    const struct {
        QString options_menu, page, pick, mode;
    } switches[] = {
        {"Optionen", "Sprache", "English", "Permanent recording active"},
        {"Options", "Language", "Fran", "Enregistrement permanent actif"},
    };
    for (const auto& to : switches) {
        SCOPED_TRACE(to.pick.toStdString());
        modal.Then([&](QWidget* sheet) { choose_language(sheet, to.page, to.pick); });
        ClickMenu(to.options_menu, korvex::ui::cmd::kOptions);
        ASSERT_TRUE(modal.Done());
        const QString elapsed = bar->PaneText(3);
        // A tick later: the elapsed time has moved on.
        ASSERT_TRUE(wait_for([&] { return bar->PaneText(3) != elapsed; }, 5000)) << "the recording stood still";
        SaveScreen("journey_status_bar_after_switch_to_" + to.pick.left(2).toLower().toStdString());
        EXPECT_EQ(bar->PaneText(2).toStdString(), to.mode.toStdString());
    }
    ClickMenu("Acquisition", korvex::ui::cmd::kStopRecording);
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });  // the project lists its recording
    EXPECT_EQ(Exit("Projet"), 0);
}

// A recording in the recent list that was deleted, cut short or
// overwritten by another program since: chosen there, each says why it
// does not open, as Signaldatei \u00f6ffnen says it, leaves the status bar
// ready, and leaves the list.
TEST_F(Journey, RecentFileThatNoLongerOpensSaysWhy) {
    namespace fs = std::filesystem;
    StoreUserFolders();
    ASSERT_TRUE(Start());
    const struct {
        const char* name;
        std::function<void(const std::string&)> spoil;
    } cases[] = {
        {"geloescht.sps", [](const std::string& file) { fs::remove(file); }},
        {"gekuerzt.sps", [](const std::string& file) { fs::resize_file(file, fs::file_size(file) / 2); }},
        {"fremd.sps", [](const std::string& file) { std::ofstream(file, std::ios::binary) << "not a recording"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = shell_test::write_sets_file((Projects() / c.name).string(), 1, 1);
        ASSERT_FALSE(file.empty());
        g_signal_file_to_open = file;
        g_open_request = 1;
        ClickMenu("Signaldatei", 32772);
        ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 1; }));
        ClickMenu("Signaldatei", 32806);
        ASSERT_TRUE(wait_for([&] { return SignalWindows().empty(); }));
        c.spoil(file);

        QString told, status;
        modal.Then([&](QWidget* box) {
            status = Frame()->StatusBar()->PaneText(0);
            SaveScreen(std::string("journey_recent_failed_") + fs::path(c.name).stem().string());
            told = confirm_message(box);
        });
        ClickMenu("Signaldatei", kFirstRecentSignalFile);
        EXPECT_TRUE(wait_for([&] { return modal.Done(); }, 3000)) << "nothing was said";
        modal.Clear();
        EXPECT_TRUE(told.contains(QString::fromStdString(file))) << told.toStdString();
        EXPECT_EQ(status.toStdString(), "") << "while the message shows";
        EXPECT_EQ(Frame()->StatusBar()->PaneText(0).toStdString(), "");
        EXPECT_TRUE(SignalWindows().empty());
        EXPECT_FALSE(
            lists(recent_entries(Frame()->menuBar(), MenuBarPopup("Signaldatei"), kFirstRecentSignalFile), c.name))
            << "still listed";
        fs::remove(file);
    }
    EXPECT_EQ(Exit(), 0);
}

// A project in the recent list whose file was deleted, or overwritten by
// another program, since: chosen there, it says why it does not open and
// leaves the list; the project that is open stays open and saves again.
TEST_F(Journey, RecentProjectThatNoLongerOpensSaysWhy) {
    namespace fs = std::filesystem;
    const std::string project = SavedDemoProject();
    ASSERT_FALSE(project.empty());
    ASSERT_TRUE(Start({project}));
    ASSERT_TRUE(wait_for([] { return korvex::core::g_project_open.load() != 0; }));
    const QString title = Frame()->windowTitle();
    const struct {
        const char* what;
        std::function<void()> spoil;
    } cases[] = {
        {"deleted", [&] { fs::remove(project); }},
        {"overwritten", [&] { std::ofstream(project, std::ios::binary) << "not a project"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        QString told;
        modal.Then([&](QWidget* box) {
            SaveScreen(std::string("journey_recent_project_") + c.what);
            told = confirm_message(box);
        });
        ClickMenu("Projekt", kFirstRecentProject);
        EXPECT_TRUE(wait_for([&] { return modal.Done(); }, 3000)) << "nothing was said";
        modal.Clear();
        EXPECT_TRUE(told.contains(QString::fromStdString(project))) << told.toStdString();
        EXPECT_NE(korvex::core::g_project_open.load(), 0) << "the open project was closed";
        EXPECT_EQ(Frame()->windowTitle().toStdString(), title.toStdString());
        EXPECT_FALSE(lists(recent_entries(Frame()->menuBar(), MenuBarPopup("Projekt"), kFirstRecentProject), project))
            << "still listed";
        // The open project writes its file again, and lists it again.
        ClickMenu("Projekt", korvex::ui::cmd::kSaveProject);
        EXPECT_NE(korvex::core::is_project_file(project), 0) << "the project was not saved again";
        EXPECT_TRUE(lists(recent_entries(Frame()->menuBar(), MenuBarPopup("Projekt"), kFirstRecentProject), project))
            << "the saved project is not listed again";
    }
    EXPECT_EQ(Exit(), 0);
}

// Two projects in the recent list, the second gone: picked over the first,
// it says so and only it leaves the list. The next day (a new process) the
// list is as it was left; then the open project itself goes, is picked,
// said and dropped, and saved again. Overnight its file goes once more: the
// day after, the program starts without it and says why.
TEST_F(Journey, RecentProjectsGoneOverTwoDaysBesideASecondProject) {
    namespace fs = std::filesystem;
    const fs::path first = Projects() / "Project1" / "Project1.PRJ";
    const fs::path second = Projects() / "Zweites" / "Zweites.PRJ";
    const auto listed = [this] {
        return recent_entries(Frame()->menuBar(), MenuBarPopup("Projekt"), kFirstRecentProject);
    };
    std::vector<QString> said;
    const auto note = [&](QWidget* box) { said.push_back(confirm_message(box)); };
    // The file of entry `entry` goes, and the entry is picked: what it said.
    const auto pick_gone = [&](uint32_t entry, const fs::path& file) {
        fs::remove(file);
        said.clear();
        modal.Then(note);
        ClickMenu("Projekt", kFirstRecentProject + entry);
        EXPECT_TRUE(wait_for([&] { return modal.Done(); }, 3000)) << "nothing was said";
        modal.Clear();
        EXPECT_EQ(said.size(), 1u);
        return said.empty() ? QString() : said.front();
    };
    if (Day() == 1) {
        ASSERT_EQ(SavedDemoProject(), first.string());
        fs::create_directories(second.parent_path());
        fs::copy_file(first, second);
        ASSERT_TRUE(Start({second.string()}));
        EXPECT_EQ(Exit(), 0);
        ASSERT_TRUE(Start({first.string()}));
        ASSERT_TRUE(lists(listed(), second)) << "the second project is not listed";
        const QString told = pick_gone(1, second);
        EXPECT_TRUE(told.contains(QString::fromStdString(second.string()))) << told.toStdString();
        EXPECT_TRUE(korvex::core::g_project_open.load());
        EXPECT_EQ(fs::path(korvex::core::g_project_file), first);
        const std::vector<QString> after = listed();
        EXPECT_FALSE(lists(after, second));
        EXPECT_TRUE(lists(after, first)) << "the open project left the list too";
        SaveScreen("journey_recent_second_project_gone");
        EXPECT_EQ(Exit(), 0);
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }
    if (Day() == 2) {
        ASSERT_TRUE(Start());
        EXPECT_EQ(fs::path(korvex::core::g_project_file), first) << "the last project did not open";
        EXPECT_FALSE(lists(listed(), second)) << "the gone project came back";
        const QString told = pick_gone(0, first);
        EXPECT_TRUE(told.contains(QString::fromStdString(first.string()))) << told.toStdString();
        EXPECT_FALSE(lists(listed(), first)) << "the list holds a gone project";
        ClickMenu("Projekt", korvex::ui::cmd::kSaveProject);
        EXPECT_TRUE(lists(listed(), first)) << "the saved project is not listed again";
        EXPECT_EQ(Exit(), 0);
        fs::remove(first);
        EXPECT_TRUE(NextDay()) << "the day after failed";
        return;
    }
    modal.Then(note);
    ASSERT_TRUE(Start());
    wait_for([&] { return modal.Done(); }, 3000);
    modal.Clear();
    SaveScreen("journey_recent_last_project_gone_overnight");
    ASSERT_EQ(said.size(), 1u) << "the start did not say why the last project is not open";
    EXPECT_TRUE(said[0].contains(QString::fromStdString(first.string()))) << said[0].toStdString();
    EXPECT_FALSE(korvex::core::g_project_open.load());
    EXPECT_EQ(Exit(), 0);
}

// The last column of the signal area that holds a trace's pixel; -1 none.
int last_drawn(const WindowPicture& p) {
    for (int x = p.area_right; x > p.area_left; --x)
        for (const auto& [top, bottom] : p.traces)
            for (int y = top; y <= bottom; ++y)
                if (QColor(p.image.pixel(x, y)).lightness() < 100) return x;
    return -1;
}

struct LanguageSwitch {
    QString options_menu, page, pick;
};
// German, English, French and back, each from the menu of the language before.
const LanguageSwitch kLanguageRound[] = {
    {"Optionen", "Sprache", "English"},
    {"Options", "Language", "Fran"},
    {"Options", "Langue", "Deutsch"},
};

// The language switched while a recording is shown: the traces are drawn
// as before, to the file's end, in every language.
TEST_F(Journey, LanguageSwitchedWithARecordingShownDrawsItToItsEnd) {
    ASSERT_FALSE(MakeRecording(8).empty());
    QMdiSubWindow* window = SignalWindows().front();
    const WindowPicture before = read_window(window);
    const int end_before = last_drawn(before);
    ASSERT_GT(end_before, before.area_left + (before.area_right - before.area_left) / 2) << "the recording fills too little";
    for (const LanguageSwitch& to : kLanguageRound) {
        SCOPED_TRACE(to.pick.toStdString());
        modal.Then([&](QWidget* sheet) { choose_language(sheet, to.page, to.pick); });
        ClickMenu(to.options_menu, korvex::ui::cmd::kOptions);
        ASSERT_TRUE(modal.Done());
        const WindowPicture after = read_window(window);
        SaveScreen("journey_recording_after_switch_to_" + to.pick.left(2).toLower().toStdString());
        EXPECT_EQ(after.traces.size(), before.traces.size());
        EXPECT_NEAR(last_drawn(after), end_before, 2) << "the traces end elsewhere";
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The roads beside it: two recordings of different lengths in two windows,
// either of them in front at the switch, and a switch while a recording
// runs. Every window draws its own file to its end after every switch.
TEST_F(Journey, LanguageSwitchedWithTwoRecordingsShownDrawsEachToItsEnd) {
    const std::string shorter = MakeRecording(3);
    ASSERT_FALSE(shorter.empty());
    QElapsedTimer gap;
    gap.start();
    wait_for([&] { return gap.elapsed() >= 1500; }, 3000);
    const std::string longer = MakeRecording(10);
    ASSERT_FALSE(longer.empty());
    OpenSignalFile(shorter);
    const auto window_of = [this](const std::string& file) -> QMdiSubWindow* {
        for (QMdiSubWindow* w : SignalWindows())
            if (shows_file(w, file)) return w;
        return nullptr;
    };
    QMdiSubWindow* short_window = window_of(shorter);
    QMdiSubWindow* long_window = window_of(longer);
    ASSERT_TRUE(short_window && long_window && short_window != long_window);
    Frame()->MdiArea()->tileSubWindows();
    const auto bring_to_front = [](QMdiSubWindow* w) {
        click_at(w, QPoint(w->width() / 2, 6));
        EXPECT_TRUE(wait_for([w] { return w->mdiArea()->activeSubWindow() == w; }, 5000));
    };
    const auto switch_language = [this](const LanguageSwitch& to) {
        modal.Then([&](QWidget* sheet) { choose_language(sheet, to.page, to.pick); });
        ClickMenu(to.options_menu, korvex::ui::cmd::kOptions);
        EXPECT_TRUE(modal.Done());
    };
    const int short_end = last_drawn(read_window(short_window));
    const int long_end = last_drawn(read_window(long_window));
    ASSERT_GT(short_end, 0);
    ASSERT_GT(long_end, 0);
    for (int round = 0; round < 2; ++round) {
        for (const LanguageSwitch& to : kLanguageRound) {
            SCOPED_TRACE(to.pick.toStdString() + (round ? ", short in front" : ", long in front"));
            bring_to_front(round ? short_window : long_window);
            switch_language(to);
            EXPECT_NEAR(last_drawn(read_window(short_window)), short_end, 2) << "the shorter file ends elsewhere";
            EXPECT_NEAR(last_drawn(read_window(long_window)), long_end, 2) << "the longer file ends elsewhere";
        }
    }
    SaveScreen("journey_two_recordings_after_language_round");

    // Zoomed in and scrolled to the file's end; then another time base.
    bring_to_front(long_window);
    window_files::set_time_base(long_window, "1", "ms");
    click_in_window(long_window, QPoint(200, 100));
    press_key(Qt::Key_End, Qt::ControlModifier);
    window_files::expect_traces_to_the_end(long_window, "zoomed in at the end");
    const int zoomed_end = last_drawn(read_window(long_window));
    for (const LanguageSwitch& to : kLanguageRound) {
        SCOPED_TRACE(to.pick.toStdString() + ", zoomed in at the end");
        switch_language(to);
        EXPECT_NEAR(last_drawn(read_window(long_window)), zoomed_end, 2) << "the zoomed view ends elsewhere";
        window_files::expect_traces_to_the_end(long_window, "after the switch");
    }
    window_files::set_time_base(long_window, "3", "ms");
    click_in_window(long_window, QPoint(200, 100));
    press_key(Qt::Key_End, Qt::ControlModifier);
    window_files::expect_traces_to_the_end(long_window, "another time base after the switches");
    SaveScreen("journey_zoomed_recording_at_its_end_after_language_round");

    // The thumb dragged back to the start: each switch keeps the view
    // there, and the file, far longer than the view, fills it.
    QScrollBar* bar = long_window->findChild<QScrollBar*>(QStringLiteral("horizontal_bar"));
    ASSERT_NE(bar, nullptr);
    const QRect thumb = scroll_thumb(bar);
    drag(bar, thumb.center(), bar, QPoint(1, thumb.center().y()));
    ASSERT_TRUE(wait_for([bar] { return bar->value() == bar->minimum(); }, 5000)) << "the thumb did not go back";
    for (const LanguageSwitch& to : kLanguageRound) {
        SCOPED_TRACE(to.pick.toStdString() + ", the view dragged back to the start");
        switch_language(to);
        const WindowPicture p = read_window(long_window);
        EXPECT_GE(last_drawn(p), p.area_right - 3) << "the traces end inside the view";
        EXPECT_EQ(bar->value(), bar->minimum()) << "the view left the start";
    }

    // A switch while the next recording runs (the start closes the other
    // file's window); the stopped file shows.
    bring_to_front(long_window);
    ClickMenu("Erfassung", korvex::ui::cmd::kStartRecording);
    QElapsedTimer running;
    running.start();
    wait_for([&] { return running.elapsed() >= 3000; }, 4000);
    switch_language(kLanguageRound[0]);
    wait_for([&] { return running.elapsed() >= 8000; }, 6000);
    ClickMenu("Recording", korvex::ui::cmd::kStopRecording);
    QMdiSubWindow* recorded = SignalWindows().empty() ? nullptr : Frame()->MdiArea()->activeSubWindow();
    ASSERT_NE(recorded, nullptr);
    const WindowPicture fresh = read_window(recorded);
    const int fresh_end = last_drawn(fresh);
    SaveScreen("journey_recording_stopped_after_switch_while_running");
    EXPECT_GT(fresh_end, fresh.area_right - (fresh.area_right - fresh.area_left) / 10)
        << "the recording fitted after the stop ends early";
    for (size_t i = 1; i < std::size(kLanguageRound); ++i) {
        SCOPED_TRACE(kLanguageRound[i].pick.toStdString() + " after the recording");
        switch_language(kLanguageRound[i]);
        EXPECT_NEAR(last_drawn(read_window(recorded)), fresh_end, 2) << "the stopped recording ends elsewhere";
        window_files::expect_traces_to_the_end(recorded, "the stopped recording after the switch");
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

}  // namespace edges_use
}  // namespace journey
