// The frame's recording commands: the rules of kind, priority and status
// texts; start and stop over a driver whose calls the tests replace (state
// checks, nesting, the stop message from other threads, a missing file);
// the frame tick with stand-in windows; and a recording of the simulated
// S5 and S7 drivers started and stopped from the frame.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "core/recording/file_rotation.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/shared_helpers.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/acquisition/timed_recording.h"
#include "core/triggers/trigger_engine.h"
#include "korvex/abi.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "shell/main_frame.h"
#include "shell/recording_commands.h"
#include "shell/remote_modem.h"
#include "shell/shell_state.h"
#include "shell/status_bar.h"
#include "message_codes.h"
#include "signal_file_maker.h"
#include "ui/commands/command_registry.h"
#include "ui/frame_link.h"
#include "ui_test_support.h"

namespace {

namespace kc = korvex::core;
namespace ku = korvex::ui;
namespace fs = std::filesystem;

constexpr const char* kSettings = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Settings";

// ---- plain rules ---------------------------------------------------------------

TEST(RecordingRules, PriorityClassFollowsTheSettingAndFallsBackToIdle) {
    platform::Registry& reg = platform::Registry::instance();
    const struct {
        int value;  // -1 missing, -2 a string
        uint32_t cls;
    } cases[] = {{-1, kIdlePriorityClass},          {-2, kIdlePriorityClass},
                 {0, kIdlePriorityClass},           {1, kBelowNormalPriorityClass},
                 {2, kNormalPriorityClass},         {3, kAboveNormalPriorityClass},
                 {4, kHighPriorityClass},           {5, kRealtimePriorityClass},
                 {6, kIdlePriorityClass},           {7, kIdlePriorityClass}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        reg.delete_value(kSettings, "Priority");
        if (c.value == -2) reg.set_string(kSettings, "Priority", "3");
        if (c.value >= 0) reg.set_dword(kSettings, "Priority", uint32_t(c.value));
        EXPECT_EQ(priority_class_from_settings(reg, 1), c.cls);
        // Outside the NT family the setting is not read.
        EXPECT_EQ(priority_class_from_settings(reg, 0), kRealtimePriorityClass);
    }
    reg.delete_value(kSettings, "Priority");
}

TEST(RecordingRules, KindModeTextAndElapsedTime) {
    const struct {
        int mode, kind;
        uint32_t text;
    } modes[] = {{1, 1, 95}, {2, 2, 96}, {3, 3, 94}, {4, 1, 97}, {5, 1, 0}};
    for (const auto& m : modes) {
        SCOPED_TRACE(m.mode);
        EXPECT_EQ(recording_kind(m.mode), m.kind);
        EXPECT_EQ(recording_mode_text_id(m.mode), m.text);
    }
    const struct {
        int64_t ms;
        const char* text;
    } times[] = {{0, "00:00:00"}, {999, "00:00:00"}, {3723000, "01:02:03"}, {360000000, "100:00:00"}, {-5, "00:00:00"}};
    for (const auto& t : times) EXPECT_EQ(format_elapsed(t.ms), t.text) << t.ms;
}

// ---- the frame over a replaceable driver -----------------------------------------

// What the driver was asked, and on which thread.
struct DriverCalls {
    int connects = 0, kills = 0, starts = 0;
    bool kill_on_gui_thread = false;
};
DriverCalls g_calls;
std::function<void()> g_during_connect;

int fake_connect() {
    ++g_calls.connects;
    if (g_during_connect) g_during_connect();
    return 0;
}
int fake_kill() {
    ++g_calls.kills;
    g_calls.kill_on_gui_thread = QThread::currentThread() == QCoreApplication::instance()->thread();
    return 0;
}
int fake_start() {
    ++g_calls.starts;
    return 0;
}
int fake_ok() { return 0; }

int g_plc_status = 255;
int plc_status() { return g_plc_status; }

class RecordingCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(SHELL_TEST_TMP_DIR) / (std::string("rec_") + Name() + "_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "driver");
        if (!kc::g_project_config) kc::g_project_config = new kc::CProjectConfig;
        frame = std::make_unique<CMainFrame>(registry);
        ASSERT_TRUE(frame->Create());
        frame->resize(1000, 600);
        frame->show();
        kc::g_project_config->Reset(false, true);
        kc::g_project_open = 0;
        kc::g_recording_state = kc::kStateIdle;
        kc::g_recording_mode = 1;
        kc::g_is_nt = 1;
        kc::g_window_layout_busy = 0;
        kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, (dir_ / "tmp.sps").string());
        g_calls = {};
        g_during_connect = nullptr;
        g_plc_status = 255;
        user = std::make_unique<ku::test::ScriptedUser>();
    }
    void TearDown() override {
        if (status_signal_) {
            status_signal_->reference_count = 0;
            status_signal_->driver = nullptr;
            live().signal_count = 0;
        }
        if (kc::g_recording_state >= 1 && kc::g_recording_state <= 3) kc::stop_acquisition(1);
        for (const auto& box : user->Seen()) EXPECT_FALSE(box.unexpected) << box.text.toStdString();
        user.reset();
        frame->CloseAllWindows();
        frame->CloseAllSignalFiles(0, 0);
        if (kc::g_project_config)
            for (kc::OnlineSet& s : kc::g_project_config->live()->online_sets) {
                kc::signal_rows_free(&s.rows);
                s.row_count = 0;
            }
        frame.reset();
        kc::acq_system_stop();
        kc::acq_hooks() = kc::AcquisitionHooks{};
        kc::g_recording_state = kc::kStateIdle;
        kc::g_project_open = 0;
        kc::g_window_layout_busy = 0;
        platform::Registry::instance().delete_value(kSettings, "Priority");
        set_process_priority_class(kNormalPriorityClass);
    }
    static std::string Name() { return ::testing::UnitTest::GetInstance()->current_test_info()->name(); }
    static kc::ProjectConfigRecord& live() { return *kc::g_project_config->live(); }

    // Record 4 as the only signal, read by a driver that reports
    // g_plc_status as the PLC's status; given back at the end.
    void StatusDrivenSignal() {
        static SoftDriverSlot status_driver = [] {
            SoftDriverSlot s{};
            s.get_cycle_status = plc_status;
            return s;
        }();
        status_signal_ = &live().address_records[4];
        status_signal_->reference_count = 1;
        status_signal_->driver = &status_driver;
        live().signal_count = 1;
    }
    AddressRecord* status_signal_ = nullptr;

    // The acquisition system over one fixture driver with one signal; its
    // connect, kill and start are counted.
    void StartSystemWithDriver() {
        fs::copy_file(FIXDRV_PATH, dir_ / "driver" / "fixdrv_1.so");
        kc::acq_hooks().program_folder = dir_.string();
        kc::acq_hooks().runtime_path = QUELLIX_PATH;
        ku::install_gui_hooks();
        ASSERT_EQ(kc::acq_system_start(), kc::kAcqStartOk);
        ASSERT_EQ(kc::g_installed_driver_count, 1);
        driver = kc::g_quellix_api.load_softdriver(&kc::g_installed_drivers[0]);
        ASSERT_NE(driver, nullptr);
        driver->establish_connection = fake_connect;
        driver->kill = fake_kill;
        driver->start = fake_start;
        driver->disconnect = fake_ok;
        driver->signal_count = 1;
        driver->get_cycle_status = plc_status;
        // One of its signals in use, as in a project that records; a file
        // shown later brings its own signals in place of it.
        AddressRecord& used = live().address_records[kc::kMaxSignals - 1];
        used.reference_count = 1;
        used.driver = driver;
        live().signal_count = 1;
        // The start-up read the settings' folder.
        kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, (dir_ / "tmp.sps").string());
    }
    CStandInSignalWindow* Window(int set) const {
        return dynamic_cast<CStandInSignalWindow*>(frame->SetWindow(set));
    }
    std::vector<unsigned> Codes() const { return shell_test::message_codes(*user); }
    int Count(const std::string& what) const {
        int n = 0;
        for (const auto& c : frame->StandInWindows().calls) n += c.what == what;
        return n;
    }

    fs::path dir_;
    ku::CommandRegistry registry;
    std::unique_ptr<CMainFrame> frame;
    std::unique_ptr<ku::test::ScriptedUser> user;
    SoftDriverSlot* driver = nullptr;
};

TEST_F(RecordingCommandsTest, NoStartWhileAWindowReLaysOutOrARecordingRuns) {
    StartSystemWithDriver();
    ASSERT_NE(frame->CreateSignalWindow(0, "w"), nullptr);
    // A window showing the second file of its series is switched back first,
    // unless the start does nothing at all.
    Window(0)->state.switching_file = 1;
    const struct {
        int layout_busy;
        uint8_t state;
    } cases[] = {{1, 0}, {1, 4}, {0, 1}, {0, 2}, {0, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.layout_busy << " " << int(c.state));
        frame->StandInWindows().calls.clear();
        kc::g_window_layout_busy = c.layout_busy;
        kc::g_recording_state = c.state;
        frame->OnStartRecording();
        EXPECT_EQ(kc::g_recording_state, c.state);
        EXPECT_EQ(Count("command"), c.layout_busy ? 0 : 1);
        EXPECT_EQ(Count("start"), 0);
        EXPECT_FALSE(frame->RecordingTimerActive());
    }
    // The states above were only pretended: no recording was started, so
    // the tear-down must not stop one (it would take down a recording
    // file, timer queue and timed-recording thread that never ran).
    kc::g_recording_state = kc::kStateIdle;
    EXPECT_EQ(g_calls.connects, 0);
    EXPECT_TRUE(user->Seen().empty());
}

// With remote access on, the start builds the modem connection before any
// driver connects; the setting names the driver by its type.
TEST_F(RecordingCommandsTest, RemoteAccessConnectsTheModemBeforeTheDriversStart) {
    StartSystemWithDriver();
    const std::string log = (dir_ / "modem.log").string();
    ::setenv("QUORVANT_STANDIN_LOG", log.c_str(), 1);
    platform::Registry::instance().set_string(kRemoteToolKey, "InstallPath", QUORVANT_DIR);
    const kc::RemoteAccessSettings saved = kc::g_remote_access;
    kc::RemoteAccessSettings& ra = kc::g_remote_access;
    ra.enabled = 1;
    std::strcpy(ra.connection, "Anlage 7");
    ra.driver_type = driver->type_id;
    ra.driver = nullptr;
    ra.modem_record = new_modem_record(0);
    ra.modem_record_length = uint16_t(kModemRecordSize);
    bool modem_first = false;
    g_during_connect = [&] {
        std::ifstream in(log);
        const std::string calls((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        modem_first = calls.find("build_connection") != std::string::npos;
    };
    ASSERT_NE(frame->CreateSignalWindow(0, "w"), nullptr);
    frame->OnStartRecording();
    EXPECT_EQ(kc::g_recording_state, 1);
    EXPECT_EQ(g_calls.connects, 1);
    EXPECT_TRUE(modem_first);
    user->Answer(platform::kIdOk);  // the fixture driver recorded nothing
    frame->OnStopRecording();
    EXPECT_EQ(Codes(), (std::vector<unsigned>{0x200601}));
    kc::g_remote_access = saved;
    ::unsetenv("QUORVANT_STANDIN_LOG");
    platform::Registry::instance().delete_key(kRemoteToolKey);
}

TEST_F(RecordingCommandsTest, StartTicksAndStopFromTheFrame) {
    StartSystemWithDriver();
    platform::Registry::instance().set_dword(kSettings, "Priority", 3);
    ASSERT_NE(frame->CreateSignalWindow(0, "w"), nullptr);
    int64_t now = 5000;
    frame->now_ms = [&] { return now; };

    frame->OnStartRecording();
    ASSERT_EQ(kc::g_recording_state, 1);
    EXPECT_EQ(g_calls.connects, 1);
    EXPECT_EQ(g_calls.starts, 1);
    EXPECT_TRUE(frame->RecordingTimerActive());
    EXPECT_EQ(frame->live_display, 1);
    EXPECT_EQ(g_process_priority_class, kAboveNormalPriorityClass);
    // The recording goes into the signal-file folder under a new name.
    const std::string recorded = kc::g_signal_file_path;
    EXPECT_EQ(fs::path(recorded).parent_path(), dir_);
    EXPECT_NE(fs::path(recorded).filename(), "tmp.sps");
    EXPECT_EQ(g_signal_file_path_copy, recorded);
    EXPECT_EQ(Window(0)->state.displayed_slot, -1);
    EXPECT_EQ(Count("finish"), 1);
    EXPECT_EQ(Count("start"), 1);

    frame->StandInWindows().calls.clear();
    frame->OnTimer(kRecordingTimerId);
    CStatusBar* bar = frame->StatusBar();
    EXPECT_EQ(bar->PaneCount(), 4);
    EXPECT_EQ(bar->PaneText(1), "Trigger: 0");
    EXPECT_EQ(bar->PaneText(2), "Permanente Aufzeichnung aktiv");
    EXPECT_EQ(bar->PaneText(3), "00:00:00");
    EXPECT_EQ(frame->start_time, 5000);
    now += 3723000;
    kc::trigger_mark_fired(2, 1234);
    frame->OnTimer(kRecordingTimerId);
    EXPECT_EQ(bar->PaneText(1), "Trigger: 1");
    EXPECT_EQ(bar->PaneText(2), "Permanente Aufzeichnung aktiv");
    EXPECT_EQ(bar->PaneText(3), "01:02:03");
    const std::vector<StandInSignalWindows::Call> fed = {{"draw", 0, 0}, {"events", 0, 1}, {"draw", 0, 0}};
    EXPECT_EQ(frame->StandInWindows().calls, fed);

    // The file rotation moved the buffer on to a file that was never
    // written; the recording left no data, so no file exists at all.
    kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, (dir_ / "later.sps").string());
    user->Answer(platform::kIdOk);
    frame->StandInWindows().calls.clear();
    Window(0)->state.ready_for_live = 1;
    frame->OnStopRecording();
    EXPECT_EQ(g_calls.kills, 1);
    EXPECT_EQ(kc::g_recording_state, kc::kStateIdle);
    EXPECT_EQ(Codes(), (std::vector<unsigned>{0x200601}));
    EXPECT_EQ(std::string(kc::g_signal_file_path), recorded);
    EXPECT_FALSE(frame->RecordingTimerActive());
    EXPECT_EQ(bar->PaneCount(), 1);
    EXPECT_EQ(frame->start_time, 0);
    EXPECT_EQ(frame->trigger_counter, 0);
    EXPECT_EQ(frame->close_allowed, 1);
    EXPECT_EQ(g_process_priority_class, kNormalPriorityClass);
    EXPECT_EQ(Window(0)->state.ready_for_live, 0);
    EXPECT_EQ(frame->StandInWindows().calls, (std::vector<StandInSignalWindows::Call>{{"finish", 0, 0}}));
}

TEST_F(RecordingCommandsTest, TheFirstTickShowsTheModeTextOfEveryMode) {
    const struct {
        uint8_t mode;
        const char* text;
    } cases[] = {{1, "Permanente Aufzeichnung aktiv"},
                 {2, "Triggergesteuerte Aufzeichnung aktiv"},
                 {3, "Zeitgesteuerte Aufzeichnung aktiv"},
                 {4, "Zyklusgenaue Aufzeichnung aktiv"},
                 {5, ""}};
    frame->now_ms = [] { return int64_t(777); };
    frame->live_display = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.mode));
        kc::g_recording_mode = c.mode;
        frame->start_time = 0;
        frame->OnTimer(kRecordingTimerId);
        EXPECT_EQ(frame->StatusBar()->PaneCount(), 4);
        EXPECT_EQ(frame->StatusBar()->PaneText(1), "Trigger: 0");
        EXPECT_EQ(frame->StatusBar()->PaneText(2), c.text);
        EXPECT_EQ(frame->StatusBar()->PaneText(3), "00:00:00");
    }
    // Without the live display a tick does nothing.
    frame->live_display = 0;
    frame->start_time = 0;
    frame->OnTimer(kRecordingTimerId);
    EXPECT_EQ(frame->start_time, 0);
}

TEST_F(RecordingCommandsTest, ARisingPlcStatusCountsOneTrigger) {
    StatusDrivenSignal();
    frame->live_display = 1;
    frame->last_cycle_status = 0;
    // Status after status, and the trigger counter after each tick; a value
    // no PLC reports (a driver's error code) counts nothing and is not kept.
    const struct {
        int status, counter;
    } ticks[] = {{0, 0}, {1, 1}, {1, 1}, {0, 1}, {-99, 1}, {1, 2}, {0, 2}, {255, 2}, {1, 2}, {2, 2}, {3, 3}};
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.status);
        g_plc_status = t.status;
        frame->OnTimer(kRecordingTimerId);
        EXPECT_EQ(frame->trigger_counter, t.counter);
    }
}

// A permanent recording whose first signal's driver records inside the
// PLC (its status 240, 224 or a cycle-exact status) says it is cycle-exact;
// back with a time-stamped driver, it is permanent again.
TEST_F(RecordingCommandsTest, APermanentRecordingInsideThePlcSaysItIsCycleExact) {
    StatusDrivenSignal();
    frame->live_display = 1;
    frame->now_ms = [] { return int64_t(777); };
    const std::pair<uint8_t, int> modes[] = {{1, 240}, {1, 224}, {1, 0x10}, {1, 255}, {2, 240}, {3, 224}};
    const char* shown[] = {"Zyklusgenaue Aufzeichnung aktiv", "Zyklusgenaue Aufzeichnung aktiv",
                           "Zyklusgenaue Aufzeichnung aktiv", "Permanente Aufzeichnung aktiv",
                           "Triggergesteuerte Aufzeichnung aktiv", "Zeitgesteuerte Aufzeichnung aktiv"};
    for (size_t i = 0; i < std::size(modes); ++i) {
        SCOPED_TRACE(i);
        kc::g_recording_mode = modes[i].first;
        g_plc_status = modes[i].second;
        frame->OnTimer(kRecordingTimerId);
        EXPECT_EQ(frame->StatusBar()->PaneText(2), shown[i]);
    }
    kc::g_recording_mode = 1;
}

// A PLC whose status bit is already set when the recording starts has
// reported no trigger: "Trigger: 0" at the first tick, 1 after a new rise.
TEST_F(RecordingCommandsTest, ThePlcStatusAtTheStartIsNoTrigger) {
    StartSystemWithDriver();
    ASSERT_NE(frame->CreateSignalWindow(0, "w"), nullptr);
    g_plc_status = 1;
    user->Answer(platform::kIdOk);  // the note on recording inside the PLC
    frame->OnStartRecording();
    ASSERT_EQ(kc::g_recording_state, 1);
    const std::pair<int, const char*> ticks[] = {{1, "Trigger: 0"}, {0, "Trigger: 0"}, {1, "Trigger: 1"}};
    for (const auto& [status, shown] : ticks) {
        g_plc_status = status;
        frame->OnTimer(kRecordingTimerId);
        EXPECT_EQ(frame->StatusBar()->PaneText(1), shown) << status;
    }
    user->Answer(platform::kIdOk);  // the recording left no file
    frame->OnStopRecording();
}

TEST_F(RecordingCommandsTest, AStopWhileAStoredFileIsShownCallsNoDriverAndReopensTheFile) {
    StartSystemWithDriver();
    const std::string file = shell_test::write_sets_file((dir_ / "shown.sps").string(), 1, 2);
    ASSERT_FALSE(file.empty());
    kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, file);
    kc::g_project_config->Reset(false, true);
    ASSERT_NE(frame->CreateSignalWindow(0, "w"), nullptr);
    kc::g_recording_state = kc::kStateShowingStoredFile;
    frame->trigger_counter = 9;
    frame->OnStopRecording();
    EXPECT_EQ(g_calls.kills, 0);
    EXPECT_EQ(frame->trigger_counter, 0);
    EXPECT_EQ(kc::g_recording_state, kc::kStateShowingStoredFile);
    ASSERT_NE(Window(0), nullptr);
    const int slot = Window(0)->state.displayed_slot;
    ASSERT_TRUE(slot >= 0 && slot < kc::kProjectSlot);
    EXPECT_TRUE(kc::same_signal_file(kc::signal_slot_file_name(slot), file));
    EXPECT_TRUE(user->Seen().empty());
}

TEST_F(RecordingCommandsTest, TheStopMessageOfAnotherThreadStopsOnTheGuiThreadBeforeItReturns) {
    StartSystemWithDriver();
    // Both ways the engine's threads ask: the message itself, and the timed
    // recording's (and the writer's) stop request.
    const std::function<void()> senders[] = {[] { ku::send_to_frame(ku::kWmStopRecording, 0, 0); },
                                             [] { kc::timed_recording_hooks().stop_request(); }};
    for (const auto& send : senders) {
        g_calls = {};
        frame->OnStartRecording();
        ASSERT_EQ(kc::g_recording_state, 1);
        user->Answer(platform::kIdOk);  // the recording left no file
        uint8_t state_when_returned = 99;
        ku::test::run_in_worker([&] {
            send();
            state_when_returned = kc::g_recording_state;
        });
        EXPECT_EQ(state_when_returned, kc::kStateIdle);
        EXPECT_EQ(g_calls.kills, 1);
        EXPECT_TRUE(g_calls.kill_on_gui_thread);
    }
    // A late request after the recording ended reopens nothing.
    ku::test::run_in_worker([] { ku::send_to_frame(ku::kWmStopRecording, 0, 0); });
    EXPECT_EQ(Codes().size(), 2u);
}

TEST_F(RecordingCommandsTest, StartAndStopNeverNest) {
    StartSystemWithDriver();
    // While the driver connects, the start pumps: a second F5 and a stop
    // arrive there.
    g_during_connect = [this] {
        frame->OnStartRecording();
        frame->OnStopRecording();
        EXPECT_EQ(g_calls.kills, 0);
    };
    user->Answer(platform::kIdOk);  // the recording left no file
    frame->OnStartRecording();
    g_during_connect = nullptr;
    EXPECT_EQ(g_calls.connects, 1);
    EXPECT_EQ(g_calls.starts, 1);
    // The stop ran right after the start.
    EXPECT_EQ(g_calls.kills, 1);
    EXPECT_EQ(kc::g_recording_state, kc::kStateIdle);
    EXPECT_FALSE(frame->RecordingTimerActive());
}

TEST_F(RecordingCommandsTest, NoRecordingStartsIntoAFileThatExists) {
    StartSystemWithDriver();
    // Every name of this minute and the next is taken.
    const kc::LocalTime now = kc::local_time_now();
    for (int minute = now.minute; minute <= now.minute + 1; ++minute)
        for (int second = 0; second < 60; ++second) {
            char name[64];
            std::snprintf(name, sizeof name, "%.4d-%.2d-%.2d %.2d.%.2d.%.2d.sps", now.year, now.month, now.day,
                          now.hour, minute, second);
            std::ofstream(dir_ / name) << "kept";
        }
    ASSERT_NE(frame->CreateSignalWindow(0, "w"), nullptr);
    user->Answer(platform::kIdNo);  // no other name for the file shown
    frame->OnStartRecording();
    EXPECT_EQ(Codes(), (std::vector<unsigned>{0x2210116}));
    EXPECT_EQ(kc::g_recording_state, kc::kStateIdle);
    EXPECT_EQ(g_calls.connects, 0);
    EXPECT_FALSE(frame->RecordingTimerActive());
    EXPECT_EQ(Window(0)->state.displayed_slot, -1);
    for (const auto& e : fs::directory_iterator(dir_)) {
        if (e.path().extension() == ".sps") {
            EXPECT_EQ(fs::file_size(e.path()), 4u) << e.path();
        }
    }
}

TEST_F(RecordingCommandsTest, WithAProjectItsWindowsTakeTheRecordingBesideTheProjectFile) {
    StartSystemWithDriver();
    const std::string stored = shell_test::write_sets_file((dir_ / "stored.sps").string(), 1, 2);
    ASSERT_EQ(frame->OpenSignalFile(stored, 0, 0), 1);
    fs::create_directories(dir_ / "project");
    kc::copy_text_field(kc::g_project_file, sizeof kc::g_project_file, (dir_ / "project" / "line.kpj").string());
    std::strcpy(kc::g_project_comment, "Line 3");
    kc::g_signal_file_comment.clear();
    kc::g_project_open = 1;
    live().online_sets[0].in_use = 1;
    kc::project_slot_open();  // as a project's load does

    frame->OnStartRecording();
    ASSERT_EQ(kc::g_recording_state, 1);
    for (int s = 0; s < kc::kProjectSlot; ++s) EXPECT_FALSE(kc::signal_slot_is_valid(s)) << s;
    ASSERT_NE(Window(0), nullptr);
    EXPECT_EQ(Window(0)->state.displayed_slot, kc::kProjectSlot);
    EXPECT_EQ(live().online_sets[0].set_flags & 2, 2);
    EXPECT_EQ(fs::path(kc::g_signal_file_path).parent_path(), dir_ / "project");
    EXPECT_EQ(kc::g_signal_file_comment, "Line 3");

    user->Answer(platform::kIdOk);  // the recording left no file
    frame->OnStopRecording();
    EXPECT_EQ(Codes(), (std::vector<unsigned>{0x200601}));
    EXPECT_EQ(live().online_sets[0].set_flags & 2, 0);
    kc::g_project_file[0] = '\0';
    kc::g_project_comment[0] = '\0';
}

TEST_F(RecordingCommandsTest, WithoutAProjectTheActiveWindowsFileGivesTheConfiguration) {
    StartSystemWithDriver();
    const std::string one = shell_test::write_sets_file((dir_ / "one.sps").string(), 1, 2);
    const std::string three = shell_test::write_sets_file((dir_ / "three.sps").string(), 3, 2);
    ASSERT_EQ(frame->OpenSignalFile(one, 0, 0), 1);
    ASSERT_EQ(frame->OpenSignalFile(three, 0, 0), 1);
    // The last window of the second file is the active one.
    ASSERT_EQ(frame->MdiArea()->subWindowList().size(), 4);
    // The user's signal-file folder; the files' own configurations name
    // folders of another machine.
    kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, (dir_ / "tmp.sps").string());

    frame->OnStartRecording();
    ASSERT_EQ(kc::g_recording_state, 1) << kc::g_signal_file_path;
    for (int s = 0; s < kc::kProjectSlot; ++s) EXPECT_FALSE(kc::signal_slot_is_valid(s)) << s;
    EXPECT_EQ(live().online_set_count, 3);
    int windows = 0;
    for (QMdiSubWindow* w : frame->MdiArea()->subWindowList()) {
        auto* stand_in = dynamic_cast<CStandInSignalWindow*>(w);
        ASSERT_NE(stand_in, nullptr);
        ++windows;
        EXPECT_EQ(stand_in->state.displayed_slot, -1);
        EXPECT_FALSE(w->windowTitle().contains('[')) << w->windowTitle().toStdString();
    }
    EXPECT_EQ(windows, 3);
    EXPECT_EQ(fs::path(kc::g_signal_file_path).parent_path(), dir_);
    user->Answer(platform::kIdOk);  // the recording left no file
    frame->OnStopRecording();
}

// ---- the simulated drivers ------------------------------------------------------

class RecordingFromTheFrame : public RecordingCommandsTest {
protected:
    static constexpr int kS7TypeId = 592;
    static constexpr int kS5TypeId = 1024;

    SoftDriverSlot* LoadCopy(int type_id) {
        for (int i = 0; i < kc::g_installed_driver_count; ++i) {
            if (kc::g_installed_drivers[i].type_id != type_id) continue;
            SoftDriverSlot* slot = kc::g_quellix_api.load_softdriver(&kc::g_installed_drivers[i]);
            if (!slot) return nullptr;
            EXPECT_EQ(slot->init(kc::g_quellix_api.get_drv_crit_sec_ptr(), kc::g_driver_path), DRV_INIT_OK);
            EXPECT_EQ(slot->allocate_channels(slot, -1, nullptr), 0);
            return slot;
        }
        return nullptr;
    }
    // Both addresses on each driver in the one active address set, committed
    // as the settings sheet commits.
    void AddSignals(const std::vector<SoftDriverSlot*>& drivers) {
        ku::test::use_one_active_address_set();
        ASSERT_EQ(kc::g_project_config->BeginEdit(), 1);
        for (SoftDriverSlot* d : drivers) {
            kc::g_project_config->edited()->selected_driver = d;
            for (const char* text : {"MW 10", "MB 3"}) {
                AddressRecord rec{};
                std::strncpy(rec.address, text, sizeof rec.address - 1);
                ASSERT_EQ(kc::g_project_config->AddSignal(&rec, 0, false), kc::kSignalAdded) << text;
            }
        }
        ASSERT_EQ(kc::g_project_config->EndEdit(true), 1);
        kc::acq_count_driver_signals();
    }
    static std::vector<std::string> UsedSignals() {
        std::vector<std::string> out;
        live().for_each_used([&](int, AddressRecord& r) { out.push_back(r.address); });
        return out;
    }
    static int64_t Packets(SoftDriverSlot* d) {
        int channel = -1;
        d->get_channel_numbers(&channel);
        kc::acq_lock_values();
        const kc::ChannelTableRow* row = kc::acq_channel_row(channel);
        const int64_t n = row ? row->packet_counter : 0;
        kc::acq_unlock_values();
        return n;
    }
};

TEST_F(RecordingFromTheFrame, TheSimulatedDriversRecordAndTheFileShowsInTheWindow) {
    for (auto [from, to] : {std::pair{BRISEL_PATH, "brisel_1.so"}, std::pair{MARVOT_PATH, "marvot_1.so"},
                            std::pair{DUNMERE_PATH, "dunmere.so"}, std::pair{NULVANE_PATH, "nulvane_1.so"}})
        fs::copy_file(from, dir_ / "driver" / to);
    // A quick simulated S7 read keeps the run short.
    platform::Registry::instance().set_dword("Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Simulation", "ReadDelay",
                                             2);
    kc::acq_hooks().program_folder = dir_.string();
    kc::acq_hooks().runtime_path = QUELLIX_PATH;
    ku::install_gui_hooks();
    ASSERT_EQ(kc::acq_system_start(), kc::kAcqStartOk);
    SoftDriverSlot* s7 = LoadCopy(kS7TypeId);
    SoftDriverSlot* s5 = LoadCopy(kS5TypeId);
    ASSERT_TRUE(s7 && s5);
    AddSignals({s7, s5});
    kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, (dir_ / "tmp.sps").string());
    ASSERT_NE(frame->CreateSignalWindow(0, "w"), nullptr);
    const std::vector<std::string> recorded_signals = UsedSignals();
    ASSERT_FALSE(recorded_signals.empty());

    frame->OnStartRecording();
    ASSERT_EQ(kc::g_recording_state, 1) << ::testing::PrintToString(Codes());
    // The frame's own timer feeds the window while both drivers deliver.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while ((Packets(s7) < 20 || Packets(s5) < 20 || Count("draw") == 0) && std::chrono::steady_clock::now() < until)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_GE(Packets(s7), 20);
    EXPECT_GE(Packets(s5), 20);
    EXPECT_GT(Count("draw"), 0);
    EXPECT_EQ(frame->StatusBar()->PaneCount(), 4);

    frame->OnStopRecording();
    EXPECT_EQ(kc::g_recording_state, kc::kStateShowingStoredFile);
    EXPECT_TRUE(Codes().empty()) << ::testing::PrintToString(Codes());
    const std::string recorded = g_signal_file_path_copy;
    EXPECT_EQ(fs::path(recorded).parent_path(), dir_);
    EXPECT_TRUE(fs::exists(recorded));
    ASSERT_NE(Window(0), nullptr);
    const int slot = Window(0)->state.displayed_slot;
    ASSERT_TRUE(slot >= 0 && slot < kc::kProjectSlot) << slot;
    EXPECT_TRUE(kc::same_signal_file(kc::signal_slot_file_name(slot), recorded));
    EXPECT_EQ(frame->StatusBar()->PaneCount(), 1);
    // The shown file brought the configuration it was recorded with.
    EXPECT_EQ(UsedSignals(), recorded_signals);
}

// The close stops a running recording and shows its file before it asks
// about the project; Cancel keeps the program with the file shown.
TEST_F(RecordingFromTheFrame, TheCloseStopsTheRecordingAndShowsItsFileBeforeTheQuestions) {
    fs::copy_file(MARVOT_PATH, dir_ / "driver" / "marvot_1.so");
    kc::acq_hooks().program_folder = dir_.string();
    kc::acq_hooks().runtime_path = QUELLIX_PATH;
    ku::install_gui_hooks();
    ASSERT_EQ(kc::acq_system_start(), kc::kAcqStartOk);
    SoftDriverSlot* s5 = LoadCopy(kS5TypeId);
    ASSERT_NE(s5, nullptr);
    AddSignals({s5});
    kc::copy_text_field(kc::g_signal_file_path, sizeof kc::g_signal_file_path, (dir_ / "tmp.sps").string());
    ASSERT_NE(frame->CreateSignalWindow(0, "w"), nullptr);
    frame->OnStartRecording();
    ASSERT_EQ(kc::g_recording_state, 1) << ::testing::PrintToString(Codes());
    kc::copy_text_field(kc::g_project_file, sizeof kc::g_project_file, (dir_ / "P.prj").string());
    kc::g_project_open = 1;
    kc::g_project_modified = 1;
    user->Answer(platform::kIdCancel);
    EXPECT_FALSE(frame->OnClose());
    EXPECT_EQ(Codes(), std::vector<unsigned>{0x441010E});
    EXPECT_EQ(kc::g_recording_state, kc::kStateShowingStoredFile);
    ASSERT_NE(Window(0), nullptr);
    const int slot = Window(0)->state.displayed_slot;
    ASSERT_TRUE(slot >= 0 && slot < kc::kProjectSlot) << slot;
    EXPECT_TRUE(kc::same_signal_file(kc::signal_slot_file_name(slot), g_signal_file_path_copy));
    EXPECT_EQ(kc::g_project_open, 1);
    kc::g_project_modified = 0;
    kc::g_project_file[0] = '\0';
}

}  // namespace
