// Journeys of the analysis tools over a short real recording: the CSV
// export, the statistics and the analogue search of the shown file, and the
// formula dialog of the project settings.
#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include "journey.h"
#include "recorded_values.h"
#include "window_files.h"
#include "core/config/project_config.h"
#include "core/consumer/channel_table.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_row.h"
#include "shell/main_frame.h"
#include "ui/controls/multi_column_combo_box.h"

namespace journey {
namespace {

namespace kc = korvex::core;

// Blanks run together: "MW    10" in a driver's column form and "MW 10"
// name one signal.
QString simplified(const QString& text) { return text.simplified(); }
QString simplified(const char* field, size_t size) {
    return QString::fromUtf8(field, qsizetype(strnlen(field, size))).simplified();
}

// A row of the signal window the frame shows, as its name column names it.
struct ShownRow {
    QString address;
    int record_index = -1;  // in the project's configuration
    bool bit = false;
    QString symbol;
};

std::vector<ShownRow> shown_rows(CMainFrame* frame) {
    std::vector<ShownRow> out;
    const int w = frame->ActiveWindowIndex();
    kc::ProjectConfigRecord* live = kc::g_project_config ? kc::g_project_config->live() : nullptr;
    if (w < 0 || !live) return out;
    const kc::OnlineSet& set = live->online_sets[size_t(w)];
    for (int i = 0; set.rows && i < set.row_count; ++i) {
        const SignalRow& row = set.rows[i];
        if (!row.record) continue;
        out.push_back({simplified(row.address, sizeof row.address), live->index_of(row.record),
                       (row.type & kRowTypeBit) != 0, simplified(row.symbol, sizeof row.symbol)});
    }
    return out;
}

// How often each name stands in a list.
std::map<QString, int> counted(const std::vector<QString>& names) {
    std::map<QString, int> out;
    for (const QString& n : names) ++out[n];
    return out;
}

std::string joined(const std::vector<QString>& names) {
    QStringList list(names.begin(), names.end());
    return "[" + list.join(", ").toStdString() + "]";
}

// What a dialog's combo offers; `look` runs while its list is dropped down,
// as a person opens it to see.
std::vector<QString> offered_by(QWidget* dialog, int combo_id, const std::function<void()>& look) {
    auto* combo = qobject_cast<QComboBox*>(control(dialog, combo_id));
    std::vector<QString> items;
    for (int i = 0; combo && i < combo->count(); ++i) items.push_back(simplified(combo->itemText(i)));
    if (combo && combo->isEnabled() && combo->count() > 0) {
        // On its arrow: a click into an editable box's text opens no list.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.editable = combo->isEditable();
        click_at(combo, combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo).center());
        // Shown on the screen, not only opened.
        wait_for([combo] { return combo->view()->isVisible(); }, 5000);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(combo->view()->window(), 5000))
            << "the list of " << combo_id << " did not show";
    }
    look();
    if (combo && combo->view()->isVisible()) {
        QTest::keyClick(combo->view(), Qt::Key_Escape);
        wait_for([combo] { return !combo->view()->isVisible(); }, 5000);
    }
    return items;
}

// Replaces an edit's text by typing, as a person does.
// ---- (e) --------------------------------------------------------------------------

TEST_F(Journey, ExportTheShownFileAsCsv) {
    const std::string recorded = MakeRecording();
    ASSERT_FALSE(recorded.empty());
    const std::vector<ShownRow> rows = shown_rows(Frame());
    ASSERT_FALSE(rows.empty()) << "the window shows no row";
    const std::string csv = (Home() / "export.csv").string();

    // The export dialog: CSV of the whole file into a file of the home, a
    // row every millisecond, so that rows come before the drivers' first
    // scans too.
    modal.Then(csv_export(modal, csv, 1149, [this] { SaveScreen("journey_export_csv"); }, 1));
    ClickMenu(QStringLiteral("Signaldatei"), 32786);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(csv); })) << "no " << csv;

    const std::vector<std::string> lines = read_lines(csv);
    ASSERT_GE(lines.size(), 1000u) << "a 3 s recording at 1 ms rows";
    // Relative time, date and absolute time; a column per row; trigger and error.
    const std::vector<std::string> heading = split(lines[0], ';');
    ASSERT_GE(heading.size(), 5u) << lines[0];
    EXPECT_EQ(heading[0], "Relativzeit") << lines[0];
    std::vector<std::string> named, expected;
    // Addresses as a person writes them: one blank between their parts,
    // without the driver's column padding.
    for (size_t i = 3; i + 2 < heading.size(); ++i) named.push_back(heading[i]);
    for (const ShownRow& r : rows) expected.push_back(r.address.toStdString());
    EXPECT_EQ(named, expected) << "the headings: " << lines[0];
    ASSERT_EQ(heading.size(), rows.size() + 5) << lines[0];

    // Each value is what the file holds at its row's time.
    const kc::ProjectConfigRecord& project = *kc::g_project_config->live();
    std::map<int, std::vector<StoredValue>> stored = stored_values(recorded, project);
    for (const ShownRow& r : rows) ASSERT_FALSE(stored[r.record_index].empty()) << "the file holds no " << r.address.toStdString();
    // Before a signal's first stored value its field is empty, and the error
    // column says whether the last row's signal has no value yet.
    int compared = 0, differ = 0, without_value = 0;
    std::vector<std::string> wrong;
    const auto note = [&](const std::string& what, const std::string& at, const std::string& got,
                          const QString& want) {
        if (++differ <= 8) wrong.push_back(what + " at " + at + " ms: " + got + ", the file holds " + want.toStdString());
    };
    for (size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> fields = split(lines[l], ';');
        ASSERT_EQ(fields.size(), heading.size()) << "line " << l + 1 << ": " << lines[l];
        const int64_t time = int64_t(std::stoll(fields[0])) * 10;  // ms to 0.1 ms
        QString want;
        for (size_t c = 0; c < rows.size(); ++c) {
            const int type = project.address_records[size_t(rows[c].record_index)].type & 0xFF;
            want = value_at(stored[rows[c].record_index], time, type);
            const std::string& got = fields[3 + c];
            without_value += want.isEmpty();
            ++compared;
            if (QString::fromStdString(got) != want) note(rows[c].address.toStdString(), fields[0], got, want);
        }
        const std::string error_flag = want.isEmpty() ? "1" : "0";
        if (fields.back() != error_flag) note("the error column", fields[0], fields.back(), want);
    }
    EXPECT_GT(without_value, 0) << "no row before a driver's first scan";
    EXPECT_EQ(differ, 0) << differ << " of " << compared << " values differ, the first:" << [&] {
        std::string all;
        for (const std::string& w : wrong) all += "\n  " + w;
        return all;
    }();
    // The project lists the new recording: the end asks whether to save it.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// ---- (f) --------------------------------------------------------------------------

TEST_F(Journey, StatisticsAndAnalogueSearchListTheWindowsRows) {
    ASSERT_FALSE(MakeRecording().empty());
    const std::vector<ShownRow> rows = shown_rows(Frame());
    ASSERT_FALSE(rows.empty()) << "the window shows no row";

    // The statistics of a signal picked in the traces.
    ASSERT_FALSE(SignalWindows().empty());
    QMdiSubWindow* window = SignalWindows().front();
    click(window->widget() ? window->widget() : window);
    std::vector<QString> statistics;
    bool computed = false;
    modal.Then([&](QWidget* dialog) {
        statistics = offered_by(dialog, 1095, [this] { SaveScreen("journey_statistics"); });
        // The picked row's statistics over the recorded file: a register's
        // mean or a bit's time at 1.
        computed = wait_for([dialog] {
            for (int id : {1228, 1050})
                if (auto* field = qobject_cast<QLineEdit*>(control(dialog, id)); field && !field->text().isEmpty())
                    return true;
            return false;
        }, 60000);  // a loaded machine under AddressSanitizer computes slowly
        SaveScreen("statistics_real_window");
        click(button_by_id(dialog, 1));
    });
    ClickMenu(QStringLiteral("Signaldatei"), 32867);
    ASSERT_TRUE(modal.Done()) << "the statistics did not show";
    EXPECT_TRUE(computed) << "the statistics show no result";
    // One entry per row, in the window's order; the driver named after the
    // address when the rows come from several drivers.
    EXPECT_EQ(statistics.size(), rows.size());
    for (size_t i = 0; i < std::min(statistics.size(), rows.size()); ++i)
        EXPECT_TRUE(statistics[i] == rows[i].address || statistics[i].startsWith(rows[i].address + " ("))
            << "entry " << i << ": " << statistics[i].toStdString() << ", row " << rows[i].address.toStdString();

    // The analogue search offers the rows that are no bits.
    std::vector<QString> analogue;
    modal.Then([&](QWidget* dialog) {
        analogue = offered_by(dialog, 1095, [this] { SaveScreen("journey_analogue_search"); });
        click(button_by_id(dialog, 2));
    });
    ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, 32854);
    ASSERT_TRUE(modal.Done()) << "the analogue search did not show";
    std::vector<QString> values;
    for (const ShownRow& r : rows)
        if (!r.bit) values.push_back(r.address);
    ASSERT_FALSE(values.empty()) << "the window shows no value signal";
    // An entry ends with its address (a symbol or comment may stand before it).
    ASSERT_GE(analogue.size(), values.size());
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_TRUE(analogue[i] == values[i] || analogue[i].endsWith(" - " + values[i]))
            << "entry " << i << ": " << analogue[i].toStdString() << ", row " << values[i].toStdString();
    // The project lists the new recording: the end asks whether to save it.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// ---- the window's time range and markers ---------------------------------------------

// The window's cursor field after a click at x of the signal area, as a
// clock time in ms.
int64_t time_clicked(QMdiSubWindow* window, const WindowPicture& picture, int x) {
    auto* cursor = qobject_cast<QLineEdit*>(control(window, 1050));
    click_in_window(window, QPoint(x, picture.area_bottom / 2));
    return cursor ? clock_ms(cursor->text()) : -1;
}

// Zoomed in, the window shows a part of the file; "Sichtbarer Bereich"
// exports that part: its first row lies at the left edge's time, its last
// at the right edge's, a row every 100 ms between.
TEST_F(Journey, VisibleRangeExportWritesTheVisibleRange) {
    const std::string recorded = MakeRecording(4);
    ASSERT_FALSE(recorded.empty());
    QMdiSubWindow* window = Reopen(recorded);
    ASSERT_NE(window, nullptr) << "the file is not shown";
    WindowPicture picture = read_window(window);
    ASSERT_GT(picture.area_right - picture.area_left, 50);
    // A finer time base typed into the bar shows a part of the file.
    QWidget* base = control(window, 1059);
    ASSERT_NE(base, nullptr) << "no time-base field";
    type_into(base, QStringLiteral("1"));
    QTest::keyClick(base, Qt::Key_Return);
    picture = read_window(window);
    SaveScreen("journey_visible_range");
    // Just inside the edges: a press on an edge takes the pane's sash, one
    // beside the area scrolls.
    const int64_t left = time_clicked(window, picture, picture.area_left + 6);
    const int64_t right = time_clicked(window, picture, picture.area_right - 6);
    ASSERT_GE(left, 0);
    ASSERT_GT(right, left) << "area " << picture.area_left << " to " << picture.area_right;
    kc::SignalFileReader reader;
    ASSERT_EQ(reader.open(recorded), kc::SfResult::kOk);
    const int64_t file_ms = (reader.directory().end_time - reader.directory().start_time) / 10;
    ASSERT_LT(right - left, file_ms * 3 / 4) << "the zoom shows the whole file";

    const std::string csv = (Home() / "visible.csv").string();
    modal.Then(csv_export(modal, csv, 1150));
    ClickMenu(QStringLiteral("Signaldatei"), 32786);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(csv); })) << "no " << csv;

    const std::vector<std::string> lines = read_lines(csv);
    ASSERT_GE(lines.size(), 3u) << "a header and rows";
    std::vector<int64_t> times;
    for (size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> fields = split(lines[l], ';');
        ASSERT_GE(fields.size(), 3u) << lines[l];
        times.push_back(clock_ms(QString::fromStdString(fields[2])));
    }
    // A few pixels of the view, and the row interval, either side of its edges.
    const int64_t pixel = 8 * ((right - left) / std::max(1, picture.area_right - 12 - picture.area_left) + 1);
    EXPECT_GE(times.front(), left - pixel);
    EXPECT_LE(times.front(), left + 100 + pixel);
    EXPECT_LE(times.back(), right + pixel);
    EXPECT_GE(times.back(), right - 100 - pixel);
    for (size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 100) << "row " << i + 1;
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A marker placed in the window with its note is listed by the marker
// search, which moves the window's cursor to it.
TEST_F(Journey, MarkerSetInTheWindowIsListedAndFound) {
    const std::string recorded = MakeRecording(3);
    ASSERT_FALSE(recorded.empty());
    QMdiSubWindow* window = Reopen(recorded);
    ASSERT_NE(window, nullptr) << "the file is not shown";
    const WindowPicture picture = read_window(window);
    ASSERT_GT(picture.area_right - picture.area_left, 50);
    auto* cursor = qobject_cast<QLineEdit*>(control(window, 1050));
    ASSERT_NE(cursor, nullptr);
    // The cursor at the first third, the marker placed at the second.
    click(cursor);
    click_in_window(window, QPoint(picture.area_left + (picture.area_right - picture.area_left) / 3,
                                   picture.area_bottom / 2));
    const QString cursor_before = cursor->text();

    ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Marker")}, 32861);
    modal.Then([](QWidget* note) {
        QWidget* edit = control(note, 1050);
        ASSERT_NE(edit, nullptr) << "no note field";
        QTest::keyClicks(edit, QStringLiteral("Pumpe an"));
        // A click beside the note commits it (the popup sees every click).
        QTest::mouseClick(note, Qt::LeftButton, Qt::NoModifier, QPoint(-20, -20));
    });
    click_in_window(window, QPoint(picture.area_left + 2 * (picture.area_right - picture.area_left) / 3,
                                   picture.area_bottom / 2));
    SaveScreen("journey_marker_set");
    ASSERT_TRUE(modal.Done()) << "no note to write";

    std::vector<std::pair<std::string, std::string>> listed;
    QString cursor_after;
    modal.Then([&](QWidget* dialog) {
        auto* markers = qobject_cast<korvex::ui::controls::CMultiColumnComboBox*>(control(dialog, 1292));
        ASSERT_NE(markers, nullptr);
        for (int r = 1; r < markers->Rows().RowCount(); ++r)
            listed.emplace_back(markers->Rows().Text(r, 0), markers->Rows().Text(r, 1));
        if (markers->count() > 1) choose(markers, 1);
        SaveScreen("journey_marker_search");
        click(button_by_id(dialog, 32877));
        cursor_after = cursor->text();
        click(button_by_id(dialog, 2));
    });
    ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, 32877);
    ASSERT_TRUE(modal.Done()) << "the marker search did not show";
    ASSERT_EQ(listed.size(), 1u) << "the marker is not listed";
    EXPECT_EQ(listed[0].first, "Pumpe an");
    // Found: the cursor stands at the listed time.
    EXPECT_NE(cursor_after, cursor_before) << "the cursor did not move";
    EXPECT_EQ(clock_ms(cursor_after), clock_ms(QString::fromStdString(listed[0].second)))
        << "cursor " << cursor_after.toStdString() << ", marker at " << listed[0].second;
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    // Then the file, changed by what was added in its window.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    EXPECT_TRUE(modal.Done()) << "the end did not ask about the changed file";
}

// The file information of the shown file asks the window for its
// statistics ("Statistik..."), which list the window's rows.
TEST_F(Journey, FileInformationOpensTheStatisticsOfTheWindowsRows) {
    const std::string recorded = MakeRecording(2);
    ASSERT_FALSE(recorded.empty());
    QMdiSubWindow* window = Reopen(recorded);
    ASSERT_NE(window, nullptr) << "the file is not shown";
    const std::vector<ShownRow> rows = shown_rows(Frame());
    ASSERT_FALSE(rows.empty());
    const WindowPicture picture = read_window(window);
    click(control(window, 1050));
    click_in_window(window, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));

    std::vector<QString> statistics;
    modal.Then([&](QWidget* information) {
        modal.Then([&](QWidget* dialog) {
            auto* signals_combo = qobject_cast<QComboBox*>(control(dialog, 1095));
            for (int i = 0; signals_combo && i < signals_combo->count(); ++i)
                statistics.push_back(simplified(signals_combo->itemText(i)));
            click(button_by_id(dialog, 1));
        });
        click(button_by_id(information, 1071));
        EXPECT_EQ(modal.Left(), 0) << "Statistik... showed nothing";
        click(button_by_id(information, 2));
    });
    // The window's context menu from the keyboard (Ctrl+Down), its file
    // information.
    pick_from_popup(32911);
    press_key(Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_EQ(statistics.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_TRUE(statistics[i] == rows[i].address || statistics[i].startsWith(rows[i].address + " ("))
            << "entry " << i << ": " << statistics[i].toStdString();
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// ---- (g) --------------------------------------------------------------------------

TEST_F(Journey, FormulaDialogOffersTheProjectsSignals) {
    ASSERT_FALSE(MakeRecording().empty());
    std::vector<QString> shown;
    for (const ShownRow& r : shown_rows(Frame())) shown.push_back(r.address);

    // The project settings open on the address page; its formula button
    // opens the formula dialog, where a new computed signal is made.
    std::vector<QString> listed, offered;
    modal.Then([&](QWidget* sheet) {
        // The page's PLC signals: the lines that name a driver (a computed
        // signal names none).
        auto* addresses = qobject_cast<QTableView*>(control(sheet, 1001));
        QAbstractItemModel* lines = addresses ? addresses->model() : nullptr;
        for (int r = 0; lines && r < lines->rowCount(); ++r)
            if (!lines->index(r, 3).data().toString().isEmpty())
                listed.push_back(simplified(lines->index(r, 0).data().toString()));
        QAbstractButton* formula = button_by_id(sheet, 1074);
        EXPECT_TRUE(formula && formula->isEnabled()) << "no formula button";
        if (formula && formula->isEnabled()) {
            modal.Then([&](QWidget* dialog) {
                click(button_by_id(dialog, 1073));
                // The proposed name as it stands.
                if (QWidget* editor = QApplication::focusWidget()) QTest::keyClick(editor, Qt::Key_Return);
                offered = offered_by(dialog, 1304, [this] { SaveScreen("journey_formula_dialog"); });
                click(button_by_id(dialog, 2));
            });
            click(formula);
            EXPECT_EQ(modal.Left(), 0) << "no formula dialog";
        }
        click(button_by_id(sheet, 2));
    });
    ClickMenu(QStringLiteral("Projekt"), 32787);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";

    // Every signal the address page lists and every signal the window shows
    // is offered, as often as the project has it (one per driver).
    ASSERT_FALSE(listed.empty()) << "the address page lists no signal";
    ASSERT_FALSE(shown.empty()) << "the window shows no signal";
    std::map<QString, int> offers = counted(offered);
    std::vector<QString> missing;
    for (const std::vector<QString>* project : {&listed, &shown})
        for (const auto& [name, times] : counted(*project))
            if (offers[name] < times) missing.push_back(name);
    EXPECT_TRUE(missing.empty()) << "not offered: " << joined(missing) << "; the signal list: " << joined(offered);
    // The project lists the new recording: the end asks whether to save it.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

}  // namespace
}  // namespace journey

// ---- importing again ----------------------------------------------------------------

namespace journey {
namespace {

// The names the active window's rows carry.
std::vector<QString> shown_names(CMainFrame* frame) {
    std::vector<QString> out;
    for (const ShownRow& r : shown_rows(frame)) out.push_back(r.symbol);
    return out;
}

}  // namespace

// A table imported, shown, then imported again: the shown file is not
// replaced (the user is told); a second table imported meanwhile opens under
// its own names; once the window is closed the file is replaced after a
// question, by the complete new one.
TEST_F(Journey, ImportAgainOverAShownFile) {
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const std::string druck = (Home() / "druck.csv").string();
    const std::string druck_sps = druck + ".sps";
    const std::string temperatur = (Home() / "temperatur.csv").string();
    std::ofstream(druck, std::ios::binary) << "Relativzeit;Druck\r\n0;1\r\n10;2\r\n";
    std::ofstream(temperatur, std::ios::binary) << "Relativzeit;Temperatur\r\n0;20,5\r\n10;21\r\n";

    const auto choose_file = [this](const std::string& path) {
        modal.Then([path](QWidget* dialog) {
            auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr) << "no file name field in " << dialog->windowTitle().toStdString();
            click(name);
            name->selectAll();
            QTest::keyClicks(name, QString::fromStdString(path));
            press_key(Qt::Key_Return);
        });
    };
    const auto columns_ok = [this] { modal.Then([](QWidget* dialog) { click(button_by_id(dialog, 1)); }); };
    std::vector<QString> boxes;
    const auto note_box = [&boxes](int standard_button) {
        return [&boxes, standard_button](QWidget* box) {
            auto* message = qobject_cast<QMessageBox*>(box);
            boxes.push_back(message ? message->text() : box->windowTitle());
            answer(box, standard_button);
        };
    };

    // The project's own window is there from the start.
    const size_t project_windows = SignalWindows().size();
    const auto window_of = [this](const QString& file) -> QMdiSubWindow* {
        for (QMdiSubWindow* w : SignalWindows())
            if (w->windowTitle().contains(file)) return w;
        return nullptr;
    };

    // The first import: the new file opens with its row.
    choose_file(druck);
    columns_ok();
    ClickMenu(QStringLiteral("Signaldatei"), 32873);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_TRUE(std::filesystem::exists(druck_sps));
    ASSERT_EQ(SignalWindows().size(), project_windows + 1);
    ASSERT_NE(window_of(QStringLiteral("druck.csv.sps")), nullptr);
    EXPECT_EQ(shown_names(Frame()), std::vector<QString>{"Druck"});
    const std::string shown_bytes = file_bytes(druck_sps);

    // Again, while it is shown: a message, and the file stays.
    std::ofstream(druck, std::ios::binary) << "Relativzeit;Druck\r\n0;5\r\n10;6\r\n20;7\r\n";
    choose_file(druck);
    modal.Then(note_box(QMessageBox::Ok));
    ClickMenu(QStringLiteral("Signaldatei"), 32873);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].contains(QStringLiteral("druck.csv.sps"))) << boxes[0].toStdString();
    EXPECT_EQ(file_bytes(druck_sps), shown_bytes);
    EXPECT_EQ(SignalWindows().size(), project_windows + 1);

    // Another table meanwhile: its window shows its own row.
    choose_file(temperatur);
    columns_ok();
    ClickMenu(QStringLiteral("Signaldatei"), 32873);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_EQ(SignalWindows().size(), project_windows + 2);
    EXPECT_EQ(shown_names(Frame()), std::vector<QString>{"Temperatur"});
    SaveScreen("journey_import_second_table");

    // With no window left on it, the file is replaced after a question. The
    // person picks each table's window in the "Fenster" menu and closes it.
    for (const QString& file : {QStringLiteral("temperatur.csv.sps"), QStringLiteral("druck.csv.sps")}) {
        const std::vector<QMdiSubWindow*> windows = SignalWindows();
        const auto at = std::find(windows.begin(), windows.end(), window_of(file));
        ASSERT_NE(at, windows.end()) << file.toStdString();
        ClickMenu(QStringLiteral("Fenster"), 0xFF00 + uint32_t(at - windows.begin()));
        ASSERT_TRUE(wait_for([&] { return Frame()->findChild<QMdiArea*>()->currentSubWindow() == *at; }, 5000));
        ClickMenu(QStringLiteral("Signaldatei"), 32806);
        ASSERT_TRUE(wait_for([&] { return !window_of(file); }, 5000)) << file.toStdString() << " stayed";
    }
    choose_file(druck);
    modal.Then(note_box(QMessageBox::Yes));
    columns_ok();
    ClickMenu(QStringLiteral("Signaldatei"), 32873);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(boxes[1].contains(QStringLiteral("druck.csv.sps"))) << boxes[1].toStdString();
    EXPECT_NE(file_bytes(druck_sps), shown_bytes);
    EXPECT_FALSE(std::filesystem::exists(druck_sps + ".new"));
    ASSERT_NE(window_of(QStringLiteral("druck.csv.sps")), nullptr);
    EXPECT_EQ(shown_names(Frame()), std::vector<QString>{"Druck"});
    SaveScreen("journey_import_again");

    // The project changed: the end asks whether to save it.
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A long export (a row every 10 µs, the default) shows its progress with
// Cancel; cancelled, it leaves no file. Twenty seconds make two million
// rows: the million of ten seconds could end before the progress window is
// due on a fast machine.
TEST_F(Journey, LongExportIsCancelledAndLeavesNoFile) {
    ASSERT_FALSE(MakeRecording(20).empty());
    const std::string csv = (Home() / "lang.csv").string();
    bool cancelled = false;
    modal.Then([&](QWidget* dialog) {
        check(qobject_cast<QAbstractButton*>(control(dialog, 1152)));
        check(qobject_cast<QAbstractButton*>(control(dialog, 1149)));
        type_into(control(dialog, 1050), QString::fromStdString(csv));
        modal.Then([this](QWidget* properties) {
            check(qobject_cast<QAbstractButton*>(control(properties, 1056)));
            type_into(control(properties, 1218), QStringLiteral("10"));
            type_into(control(properties, 1220), QString::fromUtf8("\xC2\xB5s"));
            SaveScreen("journey_text_properties_estimate");
            click(button_by_id(properties, 1));
        });
        click(button_by_id(dialog, 1203));
        // The export's progress: the person waits for the bar, then cancels.
        modal.Then([&](QWidget* progress) {
            auto* bar = progress->findChild<QProgressBar*>();
            ASSERT_NE(bar, nullptr);
            wait_for([&] { return bar->value() > 0 || std::filesystem::exists(csv); }, 5000);
            SaveScreen("export_progress_cancel");
            QAbstractButton* cancel = button(progress, QStringLiteral("Cancel"));
            if (!cancel) cancel = button(progress, QStringLiteral("Abbrechen"));
            ASSERT_NE(cancel, nullptr) << "no Cancel on the progress window";
            click(cancel);
            cancelled = true;
        });
        click(button_by_id(dialog, 1));
    });
    ClickMenu(QStringLiteral("Signaldatei"), 32786);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " windows did not show";
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(std::filesystem::exists(csv)) << "a cancelled export left " << csv;
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The import's column dialog over tables a person may pick: a 2 MB line
// shows as one row of the list, beside the lines after it; a file of
// blank lines, its heading box ticked as it comes, is said to hold no data.
TEST_F(Journey, ImportDialogShowsALongLineAsOneRowAndBlankLinesAsNoData) {
    ASSERT_TRUE(Start());
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const std::string long_table = (Home() / "lang.csv").string();
    std::ofstream(long_table, std::ios::binary) << "Relativzeit;Wert\r\n0;" << std::string(2 << 20, '7')
                                                << "\r\n10;1\r\n20;2\r\n";
    int rows = -1;
    modal.Then(window_files::type_file_name(long_table));
    modal.Then([&](QWidget* dialog) {
        auto* list = qobject_cast<QAbstractItemView*>(control(dialog, 1041));
        ASSERT_NE(list, nullptr) << "no list of the file's lines";
        rows = list->model()->rowCount();
        SaveScreen("journey_import_long_line");
        click(button_by_id(dialog, 2));
    });
    ClickMenu(QStringLiteral("Signaldatei"), 32873);
    ASSERT_TRUE(modal.Done()) << modal.Left() << " dialogs did not show";
    EXPECT_EQ(rows, 3) << "the list splits the long line into rows";

    const std::string blank_table = (Home() / "leer.csv").string();
    std::ofstream(blank_table, std::ios::binary) << "\r\n\r\n\r\n\r\n";
    QString said;
    modal.Then(window_files::type_file_name(blank_table));
    modal.Then([&](QWidget* dialog) {
        modal.Then([&](QWidget* box) {
            said = confirm_message(box);
            SaveScreen("journey_import_blank_lines");
        });
        click(button_by_id(dialog, 1));
        // Refused, the dialog stays for another choice: leave it.
        if (dialog->isVisible()) click(button_by_id(dialog, 2));
    });
    ClickMenu(QStringLiteral("Signaldatei"), 32873);
    modal.Clear();
    EXPECT_FALSE(said.contains(QStringLiteral("Zeitspalte"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("keine Daten"))) << said.toStdString();
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

}  // namespace journey
