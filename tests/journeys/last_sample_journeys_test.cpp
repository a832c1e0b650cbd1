// A recording's first and last samples as a person reaches them: with
// Ctrl+Home and Ctrl+End, and with an analogue search for the value a
// register takes there. The cursor reaches the sample, the value column
// shows what the file holds there, and the view shows the file's data
// around it.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <map>

#include "core/config/project_config.h"
#include "core/consumer/channel_table.h"
#include "core/signal_row.h"
#include "journey.h"
#include "recorded_values.h"
#include "signal_window/window/online_wnd.h"
#include "window_files.h"
#include "window_readouts.h"

namespace journey {
namespace last_sample {

namespace kc = korvex::core;
namespace sw = korvex::sigwin;

constexpr int kCursorField = 1050, kAnalogueSignal = 1095, kAnalogueValue = 1050, kForward = 1054, kBackward = 1055,
              kSearch = 1, kClose = 2;

void key_to_focus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "no widget has the keyboard focus";
    QTest::keyClick(focus, key, modifiers);
}

// The times of the file's first and last data records.
std::pair<int64_t, int64_t> data_span(const std::map<int, std::vector<StoredValue>>& stored) {
    int64_t first = INT64_MAX, last = INT64_MIN;
    for (const auto& [index, values] : stored)
        for (const StoredValue& v : values)
            if (!v.ended) first = std::min(first, v.time), last = std::max(last, v.time);
    return {first, last};
}

// A register row whose value at `time` differs by more than 2 from its
// value at `beside`, and that value: what an analogue search from between
// the two finds at `time`. Its row is -1 when there is none.
struct Sought {
    int row = -1;
    double value = 0;
};
Sought changed_register(sw::COnlineWnd* w, const std::map<int, std::vector<StoredValue>>& stored, int64_t time,
                        int64_t beside) {
    const kc::ProjectConfigRecord& project = *kc::g_project_config->live();
    const kc::OnlineSet* set = w->Set(w->m_window_index);
    for (int i = 0; set && i < set->row_count; ++i) {
        const SignalRow& row = set->rows[i];
        if (!row.record || (row.type & kRowTypeBit)) continue;
        const auto it = stored.find(project.index_of(row.record));
        if (it == stored.end()) continue;
        const StoredValue *at = value_in_force(it->second, time), *other = value_in_force(it->second, beside);
        if (!at || !other) continue;
        const double a = kc::acq_raw_as_double(row.record->data_type, at->raw),
                     b = kc::acq_raw_as_double(row.record->data_type, other->raw);
        if (std::abs(a - b) > 2) return {i, a};
    }
    return {};
}

// The analogue search for `only`'s value in its row, in a direction.
void search_analogue(ModalAnswers& modal, sw::COnlineWnd* w, const Sought& only, bool forward) {
    const QString name =
        QString::fromLatin1(w->Set(w->m_window_index)->rows[only.row].address).simplified();
    modal.Then([&, name](QWidget* dialog) {
        auto* signal = qobject_cast<QComboBox*>(control(dialog, kAnalogueSignal));
        ASSERT_NE(signal, nullptr);
        int entry = -1;
        for (int k = 0; k < signal->count() && entry < 0; ++k)
            if (signal->itemText(k).simplified().endsWith(name)) entry = k;
        ASSERT_GE(entry, 0) << name.toStdString() << " is not offered";
        // Chosen with the arrow keys on the closed box.
        signal->setFocus();
        for (int k = signal->currentIndex(); k < entry; ++k) QTest::keyClick(signal, Qt::Key_Down);
        for (int k = signal->currentIndex(); k > entry; --k) QTest::keyClick(signal, Qt::Key_Up);
        ASSERT_EQ(signal->currentIndex(), entry);
        type_into(control(dialog, kAnalogueValue), QString::number(qlonglong(only.value)));
        QAbstractButton* direction = button_by_id(dialog, forward ? kForward : kBackward);
        click_at(direction, QPoint(6, direction->height() / 2));
        click(button_by_id(dialog, kSearch));
        click(button_by_id(dialog, kClose));
    });
    key_to_focus(Qt::Key_A);
    ASSERT_TRUE(modal.Done()) << "the analogue search did not show";
}

struct Road {
    const char* name;
    bool fine;  // at a time base of 1 ms, the file wider than the window
    bool end;   // to the last sample, else to the first
    bool search;  // by the analogue search, else by Ctrl+End or Ctrl+Home
};

class FileEdge : public Journey, public ::testing::WithParamInterface<Road> {};

// A recording of 3 s of the S7 alone; the road to its last (or first)
// sample: Ctrl+End (Ctrl+Home) from the other end, or the analogue search
// from beside the sample for the value a register changes to (from) there,
// forward (backward). The value column shows every row's value of the last
// sample (at the first, the values within the cursor's column, which
// stands for a time of its own), the cursor field a time within the
// cursor's column, the cursor stands in the view, and the view goes no
// further than the file's end. At the last sample a Right step then keeps
// all that.
TEST_P(FileEdge, CursorReadsTheSampleAtTheFilesEdge) {
    const Road road = GetParam();
    // The S7 alone, whose samples all lie in one channel: its last record
    // is the file's last.
    ProjectPlan plan;
    plan.drivers = {"SIMATIC S7 (Demo)"};
    plan.signals = {{"SIMATIC S7", "E 0.0"}, {"SIMATIC S7", "E 0.1"}, {"SIMATIC S7", "MW 10"}, {"SIMATIC S7", "MB 30"}};
    MakeProject(plan);
    ASSERT_FALSE(HasFatalFailure());
    const std::string file = MakeRecording(3);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* window = SignalWindows().front();
    sw::COnlineWnd* w = window_files::online_window(window);
    ASSERT_NE(w, nullptr);
    const std::map<int, std::vector<StoredValue>> stored = stored_values(file, *kc::g_project_config->live());
    const auto [first, last] = data_span(stored);
    const int64_t target = road.end ? last : first;
    // The record next to the sample, and a register that holds another
    // value there, so that a read-out of the neighbour shows.
    int64_t neighbour = road.end ? INT64_MIN : INT64_MAX;
    for (const auto& [index, values] : stored)
        for (const StoredValue& v : values)
            if (!v.ended && (road.end ? v.time < last : v.time > first))
                neighbour = road.end ? std::max(neighbour, v.time) : std::min(neighbour, v.time);
    const Sought sought = changed_register(w, stored, target, neighbour);
    ASSERT_GE(sought.row, 0) << "no register changes between " << target << " and " << neighbour;
    if (road.fine) window_files::set_time_base(window, "1", "ms");
    const WindowPicture picture = read_window(window);
    click_in_window(window, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
    if (road.search) {
        // From beside the sample, towards it.
        key_to_focus(road.end ? Qt::Key_End : Qt::Key_Home, Qt::ControlModifier);
        // Backward, the run that holds at the cursor is no hit: the cursor
        // goes past the first sample's neighbour.
        const auto beside = [&] { return road.end ? w->m_cursor_time < last : w->m_cursor_time >= neighbour; };
        for (int i = 0; i < 20 && !beside(); ++i) key_to_focus(road.end ? Qt::Key_Left : Qt::Key_Right);
        ASSERT_TRUE(beside()) << "the cursor did not leave the sample";
        ASSERT_NO_FATAL_FAILURE(search_analogue(modal, w, sought, road.end));
    } else {
        // From the file's other end.
        key_to_focus(road.end ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);
        key_to_focus(road.end ? Qt::Key_End : Qt::Key_Home, Qt::ControlModifier);
    }
    const auto expect_at_the_sample = [&](const std::string& when) {
        // The cursor takes the first sample's time, its column shows the
        // next column's values (a column stands for a time of its own).
        const std::vector<std::string> values =
            road.end ? value_faults_at(window, stored, target) : std::vector<std::string>{};
        const std::vector<std::string> column = settled_faults(window, stored);
        SaveScreen(std::string("journey_file_edge_") + road.name + when);
        EXPECT_TRUE(values.empty()) << when << ":" << listed(values) << "\n  the cursor field reads "
                                    << qobject_cast<QLineEdit*>(control(window, kCursorField))->text().toStdString();
        EXPECT_TRUE(column.empty()) << when << ":" << listed(column);
        EXPECT_GE(w->m_next_column, w->m_signal_area.left) << when;
        EXPECT_LE(w->m_next_column, w->m_signal_area.right) << when << ": the cursor is right of the view";
        const int64_t largest = w->HScrollMap().largest;
        if (largest > 0) {
            EXPECT_LE(w->m_scroll_x, largest + 1) << when << ": the view runs past the file's end";
        }
    };
    expect_at_the_sample("");
    if (road.end && !road.search) {
        key_to_focus(Qt::Key_Right);
        expect_at_the_sample("_then_right");
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

const Road kRoads[] = {
    {"CtrlEnd", false, true, false},        {"CtrlEndFine", true, true, false},
    {"SearchToLast", false, true, true},    {"SearchToLastFine", true, true, true},
    {"CtrlHome", false, false, false},      {"CtrlHomeFine", true, false, false},
    {"SearchToFirst", false, false, true},  {"SearchToFirstFine", true, false, true},
};

INSTANTIATE_TEST_SUITE_P(Journey, FileEdge, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& info) { return std::string(info.param.name); });

}  // namespace last_sample
}  // namespace journey
