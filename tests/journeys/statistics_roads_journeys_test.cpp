// The statistics of a shown file, whatever road brought the file into its
// window and wherever the mouse was, read against the file itself.
#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <algorithm>
#include <filesystem>

#include "core/config/project_config.h"
#include "core/consumer/channel_table.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_row.h"
#include "journey.h"
#include "recorded_values.h"
#include "signal_window/window/online_wnd.h"
#include "window_files.h"

namespace journey {
namespace statistics_roads {

namespace fs = std::filesystem;
namespace kc = korvex::core;

constexpr uint32_t kStatistics = 32867, kSearchBitPattern = 32796, kCloseFile = 32806;
constexpr int kSignalChoice = 1095, kChanges = 1052, kMaximum = 1063, kMinimum = 1229, kMarkedRange = 1227;
constexpr int kFirstPatternField = 1061, kBackward = 1055, kOtherFiles = 1313, kPatternSearch = 1140,
              kPatternClose = 1141;

// The file's changes of a bit signal over [from, to], as the statistics
// count them: a stored value at a time after `from`, up to `to`, whose
// level differs from the one in force before it.
int changes_in(const std::vector<StoredValue>& values, int64_t from, int64_t to) {
    const StoredValue* in_force = value_in_force(values, from);
    bool known = in_force != nullptr, level = in_force && in_force->raw != 0;
    int n = 0;
    for (const StoredValue& v : values) {
        if (v.time <= from || v.time > to) continue;
        if (v.ended) {
            known = false;
            continue;
        }
        if (known && (v.raw != 0) != level) ++n;
        level = v.raw != 0;
        known = true;
    }
    return n;
}

// The smallest and largest value of a register signal over [from, to): the
// one in force at `from` and those stored after it.
std::pair<double, double> extremes_in(const std::vector<StoredValue>& values, const AddressRecord& r, int64_t from,
                                      int64_t to) {
    double lo = 1e300, hi = -1e300;
    const auto take = [&](const StoredValue& v) {
        const double x = double(r.offset) + r.factor * kc::acq_raw_as_double(r.data_type, v.raw);
        lo = std::min(lo, x), hi = std::max(hi, x);
    };
    if (const StoredValue* v = value_in_force(values, from)) take(*v);
    for (const StoredValue& v : values)
        if (v.time > from && v.time < to && !v.ended) take(v);
    return {lo, hi};
}

// What the statistics dialog showed: the first row's changes and a register
// row's extremes, once each computation had filled its fields.
struct Shown {
    QString changes, maximum, minimum;
    bool marked = false;
};

QString filled(QWidget* dialog, int id) {
    auto* field = qobject_cast<QLineEdit*>(control(dialog, id));
    if (!field) return {};
    wait_for([field] { return !field->text().isEmpty(); }, 15000);
    return field->text().simplified();
}

class StatisticsJourney : public Journey {
protected:
    // Signaldatei > Statistik in the active window: the figures of the
    // signal it opens on (a bit row), then of the window's row `register_row`.
    Shown ReadStatistics(int register_row, const std::string& screen) {
        Shown shown;
        modal.Then([&](QWidget* dialog) {
            auto* marked = qobject_cast<QAbstractButton*>(control(dialog, kMarkedRange));
            shown.marked = marked && marked->isChecked();
            shown.changes = filled(dialog, kChanges);
            SaveScreen(screen + "_bit");
            auto* choice = qobject_cast<QComboBox*>(control(dialog, kSignalChoice));
            if (choice && register_row >= 0 && register_row < choice->count()) {
                choose(choice, register_row);
                shown.maximum = filled(dialog, kMaximum);
                shown.minimum = filled(dialog, kMinimum);
                SaveScreen(screen + "_register");
            }
            click(button_by_id(dialog, 1));
        });
        ClickMenu(QStringLiteral("Signaldatei"), kStatistics);
        EXPECT_TRUE(modal.Done()) << "the statistics did not show";
        modal.Clear();
        return shown;
    }

    void CloseEveryFile() {
        while (!SignalWindows().empty()) {
            const size_t before = SignalWindows().size();
            Frame()->findChild<QMdiArea*>()->setActiveSubWindow(SignalWindows().front());
            ClickMenu(QStringLiteral("Signaldatei"), kCloseFile);
            if (!wait_for([&] { return SignalWindows().size() < before; })) break;
        }
    }

    // A range marked over the first row's trace of the window showing
    // `file`, then its statistics: the changes of that bit row and the
    // extremes of the first register row are the file's over the range.
    void ExpectStatisticsOfTheMarkedRange(QMdiSubWindow* window, const std::string& file, const char* when) {
        SCOPED_TRACE(when);
        korvex::sigwin::COnlineWnd* w = window_files::online_window(window);
        ASSERT_NE(w, nullptr);
        const kc::OnlineSet* set = w->Set(w->m_window_index);
        ASSERT_TRUE(set && set->rows && set->row_count > 1);
        ASSERT_TRUE(set->rows[0].record && (set->rows[0].type & kRowTypeBit)) << "the first row is no bit";
        int register_row = -1;
        for (int i = 0; i < set->row_count && register_row < 0; ++i)
            if (set->rows[i].record && !(set->rows[i].type & kRowTypeBit)) register_row = i;
        ASSERT_GE(register_row, 0) << "no register row";
        const WindowPicture picture = read_window(window);
        ASSERT_FALSE(picture.traces.empty());
        const int width = picture.area_right - picture.area_left;
        click_in_window(window, QPoint(picture.area_left + width / 5,
                                       (picture.traces[0].first + picture.traces[0].second) / 2));
        shift_right(width / 2);
        const int64_t from = std::min(w->m_marked_start, w->m_marked_end),
                      to = std::max(w->m_marked_start, w->m_marked_end);
        ASSERT_LT(from, to) << "no range marked";
        const Shown shown = ReadStatistics(register_row, std::string("journey_statistics_") + when);

        const kc::ProjectConfigRecord& live = *kc::g_project_config->live();
        const auto stored = stored_values(file, live);
        const AddressRecord& bit = *set->rows[0].record;
        const AddressRecord& reg = *set->rows[register_row].record;
        ASSERT_TRUE(stored.count(live.index_of(&bit)) && stored.count(live.index_of(&reg)));
        const int changes = changes_in(stored.at(live.index_of(&bit)), from, to);
        const auto [lo, hi] = extremes_in(stored.at(live.index_of(&reg)), reg, from, to);
        ASSERT_GT(changes, 0) << "a range without a change shows nothing";
        EXPECT_TRUE(shown.marked) << "not over the marked range";
        EXPECT_EQ(shown.changes, QString::number(changes));
        EXPECT_EQ(shown.maximum.toDouble(), hi) << shown.maximum.toStdString();
        EXPECT_EQ(shown.minimum.toDouble(), lo) << shown.minimum.toStdString();
    }
};

// Two recordings in one folder, the later one B opened; its statistics
// over a marked range agree with the file. A backward search from B's
// start through the other files shows the earlier one, A, in the window:
// A's statistics over a range marked there agree with A. The search runs
// from the menu and by its key.
TEST_F(StatisticsJourney, StatisticsAfterAWalksHitReadTheHitsFile) {
    const auto [a, b] = MakeTwoRecordings(3);
    ASSERT_FALSE(a.empty() || b.empty());
    struct Road {
        const char* name;
        bool by_key;
    };
    for (const Road& road : {Road{"menu", false}, Road{"key", true}}) {
        SCOPED_TRACE(road.name);
        CloseEveryFile();
        OpenSignalFile(b);
        QMdiSubWindow* window = nullptr;
        wait_for([&] { return (window = window_files::shown_window(SignalWindows(), b)) != nullptr; });
        ASSERT_NE(window, nullptr) << "B is not shown";
        ExpectStatisticsOfTheMarkedRange(window, b, (std::string(road.name) + "_opened").c_str());

        const WindowPicture picture = read_window(window);
        click_in_window(window, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
        press_key(Qt::Key_Home);
        modal.Then([&](QWidget* dialog) {
            type_over(control(dialog, kFirstPatternField), QStringLiteral("1"));
            check(button_by_id(dialog, kBackward));
            check(button_by_id(dialog, kOtherFiles));
            click(button_by_id(dialog, kPatternSearch));
            click(button_by_id(dialog, kPatternClose));
        });
        if (road.by_key)
            press_key(Qt::Key_B);
        else
            ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, kSearchBitPattern);
        ASSERT_TRUE(modal.Done()) << "the search did not show";
        wait_for([&] { return window_files::shown_window(SignalWindows(), a) != nullptr; }, 5000);
        QMdiSubWindow* hit = window_files::shown_window(SignalWindows(), a);
        ASSERT_NE(hit, nullptr) << "the walk did not show A";
        ExpectStatisticsOfTheMarkedRange(hit, a, (std::string(road.name) + "_after_the_walks_hit").c_str());
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// A recording opened from the menu, the mouse never over its window:
// Signaldatei > Statistik shows the first signal's figures over the whole
// file, the file's own.
TEST_F(StatisticsJourney, StatisticsFromTheMenuInAWindowTheMouseNeverCrossed) {
    const std::string file = MakeRecording(3);
    ASSERT_FALSE(file.empty());
    CloseEveryFile();
    OpenSignalFile(file);
    QMdiSubWindow* window = nullptr;
    wait_for([&] { return (window = window_files::shown_window(SignalWindows(), file)) != nullptr; });
    ASSERT_NE(window, nullptr) << "the recording is not shown";
    korvex::sigwin::COnlineWnd* w = window_files::online_window(window);
    ASSERT_NE(w, nullptr);
    const kc::OnlineSet* set = w->Set(w->m_window_index);
    ASSERT_TRUE(set && set->rows && set->row_count > 1 && set->rows[0].record);

    const Shown shown = ReadStatistics(-1, "journey_statistics_untouched_window");
    kc::SignalFileReader reader;
    ASSERT_EQ(reader.open(file), kc::SfResult::kOk);
    const kc::ProjectConfigRecord& live = *kc::g_project_config->live();
    const auto stored = stored_values(file, live);
    ASSERT_TRUE(stored.count(live.index_of(set->rows[0].record)));
    const int changes = changes_in(stored.at(live.index_of(set->rows[0].record)), reader.directory().start_time,
                                   reader.directory().end_time);
    ASSERT_GT(changes, 0);
    EXPECT_EQ(shown.changes, QString::number(changes)) << "the figures of the first signal over the whole file";

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

}  // namespace statistics_roads
}  // namespace journey
