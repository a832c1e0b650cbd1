// Journeys of a recording made inside the PLC: the S7 driver's
// "Zyklusgenaue Erfassung" ticked in its properties, F5, the PLC's recorder
// filling its DBs with scans that reach the signal file as blocks (type-12
// records), F6. The opened file is drawn cycle by cycle, read at the cursor
// and exported scan by scan as its blocks hold them, and the trigger that
// fired inside a block is counted while the recording runs.
#include <dlfcn.h>

#include <QAbstractButton>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <filesystem>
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

bool recording_runs() {
    return kc::g_recording_state != kc::kStateIdle && kc::g_recording_state != kc::kStateShowingStoredFile;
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
    return QString::fromStdString(sw::CGraphic::FormatValue(value, rec));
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

// The wizard's project with the S7 recording inside the PLC: "Zyklusgenaue
// Erfassung" ticked, F5, the trigger counted while it runs, the PLC held
// still and the recording stopped with F6. The opened file shows every scan
// of its blocks in order, one after another; a click on a scan shows its
// cycle and the values the block holds for it beside every name; the export
// writes the blocks' scans byte for byte; the status bar counted each
// firing the blocks hold; the notice of what is removed from the PLC keeps
// its list and its text apart.
TEST_F(Journey, RecordingInsideThePlcIsDrawnReadExportedAndItsFiringsCounted) {
    MakeProject(plc_plan());
    ASSERT_FALSE(HasFatalFailure());

    // Erfassung > SPS-Ankopplung > Eigenschaften: "Zyklusgenaue Erfassung".
    bool ticked = false;
    modal.Then([&](QWidget* dialog) {
        const QPointer<QWidget> connection(dialog);
        modal.Then([&, connection](QWidget* setup) {
            auto* box = qobject_cast<QAbstractButton*>(setup->findChild<QWidget*>(QString::number(kCycleExactBox)));
            check(box);
            ticked = box && box->isChecked();
            SaveScreen("journey_plc_recording_ticked");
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
    ASSERT_TRUE(ticked) << "Zyklusgenaue Erfassung is not ticked";

    std::set<fs::path> before;
    for (const auto& e : fs::directory_iterator(ProjectFolder())) before.insert(e.path());
    activate(Frame());
    press_key(Qt::Key_F5);
    ASSERT_TRUE(wait_for(recording_runs)) << "F5 started no recording";
    SimulatedPlc plc;
    ASSERT_TRUE(plc.manual && plc.block) << "the vendor library's stand-in is not loaded";

    // The PLC's trigger fires every few seconds; the status bar counts it.
    // A block counts a trigger once, so two firings counted come from two
    // blocks at least.
    CStatusBar* bar = Frame()->StatusBar();
    EXPECT_TRUE(wait_for([&] { return shown_trigger_count(Frame()) >= 2; }, 40000))
        << "the status bar shows \"" << bar->PaneText(1).toStdString() << "\" after 40 s";
    // The window draws the blocks' newest scans as they come, a trace in
    // every row.
    ASSERT_EQ(SignalWindows().size(), 1u);
    QMdiSubWindow* live = SignalWindows().front();
    size_t live_traces = 0;
    EXPECT_TRUE(wait_for([&] { return (live_traces = read_window(live).traces.size()) == 4u; }, 10000))
        << "the recording draws " << live_traces << " traces in its 4 rows";
    EXPECT_EQ(bar->PaneText(2).toStdString(), "Zyklusgenaue Aufzeichnung aktiv");
    SaveScreen("journey_plc_recording_running");
    // The PLC held still: once no block is left to come, the count stays
    // while the elapsed time goes on twice.
    plc.manual(1);
    int counted = shown_trigger_count(Frame());
    for (int still = 0; still < 2;) {
        const QString elapsed = bar->PaneText(3);
        ASSERT_TRUE(wait_for([&] { return bar->PaneText(3) != elapsed; }, 5000)) << "the recording stood still";
        const int now = shown_trigger_count(Frame());
        still = now == counted ? still + 1 : 0;
        counted = now;
    }

    // F6: the bottom layer says what it takes out of the PLC.
    QString notice;
    modal.Then([&](QWidget* box) {
        SaveScreen("journey_plc_recording_notice");
        notice = confirm_message(box);
    });
    press_key(Qt::Key_F6);
    ASSERT_TRUE(wait_for([] { return !recording_runs(); })) << "F6 did not stop the recording";
    EXPECT_TRUE(wait_for([&] { return modal.Done(); }, 5000)) << "no notice of the PLC's blocks";
    EXPECT_TRUE(notice.contains(QRegularExpression(QStringLiteral("FC \\d+, DB \\d+, DB \\d+\\n\\n\\S"))))
        << "the blocks run into the text: " << notice.toStdString();
    EXPECT_TRUE(notice.contains(QStringLiteral("Modifikation: OB 1"))) << notice.toStdString();

    std::vector<fs::path> made;
    for (const auto& e : fs::directory_iterator(ProjectFolder()))
        if (!before.count(e.path()) && named_with_extension(e.path(), "sps")) made.push_back(e.path());
    ASSERT_EQ(made.size(), 1u) << "the recording made " << made.size() << " signal files";
    const std::string file = made.front().string();
    const std::unique_ptr<kc::ProjectConfigRecord> stored = window_files::stored_configuration(file);
    ASSERT_NE(stored, nullptr);
    const std::vector<StoredBlock> blocks = stored_blocks(file, *stored);
    ASSERT_GE(blocks.size(), 2u) << "the file holds " << blocks.size() << " blocks";
    size_t firings = 0, total = 0;
    for (const StoredBlock& b : blocks) firings += b.firings.size(), total += b.scans.size();
    EXPECT_GE(firings, 1u) << "no block holds a firing";
    EXPECT_EQ(size_t(counted), firings) << "the status bar counted " << counted << " firings, the blocks hold " << firings;

    ASSERT_TRUE(wait_for([&] { return SignalWindows().size() == 1 && shows_file(SignalWindows().front(), made.front()); }))
        << "the recording is not shown";
    QMdiSubWindow* shown = SignalWindows().front();
    auto* w = dynamic_cast<sw::COnlineWnd*>(shown);
    ASSERT_NE(w, nullptr);
    const int set = w->m_window_index;
    const kc::OnlineSet* s = w->Set(set);
    ASSERT_TRUE(s && s->rows && s->row_count == 4) << "the window shows " << (s ? s->row_count : 0) << " rows";
    const int channel = blocks.front().channel;
    const std::vector<std::pair<int, int>> scans = scans_of(blocks, channel);
    ASSERT_EQ(scans.size(), total);
    SaveScreen("journey_plc_recording_opened");

    // Drawn cycle by cycle: the view, fitted to the whole file, shows the
    // blocks' scans in order, each over columns of its own (or, where the
    // file is wider than the view, every s-th scan in a column).
    std::vector<std::pair<int, int>> columns;
    for (int x = w->m_signal_area.left; x < w->m_signal_area.right; ++x) {
        const int r = w->m_record_columns[size_t(x)], c = w->m_scan_columns[size_t(x)];
        if (r > 0 && c > 0 && (columns.empty() || columns.back() != std::make_pair(r - 1, c - 1)))
            columns.push_back({r - 1, c - 1});
    }
    const int stride = std::max(1, int(0.001 / double(s->time_scale) + 0.1));
    if (stride == 1) {
        EXPECT_EQ(columns, scans) << "the view shows " << columns.size() << " of " << scans.size() << " scans";
    } else {
        ASSERT_FALSE(columns.empty()) << "the view shows no scan";
        EXPECT_EQ(columns.front().first, 0);
        EXPECT_EQ(columns.back().first, scans.back().first);
        for (size_t k = 1; k < columns.size(); ++k) {
            const auto [b0, s0] = columns[k - 1];
            const auto [b1, s1] = columns[k];
            EXPECT_TRUE(b1 == b0 ? s1 == s0 + stride : b1 == b0 + 1)
                << "after block " << b0 << " scan " << s0 << " the view shows block " << b1 << " scan " << s1
                << ", a column every " << stride << " scans";
        }
    }
    const WindowPicture opened = read_window(shown);
    EXPECT_EQ(opened.traces.size(), size_t(s->row_count)) << "rows without a trace: " << ::testing::PrintToString(opened.traces);

    // Values at the cursor: a click on a scan of each block, the firing's
    // among them, shows its cycle and the values the block holds for it.
    std::vector<int> rows;
    std::vector<std::string> names;
    for (int i = 0; i < s->row_count; ++i) {
        rows.push_back(kc::g_project_config->live()->index_of(s->rows[i].record));
        names.push_back(QString::fromLatin1(s->rows[i].address).simplified().toStdString());
    }
    std::vector<std::pair<int, int>> wanted;
    for (int b = 0; b < int(blocks.size()); ++b) {
        if (blocks[size_t(b)].channel != channel || blocks[size_t(b)].scans.size() < 2) continue;
        wanted.push_back({b, int(blocks[size_t(b)].scans.size()) / 2});
        for (const auto& f : blocks[size_t(b)].firings) wanted.push_back({b, f.second});
    }
    int looked = 0;
    std::vector<std::string> faults;
    for (const auto& [b, j] : wanted) {
        int x = -1;
        for (int c = w->m_signal_area.left + 1; c < w->m_signal_area.right - 1 && x < 0; ++c)
            if (w->m_record_columns[size_t(c)] == b + 1 && w->m_scan_columns[size_t(c)] == j + 1) x = c;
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
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto v = blocks[size_t(b)].scans[size_t(j)].find(rows[i]);
            const QString want = v == blocks[size_t(b)].scans[size_t(j)].end() ? QString() : shown_value(s->rows[i].record, v->second);
            bool inked = false;
            if (!value_column_shows(p, w, int(i), {want}, &inked))
                faults.push_back("block " + std::to_string(b) + " scan " + std::to_string(j) + ": " + names[i] +
                                 (inked ? " shows another value than " : " shows no value, the block holds ") +
                                 want.toStdString());
        }
    }
    EXPECT_GE(looked, 2) << "no scan of the blocks to click on";
    EXPECT_TRUE(faults.empty()) << listed(faults);
    SaveScreen("journey_plc_recording_cursor");

    // A register row is scaled to the values its blocks hold.
    for (int i = 0; i < s->row_count; ++i) {
        const SignalRow& row = s->rows[i];
        if (row.type & 2) continue;  // a bit
        uint32_t lo = UINT32_MAX, hi = 0;
        for (const StoredBlock& b : blocks)
            for (const auto& scan : b.scans)
                if (const auto v = scan.find(rows[size_t(i)]); v != scan.end()) lo = std::min(lo, v->second), hi = std::max(hi, v->second);
        EXPECT_EQ(row.range_minimum, lo) << names[size_t(i)];
        EXPECT_EQ(row.range_maximum, hi) << names[size_t(i)];
    }

    // Exportieren, the whole file as CSV: the blocks' scans, byte for byte.
    const std::string csv = (Home() / "plc.csv").string();
    modal.Then(csv_export(modal, csv, 1149, [this] { SaveScreen("journey_plc_recording_export"); }, 1));
    ClickMenu(QStringLiteral("Signaldatei"), korvex::ui::cmd::kExport);
    ASSERT_TRUE(wait_for([&] { return modal.Done(); }, 5000)) << modal.Left() << " dialogs did not show";
    ASSERT_TRUE(wait_for([&] { return fs::exists(csv); })) << "no " << csv;
    const std::string written = file_bytes(csv), want = expected_export(blocks, channel, rows, names, *stored);
    EXPECT_EQ(written.size(), want.size());
    EXPECT_TRUE(written == want) << "the export begins\n"
                                 << written.substr(0, 600) << "\nthe blocks hold\n"
                                 << want.substr(0, 600);

    modal.Then([](QWidget* question) { answer(question, QMessageBox::No); });
    EXPECT_EQ(Exit(), 0);
    modal.Clear();
}

}  // namespace plc_recording
}  // namespace journey
