// Journeys of windows that show different files of one project: each
// window names, draws and edits its own set, whatever else is loaded
// meanwhile (another file, a settings dialog, a file's close).
#include <QAbstractItemView>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/config/project_config.h"
#include "core/services.h"
#include "core/signal_files/signal_file_reader.h"
#include "journey.h"
#include "recorded_values.h"
#include "signal_window/window/online_wnd.h"
#include "ui/commands/command_ids.h"
#include "window_files.h"
#include "window_readouts.h"

namespace journey {
namespace own_set {
namespace {

namespace kc = korvex::core;
using korvex::ui::cmd::kFirstRecentSignalFile;
using korvex::ui::cmd::kSignalSelection;
using window_files::click_title_button;
using window_files::online_window;
using window_files::set_time_base;
using window_files::time_base;

constexpr uint32_t kCloseSignalFile = 32806, kProjectSettings = 32787;
// Online-set page: the set list, time per pixel and its unit, the
// available signals and ">".
constexpr int kSetList = 1000, kTimeValue = 1106, kTimeUnit = 1108, kAvailable = 1266, kAddSelected = 1073;

QString field(QWidget* window, int id) {
    auto* edit = qobject_cast<QLineEdit*>(control(window, id));
    return edit ? edit->text() : QStringLiteral("<no field %1>").arg(id);
}

// What the online-set page shows of its current set: name, time base.
struct PageSet {
    std::string name, time;
};
PageSet page_set(QWidget* sheet) {
    PageSet p;
    auto* sets = qobject_cast<QTreeWidget*>(control(sheet, kSetList));
    if (sets && sets->currentItem()) p.name = sets->currentItem()->text(0).toStdString();
    p.time = (field(sheet, kTimeValue) + QLatin1Char(' ') + field(sheet, kTimeUnit)).toStdString();
    return p;
}

const char* const kProjectSet = "Default Onlinefenster";

// What a person checks of a window beside others: its time base as set,
// an axis over its file, and after a click into its traces the file's
// values at the cursor beside its own names, each beside its trace.
void expect_own_view(QMdiSubWindow* window, const std::string& file, const std::string& base, const char* when) {
    ASSERT_NE(window, nullptr) << when << ": no window shows " << file;
    EXPECT_EQ(window_files::time_base(window), base) << when << ": the time base of " << file;
    kc::SignalFileReader reader;
    ASSERT_EQ(reader.open(file), kc::SfResult::kOk) << file;
    const int64_t start = reader.directory().start_time, end = reader.directory().end_time;
    activate(window);
    const int set = online_window(window)->m_window_index;
    const WindowPicture p = read_window(window);
    const int64_t left = kc::signal_window_services().FormatTime(set, p.area_left, nullptr);
    const int64_t right = kc::signal_window_services().FormatTime(set, p.area_right - 1, nullptr);
    EXPECT_TRUE(left <= end && right >= start) << when << ": the axis runs from " << left << " to " << right
                                               << ", the file from " << start << " to " << end;
    click_in_window(window, QPoint((p.area_left + p.area_right) / 2, p.area_bottom / 2));
    const auto stored = stored_values(file, *kc::g_project_config->live());
    const std::vector<std::string> faults = settled_faults(window, stored);
    EXPECT_TRUE(faults.empty()) << when << ":" << listed(faults);
    window_files::expect_own_names(window, file, when);
}

// Answers the sheet that shows next by pressing button `id`.
void press_on_sheet(ModalAnswers& modal, int id) {
    modal.Then([id](QWidget* sheet) { click(button_by_id(sheet, id)); });
}

}  // namespace

// Two recordings of the demo project; the second shows after the stop, the
// first is opened from the recent list beside it. In the first's window
// Signalauswahl shows that window's set and time base, and a time base
// typed there reaches that window and no other.
TEST_F(Journey, SignalSelectionInASecondRecordingsWindowEditsItsOwnSet) {
    const auto [first, second] = MakeTwoRecordings(2);
    ASSERT_FALSE(first.empty() || second.empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* b = SignalWindows().front();
    set_time_base(b, "7", "ms");
    ASSERT_EQ(time_base(b), "7 ms");
    // The newest entry is the second recording, the one after it the first.
    ClickMenu(QStringLiteral("Signaldatei"), kFirstRecentSignalFile + 1);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2; })) << "the first recording is not shown";
    QMdiSubWindow* a = window_files::shown_window(SignalWindows(), first);
    ASSERT_NE(a, nullptr) << "no window names the first recording";
    ASSERT_NE(a, b);
    set_time_base(a, "3", "ms");
    ASSERT_EQ(time_base(a), "3 ms");
    EXPECT_TRUE(a->windowTitle().startsWith(QString::fromUtf8(kProjectSet)))
        << "the window's title: " << a->windowTitle().toStdString();

    activate(a);
    PageSet shown;
    modal.Then([&](QWidget* sheet) {
        shown = page_set(sheet);
        SaveScreen("journey_own_set_selection_of_second_file");
        type_into(control(sheet, kTimeValue), QStringLiteral("50"));
        press_key(Qt::Key_Tab);
        click(button_by_id(sheet, 1));
    });
    ClickMenu(QStringLiteral("Signaldatei"), kSignalSelection);
    ASSERT_TRUE(modal.Done()) << "Signalauswahl did not show";
    EXPECT_EQ(shown.name, kProjectSet) << "the page names another set than the window's";
    EXPECT_EQ(shown.time, "3 ms") << "the page shows another time base than the window's";
    EXPECT_TRUE(wait_for([&] { return time_base(a) == "50 ms"; }, 5000))
        << "the time base typed did not reach the window: " << time_base(a);
    EXPECT_EQ(time_base(b), "7 ms") << "the other file's window took the change";
    SaveScreen("journey_own_set_selection_changed");
    EXPECT_TRUE(window_files::shown_window(SignalWindows(), first) == a);
    EXPECT_TRUE(a->windowTitle().startsWith(QString::fromUtf8(kProjectSet)))
        << "the window's title: " << a->windowTitle().toStdString();
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

// How the changed file is closed beside the project's window.
struct ChangedFileClose {
    const char* name;
    bool save;        // "Ja" to the question, else "Nein"
    bool third_file;  // a copy of the changed file shown in a third window
    bool title_button = false;  // closed by its window's close button, else "Signaldatei schließen"
};

class ChangedFileClosed : public Journey, public ::testing::WithParamInterface<ChangedFileClose> {};

// The project's two recordings, saved; the next day the project's window
// shows the second at 10 ms, the first is opened beside it at 43 ms (and a
// copy of it at 27 ms), a signal added to its set in Signalauswahl, and the
// file closed, its change saved or not: every window left keeps its time
// base, its names and its axis over its file, its traces drawn.
TEST_P(ChangedFileClosed, LeavesTheOtherWindowsTheirView) {
    if (Day() == 1) {
        TwoRecordingsThenNextDay(2);
        return;
    }
    std::vector<std::string> recorded;
    for (const auto& e : std::filesystem::directory_iterator(ProjectFolder()))
        if (named_with_extension(e.path(), "sps")) recorded.push_back(e.path().string());
    std::sort(recorded.begin(), recorded.end());
    ASSERT_EQ(recorded.size(), 2u);
    const std::string& first = recorded[0];
    const std::string& second = recorded[1];
    ASSERT_TRUE(Start());
    ASSERT_TRUE(wait_for([&] { return window_files::shown_window(SignalWindows(), second) != nullptr; }))
        << "the project's window does not show its last recording";
    QMdiSubWindow* project = window_files::shown_window(SignalWindows(), second);
    set_time_base(project, "10", "ms");
    expect_own_view(project, second, "10 ms", "before the other file opens");
    size_t windows = 1;
    std::string copy;
    if (GetParam().third_file) {
        copy = (ProjectFolder() / "kopie.sps").string();
        std::filesystem::copy_file(first, copy);
        OpenSignalFile(copy);
        ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == ++windows; })) << "the copy is not shown";
        set_time_base(window_files::shown_window(SignalWindows(), copy), "27", "ms");
    }
    OpenSignalFile(first);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == windows + 1; })) << "the first recording is not shown";
    QMdiSubWindow* other = window_files::shown_window(SignalWindows(), first);
    ASSERT_NE(other, nullptr);
    set_time_base(other, "43", "ms");
    const size_t stored_before = window_files::file_names(first).size();
    SaveScreen(std::string("journey_own_set_changed_file_opened_") + GetParam().name);
    activate(other);
    modal.Then([](QWidget* sheet) {
        auto* available = qobject_cast<QAbstractItemView*>(control(sheet, kAvailable));
        ASSERT_NE(available, nullptr);
        ASSERT_GT(available->model()->rowCount(), 0) << "no signal left to add";
        click_at(available->viewport(), available->visualRect(available->model()->index(0, 0)).center());
        click(control(sheet, kAddSelected));
        click(button_by_id(sheet, 1));
    });
    ClickMenu(QStringLiteral("Signaldatei"), kSignalSelection);
    ASSERT_TRUE(modal.Done()) << "Signalauswahl did not show";
    SaveScreen(std::string("journey_own_set_changed_file_selection_ok_") + GetParam().name);
    activate(other);
    const bool save = GetParam().save;
    modal.Then([save](QWidget* q) { answer(q, save ? QMessageBox::Yes : QMessageBox::No); });
    if (GetParam().title_button) {
        // Maximised windows have no title bar of their own.
        ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
        click_title_button(other, QStyle::SC_TitleBarCloseButton);
    } else {
        ClickMenu(QStringLiteral("Signaldatei"), kCloseSignalFile);
    }
    ASSERT_TRUE(modal.Done()) << "the close did not ask about the changed file";
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == windows; })) << "the closed file's window stays";
    SaveScreen(std::string("journey_own_set_changed_file_closed_") + GetParam().name);
    EXPECT_EQ(window_files::file_names(first).size(), stored_before + (save ? 1 : 0))
        << "the closed file's set after the answer " << (save ? "Ja" : "Nein");
    expect_own_view(project, second, "10 ms", "the project's window after the other file's close");
    if (!copy.empty())
        expect_own_view(window_files::shown_window(SignalWindows(), copy), copy, "27 ms",
                        "the copy's window after the other file's close");
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

const ChangedFileClose kChangedFileCloses[] = {
    {"Unsaved", false, false},
    {"Saved", true, false},
    {"UnsavedBesideACopy", false, true},
    {"SavedBesideACopy", true, true},
    {"UnsavedByTheCloseButton", false, false, true},
};

INSTANTIATE_TEST_SUITE_P(Journey, ChangedFileClosed, ::testing::ValuesIn(kChangedFileCloses),
                         [](const ::testing::TestParamInfo<ChangedFileClose>& info) {
                             return std::string(info.param.name);
                         });

// Two windows of the project's set over its two recordings, each with a
// time base of its own; a dialog and then an arrangement of the windows.
struct DialogThenArrange {
    const char* name;
    const char* menu;
    uint32_t dialog;
    int button;
    bool maximise;  // else Fenster > Nebeneinander
};

class OwnViewThroughDialogs : public Journey, public ::testing::WithParamInterface<DialogThenArrange> {};

// Each window keeps its own time base and shows its own file at its
// cursor through the dialog and the arrangement after it.
TEST_P(OwnViewThroughDialogs, EachWindowKeepsItsTimeBaseAndFile) {
    const auto [first, second] = MakeTwoRecordings(2);
    ASSERT_FALSE(first.empty() || second.empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* project = SignalWindows().front();
    OpenSignalFile(first);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2; })) << "the first recording is not shown";
    QMdiSubWindow* other = window_files::shown_window(SignalWindows(), first);
    ASSERT_NE(other, nullptr);
    ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
    set_time_base(other, "7", "ms");
    set_time_base(project, "20", "ms");
    const WindowPicture p = read_window(project);
    click_in_window(project, QPoint((p.area_left + p.area_right) / 2, p.area_bottom / 2));
    set_time_base(project, "1", "ms");
    press_on_sheet(modal, GetParam().button);
    ClickMenu(QString::fromUtf8(GetParam().menu), GetParam().dialog);
    ASSERT_TRUE(modal.Done()) << "the dialog did not show";
    if (GetParam().maximise)
        click_title_button(project, QStyle::SC_TitleBarMaxButton);
    else
        ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
    SaveScreen(std::string("journey_own_view_") + GetParam().name);
    expect_own_view(project, second, "1 ms", "the project's window");
    if (GetParam().maximise) ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
    expect_own_view(other, first, "7 ms", "the other file's window");
    modal.Then([](QWidget* q) { answer(q, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

const DialogThenArrange kDialogsThenArrange[] = {
    {"SettingsOkThenTile", "Projekt", kProjectSettings, 1, false},
    {"SettingsOkThenMaximise", "Projekt", kProjectSettings, 1, true},
    {"SettingsCancelThenTile", "Projekt", kProjectSettings, 2, false},
    {"SettingsCancelThenMaximise", "Projekt", kProjectSettings, 2, true},
    {"OptionsOkThenTile", "Optionen", window_files::kOptionsSheet, 1, false},
    {"OptionsOkThenMaximise", "Optionen", window_files::kOptionsSheet, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Journey, OwnViewThroughDialogs, ::testing::ValuesIn(kDialogsThenArrange),
                         [](const ::testing::TestParamInfo<DialogThenArrange>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace own_set
}  // namespace journey
