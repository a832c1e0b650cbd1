// Journeys of the signal window over real recordings: the time-axis bar's
// fields and the keys in the traces, and compare mode.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QGuiApplication>
#include <QScrollBar>
#include <QTest>
#include <cstdlib>
#include <map>
#include <filesystem>

#include "journey.h"
#include "signal_window/panes/value_pane.h"
#include "window_files.h"
#include "signal_window/window/graphic.h"

namespace journey {
namespace {

namespace fs = std::filesystem;

constexpr uint32_t kCloseSignalFile = 32806, kCompare = 32862, kStartRecording = 32826, kStopRecording = 32805,
                   kGraphic = 32833, kText = 32834, kExport = 32786,
                   kProjectSettings = 32787, kOptions = 32847;

QMdiSubWindow* window_of(const std::vector<QMdiSubWindow*>& windows, const std::string& file) {
    const QString name = QString::fromStdString(fs::path(file).filename().string());
    for (QMdiSubWindow* w : windows)
        if (w->windowTitle().contains(name)) return w;
    return nullptr;
}

void drag_content(QMdiSubWindow* window, QPoint from, QPoint to) {
    const auto [target, point] = content_at(window, from);
    drag(target, point, target, target->mapFrom(window->widget(), to));
}

// Ctrl+Y in the traces makes a bar at the cursor, a third of the way along
// the area; a drag to its middle lays it out. Where it was dragged from and to.
std::pair<QPoint, QPoint> make_bar(QMdiSubWindow* window, const WindowPicture& shown) {
    const int width = shown.area_right - shown.area_left;
    const QPoint from(shown.area_left + width / 3, shown.area_bottom / 2);
    const QPoint to(shown.area_left + width / 2, shown.area_bottom / 2);
    click_in_window(window, from);
    press_key(Qt::Key_Y, Qt::ControlModifier);
    drag_content(window, from, to);
    return {from, to};
}

// Dark in every channel: text and traces, not the green cursor.
bool dark(QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}) < 110; }
// The cursor's green line.
bool cursor_green(QRgb p) { return qGreen(p) > 100 && qRed(p) < 80 && qBlue(p) < 80; }

QScrollBar* scroll_bar(QMdiSubWindow* window, const char* name) {
    return window->findChild<QScrollBar*>(QString::fromLatin1(name));
}

// The value fields of the text display: white boxes under a black line
// (their sunken border); per field, whether a value (not a dash) shows in it.
struct TextField {
    int left = 0, right = 0, top = 0, bottom = 0;
    bool value = false;
};
std::vector<TextField> text_fields(const QImage& im) {
    std::vector<TextField> fields;
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    for (int y = 0; y + 1 < im.height(); ++y) {
        int best = 0, best_left = 0;
        for (int x = 0, start = -1; x <= im.width(); ++x) {
            if (x < im.width() && im.pixel(x, y) == black) {
                if (start < 0) start = x;
            } else if (start >= 0) {
                if (x - start > best) best = x - start, best_left = start;
                start = -1;
            }
        }
        if (best < im.width() / 4 || im.pixel(best_left + 2, y + 1) != white) continue;
        TextField f{best_left + 1, best_left + best - 2, y + 1, y + 1};
        while (f.bottom + 1 < im.height() && im.pixel(f.left + 1, f.bottom + 1) == white) ++f.bottom;
        int ink_top = -1, ink_bottom = -1;
        for (int fy = f.top; fy <= f.bottom; ++fy)
            for (int x = f.left + 1; x < f.right; ++x)
                if (dark(im.pixel(x, fy))) {
                    if (ink_top < 0) ink_top = fy;
                    ink_bottom = fy;
                    break;
                }
        // A dash is a thin stroke; digits take a good part of the field's height.
        f.value = ink_top >= 0 && (ink_bottom - ink_top + 1) * 3 > f.bottom - f.top + 1;
        fields.push_back(f);
        y = f.bottom;
    }
    return fields;
}

int values_shown(const std::vector<TextField>& fields) {
    int n = 0;
    for (const TextField& f : fields) n += f.value;
    return n;
}

// Each value at the height of its name, read top to bottom.
void expect_values_beside_their_names(const WindowPicture& p, const char* when) {
    ASSERT_EQ(p.values.size(), p.names.size()) << when << ": values at y " << ::testing::PrintToString(p.values)
                                               << ", names at y " << ::testing::PrintToString(p.names);
    for (size_t i = 0; i < p.values.size(); ++i)
        EXPECT_LE(std::abs(p.values[i].first - p.names[i].first), 2) << when << ": value " << i;
    // The pane is one face colour behind its values, no white strips between them.
    int white = 0;
    for (int y = 0; y < p.area_bottom; ++y)
        for (int x = p.area_right + 3; x < p.image.width(); ++x) white += p.image.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_EQ(white, 0) << when << ": white in the value pane";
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
    click_in_window(window, QPoint(picture.area_left + (picture.area_right - picture.area_left) / 3,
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
    // The cursor into the middle of the file: at its first column a driver
    // that had not yet sampled has no value to show.
    const WindowPicture fitted = read_window(windows.front());
    click_in_window(windows.front(), QPoint((fitted.area_left + fitted.area_right) / 2, fitted.area_bottom / 2));
    const WindowPicture picture = read_window(windows.front());
    SaveScreen("journey_stopped_values");
    ASSERT_EQ(picture.names.size(), 8u) << "names at y " << ::testing::PrintToString(picture.names);
    expect_values_beside_their_names(picture, "stopped");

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
    SaveScreen("signal_window_compare_recordings");
    EXPECT_EQ(picture.traces.size(), 8u) << "the front file's traces";
    EXPECT_GT(picture.overlay_pixels, 500) << "the other file's grey overlay";
    // The offset field has its caption above it.
    auto* offset_caption = qobject_cast<QLabel*>(control(comparing.front(), 1190));
    ASSERT_NE(offset_caption, nullptr) << "no caption above the offset";
    EXPECT_TRUE(offset_caption->isVisible());
    EXPECT_EQ(offset_caption->text(), QStringLiteral("Offset:"));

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

// Two recordings compared in one window (and compare switched off again),
// then F5: the project's window shows the live recording, and after F6 the
// new file.
class RecordingAfterACompare : public Journey, public ::testing::WithParamInterface<bool> {};

TEST_P(RecordingAfterACompare, ShowsItsWindow) {
    const bool switched_off = GetParam();
    const std::string older = MakeRecording(2);
    const std::string newer = MakeRecording(2);
    ASSERT_FALSE(older.empty() || newer.empty());
    OpenSignalFile(older);
    ASSERT_TRUE(wait_for([&] { return window_of(SignalWindows(), older) != nullptr; })) << "the older is not shown";
    ClickMenu(QStringLiteral("Signaldatei"), kCompare);
    ASSERT_EQ(SignalWindows().size(), 1u) << "no compare";
    if (switched_off) {
        ClickMenu(QStringLiteral("Signaldatei"), kCompare);
        ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; })) << "compare did not end";
    }

    activate(Frame());
    press_key(Qt::Key_F5);
    ASSERT_TRUE(wait_for(recording_runs)) << "F5 started no recording";
    wait_for([] { return false; }, 1500);
    SaveScreen(std::string("journey_recording_after_a_compare") + (switched_off ? "_off" : ""));
    EXPECT_FALSE(SignalWindows().empty()) << "no window shows the live recording";
    press_key(Qt::Key_F6);
    ASSERT_TRUE(wait_for([] { return !recording_runs(); })) << "F6 did not stop the recording";
    std::string made;
    for (const auto& e : fs::directory_iterator(fs::path(newer).parent_path()))
        if (e.path().extension() == ".sps" && e.path() != older && e.path() != newer) made = e.path().string();
    ASSERT_FALSE(made.empty()) << "the recording made no file";
    EXPECT_TRUE(wait_for([&] { return window_of(SignalWindows(), made) != nullptr; }))
        << "the new recording is in no window";
    SaveScreen(std::string("journey_recording_after_a_compare_stopped") + (switched_off ? "_off" : ""));
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Journey, RecordingAfterACompare, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "SwitchedOff" : "On");
                         });

// The window's content as the screen shows it.
QImage client_picture(QMdiSubWindow* window) {
    QApplication::processEvents();
    QWidget* content = window->widget();
    const QPoint at = content->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), content->width(), content->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Columns of the signal area that a black line crosses from the rows'
// top to the area's bottom (trigger marks, bar edges), away from `except`.
std::vector<int> crossed_columns(const WindowPicture& p, int top, const std::vector<int>& except) {
    std::vector<int> out;
    for (int x = p.area_left; x < p.area_right; ++x) {
        bool near = false;
        for (int e : except) near = near || std::abs(x - e) <= 4;
        int ink = 0;
        for (int y = top; y < p.area_bottom; ++y) ink += dark(p.image.pixel(x, y));
        if (!near && ink * 2 > p.area_bottom - top) out.push_back(x);
    }
    return out;
}

// A bar added to a recorded file: the label band grows above the rows, and
// every name stays beside its own row; rows pushed below the window can be
// reached with the vertical scroll bar. Trigger marks stay dashed under
// the label band.
TEST_F(Journey, AddedBarKeepsEachNameBesideItsRow) {
    const std::string file = MakeRecording(2);
    ASSERT_FALSE(file.empty());
    const std::vector<QMdiSubWindow*> windows = SignalWindows();
    ASSERT_EQ(windows.size(), 1u);
    QMdiSubWindow* window = windows.front();
    WindowPicture before = read_window(window);
    ASSERT_EQ(before.names.size(), 8u) << "names at y " << ::testing::PrintToString(before.names);
    ASSERT_FALSE(before.traces.empty());
    // The frame made just tall enough for the rows, so that a label band
    // pushes the lowest ones below the window.
    const int room = before.area_bottom - before.traces.back().second;
    if (room > 12) {
        const int shorter = room - 12, bottom = before.area_bottom;
        QWidget* frame = window->window();
        frame->resize(frame->width(), frame->height() - shorter);
        wait_for([&] { return read_window(window).area_bottom <= bottom - shorter; }, 5000);
        before = read_window(window);
    }
    ASSERT_GT(before.area_right - before.area_left, 100);
    const auto [from, to] = make_bar(window, before);
    const WindowPicture after = read_window(window);
    SaveScreen("signal_window_after_bar");

    ASSERT_GT(after.names.size(), 0u);
    EXPECT_GT(after.names.front().first, before.names.front().first) << "the rows did not move below the label band";
    for (size_t i = 0; i < after.names.size(); ++i)
        EXPECT_EQ(nearest_trace(after, after.names[i].first), int(i))
            << "name " << i << " at y " << after.names[i].first << ", traces at " << ::testing::PrintToString(after.traces);
    QScrollBar* vertical = scroll_bar(window, "vertical_bar");
    ASSERT_NE(vertical, nullptr);
    const bool all_rows_in_view = after.traces.size() == 8u && after.traces.back().second + 2 < after.area_bottom;
    EXPECT_TRUE(all_rows_in_view || vertical->isVisible()) << "rows below the window and no vertical scroll bar";
    if (vertical->isVisible()) {
        EXPECT_GT(vertical->maximum(), 0) << "a vertical scroll bar that cannot move";
        // The time-axis bar's fields moved left with the client the scroll bar narrowed.
        QWidget* client = control(window, 33000)->parentWidget();
        QWidget* cursor_time = control(window, 1050);
        const QRect field(cursor_time->mapTo(client, QPoint(0, 0)), cursor_time->size());
        EXPECT_LE(field.right(), client->rect().right()) << "the cursor-time field is cut at x " << client->width();
    }

    // A trigger mark is dashed: below the band every eighth pair of pixels is blank.
    const int top = after.names.front().first;
    const std::vector<int> marks = crossed_columns(after, top, {from.x(), to.x()});
    for (int x : marks) {
        int blank = 0;
        for (int y = top; y < after.area_bottom; ++y) blank += !dark(after.image.pixel(x, y));
        EXPECT_GE(blank * 10, after.area_bottom - top) << "the mark at x " << x << " is solid";
    }

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    // Then the file, changed by what was added in its window.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    EXPECT_TRUE(modal.Done()) << "the end did not ask about the changed file";
}

// The text display while a recording runs: each signal's field shows its
// value; back in the graphic display the names are there again.
TEST_F(Journey, TextDisplayShowsTheValuesWhileRecording) {
    QMdiSubWindow* window = StartDemoRecording();
    ASSERT_NE(window, nullptr);
    ClickMenu(QStringLiteral("Ansicht"), kText);
    std::vector<TextField> fields;
    const bool shown = wait_for([&] {
        fields = text_fields(client_picture(window));
        return fields.size() == 8u && values_shown(fields) == 8;
    }, 10000);
    SaveScreen("signal_window_text_live");
    EXPECT_TRUE(shown) << fields.size() << " fields, " << values_shown(fields) << " with a value";
    // The signals have no units: each field still ends inside the window,
    // its light right border beside its white.
    const QImage table = client_picture(window);
    for (const TextField& f : fields) {
        bool border = false;
        for (int x = f.right + 1; x < table.width() && !border; ++x) {
            border = true;
            for (int y = f.top; y <= f.bottom && border; ++y) border = table.pixel(x, y) == qRgb(0xC0, 0xC0, 0xC0);
        }
        EXPECT_TRUE(border) << "no right border to the field at y " << f.top << ", its white up to x " << f.right
                            << " of " << table.width();
    }

    ClickMenu(QStringLiteral("Ansicht"), kGraphic);
    const WindowPicture graphic = read_window(window);
    SaveScreen("journey_text_back_to_graphic");
    EXPECT_EQ(graphic.names.size(), 8u) << "names at y " << ::testing::PrintToString(graphic.names);
    EXPECT_TRUE(text_fields(client_picture(window)).empty()) << "the table stays over the graphic display";
    ClickMenu(QStringLiteral("Erfassung"), kStopRecording);

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A recorded file fitted into its window fills the scroll bar's track; a
// click into its right half and a finer time base of 1 ms scroll the view; the
// picture exported then shows the traces the window shows.
TEST_F(Journey, ScrolledViewExportsThePictureItShows) {
    const std::string file = MakeRecording(2);
    ASSERT_FALSE(file.empty());
    QMdiSubWindow* window = SignalWindows().front();
    QScrollBar* horizontal = scroll_bar(window, "horizontal_bar");
    ASSERT_NE(horizontal, nullptr);
    const int track = horizontal->maximum() - horizontal->minimum() + horizontal->pageStep();
    EXPECT_GE(horizontal->pageStep() * 10, track * 9)
        << "a fitted file's thumb: page " << horizontal->pageStep() << " of " << track;

    const WindowPicture fitted = read_window(window);
    const int width = fitted.area_right - fitted.area_left;
    ASSERT_GT(width, 100);
    click_in_window(window, QPoint(fitted.area_left + width * 3 / 4, fitted.area_bottom / 2));
    type_into(control(window, 1059), QStringLiteral("1"));
    type_into(control(window, 1064), QStringLiteral("ms"));
    click(control(window, 1059));
    press_key(Qt::Key_Return);
    const bool scrolled = wait_for([&] { return horizontal->value() > 0; }, 5000);
    SaveScreen("journey_scrolled_view");
    ASSERT_TRUE(scrolled) << "the view did not scroll: bar " << horizontal->minimum() << ".." << horizontal->maximum()
                          << " page " << horizontal->pageStep();
    const WindowPicture view = read_window(window);
    ASSERT_GE(view.traces.size(), 8u) << ::testing::PrintToString(view.traces);

    const std::string picture_file = (Home() / "view.bmp").string();
    modal.Then([&](QWidget* dialog) {
        // On its round mark: a radio button takes clicks on its mark and text only.
        auto* picture = qobject_cast<QAbstractButton*>(control(dialog, 1153));
        ASSERT_NE(picture, nullptr);
        if (!picture->isChecked()) click_at(picture, QPoint(8, picture->height() / 2));
        ASSERT_TRUE(picture->isChecked()) << "the picture format is not chosen";
        type_into(control(dialog, 1050), QString::fromStdString(picture_file));
        click(button_by_id(dialog, 1));
    });
    ClickMenu(QStringLiteral("Signaldatei"), kExport);
    ASSERT_TRUE(modal.Done()) << "no export dialog";
    ASSERT_TRUE(wait_for([&] { return fs::exists(picture_file); })) << "no " << picture_file;
    const QImage exported = QImage(QString::fromStdString(picture_file)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(exported.isNull());
    {
        // The exported picture beside the view, for people to look at.
        const QImage shown = client_picture(window);
        QImage both(shown.width() + exported.width() + 10, std::max(shown.height(), exported.height()),
                    QImage::Format_RGB32);
        both.fill(Qt::darkGray);
        QPainter painter(&both);
        painter.drawImage(0, 0, shown);
        painter.drawImage(shown.width() + 10, 0, exported);
        painter.end();
        fs::create_directories(JOURNEY_SCREENS_DIR);
        both.save(QStringLiteral(JOURNEY_SCREENS_DIR "/signal_window_scrolled_export.png"));
    }

    // In each row, the topmost ink of a column of the view and of the
    // picture lie at one height (the picture's rows lower by its header),
    // column for column across the signal area: the traces start at the
    // area's left edge and follow the axis to its right edge.
    ASSERT_GE(exported.width(), view.area_right);
    int best_matches = -1, compared = 0;
    for (int offset = 0; offset <= 200 && offset + view.area_bottom <= exported.height(); ++offset) {
        int matches = 0;
        compared = 0;
        for (int x = view.area_left + 3; x < view.area_right - 3; x += 7) {
            for (const auto& [row_top, row_bottom] : view.traces) {
                int shown_y = -1, picture_y = -1;
                for (int y = row_top; y <= row_bottom && shown_y < 0; ++y)
                    if (dark(view.image.pixel(x, y))) shown_y = y;
                for (int y = row_top; y <= row_bottom && picture_y < 0; ++y)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (dark(exported.pixel(x + dx, y + offset))) picture_y = y;
                if (shown_y < 0) continue;
                ++compared;
                matches += picture_y >= 0 && std::abs(picture_y - shown_y) <= 2;
            }
        }
        best_matches = std::max(best_matches, matches);
    }
    ASSERT_GT(compared, 100);
    // The paper's pens and its black cursor line differ in a few columns.
    EXPECT_GE(best_matches * 10, compared * 8) << best_matches << " of " << compared << " columns match the view";

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}


// The value pane right of the signal area, as the screen shows it.
QImage value_pane(QMdiSubWindow* window) {
    const WindowPicture p = read_window(window);
    return p.image.copy(p.area_right + 2, 0, p.image.width() - p.area_right - 2, p.area_bottom);
}

// Dark pixels of the signal area inside `box`: what a picture that should be
// background there still shows.
int ink_in(const WindowPicture& p, QRect box) {
    box &= QRect(QPoint(p.area_left, 0), QPoint(p.area_right - 1, p.area_bottom - 1));
    int n = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) n += dark(p.image.pixel(x, y));
    return n;
}

void expect_names_beside_their_rows(const WindowPicture& p, const char* when) {
    ASSERT_EQ(p.names.size(), 8u) << when << ": names at y " << ::testing::PrintToString(p.names);
    // A bit row's trace may lie along its top or bottom: the name's middle
    // is the nearest to it.
    for (size_t i = 0; i < p.names.size(); ++i)
        EXPECT_EQ(nearest_trace(p, (p.names[i].first + p.names[i].second) / 2), int(i))
            << when << ": name " << i << " at y " << p.names[i].first << ", traces at "
            << ::testing::PrintToString(p.traces);
}

// A bar made in a recorded file, then a second recording: it starts at the
// area's left edge on a clean area and its value column follows the live
// values; once stopped, the new file shows each name and value beside its
// own trace.
TEST_F(Journey, SecondRecordingAfterABarStartsCleanAndKeepsNamesBesideTheirRows) {
    const std::string first = MakeRecording(2);
    ASSERT_FALSE(first.empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* window = SignalWindows().front();
    const WindowPicture before = read_window(window);
    ASSERT_GT(before.area_right - before.area_left, 100);
    make_bar(window, before);
    ASSERT_GT(read_window(window).names.front().first, before.names.front().first) << "no label band for the bar";

    // The bar changed the file: it is saved before the recording starts.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
    QElapsedTimer since_start;
    since_start.start();
    ClickMenu(QStringLiteral("Erfassung"), kStartRecording);
    ASSERT_TRUE(modal.Done()) << "no question about the changed file";
    ASSERT_EQ(SignalWindows().size(), 1u);
    window = SignalWindows().front();
    // The live picture comes into the area from its left edge, the rest of
    // the area blank. The simulated inputs change with nearly every scan:
    // the bit rows show their first edge once the columns of the time since
    // the start are drawn, not after a flat run over the time before it. A
    // slow machine draws late steps as flat runs too, so the run is measured
    // against the time that has passed since the click.
    const auto first_edge_of = [](const WindowPicture& p) {
        const int bit_top = p.names[0].first - 4, bit_bottom = p.names[3].second + 4;
        for (int x = p.area_left; x < p.area_right; ++x)
            if (ink_in(p, QRect(QPoint(x, bit_top), QPoint(x, bit_bottom))) > 8) return x;
        return p.area_right;
    };
    WindowPicture live;
    int first_edge = -1;
    qint64 edge_seen_ms = 0;
    ASSERT_TRUE(wait_for([&] {
        live = read_window(window);
        if (live.names.size() != 8u) return false;
        first_edge = first_edge_of(live);
        edge_seen_ms = since_start.elapsed();
        // An edge of the first file's picture is not one of the live rows'.
        const int middle = (live.area_left + live.area_right) / 2;
        return first_edge < live.area_right &&
               ink_in(live, QRect(QPoint(middle, 0), QPoint(live.area_right, live.area_bottom))) == 0;
    }, 10000)) << "no edge in the live bit rows";
    // The project's time base: 20 ms a column.
    const qint64 columns_passed = edge_seen_ms / 20;
    EXPECT_LE(first_edge - live.area_left, columns_passed + 2)
        << "the bit rows are flat up to x " << first_edge << ", " << edge_seen_ms << " ms after the click";
    const bool drawn = wait_for([&] {
        live = read_window(window);
        return live.names.size() == 8u && ink_in(live, QRect(live.area_left + 20, 0, 10, live.area_bottom)) > 0;
    }, 10000);
    SaveScreen("signal_window_second_recording");
    ASSERT_TRUE(drawn) << "nothing drawn in the live area; names at " << ::testing::PrintToString(live.names);
    // The bar stayed with its file: no label band above the live rows.
    EXPECT_LE(live.names.front().first, before.names.front().first)
        << "the rows start at y " << live.names.front().first << ", before the bar at y " << before.names.front().first;
    const int middle = (live.area_left + live.area_right) / 2;
    EXPECT_EQ(ink_in(live, QRect(QPoint(middle, 0), QPoint(live.area_right, live.area_bottom))), 0)
        << "the old picture in the right half of the area";
    // The values change with every scan of the simulated drivers; a value
    // column left from the first file stays as it is.
    const QImage values = value_pane(window);
    EXPECT_TRUE(wait_for([&] { return value_pane(window) != values; }, 10000)) << "the value column stands still";
    // A recording long enough for the bits to change, as the first one.
    const int third = live.area_left + (live.area_right - live.area_left) / 3;
    wait_for([&] {
        const WindowPicture now = read_window(window);
        return ink_in(now, QRect(third, 0, 1, now.area_bottom)) > 0;
    }, 10000);

    ClickMenu(QStringLiteral("Erfassung"), kStopRecording);
    ASSERT_EQ(SignalWindows().size(), 1u);
    window = SignalWindows().front();
    const WindowPicture fitted = read_window(window);
    click_in_window(window, QPoint((fitted.area_left + fitted.area_right) / 2, fitted.area_bottom / 2));
    const WindowPicture stopped = read_window(window);
    SaveScreen("journey_second_recording_stopped");
    expect_names_beside_their_rows(stopped, "stopped");
    expect_values_beside_their_names(stopped, "stopped");

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// While a recording runs, OK in the project's settings sheet and in the
// options sheet: the names show beside their rows at once, with no click.
TEST_F(Journey, SettingsOkDuringARecordingShowsTheNamesAtOnce) {
    QMdiSubWindow* window = StartDemoRecording();
    ASSERT_NE(window, nullptr);
    WindowPicture started;
    const bool running = wait_for([&] {
        started = read_window(window);
        return started.values.size() == 8u;
    }, 10000);
    if (!running) SaveScreen("journey_names_recording_started");
    ASSERT_TRUE(running) << "values at y " << ::testing::PrintToString(started.values) << ", names at y "
                         << ::testing::PrintToString(started.names);
    const struct {
        QString menu;
        uint32_t command;
        const char* screen;
    } sheets[] = {
        {QStringLiteral("Projekt"), kProjectSettings, "journey_names_after_project_settings"},
        {QStringLiteral("Optionen"), kOptions, "journey_names_after_options"},
    };
    for (const auto& sheet : sheets) {
        modal.Then([](QWidget* shown) { click(button_by_id(shown, 1)); });
        ClickMenu(sheet.menu, sheet.command);
        ASSERT_TRUE(modal.Done()) << "no sheet for " << sheet.command;
        ASSERT_EQ(SignalWindows().size(), 1u);
        window = SignalWindows().front();
        // The live traces are a few columns wide and crossed by trigger
        // marks; the names are read beside the values of their rows.
        WindowPicture p;
        wait_for([&] {
            p = read_window(window);
            return p.names.size() == 8u && p.values.size() == 8u;
        }, 5000);
        SaveScreen(sheet.screen);
        ASSERT_EQ(p.names.size(), 8u) << sheet.screen << ": names at y " << ::testing::PrintToString(p.names);
        expect_values_beside_their_names(p, sheet.screen);
    }
    ClickMenu(QStringLiteral("Erfassung"), kStopRecording);
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}


// Columns of the signal area below `top` where a bar's grey end line runs:
// no white left in them, some of it grey (traces and a trigger mark in the
// same column show through the line).
std::vector<int> grey_columns(const WindowPicture& p, int top) {
    std::vector<int> out;
    for (int x = p.area_left; x < p.area_right; ++x) {
        int grey = 0, ink = 0;
        for (int y = top; y < p.area_bottom; ++y) {
            const QRgb c = p.image.pixel(x, y);
            grey += c == qRgb(0x80, 0x80, 0x80);
            ink += c == qRgb(0x80, 0x80, 0x80) || dark(c);
        }
        const int height = p.area_bottom - top;
        if (ink * 10 >= height * 9 && grey * 10 >= height) out.push_back(x);
    }
    return out;
}

// The cursor's column: green from top to bottom; -1 when none shows.
int cursor_column(const WindowPicture& p) {
    for (int x = p.area_left; x < p.area_right; ++x) {
        int green = 0;
        for (int y = 0; y < p.area_bottom; ++y) {
            const QRgb c = p.image.pixel(x, y);
            green += cursor_green(c);
        }
        if (green * 2 > p.area_bottom) return x;
    }
    return -1;
}

bool has_column_near(const std::vector<int>& columns, int x) {
    for (int c : columns)
        if (std::abs(c - x) <= 2) return true;
    return false;
}

// Whether the label band above `band_bottom` shows the arrows and label of
// the bar from `from` to `to`: ink in a good part of the columns around the
// bar's middle (the gaps between the label's letters stay blank), over the
// bar less its ends, and at least over a label's width, which a narrow
// bar's label is wider than.
bool band_drawn(const WindowPicture& p, int from, int to, int band_bottom) {
    const int middle = (from + to) / 2, half = std::max((to - from) / 2 - 10, 20);
    int drawn = 0;
    for (int x = middle - half; x < middle + half; ++x)
        for (int y = 0; y < band_bottom; ++y)
            if (p.image.pixel(x, y) == qRgb(0x80, 0x80, 0x80) || dark(p.image.pixel(x, y))) {
                ++drawn;
                break;
            }
    return drawn * 3 >= 2 * half;
}

// Time-difference bars made in a recorded file with Ctrl+Y and a drag: each
// shows while it is dragged, with its arrows and label in the band above
// the rows, and stays where it was dragged once let go, with its end lines
// there and nowhere else; further bars show beside the first, a narrow
// one with the whole of its label.
TEST_F(Journey, TimeDifferenceBarsShowWhereTheyAreDragged) {
    const std::string file = MakeRecording(2);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* window = SignalWindows().front();
    const WindowPicture shown = read_window(window);
    const int width = shown.area_right - shown.area_left;
    ASSERT_GT(width, 300);
    const int y = shown.area_bottom / 2;
    struct Bar {
        int from, to;
        const char* screen;
    } bars[] = {
        {shown.area_left + width / 5, shown.area_left + width * 2 / 5, "signal_window_bar_being_made"},
        {shown.area_left + width * 3 / 5, shown.area_left + width * 4 / 5, "journey_second_bar_being_made"},
        {shown.area_left + width * 9 / 10 - 6, shown.area_left + width * 9 / 10 + 6, "signal_window_narrow_bar"},
    };
    std::vector<int> ends;  // of the bars made so far
    for (const Bar& bar : bars) {
        click_in_window(window, QPoint(bar.from, y));
        press_key(Qt::Key_Y, Qt::ControlModifier);
        // The press and the first half of the way, as a hand drags.
        const auto [target, at] = content_at(window, QPoint(bar.from, y));
        const QPoint offset = at - QPoint(bar.from, y);
        const int middle = (bar.from + bar.to) / 2;
        QTest::mouseMove(target, at);
        QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
        for (int x = bar.from + 4; x <= middle; x += 4) QTest::mouseMove(target, QPoint(x, y) + offset);
        const WindowPicture dragging = read_window(window);
        SaveScreen(bar.screen);
        ASSERT_FALSE(dragging.names.empty());
        const int band = dragging.names.front().first - 8;
        EXPECT_TRUE(has_column_near(grey_columns(dragging, band), bar.from))
            << bar.screen << ": no start line at x " << bar.from << " while dragged";
        EXPECT_TRUE(band_drawn(dragging, bar.from, middle, band))
            << bar.screen << ": nothing in the label band between x " << bar.from << " and " << middle;
        for (int x = middle; x <= bar.to; x += 4) QTest::mouseMove(target, QPoint(x, y) + offset);
        QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, QPoint(bar.to, y) + offset);
        ends.insert(ends.end(), {bar.from, bar.to});

        const WindowPicture made = read_window(window);
        ASSERT_FALSE(made.names.empty());
        const int made_band = made.names.front().first - 8;
        const std::vector<int> grey = grey_columns(made, made_band);
        // The cursor stays where the drag ended and covers that end line.
        const int cursor = cursor_column(made);
        for (int x : ends)
            EXPECT_TRUE(has_column_near(grey, x) || std::abs(x - cursor) <= 2)
                << bar.screen << ": no end line at x " << x << "; grey at " << ::testing::PrintToString(grey);
        for (int x : grey) EXPECT_TRUE(has_column_near(ends, x)) << bar.screen << ": an end line at x " << x;
        for (size_t i = 0; i + 1 < ends.size(); i += 2)
            EXPECT_TRUE(band_drawn(made, ends[i], ends[i + 1], made_band))
                << bar.screen << ": no arrows or label between x " << ends[i] << " and " << ends[i + 1];
    }
    SaveScreen("journey_two_bars_made");

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    // Then the file, changed by what was added in its window.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    EXPECT_TRUE(modal.Done()) << "the end did not ask about the changed file";
}

// The text of a bar's label in the box `box` of the picture: per row, from
// the text's top, the first and last column of its ink (-1, -1 where a row
// has none). Ink stands out from the box's commonest colour (the label's
// background), is neither the bars' grey (arrows, end lines) nor the
// cursor's green, and is no line through the whole box (a level, an edge).
// The box holds one label.
std::vector<std::pair<int, int>> label_ink(const WindowPicture& p, QRect box) {
    box &= p.image.rect();
    std::map<QRgb, int> colours;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) ++colours[p.image.pixel(x, y)];
    QRgb background = 0;
    for (const auto& [c, n] : colours)
        if (n > colours[background]) background = c;
    const auto ink = [&](int x, int y) {
        const QRgb c = p.image.pixel(x, y);
        return c != qRgb(0x80, 0x80, 0x80) && !cursor_green(c) &&
               std::max({std::abs(qRed(c) - qRed(background)), std::abs(qGreen(c) - qGreen(background)),
                         std::abs(qBlue(c) - qBlue(background))}) >= 80;
    };
    std::vector<bool> line_column(size_t(box.width())), line_row(size_t(box.height()));
    for (int x = box.left(); x <= box.right(); ++x) {
        int n = 0;
        for (int y = box.top(); y <= box.bottom(); ++y) n += ink(x, y);
        line_column[size_t(x - box.left())] = n * 5 >= box.height() * 4;
    }
    for (int y = box.top(); y <= box.bottom(); ++y) {
        int n = 0;
        for (int x = box.left(); x <= box.right(); ++x) n += ink(x, y);
        line_row[size_t(y - box.top())] = n * 5 >= box.width() * 4;
    }
    std::vector<std::pair<int, int>> rows;
    for (int y = box.top(); y <= box.bottom(); ++y) {
        std::pair<int, int> row{-1, -1};
        for (int x = box.left(); x <= box.right() && !line_row[size_t(y - box.top())]; ++x)
            if (!line_column[size_t(x - box.left())] && ink(x, y)) row = {row.first < 0 ? x : row.first, x};
        rows.push_back(row);
    }
    // The text's rows are the first run of rows with ink; what lies below a
    // blank row is something else (the rows under a label band).
    while (!rows.empty() && rows.front().first < 0) rows.erase(rows.begin());
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].first < 0) rows.resize(i);
    return rows;
}

// A time text "197,9 ms" shown whole: its lowest ink is the comma's tail
// below the digits' feet, a column or two, not a row cut through them.
void expect_whole_time_text(const std::vector<std::pair<int, int>>& rows, const char* which) {
    ASSERT_GE(rows.size(), 5u) << which << ": no label";
    int widest = 0;
    for (const auto& [a, b] : rows) widest = std::max(widest, b - a + 1);
    const int lowest = rows.back().second - rows.back().first + 1;
    EXPECT_LE(lowest, 3) << which << ": the label's lowest ink runs " << lowest << " columns of " << widest
                         << ": its text is cut at the digits' feet; rows " << ::testing::PrintToString(rows);
}

// A bit measurement on the top row, at the area's top edge (Ctrl+X, a
// click on the row's longest level in a view of 1 ms), and a bar made with
// Ctrl+Y and a drag: each label shows its whole text.
TEST_F(Journey, BarLabelsShowTheirWholeText) {
    const std::string file = MakeRecording(2);
    ASSERT_FALSE(file.empty());
    QMdiSubWindow* window = SignalWindows().front();
    const WindowPicture fitted = read_window(window);
    ASSERT_GT(fitted.area_right - fitted.area_left, 300);
    click_in_window(window, QPoint((fitted.area_left + fitted.area_right) / 2, fitted.area_bottom - 5));

    // The top row's longest level: between two edges, columns where the
    // trace crosses the row's middle. The cursor's line may hide an edge, so
    // it ends a level too. The demo's bits change at random, so a view whose
    // levels are all too short for a label is zoomed further.
    WindowPicture zoomed;
    int mid = 0, level_from = 0, level_to = 0;
    for (const auto& [value, unit] : {std::pair{"1", "ms"}, {"500", "µs"}, {"200", "µs"}}) {
        type_into(control(window, 1059), QString::fromUtf8(value));
        type_into(control(window, 1064), QString::fromUtf8(unit));
        click(control(window, 1059));
        press_key(Qt::Key_Return);
        zoomed = read_window(window);
        ASSERT_FALSE(zoomed.traces.empty());
        const auto [row_top, row_bottom] = zoomed.traces.front();
        mid = (row_top + row_bottom) / 2;
        level_from = level_to = 0;
        for (int x = zoomed.area_left + 2, start = x; x < zoomed.area_right - 2; ++x) {
            const QRgb p = zoomed.image.pixel(x, mid);
            if (!dark(p) && !cursor_green(p) && x + 1 < zoomed.area_right - 2) continue;
            if (x - start > level_to - level_from) level_from = start, level_to = x;
            start = x + 1;
        }
        if (level_to - level_from > 45) break;
    }
    ASSERT_GT(level_to - level_from, 45) << "no level wide enough for a label in the top row";
    click_in_window(window, QPoint((level_from + level_to) / 2, zoomed.area_bottom - 5));
    press_key(Qt::Key_X, Qt::ControlModifier);
    click_in_window(window, QPoint((level_from + level_to) / 2, mid));
    const WindowPicture bit = read_window(window);
    SaveScreen("journey_bit_measurement_label_whole");
    ASSERT_FALSE(bit.traces.empty());
    const int bit_top = bit.traces.front().first, bit_bottom = bit.traces.front().second;
    const QRect bit_box(QPoint(level_from + 3, bit_top - 1), QPoint(level_to - 3, bit_bottom + 4));
    const std::vector<std::pair<int, int>> bit_label = label_ink(bit, bit_box);
    expect_whole_time_text(bit_label, "bit measurement");
    press_key(Qt::Key_X, Qt::ControlModifier);
    // Chosen by a click on its label and deleted: nothing of it stays.
    if (!bit_label.empty()) {
        click_in_window(window, QPoint((bit_label.front().first + bit_label.front().second) / 2,
                                       bit_box.top() + int(bit_label.size()) / 2 + 1));
        press_key(Qt::Key_Delete);
        const WindowPicture gone = read_window(window);
        SaveScreen("journey_bit_measurement_deleted");
        EXPECT_EQ(label_ink(gone, bit_box), decltype(bit_label){}) << "the deleted label's ink stays";
    }

    const auto [from, to] = make_bar(window, bit);
    const WindowPicture made = read_window(window);
    SaveScreen("journey_bar_label_whole");
    ASSERT_FALSE(made.traces.empty());
    expect_whole_time_text(label_ink(made, QRect(QPoint(from.x() + 10, 0), QPoint(to.x() - 10, made.traces.front().first - 2))),
                           "time difference");

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    // Then the file, changed by what was added in its window.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    EXPECT_TRUE(modal.Done()) << "the end did not ask about the changed file";
}

// Numbers written for a person in the user's language: a bar's time
// difference, and the text export's estimate of lines and size for a row
// every millisecond (thousands of lines).
struct NumberLanguage {
    const char* code;
    const char* pick;  // on the options' language page; "" for German
    const char* decimal;
    const char* group;
};

class NumbersInTheLanguage : public Journey, public ::testing::WithParamInterface<NumberLanguage> {
protected:
    // A recording of three seconds, the program then in the row's language.
    void RecordingInTheLanguage() {
        ASSERT_FALSE(MakeRecording(3).empty());
        if (!*GetParam().pick) return;
        modal.Then([&](QWidget* sheet) { choose_language(sheet, "Sprache", QString::fromUtf8(GetParam().pick)); });
        ClickMenu("Optionen", 32847);
        ASSERT_TRUE(modal.Done()) << "no options sheet";
    }
    // Every number mark in `text` that is not the language's own.
    QStringList ForeignMarks(const QString& text) const {
        QStringList found;
        const QRegularExpression number(QStringLiteral("\\d([.,\\x{00A0}])\\d"));
        for (auto m = number.globalMatch(text); m.hasNext();) {
            const QString mark = m.next().captured(1);
            if (mark != QString::fromUtf8(GetParam().decimal) && mark != QString::fromUtf8(GetParam().group)) found << mark;
        }
        return found;
    }
    // A number in `text` with the language's decimal mark, and no other mark.
    void ExpectDecimal(const QString& text, const char* what) const {
        EXPECT_TRUE(text.contains(QRegularExpression(
            QStringLiteral("\\d") + QRegularExpression::escape(QString::fromUtf8(GetParam().decimal)) + QStringLiteral("\\d"))))
            << what << " reads \"" << text.toStdString() << '"';
        EXPECT_EQ(ForeignMarks(text).join(' ').toStdString(), "") << what << " reads \"" << text.toStdString() << '"';
    }
};

TEST_P(NumbersInTheLanguage, BarReadOutAndExportEstimateUseItsMarks) {
    const NumberLanguage& l = GetParam();
    RecordingInTheLanguage();
    QMdiSubWindow* window = SignalWindows().front();
    make_bar(window, read_window(window));
    auto* graphic = dynamic_cast<korvex::sigwin::CGraphic*>(window);
    ASSERT_NE(graphic, nullptr);
    ASSERT_GT(graphic->m_measurements.GetCount(), 0) << "no bar";
    const QString bar = QString::fromStdString(graphic->m_measurements.GetAt(0)->GetText());
    SaveScreen(std::string("journey_numbers_bar_") + l.code);
    ExpectDecimal(bar, "the bar");

    QString estimate;
    modal.Then([&](QWidget* dialog) {
        check(qobject_cast<QAbstractButton*>(control(dialog, 1152)));
        modal.Then([&](QWidget* properties) {
            check(qobject_cast<QAbstractButton*>(control(properties, 1056)));
            type_into(control(properties, 1218), QStringLiteral("1"));
            type_into(control(properties, 1220), QStringLiteral("ms"));
            auto* label = qobject_cast<QLabel*>(control(properties, 2852));
            ASSERT_NE(label, nullptr) << "no estimate";
            estimate = label->text();
            SaveScreen(std::string("journey_numbers_export_estimate_") + l.code);
            click(button_by_id(properties, 2));
        });
        click(button_by_id(dialog, 1203));
        EXPECT_EQ(modal.Left(), 0) << "no text properties";
        click(button_by_id(dialog, 2));
    });
    activate(window);
    ClickMenu(MenuBarTitles().at(2), 32786);
    ASSERT_TRUE(modal.Done()) << "no export dialog";
    // Some 3000 lines: the count shows the language's group mark.
    EXPECT_TRUE(estimate.contains(QRegularExpression(QStringLiteral("\\d") +
                                                     QRegularExpression::escape(QString::fromUtf8(l.group)) +
                                                     QStringLiteral("\\d\\d\\d"))))
        << "the estimate reads " << estimate.toStdString();
    EXPECT_EQ(ForeignMarks(estimate).join(' ').toStdString(), "") << "the estimate reads " << estimate.toStdString();
    // The project lists the recording; the file holds the bar.
    for (int i = 0; i < 2; ++i) modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(MenuBarTitles().front()), 0);
    modal.Clear();
}

// The cursor's time, a bit's statistics (durations and shares), and an
// imported REAL's value beside its row and on its row's scale.
TEST_P(NumbersInTheLanguage, CursorTimeStatisticsAndValuesUseItsMarks) {
    const NumberLanguage& l = GetParam();
    RecordingInTheLanguage();
    QMdiSubWindow* recording = SignalWindows().front();
    const WindowPicture shown = read_window(recording);
    ASSERT_FALSE(shown.traces.empty());
    click_in_window(recording, QPoint((shown.area_left + shown.area_right) / 2,
                                      (shown.traces.front().first + shown.traces.front().second) / 2));
    auto* cursor = qobject_cast<QLineEdit*>(control(recording, 1050));
    ASSERT_NE(cursor, nullptr);
    const QRegularExpressionMatch clock =
        QRegularExpression(QStringLiteral("\\d\\d:\\d\\d:\\d\\d(\\D)\\d\\d\\d")).match(cursor->text());
    EXPECT_EQ(clock.captured(1).toStdString(), l.decimal) << "the cursor's time reads " << cursor->text().toStdString();
    SaveScreen(std::string("journey_numbers_cursor_") + l.code);

    // The clicked bit's statistics over the whole file.
    QString time_at_1, time_at_0;
    modal.Then([&](QWidget* dialog) {
        auto* field = qobject_cast<QLineEdit*>(control(dialog, 1050));
        ASSERT_NE(field, nullptr);
        wait_for([&] { return !field->text().isEmpty(); }, 30000);
        time_at_1 = field->text();
        time_at_0 = qobject_cast<QLineEdit*>(control(dialog, 1051))->text();
        SaveScreen(std::string("journey_numbers_statistics_") + l.code);
        click(button_by_id(dialog, 1));
    });
    ClickMenu(MenuBarTitles().at(2), 32867);
    ASSERT_TRUE(modal.Done()) << "no statistics";
    ExpectDecimal(time_at_1, "the statistics' time at 1");
    ExpectDecimal(time_at_0, "the statistics' time at 0");

    // A table whose value swings between 1,5 and 2,75, read as the import
    // reads a decimal comma in every language.
    const std::string csv = (Home() / "zahlen.csv").string();
    {
        std::string table = "Relativzeit;V\r\n";
        for (int i = 0; i < 200; ++i) table += std::to_string(i * 10) + (i % 2 ? ";2,75\r\n" : ";1,5\r\n");
        ASSERT_TRUE(write_file(csv, table));
    }
    window_files::import_written_tables(modal, [this] { ClickMenu(MenuBarTitles().at(2), window_files::kImportTable); },
                                        {csv});
    QMdiSubWindow* imported = window_of(SignalWindows(), csv + ".sps");
    ASSERT_NE(imported, nullptr) << "no window for the imported table";
    const WindowPicture table = read_window(imported);
    ASSERT_FALSE(table.traces.empty());
    click_in_window(imported, QPoint((table.area_left + table.area_right) / 2,
                                     (table.traces.front().first + table.traces.front().second) / 2));
    SaveScreen(std::string("journey_numbers_values_") + l.code);
    auto* graphic = dynamic_cast<korvex::sigwin::CGraphic*>(imported);
    ASSERT_NE(graphic, nullptr);
    ASSERT_GT(graphic->m_name_pane.LabelCount(), 0);
    const korvex::sigwin::SignalNameLabel* label = graphic->m_name_pane.GetLabel(0);
    ASSERT_NE(label->m_signal, nullptr);
    ExpectDecimal(korvex::sigwin::signal_value_text(label->m_signal, korvex::core::NumberFor::person), "the value beside the row");
    const korvex::sigwin::CRowScale& scale = label->m_row_scale;
    QStringList ticks;
    for (int t = 0; t < std::min(scale.m_tick_count, korvex::sigwin::CRowScale::kMaxTicks); ++t)
        ticks << QString::fromStdString(
            scale.FormatTick(scale.m_tick_values[size_t(t)], scale.m_tick_digit, korvex::core::NumberFor::person));
    ExpectDecimal(ticks.join(QStringLiteral("  ")), "the row's scale");

    for (int i = 0; i < 3; ++i) modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(MenuBarTitles().front()), 0);
    modal.Clear();
}

INSTANTIATE_TEST_SUITE_P(Journey, NumbersInTheLanguage,
                         ::testing::Values(NumberLanguage{"de", "", ",", "."}, NumberLanguage{"en", "English", ".", ","},
                                           NumberLanguage{"fr", "Fran", ",", "\u00A0"}),
                         [](const ::testing::TestParamInfo<NumberLanguage>& info) { return std::string(info.param.code); });

}  // namespace
}  // namespace journey
