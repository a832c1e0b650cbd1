// Searches that go on into the other signal files of the folder.
#include <QAbstractButton>
#include <QComboBox>
#include <QApplication>
#include <QMdiArea>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <filesystem>
#include <functional>

#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_file_reader.h"
#include "journey.h"
#include "recorded_values.h"
#include "signal_window/window/online_wnd.h"
#include "window_files.h"
#include "shell/main_frame.h"

namespace journey {
namespace other_files {

namespace fs = std::filesystem;
namespace kc = korvex::core;

constexpr uint32_t kSearchBitPattern = 32796, kSearchTrigger = 32798, kSecondRecentFile = 57617;
constexpr int kTriggerSearchButton = 32798;
constexpr int kSearchProgress = 1232;
constexpr int kCursorField = 1050, kFirstPatternField = 1061, kForward = 1054, kBackward = 1055, kOtherFiles = 1313,
              kPatternSearch = 1140, kPatternClose = 1141;
constexpr uint32_t kSearchAnalogue = 32854;
constexpr int kAnalogueSignal = 1095, kAnalogueValue = 1050, kAnalogueSearch = 1;

QString file_name(const std::string& path) { return QString::fromStdString(fs::path(path).filename().string()); }

QMdiSubWindow* shown_window(const std::vector<QMdiSubWindow*>& windows, const std::string& path) {
    for (QMdiSubWindow* w : windows)
        if (w->windowTitle().contains(file_name(path))) return w;
    return nullptr;
}

// "Signaldatei schließen" in the front window until no window is left.
class SearchJourney : public Journey {
protected:
    void CloseEveryFile() {
        while (!SignalWindows().empty()) {
            const size_t before = SignalWindows().size();
            Frame()->findChild<QMdiArea*>()->setActiveSubWindow(SignalWindows().front());
            ClickMenu(QStringLiteral("Signaldatei"), 32806);
            if (!wait_for([&] { return SignalWindows().size() < before; })) break;
        }
    }
};

// A radio button or check box wider than its text takes a click only on
// its box and text.
void choose_button(QAbstractButton* b) {
    ASSERT_NE(b, nullptr);
    if (!b->isChecked()) click_at(b, QPoint(6, b->height() / 2));
    EXPECT_TRUE(b->isChecked()) << b->text().toStdString();
}

// The field takes one condition; what is typed replaces what it held.
void set_condition(QWidget* field, const QString& condition) {
    auto* edit = qobject_cast<QLineEdit*>(field);
    ASSERT_NE(edit, nullptr);
    type_over(edit, condition);
    EXPECT_EQ(edit->text(), condition);
}


// Two recordings in one folder, the earlier one A and the later one B. A
// bit pattern searched from the first record of B backwards, or from the
// last of A forwards, lies only in the other file: the walk shows that file
// in the window, the cursor on the hit, and lets the searched file go, so
// either file opens again at once. Once the search starts from the menu,
// once by its key in the window (whose handler is still running when the
// hit replaces the window).
TEST_F(SearchJourney, SearchThroughOtherFilesShowsTheHitsFile) {
    const auto [a, b] = MakeTwoRecordings(3);
    ASSERT_FALSE(a.empty() || b.empty());
    ASSERT_EQ(fs::path(a).parent_path(), fs::path(b).parent_path());

    auto close_all = [this] { CloseEveryFile(); };
    close_all();
    struct Case {
        const char* name;
        bool backward;
        bool by_key;
    };
    for (const Case& c : {Case{"backward", true, false}, Case{"forward", false, true}}) {
        SCOPED_TRACE(c.name);
        const std::string& searched = c.backward ? b : a;
        const std::string& other = c.backward ? a : b;
        OpenSignalFile(searched);
        QMdiSubWindow* window = nullptr;
        wait_for([&] { return (window = shown_window(SignalWindows(), searched)) != nullptr; });
        ASSERT_NE(window, nullptr) << "the searched file is not shown";
        const WindowPicture picture = read_window(window);
        click_in_window(window, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
        press_key(c.backward ? Qt::Key_Home : Qt::Key_End);
        auto* cursor = qobject_cast<QLineEdit*>(control(window, kCursorField));
        ASSERT_NE(cursor, nullptr);
        const int64_t start_ms = clock_ms(cursor->text());

        modal.Then([&](QWidget* dialog) {
            set_condition(control(dialog, kFirstPatternField), QStringLiteral("1"));
            choose_button(button_by_id(dialog, c.backward ? kBackward : kForward));
            choose_button(button_by_id(dialog, kOtherFiles));
            click(button_by_id(dialog, kPatternSearch));
            SaveScreen(std::string("journey_search_other_files_") + c.name);
            // Done: no progress bar stands full beside the conditions.
            QWidget* bar = control(dialog, kSearchProgress);
            EXPECT_TRUE(bar && !bar->isVisible()) << "the progress bar shows after the search";
            click(button_by_id(dialog, kPatternClose));
        });
        if (c.by_key)
            press_key(Qt::Key_B);
        else
            ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, kSearchBitPattern);
        ASSERT_TRUE(modal.Done()) << "the bit-pattern search did not show";

        // A window closed while its key handler ran goes once the handler is done.
        wait_for([&] { return SignalWindows().size() == 1u; }, 5000);
        const std::vector<QMdiSubWindow*> windows = SignalWindows();
        ASSERT_EQ(windows.size(), 1u) << "the hit's file is not the one shown";
        QMdiSubWindow* hit = shown_window(windows, other);
        ASSERT_NE(hit, nullptr) << "shown: " << windows.front()->windowTitle().toStdString();
        auto* hit_cursor = qobject_cast<QLineEdit*>(control(hit, kCursorField));
        ASSERT_NE(hit_cursor, nullptr);
        const int64_t hit_ms = clock_ms(hit_cursor->text());
        // A ends before B starts.
        if (c.backward)
            EXPECT_LT(hit_ms, start_ms) << hit_cursor->text().toStdString();
        else
            EXPECT_GT(hit_ms, start_ms) << hit_cursor->text().toStdString();

        // The searched file was let go: it opens in a window of its own.
        OpenSignalFile(searched);
        EXPECT_NE(shown_window(SignalWindows(), searched), nullptr) << "the searched file stayed open";
        close_all();
        ASSERT_TRUE(SignalWindows().empty());
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// Two recordings in one folder, A before B; the first row, E 0.0, sought
// through the other files. Forwards from A's end, for the value B's first
// sample holds: found on that sample, where the pattern begins. Backwards
// from B's first record, for the value A's last sample holds: found at the
// end of that last run, not at an earlier run's end; for the other value:
// found at the end of its last run before A's final one, not on A's end,
// where the channel's end brings no value. A file's edge is searched like
// the rest of it.
TEST_F(SearchJourney, SearchThroughOtherFilesFindsAPatternOnAFilesFirstOrLastSample) {
    const auto [a, b] = MakeTwoRecordings(2);
    ASSERT_FALSE(a.empty() || b.empty());
    const kc::ProjectConfigRecord& live = *kc::g_project_config->live();
    korvex::sigwin::COnlineWnd* project_window = window_files::online_window(SignalWindows().front());
    ASSERT_NE(project_window, nullptr);
    const kc::OnlineSet* set = project_window->Set(project_window->m_window_index);
    ASSERT_TRUE(set && set->rows && set->row_count > 0);
    const int first_row = live.index_of(set->rows[0].record);
    const auto values_a = stored_values(a, live), values_b = stored_values(b, live);
    ASSERT_TRUE(values_a.count(first_row) && values_b.count(first_row));
    kc::SignalFileReader reader_b;
    ASSERT_EQ(reader_b.open(b), kc::SfResult::kOk);
    const int64_t b_start = reader_b.directory().start_time;
    ASSERT_EQ(values_b.at(first_row).front().time, b_start) << "B's first row holds no value at its first record";
    kc::SignalFileReader reader_a;
    ASSERT_EQ(reader_a.open(a), kc::SfResult::kOk);
    const int64_t a_end = reader_a.directory().end_time;
    // A's last value of the row, the one before its channel's end.
    const StoredValue* last_of_a = nullptr;
    for (const StoredValue& v : values_a.at(first_row))
        if (!v.ended) last_of_a = &v;
    ASSERT_NE(last_of_a, nullptr);
    // The last run of the other value in A, and the start of A's final run.
    const uint32_t not_last = last_of_a->raw ? 0 : 1;
    const StoredValue *last_other = nullptr, *final_run = nullptr;
    for (const StoredValue& v : values_a.at(first_row)) {
        if (v.ended) continue;
        if (v.raw == not_last)
            last_other = &v, final_run = nullptr;
        else if (last_other && !final_run)
            final_run = &v;
    }
    ASSERT_TRUE(last_other && final_run) << "A's first row never changes";

    auto close_all = [this] { CloseEveryFile(); };
    close_all();
    struct Case {
        const char* name;
        const char* shot;
        const std::string& searched;
        Qt::Key start_key;
        bool backward;
        uint32_t value;
        const std::string& found_in;
        int64_t from, before;  // where the cursor must stand: from <= it < before
    };
    const Case cases[] = {
        {"forward from A's end", "forward", a, Qt::Key_End, false, values_b.at(first_row).front().raw, b, b_start,
         b_start + 1},
        {"backward from B's start", "backward", b, Qt::Key_Home, true, last_of_a->raw, a, last_of_a->time,
         a_end + 1},
        {"backward from B's start, for a value A's end does not hold", "backward_not_on_the_end", b, Qt::Key_Home,
         true, not_last, a, last_other->time, final_run->time},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenSignalFile(c.searched);
        QMdiSubWindow* window = nullptr;
        wait_for([&] { return (window = shown_window(SignalWindows(), c.searched)) != nullptr; });
        ASSERT_NE(window, nullptr) << "the searched file is not shown";
        const WindowPicture picture = read_window(window);
        click_in_window(window, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
        press_key(c.start_key);
        QString said;
        modal.Then([&](QWidget* dialog) {
            set_condition(control(dialog, kFirstPatternField), QString::number(c.value));
            choose_button(button_by_id(dialog, c.backward ? kBackward : kForward));
            choose_button(button_by_id(dialog, kOtherFiles));
            // A search that finds nothing says so in a box of its own.
            modal.Then([&](QWidget* box) { said = confirm_message(box); });
            click(button_by_id(dialog, kPatternSearch));
            click(button_by_id(dialog, kPatternClose));
        });
        ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, kSearchBitPattern);
        const bool box_shown = modal.Left() == 0;
        modal.Clear();
        EXPECT_FALSE(box_shown) << "the search said: " << said.toStdString();
        wait_for([&] { return SignalWindows().size() == 1u; }, 5000);
        QMdiSubWindow* hit = shown_window(SignalWindows(), c.found_in);
        ASSERT_NE(hit, nullptr) << "the hit's file is not shown";
        SaveScreen(std::string("journey_edge_search_") + c.shot);
        const int64_t found = window_files::online_window(hit)->m_cursor_time;
        EXPECT_GE(found, c.from) << "before the place sought";
        EXPECT_LT(found, c.before) << "past the place sought";
        close_all();
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

// Two recordings in one folder, A before B, both shown, and a table's
// window in front of A's. From B's first record a bit pattern sought
// backwards through the other files lies in A: B's window stays open, A's
// window comes to the front with its cursor before B's start, and the next
// "Signaldatei schließen" closes A, not another file.
TEST_F(SearchJourney, SearchThroughOtherFilesBringsAShownHitsWindowToTheFront) {
    const auto [a, b] = MakeTwoRecordings(2);
    ASSERT_FALSE(a.empty() || b.empty());
    OpenSignalFile(a);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; })) << SignalWindows().size() << " windows";
    const std::vector<std::string> tables = window_files::import_tables(
        Home(), modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), window_files::kImportTable); },
        {"tabelle.csv"});
    ASSERT_EQ(SignalWindows().size(), 3u);
    auto* area = Frame()->findChild<QMdiArea*>();
    QMdiSubWindow* searched = shown_window(SignalWindows(), b);
    ASSERT_NE(searched, nullptr);
    window_files::choose_window(searched, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    const WindowPicture picture = read_window(searched);
    click_in_window(searched, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
    press_key(Qt::Key_Home);
    auto* cursor = qobject_cast<QLineEdit*>(control(searched, kCursorField));
    ASSERT_NE(cursor, nullptr);
    const int64_t start_ms = clock_ms(cursor->text());

    modal.Then([&](QWidget* dialog) {
        set_condition(control(dialog, kFirstPatternField), QStringLiteral("1"));
        choose_button(button_by_id(dialog, kBackward));
        choose_button(button_by_id(dialog, kOtherFiles));
        click(button_by_id(dialog, kPatternSearch));
        SaveScreen("journey_search_hit_in_a_shown_file");
        click(button_by_id(dialog, kPatternClose));
    });
    ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, kSearchBitPattern);
    ASSERT_TRUE(modal.Done()) << "the bit-pattern search did not show";
    QApplication::processEvents();
    SaveScreen("journey_search_hit_in_a_shown_file_after");
    EXPECT_EQ(SignalWindows().size(), 3u) << "a window went";
    EXPECT_NE(shown_window(SignalWindows(), b), nullptr) << "the searched window was closed";
    QMdiSubWindow* hit = shown_window(SignalWindows(), a);
    ASSERT_NE(hit, nullptr) << "the hit's file is not shown";
    ASSERT_NE(area->currentSubWindow(), nullptr);
    EXPECT_EQ(area->currentSubWindow(), hit) << "in front: " << area->currentSubWindow()->windowTitle().toStdString();
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).back(), hit) << "the hit's window is behind another";
    auto* hit_cursor = qobject_cast<QLineEdit*>(control(hit, kCursorField));
    ASSERT_NE(hit_cursor, nullptr);
    EXPECT_LT(clock_ms(hit_cursor->text()), start_ms) << hit_cursor->text().toStdString();

    ClickMenu(QStringLiteral("Signaldatei"), 32806);
    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 2u; }, 5000));
    EXPECT_EQ(shown_window(SignalWindows(), a), nullptr) << "the close took another file than the one in front";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
}

// The first day: a project made in the wizard keeps its recordings in its
// own folder, where the open dialog has never been. The earlier recording
// opened from the recent files, a trigger search from its end forwards
// through the other files finds the later recording's first event there,
// before any restart. The searched window stays, its cursor at the end.
// Laid out anew (Fenster > Nebeneinander), each window keeps its cursor:
// the hit's on the event, though the event lies on the file's first
// sample, left of the first column the cursor takes.
TEST_F(SearchJourney, TriggerSearchThroughOtherFilesWalksTheRecordingsFolderOnTheFirstDay) {
    const auto [a, b] = MakeTwoRecordings(2);
    ASSERT_FALSE(a.empty() || b.empty());
    kc::SignalFileReader reader;
    ASSERT_EQ(reader.open(b), kc::SfResult::kOk);
    std::vector<kc::TriggerEventEntry> events;
    ASSERT_EQ(reader.read_trigger_events(events), kc::SfResult::kOk);
    ASSERT_FALSE(events.empty()) << "the later recording holds no trigger event";
    ASSERT_NE(fs::path(a).parent_path(), fs::path(kc::g_signal_dialog_folder)) << "the open dialog knows the folder";

    ClickMenu(QStringLiteral("Signaldatei"), kSecondRecentFile);
    QMdiSubWindow* window = nullptr;
    wait_for([&] { return (window = shown_window(SignalWindows(), a)) != nullptr; });
    ASSERT_NE(window, nullptr) << "the earlier recording did not open from the recent files";
    const WindowPicture picture = read_window(window);
    click_in_window(window, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
    press_key(Qt::Key_End);
    auto* searched_cursor = qobject_cast<QLineEdit*>(control(window, kCursorField));
    ASSERT_NE(searched_cursor, nullptr);
    const QString at_end = searched_cursor->text();
    QString said;
    modal.Then([&](QWidget* dialog) {
        choose_button(button_by_id(dialog, kForward));
        choose_button(button_by_id(dialog, kOtherFiles));
        modal.Then([&](QWidget* box) { said = confirm_message(box); });
        click(button_by_id(dialog, kTriggerSearchButton));
        SaveScreen("journey_trigger_search_first_day");
        click(button_by_id(dialog, 2));
    });
    ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, kSearchTrigger);
    const bool box_shown = modal.Left() == 0;
    modal.Clear();
    EXPECT_FALSE(box_shown) << "the search said: " << said.toStdString();
    QMdiSubWindow* hit = shown_window(SignalWindows(), b);
    ASSERT_NE(hit, nullptr) << "the later recording is not shown";
    EXPECT_EQ(window_files::online_window(hit)->m_cursor_time, events.front().time);
    SaveScreen("journey_trigger_search_first_day_after");

    const QSize before = hit->size();
    ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
    ASSERT_TRUE(wait_for([&] { return hit->size() != before; })) << "Nebeneinander left the window's size";
    read_window(hit);
    ASSERT_TRUE(wait_for([&] {
        return !window_files::online_window(hit)->LayoutDirty() && !window_files::online_window(window)->LayoutDirty();
    }));
    SaveScreen("journey_trigger_search_first_day_tiled");
    EXPECT_EQ(window_files::online_window(hit)->m_cursor_time, events.front().time) << "after Nebeneinander";
    ASSERT_EQ(shown_window(SignalWindows(), a), window) << "the searched window went";
    EXPECT_EQ(searched_cursor->text().toStdString(), at_end.toStdString()) << "the searched window's cursor moved";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

// Two tables imported one after the other, the earlier and the later file
// of one folder, each with one register signal W that holds the sought
// value 5 only on the other file's first or last sample. From the searched
// file's start (backward) or end (forward) the analogue search through
// the other files shows the other file with the cursor on that sample; the
// dialog names W as the window's name pane does.
struct AnalogueEdge {
    const char* name;
    const char* earlier;  // the rows of the earlier table
    const char* later;
    bool backward;        // from the later file's start, else from the earlier's end
    bool on_first;        // the value stands on the found file's first sample, else its last
};

class AnalogueSearchThroughOtherFiles : public SearchJourney, public ::testing::WithParamInterface<AnalogueEdge> {};

TEST_P(AnalogueSearchThroughOtherFiles, FindsAValueOnAFilesFirstOrLastSample) {
    const AnalogueEdge& c = GetParam();
    MakeDemoProject();
    ASSERT_FALSE(HasFatalFailure());
    const std::string earlier_csv = (Home() / "f1.csv").string(), later_csv = (Home() / "f2.csv").string();
    ASSERT_TRUE(write_file(earlier_csv, std::string("Relativzeit;W\r\n") + c.earlier));
    ASSERT_TRUE(write_file(later_csv, std::string("Relativzeit;W\r\n") + c.later));
    const std::vector<std::string> files = window_files::import_written_tables(
        modal, [this] { ClickMenu(QStringLiteral("Signaldatei"), window_files::kImportTable); },
        {earlier_csv, later_csv});
    ASSERT_EQ(files.size(), 2u);
    const std::string& searched = c.backward ? files[1] : files[0];
    const std::string& other = c.backward ? files[0] : files[1];
    // The other file is shown by nothing but the search.
    QMdiSubWindow* other_window = shown_window(SignalWindows(), other);
    ASSERT_NE(other_window, nullptr) << "the import did not show " << other;
    window_files::choose_window(other_window, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    ClickMenu(QStringLiteral("Signaldatei"), 32806);
    ASSERT_TRUE(wait_for([&] { return !shown_window(SignalWindows(), other); }, 5000));
    QMdiSubWindow* window = shown_window(SignalWindows(), searched);
    ASSERT_NE(window, nullptr);
    window_files::choose_window(window, [this](uint32_t item) { ClickMenu(QStringLiteral("Fenster"), item); });
    const WindowPicture picture = read_window(window);
    click_in_window(window, QPoint((picture.area_left + picture.area_right) / 2, picture.area_bottom / 2));
    press_key(c.backward ? Qt::Key_Home : Qt::Key_End, Qt::ControlModifier);

    // Where the other file holds W: its first stored value, or its last.
    const std::unique_ptr<kc::ProjectConfigRecord> stored = window_files::stored_configuration(other);
    ASSERT_NE(stored, nullptr);
    const auto values = stored_values(other, *stored);
    ASSERT_EQ(values.size(), 1u) << other << " stores more than W";
    const std::vector<StoredValue>& w = values.begin()->second;
    const StoredValue* last = nullptr;
    for (const StoredValue& v : w)
        if (!v.ended) last = &v;
    ASSERT_NE(last, nullptr);
    const int64_t expected = c.on_first ? w.front().time : last->time;
    ASSERT_NE(expected, c.on_first ? last->time : w.front().time) << "the table holds one sample";

    QString said, named;
    modal.Then([&](QWidget* dialog) {
        auto* signal = qobject_cast<QComboBox*>(control(dialog, kAnalogueSignal));
        ASSERT_NE(signal, nullptr);
        named = signal->currentText();
        type_over(control(dialog, kAnalogueValue), QStringLiteral("5"));
        choose_button(button_by_id(dialog, c.backward ? kBackward : kForward));
        choose_button(button_by_id(dialog, kOtherFiles));
        modal.Then([&](QWidget* box) { said = confirm_message(box); });
        click(button_by_id(dialog, kAnalogueSearch));
        SaveScreen(std::string("journey_analogue_edge_") + c.name);
        click(button_by_id(dialog, 2));
    });
    ClickMenu(QStringList{QStringLiteral("Signaldatei"), QStringLiteral("Suchen")}, kSearchAnalogue);
    const bool box_shown = modal.Left() == 0;
    modal.Clear();
    EXPECT_FALSE(box_shown) << "the search said: " << said.toStdString();
    // The name pane shows an imported signal by its column's name alone.
    EXPECT_EQ(named.toStdString(), "W") << "the dialog's name of the signal";
    QMdiSubWindow* hit = nullptr;
    wait_for([&] { return (hit = shown_window(SignalWindows(), other)) != nullptr; }, 5000);
    ASSERT_NE(hit, nullptr) << "the other file is not shown";
    SaveScreen(std::string("journey_analogue_edge_hit_") + c.name);
    // A backward hit is the last position where the value holds: the last
    // sample's run reaches to the file's end.
    const int64_t found = window_files::online_window(hit)->m_cursor_time;
    if (c.on_first) {
        EXPECT_EQ(found, expected) << "the cursor is not on the first sample";
    } else {
        kc::SignalFileReader reader;
        ASSERT_EQ(reader.open(other), kc::SfResult::kOk);
        EXPECT_GE(found, expected) << "the cursor is not on the last sample";
        EXPECT_LE(found, reader.directory().end_time) << "the cursor lies past the file's end";
    }
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

const AnalogueEdge kAnalogueEdges[] = {
    {"BackwardToTheLastSample", "0;0\r\n100;0\r\n200;5\r\n", "0;1\r\n100;1\r\n", true, false},
    {"BackwardToTheFirstSample", "0;5\r\n100;0\r\n200;0\r\n", "0;1\r\n100;1\r\n", true, true},
    {"ForwardToTheFirstSample", "0;1\r\n100;1\r\n200;1\r\n", "0;5\r\n100;0\r\n", false, true},
    {"ForwardToTheLastSample", "0;1\r\n100;1\r\n200;1\r\n", "0;0\r\n100;5\r\n", false, false},
};

INSTANTIATE_TEST_SUITE_P(Journey, AnalogueSearchThroughOtherFiles, ::testing::ValuesIn(kAnalogueEdges),
                         [](const ::testing::TestParamInfo<AnalogueEdge>& info) { return std::string(info.param.name); });

}  // namespace other_files
}  // namespace journey
