// Journeys of the signal window around its settings: a settings OK that
// changes nothing, a resize, the options' font size and signal colour, a
// click beside a bar's edge, and the units of the text display.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <map>
#include <tuple>

#include "journey.h"
#include "recorded_values.h"
#include "window_files.h"
#include "core/config/project_config.h"
#include "core/services.h"
#include "core/signal_row.h"
#include "shell/main_frame.h"
#include "signal_window/window/graphic.h"

namespace journey {
namespace view_settings {
namespace {

namespace kc = korvex::core;
using window_files::click_title_button;
using window_files::set_time_base;

constexpr uint32_t kOptions = 32847, kSignalSelection = 32829, kProjectSettings = 32787, kText = 32834,
                   kStopRecording = 32805;
constexpr int kOk = 1, kFontSize = 1099, kDefaultColours = 1264,
              kScalingList = 1018, kUnit = 1073, kScalingExponent = 1286;
// The two radio buttons of the signal colour on the options sheet.
constexpr int kColourRadios[] = {1054, 1055};

bool dark(QRgb p) { return std::max({qRed(p), qGreen(p), qBlue(p)}) < 110; }
bool green(QRgb p) { return qGreen(p) > 100 && qRed(p) < 80 && qBlue(p) < 80; }

// The cursor's column, green from the label band to the area's bottom; it
// blinks, so the picture is taken again until it shows. -1 when it never does.
int cursor_column(QMdiSubWindow* window, WindowPicture* shown = nullptr) {
    int found = -1;
    WindowPicture p;
    wait_for([&] {
        p = read_window(window);
        for (int x = p.area_left; x < p.area_right && found < 0; ++x) {
            int n = 0;
            for (int y = 0; y < p.area_bottom; ++y) n += green(p.image.pixel(x, y));
            if (n * 2 > p.area_bottom) found = x;
        }
        return found >= 0;
    }, 3000);
    if (shown) *shown = p;
    return found;
}

QString cursor_text(QMdiSubWindow* window) {
    auto* field = qobject_cast<QLineEdit*>(control(window, 1050));
    return field ? field->text() : QString();
}

// What a person reads of the view: the picture, the cursor's column and time.
struct View {
    WindowPicture picture;
    int cursor = -1;
    QString time;
};
View view_of(QMdiSubWindow* window) {
    View v;
    v.cursor = cursor_column(window, &v.picture);
    v.time = cursor_text(window);
    return v;
}

// The topmost ink of a row in a column, -1 where it has none.
int ink_top(const WindowPicture& p, int x, std::pair<int, int> row) {
    for (int y = row.first; y <= row.second; ++y)
        if (dark(p.image.pixel(x, y))) return y;
    return -1;
}

// Whether a vertical line (an edge, a trigger mark's dashes) runs through a
// row in a column: its ink there says nothing of the trace's level.
bool crossed(const WindowPicture& p, int x, std::pair<int, int> row) {
    int ink = 0;
    for (int y = row.first; y <= row.second; ++y) ink += dark(p.image.pixel(x, y)) ? 1 : 0;
    return ink * 2 > row.second - row.first + 1;
}

// Columns of `a`'s rows where `b` draws its traces otherwise (the cursors'
// columns left out, and rows that a vertical line crosses), of all compared.
std::pair<int, int> differing_columns(const View& a, const View& b) {
    int differ = 0, compared = 0;
    // The area's first columns left out: a full draw and a time-base change
    // start the trace's line one column apart there.
    for (int x = a.picture.area_left + 3; x < std::min(a.picture.area_right, b.picture.area_right) - 2; ++x) {
        if (std::abs(x - a.cursor) <= 4 || std::abs(x - b.cursor) <= 4) continue;
        ++compared;
        for (const auto& row : a.picture.traces)
            if (!crossed(a.picture, x, row) && !crossed(b.picture, x, row) &&
                ink_top(a.picture, x, row) != ink_top(b.picture, x, row)) {
                ++differ;
                break;
            }
    }
    return {differ, compared};
}

// The last column with any trace: where the file ends in the view.
int last_trace_column(const View& v) {
    int last = -1;
    for (int x = v.picture.area_left; x < v.picture.area_right; ++x) {
        if (std::abs(x - v.cursor) <= 4) continue;
        for (const auto& row : v.picture.traces)
            if (ink_top(v.picture, x, row) >= 0) last = x;
    }
    return last;
}

void expect_same_view(const View& before, const View& after, const char* when) {
    EXPECT_EQ(after.time, before.time) << when << ": the cursor's time";
    EXPECT_EQ(after.cursor, before.cursor) << when << ": the cursor's column (the view moved by "
                                           << after.cursor - before.cursor << " pixels)";
    const auto [differ, compared] = differing_columns(before, after);
    ASSERT_GT(compared, 100) << when;
    EXPECT_EQ(differ, 0) << when << ": " << differ << " of " << compared << " columns show other traces";
    EXPECT_EQ(last_trace_column(after), last_trace_column(before)) << when << ": the file's end moved";
}

QMdiSubWindow* only_window(const std::vector<QMdiSubWindow*>& windows) {
    return windows.size() == 1u ? windows.front() : nullptr;
}

// The signal index in the project's configuration of each row the window shows.
std::vector<int> row_records(CMainFrame* frame) {
    std::vector<int> out;
    const int w = frame->ActiveWindowIndex();
    kc::ProjectConfigRecord* live = kc::g_project_config ? kc::g_project_config->live() : nullptr;
    if (w < 0 || !live) return out;
    const kc::OnlineSet& set = live->online_sets[size_t(w)];
    for (int i = 0; set.rows && i < set.row_count; ++i)
        out.push_back(set.rows[i].record ? live->index_of(set.rows[i].record) : -1);
    return out;
}

// The bit a file holds at `time`; -1 before the first value, after the
// channel's end, or when it changes between `from` and `to` around it.
int bit_between(const std::vector<StoredValue>& values, int64_t from, int64_t to) {
    int bit = -1;
    for (const StoredValue& v : values) {
        if (v.time > to) break;
        const int now = v.ended ? -1 : int(v.raw & 1);
        if (v.time > from && now != bit) return -1;
        bit = now;
    }
    return bit;
}

// Per bit row (the first `bits` rows), the columns whose level differs from
// the file's at the axis's time of the column, of the columns compared, in
// columns [from, to). A level drawn at the row's top is 1.
std::pair<int, int> bits_against_file(int set, const WindowPicture& p, int from, int to,
                                      int cursor, const std::vector<int>& records, size_t bits,
                                      std::map<int, std::vector<StoredValue>>& stored, std::string* first) {
    int differ = 0, compared = 0;
    kc::SignalWindowServices& windows = kc::signal_window_services();
    for (int x = std::max(from, p.area_left + 1); x < to && x < p.area_right - 1; ++x) {
        if (std::abs(x - cursor) <= 4) continue;
        const int64_t before = windows.FormatTime(set, x - 1, nullptr), after = windows.FormatTime(set, x + 1, nullptr);
        for (size_t k = 0; k < bits && k < p.traces.size() && k < records.size(); ++k) {
            const auto [top, bottom] = p.traces[k];
            int ink = 0, first_y = -1;
            for (int y = top; y <= bottom; ++y)
                if (dark(p.image.pixel(x, y))) {
                    ++ink;
                    if (first_y < 0) first_y = y;
                }
            // An edge or a trigger mark runs through the row: no level there.
            if (first_y < 0 || ink * 2 > bottom - top + 1) continue;
            const int want = bit_between(stored[records[k]], before, after);
            if (want < 0) continue;
            const int shown = first_y - top < bottom - first_y ? 1 : 0;
            ++compared;
            if (shown != want) {
                if (++differ == 1 && first)
                    *first = "row " + std::to_string(k) + " at x " + std::to_string(x) + " shows " +
                             std::to_string(shown) + ", the file holds " + std::to_string(want);
            }
        }
    }
    return {differ, compared};
}

void ok_on_the_sheet(ModalAnswers& modal) {
    modal.Then([](QWidget* sheet) { click(button_by_id(sheet, kOk)); });
}

// A recorded file fitted into its window, the cursor clicked at three
// quarters of the way: Signalauswahl > OK without a change leaves the view
// as it was; so does Optionen > OK in a view of 1 ms scrolled to the cursor.
TEST_F(Journey, SettingsOkWithoutAChangeLeavesTheView) {
    const std::string file = MakeRecording(3);
    ASSERT_FALSE(file.empty());
    QMdiSubWindow* window = only_window(SignalWindows());
    ASSERT_NE(window, nullptr);
    const WindowPicture fitted = read_window(window);
    const int width = fitted.area_right - fitted.area_left;
    ASSERT_GT(width, 300);
    click_in_window(window, QPoint(fitted.area_left + width * 3 / 4, fitted.area_bottom / 2));
    const View before_selection = view_of(window);
    ASSERT_GE(before_selection.cursor, 0) << "no cursor";
    ASSERT_GE(before_selection.picture.traces.size(), 8u);

    ok_on_the_sheet(modal);
    ClickMenu(QStringLiteral("Signaldatei"), kSignalSelection);
    ASSERT_TRUE(modal.Done()) << "no signal selection";
    window = only_window(SignalWindows());
    ASSERT_NE(window, nullptr);
    const View after_selection = view_of(window);
    SaveScreen("journey_view_after_signal_selection_ok");
    expect_same_view(before_selection, after_selection, "Signalauswahl > OK");

    set_time_base(window, "1", "ms");
    click_in_window(window, QPoint(fitted.area_left + width / 5, fitted.area_bottom / 2));
    const View before_options = view_of(window);
    ASSERT_GE(before_options.cursor, 0) << "no cursor";
    ok_on_the_sheet(modal);
    ClickMenu(QStringLiteral("Optionen"), kOptions);
    ASSERT_TRUE(modal.Done()) << "no options";
    const View after_options = view_of(window);
    SaveScreen("journey_view_after_options_ok");
    expect_same_view(before_options, after_options, "Optionen > OK");

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A restored window of a recorded file, Optionen > OK, then the maximise
// button: every column of the bit rows, the new ones too, shows the level
// the file holds at the time the axis gives that column.
TEST_F(Journey, MaximisedWindowDrawsTheNewColumnsFromTheFile) {
    const std::string file = MakeRecording(3);
    ASSERT_FALSE(file.empty());
    QMdiSubWindow* window = only_window(SignalWindows());
    ASSERT_NE(window, nullptr);
    // Restored and made smaller, as a person drags its frame.
    window->showNormal();
    const QSize area = window->mdiArea()->viewport()->size();
    window->setGeometry(0, 0, area.width() * 3 / 5, area.height() * 4 / 5);
    ASSERT_TRUE(wait_for([&] { return !window->isMaximized() && window->width() < area.width(); }, 5000))
        << "the window stays maximised";
    const WindowPicture restored = read_window(window);
    const int width = restored.area_right - restored.area_left;
    ASSERT_GT(width, 200);
    set_time_base(window, "5", "ms");
    click_in_window(window, QPoint(restored.area_left + width * 2 / 3, restored.area_bottom / 2));
    ok_on_the_sheet(modal);
    ClickMenu(QStringLiteral("Optionen"), kOptions);
    ASSERT_TRUE(modal.Done()) << "no options";
    const int old_right = read_window(window).area_right;

    click_title_button(window, QStyle::SC_TitleBarMaxButton);
    ASSERT_TRUE(wait_for([&] { return window->isMaximized(); }, 5000)) << "the window is not maximised";
    WindowPicture maximised;
    const int cursor = cursor_column(window, &maximised);
    SaveScreen("journey_view_maximised_after_options");
    ASSERT_GT(maximised.area_right, old_right + 100) << "the area did not grow";

    const std::vector<int> records = row_records(Frame());
    ASSERT_GE(records.size(), 3u);
    std::map<int, std::vector<StoredValue>> stored = stored_values(file, *kc::g_project_config->live());
    const int set = Frame()->ActiveWindowIndex();
    std::string first_old, first_new;
    const auto [old_differ, old_compared] =
        bits_against_file(set, maximised, maximised.area_left, old_right, cursor, records, 3, stored, &first_old);
    const auto [new_differ, new_compared] = bits_against_file(set, maximised, old_right,
                                                              maximised.area_right, cursor, records, 3, stored, &first_new);
    ASSERT_GT(old_compared, 100) << "too few levels in the old columns";
    ASSERT_GT(new_compared, 100) << "too few levels in the new columns";
    EXPECT_LE(old_differ * 50, old_compared) << old_differ << " of " << old_compared
                                             << " old columns differ from the file, the first: " << first_old;
    EXPECT_LE(new_differ * 50, new_compared) << new_differ << " of " << new_compared
                                             << " new columns differ from the file, the first: " << first_new;

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The height of the names' letters in the name pane: the middle of their heights.
int name_height(const WindowPicture& p) {
    std::vector<int> heights;
    for (const auto& [top, bottom] : p.names) heights.push_back(bottom - top + 1);
    if (heights.empty()) return 0;
    std::nth_element(heights.begin(), heights.begin() + long(heights.size() / 2), heights.end());
    return heights[heights.size() / 2];
}

// Types `text` into an editable combo box, as a person does.
void type_into_combo(QWidget* page, int id, const QString& text) {
    auto* combo = qobject_cast<QComboBox*>(control(page, id));
    ASSERT_NE(combo, nullptr) << "no combo box " << id;
    type_into(combo->lineEdit() ? static_cast<QWidget*>(combo->lineEdit()) : combo, text);
}

// A recorded file shown; a bigger font size chosen on the options sheet:
// the open window's names are drawn in it at once, as after a restart.
TEST_F(Journey, NewFontSizeReachesTheOpenWindowAtOnce) {
    const std::string file = MakeRecording(2);
    ASSERT_FALSE(file.empty());
    QMdiSubWindow* window = only_window(SignalWindows());
    ASSERT_NE(window, nullptr);
    const WindowPicture before = read_window(window);
    ASSERT_EQ(before.names.size(), 8u) << ::testing::PrintToString(before.names);
    QString shown_size;
    modal.Then([&](QWidget* sheet) {
        QWidget* page = show_page_with(sheet, kFontSize);
        auto* combo = qobject_cast<QComboBox*>(control(page, kFontSize));
        ASSERT_NE(combo, nullptr);
        shown_size = combo->currentText();
        type_into_combo(page, kFontSize, QStringLiteral("18"));
        click(button_by_id(sheet, kOk));
    });
    ClickMenu(QStringLiteral("Optionen"), kOptions);
    ASSERT_TRUE(modal.Done()) << "no options";
    const WindowPicture after = read_window(window);
    SaveScreen("journey_font_size_after_options");
    EXPECT_GE(name_height(after), name_height(before) + 4)
        << "the names' letters are " << name_height(after) << " pixels high after the size " << shown_size.toStdString()
        << " became 18, " << name_height(before) << " before";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// Pixels of the signal area in a colour: neither black, grey nor white, nor
// the cursor's green.
int coloured_pixels(const WindowPicture& p) {
    int n = 0;
    for (int y = 0; y < p.area_bottom; ++y)
        for (int x = p.area_left + 1; x < p.area_right; ++x) {
            const QRgb c = p.image.pixel(x, y);
            const int spread = std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
            n += spread > 80 && !green(c);
        }
    return n;
}

// The signal colour radio of the options sheet that is checked, by its text.
QString checked_colour(QWidget* page) {
    for (int id : kColourRadios)
        if (auto* b = qobject_cast<QAbstractButton*>(control(page, id)); b && b->isChecked()) return b->text();
    return {};
}

// The demo's rows are black: the options name that colour "Schwarz".
// "Farbig" chosen there and the signal selection's default colours give
// coloured rows; "Schwarz" and the default colours again black ones.
TEST_F(Journey, SignalColourOptionNamesTheColourOfNewRows) {
    const std::string file = MakeRecording(2);
    ASSERT_FALSE(file.empty());
    QMdiSubWindow* window = only_window(SignalWindows());
    ASSERT_NE(window, nullptr);
    const WindowPicture black = read_window(window);
    ASSERT_GE(black.traces.size(), 8u);
    ASSERT_LT(coloured_pixels(black), 50) << "the demo's rows are not black";
    const struct {
        QString checked, choose;
        bool coloured;
        const char* screen;
    } rounds[] = {
        {QStringLiteral("Schwarz"), QStringLiteral("Farbig"), true, "journey_signal_colour_coloured"},
        {QStringLiteral("Farbig"), QStringLiteral("Schwarz"), false, "journey_signal_colour_black"},
    };
    for (const auto& round : rounds) {
        QString checked;
        modal.Then([&](QWidget* sheet) {
            QWidget* page = show_page_with(sheet, kColourRadios[0]);
            checked = checked_colour(page);
            for (int id : kColourRadios)
                // On its round mark: a radio button takes clicks on its mark and text only.
                if (auto* b = qobject_cast<QAbstractButton*>(control(page, id)); b && b->text() == round.choose)
                    click_at(b, QPoint(8, b->height() / 2));
            SaveScreen(std::string(round.screen) + "_options");
            click(button_by_id(sheet, kOk));
        });
        ClickMenu(QStringLiteral("Optionen"), kOptions);
        ASSERT_TRUE(modal.Done()) << "no options";
        EXPECT_EQ(checked.toStdString(), round.checked.toStdString()) << "the checked signal colour";
        modal.Then([](QWidget* sheet) {
            click(button_by_id(sheet, kDefaultColours));
            click(button_by_id(sheet, kOk));
        });
        ClickMenu(QStringLiteral("Signaldatei"), kSignalSelection);
        ASSERT_TRUE(modal.Done()) << "no signal selection";
        window = only_window(SignalWindows());
        ASSERT_NE(window, nullptr);
        const WindowPicture p = read_window(window);
        SaveScreen(round.screen);
        if (round.coloured)
            EXPECT_GT(coloured_pixels(p), 500) << "\"" << round.choose.toStdString() << "\" gives black rows";
        else
            EXPECT_LT(coloured_pixels(p), 50) << "\"" << round.choose.toStdString() << "\" gives coloured rows";
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    Exit();
    modal.Clear();
}

// Columns of the signal area below `top` that a bar's grey end line takes.
std::vector<int> end_lines(const WindowPicture& p, int top) {
    std::vector<int> out;
    for (int x = p.area_left; x < p.area_right; ++x) {
        int grey = 0;
        for (int y = top; y < p.area_bottom; ++y) grey += p.image.pixel(x, y) == qRgb(0x80, 0x80, 0x80);
        if (grey * 5 >= p.area_bottom - top) out.push_back(x);
    }
    return out;
}

// A narrow bar made with Ctrl+Y and a drag; a click two pixels right of its
// end, with the hand's jitter of a pixel, sets the cursor there and leaves
// the bar as it was; a drag from its end moves the end.
TEST_F(Journey, ClickBesideANarrowBarsEdgeSetsTheCursor) {
    const std::string file = MakeRecording(2);
    ASSERT_FALSE(file.empty());
    QMdiSubWindow* window = only_window(SignalWindows());
    ASSERT_NE(window, nullptr);
    const WindowPicture shown = read_window(window);
    const int width = shown.area_right - shown.area_left;
    ASSERT_GT(width, 300);
    const int y = shown.area_bottom * 2 / 3, from = shown.area_left + width / 2, to = from + 12;
    make_bar(window, QPoint(from, y), QPoint(to, y));
    const auto [target, at] = content_at(window, QPoint(from, y));
    const QPoint offset = at - QPoint(from, y);
    const WindowPicture made = read_window(window);
    SaveScreen("journey_narrow_bar_made");
    ASSERT_FALSE(made.names.empty());
    const int top = made.names.front().first;
    // The cursor covers the end where the drag ended: it goes elsewhere first.
    click_in_window(window, QPoint(shown.area_left + width / 5, y));
    const std::vector<int> lines = end_lines(read_window(window), top);
    ASSERT_EQ(lines.size(), 2u) << "end lines at " << ::testing::PrintToString(lines);

    const QPoint beside(lines.back() + 2, y);
    QTest::mouseMove(target, beside + offset);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, beside + offset);
    QTest::mouseMove(target, beside + QPoint(1, 0) + offset);
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, beside + QPoint(1, 0) + offset);
    WindowPicture clicked;
    const int cursor = cursor_column(window, &clicked);
    SaveScreen("journey_click_beside_a_bars_edge");
    EXPECT_NEAR(cursor, beside.x(), 1) << "the click did not set the cursor";
    std::vector<int> after;
    for (int x : end_lines(clicked, top))
        if (std::abs(x - cursor) > 1) after.push_back(x);
    EXPECT_EQ(after, lines) << "the bar's end lines moved";

    drag(target, QPoint(lines.back(), y) + offset, target, QPoint(lines.back() + 40, y) + offset);
    click_in_window(window, QPoint(shown.area_left + width / 5, y));
    const std::vector<int> dragged = end_lines(read_window(window), top);
    SaveScreen("journey_bars_edge_dragged");
    EXPECT_EQ(dragged, (std::vector<int>{lines.front(), lines.back() + 40})) << "the drag did not move the end";

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// Chooses the scaling list's row that names `address` and gives it `unit`.
void give_unit(QWidget* page, const QString& address, const QString& unit) {
    auto* list = page ? page->findChild<QTableView*>(QStringLiteral("id%1").arg(kScalingList)) : nullptr;
    ASSERT_NE(list, nullptr) << "no scaling list";
    const QAbstractItemModel* model = list->model();
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            if (model->index(r, c).data().toString().simplified() == address) {
                list->scrollTo(model->index(r, c));
                click_at(list->viewport(), list->visualRect(model->index(r, c)).center());
                type_into(page->findChild<QWidget*>(QStringLiteral("id%1").arg(kUnit)), unit);
                return;
            }
    QStringList rows;
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c) rows << model->index(r, c).data().toString();
    FAIL() << "no row names " << address.toStdString() << " of " << rows.join(QStringLiteral("|")).toStdString();
}

// Per line of the table that shows a unit, top to bottom: the first and
// last column of the unit's ink, right of the value field's white border.
std::vector<std::pair<int, int>> unit_ink(const QImage& im) {
    std::vector<std::pair<int, int>> units;
    int last_y = -10;
    for (int y = 0; y < im.height(); ++y) {
        int border = -1;
        for (int x = 0; x < im.width(); ++x)
            if (im.pixel(x, y) == qRgb(255, 255, 255)) border = x;
        if (border < im.width() / 2) continue;
        int first = -1, last = -1;
        // Thin small letters are drawn grey, their strokes lighter than black.
        for (int x = border + 1; x < im.width(); ++x)
            if (qGray(im.pixel(x, y)) < 170) last = x, first = first < 0 ? x : first;
        if (first < 0) continue;
        if (y > last_y + 1) units.emplace_back(first, last);
        units.back() = {std::min(units.back().first, first), std::max(units.back().second, last)};
        last_y = y;
    }
    return units;
}

// Units "mbar", "m" and "bar" given on the project's scaling page: while a
// recording runs, the text display shows each whole, right-aligned, with
// room before the window's edge.
TEST_F(Journey, TextDisplayShowsEachUnitWhole) {
    MakeDemoProject();
    modal.Then([](QWidget* sheet) {
        // The page whose list is the scaling list: its exponent box is its own.
        QWidget* page = show_page_with(sheet, kScalingExponent);
        give_unit(page, QStringLiteral("MW 10"), QStringLiteral("mbar"));
        give_unit(page, QStringLiteral("MD 20"), QStringLiteral("m"));
        give_unit(page, QStringLiteral("MB 30"), QStringLiteral("bar"));
        click(button_by_id(sheet, kOk));
    });
    ClickMenu(QStringLiteral("Projekt"), kProjectSettings);
    ASSERT_TRUE(modal.Done()) << "no settings sheet";
    QMdiSubWindow* window = StartDemoRecording();
    ASSERT_NE(window, nullptr);
    ClickMenu(QStringLiteral("Ansicht"), kText);
    // Maximised, and restored small, where the table's font is the smallest.
    for (const char* screen : {"journey_text_display_units", "journey_text_display_units_small"}) {
        if (screen != std::string("journey_text_display_units")) {
            window->showNormal();
            window->setGeometry(0, 0, 420, 140);
        }
        std::vector<std::pair<int, int>> units;
        QImage table;
        wait_for([&] {
            QApplication::processEvents();
            QWidget* client = window->widget();
            const QPoint at = client->mapToGlobal(QPoint(0, 0));
            table = QGuiApplication::primaryScreen()
                        ->grabWindow(0, at.x(), at.y(), client->width(), client->height())
                        .toImage()
                        .convertToFormat(QImage::Format_RGB32);
            units = unit_ink(table);
            return units.size() == 3u && (table.width() < 450) == (screen != std::string("journey_text_display_units"));
        }, 5000);
        SaveScreen(screen);
        ASSERT_EQ(units.size(), 3u) << screen << ": units at " << ::testing::PrintToString(units);
        // Narrowest first: "m", "bar", "mbar", whichever lines show them.
        std::sort(units.begin(), units.end(),
                  [](const auto& a, const auto& b) { return a.second - a.first < b.second - b.first; });
        const auto [m, bar, mbar] = std::tuple{units[0], units[1], units[2]};
        EXPECT_NEAR(mbar.second, bar.second, 1) << screen << ": \"mbar\" and \"bar\" do not end together: "
                                                << ::testing::PrintToString(units);
        for (const auto& u : units)
            EXPECT_LT(u.second, table.width() - 2)
                << screen << ": a unit runs to the window's edge at " << table.width() << ": "
                << ::testing::PrintToString(units);
        // Right-aligned, "mbar" reaches left of "bar" by the whole width of "m".
        EXPECT_GE(bar.first - mbar.first, m.second - m.first + 1)
            << screen << ": the first letter of \"mbar\" is cut: mbar " << ::testing::PrintToString(mbar) << ", m "
            << ::testing::PrintToString(m) << ", bar " << ::testing::PrintToString(bar);
    }
    ClickMenu(QStringLiteral("Erfassung"), kStopRecording);

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A maximised window with its cursor near the right edge, then restored
// and made narrower than the cursor's column: the cursor keeps its time,
// and the view moves so that it stays on screen.
TEST_F(Journey, ShrinkingAWindowKeepsTheCursorsTime) {
    const std::string file = MakeRecording(4);
    ASSERT_FALSE(file.empty());
    QMdiSubWindow* window = only_window(SignalWindows());
    ASSERT_NE(window, nullptr);
    auto* graphic = dynamic_cast<korvex::sigwin::CGraphic*>(window);
    ASSERT_NE(graphic, nullptr);
    if (!window->isMaximized()) window->showMaximized();
    ASSERT_TRUE(wait_for([&] { return window->isMaximized(); }, 5000)) << "the window is not maximised";
    set_time_base(window, "2", "ms");
    const WindowPicture wide = read_window(window);
    const int width = wide.area_right - wide.area_left;
    ASSERT_GT(width, 300);
    click_in_window(window, QPoint(wide.area_left + width * 9 / 10, wide.area_bottom / 2));
    const int64_t cursor = graphic->m_cursor_time;
    const QString field = qobject_cast<QLineEdit*>(control(window, 1050))->text();

    window->showNormal();
    const QSize area = window->mdiArea()->viewport()->size();
    window->setGeometry(0, 0, area.width() / 2, area.height() * 4 / 5);
    ASSERT_TRUE(wait_for([&] { return !window->isMaximized() && window->width() < area.width() * 3 / 5; }, 5000))
        << "the window did not shrink";
    QTest::qWait(0);
    WindowPicture narrow;
    const int column = cursor_column(window, &narrow);
    SaveScreen("journey_shrunk_window_keeps_its_cursor");
    EXPECT_EQ(graphic->m_cursor_time, cursor) << "the cursor moved";
    EXPECT_EQ(qobject_cast<QLineEdit*>(control(window, 1050))->text(), field);
    EXPECT_GE(column, narrow.area_left) << "the cursor is not on screen";

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

}  // namespace
}  // namespace view_settings
}  // namespace journey
