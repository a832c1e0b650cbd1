// The statistics dialog offscreen: its signal choice, what OK stores, and
// its one worker over recordings made through the real road: quick range
// changes leave one worker and the last result, and closing waits for a
// worker that stops at its flag.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <cstring>
#include <filesystem>

#include "analysis/statistics/dialog/signal_statistics_dialog.h"
#include "analysis/statistics/statistics_dialog_logic.h"
#include "core/config/project_config_record.h"
#include "core/signal_files/stored_data.h"
#include "korvex/abi.h"
#include "korvex/address_record.h"
#include "statistics_test_support.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/help_service.h"
#include "ui_test_support.h"

using namespace korvex::analysis;
using namespace korvex::core;
using korvex::ui::find_control;

namespace {

// One signal window showing `slot` with the given rows, read through group 0.
class FakeWindows : public HeadlessSignalWindows {
public:
    SignalWindowState state;
    std::vector<WindowSignalRow> rows;
    std::vector<std::pair<int, std::string>> symbols;

    SignalWindowState* Window(int window) override { return window == 3 ? &state : nullptr; }
    std::vector<WindowSignalRow> Rows(int window) override { return window == 3 ? rows : std::vector<WindowSignalRow>{}; }
    int ChannelGroup(int window) override { return window == 3 ? 0 : -1; }
    void SetRowSymbol(int, int row, const std::string& symbol) override { symbols.emplace_back(row, symbol); }

    void SetDisplayMode(int, int) override {}
    std::string Print(int, void*, const std::string&, int, int, int) override { return {}; }
    bool IsAbsoluteTime(int) override { return false; }
    int64_t FormatTime(int, int, std::string*) override { return 0; }
};

class RecordingHelp : public korvex::ui::HelpService {
public:
    std::vector<std::pair<uint32_t, int>> calls;
    void WinHelp(uint32_t data, int command) override { calls.emplace_back(data, command); }
};

int thread_count() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

// Pumps events until `done`, at most a minute: a worker that never ends
// fails the test instead of hanging it.
template <class Done>
[[nodiscard]] bool pump_until(Done done) {
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.hasExpired(60000)) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

QString text_of(const QWidget* dialog, int id) { return find_control<QLineEdit>(dialog, id)->text().simplified(); }

TEST(StatisticsDialog, TwoDriversAndTheUpperPartAlone) {
    AddressRecord a{}, b{};
    std::strcpy(a.symbol, "Ventil");
    address_set_comment(a, "alt");
    FakeWindows windows;
    windows.rows = {{&a, "E 1.0", "brisel_1", "Ventil", kAddrTypeBit}, {&b, "MW 10", "marvot_1", "MW 10", 0}};
    set_signal_window_services(&windows);
    {
        SignalStatistics50 dialog(3, 0, 0, 0, 0);
        auto* combo = find_control<QComboBox>(&dialog, 1095);
        ASSERT_EQ(combo->count(), 2);
        EXPECT_EQ(combo->itemText(0), "E 1.0 (brisel_1)");
        EXPECT_EQ(combo->itemText(1), "MW 10 (marvot_1)");
        EXPECT_EQ(combo->currentIndex(), 0);
        EXPECT_TRUE(find_control(&dialog, 1241)->isHidden());
        EXPECT_FALSE(find_control<QRadioButton>(&dialog, 1227)->isEnabled());
        EXPECT_EQ(text_of(&dialog, 1061), "alt");
        EXPECT_FALSE(dialog.WorkerRunning());

        // OK stores the symbol, cut to its field, and frees an emptied comment.
        find_control<QLineEdit>(&dialog, 1004)->setMaxLength(400);
        find_control<QLineEdit>(&dialog, 1004)->setText(QString(200, QChar(0x00E4)));  // two bytes each
        find_control<QLineEdit>(&dialog, 1061)->clear();
        dialog.accept();
    }
    EXPECT_EQ(std::strlen(a.symbol), 148u);
    EXPECT_EQ(a.comment, nullptr);
    ASSERT_EQ(windows.symbols.size(), 1u);
    EXPECT_EQ(windows.symbols[0].second, a.symbol);
    windows.rows.pop_back();
    RecordingHelp help;
    korvex::ui::set_help_service(&help);
    {
        SignalStatistics50 dialog(3, 0, 0, 0, 0);
        EXPECT_EQ(find_control<QComboBox>(&dialog, 1095)->itemText(0), "E 1.0");
        QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        QApplication::sendEvent(&dialog, &f1);
    }
    korvex::ui::set_help_service(nullptr);
    EXPECT_EQ(help.calls, (std::vector<std::pair<uint32_t, int>>{{0x200FB, kHelpContext}}));
    set_signal_window_services(nullptr);
}

class StatisticsDialogRoad : public StatisticsRoadTest {
protected:
    void TearDown() override {
        set_signal_window_services(nullptr);
        StatisticsRoadTest::TearDown();
    }
    // The recorded signals as the window's rows, in group 0.
    void Show(const std::vector<std::string>& symbols) {
        Group(0, symbols);
        const ChannelGroup* g = acq_channel_group(0);
        for (int i = 0; i < g->count; ++i) {
            AddressRecord* r = g->records[i];
            windows_.rows.push_back({r, r->address, r->driver ? r->driver->name : "", r->symbol, r->type});
        }
        windows_.state.displayed_slot = slot_;
        set_signal_window_services(&windows_);
    }
    FakeWindows windows_;
};

TEST_F(StatisticsDialogRoad, QuickRangeChangesLeaveOneWorkerAndTheLastResult) {
    Record("Ventil", "0;0\n1000;0\n3000;1\n6000;0\n11000;0\n12000;0\n", {1});
    Show({"Ventil"});
    const int before = thread_count();
    SignalStatistics50 dialog(3, 1, 0, 10000, 110000);
    ASSERT_TRUE(find_control<QRadioButton>(&dialog, 1227)->isChecked());
    find_control<QRadioButton>(&dialog, 1055)->click();
    find_control<QRadioButton>(&dialog, 1227)->click();
    EXPECT_LE(thread_count(), before + 1);
    ASSERT_TRUE(pump_until([&] { return !dialog.WorkerRunning() && find_control<QProgressBar>(&dialog, 1232)->isHidden(); }));
    // The finished worker's thread ends on its own after it has said so
    // (it is joined at the next start or the close); no other is left.
    EXPECT_TRUE(pump_until([&] { return thread_count() == before; })) << thread_count() << " threads, " << before << " before";
    // In German, the program's default language.
    EXPECT_EQ(text_of(&dialog, 1050), "3,000 s (30,0 %)");
    EXPECT_EQ(text_of(&dialog, 1051), "7,000 s (70,0 %)");
    EXPECT_EQ(text_of(&dialog, 1052), "2");
    EXPECT_EQ(find_control<QLineEdit>(&dialog, 1064)->text(), "   -");
    EXPECT_TRUE(find_control<QLineEdit>(&dialog, 1050)->isReadOnly());
    EXPECT_FALSE(find_control(&dialog, 1228)->isEnabled());
    EXPECT_FALSE(find_control(&dialog, 1071)->isEnabled());
    EXPECT_EQ(dialog.windowTitle(), "Signalstatistik");
    korvex::ui::test::save_screen(&dialog, "signal_statistics_bit");
}

// An integer signal's mean is shown as its display shows a value: 1 for
// 3 s and 2 for 6 s give 1.67, shown rounded to the whole number it shows.
TEST_F(StatisticsDialogRoad, IntegerMeanInTheDisplayForm) {
    Record("Zaehler", "0;1\n3000;2\n9000;2\n", {3});
    Show({"Zaehler"});
    ASSERT_EQ(windows_.rows[0].record->type & kAddrTypeFloat, 0);
    ASSERT_EQ(windows_.rows[0].record->display_digits, 0);
    SignalStatistics50 dialog(3, 1, 0, 0, 0);
    ASSERT_TRUE(pump_until([&] { return !dialog.WorkerRunning() && find_control<QProgressBar>(&dialog, 1232)->isHidden(); }));
    EXPECT_EQ(text_of(&dialog, 1228), "2");
    EXPECT_EQ(text_of(&dialog, 1063), "2");
    EXPECT_EQ(text_of(&dialog, 1229), "1");
}

TEST_F(StatisticsDialogRoad, RegisterValuesAndComparison) {
    Record("Wert", "0;5\n4000;5\n9000;5\n", {7});
    Show({"Wert"});
    SignalStatistics50 dialog(3, 1, 0, 0, 0);
    ASSERT_TRUE(pump_until([&] { return !dialog.WorkerRunning() && find_control<QProgressBar>(&dialog, 1232)->isHidden(); }));
    const QString five = QString::fromStdString(statistics_format_value(windows_.rows[0].record, 5));
    EXPECT_EQ(text_of(&dialog, 1228), five);
    EXPECT_EQ(text_of(&dialog, 1063), five);
    EXPECT_EQ(text_of(&dialog, 1229), five);
    EXPECT_FALSE(find_control(&dialog, 1050)->isEnabled());

    find_control<QComboBox>(&dialog, 1215)->setCurrentIndex(5);  // "<>"
    find_control<QLineEdit>(&dialog, 1048)->setText(five);
    dialog.OnCompare();
    EXPECT_EQ(text_of(&dialog, 1230), "0 ms (0,0 %)");
    // A fraction as the field shows it, with the German decimal comma, is
    // read back as typed.
    const QString fraction = QString::fromStdString(statistics_format_value(windows_.rows[0].record, 2.5));
    ASSERT_TRUE(fraction.contains(',')) << fraction.toStdString();
    find_control<QLineEdit>(&dialog, 1048)->setText(fraction);
    dialog.OnCompare();
    EXPECT_EQ(text_of(&dialog, 1230), "9,000 s (100,0 %)");
    find_control<QLineEdit>(&dialog, 1048)->setText(five);
    dialog.OnCompare();

    // An unreadable value: the driver's message, no result.
    const size_t shown = messages_.size();
    find_control<QLineEdit>(&dialog, 1048)->setText("zwölf");
    dialog.OnCompare();
    EXPECT_EQ(messages_.size(), shown + 1);
    EXPECT_EQ(text_of(&dialog, 1230), "0 ms (0,0 %)");
    korvex::ui::test::save_screen(&dialog, "signal_statistics_register");
}

TEST_F(StatisticsDialogRoad, ClosingWaitsForTheWorkerStoppedAtItsFlag) {
    std::string rows;
    for (int t = 0; t < 20000; ++t) rows += std::to_string(t) + ";" + std::to_string(t / 7 % 2) + "\n";
    Record("Ventil", rows, {1});
    Show({"Ventil"});
    const int before = thread_count();
    // The worker waits for the slot at its first positioning until just
    // before the close: a replay walks this whole recording faster than this
    // thread could watch its progress, so the close follows the release at once.
    ASSERT_NE(g_slot_read_lock, nullptr);
    g_slot_read_lock->enter();
    SignalStatistics50 dialog(3, 1, 0, 0, 0);
    auto* progress = find_control<QProgressBar>(&dialog, 1232);
    const bool running = dialog.WorkerRunning();
    g_slot_read_lock->leave();
    ASSERT_TRUE(running);
    dialog.reject();
    EXPECT_FALSE(dialog.WorkerRunning());
    EXPECT_EQ(thread_count(), before);
    QApplication::processEvents();
    EXPECT_LT(progress->value(), 100);
    EXPECT_TRUE(text_of(&dialog, 1050).isEmpty());
}

}  // namespace
