// Journeys of the signal window's cursor and marked range over real
// recordings: a range marked by keys, by the context menu and the mouse, and
// what the frame's commands make of it (export, section save), and a new
// recording after a marked range.
#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTest>
#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

#include "journey.h"
#include "core/config/project_config.h"
#include "core/services.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_reader.h"
#include "recorded_values.h"
#include "signal_window/window/graphic.h"
#include "ui/system_colors.h"

namespace journey {
namespace {

namespace fs = std::filesystem;
namespace kc = korvex::core;

constexpr uint32_t kExportCommand = 32786, kSaveSection = 32838, kMarkRange = 32920, kExportRange = 32922;
constexpr int kRangeWhole = 1149, kRangeMarked = 1151;

// Pixels of the signal area in the highlight colour: white under a marked
// range turns to it, traces and text stay dark.
int highlighted_pixels(const WindowPicture& p) {
    const QRgb highlight = korvex::ui::colorref_to_qcolor(korvex::ui::sys_colorref(korvex::ui::kColorHighlight)).rgb();
    int n = 0;
    for (int y = 0; y < p.area_bottom && y < p.image.height(); ++y)
        for (int x = p.area_left + 1; x < p.area_right && x < p.image.width(); ++x)
            n += (p.image.pixel(x, y) | 0xFF000000u) == highlight;
    return n;
}

// A click a fifth into the window's signal area, then Shift+Right 120
// times: a range marked as a person marks it from the keyboard.
void mark_from_a_fifth(QMdiSubWindow* window) {
    const WindowPicture fitted = read_window(window);
    const int width = fitted.area_right - fitted.area_left;
    ASSERT_GT(width, 200);
    click_in_window(window, QPoint(fitted.area_left + width / 5, fitted.area_bottom / 2));
    shift_right(120);
    ASSERT_GT(highlighted_pixels(read_window(window)), 100 * 20) << "no range marked";
}

// The time the window's cursor field shows, in ms of the day.
int64_t cursor_ms(QMdiSubWindow* window) {
    auto* field = qobject_cast<QLineEdit*>(control(window, 1050));
    return field ? clock_ms(field->text()) : -1;
}

// The file dialog of "Ausschnitt speichern" answered with `section`.
ModalAnswers::Step section_named(const std::string& section) {
    return [section](QWidget* dialog) {
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!name) FAIL() << "instead of the file dialog: " << confirm_message(dialog).toStdString();
        click(name);
        name->selectAll();
        QTest::keyClicks(name, QString::fromStdString(section));
        press_key(Qt::Key_Return);
    };
}

// The mouse moved without a button over the window's content from `from` to
// `to`, in steps as a hand moves it.
void move_in_window(QMdiSubWindow* window, QPoint from, QPoint to) {
    const int steps = std::max(1, (to - from).manhattanLength() / 10);
    for (int i = 1; i <= steps; ++i) {
        const auto [target, point] = content_at(window, from + (to - from) * i / steps);
        QMouseEvent move(QEvent::MouseMove, point, target->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(target, &move);
    }
}

// The absolute times (ms of the day, third field) of the rows of a CSV export.
std::vector<int64_t> exported_times(const std::string& path) {
    const std::vector<std::string> lines = read_lines(path);
    std::vector<int64_t> times;
    for (size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> fields = split(lines[l], ';');
        if (fields.size() >= 3) times.push_back(clock_ms(QString::fromStdString(fields[2])));
    }
    return times;
}

// The rows of an export of the range `from`..`to` (ms of the day), a row
// every millisecond: the first at the start, the last at the end (the
// cursor field shows whole milliseconds of 0.1 ms times).
void expect_rows_over(const std::vector<int64_t>& times, int64_t from, int64_t to) {
    ASSERT_GE(times.size(), 2u) << "no rows";
    EXPECT_NEAR(double(times.front()), double(from), 1.0) << "the first row, marked from " << from;
    EXPECT_NEAR(double(times.back()), double(to), 1.0) << "the last row, marked to " << to;
    EXPECT_NEAR(double(times.size()), double(to - from + 1), 2.0) << "a row a millisecond";
}

// The marked range exported as CSV through `open_export` (a menu or the
// window's context menu): its rows run from `from` to `to`.
void export_marked_rows(ModalAnswers& modal, const std::string& csv, const std::function<void()>& open_export,
                        int64_t from, int64_t to) {
    bool offered = false;
    modal.Then(csv_export(modal, csv, kRangeMarked, [&] {
        offered = control(QApplication::activeModalWidget(), kRangeMarked)->isEnabled();
    }, 1));
    open_export();
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    EXPECT_TRUE(offered) << "the export does not offer the marked range";
    ASSERT_TRUE(wait_for([&] { return fs::exists(csv); })) << "no " << csv;
    expect_rows_over(exported_times(csv), from, to);
}

// ---- a new recording after a marked range ------------------------------------------

// A range marked with Shift+Right in a stopped recording, then a new
// recording: the new file shows no marked range, and the export offers
// none.
TEST_F(Journey, NewRecordingStartsWithoutTheMarkedRange) {
    ASSERT_FALSE(MakeRecording(2).empty());
    QMdiSubWindow* window = SignalWindows().front();
    const WindowPicture fitted = read_window(window);
    const int width = fitted.area_right - fitted.area_left;
    ASSERT_GT(width, 100);
    click_in_window(window, QPoint(fitted.area_left + width / 3, fitted.area_bottom / 2));
    shift_right(40);
    const WindowPicture marked = read_window(window);
    SaveScreen("journey_range_marked_before_recording");
    ASSERT_GT(highlighted_pixels(marked), 40 * 20) << "Shift+Right marked no range";

    ASSERT_FALSE(MakeRecording(2).empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    window = SignalWindows().front();
    const WindowPicture next = read_window(window);
    SaveScreen("journey_next_recording_without_range");
    EXPECT_EQ(highlighted_pixels(next), 0) << "the new file shows the range marked in the one before";

    bool offered = true, preselected = true, whole = false;
    modal.Then([&](QWidget* dialog) {
        auto* marked_range = qobject_cast<QAbstractButton*>(control(dialog, kRangeMarked));
        auto* whole_file = qobject_cast<QAbstractButton*>(control(dialog, kRangeWhole));
        ASSERT_NE(marked_range, nullptr);
        ASSERT_NE(whole_file, nullptr);
        offered = marked_range->isEnabled();
        preselected = marked_range->isChecked();
        whole = whole_file->isChecked();
        click(button_by_id(dialog, 2));
    });
    ClickMenu(QStringLiteral("Signaldatei"), kExportCommand);
    ASSERT_TRUE(modal.Done()) << "no export dialog";
    EXPECT_FALSE(preselected) << "the export preselects a range never marked in this file";
    EXPECT_FALSE(offered) << "the export offers a marked range";
    EXPECT_TRUE(whole) << "the whole file is not preselected";

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// ---- commands over the marked range ------------------------------------------------

// "Bereich markieren" from the context menu, then a press further on: the
// export of the marked range writes its rows from the marked start to the
// marked end.
TEST_F(Journey, MarkedRangeExportWritesTheRowsOfTheRange) {
    ASSERT_FALSE(MakeRecording(4).empty());
    QMdiSubWindow* window = SignalWindows().front();
    const WindowPicture fitted = read_window(window);
    const int width = fitted.area_right - fitted.area_left;
    ASSERT_GT(width, 100);
    const QPoint start(fitted.area_left + width / 4, fitted.area_bottom / 2);
    click_in_window(window, start);
    const int64_t from = cursor_ms(window);
    ASSERT_GE(from, 0);
    right_click_in_window(window, start, kMarkRange);
    const QPoint end(fitted.area_left + width * 3 / 4, fitted.area_bottom / 2);
    move_in_window(window, start, end);
    click_in_window(window, end);
    const int64_t to = cursor_ms(window);
    ASSERT_GT(to, from + 1000) << "the press did not move the cursor on";
    const WindowPicture marked = read_window(window);
    SaveScreen("journey_range_marked_by_menu");
    ASSERT_GT(highlighted_pixels(marked), width / 3 * 20) << "no range marked";

    export_marked_rows(modal, (Home() / "marked.csv").string(),
                       [this] { ClickMenu(QStringLiteral("Signaldatei"), kExportCommand); }, from, to);

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// Zoomed in, a range marked with Shift+Right past the area's right edge
// scrolls the view; "Exportieren" of the window's context menu writes the
// rows from the marked start to the marked end.
TEST_F(Journey, RangeMarkedPastTheEdgeIsExportedFromTheContextMenu) {
    ASSERT_FALSE(MakeRecording(3).empty());
    QMdiSubWindow* window = SignalWindows().front();
    QWidget* base = control(window, 1059);
    ASSERT_NE(base, nullptr) << "no time-base field";
    type_into(base, QStringLiteral("1"));
    QTest::keyClick(base, Qt::Key_Return);
    const WindowPicture zoomed = read_window(window);
    ASSERT_GT(zoomed.area_right - zoomed.area_left, 100);
    click_in_window(window, QPoint(zoomed.area_right - 20, zoomed.area_bottom / 2));
    const int64_t from = cursor_ms(window);
    ASSERT_GE(from, 0);
    shift_right(60);
    const int64_t to = cursor_ms(window);
    ASSERT_GT(to, from) << "Shift+Right did not move the cursor";
    SaveScreen("journey_range_marked_past_the_edge");
    ASSERT_GT(highlighted_pixels(read_window(window)), 30 * 20) << "no range marked";

    const QPoint inside((zoomed.area_left + zoomed.area_right) / 2, zoomed.area_bottom / 2);
    export_marked_rows(modal, (Home() / "scrolled.csv").string(),
                       [&] { right_click_in_window(window, inside, kExportRange); }, from, to);

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A marked range exported as HTML pages from the menu: the pages show the
// traces as the window draws them, without the range's highlight, and the
// window keeps its marking.
TEST_F(Journey, HtmlPagesOfAMarkedRangeShowTheTracesWithoutTheHighlight) {
    ASSERT_FALSE(MakeRecording(3).empty());
    QMdiSubWindow* window = SignalWindows().front();
    mark_from_a_fifth(window);

    const fs::path folder = Home() / "markiert";
    const int pages = 2;
    modal.Then([&](QWidget* dialog) {
        check(qobject_cast<QAbstractButton*>(control(dialog, 1154)));
        check(qobject_cast<QAbstractButton*>(control(dialog, kRangeMarked)));
        type_into(control(dialog, 1050), QString::fromStdString(folder.string()));
        modal.Then([&](QWidget* properties) {
            type_into(control(properties, 1061), QString::number(pages));
            click(button_by_id(properties, 1));
        });
        click(button_by_id(dialog, 1203));
        EXPECT_EQ(modal.Left(), 0) << "no HTML properties";
        click(button_by_id(dialog, 1));
    });
    activate(window);
    ClickMenu(QStringLiteral("Signaldatei"), kExportCommand);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_TRUE(wait_for([&] { return fs::exists(folder / "Export.html"); })) << "no index page";

    const QColor highlight = korvex::ui::colorref_to_qcolor(korvex::ui::sys_colorref(korvex::ui::kColorHighlight));
    for (int n = 0; n < pages; ++n) {
        const QString name = QStringLiteral("P%1.jpg").arg(n);
        const QImage page(QString::fromStdString((folder / name.toStdString()).string()));
        ASSERT_FALSE(page.isNull()) << "no " << name.toStdString();
        page.save(QString::fromStdString(
            (fs::path(JOURNEY_SCREENS_DIR) / ("journey_html_marked_range_page" + std::to_string(n) + ".png")).string()));
        // The pictures are JPEG: the highlight's colour comes back near, not exact.
        int near = 0;
        for (int y = 0; y < page.height(); ++y)
            for (int x = 0; x < page.width(); ++x) {
                const QColor c = page.pixelColor(x, y);
                near += std::abs(c.red() - highlight.red()) < 40 && std::abs(c.green() - highlight.green()) < 40 &&
                        std::abs(c.blue() - highlight.blue()) < 40;
            }
        EXPECT_LT(near, page.width() * page.height() / 50)
            << name.toStdString() << " is painted in the marked range's highlight";
    }
    SaveScreen("journey_html_marked_range_window_after");
    EXPECT_GT(highlighted_pixels(read_window(window)), 100 * 20) << "the window lost its marking";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A second range marked after a first: the value column goes on showing
// the values at the cursor, as after the first.
TEST_F(Journey, ValuesStayWhileASecondRangeIsMarked) {
    ASSERT_FALSE(MakeRecording(3).empty());
    QMdiSubWindow* window = SignalWindows().front();
    const WindowPicture fitted = read_window(window);
    const int width = fitted.area_right - fitted.area_left;
    ASSERT_GT(width, 200);
    const size_t rows = fitted.traces.size();
    // Marked with Shift+Right, again so, then with "Bereich markieren" and a press further on.
    int n = 0;
    for (const int at : {width / 5, width / 2, width / 3}) {
        SCOPED_TRACE(at);
        const QPoint start(fitted.area_left + at, fitted.area_bottom / 2);
        click_in_window(window, start);
        if (++n < 3) {
            shift_right(60);
        } else {
            right_click_in_window(window, start, kMarkRange);
            const QPoint end(start.x() + width / 4, start.y());
            move_in_window(window, start, end);
            click_in_window(window, end);
        }
        const WindowPicture marked = read_window(window);
        SaveScreen("journey_values_while_marking_" + std::to_string(n));
        ASSERT_GT(highlighted_pixels(marked), 40 * 20) << "no range marked";
        EXPECT_EQ(marked.values.size(), rows) << "the value column does not show every row's value";
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// Shift+Right marks a range; "Ausschnitt speichern" writes a file that
// holds the marked span of the recording.
TEST_F(Journey, SectionSaveWritesTheRangeMarkedByShiftRight) {
    const std::string recorded = MakeRecording(3);
    ASSERT_FALSE(recorded.empty());
    QMdiSubWindow* window = SignalWindows().front();
    const WindowPicture fitted = read_window(window);
    const int width = fitted.area_right - fitted.area_left;
    ASSERT_GT(width, 200);
    click_in_window(window, QPoint(fitted.area_left + width / 5, fitted.area_bottom / 2));
    const int64_t from = cursor_ms(window);
    shift_right(120);
    const int64_t to = cursor_ms(window);
    ASSERT_GT(to, from) << "Shift+Right did not move the cursor";
    SaveScreen("journey_range_marked_by_shift_right");
    ASSERT_GT(highlighted_pixels(read_window(window)), 100 * 20) << "no range marked";

    const std::string section = (Home() / "section.sps").string();
    modal.Then(section_named(section));
    ClickMenu(QStringLiteral("Signaldatei"), kSaveSection);
    ASSERT_TRUE(modal.Done()) << "no file dialog";
    ASSERT_TRUE(wait_for([&] { return fs::exists(section); })) << "no " << section;

    kc::SignalFileReader original, copy;
    ASSERT_EQ(original.open(recorded), kc::SfResult::kOk);
    ASSERT_EQ(copy.open(section), kc::SfResult::kOk);
    const kc::SignalFileDirectory& o = original.directory();
    const kc::SignalFileDirectory& c = copy.directory();
    // The copy may begin before the marked start, where the replay finds the
    // state it starts from: it holds at least the marked span, and less than
    // the whole recording.
    EXPECT_GE((c.end_time - c.start_time) / 10, to - from - 1)
        << "the section spans " << (c.end_time - c.start_time) / 10 << " ms, marked " << to - from << " ms";
    EXPECT_LT(c.end_time - c.start_time, o.end_time - o.start_time) << "the whole recording";

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// Shift+Right marks a range; "Ausschnitt speichern" with a comment typed
// into the dialog's comment field: the copy carries that comment, and the
// recording keeps its own.
TEST_F(Journey, SectionCopyCarriesTheCommentTypedInItsDialog) {
    const std::string recorded = MakeRecording(2);
    ASSERT_FALSE(recorded.empty());
    std::string own_comment;
    kc::signal_file_read_comment(recorded, own_comment);
    QMdiSubWindow* window = SignalWindows().front();
    const WindowPicture fitted = read_window(window);
    click_in_window(window, QPoint(fitted.area_left + (fitted.area_right - fitted.area_left) / 5, fitted.area_bottom / 2));
    shift_right(120);

    const std::string section = (Home() / "kommentiert.sps").string();
    const QString typed = QStringLiteral("Anlauf Presse 2, Nachtschicht");
    QString offered;
    modal.Then([&](QWidget* dialog) {
        auto* comment = qobject_cast<QLineEdit*>(control(dialog, 1050));
        ASSERT_NE(comment, nullptr) << "no comment field";
        offered = comment->text();
        type_over(comment, typed);
        SaveScreen("journey_section_copy_comment");
        section_named(section)(dialog);
    });
    ClickMenu(QStringLiteral("Signaldatei"), kSaveSection);
    ASSERT_TRUE(modal.Done()) << "no file dialog";
    ASSERT_TRUE(wait_for([&] { return fs::exists(section); })) << "no " << section;
    EXPECT_EQ(offered.toStdString(), own_comment) << "the dialog did not offer the recording's comment";
    std::string copied, kept;
    ASSERT_EQ(kc::signal_file_read_comment(section, copied), 1) << "the copy's comment cannot be read";
    EXPECT_EQ(copied, typed.toStdString()) << "the copy's comment";
    kc::signal_file_read_comment(recorded, kept);
    EXPECT_EQ(kept, own_comment) << "the recording's comment changed";

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// "Bereich markieren" with no move after it: both marks stand on one time.
// The export of that range says the range is empty and writes no file.
TEST_F(Journey, ExportOfARangeWithBothMarksOnOneTimeSaysItIsEmpty) {
    ASSERT_FALSE(MakeRecording(2).empty());
    QMdiSubWindow* window = SignalWindows().front();
    const WindowPicture fitted = read_window(window);
    const QPoint at(fitted.area_left + (fitted.area_right - fitted.area_left) / 4, fitted.area_bottom / 2);
    click_in_window(window, at);
    right_click_in_window(window, at, kMarkRange);
    const std::string csv = (Home() / "empty.csv").string();
    QString said;
    modal.Then([&](QWidget* dialog) {
        csv_export(modal, csv, kRangeMarked, {}, 1)(dialog);
        // What the export says comes once the dialog is closed.
        modal.Then([&](QWidget* box) { said = confirm_message(box); });
    });
    ClickMenu(QStringLiteral("Signaldatei"), kExportCommand);
    EXPECT_TRUE(modal.Done()) << "no message after the export dialog";
    modal.Clear();
    EXPECT_TRUE(said.contains(QStringLiteral("leer"))) << "said: " << said.toStdString();
    EXPECT_FALSE(fs::exists(csv)) << "a file with no row between the marks";

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The marked range of the active signal window, in the file's 0.1 ms units.
// The range marked in the window of index `index`, else in the first window
// that has one.
std::pair<int64_t, int64_t> marked_range(int index = -1) {
    for (int i = 0; i < 50; ++i)
        if (const kc::SignalWindowState* w = kc::signal_window_services().Window(i);
            w && w->mark_time_a && w->mark_time_b && (index < 0 || i == index))
            return {std::min(w->mark_time_a, w->mark_time_b), std::max(w->mark_time_a, w->mark_time_b)};
    return {0, 0};
}

std::vector<kc::TriggerEventEntry> events_of(const std::string& path) {
    kc::SignalFileReader reader;
    std::vector<kc::TriggerEventEntry> events;
    EXPECT_EQ(reader.open(path), kc::SfResult::kOk) << path;
    EXPECT_EQ(reader.read_trigger_events(events), kc::SfResult::kOk) << path;
    return events;
}

std::string event_list(const std::vector<kc::TriggerEventEntry>& events) {
    std::string out;
    for (const kc::TriggerEventEntry& e : events) out += std::to_string(e.time) + "#" + std::to_string(e.trigger) + " ";
    return out;
}

// "Ausschnitt speichern" over a marked range that holds trigger events, and
// over one between two events: the copy begins at the range and holds
// exactly the range's events, each once, and every value it stores is the
// value the recording holds at that time.
TEST_F(Journey, SectionCopyHoldsExactlyTheRangesRecordsAndEvents) {
    const std::string recorded = MakeRecording(6);
    ASSERT_FALSE(recorded.empty());
    const std::vector<kc::TriggerEventEntry> source_events = events_of(recorded);
    ASSERT_GE(source_events.size(), 4u) << "the recording holds too few trigger events to mark between them";
    QMdiSubWindow* window = SignalWindows().front();
    const WindowPicture fitted = read_window(window);
    const int width = fitted.area_right - fitted.area_left;
    const int y = fitted.area_bottom / 2;
    // The file's time a click at x puts the cursor on: the start of the
    // range one Shift+Right marks from there.
    auto time_at = [&](int x) {
        click_in_window(window, QPoint(x, y));
        shift_right(1);
        return marked_range().first;
    };
    const int x1 = fitted.area_left + width / 5, x2 = fitted.area_left + 3 * width / 5;
    const int64_t t1 = time_at(x1), t2 = time_at(x2);
    ASSERT_GT(t2, t1);
    const double units_per_pixel = double(t2 - t1) / (x2 - x1);
    // A range of a few pixels inside the widest gap between two events.
    size_t gap = 1;
    for (size_t i = 1; i < source_events.size(); ++i)
        if (source_events[i].time - source_events[i - 1].time > source_events[gap].time - source_events[gap - 1].time)
            gap = i;
    const int64_t gap_width = source_events[gap].time - source_events[gap - 1].time;
    ASSERT_GT(gap_width, 8 * units_per_pixel) << "no gap between events is wide enough to mark";
    struct Case {
        const char* name;
        int64_t from;  // where the range starts, in the file's units
        int steps;
    };
    const Case cases[] = {
        {"with events", t1, 120},
        {"between two events", source_events[gap - 1].time + gap_width / 4, int(gap_width / 2 / units_per_pixel)},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int x = x1 + int(std::lround(double(c.from - t1) / units_per_pixel));
        ASSERT_GT(x, fitted.area_left);
        ASSERT_LT(x, fitted.area_right);
        click_in_window(window, QPoint(x, y));
        shift_right(c.steps);
        const auto [start, end] = marked_range();
        ASSERT_LT(start, end) << "no range marked";

        const std::string section = (Home() / ("section" + std::to_string(++n) + ".sps")).string();
        modal.Then(section_named(section));
        ClickMenu(QStringLiteral("Signaldatei"), kSaveSection);
        ASSERT_TRUE(modal.Done()) << "no file dialog";
        ASSERT_TRUE(wait_for([&] { return fs::exists(section); })) << "no " << section;

        std::vector<kc::TriggerEventEntry> expected, copied;
        for (const kc::TriggerEventEntry& e : source_events)
            if (e.time >= start && e.time <= end) expected.push_back({e.time, 0, e.trigger});
        for (const kc::TriggerEventEntry& e : events_of(section)) copied.push_back({e.time, 0, e.trigger});
        EXPECT_EQ(event_list(copied), event_list(expected)) << "range " << start << " to " << end;

        kc::SignalFileReader copy;
        ASSERT_EQ(copy.open(section), kc::SfResult::kOk);
        EXPECT_GE(copy.directory().start_time, start) << "the copy begins before the range";
        EXPECT_LE(copy.directory().end_time, end + 1) << "the copy ends after the range";
        const kc::ProjectConfigRecord& project = *kc::g_project_config->live();
        const auto source_values = stored_values(recorded, project);
        const auto copied_values = stored_values(section, project);
        size_t compared = 0;
        for (const auto& [record, values] : copied_values) {
            const auto in_source = source_values.find(record);
            ASSERT_NE(in_source, source_values.end()) << "record " << record << " is not in the recording";
            for (const StoredValue& v : values) {
                if (v.ended) continue;
                const StoredValue* held = value_in_force(in_source->second, v.time);
                ASSERT_NE(held, nullptr) << "record " << record << " at " << v.time;
                EXPECT_EQ(v.raw, held->raw) << "record " << record << " at " << v.time;
                ++compared;
            }
        }
        EXPECT_GT(compared, 0u) << "the copy stores no value";
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

// The records of `path` of the given types inside start < time <= end, as
// "time/channel/type" in time order (file order within one time).
std::vector<std::string> records_in(const std::string& path, int64_t start, int64_t end, std::set<int> types) {
    std::vector<StoredRecord> picked;
    for (const StoredRecord& r : stored_records(path))
        if (r.time > start && r.time <= end && types.count(r.type)) picked.push_back(r);
    std::stable_sort(picked.begin(), picked.end(),
                     [](const StoredRecord& a, const StoredRecord& b) { return a.time < b.time; });
    std::vector<std::string> out;
    for (const StoredRecord& r : picked)
        out.push_back(std::to_string(r.time) + "/" + std::to_string(r.channel) + "/" + std::to_string(r.type));
    std::sort(out.begin(), out.end());
    return out;
}

// "Ausschnitt speichern" over a range of a recording of both drivers: the
// copy holds every data record, sample clock and trigger event of the
// range, each on the channel the recording holds it on (the trigger of the
// demo project fires on a byte of the S7).
TEST_F(Journey, SectionCopyKeepsTheSampleClocksAndTheChannelOfEachEvent) {
    const std::string recorded = MakeRecording(6);
    ASSERT_FALSE(recorded.empty());
    QMdiSubWindow* window = SignalWindows().front();
    const WindowPicture fitted = read_window(window);
    const int width = fitted.area_right - fitted.area_left;
    click_in_window(window, QPoint(fitted.area_left + width / 5, fitted.area_bottom / 2));
    shift_right(150);
    const auto [start, end] = marked_range();
    ASSERT_LT(start, end) << "no range marked";
    const std::string section = (Home() / "section.sps").string();
    modal.Then(section_named(section));
    ClickMenu(QStringLiteral("Signaldatei"), kSaveSection);
    ASSERT_TRUE(modal.Done()) << "no file dialog";
    ASSERT_TRUE(wait_for([&] { return fs::exists(section); })) << "no " << section;

    const auto source_events = records_in(recorded, start, end, {kc::kRecTriggerEvent});
    const auto source_clocks = records_in(recorded, start, end, {kc::kRecSampleClock});
    ASSERT_FALSE(source_events.empty()) << "no trigger event in the range " << start << " to " << end;
    ASSERT_FALSE(source_clocks.empty()) << "no sample clock in the range " << start << " to " << end;
    EXPECT_EQ(records_in(section, start, end, {kc::kRecTriggerEvent}), source_events);
    EXPECT_EQ(records_in(section, start, end, {kc::kRecSampleClock}), source_clocks);
    EXPECT_EQ(records_in(section, start, end, {kc::kRecData}), records_in(recorded, start, end, {kc::kRecData}));

    // A copy of a range of the copy, made in the copy's own window, holds
    // what the recording holds there too.
    QMdiSubWindow* shown = Reopen(section);
    ASSERT_NE(shown, nullptr) << "the copy does not open";
    const WindowPicture copy_fitted = read_window(shown);
    click_in_window(shown, QPoint(copy_fitted.area_left + (copy_fitted.area_right - copy_fitted.area_left) / 4,
                                  copy_fitted.area_bottom / 2));
    shift_right(80);
    auto* copy_window = dynamic_cast<korvex::sigwin::CGraphic*>(shown);
    ASSERT_NE(copy_window, nullptr);
    // The copy's own window: the recording's keeps its range too.
    const auto [start2, end2] = marked_range(copy_window->m_window_index);
    ASSERT_LT(start2, end2) << "no range marked in the copy";
    EXPECT_GE(start2, start);
    const std::string copy_of_copy = (Home() / "section2.sps").string();
    modal.Then(section_named(copy_of_copy));
    ClickMenu(QStringLiteral("Signaldatei"), kSaveSection);
    ASSERT_TRUE(modal.Done()) << "no file dialog";
    ASSERT_TRUE(wait_for([&] { return fs::exists(copy_of_copy); })) << "no " << copy_of_copy;
    const std::set<int> kept = {kc::kRecData, kc::kRecTriggerEvent, kc::kRecSampleClock};
    const std::vector<std::string> copied = records_in(copy_of_copy, start2, end2, kept),
                                   source = records_in(recorded, start2, end2, kept);
    std::vector<std::string> only_copied, only_source;
    std::set_difference(copied.begin(), copied.end(), source.begin(), source.end(), std::back_inserter(only_copied));
    std::set_difference(source.begin(), source.end(), copied.begin(), copied.end(), std::back_inserter(only_source));
    EXPECT_TRUE(only_copied.empty() && only_source.empty())
        << "range " << start2 << " to " << end2 << " of the copy (" << start << " to " << end
        << " of the recording): only in the copy's copy " << ::testing::PrintToString(only_copied)
        << ", only in the recording " << ::testing::PrintToString(only_source);

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// Ctrl+Z over a range marked at a time base of 2 ms, half, once and 1.9
// times as wide as the area: the whole range is on screen afterwards, and it
// fills most of the area.
TEST_F(Journey, ZoomToTheMarkedRangeShowsTheWholeRange) {
    ASSERT_FALSE(MakeRecording(7).empty());
    QMdiSubWindow* window = SignalWindows().front();
    auto* graphic = dynamic_cast<korvex::sigwin::CGraphic*>(window);
    ASSERT_NE(graphic, nullptr);
    for (const double widths : {0.5, 1.0, 1.9}) {
        SCOPED_TRACE(std::to_string(widths) + " area widths");
        QWidget* base = control(window, 1059);
        type_into(base, QStringLiteral("2"));
        type_into(control(window, 1064), QStringLiteral("ms"));
        click(base);
        press_key(Qt::Key_Return);
        const WindowPicture shown = read_window(window);
        const int width = shown.area_right - shown.area_left;
        ASSERT_GT(width, 200);
        click_in_window(window, QPoint(shown.area_left + 5, shown.area_bottom / 2));
        press_key(Qt::Key_Home, Qt::ControlModifier);
        shift_right(int(width * widths));
        const auto [start, end] = marked_range();
        ASSERT_LT(start, end) << "no range marked";
        press_key(Qt::Key_Z, Qt::ControlModifier);
        const WindowPicture zoomed = read_window(window);
        const korvex::sigwin::GdiRect area = graphic->SignalArea();
        const int64_t first = graphic->XToTime(graphic->m_window_index, area.left);
        const int64_t last = graphic->XToTime(graphic->m_window_index, area.right);
        SaveScreen("journey_zoomed_to_" + std::to_string(int(widths * 10)) + "_tenths_of_the_area");
        EXPECT_LE(first, start) << "the range begins left of the area";
        EXPECT_GE(last, end) << "the range ends right of the area";
        EXPECT_GE(double(end - start), 0.9 * double(last - first))
            << "the range takes " << end - start << " of " << last - first << " shown";
        EXPECT_GT(zoomed.traces.size(), 0u);
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

}  // namespace
}  // namespace journey
