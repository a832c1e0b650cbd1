// Journeys of the signal window over real recordings: the time-axis bar's
// fields and the keys in the traces, and compare mode.
#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <cstdlib>
#include <filesystem>

#include "journey.h"

namespace journey {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCloseSignalFile = 32806, kCompare = 32862;

QMdiSubWindow* window_of(const std::vector<QMdiSubWindow*>& windows, const std::string& file) {
    const QString name = QString::fromStdString(fs::path(file).filename().string());
    for (QMdiSubWindow* w : windows)
        if (w->windowTitle().contains(name)) return w;
    return nullptr;
}

// A recording opened from the menu; a click into the cursor-time field,
// then a click into the traces, Right and Shift+Right: the cursor walks
// on and the program lives.
TEST_F(Journey, CursorFieldAndArrowKeysInARecordedFile) {
    const std::string file = MakeRecording(2);
    ASSERT_FALSE(file.empty());
    ClickMenu(QStringLiteral("Signaldatei"), kCloseSignalFile);
    ASSERT_TRUE(SignalWindows().empty());
    OpenSignalFile(file);
    ASSERT_TRUE(wait_for([&] { return window_of(SignalWindows(), file) != nullptr; })) << "the file is not shown";
    QMdiSubWindow* window = window_of(SignalWindows(), file);
    auto* cursor_time = qobject_cast<QLineEdit*>(control(window, 1050));
    ASSERT_NE(cursor_time, nullptr);
    SaveScreen("journey_cursor_keys_opened");

    click(cursor_time);
    const WindowPicture picture = read_window(window);
    ASSERT_GT(picture.area_right - picture.area_left, 100);
    // Into the traces, a third of the way along, where the cursor goes.
    click_at(window->widget(), QPoint(picture.area_left + (picture.area_right - picture.area_left) / 3,
                                      picture.area_bottom / 2));
    const QString clicked = cursor_time->text();
    press_key(Qt::Key_Right);
    const QString right = cursor_time->text();
    EXPECT_GT(right, clicked) << "Right did not move the cursor on";
    press_key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_GT(cursor_time->text(), right) << "Shift+Right did not move the cursor on";
    SaveScreen("journey_cursor_keys");

    ASSERT_EQ(SignalWindows().size(), 1u);
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });  // the project lists its recordings
    EXPECT_EQ(Exit(), 0);
}

// A recording just stopped: the window shows the recorded file with each
// signal's value at the cursor beside its name, and the rows' scales.
TEST_F(Journey, StoppedRecordingShowsEachValueBesideItsName) {
    const std::string file = MakeRecording(2);
    ASSERT_FALSE(file.empty());
    const std::vector<QMdiSubWindow*> windows = SignalWindows();
    ASSERT_EQ(windows.size(), 1u);
    const WindowPicture picture = read_window(windows.front());
    SaveScreen("journey_stopped_values");
    ASSERT_EQ(picture.names.size(), 8u) << "names at y " << ::testing::PrintToString(picture.names);
    ASSERT_EQ(picture.values.size(), 8u) << "values at y " << ::testing::PrintToString(picture.values);
    for (size_t i = 0; i < picture.names.size(); ++i)
        EXPECT_LE(std::abs(picture.values[i].first - picture.names[i].first), 2) << "value " << i;

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// Two recordings of one project, the newer shown and the older opened, are
// compared: the window draws the front file's traces and the other as a
// grey overlay. Compare again switches it off without a word, and each
// file is shown in a window of its own.
TEST_F(Journey, CompareTwoRecordingsAndSwitchCompareOff) {
    const std::string older = MakeRecording(2);
    const std::string newer = MakeRecording(2);
    ASSERT_FALSE(older.empty() || newer.empty());
    OpenSignalFile(older);
    ASSERT_TRUE(wait_for([&] { return window_of(SignalWindows(), older) != nullptr; })) << "the older is not shown";
    ASSERT_NE(window_of(SignalWindows(), newer), nullptr);

    ClickMenu(QStringLiteral("Signaldatei"), kCompare);
    const std::vector<QMdiSubWindow*> comparing = SignalWindows();
    ASSERT_EQ(comparing.size(), 1u);
    const WindowPicture picture = read_window(comparing.front());
    SaveScreen("journey_compare");
    EXPECT_EQ(picture.traces.size(), 8u) << "the front file's traces";
    EXPECT_GT(picture.overlay_pixels, 500) << "the other file's grey overlay";

    // A message here would be a fault; it is answered so the journey goes on.
    std::string said;
    modal.Then([&](QWidget* box) {
        if (auto* m = qobject_cast<QMessageBox*>(box)) said = m->text().toStdString();
        press_key(Qt::Key_Escape);
    });
    ClickMenu(QStringLiteral("Signaldatei"), kCompare);
    if (modal.Left()) modal.Clear();
    EXPECT_EQ(said, "");
    const std::vector<QMdiSubWindow*> after = SignalWindows();
    EXPECT_NE(window_of(after, older), nullptr) << "the older is in no window";
    EXPECT_NE(window_of(after, newer), nullptr) << "the newer is in no window";
    SaveScreen("journey_compare_off");

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey
