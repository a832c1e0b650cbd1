// Journeys of the analysis tools on a second road: a marked range and a
// second window, a search through the other signal files that finds
// nothing, and the search keys while a recording runs.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <filesystem>

#include "journey.h"
#include "shell/main_frame.h"

namespace journey {
namespace analysis_use {

namespace fs = std::filesystem;

constexpr uint32_t kExportCommand = 32786, kStatistics = 32867, kSearchBitPattern = 32796, kSearchAnalogue = 32854;
constexpr int kCursorField = 1050, kRangeMarked = 1151, kStatisticsMarked = 1227, kFirstPatternField = 1061,
              kForward = 1054, kBackward = 1055, kOtherFiles = 1313, kPatternSearch = 1140, kPatternClose = 1141,
              kOperator = 1215, kValue = 1050, kAnalogueSearch = 1, kSignal = 1095;

QString file_name(const std::string& path) { return QString::fromStdString(fs::path(path).filename().string()); }

QMdiSubWindow* window_showing(const std::vector<QMdiSubWindow*>& windows, const std::string& path) {
    for (QMdiSubWindow* w : windows)
        if (w->windowTitle().contains(file_name(path))) return w;
    return nullptr;
}

std::string titles(const std::vector<QMdiSubWindow*>& windows) {
    std::string all;
    for (QMdiSubWindow* w : windows) all += "\n  " + w->windowTitle().toStdString();
    return all;
}

std::string listed(const std::vector<QString>& texts) {
    std::string all;
    for (const QString& t : texts) all += "\n  " + t.toStdString();
    return all;
}

int64_t cursor_ms(QMdiSubWindow* window) {
    auto* field = qobject_cast<QLineEdit*>(control(window, kCursorField));
    return field ? clock_ms(field->text()) : -1;
}

void choose_button(QAbstractButton* b) {
    ASSERT_NE(b, nullptr);
    if (!b->isChecked()) click_at(b, QPoint(6, b->height() / 2));
    EXPECT_TRUE(b->isChecked()) << b->text().toStdString();
}

}  // namespace analysis_use

using namespace analysis_use;

// An analogue search through the other signal files of the folder for a
// value no file reaches, backwards (through the earlier recording) and
// forwards: it says so, and the shown file stays shown with its cursor where
// it was; Escape closes the dialog.
TEST_F(Journey, AnalogueSearchThroughOtherFilesWithoutAHitKeepsTheShownFile) {
    const auto [a, b] = MakeTwoRecordings(2);
    ASSERT_FALSE(a.empty() || b.empty());
    // B shown from the open dialog: these searches walk the folder it last
    // opened, here the one that holds A.
    ASSERT_EQ(SignalWindows().size(), 1u);
    ClickMenu(QStringLiteral("Signaldatei"), 32806);
    ASSERT_TRUE(wait_for([this] { return SignalWindows().empty(); }, 5000));
    OpenSignalFile(b);
    QMdiSubWindow* window = nullptr;
    wait_for([&] { return (window = window_showing(SignalWindows(), b)) != nullptr; }, 5000);
    ASSERT_NE(window, nullptr) << titles(SignalWindows());
    const WindowPicture picture = read_window(window);
    click_in_window(window, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
    const int64_t before = cursor_ms(window);
    const size_t windows_before = SignalWindows().size();

    for (bool backward : {true, false}) {
        SCOPED_TRACE(backward ? "backward" : "forward");
        std::vector<QString> told;
        modal.Then([&](QWidget* dialog) {
            // Each signal named as its name pane shows it: a symbol that is
            // its address is not shown twice.
            auto* signal = qobject_cast<QComboBox*>(control(dialog, kSignal));
            ASSERT_NE(signal, nullptr);
            ASSERT_GT(signal->count(), 0);
            for (int i = 0; i < signal->count(); ++i) {
                const QStringList parts = signal->itemText(i).split(QStringLiteral(" - "));
                EXPECT_FALSE(parts.size() == 2 && parts[0] == parts[1]) << signal->itemText(i).toStdString();
            }
            choose(qobject_cast<QComboBox*>(control(dialog, kOperator)), 1);
            type_into(control(dialog, kValue), QStringLiteral("99999999"));
            choose_button(button_by_id(dialog, backward ? kBackward : kForward));
            choose_button(button_by_id(dialog, kOtherFiles));
            modal.Then([&](QWidget* box) {
                auto* m = qobject_cast<QMessageBox*>(box);
                told.push_back(m ? m->text() : box->windowTitle());
                SaveScreen(std::string("journey_analogue_search_without_hit_") + (backward ? "b" : "f"));
                answer(box, QMessageBox::Ok);
            });
            click(button_by_id(dialog, kAnalogueSearch));
            SaveScreen(std::string("journey_analogue_search_without_hit_dialog_") + (backward ? "b" : "f"));
            // Escape closes the dialog.
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, kSearchAnalogue);
        EXPECT_TRUE(modal.Done()) << modal.Left() << " windows did not show";
        modal.Clear();
        wait_for([] { return !QApplication::activeModalWidget(); }, 3000);
        EXPECT_EQ(told.size(), 1u) << "the search told " << told.size() << " times";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Escape left the dialog open";
        EXPECT_TRUE(!told.empty() && told[0].contains(QStringLiteral("keine Stelle gefunden"))) << listed(told);
        EXPECT_EQ(SignalWindows().size(), windows_before) << titles(SignalWindows());
        window = window_showing(SignalWindows(), b);
        ASSERT_NE(window, nullptr) << "the shown file went:" << titles(SignalWindows());
        EXPECT_EQ(cursor_ms(window), before);
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A range marked backwards with Shift+Left in one file's window belongs to
// that window: a second window's export and statistics offer no marked
// range; back in the first, its export writes the rows of the range.
TEST_F(Journey, MarkedRangeBelongsToTheWindowItWasMarkedIn) {
    const auto [a, b] = MakeTwoRecordings(2);
    ASSERT_FALSE(a.empty() || b.empty());
    OpenSignalFile(a);
    wait_for([&] { return window_showing(SignalWindows(), a) != nullptr; }, 5000);
    QMdiSubWindow* wa = window_showing(SignalWindows(), a);
    ASSERT_NE(wa, nullptr) << titles(SignalWindows());
    const WindowPicture picture = read_window(wa);
    click_in_window(wa, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
    // Shift+Left: marked backwards.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    const int64_t to = cursor_ms(wa);
    QTest::keyPress(focus, Qt::Key_Shift);
    for (int i = 0; i < 80; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
        QApplication::sendEvent(focus, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::ShiftModifier);
        QApplication::sendEvent(focus, &release);
    }
    QTest::keyRelease(focus, Qt::Key_Shift);
    const int64_t from = cursor_ms(wa);
    ASSERT_LT(from, to) << "Shift+Left did not move the cursor";
    SaveScreen("journey_range_marked_backwards");

    // The other window: no marked range offered.
    QMdiSubWindow* wb = window_showing(SignalWindows(), b);
    ASSERT_NE(wb, nullptr);
    const std::vector<QMdiSubWindow*> windows = SignalWindows();
    const auto at = std::find(windows.begin(), windows.end(), wb);
    ClickMenu(QStringLiteral("Fenster"), 0xFF00 + uint32_t(at - windows.begin()));
    ASSERT_TRUE(wait_for([&] { return Frame()->findChild<QMdiArea*>()->currentSubWindow() == wb; }, 5000));
    bool offered = true, stat_offered = true;
    modal.Then([&](QWidget* dialog) {
        offered = control(dialog, kRangeMarked)->isEnabled();
        click(button_by_id(dialog, 2));
    });
    ClickMenu(QStringLiteral("Signaldatei"), kExportCommand);
    EXPECT_TRUE(modal.Done());
    modal.Clear();
    EXPECT_FALSE(offered) << "B's export offers A's marked range";
    modal.Then([&](QWidget* dialog) {
        stat_offered = control(dialog, kStatisticsMarked)->isEnabled();
        SaveScreen("journey_statistics_in_the_other_window");
        click(button_by_id(dialog, 1));
    });
    ClickMenu(QStringLiteral("Signaldatei"), kStatistics);
    EXPECT_TRUE(modal.Done());
    modal.Clear();
    EXPECT_FALSE(stat_offered) << "B's statistics offer A's marked range";

    // Back in A: the range exported.
    const std::vector<QMdiSubWindow*> again = SignalWindows();
    const auto at_a = std::find(again.begin(), again.end(), wa);
    ClickMenu(QStringLiteral("Fenster"), 0xFF00 + uint32_t(at_a - again.begin()));
    ASSERT_TRUE(wait_for([&] { return Frame()->findChild<QMdiArea*>()->currentSubWindow() == wa; }, 5000));
    const std::string csv = (Home() / "a_marked.csv").string();
    modal.Then(csv_export(modal, csv, kRangeMarked, {}, 1));
    ClickMenu(QStringLiteral("Signaldatei"), kExportCommand);
    EXPECT_TRUE(modal.Done());
    modal.Clear();
    ASSERT_TRUE(wait_for([&] { return fs::exists(csv); }, 10000));
    const std::vector<std::string> lines = read_lines(csv);
    ASSERT_GE(lines.size(), 3u);
    const int64_t first = clock_ms(QString::fromStdString(split(lines[1], ';')[2]));
    const int64_t last = clock_ms(QString::fromStdString(split(lines.back(), ';')[2]));
    EXPECT_NEAR(double(first), double(from), 1.0) << lines[1];
    EXPECT_NEAR(double(last), double(to), 1.0) << lines.back();
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// While a recording runs, the searches are off in the menu; their keys in
// the window showing the recording (A, B, H) open no search either. Once
// the recording is stopped and its file shown, B opens the bit-pattern
// search again.
TEST_F(Journey, SearchKeysOpenNoSearchDuringARecording) {
    ASSERT_FALSE(MakeRecording(2).empty());
    QMdiSubWindow* live = StartDemoRecording();
    ASSERT_NE(live, nullptr);
    const auto press_in = [this](QMdiSubWindow* window, Qt::Key key) {
        const WindowPicture picture = read_window(window);
        click_in_window(window, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
        std::vector<QString> shown;
        modal.Then([&](QWidget* dialog) {
            shown.push_back(dialog->windowTitle());
            SaveScreen(std::string("journey_search_key_") + char(key));
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        press_key(key);
        wait_for([] { return !QApplication::activeModalWidget(); }, 3000);
        modal.Clear();
        return shown;
    };
    for (Qt::Key key : {Qt::Key_B, Qt::Key_A, Qt::Key_H}) {
        const std::vector<QString> shown = press_in(live, key);
        EXPECT_TRUE(shown.empty()) << "key " << char(key) << " opened \"" << shown.front().toStdString()
                                   << "\" during the recording";
    }
    ClickMenu(QStringLiteral("Erfassung"), 32805);
    ASSERT_TRUE(wait_for([this] { return SignalWindows().size() == 1u; }, 5000));
    const std::vector<QString> after_stop = press_in(SignalWindows().front(), Qt::Key_B);
    EXPECT_EQ(after_stop, std::vector<QString>{QStringLiteral("Bitmustersuche")}) << "B opened no search after the stop";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}


// A range marked with Shift+Right after a click on a register's trace: the
// statistics open on that signal over "Markierter Bereich", and their
// maximum and minimum are those of the export of the range (a row a
// millisecond).
TEST_F(Journey, StatisticsOverTheMarkedRangeAgreeWithItsExport) {
    ASSERT_FALSE(MakeRecording(3).empty());
    QMdiSubWindow* w = SignalWindows().front();
    const WindowPicture picture = read_window(w);
    ASSERT_GE(picture.traces.size(), 5u);
    const int y = (picture.traces[4].first + picture.traces[4].second) / 2;  // MB 30
    const int width = picture.area_right - picture.area_left;
    click_in_window(w, QPoint(picture.area_left + width / 4, y));
    shift_right(150);
    QString maximum, minimum;
    bool marked_chosen = false;
    QString signal;
    modal.Then([&](QWidget* dialog) {
        marked_chosen = qobject_cast<QAbstractButton*>(control(dialog, kStatisticsMarked))->isChecked();
        signal = qobject_cast<QComboBox*>(control(dialog, 1095))->currentText();
        wait_for([&] { return !qobject_cast<QLineEdit*>(control(dialog, 1063))->text().isEmpty(); }, 30000);
        maximum = qobject_cast<QLineEdit*>(control(dialog, 1063))->text();
        minimum = qobject_cast<QLineEdit*>(control(dialog, 1229))->text();
        SaveScreen("journey_statistics_over_marked_range");
        click(button_by_id(dialog, 1));
    });
    ClickMenu(QStringLiteral("Signaldatei"), kStatistics);
    ASSERT_TRUE(modal.Done());
    const std::string csv = (Home() / "range.csv").string();
    modal.Then(csv_export(modal, csv, kRangeMarked, {}, 1));
    ClickMenu(QStringLiteral("Signaldatei"), kExportCommand);
    ASSERT_TRUE(modal.Done());
    ASSERT_TRUE(wait_for([&] { return fs::exists(csv); }, 10000));
    const std::vector<std::string> lines = read_lines(csv);
    ASSERT_GE(lines.size(), 100u) << "a range of 150 pixels at a row a millisecond";
    const std::vector<std::string> heading = split(lines[0], ';');
    size_t column = 0;
    for (size_t c = 0; c < heading.size(); ++c)
        if (QString::fromStdString(heading[c]).simplified() == signal.simplified().section(' ', 0, 1)) column = c;
    ASSERT_GT(column, 0u) << lines[0];
    double hi = -1e300, lo = 1e300;
    for (size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> f = split(lines[l], ';');
        if (f.size() <= column || f[column].empty()) continue;
        hi = std::max(hi, std::stod(f[column]));
        lo = std::min(lo, std::stod(f[column]));
    }
    EXPECT_TRUE(marked_chosen) << "the statistics did not open on the marked range";
    EXPECT_EQ(maximum.toDouble(), hi) << maximum.toStdString() << " over " << lines.size() - 1 << " exported rows";
    EXPECT_EQ(minimum.toDouble(), lo) << minimum.toStdString() << " over " << lines.size() - 1 << " exported rows";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

}  // namespace journey
