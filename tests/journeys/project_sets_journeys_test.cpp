// Journeys of a project's own online windows beside the files it shows: a
// day's recording, a shown and closed file, the next start. The project's
// sets (names, time bases, the shown flag) are its own; nothing a shown file
// brings reaches them or the project file.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QAction>
#include <QAbstractItemView>
#include <QMdiSubWindow>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QTabBar>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/config/project_config.h"
#include "core/config/config_chunk.h"
#include "core/triggers/pseudo_signals.h"
#include "signal_window/window/online_wnd.h"
#include "journey.h"
#include "recorded_values.h"
#include "ui/commands/command_ids.h"
#include "window_files.h"
#include "window_readouts.h"

namespace journey {
namespace project_sets {
namespace {

namespace fs = std::filesystem;
using korvex::ui::cmd::kSaveProject;
using korvex::ui::cmd::kStartRecording;
using korvex::ui::cmd::kStopRecording;

constexpr uint32_t kCloseSignalFile = 32806, kProjectSettings = 32787;
// Online-set page: the set list, time per pixel and its unit, "Im Fenster anzeigen".
constexpr int kSetList = 1000, kTimeValue = 1106, kTimeUnit = 1108, kShowInWindow = 1103;
// Its "Neu" and ">>" (every signal into the set).
constexpr int kNewSet = 1071, kAddAll = 1260;
// Its list of the signals not in the set, and ">".
constexpr int kSignalList = 1266, kAddSelected = 1073;

// The project of a user's three days (two drivers, a trigger, its last
// recording shown in its window), which names its own folder by this path.
const fs::path kAuditFolder = "/srv/plant/korvex-data/line2/bin/AuditA";
const fs::path kAuditData = fs::path(JOURNEY_DATA_DIR) / "online-set-renamed" / "AuditA";

QString field(QWidget* window, int id) {
    auto* edit = qobject_cast<QLineEdit*>(control(window, id));
    return edit ? edit->text() : QStringLiteral("<no field %1>").arg(id);
}

// What the online-set page shows of each set: name, time base, shown.
std::string page_sets(ModalAnswers& modal, const std::function<void(uint32_t)>& open_settings) {
    std::string out;
    modal.Then([&](QWidget* sheet) {
        bool found = false;
        for_each_page(sheet, [&](int) {
            auto* sets = qobject_cast<QTreeWidget*>(control(sheet, kSetList));
            auto* shown = qobject_cast<QCheckBox*>(control(sheet, kShowInWindow));
            if (found || !sets || !shown || !sets->isVisible()) return;
            found = true;
            for (int i = 0; i < sets->topLevelItemCount(); ++i) {
                sets->setCurrentItem(sets->topLevelItem(i));
                out += sets->topLevelItem(i)->text(0).toStdString() + ", " +
                       (field(sheet, kTimeValue) + QLatin1Char(' ') + field(sheet, kTimeUnit)).toStdString() +
                       (shown->isChecked() ? ", shown" : ", not shown") + "\n";
            }
        });
        if (!found) ADD_FAILURE() << "no online-set page";
        click(button_by_id(sheet, 2));
    });
    open_settings(kProjectSettings);
    return out;
}

std::string window_titles(const std::vector<QMdiSubWindow*>& windows) {
    std::string out;
    for (QMdiSubWindow* w : windows) out += w->windowTitle().toStdString() + " (" + window_files::time_base(w) + ")\n";
    return out;
}

// Each window's title and place, a line each, sorted.
std::string window_places(const std::vector<QMdiSubWindow*>& windows) {
    std::vector<std::string> out;
    for (QMdiSubWindow* w : windows) {
        const QRect g = w->geometry();
        out.push_back(w->windowTitle().toStdString() + " at " + std::to_string(g.x()) + "," + std::to_string(g.y()) +
                      " " + std::to_string(g.width()) + "x" + std::to_string(g.height()));
    }
    std::sort(out.begin(), out.end());
    std::string text;
    for (const std::string& line : out) text += line + "\n";
    return text;
}

bool copy_audit_project() {
    std::error_code ec;
    fs::remove_all(kAuditFolder, ec);
    fs::create_directories(kAuditFolder.parent_path(), ec);
    if (ec) return false;
    fs::copy(kAuditData, kAuditFolder, fs::copy_options::recursive, ec);
    if (ec) return false;
    for (const auto& e : fs::directory_iterator(kAuditFolder))
        fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
    return !ec;
}

// A table row's test name: the row's own `name`.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

// Projekteinstellungen > Onlinefenster > Neu, the proposed name taken,
// ">>", OK: a second online window of every signal.
void add_second_set(ModalAnswers& modal) {
    modal.Then([](QWidget* sheet) {
        auto* tabs = sheet->findChild<QTabBar*>();
        ASSERT_NE(tabs, nullptr);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).remove(QLatin1Char('&')) == QStringLiteral("Onlinefenster"))
                click_at(tabs, tabs->tabRect(i).center());
        click(button_by_id(sheet, kNewSet));
        press_key(Qt::Key_Return);
        click(button_by_id(sheet, kAddAll));
        click(button_by_id(sheet, 1));
    });
}

// Every window shows names and traces, and its axis lies over its file.
void expect_drawn(const std::vector<QMdiSubWindow*>& windows, const std::string& file, const char* when) {
    for (QMdiSubWindow* w : windows) {
        activate(w);
        const WindowPicture p = read_window(w);
        EXPECT_FALSE(p.names.empty()) << when << ": no names in " << w->windowTitle().toStdString();
        EXPECT_FALSE(p.traces.empty()) << when << ": no traces in " << w->windowTitle().toStdString();
        // The first set's names are checked against the file; the second's
        // rows lie too close for their traces to be told apart.
        if (w->windowTitle().startsWith(QStringLiteral("Default"))) window_files::expect_own_names(w, file, when);
    }
}

}  // namespace

// A project's second online window, recorded, saved, the program ended and
// started again: both windows show the recording, names and traces.
TEST_F(Journey, SecondOnlineWindowComesBackDrawnTheNextDay) {
    const fs::path recorded = Home() / "recorded.txt";
    if (Day() == 1) {
        MakeDemoProject();
        ASSERT_FALSE(HasFatalFailure());
        add_second_set(modal);
        ClickMenu(QStringLiteral("Projekt"), kProjectSettings);
        ASSERT_TRUE(modal.Done()) << "no project settings";
        const std::string file = MakeRecording(2);
        ASSERT_FALSE(file.empty());
        ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
        ASSERT_EQ(SignalWindows().size(), 2u);
        expect_drawn(SignalWindows(), file, "after the recording");
        ClickMenu(QStringLiteral("Projekt"), kSaveProject);
        ASSERT_TRUE(write_file(recorded, file));
        ASSERT_EQ(Exit(), 0);
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }
    ASSERT_TRUE(Start());
    const std::string file = file_bytes(recorded.string());
    ASSERT_FALSE(file.empty());
    ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
    SaveScreen("project_sets_second_window_next_day");
    ASSERT_EQ(SignalWindows().size(), 2u) << window_titles(SignalWindows());
    expect_drawn(SignalWindows(), file, "the next day");
    EXPECT_EQ(Exit(), 0);
}

// A second online window made in the project's settings after another file
// was shown beside the project's window and closed (an older recording, an
// import): it is made with its own name and window, the project's first set
// keeps its name, time base and window, and the next recording and the next
// day show each set under its own title.
class SetAfterAClosedFile : public Journey, public ::testing::WithParamInterface<bool> {};

TEST_P(SetAfterAClosedFile, IsTheProjectsOwn) {
    const bool import = GetParam();
    const fs::path before_file = Home() / "sets_before.txt";
    const auto open = [&](uint32_t id) { ClickMenu(QStringLiteral("Projekt"), id); };
    // The windows' set names, sorted.
    const auto titles_of = [&] {
        std::vector<std::string> titles;
        for (QMdiSubWindow* w : SignalWindows()) {
            const std::string title = w->windowTitle().toStdString();
            titles.push_back(title.substr(0, title.find(" [")));
        }
        std::sort(titles.begin(), titles.end());
        std::string out;
        for (const std::string& t : titles) out += t + "\n";
        return out;
    };
    if (Day() == 1) {
        const auto [first, second] = MakeTwoRecordings(2);
        ASSERT_FALSE(first.empty() || second.empty());
        const std::string project_sets = page_sets(modal, open);
        if (import)
            window_files::import_tables(Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), korvex::ui::cmd::kImport); },
                                        {"erste.csv"}, 80);
        else
            OpenSignalFile(first);
        ASSERT_EQ(SignalWindows().size(), 2u);
        modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
        ClickMenu(QStringLiteral("Signaldatei"), kCloseSignalFile);
        modal.Clear();
        ASSERT_EQ(SignalWindows().size(), 1u);
        add_second_set(modal);
        ClickMenu(QStringLiteral("Projekt"), kProjectSettings);
        ASSERT_TRUE(modal.Done()) << "no project settings";
        SaveScreen(import ? "project_sets_new_set_after_import" : "project_sets_new_set_after_older_file");
        const std::string sets = page_sets(modal, open);
        EXPECT_EQ(sets.substr(0, project_sets.size()), project_sets) << "the project's first set changed";
        EXPECT_NE(sets.find("Onlinefenster 2, "), std::string::npos) << sets;
        EXPECT_EQ(titles_of(), "Default Onlinefenster\nOnlinefenster 2\n") << window_titles(SignalWindows());
        const std::string third = MakeRecording(2);
        ASSERT_FALSE(third.empty());
        ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
        EXPECT_EQ(titles_of(), "Default Onlinefenster\nOnlinefenster 2\n")
            << window_titles(SignalWindows());
        expect_drawn(SignalWindows(), third, "after the recording");
        EXPECT_EQ(page_sets(modal, open), sets) << "after the recording";
        ASSERT_TRUE(write_file(before_file, sets + "\n" + third));
        modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
        ASSERT_EQ(Exit(), 0);
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }
    ASSERT_TRUE(Start());
    const std::vector<std::string> kept = read_lines(before_file.string());
    ASSERT_FALSE(kept.empty());
    std::string sets;
    for (size_t i = 0; i + 2 < kept.size(); ++i) sets += kept[i] + "\n";
    ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
    SaveScreen(import ? "project_sets_new_set_after_import_next_day" : "project_sets_new_set_after_older_file_next_day");
    EXPECT_EQ(titles_of(), "Default Onlinefenster\nOnlinefenster 2\n") << window_titles(SignalWindows());
    expect_drawn(SignalWindows(), kept.back(), "the next day");
    EXPECT_EQ(page_sets(modal, open), sets) << "the next day";
    EXPECT_EQ(Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Journey, SetAfterAClosedFile, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Import" : "OlderRecording");
                         });

// Journeys of what a day leaves to the next one: windows, places, values.
class DaysJourney : public Journey {
protected:
    // Drags the window by its title bar, which it follows.
    static void DragTitleBar(QMdiSubWindow* w, QPoint by) {
        const QRect before = w->geometry();
        window_files::drag_title_bar(w, by);
        ASSERT_TRUE(wait_for([&] { return w->geometry() == before.translated(by); }, 5000))
            << "the window did not follow its title bar";
    }
    // Day 1's end: the project saved, `text` kept for day 2, the program
    // ended (a question answered "Nein": only the save counts) and the
    // journey run again as day 2.
    void SaveAndEndTheDay(const fs::path& kept, const std::string& text) {
        ClickMenu(QStringLiteral("Projekt"), kSaveProject);
        ASSERT_TRUE(write_file(kept, text));
        ASSERT_EQ(EndAnsweringNo(), 0);
        EXPECT_TRUE(NextDay()) << "the next day failed";
    }
    // Day 2: `count` windows come back, under the titles and at the places
    // `places` lists.
    void ExpectPlaces(size_t count, const std::string& places, const std::string& screen) {
        ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == count; }, 10000)) << window_titles(SignalWindows());
        SaveScreen(screen);
        EXPECT_EQ(window_places(SignalWindows()), places) << "the windows' titles and places";
    }
    // The program ended, a question answered "Nein"; the exit code.
    int EndAnsweringNo() {
        modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
        const int code = Exit();
        modal.Clear();
        return code;
    }
};

// What lies beside the project's recordings in the third window, and
// whether one window is moved by its title bar after the tiling.
struct ThirdWindow {
    const char* name;
    bool other_project;  // another project's recording, else an imported table
    bool moved;
};

class ThreeWindowsNextDay : public DaysJourney, public ::testing::WithParamInterface<ThirdWindow> {};

// The project with a computed signal, its last recording in its window, an
// older recording beside it and a third file (an imported table or another
// project's recording), tiled (one window then moved by its title bar), the
// project saved and the program ended. The next day every window comes back
// under its own title at its place, and after a click each recording's
// window shows the file's value beside each of its names.
TEST_P(ThreeWindowsNextDay, ComeBackEachValueInItsRow) {
    const ThirdWindow& third = GetParam();
    const fs::path kept = Home() / "windows.txt";
    const fs::path other = Home() / "andere.sps";
    // Maximised, every row of the window shows.
    const auto expect_values = [this](QMdiSubWindow* w, const std::string& file, const char* when) {
        activate(w);
        w->showMaximized();
        wait_for([&] { return read_window(w).area_right > 500; }, 5000);
        const WindowPicture p = read_window(w);
        click_in_window(w, QPoint((p.area_left + p.area_right) / 2, p.area_bottom / 2));
        const auto stored = stored_values(file, *korvex::core::g_project_config->live());
        const std::vector<std::string> faults = settled_faults(w, stored);
        EXPECT_TRUE(faults.empty()) << when << ", " << w->windowTitle().toStdString() << ":" << listed(faults);
    };
    if (Day() == 1) {
        const auto [first, second] = MakeTwoRecordingsWithAFormula();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(first.empty() || second.empty());
        OpenSignalFile(first);
        if (third.other_project) {
            ASSERT_TRUE(fs::copy_file(kAuditData / "2026-12-15 23.42.10.sps", other));
            fs::permissions(other, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
            OpenSignalFile(other.string());
        } else {
            window_files::import_tables(
                Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), korvex::ui::cmd::kImport); },
                {"erste.csv"}, 80);
        }
        ASSERT_EQ(SignalWindows().size(), 3u) << window_titles(SignalWindows());
        for (const std::string& file : {first, second})
            expect_values(window_files::shown_window(SignalWindows(), file), file, "maximised");
        ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
        if (third.moved) {
            QMdiSubWindow* w = window_files::shown_window(SignalWindows(), third.other_project ? other.string() : first);
            ASSERT_NE(w, nullptr) << window_titles(SignalWindows());
            DragTitleBar(w, QPoint(-40, 30));
            ASSERT_FALSE(HasFatalFailure());
        }
        SaveScreen(std::string("project_sets_three_windows_") + third.name);
        SaveAndEndTheDay(kept, window_places(SignalWindows()) + "\n" + first + "\n" + second + "\n");
        return;
    }
    ASSERT_TRUE(Start());
    const std::vector<std::string> lines = read_lines(kept.string());
    ASSERT_GE(lines.size(), 3u);
    std::string before;
    for (size_t i = 0; i + 3 < lines.size(); ++i) before += lines[i] + "\n";
    ExpectPlaces(3u, before, std::string("project_sets_three_windows_next_day_") + third.name);
    ASSERT_FALSE(HasFatalFailure());
    for (const std::string& file : {lines[lines.size() - 2], lines.back()}) {
        QMdiSubWindow* w = window_files::shown_window(SignalWindows(), file);
        ASSERT_NE(w, nullptr) << file;
        expect_values(w, file, "the next day");
    }
    EXPECT_EQ(EndAnsweringNo(), 0);
}

INSTANTIATE_TEST_SUITE_P(Journey, ThreeWindowsNextDay,
                         ::testing::Values(ThirdWindow{"ImportTiled", false, false},
                                           ThirdWindow{"OtherProjectsRecordingMoved", true, true},
                                           ThirdWindow{"ImportBesideAMovedRecording", false, true}),
                         RowName());

// The project's online window shows a computed signal (twice MW 10) with
// its recording; an imported table is opened and tiled beside it. A click
// in the project's window shows each register's value from the file and
// the computed signal's value beside its own name; so too the next day,
// the project saved with both files open.
TEST_F(DaysJourney, ComputedValueStandsInItsRowBesideAnImport) {
    const fs::path kept = Home() / "recording.txt";
    const auto expect_values_at_clicks = [&](const std::string& recording, const char* when) {
        QMdiSubWindow* window = window_files::shown_window(SignalWindows(), recording);
        ASSERT_NE(window, nullptr) << window_titles(SignalWindows());
        auto* w = dynamic_cast<korvex::sigwin::COnlineWnd*>(window);
        ASSERT_NE(w, nullptr);
        for (const int tenth : {3, 7}) {
            SCOPED_TRACE(std::string(when) + ", at " + std::to_string(tenth) + " tenths");
            const WindowPicture before = read_window(window);
            click_in_window(window, QPoint(before.area_left + (before.area_right - before.area_left) * tenth / 10,
                                           before.area_bottom / 2));
            // Read with the configuration of the window's file, in force once it was clicked.
            const auto stored = stored_values(recording, *korvex::core::g_project_config->live());
            const std::vector<std::string> faults = settled_faults(window, stored);
            EXPECT_TRUE(faults.empty()) << listed(faults);
            // The computed signal's name comes after the rows' names; beside it
            // the value the program has computed for the cursor.
            korvex::core::CPseudoSignalTable* computed = korvex::core::g_computed_signals;
            int n = computed ? computed->Count() - 1 : -1;
            while (n >= 0 && !computed->IsInWindow(n, w->m_window_index)) --n;
            ASSERT_GE(n, 0) << "no computed signal in the window";
            AddressRecord* record = computed->GetTypeFlags(n);
            const QString text = QString::fromStdString(
                korvex::sigwin::CGraphic::FormatValue(computed->GetValue(n), record, korvex::core::NumberFor::person));
            const WindowPicture p = read_window(window);
            ASSERT_FALSE(p.names.empty());
            bool inked = false;
            const korvex::core::OnlineSet* set = w->Set(w->m_window_index);
            ASSERT_TRUE(set && int(p.names.size()) > set->row_count);
            EXPECT_TRUE(value_column_shows(p, w, set->row_count, {text}, &inked))
                << "beside the computed signal's name: " << (inked ? "another text" : "nothing") << ", not " << text.toStdString();
            SaveScreen(std::string("project_sets_computed_value_beside_an_import_") + when + "_" + std::to_string(tenth));
        }
    };
    if (Day() == 1) {
        ProjectPlan plan;
        plan.drivers = {"SIMATIC S5 (Demo)"};
        plan.signals = {{"SIMATIC S5", "E 0.0"}, {"SIMATIC S5", "MW 10"}};
        plan.trigger = [](ModalAnswers&, QWidget*) {};  // none
        MakeProject(plan);
        ASSERT_FALSE(HasFatalFailure());
        modal.Then([this](QWidget* sheet) { make_formula(modal, sheet, QStringLiteral("MW 10")); });
        ClickMenu(QStringLiteral("Projekt"), kProjectSettings);
        ASSERT_TRUE(modal.Done()) << "no project settings";
        // Onlinefenster: the computed signal chosen in the signal list, ">".
        bool chosen = false;
        std::string offered;
        modal.Then([&](QWidget* sheet) {
            auto* tabs = sheet->findChild<QTabBar*>();
            ASSERT_NE(tabs, nullptr);
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->tabText(i).remove(QLatin1Char('&')) == QStringLiteral("Onlinefenster"))
                    click_at(tabs, tabs->tabRect(i).center());
            auto* list = qobject_cast<QAbstractItemView*>(control(sheet, kSignalList));
            ASSERT_TRUE(list && list->model());
            korvex::core::CPseudoSignalTable* table = korvex::core::g_computed_signals;
            ASSERT_TRUE(table && table->Count() > 0) << "no computed signal was made";
            const QString name = QString::fromLatin1(table->Entry(table->Count() - 1)->name).simplified();
            for (int r = 0; r < list->model()->rowCount() && !chosen; ++r)
                for (int c = 0; c < list->model()->columnCount() && !chosen; ++c) {
                    const QModelIndex cell = list->model()->index(r, c);
                    if (cell.data().toString().simplified() != name) continue;
                    click_at(list->viewport(), list->visualRect(cell).center());
                    chosen = true;
                }
            for (int r = 0; r < list->model()->rowCount() && !chosen; ++r)
                offered += list->model()->index(r, 0).data().toString().toStdString() + "; ";
            click(button_by_id(sheet, kAddSelected));
            click(button_by_id(sheet, 1));
        });
        ClickMenu(QStringLiteral("Projekt"), kProjectSettings);
        ASSERT_TRUE(modal.Done()) << "no project settings";
        ASSERT_TRUE(chosen) << "the signal list offers no computed signal: " << offered;
        const std::string recording = MakeRecording(2);
        ASSERT_FALSE(recording.empty());
        window_files::import_tables(
            Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), korvex::ui::cmd::kImport); }, {"erste.csv"}, 80);
        ASSERT_EQ(SignalWindows().size(), 2u) << window_titles(SignalWindows());
        ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
        expect_values_at_clicks(recording, "day_1");
        SaveAndEndTheDay(kept, recording);
        return;
    }
    ASSERT_TRUE(Start());
    const std::vector<std::string> lines = read_lines(kept.string());
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; }, 10000)) << window_titles(SignalWindows());
    ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
    expect_values_at_clicks(lines.front(), "next_day");
    EXPECT_EQ(EndAnsweringNo(), 0);
}

// What lies beside the project's recording, and which of the two windows
// is dragged away before the tiling puts it back.
struct TiledBack {
    const char* name;
    bool import;          // an imported table, else the project's older recording from the recent list
    bool project_window;  // the project's window is dragged, else the other file's
};

class TiledPlaceNextDay : public DaysJourney, public ::testing::WithParamInterface<TiledBack> {};

// Two files' windows tiled, one dragged by its title bar, the other chosen
// in the "Fenster" menu and the windows tiled again: the dragged window is
// put back, only moved, while the other's file is the one in front. The
// project saved and the program ended: the next day each window comes back
// at its tiled place, not where it was dragged.
TEST_P(TiledPlaceNextDay, IsWhereTheWindowComesBack) {
    const TiledBack& row = GetParam();
    const fs::path kept = Home() / "tiled_places.txt";
    if (Day() == 1) {
        std::string other;
        if (row.import) {
            ASSERT_FALSE(MakeRecording(2).empty());
            other = window_files::import_tables(
                Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), korvex::ui::cmd::kImport); },
                {"erste.csv"}, 80)[0];
        } else {
            const auto [older, newer] = MakeTwoRecordings(2);
            ASSERT_FALSE(older.empty() || newer.empty());
            ClickMenu(QStringLiteral("Signaldatei"), korvex::ui::cmd::kFirstRecentSignalFile + 1);
            other = older;
        }
        ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; })) << window_titles(SignalWindows());
        QMdiSubWindow* others = window_files::shown_window(SignalWindows(), other);
        ASSERT_NE(others, nullptr) << window_titles(SignalWindows());
        QMdiSubWindow* projects = SignalWindows()[SignalWindows()[0] == others ? 1 : 0];
        QMdiSubWindow* dragged = row.project_window ? projects : others;
        QMdiSubWindow* in_front = row.project_window ? others : projects;
        ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
        const QRect tiled = dragged->geometry();
        DragTitleBar(dragged, QPoint(-60, 40));
        ASSERT_FALSE(HasFatalFailure());
        window_files::choose_window(in_front, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
        ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
        ASSERT_NE(dragged->geometry(), tiled.translated(-60, 40)) << "the tiling left the dragged window";
        ASSERT_EQ(dragged->size(), tiled.size()) << "the tiling sized the dragged window, not only moved it";
        SaveScreen(std::string("project_sets_tiled_back_") + row.name);
        SaveAndEndTheDay(kept, window_places(SignalWindows()));
        return;
    }
    ASSERT_TRUE(Start());
    const std::string before = file_bytes(kept.string());
    ASSERT_FALSE(before.empty());
    ExpectPlaces(2u, before, std::string("project_sets_tiled_back_next_day_") + row.name);
    EXPECT_EQ(EndAnsweringNo(), 0);
}

INSTANTIATE_TEST_SUITE_P(Journey, TiledPlaceNextDay,
                         ::testing::Values(TiledBack{"ProjectsWindowBesideAnImport", true, true},
                                           TiledBack{"ImportsWindow", true, false},
                                           TiledBack{"OlderRecordingsWindow", false, false}),
                         RowName());

// The project's window shown as a window of its own and moved by its title
// bar; then a table imported: its window opens at a place of its own, not
// over the project's window.
TEST_F(Journey, ImportOpensBesideTheProjectsWindow) {
    const std::string recording = MakeRecording(2);
    ASSERT_FALSE(recording.empty());
    QMdiSubWindow* projects = window_files::shown_window(SignalWindows(), recording);
    ASSERT_NE(projects, nullptr) << window_titles(SignalWindows());
    projects->showNormal();
    ASSERT_TRUE(wait_for([&] { return !projects->isMaximized(); }, 5000));
    const QRect before = projects->geometry();
    window_files::drag_title_bar(projects, QPoint(80, 60));
    ASSERT_TRUE(wait_for([&] { return projects->geometry() == before.translated(80, 60); }, 5000))
        << "the window did not follow its title bar";
    const std::vector<std::string> tables = window_files::import_tables(
        Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), korvex::ui::cmd::kImport); }, {"erste.csv"}, 80);
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; })) << window_titles(SignalWindows());
    QMdiSubWindow* imported = window_files::shown_window(SignalWindows(), tables.front());
    ASSERT_NE(imported, nullptr) << window_titles(SignalWindows());
    SaveScreen("project_sets_import_beside_the_projects_window");
    EXPECT_NE(imported->geometry(), projects->geometry()) << "the import lies exactly over the project's window";
    EXPECT_EQ(projects->geometry(), before.translated(80, 60)) << "the project's window moved";
    // The moved window changed its file; neither is kept.
    for (int question = 0; question < 2; ++question)
        modal.Then([](QWidget* asked) { answer(asked, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

// The project's window closed by its close button while the program runs,
// then a recording: at its stop the recording shows in a window titled with
// the set and its file, with its names and traces.
TEST_F(Journey, RecordingAfterTheProjectsWindowWasClosedShowsItsFile) {
    ASSERT_FALSE(MakeRecording(2).empty());
    ASSERT_EQ(SignalWindows().size(), 1u) << window_titles(SignalWindows());
    // Out of its maximised state, its own title bar shows its close button.
    ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
    window_files::click_title_button(SignalWindows().front(), QStyle::SC_TitleBarCloseButton);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().empty(); })) << window_titles(SignalWindows());
    const std::string file = MakeRecording(2);
    ASSERT_FALSE(file.empty());
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 1u; }, 10000)) << window_titles(SignalWindows());
    QMdiSubWindow* w = SignalWindows().front();
    SaveScreen("project_sets_recording_after_a_closed_window");
    EXPECT_TRUE(shows_file(w, file)) << window_titles(SignalWindows());
    EXPECT_TRUE(w->windowTitle().startsWith(QStringLiteral("Default Onlinefenster"))) << window_titles(SignalWindows());
    window_files::expect_own_names(w, file, "after the stop");
    EXPECT_FALSE(read_window(w).traces.empty()) << "no traces after the stop";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

// A table imported beside the project's recording: its window's search
// commands ask that window's own rows, so Suchen > Analogwert opens there.
TEST_F(Journey, SearchInAnImportsWindowBesideTheProjectsRecording) {
    ASSERT_FALSE(MakeRecording(2).empty());
    const std::vector<std::string> tables = window_files::import_tables(
        Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), korvex::ui::cmd::kImport); }, {"erste.csv"}, 80);
    QMdiSubWindow* imported = window_files::shown_window(SignalWindows(), tables[0]);
    ASSERT_NE(imported, nullptr);
    activate(imported);
    modal.Then([](QWidget*) { press_key(Qt::Key_Escape); });
    ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, korvex::ui::cmd::kSearchAnalog);
    EXPECT_TRUE(modal.Done()) << "the analogue search did not open in the import's window";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The project's day: started with it (its last recording shows in its
// window), a recording, the close answered "Ja". The project's window keeps
// its name, time base and shown flag in the project file and the next day;
// with the shown file closed before the recording too.
class AuditDay : public Journey, public ::testing::WithParamInterface<bool> {};

TEST_P(AuditDay, KeepsTheProjectsWindowAsItWas) {
    const bool close_first = GetParam();
    const fs::path project = kAuditFolder / "AuditA.PRJ";
    const fs::path before_file = Home() / "sets_before.txt";
    const auto open = [&](uint32_t id) { ClickMenu(QStringLiteral("Projekt"), id); };
    if (Day() == 1) {
        if (!copy_audit_project()) GTEST_SKIP() << "cannot write " << kAuditFolder;
        ASSERT_TRUE(Start({project.string()}));
        ASSERT_FALSE(SignalWindows().empty()) << "the project shows no window";
        const std::string titles = window_titles(SignalWindows());
        EXPECT_NE(titles.find("Default Onlinefenster"), std::string::npos) << titles;
        const std::string sets = page_sets(modal, open);
        ASSERT_TRUE(modal.Done());
        ASSERT_TRUE(write_file(before_file, sets));
        if (close_first) ClickMenu(QStringLiteral("Signaldatei"), kCloseSignalFile);
        ClickMenu(QStringLiteral("Erfassung"), kStartRecording);
        QElapsedTimer running;
        running.start();
        wait_for([&] { return running.elapsed() >= 2500; }, 3500);
        ClickMenu(QStringLiteral("Erfassung"), kStopRecording);
        SaveScreen(close_first ? "project_sets_audit_day_closed_first" : "project_sets_audit_day");
        EXPECT_EQ(page_sets(modal, open), sets) << "after the recording";
        modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
        ASSERT_EQ(Exit(), 0);
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }
    ASSERT_TRUE(Start());
    const std::string before = file_bytes(before_file.string());
    ASSERT_FALSE(before.empty());
    const std::string titles = window_titles(SignalWindows());
    SaveScreen(close_first ? "project_sets_audit_next_day_closed_first" : "project_sets_audit_next_day");
    EXPECT_NE(titles.find("Default Onlinefenster"), std::string::npos) << titles;
    EXPECT_EQ(titles.find("Default Onlineset"), std::string::npos) << titles;
    EXPECT_EQ(page_sets(modal, open), before) << "the next day";
    EXPECT_EQ(Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Journey, AuditDay, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "FileClosedFirst" : "FileShown");
                         });

// A recording of another project (its own drivers, trigger and set)
// opened beside the recordings of a project with a computed signal: its window is titled with its own
// set's name and the file's, and shows its bits as its set says, as the
// next start shows it too.
TEST_F(Journey, OtherProjectsRecordingShowsItsOwnSetBesideTheProject) {
    const fs::path other = Home() / "andere.sps";
    const auto expect_own_set = [&](const char* when) {
        QMdiSubWindow* w = window_files::shown_window(SignalWindows(), other.string());
        ASSERT_NE(w, nullptr) << when << ": " << window_titles(SignalWindows());
        const std::unique_ptr<korvex::core::ProjectConfigRecord> stored =
            window_files::stored_configuration(other.string());
        ASSERT_NE(stored, nullptr);
        const korvex::core::OnlineSet& set = stored->online_sets[0];
        EXPECT_EQ(w->windowTitle().toStdString(), std::string(set.name) + " [andere.sps]") << when;
        activate(w);
        bool bars = false, found = false;
        LookAtMenu(QStringLiteral("Ansicht"), [&](QMenu* popup) {
            for (QAction* a : popup->actions())
                if (a->data().toUInt() == korvex::ui::cmd::kBarDisplay) found = true, bars = a->isChecked();
        });
        EXPECT_TRUE(found) << "no Balkendarstellung";
        EXPECT_EQ(bars, set.bar_display != 0) << when << ": Balkendarstellung";
    };
    if (Day() == 1) {
        const auto [first, second] = MakeTwoRecordingsWithAFormula();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(first.empty() || second.empty());
        // The older recording from the recent list, as a person comes back to it.
        ClickMenu(QStringLiteral("Signaldatei"), korvex::ui::cmd::kFirstRecentSignalFile + 1);
        ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; })) << window_titles(SignalWindows());
        ASSERT_TRUE(fs::copy_file(kAuditData / "2026-12-15 23.42.10.sps", other));
        fs::permissions(other, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add);
        OpenSignalFile(other.string());
        ASSERT_EQ(SignalWindows().size(), 3u) << window_titles(SignalWindows());
        ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
        SaveScreen("project_sets_other_projects_recording");
        expect_own_set("opened");
        ClickMenu(QStringLiteral("Projekt"), kSaveProject);
        modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
        ASSERT_EQ(Exit(), 0);
        modal.Clear();
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }
    ASSERT_TRUE(Start());
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 3u; }, 10000)) << window_titles(SignalWindows());
    expect_own_set("the next day");
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

// How the file is written after one of its two windows was closed.
struct SavedAfterAClose {
    const char* name;
    bool by_close;  // the file closed and "Ja" answered, else "Signaldatei speichern"
    bool reopened;  // the file opened again and its second window's notes listed
    // Closed, a newer recording made, the file opened beside it, the
    // project saved: the next day the second window is there with its note.
    bool beside_newer_next_day = false;
};

// The notes of every set a file stores, each "set: note".
std::vector<std::string> stored_notes(const std::string& file) {
    std::vector<std::string> notes;
    if (const auto stored = window_files::stored_configuration(file))
        for (int set = 0; set < stored->online_set_count; ++set)
            for (const korvex::core::SignalMarker& m : stored->online_sets[size_t(set)].markers)
                notes.push_back(std::string(stored->online_sets[size_t(set)].name) + ": " + m.text);
    return notes;
}

// The window of online set `set` that shows `file` (any file when empty).
QMdiSubWindow* window_of_set(const std::vector<QMdiSubWindow*>& windows, const char* set, const std::string& file) {
    const QString name = QString::fromStdString(fs::path(file).filename().string());
    for (QMdiSubWindow* w : windows)
        if (w->windowTitle().startsWith(QString::fromUtf8(set)) && (file.empty() || w->windowTitle().contains(name)))
            return w;
    return nullptr;
}

// The first line of a text file a journey's first day left for the next.
std::string first_line(const fs::path& path) {
    std::string line;
    std::getline(std::ifstream(path), line);
    return line;
}

// Journeys of a demo project with "Onlinefenster 2" beside its first window.
class SecondSetJourney : public Journey {
protected:
    void MakeProjectWithASecondSet() {
        MakeDemoProject();
        ASSERT_FALSE(HasFatalFailure());
        add_second_set(modal);
        ClickMenu(QStringLiteral("Projekt"), kProjectSettings);
        ASSERT_TRUE(modal.Done()) << "no project settings";
    }
};

class MarkersOfAClosedWindow : public SecondSetJourney, public ::testing::WithParamInterface<SavedAfterAClose> {};

// A project with a second online window, recorded and tiled; a note placed
// in the second window through its context menu, that window closed by its
// close button (no question: the file stays open in the other one), the file
// written from the other window: the file holds the note in its second set,
// and opened again, the second window lists it.
TEST_P(MarkersOfAClosedWindow, AreInTheFileItsOtherWindowSaves) {
    const SavedAfterAClose& how = GetParam();
    const auto second_window = [this](const std::string& file) {
        return window_of_set(SignalWindows(), "Onlinefenster 2", file);
    };
    if (Day() == 2) {
        ASSERT_TRUE(Start());
        const std::string recording = first_line(Home() / "first_recording.txt");
        ASSERT_FALSE(recording.empty());
        QMdiSubWindow* second = nullptr;
        wait_for([&] { return (second = second_window(recording)) != nullptr; }, 10000);
        SaveScreen("project_sets_markers_of_a_closed_window_the_next_day");
        ASSERT_NE(second, nullptr) << "the next day: " << window_titles(SignalWindows());
        activate(second);
        EXPECT_EQ(ListedMarkers(), std::vector<std::string>{"Ventil auf"}) << "the next day";
        modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
        EXPECT_EQ(Exit(), 0);
        modal.Clear();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(MakeProjectWithASecondSet());
    const std::string file = MakeRecording(2);
    ASSERT_FALSE(file.empty());
    ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
    ASSERT_EQ(SignalWindows().size(), 2u) << window_titles(SignalWindows());
    QMdiSubWindow* second = second_window(file);
    ASSERT_NE(second, nullptr) << window_titles(SignalWindows());
    const WindowPicture p = read_window(second);
    ASSERT_GT(p.area_right - p.area_left, 100);
    PlaceMarker(second, QPoint((p.area_left + p.area_right) / 2, p.area_bottom / 2), QStringLiteral("Ventil auf"),
                MarkerRoad::kContextMenu);
    ASSERT_EQ(ListedMarkers(), std::vector<std::string>{"Ventil auf"}) << "no note in the second window";

    window_files::click_title_button(second, QStyle::SC_TitleBarCloseButton);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 1u; })) << window_titles(SignalWindows());
    activate(SignalWindows().front());
    if (how.by_close) {
        modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
        ClickMenu(QStringLiteral("Signaldatei"), kCloseSignalFile);
        EXPECT_TRUE(modal.Done()) << "the close did not ask about the file";
        modal.Clear();
    } else {
        ClickMenu(QStringLiteral("Signaldatei"), korvex::ui::cmd::kSaveSignalFile);
    }
    EXPECT_EQ(stored_notes(file), std::vector<std::string>{"Onlinefenster 2: Ventil auf"}) << "the file's notes";
    if (!how.reopened) {
        modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
        EXPECT_EQ(Exit(), 0);
        modal.Clear();
        return;
    }
    if (how.beside_newer_next_day) {
        ClickMenu(QStringLiteral("Signaldatei"), kCloseSignalFile);
        ASSERT_FALSE(MakeRecording(2).empty());
        OpenSignalFile(file);
    } else if (how.by_close) {
        OpenSignalFile(file);
    } else {
        Reopen(file);
    }
    ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
    SaveScreen(std::string("project_sets_markers_of_a_closed_window_") + how.name);
    second = second_window(file);
    ASSERT_NE(second, nullptr) << "opened again: " << window_titles(SignalWindows());
    EXPECT_TRUE(shows_file(second, file)) << window_titles(SignalWindows());
    activate(second);
    EXPECT_EQ(ListedMarkers(), std::vector<std::string>{"Ventil auf"}) << "opened again";
    if (how.beside_newer_next_day) {
        ClickMenu(QStringLiteral("Projekt"), kSaveProject);
        std::ofstream(Home() / "first_recording.txt") << file << "\n";
        modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
        ASSERT_EQ(Exit(), 0);
        modal.Clear();
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

INSTANTIATE_TEST_SUITE_P(Journey, MarkersOfAClosedWindow,
                         ::testing::Values(SavedAfterAClose{"Saved", false, false},
                                           SavedAfterAClose{"ClosedWithJa", true, false},
                                           SavedAfterAClose{"SavedAndReopened", false, true},
                                           SavedAfterAClose{"ReopenedBesideANewerRecordingNextDay", false, true, true}),
                         RowName());

// A project with two online windows and two recordings; the older opened
// beside the newer, a note placed in its second window and the file saved;
// that window compared with the newer recording's first window (chosen in
// "Fenster auswählen"), then the project saved: the older file keeps its
// note and its sets' names.
TEST_F(SecondSetJourney, ProjectSavedDuringACompareKeepsTheComparedFilesNotes) {
    const fs::path recorded = Home() / "newer.txt";
    const auto window_named = [this](const char* set, const std::string& file) {
        return window_of_set(SignalWindows(), set, file);
    };
    if (Day() == 2) {
        // The project's windows, which compare had closed, show its recording.
        const std::string newer = first_line(recorded);
        ASSERT_TRUE(Start());
        EXPECT_TRUE(wait_for([&] {
            return window_named("Default Onlinefenster", newer) && window_named("Onlinefenster 2", newer);
        }, 10000)) << "the next day: " << window_titles(SignalWindows());
        SaveScreen("project_sets_saved_during_a_compare_the_next_day");
        modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
        EXPECT_EQ(Exit(), 0);
        modal.Clear();
        return;
    }
    ASSERT_NO_FATAL_FAILURE(MakeProjectWithASecondSet());
    const std::string older = MakeRecording(2);
    const std::string newer = MakeRecording(2);
    ASSERT_FALSE(older.empty() || newer.empty());
    OpenSignalFile(older);
    ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
    QMdiSubWindow* second = nullptr;
    ASSERT_TRUE(wait_for([&] { return (second = window_named("Onlinefenster 2", older)) != nullptr; }))
        << window_titles(SignalWindows());
    const WindowPicture p = read_window(second);
    PlaceMarker(second, QPoint((p.area_left + p.area_right) / 2, p.area_bottom / 2), QStringLiteral("Ventil auf"),
                MarkerRoad::kContextMenu);
    activate(second);
    ClickMenu(QStringLiteral("Signaldatei"), korvex::ui::cmd::kSaveSignalFile);
    const std::vector<std::string> noted = stored_notes(older);
    ASSERT_EQ(noted, std::vector<std::string>{"Onlinefenster 2: Ventil auf"}) << "the note is not in the file";
    std::vector<std::string> names;
    if (const auto stored = window_files::stored_configuration(older))
        for (int set = 0; set < stored->online_set_count; ++set) names.push_back(stored->online_sets[size_t(set)].name);

    activate(second);
    const QString partner = QStringLiteral("Default Onlinefenster [") +
                            QString::fromStdString(fs::path(newer).filename().string());
    modal.Then([&](QWidget* dialog) {
        auto* list = qobject_cast<QListWidget*>(control(dialog, 1041));
        ASSERT_NE(list, nullptr) << "no window list";
        int row = -1;
        for (int i = 0; i < list->count(); ++i)
            if (list->item(i)->text().startsWith(partner)) row = i;
        ASSERT_GE(row, 0) << "no entry " << partner.toStdString();
        click_at(list->viewport(), list->visualItemRect(list->item(row)).center());
        click(button_by_id(dialog, 1));
    });
    ClickMenu(QStringLiteral("Signaldatei"), window_files::kCompareFiles);
    ASSERT_TRUE(modal.Done()) << "the window chooser did not show";
    SaveScreen("project_sets_saved_during_a_compare");
    ClickMenu(QStringLiteral("Projekt"), kSaveProject);
    EXPECT_EQ(stored_notes(older), noted) << "the compared file's notes";
    std::vector<std::string> names_after;
    if (const auto stored = window_files::stored_configuration(older))
        for (int set = 0; set < stored->online_set_count; ++set)
            names_after.push_back(stored->online_sets[size_t(set)].name);
    EXPECT_EQ(names_after, names) << "the compared file's sets";
    std::ofstream(recorded) << newer << "\n";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    ASSERT_EQ(Exit(), 0);
    modal.Clear();
    EXPECT_TRUE(NextDay()) << "the next day failed";
}

// What is shown beside the project's recording when the cursors are set.
struct CursorsBeside {
    const char* name;
    enum What { kSecondSet, kOlderRecording, kImport } what;
};

class CursorsNextDay : public Journey, public ::testing::WithParamInterface<CursorsBeside> {};

// The project's recording and what is shown beside it (the project's second
// online window, an older recording, an imported table), tiled, a click in
// each window setting its cursor, "Ja" to saving at the end. The next day
// (ended with "Ja" again, nothing clicked), the day after and once more
// after the project is opened from the recent list, every window shows the
// cursor it had.
TEST_P(CursorsNextDay, EachWindowShowsItsOwn) {
    constexpr int kCursorField = 1050;
    const CursorsBeside& beside = GetParam();
    const fs::path kept = Home() / "cursors.txt";
    // Each window's title, what its cursor field reads and the time its
    // cursor line stands at, sorted by title.
    const auto cursors = [this] {
        std::vector<std::string> lines;
        for (QMdiSubWindow* w : SignalWindows()) {
            auto* field = qobject_cast<QLineEdit*>(control(w, kCursorField));
            lines.push_back(w->windowTitle().toStdString() + ": " +
                            (field ? field->text().toStdString() : std::string("<no cursor field>")) + " at " +
                            std::to_string(window_files::online_window(w)->m_cursor_time));
        }
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        return text;
    };
    const auto answer_all = [this](int button) {
        for (int i = 0; i < 4; ++i) modal.Then([button](QWidget* question) { answer(question, button); });
    };
    if (Day() == 1) {
        switch (beside.what) {
            case CursorsBeside::kSecondSet:
                MakeDemoProject();
                ASSERT_FALSE(HasFatalFailure());
                add_second_set(modal);
                ClickMenu(QStringLiteral("Projekt"), kProjectSettings);
                ASSERT_TRUE(modal.Done()) << "no project settings";
                ASSERT_FALSE(MakeRecording(4).empty());
                break;
            case CursorsBeside::kOlderRecording: {
                const auto [first, second] = MakeTwoRecordings(3);
                ASSERT_FALSE(first.empty() || second.empty());
                OpenSignalFile(first);
                break;
            }
            case CursorsBeside::kImport:
                ASSERT_FALSE(MakeRecording(3).empty());
                window_files::import_tables(
                    Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), korvex::ui::cmd::kImport); },
                    {"erste.csv"}, 300);
                break;
        }
        ASSERT_EQ(SignalWindows().size(), 2u) << window_titles(SignalWindows());
        ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
        // The last window first, each at its own column, away from where a
        // cursor stands unclicked.
        const std::vector<QMdiSubWindow*> windows = SignalWindows();
        for (size_t i = windows.size(); i-- > 0;) {
            QMdiSubWindow* w = windows[i];
            const WindowPicture p = read_window(w);
            ASSERT_GT(p.area_right - p.area_left, 100) << w->windowTitle().toStdString();
            auto* field = qobject_cast<QLineEdit*>(control(w, kCursorField));
            ASSERT_NE(field, nullptr);
            const QString before = field->text();
            const int x = p.area_left + (p.area_right - p.area_left) * int(i + 1) / int(windows.size() + 2);
            click_in_window(w, QPoint(x, p.area_bottom / 2));
            EXPECT_TRUE(wait_for([&] { return field->text() != before; }, 5000))
                << "the click set no cursor in " << w->windowTitle().toStdString();
        }
        SaveScreen(std::string("project_sets_cursors_set_") + beside.name);
        ASSERT_TRUE(write_file(kept, cursors()));
        answer_all(QMessageBox::Yes);
        ASSERT_EQ(Exit(), 0);
        modal.Clear();
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }
    ASSERT_TRUE(Start());
    const std::string before = file_bytes(kept.string());
    ASSERT_FALSE(before.empty());
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; }, 10000)) << window_titles(SignalWindows());
    SaveScreen(std::string(Day() == 2 ? "project_sets_cursors_next_day_" : "project_sets_cursors_day_after_") +
               beside.name);
    EXPECT_EQ(cursors(), before) << (Day() == 2 ? "the next day" : "the day after, nothing clicked");
    if (Day() == 2) {
        answer_all(QMessageBox::Yes);
        ASSERT_EQ(Exit(), 0);
        modal.Clear();
        EXPECT_TRUE(NextDay()) << "the day after failed";
        return;
    }
    answer_all(QMessageBox::No);
    ClickMenu(QStringLiteral("Projekt"), korvex::ui::cmd::kFirstRecentProject);
    modal.Clear();
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; }, 10000)) << window_titles(SignalWindows());
    SaveScreen(std::string("project_sets_cursors_opened_again_") + beside.name);
    EXPECT_EQ(cursors(), before) << "opened again from the recent list";
    answer_all(QMessageBox::No);
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

INSTANTIATE_TEST_SUITE_P(Journey, CursorsNextDay,
                         ::testing::Values(CursorsBeside{"SecondSet", CursorsBeside::kSecondSet},
                                           CursorsBeside{"OlderRecording", CursorsBeside::kOlderRecording},
                                           CursorsBeside{"Import", CursorsBeside::kImport}),
                         RowName());

}  // namespace project_sets
}  // namespace journey
