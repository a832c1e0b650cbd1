// Journeys of a recording made inside the PLC: the S7 driver's
// "Zyklusgenaue Erfassung" ticked in its properties, F5, the PLC's recorder
// filling its DBs with scans that reach the signal file as blocks (type-12
// records), F6. The opened file is drawn cycle by cycle, read at the cursor
// and exported scan by scan as its blocks hold them, and the trigger that
// fired inside a block is counted while the recording runs.
#include <dlfcn.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "journey.h"
#include "plcsim.h"
#include "recorded_values.h"
#include "window_files.h"
#include "window_readouts.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/consumer/channel_table.h"
#include "core/signal_row.h"
#include "shell/status_bar.h"
#include "signal_window/window/online_wnd.h"
#include "platform/dynlib.h"
#include "ui/commands/command_ids.h"

namespace journey {
namespace plc_recording {

namespace fs = std::filesystem;
namespace kc = korvex::core;
namespace sw = korvex::sigwin;

constexpr int kCycleExactBox = 1020, kCursorField = 1050;

// The S7 alone (a second driver may not run beside one that records inside
// the PLC) with a bit, the byte that holds it, a word and a double word;
// the trigger fires when the byte exceeds 245.
ProjectPlan plc_plan() {
    ProjectPlan plan;
    plan.drivers = {"SIMATIC S7 (Demo)"};
    plan.signals = {{"SIMATIC S7", "E 0.0"}, {"SIMATIC S7", "EB 0"}, {"SIMATIC S7", "MW 10"}, {"SIMATIC S7", "MD 20"}};
    plan.trigger = [](ModalAnswers& modal, QWidget* sheet) {
        make_value_trigger(modal, sheet, QStringLiteral("EB 0"), QStringLiteral(">"), QStringLiteral("245"));
    };
    return plan;
}

// The number the status bar's trigger pane ends in; -1 when it shows none.
int shown_trigger_count(CMainFrame* frame) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^Trigger: (\\d+)$")).match(frame->StatusBar()->PaneText(1));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// The simulated PLC behind the vendor library's stand-in, as the program
// loaded it from its driver folder.
struct SimulatedPlc {
    plcsim_set_manual_fn manual = nullptr;
    plcsim_block_fn block = nullptr;
    void* module = nullptr;
    SimulatedPlc() {
        const std::string path = std::string(kc::g_driver_path) + "s7_mpi" + platform::kLibrarySuffix;
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
        if (!module) return;
        manual = reinterpret_cast<plcsim_set_manual_fn>(dlsym(module, "plcsim_set_manual"));
        block = reinterpret_cast<plcsim_block_fn>(dlsym(module, "plcsim_block"));
    }
    ~SimulatedPlc() {
        if (module) dlclose(module);
    }
    SimulatedPlc(const SimulatedPlc&) = delete;
    SimulatedPlc& operator=(const SimulatedPlc&) = delete;
};

// Every scan of the blocks of `channel` in file order, as (block, scan).
std::vector<std::pair<int, int>> scans_of(const std::vector<StoredBlock>& blocks, int channel) {
    std::vector<std::pair<int, int>> out;
    int n = 0;
    for (const StoredBlock& b : blocks) {
        if (b.channel != channel) continue;
        for (size_t j = 0; j < b.scans.size(); ++j) out.push_back({n, int(j)});
        ++n;
    }
    return out;
}

// The value text the window shows for a raw value of `rec`.
QString shown_value(AddressRecord* rec, uint32_t raw) {
    const double value = double(rec->offset) + rec->factor * kc::acq_raw_as_double(rec->data_type, raw);
    return QString::fromStdString(sw::CGraphic::FormatValue(value, rec, korvex::core::NumberFor::person));
}

// The export of the blocks as the cycle-exact form writes it: a header, then
// for each block the scans from the second on, numbered from 1, each with
// its values, whether a trigger fired at it, and whether the last row's
// signal has no value.
std::string expected_export(const std::vector<StoredBlock>& blocks, int channel, const std::vector<int>& rows,
                            const std::vector<std::string>& names, const kc::ProjectConfigRecord& project) {
    std::string out = "Zyklus;Absolutzeit";
    for (const std::string& n : names) out += ";" + n;
    out += ";Trigger;Fehler\r\n";
    for (const StoredBlock& b : blocks) {
        if (b.channel != channel) continue;
        for (size_t j = 1; j < b.scans.size(); ++j) {
            out += std::to_string(j) + "; - ";
            bool missing = false;
            for (int index : rows) {
                const auto v = b.scans[j].find(index);
                missing = v == b.scans[j].end();
                out += ";";
                if (!missing)
                    out += integer_text(v->second, project.address_records[size_t(index)].type & 0xFF).toStdString();
            }
            const bool fired = std::any_of(b.firings.begin(), b.firings.end(),
                                           [&](const std::pair<int, int>& f) { return f.second == int(j); });
            out += fired ? ";1" : ";0";
            out += missing ? ";1\r\n" : ";0\r\n";
        }
    }
    return out;
}

// The journeys' own steps through the program.
class PlcJourney : public Journey {
protected:
    // Erfassung > SPS-Ankopplung > Eigenschaften: "Zyklusgenaue Erfassung"
    // ticked or not, then OK in both dialogs.
    void SetCycleExact(bool on, const char* screen);
    // F5, then F6 once the status bar counted `firings` firings (inside the
    // PLC) or ran two seconds; with the PLC held still first, the count it
    // shows then. The recorded file, empty after a failure; the notice the
    // stop showed.
    std::string Record(bool inside_plc, int* counted, QString* notice, int firings = 2);
    // What the window shows of the PLC recording `file`: its blocks' scans
    // in order (all of them, or every s-th, when `whole` the view is fitted
    // to the file), a trace in every row, and at a click on a scan of each
    // block (the firings' among them) the scan's cycle in the cursor field
    // and the block's values beside the names.
    void ExpectCycles(QMdiSubWindow* shown, const std::string& file, bool whole, const char* when);
    // Exportieren, the whole file as CSV into `csv`: the blocks' scans byte
    // for byte.
    void ExpectExport(QMdiSubWindow* shown, const std::string& file, const std::string& csv);
    // Signaldatei > Statistik over the whole file: the byte's largest and
    // smallest value are those its blocks hold.
    void ExpectStatistics(QMdiSubWindow* shown, const std::string& file);
};

void PlcJourney::ExpectStatistics(QMdiSubWindow* shown, const std::string& file) {
    constexpr uint32_t kStatistics = 32867;
    constexpr int kSignalChoice = 1095, kMaximum = 1063, kMinimum = 1229;
    constexpr int kByteRow = 1;  // EB 0
    auto* w = dynamic_cast<sw::COnlineWnd*>(shown);
    ASSERT_NE(w, nullptr);
    const kc::OnlineSet* s = w->Set(w->m_window_index);
    ASSERT_TRUE(s && s->rows && s->row_count > kByteRow);
    const int index = kc::g_project_config->live()->index_of(s->rows[kByteRow].record);
    const std::unique_ptr<kc::ProjectConfigRecord> stored = window_files::stored_configuration(file);
    ASSERT_NE(stored, nullptr);
    uint32_t lo = UINT32_MAX, hi = 0;
    for (const StoredBlock& b : stored_blocks(file, *stored))
        for (const auto& scan : b.scans)
            if (const auto v = scan.find(index); v != scan.end()) lo = std::min(lo, v->second), hi = std::max(hi, v->second);
    QString maximum, minimum;
    const auto filled = [](QWidget* dialog, int id) {
        auto* field = qobject_cast<QLineEdit*>(control(dialog, id));
        if (!field) return QString();
        wait_for([field] { return !field->text().isEmpty(); }, 15000);
        return field->text().simplified();
    };
    modal.Then([&](QWidget* dialog) {
        auto* choice = qobject_cast<QComboBox*>(control(dialog, kSignalChoice));
        if (choice && choice->count() > kByteRow) {
            choose(choice, kByteRow);
            maximum = filled(dialog, kMaximum);
            minimum = filled(dialog, kMinimum);
        }
        SaveScreen("journey_plc_recording_statistics");
        click(button_by_id(dialog, 1));
    });
    activate(shown);
    ClickMenu(QStringLiteral("Signaldatei"), kStatistics);
    EXPECT_TRUE(wait_for([&] { return modal.Done(); }, 20000)) << "the statistics did not show";
    modal.Clear();
    EXPECT_EQ(maximum.toStdString(), std::to_string(hi)) << "the largest EB 0 of the blocks";
    EXPECT_EQ(minimum.toStdString(), std::to_string(lo)) << "the smallest EB 0 of the blocks";
}

void PlcJourney::SetCycleExact(bool on, const char* screen) {
    bool set = false;
    modal.Then([&, on](QWidget* dialog) {
        const QPointer<QWidget> connection(dialog);
        modal.Then([&, on, connection](QWidget* setup) {
            auto* box = qobject_cast<QAbstractButton*>(setup->findChild<QWidget*>(QString::number(kCycleExactBox)));
            if (box && box->isChecked() != on) click_at(box, QPoint(std::min(8, box->width() / 2), box->height() / 2));
            set = box && box->isChecked() == on;
            SaveScreen(screen);
            click(button(setup, QStringLiteral("OK")));
            // Back in the PLC connection's own loop, which no step waits for.
            QTimer::singleShot(0, connection, [connection] {
                if (connection) click(button_by_id(connection, 1));
            });
        });
        open_driver_settings(dialog, 0);
    });
    ClickMenu(QStringLiteral("Erfassung"), korvex::ui::cmd::kPlcConnection);
    ASSERT_TRUE(wait_for([&] { return modal.Done(); }, 5000)) << modal.Left() << " windows did not show";
    ASSERT_TRUE(set) << "Zyklusgenaue Erfassung is not " << (on ? "ticked" : "cleared");
}

std::string PlcJourney::Record(bool inside_plc, int* counted, QString* notice, int firings) {
    std::set<fs::path> before;
    for (const auto& e : fs::directory_iterator(ProjectFolder())) before.insert(e.path());
    activate(Frame());
    press_key(Qt::Key_F5);
    EXPECT_TRUE(wait_for(recording_runs)) << "F5 started no recording";
    if (!recording_runs()) return {};
    CStatusBar* bar = Frame()->StatusBar();
    ModalAnswers::Step read_notice = [this, notice](QWidget* box) {
        SaveScreen("journey_plc_recording_notice");
        const QString text = confirm_message(box);
        if (notice) *notice = text;
    };
    if (inside_plc) {
        // The PLC's trigger fires every few seconds; the status bar counts
        // it. A block counts a trigger once, so n firings counted come
        // from n blocks at least.
        EXPECT_TRUE(wait_for([&] { return shown_trigger_count(Frame()) >= firings; }, 40000))
            << "the status bar shows \"" << bar->PaneText(1).toStdString() << "\" after 40 s";
        // The window draws the blocks' newest scans as they come, a trace
        // in every row.
        EXPECT_EQ(SignalWindows().size(), 1u);
        QMdiSubWindow* live = SignalWindows().front();
        size_t live_traces = 0;
        EXPECT_TRUE(wait_for([&] { return (live_traces = read_window(live).traces.size()) == 4u; }, 10000))
            << "the recording draws " << live_traces << " traces in its 4 rows";
        EXPECT_EQ(bar->PaneText(2).toStdString(), "Zyklusgenaue Aufzeichnung aktiv");
        SaveScreen("journey_plc_recording_running");
        // The PLC held still: once no block is left to come, the count
        // stays while the elapsed time goes on twice.
        SimulatedPlc plc;
        EXPECT_TRUE(plc.manual) << "the vendor library's stand-in is not loaded";
        if (plc.manual) plc.manual(1);
        int shown = shown_trigger_count(Frame());
        for (int still = 0; still < 2;) {
            const QString elapsed = bar->PaneText(3);
            EXPECT_TRUE(wait_for([&] { return bar->PaneText(3) != elapsed; }, 5000)) << "the recording stood still";
            if (bar->PaneText(3) == elapsed) break;
            const int now = shown_trigger_count(Frame());
            still = now == shown ? still + 1 : 0;
            shown = now;
        }
        if (counted) *counted = shown;
        // F6: the bottom layer says what it takes out of the PLC, and the
        // PLC runs on for the next recording.
        modal.Then(read_notice);
        press_key(Qt::Key_F6);
        if (plc.manual) plc.manual(0);
        EXPECT_TRUE(wait_for([&] { return modal.Done(); }, 5000)) << "no notice of the PLC's blocks";
    } else {
        EXPECT_TRUE(wait_for([&] { return bar->PaneText(3) >= QStringLiteral("00:00:02"); }, 10000))
            << "the recording shows " << bar->PaneText(3).toStdString();
        EXPECT_EQ(bar->PaneText(2).toStdString(), "Permanente Aufzeichnung aktiv");
        press_key(Qt::Key_F6);
    }
    EXPECT_TRUE(wait_for([] { return !recording_runs(); })) << "F6 did not stop the recording";
    std::vector<fs::path> made;
    for (const auto& e : fs::directory_iterator(ProjectFolder()))
        if (!before.count(e.path()) && named_with_extension(e.path(), "sps")) made.push_back(e.path());
    EXPECT_EQ(made.size(), 1u) << "the recording made " << made.size() << " signal files";
    if (made.size() != 1) return {};
    EXPECT_TRUE(wait_for([&] {
        for (QMdiSubWindow* w : SignalWindows())
            if (shows_file(w, made.front())) return true;
        return false;
    })) << "the recording is not shown";
    return made.front().string();
}

void PlcJourney::ExpectCycles(QMdiSubWindow* shown, const std::string& file, bool whole, const char* when) {
    SCOPED_TRACE(when);
    auto* w = dynamic_cast<sw::COnlineWnd*>(shown);
    ASSERT_NE(w, nullptr);
    activate(shown);
    const int set = w->m_window_index;
    const kc::OnlineSet* s = w->Set(set);
    ASSERT_TRUE(s && s->rows && s->row_count == 4) << "the window shows " << (s ? s->row_count : 0) << " rows";
    const std::unique_ptr<kc::ProjectConfigRecord> stored = window_files::stored_configuration(file);
    ASSERT_NE(stored, nullptr);
    const std::vector<StoredBlock> blocks = stored_blocks(file, *stored);
    ASSERT_GE(blocks.size(), 2u) << "the file holds " << blocks.size() << " blocks";
    const int channel = blocks.front().channel;
    const std::vector<std::pair<int, int>> scans = scans_of(blocks, channel);

    // Drawn cycle by cycle: the blocks' scans in order, each over columns
    // of its own (or every s-th scan in a column, where the file is wider
    // than the view).
    std::vector<std::pair<int, int>> columns;
    for (int x = w->m_signal_area.left; x < w->m_signal_area.right; ++x) {
        const int r = w->m_record_columns[size_t(x)], c = w->m_scan_columns[size_t(x)];
        if (r > 0 && c > 0 && (columns.empty() || columns.back() != std::make_pair(r - 1, c - 1)))
            columns.push_back({r - 1, c - 1});
    }
    ASSERT_FALSE(columns.empty()) << "the view shows no scan";
    const int stride = std::max(1, int(0.001 / double(s->time_scale) + 0.1));
    if (whole && stride == 1) {
        EXPECT_EQ(columns, scans) << "the view shows " << columns.size() << " of " << scans.size() << " scans";
    } else {
        if (whole) {
            EXPECT_EQ(columns.front().first, 0);
            EXPECT_EQ(columns.back().first, scans.back().first);
        }
        for (size_t k = 1; k < columns.size(); ++k) {
            const auto [b0, s0] = columns[k - 1];
            const auto [b1, s1] = columns[k];
            EXPECT_TRUE(b1 == b0 ? s1 == s0 + stride : b1 == b0 + 1 && s1 < stride)
                << "after block " << b0 << " scan " << s0 << " the view shows block " << b1 << " scan " << s1
                << ", a column every " << stride << " scans";
        }
    }
    // Judged once drawn, as a person looks: a window made active draws
    // itself anew.
    WindowPicture opened;
    wait_for([&] { return (opened = read_window(shown)).traces.size() == size_t(s->row_count); }, 5000);
    SaveScreen(std::string("journey_plc_cycles_") + QString::fromUtf8(when).replace(' ', '_').toStdString());
    EXPECT_EQ(opened.traces.size(), size_t(s->row_count)) << "rows without a trace: " << ::testing::PrintToString(opened.traces);

    // Values at the cursor: a click on a scan of each block in view, the
    // firings' among them, shows its cycle and the values the block holds.
    std::vector<int> rows;
    std::vector<std::string> names;
    for (int i = 0; i < s->row_count; ++i) {
        rows.push_back(kc::g_project_config->live()->index_of(s->rows[i].record));
        names.push_back(QString::fromLatin1(s->rows[i].address).simplified().toStdString());
    }
    std::vector<std::pair<int, int>> wanted = {columns.front(), columns[columns.size() / 2], columns.back()};
    for (const auto& [b, j] : columns) {
        if (b != wanted.back().first) wanted.push_back({b, j});
        for (const auto& f : blocks[size_t(b)].firings)
            if (f.second == j) wanted.push_back({b, j});
    }
    int looked = 0;
    std::vector<std::string> faults;
    for (const auto& [b, j] : wanted) {
        int x = -1;
        // A scan's middle column: its first may be the cursor's own.
        for (int c = w->m_signal_area.left + 1; c < w->m_signal_area.right - 1; ++c)
            if (w->m_record_columns[size_t(c)] == b + 1 && w->m_scan_columns[size_t(c)] == j + 1) x = x < 0 ? c : x;
        if (x < 0) continue;
        click_in_window(shown, QPoint(x, (w->m_signal_area.top + w->m_signal_area.bottom) / 2));
        ++looked;
        auto* field = qobject_cast<QLineEdit*>(control(shown, kCursorField));
        const QString cycle = QString::asprintf("%3d. Zyklus", j + 1);
        if (!field || field->text() != cycle)
            faults.push_back("block " + std::to_string(b) + " scan " + std::to_string(j) + ": the cursor field shows \"" +
                             (field ? field->text().toStdString() : std::string()) + "\"");
        const WindowPicture p = read_window(shown);
        if (p.names.size() != rows.size()) {
            faults.push_back("names at " + ::testing::PrintToString(p.names));
            continue;
        }
        const std::map<int, uint32_t>& scan = blocks[size_t(b)].scans[size_t(j)];
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto v = scan.find(rows[i]);
            const QString want = v == scan.end() ? QString() : shown_value(s->rows[i].record, v->second);
            bool inked = false;
            if (!value_column_shows(p, w, int(i), {want}, &inked))
                faults.push_back("block " + std::to_string(b) + " scan " + std::to_string(j) + ": " + names[i] +
                                 (inked ? " shows another value than " : " shows no value, the block holds ") +
                                 want.toStdString());
        }
    }
    EXPECT_GE(looked, 2) << "no scan of the blocks to click on";
    EXPECT_TRUE(faults.empty()) << listed(faults);

    // A register row is scaled to the values its blocks hold.
    for (int i = 0; i < s->row_count; ++i) {
        const SignalRow& row = s->rows[i];
        if (row.type & 2) continue;  // a bit
        uint32_t lo = UINT32_MAX, hi = 0;
        for (const StoredBlock& b : blocks)
            for (const auto& scan : b.scans)
                if (const auto v = scan.find(rows[size_t(i)]); v != scan.end())
                    lo = std::min(lo, v->second), hi = std::max(hi, v->second);
        EXPECT_EQ(row.range_minimum, lo) << names[size_t(i)];
        EXPECT_EQ(row.range_maximum, hi) << names[size_t(i)];
    }
}

void PlcJourney::ExpectExport(QMdiSubWindow* shown, const std::string& file, const std::string& csv) {
    auto* w = dynamic_cast<sw::COnlineWnd*>(shown);
    ASSERT_NE(w, nullptr);
    activate(shown);
    const kc::OnlineSet* s = w->Set(w->m_window_index);
    ASSERT_TRUE(s && s->rows);
    const std::unique_ptr<kc::ProjectConfigRecord> stored = window_files::stored_configuration(file);
    ASSERT_NE(stored, nullptr);
    const std::vector<StoredBlock> blocks = stored_blocks(file, *stored);
    ASSERT_FALSE(blocks.empty());
    std::vector<int> rows;
    std::vector<std::string> names;
    for (int i = 0; i < s->row_count; ++i) {
        rows.push_back(kc::g_project_config->live()->index_of(s->rows[i].record));
        names.push_back(QString::fromLatin1(s->rows[i].address).simplified().toStdString());
    }
    modal.Then(csv_export(modal, csv, 1149, [this] { SaveScreen("journey_plc_recording_export"); }, 1));
    ClickMenu(QStringLiteral("Signaldatei"), korvex::ui::cmd::kExport);
    ASSERT_TRUE(wait_for([&] { return modal.Done(); }, 5000)) << modal.Left() << " dialogs did not show";
    ASSERT_TRUE(wait_for([&] { return fs::exists(csv); })) << "no " << csv;
    const std::string written = file_bytes(csv), want = expected_export(blocks, blocks.front().channel, rows, names, *stored);
    EXPECT_EQ(written.size(), want.size());
    EXPECT_TRUE(written == want) << "the export begins\n"
                                 << written.substr(0, 600) << "\nthe blocks hold\n"
                                 << want.substr(0, 600);
}

// The wizard's project with the S7 recording inside the PLC: "Zyklusgenaue
// Erfassung" ticked, F5, the trigger counted while it runs, the PLC held
// still and the recording stopped with F6. The opened file shows every scan
// of its blocks in order, one after another; a click on a scan shows its
// cycle and the values the block holds for it beside every name; the export
// writes the blocks' scans byte for byte; the status bar counted each
// firing the blocks hold; the notice of what is removed from the PLC keeps
// its list and its text apart.
TEST_F(PlcJourney, RecordingInsideThePlcIsDrawnReadExportedAndItsFiringsCounted) {
    MakeProject(plc_plan());
    ASSERT_FALSE(HasFatalFailure());
    SetCycleExact(true, "journey_plc_recording_ticked");
    ASSERT_FALSE(HasFatalFailure());
    int counted = -1;
    QString notice;
    const std::string file = Record(true, &counted, &notice);
    ASSERT_FALSE(file.empty());
    EXPECT_TRUE(notice.contains(QRegularExpression(QStringLiteral("FC \\d+, DB \\d+, DB \\d+\\n\\n\\S"))))
        << "the blocks run into the text: " << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("Modifikation: OB 1"))) << notice.toStdString();

    const std::unique_ptr<kc::ProjectConfigRecord> stored = window_files::stored_configuration(file);
    ASSERT_NE(stored, nullptr);
    size_t firings = 0;
    for (const StoredBlock& b : stored_blocks(file, *stored)) firings += b.firings.size();
    EXPECT_GE(firings, 1u) << "no block holds a firing";
    EXPECT_EQ(size_t(counted), firings) << "the status bar counted " << counted << " firings, the blocks hold " << firings;

    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* shown = SignalWindows().front();
    SaveScreen("journey_plc_recording_opened");
    ExpectCycles(shown, file, true, "opened after the stop");
    SaveScreen("journey_plc_recording_cursor");
    ExpectExport(shown, file, (Home() / "plc.csv").string());
    ExpectStatistics(shown, file);

    // The file's information counts the firings its blocks hold.
    QString events;
    modal.Then([&](QWidget* information) {
        if (auto* field = qobject_cast<QLabel*>(control(information, 1171))) events = field->text();
        else if (auto* edit = qobject_cast<QLineEdit*>(control(information, 1171))) events = edit->text();
        click(button_by_id(information, 2));
    });
    // The window's context menu from the keyboard (Ctrl+Down).
    activate(shown);
    pick_from_popup(32911);
    press_key(Qt::Key_Down, Qt::ControlModifier);
    ASSERT_TRUE(modal.Done()) << "no file information";
    EXPECT_EQ(events.toStdString(), std::to_string(firings)) << "the file information's trigger events";

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

// Whether column x shows a scan of block b fewer than `stride` scans from
// scan j: a column stands for `stride` scans and shows one of them.
bool near_scan(const sw::COnlineWnd& w, int x, size_t b, int j, int stride) {
    const int shown = w.m_scan_columns[size_t(x)] - 1;
    return w.m_record_columns[size_t(x)] == int(b) + 1 && shown >= 0 && std::abs(shown - j) < stride;
}

// The columns the window marked as fired, and those whose picture shows a
// dashed line: black dashes over the signal area, a column on its own.
std::set<int> marked_columns(const sw::COnlineWnd& w) {
    std::set<int> out;
    for (int x = w.m_signal_area.left; x < w.m_signal_area.right; ++x)
        if (w.m_trigger_columns[size_t(x)] == 1) out.insert(x);
    return out;
}

std::set<int> dashed_columns(const WindowPicture& p) {
    const auto black = [&](int x, int y) { return (p.image.pixel(x, y) & 0xFFFFFF) == 0; };
    const auto blacks = [&](int x) {
        int n = 0;
        for (int y = 0; y < p.area_bottom; ++y) n += black(x, y);
        return n;
    };
    std::set<int> out;
    for (int x = p.area_left + 1; x < p.area_right - 1; ++x) {
        const int n = blacks(x);
        if (n < p.area_bottom / 2) continue;
        // Dashes break off again and again, a cursor's line never; a
        // neighbour about as dark is a trace's.
        int breaks = 0;
        for (int y = 1; y < p.area_bottom; ++y) breaks += black(x, y - 1) && !black(x, y);
        if (breaks >= 10 && blacks(x - 1) < n / 4 && blacks(x + 1) < n / 4) out.insert(x);
    }
    return out;
}

// A recording inside the PLC with its trigger fired in several blocks, the
// whole file in view: at one, two and three cycles a pixel every firing the
// blocks hold has its dashed line in the column that holds its scan, and no
// other column has one.
TEST_F(PlcJourney, EveryFiringHasItsLineWhereTwoCyclesShareAPixel) {
    MakeProject(plc_plan());
    ASSERT_FALSE(HasFatalFailure());
    SetCycleExact(true, "journey_plc_firings_ticked");
    ASSERT_FALSE(HasFatalFailure());
    // Enough blocks that the firings fall on scans of either parity.
    const std::string file = Record(true, nullptr, nullptr, 4);
    ASSERT_FALSE(file.empty());
    const std::unique_ptr<kc::ProjectConfigRecord> stored = window_files::stored_configuration(file);
    ASSERT_NE(stored, nullptr);
    const std::vector<StoredBlock> blocks = stored_blocks(file, *stored);
    size_t firings = 0;
    for (const StoredBlock& b : blocks) firings += b.firings.size();
    ASSERT_GE(firings, 4u) << "the blocks hold " << firings << " firings";
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* shown = SignalWindows().front();
    auto* w = dynamic_cast<sw::COnlineWnd*>(shown);
    ASSERT_NE(w, nullptr);
    const std::vector<std::pair<int, int>> scans = scans_of(blocks, blocks.front().channel);
    // The simulated PLC's firings fall on scans two apart: at three cycles a
    // pixel some share a column with a scan drawn instead.
    bool passed_over = false;
    for (const int stride : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(stride) + " ZP");
        activate(shown);
        window_files::set_time_base(shown, std::to_string(stride).c_str(), "ZP");
        ASSERT_EQ(window_files::time_base(shown), std::to_string(stride) + " ZP");
        // From the file's start; from two cycles a pixel on the whole file is in view.
        activate(shown);
        press_key(Qt::Key_Home);
        WindowPicture p;
        wait_for([&] { return (p = read_window(shown)).traces.size() == 4u; }, 5000);
        SaveScreen("journey_plc_firings_at_" + std::to_string(stride) + "_ZP");
        // Each firing in view marks a column of its scans, and each mark is a firing's.
        const std::set<int> marked = marked_columns(*w);
        std::vector<std::string> faults;
        size_t in_view = 0;
        for (size_t b = 0; b < blocks.size(); ++b)
            for (const auto& [trigger, j] : blocks[b].firings) {
                bool shown_here = false, mark = false, own = false;
                for (int x = w->m_signal_area.left; x < w->m_signal_area.right; ++x)
                    if (near_scan(*w, x, b, j, stride)) {
                        shown_here = true;
                        mark = mark || marked.count(x);
                        own = own || w->m_scan_columns[size_t(x)] == j + 1;
                    }
                in_view += shown_here;
                passed_over = passed_over || (shown_here && !own);
                if (shown_here && !mark)
                    faults.push_back("trigger " + std::to_string(trigger) + " fired at scan " + std::to_string(j) +
                                     " of block " + std::to_string(b) + ": no line");
            }
        for (const int x : marked) {
            bool firing = false;
            for (size_t b = 0; b < blocks.size(); ++b)
                for (const auto& f : blocks[b].firings) firing = firing || near_scan(*w, x, b, f.second, stride);
            if (!firing) faults.push_back("column " + std::to_string(x) + " is marked without a firing");
        }
        ASSERT_GE(in_view, 1u) << "no firing's scan in view";
        if (stride > 1) {
            int last_record = 0;
            for (int x = w->m_signal_area.left; x < w->m_signal_area.right; ++x)
                last_record = std::max(last_record, w->m_record_columns[size_t(x)]);
            EXPECT_EQ(last_record, scans.back().first + 1) << "the view does not reach the file's last block";
            EXPECT_EQ(in_view, firings) << "firings whose scan is out of view";
        }
        EXPECT_TRUE(faults.empty()) << marked.size() << " columns marked for " << firings << " firings" << listed(faults);
        EXPECT_EQ(dashed_columns(p), marked) << "the dashed columns of the picture, against the marked ones";
    }
    EXPECT_TRUE(passed_over) << "every firing is on a scan a column shows: none shares a column";
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

// The PLC recording beside a time-stamped one of the same project, made
// after "Zyklusgenaue Erfassung" was cleared again: each window shows its
// own file, the PLC recording cycle by cycle and the other by time, also
// after the other window was used; the next day, with the driver
// time-stamped, the PLC recording opens cycle by cycle again, keeps its
// cycles at a finer time base and exports its blocks.
TEST_F(PlcJourney, PlcRecordingBesideATimeStampedOneAndTheNextDay) {
    const fs::path note = Home() / "plc-recording.txt";
    if (Day() == 1) {
        MakeProject(plc_plan());
        ASSERT_FALSE(HasFatalFailure());
        SetCycleExact(true, "journey_plc_beside_ticked");
        ASSERT_FALSE(HasFatalFailure());
        const std::string plc = Record(true, nullptr, nullptr);
        ASSERT_FALSE(plc.empty());
        SetCycleExact(false, "journey_plc_beside_cleared");
        ASSERT_FALSE(HasFatalFailure());
        const std::string timed = Record(false, nullptr, nullptr);
        ASSERT_FALSE(timed.empty());
        OpenSignalFile(plc);
        QMdiSubWindow *plc_window = nullptr, *timed_window = nullptr;
        ASSERT_TRUE(wait_for([&] {
            plc_window = window_files::shown_window(SignalWindows(), plc);
            timed_window = window_files::shown_window(SignalWindows(), timed);
            return plc_window && timed_window;
        })) << "the two recordings are not shown side by side";
        click(Frame());
        QApplication::processEvents();
        ClickMenu(QStringLiteral("Fenster"), window_files::kTileWindows);
        SaveScreen("journey_plc_beside_a_timed_recording");
        // Tiled, the window is narrower than the view fitted at its opening.
        ExpectCycles(plc_window, plc, false, "beside the time-stamped recording");
        // The time-stamped recording is drawn by time: no column holds a
        // cycle, and a click shows a clock time.
        auto* t = dynamic_cast<sw::COnlineWnd*>(timed_window);
        ASSERT_NE(t, nullptr);
        activate(timed_window);
        click_in_window(timed_window, QPoint((t->m_signal_area.left + t->m_signal_area.right) / 2,
                                             (t->m_signal_area.top + t->m_signal_area.bottom) / 2));
        const auto* field = qobject_cast<QLineEdit*>(control(timed_window, kCursorField));
        ASSERT_NE(field, nullptr);
        EXPECT_GE(clock_ms(field->text()), 0) << "the time-stamped recording's cursor shows " << field->text().toStdString();
        EXPECT_TRUE(std::all_of(t->m_record_columns.begin(), t->m_record_columns.end(), [](int32_t r) { return r == 0; }))
            << "the time-stamped recording is drawn in cycles";
        EXPECT_EQ(read_window(timed_window).traces.size(), 4u);
        ExpectCycles(plc_window, plc, false, "after the other window was used");
        std::ofstream(note) << plc;
        modal.Then([](QWidget* question) { answer(question, QMessageBox::Yes); });
        EXPECT_EQ(Exit(), 0);
        modal.Clear();
        EXPECT_TRUE(NextDay()) << "the next day failed";
        return;
    }
    std::string plc;
    std::getline(std::ifstream(note), plc);
    ASSERT_FALSE(plc.empty());
    ASSERT_TRUE(Start());
    QMdiSubWindow* shown = nullptr;
    wait_for([&] { return (shown = window_files::shown_window(SignalWindows(), plc)) != nullptr; }, 10000);
    if (!shown) {
        OpenSignalFile(plc);
        ASSERT_TRUE(wait_for([&] { return (shown = window_files::shown_window(SignalWindows(), plc)) != nullptr; }))
            << "the PLC recording does not open the next day";
    }
    SaveScreen("journey_plc_recording_next_day");
    ExpectCycles(shown, plc, false, "the next day");
    // A finer time base, typed: a quarter of a cycle a pixel, four columns
    // a cycle; the field shows what was typed.
    activate(shown);
    window_files::set_time_base(shown, "250", "mZP");
    SaveScreen("journey_plc_recording_next_day_finer");
    EXPECT_EQ(window_files::time_base(shown), "250 mZP");
    if (auto* w = dynamic_cast<sw::COnlineWnd*>(shown); w && w->Set(w->m_window_index)) {
        const int x = (w->m_signal_area.left + w->m_signal_area.right) / 2;
        int columns = 0;
        for (int c = w->m_signal_area.left; c < w->m_signal_area.right; ++c)
            columns += w->m_record_columns[size_t(c)] == w->m_record_columns[size_t(x)] &&
                       w->m_scan_columns[size_t(c)] == w->m_scan_columns[size_t(x)];
        EXPECT_EQ(columns, 4) << "columns of the scan in the middle of the view";
    }
    ExpectCycles(shown, plc, false, "the next day at a finer time base");
    ExpectExport(shown, plc, (Home() / "plc-next-day.csv").string());
    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

}  // namespace plc_recording
}  // namespace journey
