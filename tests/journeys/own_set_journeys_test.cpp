// Journeys of windows that show different files of one project: each
// window names, draws and edits its own set, whatever else is loaded
// meanwhile (another file, a settings dialog, a file's close).
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTreeWidget>
#include <string>
#include <vector>

#include "journey.h"
#include "ui/commands/command_ids.h"
#include "window_files.h"

namespace journey {
namespace own_set {
namespace {

using korvex::ui::cmd::kFirstRecentSignalFile;
using korvex::ui::cmd::kSignalSelection;
using window_files::set_time_base;
using window_files::time_base;

// Online-set page: the set list, time per pixel and its unit.
constexpr int kSetList = 1000, kTimeValue = 1106, kTimeUnit = 1108;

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

}  // namespace own_set
}  // namespace journey
