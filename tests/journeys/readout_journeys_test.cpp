// Journeys of the signal window's read-outs over a real recording: after a
// scroll, a search or a sash drag the value column shows the file's values
// at the cursor, and the time axis shows only its own labels.
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "journey.h"
#include "recorded_values.h"
#include "window_readouts.h"
#include "core/config/project_config.h"
#include "core/consumer/channel_table.h"
#include "core/signal_row.h"
#include "signal_window/window/online_wnd.h"

namespace journey {
namespace readouts {

namespace kc = korvex::core;
namespace sw = korvex::sigwin;

constexpr int kCursorField = 1050, kTimeBase = 1059, kAxisBar = 33000;

sw::COnlineWnd* engine(QMdiSubWindow* window) { return dynamic_cast<sw::COnlineWnd*>(window); }

QImage grab(QWidget* widget) {
    QApplication::processEvents();
    const QPoint at = widget->mapToGlobal(QPoint(0, 0));
    return QGuiApplication::primaryScreen()
        ->grabWindow(0, at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Sends a key to the widget with the keyboard focus, as a person's typing goes.
void key_to_focus(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
    QTest::keyClick(focus, key, modifiers);
}

// Ink in the time-axis bar's ruler strip outside the columns from `left`
// to `right`, where only the bar's face belongs, away from the bar's own
// fields: what a ruler drawn for another area left behind.
int stray_axis_ink(QMdiSubWindow* window, int left, int right) {
    QWidget* bar = control(window, kAxisBar);
    if (!bar) return -1;
    const QImage im = grab(bar);
    std::vector<QRect> fields;
    for (QWidget* child : bar->findChildren<QWidget*>())
        if (child->isVisible()) fields.push_back(child->geometry().adjusted(-1, -1, 1, 1));
    const QRgb face = im.pixel(1, im.height() - 2);
    int n = 0;
    for (int y = 2; y < std::min(20, im.height()); ++y)
        for (int x = 0; x < im.width(); ++x) {
            if (x >= left - 3 && x <= right + 1) continue;
            bool covered = false;
            for (const QRect& f : fields) covered = covered || f.contains(x, y);
            n += !covered && im.pixel(x, y) != face;
        }
    return n;
}

// Labels of the ruler between `left` and `right`: runs of ink columns in
// the labels' band, each centred on a major tick (a line from y 5) unless
// it is moved in at an edge of the area. Labels drawn over one another
// make runs that fit no tick.
std::vector<std::string> axis_faults(QMdiSubWindow* window, int left, int right) {
    QWidget* bar = control(window, kAxisBar);
    if (!bar) return {"no time-axis bar"};
    const QImage im = grab(bar);
    const QRgb face = im.pixel(1, im.height() - 2);
    const auto on = [&](int x, int y) { return x >= 0 && x < im.width() && y < im.height() && im.pixel(x, y) != face; };
    std::vector<int> ticks;
    for (int x = left; x <= right; ++x)
        if (on(x, 5) && on(x, 6)) ticks.push_back(x);
    std::vector<std::pair<int, int>> labels;
    for (int x = left, start = -1, gap = 0; x <= right + 1; ++x) {
        bool ink = false;
        for (int y = 10; y < 20; ++y) ink = ink || (x <= right && on(x, y));
        if (ink) {
            if (start < 0) start = x;
            gap = 0;
        } else if (start >= 0 && ++gap >= 4) {
            labels.push_back({start, x - gap});
            start = -1;
        }
    }
    std::vector<std::string> faults;
    if (ticks.empty()) faults.push_back("no major tick");
    for (const auto& [from, to] : labels) {
        const int centre = (from + to) / 2;
        bool fits = from <= left + 1 || to >= right - 1;
        for (int t : ticks) fits = fits || std::abs(t - centre) <= 3;
        if (!fits)
            faults.push_back("a label from x " + std::to_string(from) + " to " + std::to_string(to) +
                             " lies on no tick (ticks at " + ::testing::PrintToString(ticks) + ")");
    }
    return faults;
}

// The window at a time base of 1 ms, at which the recording is wider than
// it: its picture and its horizontal scroll bar.
void fine_time_base(QMdiSubWindow* window, WindowPicture* picture, QScrollBar** bar) {
    QWidget* base = control(window, kTimeBase);
    ASSERT_NE(base, nullptr) << "no time-base field";
    type_into(base, QStringLiteral("1"));
    QTest::keyClick(base, Qt::Key_Return);
    *picture = read_window(window);
    ASSERT_GT(picture->area_right - picture->area_left, 200);
    *bar = window->findChild<QScrollBar*>(QStringLiteral("horizontal_bar"));
    ASSERT_NE(*bar, nullptr);
    ASSERT_GT((*bar)->maximum(), (*bar)->minimum()) << "the file fits the window";
}

// A recording at a fine time base, wider than its window: after each kind
// of horizontal scroll the value column shows the file's values at the
// cursor's new time, as the cursor field does.
TEST_F(Journey, ReadOutsFollowEveryHorizontalScroll) {
    const std::string file = MakeRecording(3);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* window = SignalWindows().front();
    const std::map<int, std::vector<StoredValue>> stored = stored_values(file, *kc::g_project_config->live());
    WindowPicture picture;
    QScrollBar* bar = nullptr;
    ASSERT_NO_FATAL_FAILURE(fine_time_base(window, &picture, &bar));
    const int width = picture.area_right - picture.area_left;
    const QPoint middle(picture.area_left + width / 2, picture.area_bottom / 2);
    click_in_window(window, middle);
    EXPECT_EQ(settled_faults(window, stored), std::vector<std::string>{}) << "after a click";

    struct Scroll {
        const char* name;
        std::function<void()> act;
    };
    const Scroll scrolls[] = {
        {"thumb_to_the_end",
         [&] {
             const QRect thumb = scroll_thumb(bar);
             drag(bar, thumb.center(), bar, QPoint(bar->width() - 2, thumb.center().y()));
         }},
        {"click_in_the_track",
         [&] {
             // Halfway between the left arrow and the thumb: a page to the left.
             const QRect thumb = scroll_thumb(bar);
             click_at(bar, QPoint((bar->height() + thumb.left()) / 2, thumb.center().y()));
         }},
        {"ctrl_home",
         [&] {
             click_in_window(window, middle);
             key_to_focus(Qt::Key_Home, Qt::ControlModifier);
         }},
        {"ctrl_end",
         [&] {
             click_in_window(window, middle);
             key_to_focus(Qt::Key_End, Qt::ControlModifier);
         }},
        {"ctrl_z_to_a_marked_range",
         [&] {
             click_in_window(window, QPoint(picture.area_left + width / 4, picture.area_bottom / 2));
             shift_right(30);
             key_to_focus(Qt::Key_Z, Qt::ControlModifier);
         }},
    };
    for (const Scroll& s : scrolls) {
        SCOPED_TRACE(s.name);
        const QString before = qobject_cast<QLineEdit*>(control(window, kCursorField))->text();
        s.act();
        const std::vector<std::string> faults = settled_faults(window, stored);
        SaveScreen(std::string("journey_readouts_") + s.name);
        EXPECT_NE(qobject_cast<QLineEdit*>(control(window, kCursorField))->text(), before) << "the cursor stayed";
        EXPECT_TRUE(faults.empty()) << listed(faults);
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// Line steps shift the picture and draw only the new columns: after clicks
// on the scroll bar's arrows (1 px a click) and Ctrl+arrow keys (10 px)
// either way, the traces stand where a drawing of the whole width at that
// position puts them, and the read-outs follow.
TEST_F(Journey, LineStepsDrawTheTracesWhereTheWholeWidthDoes) {
    const std::string file = MakeRecording(3);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* window = SignalWindows().front();
    sw::COnlineWnd* w = engine(window);
    ASSERT_NE(w, nullptr);
    const std::map<int, std::vector<StoredValue>> stored = stored_values(file, *kc::g_project_config->live());
    WindowPicture first;
    QScrollBar* bar = nullptr;
    ASSERT_NO_FATAL_FAILURE(fine_time_base(window, &first, &bar));
    const int width = first.area_right - first.area_left;
    const QPoint middle(first.area_left + width / 2, first.area_bottom / 2);
    // Away from the file's start, so that steps to the left move too.
    click_at(bar, QPoint(bar->width() / 2, bar->height() / 2));
    // Columns of the signal area where the two pictures differ.
    const auto differing = [&](const QImage& a, const QImage& b) {
        int n = 0;
        for (int x = first.area_left + 1; x < first.area_right; ++x) {
            bool same = true;
            for (int y = 0; same && y < first.area_bottom; ++y) same = a.pixel(x, y) == b.pixel(x, y);
            n += !same;
        }
        return n;
    };
    const QPoint right_arrow(bar->width() - bar->height() / 2, bar->height() / 2),
        left_arrow(bar->height() / 2, bar->height() / 2);
    struct Steps {
        const char* name;
        std::function<void()> step;
        int times;
    };
    const Steps series[] = {
        {"right_arrow", [&] { click_at(bar, right_arrow); }, 6},
        {"ctrl_right", [&] { key_to_focus(Qt::Key_Right, Qt::ControlModifier); }, 3},
        {"left_arrow", [&] { click_at(bar, left_arrow); }, 6},
        {"ctrl_left", [&] { key_to_focus(Qt::Key_Left, Qt::ControlModifier); }, 3},
    };
    for (const Steps& s : series) {
        SCOPED_TRACE(s.name);
        click_in_window(window, middle);
        const int64_t before = w->m_scroll_x;
        for (int i = 0; i < s.times; ++i) s.step();
        EXPECT_NE(w->m_scroll_x, before) << "the view stayed";
        const QImage stepped = read_window(window).image;
        SaveScreen(std::string("journey_line_steps_") + s.name);
        // The whole width drawn anew where the steps left the view.
        sw::COnlineWnd::s_last_scroll_code = sw::kThumbPosition;
        w->OnHScroll(sw::kEndScroll, 0);
        const QImage whole = read_window(window).image;
        // The blinking cursor may differ in a column or two; a shifted
        // picture differs in most.
        EXPECT_LE(differing(stepped, whole), 3) << "at position " << w->m_scroll_x;
        const std::vector<std::string> faults = settled_faults(window, stored);
        EXPECT_TRUE(faults.empty()) << listed(faults);
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A search moves the cursor to its hit while its dialog stays open: the
// value column shows the file's values there at once, and still after the
// dialog closed. The analogue search looks for a value the file holds
// later, the bit-pattern search for the first bit row's other level, the
// trigger search for the next trigger event, the time jump for a time
// further on, the marker search for a marker placed there.
TEST_F(Journey, ReadOutsFollowTheCursorToEachSearchHit) {
    const std::string file = MakeRecording(3);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* window = SignalWindows().front();
    sw::COnlineWnd* w = engine(window);
    ASSERT_NE(w, nullptr);
    const kc::ProjectConfigRecord& project = *kc::g_project_config->live();
    const std::map<int, std::vector<StoredValue>> stored = stored_values(file, project);
    const kc::OnlineSet* set = w->Set(w->m_window_index);
    ASSERT_TRUE(set && set->rows && set->row_count > 0);
    const WindowPicture picture = read_window(window);
    const int width = picture.area_right - picture.area_left;
    ASSERT_GT(width, 100);
    auto* cursor = qobject_cast<QLineEdit*>(control(window, kCursorField));
    ASSERT_NE(cursor, nullptr);
    const auto values_of = [&](const SignalRow& row) {
        const auto it = stored.find(project.index_of(row.record));
        return it == stored.end() ? std::vector<StoredValue>{} : it->second;
    };
    const auto row_name = [](const SignalRow& row) { return QString::fromLatin1(row.address).simplified(); };

    struct Search {
        const char* name;
        // Opens the search dialog, as a person does.
        std::function<void()> open;
        // Fills the dialog in for a search from the cursor at time t and
        // presses its search button.
        std::function<void(QWidget* dialog, int64_t t)> fill;
        int close_id;
    };
    const Search searches[] = {
        {"analogue", [] { key_to_focus(Qt::Key_A, Qt::NoModifier); },
         [&](QWidget* dialog, int64_t t) {
             // The first register row whose value changes after the cursor,
             // and a value it takes there that is not within one of its value at t.
             auto* signal = qobject_cast<QComboBox*>(control(dialog, 1095));
             ASSERT_NE(signal, nullptr);
             for (int i = 0; i < set->row_count; ++i) {
                 const SignalRow& row = set->rows[i];
                 if (!row.record || (row.type & kRowTypeBit)) continue;
                 const std::vector<StoredValue> values = values_of(row);
                 const StoredValue* now = value_in_force(values, t);
                 if (!now) continue;
                 for (const StoredValue& v : values) {
                     if (v.time <= t || v.ended) continue;
                     const double a = kc::acq_raw_as_double(row.record->data_type, v.raw),
                                  b = kc::acq_raw_as_double(row.record->data_type, now->raw);
                     if (std::abs(a - b) <= 2) continue;
                     int entry = -1;
                     for (int k = 0; k < signal->count() && entry < 0; ++k)
                         if (signal->itemText(k).simplified().endsWith(row_name(row))) entry = k;
                     if (entry < 0) continue;
                     if (signal->currentIndex() != entry) choose(signal, entry);
                     type_into(control(dialog, 1050), QString::number(qlonglong(a)));
                     click_at(button_by_id(dialog, 1054), QPoint(6, button_by_id(dialog, 1054)->height() / 2));
                     click(button_by_id(dialog, 1));
                     return;
                 }
             }
             FAIL() << "no register changes after the cursor";
         },
         2},
        {"bit_pattern", [] { key_to_focus(Qt::Key_B, Qt::NoModifier); },
         [&](QWidget* dialog, int64_t t) {
             int first_bit = -1;
             for (int i = 0; i < set->row_count && first_bit < 0; ++i)
                 if (set->rows[i].record && (set->rows[i].type & kRowTypeBit)) first_bit = i;
             ASSERT_GE(first_bit, 0) << "no bit row";
             const std::vector<StoredValue> values = values_of(set->rows[first_bit]);
             const StoredValue* now = value_in_force(values, t);
             auto* field = qobject_cast<QLineEdit*>(control(dialog, 1061));
             ASSERT_NE(field, nullptr);
             click(field);
             QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
             QTest::keyClicks(field, now && now->raw ? QStringLiteral("0") : QStringLiteral("1"));
             click_at(button_by_id(dialog, 1054), QPoint(6, button_by_id(dialog, 1054)->height() / 2));
             click(button_by_id(dialog, 1140));
         },
         1141},
        {"trigger", [this] { ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, 32798); },
         [&](QWidget* dialog, int64_t) {
             // Every trigger, forward: the recording's next trigger event.
             auto* triggers = qobject_cast<QComboBox*>(control(dialog, 1142));
             ASSERT_NE(triggers, nullptr);
             ASSERT_GT(triggers->count(), 0);
             if (triggers->currentIndex() != 0) choose(triggers, 0);
             click_at(button_by_id(dialog, 1054), QPoint(6, button_by_id(dialog, 1054)->height() / 2));
             click(button_by_id(dialog, 32798));
         },
         2},
        {"time_jump", [this] { ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, 32799); },
         [&](QWidget* dialog, int64_t) {
             // A time four fifths of the way along, as the cursor field writes it.
             const QString target = QString::fromStdString(w->FormatTime(
                 w->m_window_index, picture.area_left + width * 4 / 5, nullptr, false, true, false));
             type_into(control(dialog, 1091), target.left(12));
             click(button_by_id(dialog, 32799));
         },
         2},
        {"marker", [this] { ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, 32877); },
         [&](QWidget* dialog, int64_t) {
             auto* markers = qobject_cast<QComboBox*>(control(dialog, 1292));
             ASSERT_NE(markers, nullptr);
             ASSERT_GT(markers->count(), 1) << "the marker is not listed";
             choose(markers, 1);
             // Its list closed, so that the screen shows the window again.
             wait_for([markers] { return !markers->view()->isVisible(); }, 5000);
             click(button_by_id(dialog, 32877));
         },
         2},
    };
    // The marker the marker search finds, four fifths of the way along.
    ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Marker")}, 32861);
    modal.Then([](QWidget* note) {
        QTest::keyClicks(control(note, 1050), QStringLiteral("Hier"));
        // A click beside the note commits it.
        QTest::mouseClick(note, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    });
    click_in_window(window, QPoint(picture.area_left + width * 4 / 5, picture.area_bottom / 2));
    ASSERT_TRUE(modal.Done()) << "no note to write";
    for (const Search& s : searches) {
        SCOPED_TRACE(s.name);
        // From a fifth of the way along, so that the hit lies ahead.
        click_in_window(window, QPoint(picture.area_left + width / 5, picture.area_bottom / 2));
        ASSERT_EQ(settled_faults(window, stored), std::vector<std::string>{}) << "after a click";
        const QString before = cursor->text();
        const int64_t from = w->m_cursor_time;
        std::vector<std::string> open_faults;
        QString moved_to;
        modal.Then([&](QWidget* dialog) {
            s.fill(dialog, from);
            wait_for([&] { return cursor->text() != before; }, 10000);
            moved_to = cursor->text();
            open_faults = settled_faults(window, stored);
            SaveScreen(std::string("journey_readouts_search_") + s.name + "_open");
            click(button_by_id(dialog, s.close_id));
        });
        click_in_window(window, QPoint(picture.area_left + width / 5, picture.area_bottom / 2));
        s.open();
        ASSERT_TRUE(modal.Done()) << "the search dialog did not show";
        EXPECT_NE(moved_to, before) << "the search moved no cursor";
        EXPECT_TRUE(open_faults.empty()) << "while the dialog is open:" << listed(open_faults);
        const std::vector<std::string> closed = settled_faults(window, stored);
        SaveScreen(std::string("journey_readouts_search_") + s.name + "_closed");
        EXPECT_TRUE(closed.empty()) << "after the dialog closed:" << listed(closed);
    }
    // The project lists the recording, and the file has its new marker.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A bit pattern searched backwards from the end of the view (End): its hit is
// where the latest run of the pattern before the cursor ends, and the
// cursor stands on that run's last sample, so the file holds the pattern at
// the cursor's time and the value column beside the row shows it. Searched
// again, the run before it. At a time base of 1 ms a column spans half a
// sample interval, so each run holds a column's left edge, whose values the
// column shows.
TEST_F(Journey, BackwardBitPatternHitShowsThePatternAtTheCursor) {
    const std::string file = MakeRecording(3);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* window = SignalWindows().front();
    sw::COnlineWnd* w = engine(window);
    ASSERT_NE(w, nullptr);
    const kc::ProjectConfigRecord& project = *kc::g_project_config->live();
    const std::map<int, std::vector<StoredValue>> stored = stored_values(file, project);
    const kc::OnlineSet* set = w->Set(w->m_window_index);
    ASSERT_TRUE(set && set->rows && set->row_count > 0);
    int bit_row = -1;
    for (int i = 0; i < set->row_count && bit_row < 0; ++i)
        if (set->rows[i].record && (set->rows[i].type & kRowTypeBit)) bit_row = i;
    ASSERT_GE(bit_row, 0) << "no bit row";
    AddressRecord* rec = set->rows[bit_row].record;
    ASSERT_TRUE(stored.count(project.index_of(rec)));
    const std::vector<StoredValue>& values = stored.at(project.index_of(rec));
    QWidget* base = control(window, kTimeBase);
    ASSERT_NE(base, nullptr) << "no time-base field";
    type_into(base, QStringLiteral("1"));
    QTest::keyClick(base, Qt::Key_Return);
    const WindowPicture picture = read_window(window);
    click_in_window(window, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
    key_to_focus(Qt::Key_End, Qt::NoModifier);

    for (const char* level : {"1", "0"}) {
        SCOPED_TRACE(std::string("pattern ") + level);
        const uint32_t wanted = level[0] == '1' ? 1 : 0;
        const QString text = QString::fromStdString(sw::CGraphic::FormatValue(
            double(rec->offset) + rec->factor * kc::acq_raw_as_double(rec->data_type, wanted), rec,
            korvex::core::NumberFor::person));
        int64_t previous = w->m_cursor_time;
        for (int search = 0; search < 2; ++search) {
            modal.Then([&](QWidget* dialog) {
                // The first field is the first bit row's; what is typed
                // replaces what it held.
                type_over(control(dialog, 1061), QString::fromLatin1(level));
                check(button_by_id(dialog, 1055));
                click(button_by_id(dialog, 1140));
                click(button_by_id(dialog, 1141));
            });
            ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, 32796);
            ASSERT_TRUE(modal.Done()) << "the bit-pattern search did not show";
            const int64_t at = w->m_cursor_time;
            ASSERT_LT(at, previous) << "search " << search << " found nothing before the cursor";
            const StoredValue* held = value_in_force(values, at);
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(held->raw != 0, wanted != 0) << "search " << search << ": the file holds the other level at "
                                                   << at;
            bool shown = false;
            wait_for([&] {
                bool inked = false;
                return shown = value_column_shows(read_window(window), w, bit_row, {text}, &inked);
            }, 3000);
            SaveScreen(std::string("journey_backward_pattern_") + level + "_" + std::to_string(search));
            EXPECT_TRUE(shown) << "search " << search << ": the value column does not show " << text.toStdString();
            previous = at;
        }
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// Drags a sash with the left button from x `from` to x `to` of the client,
// at height y, in steps as a hand moves. `paced`: the window paints after
// every step and before the release, as it has time to under a hand.
void drag_sash(QMdiSubWindow* window, int from, int to, int y, bool paced) {
    const auto [target, at] = content_at(window, QPoint(from, y));
    QTest::mouseMove(target, at);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at);
    const int steps = 10;
    for (int i = 1; i <= steps; ++i) {
        QTest::mouseMove(target, at + QPoint((to - from) * i / steps, 0));
        if (paced) QApplication::processEvents();
    }
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at + QPoint(to - from, 0));
}

// The left sash dragged 100 pixels to the right, then the right sash 100
// pixels to the left, each once in a quick sweep and once at a hand's pace
// (the window painting between the steps and before the release): the
// time axis shows only the labels of the new area, each on its tick,
// nothing over the panes, and the value column the file's values at the
// cursor, without a click.
TEST_F(Journey, SashDragsKeepTheAxisAndTheValueColumn) {
    const std::string file = MakeRecording(3);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* window = SignalWindows().front();
    const std::map<int, std::vector<StoredValue>> stored = stored_values(file, *kc::g_project_config->live());
    WindowPicture picture = read_window(window);
    ASSERT_GT(picture.area_right - picture.area_left, 300);
    click_in_window(window, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
    ASSERT_EQ(settled_faults(window, stored), std::vector<std::string>{}) << "after a click";
    ASSERT_EQ(axis_faults(window, picture.area_left, picture.area_right), std::vector<std::string>{}) << "before";

    struct Sash {
        const char* name;
        bool left, paced;
        int by;
    };
    for (const Sash& s : {Sash{"left", true, false, 100}, Sash{"right", false, false, -100},
                          Sash{"left_paced", true, true, -60}, Sash{"right_paced", false, true, 60}}) {
        SCOPED_TRACE(s.name);
        const int from = s.left ? picture.area_left - 2 : picture.area_right + 2, to = from + s.by;
        drag_sash(window, from, to, picture.area_bottom / 2, s.paced);
        const WindowPicture after = read_window(window);
        if (s.left)
            EXPECT_NEAR(after.area_left, to, 3) << "the left sash did not follow the mouse";
        else
            EXPECT_NEAR(after.area_right, to, 3) << "the right sash did not follow the mouse";
        const std::vector<std::string> values = settled_faults(window, stored);
        // The window's own edges: a label moved in at an edge ends on the
        // area's last column, which the picture cannot tell from the sash.
        const sw::COnlineWnd* w = engine(window);
        const std::vector<std::string> axis = axis_faults(window, w->m_signal_area.left, w->m_signal_area.right);
        const int stray = stray_axis_ink(window, after.area_left, after.area_right);
        SaveScreen(std::string("journey_readouts_sash_") + s.name);
        EXPECT_TRUE(values.empty()) << listed(values);
        EXPECT_TRUE(axis.empty()) << listed(axis) << "\n  in the area from " << w->m_signal_area.left << " to "
                                  << w->m_signal_area.right;
        EXPECT_EQ(stray, 0) << "pixels of the ruler beside the area from " << after.area_left << " to "
                            << after.area_right;
        picture = after;
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

}  // namespace readouts
}  // namespace journey
