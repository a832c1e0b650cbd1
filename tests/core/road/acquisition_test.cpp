// The acquisition system's start-up and the start and stop of a recording
// over several drivers, with driver copies whose answers each test scripts:
// the runtime loads real copies of the fixture driver, and the test puts
// its own functions into their slots.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "road_support.h"
#include "core/acquisition/acquisition.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/recording/signal_store.h"
#include "platform/message_box.h"
#include "platform/registry.h"

namespace fs = std::filesystem;
using namespace korvex::core;

namespace {

constexpr int kDrivers = 3;

struct Script {
    int cycle_status = 255;
    int register_result = 1;
    int establish = 0;
    int modify = 0;
    int access = 1;
    int kill = 0;
    int disconnect = 0;
    const char* error_text = "";
};
Script g_script[kDrivers];
std::vector<std::string> g_calls;

void note(int n, const char* call) { g_calls.push_back("D" + std::to_string(n) + ":" + call); }

template <int N>
struct Fake {
    static int cycle_status() { return g_script[N].cycle_status; }
    static int register_connection() {
        note(N, "register");
        return g_script[N].register_result;
    }
    static int establish() {
        note(N, "establish");
        return g_script[N].establish;
    }
    static int start_cycle(int, AddressRecord**, int, int) {
        note(N, "start_cycle");
        return 0;
    }
    static int modify(int, AddressRecord**, int) {
        note(N, "modify");
        return g_script[N].modify;
    }
    static int update_var_refs() {
        note(N, "update_var_refs");
        return 0;
    }
    static int access() {
        note(N, "access");
        return g_script[N].access;
    }
    static int start() {
        note(N, "start");
        return 0;
    }
    static int kill() {
        note(N, "kill");
        return g_script[N].kill;
    }
    static int disconnect() {
        note(N, "disconnect");
        return g_script[N].disconnect;
    }
    static int delete_registered() {
        note(N, "delete");
        return 0;
    }
    static int error_text(int, char* out) {
        std::strcpy(out, g_script[N].error_text);
        return 0;
    }
    static void install(SoftDriverSlot* s) {
        s->get_cycle_status = cycle_status;
        s->register_connection = register_connection;
        s->establish_connection = establish;
        s->start_cycle = start_cycle;
        s->modify_scan_struc = modify;
        s->update_var_refs = update_var_refs;
        s->addr_test_access = access;
        s->start = start;
        s->kill = kill;
        s->disconnect = disconnect;
        s->delete_registered_connections = delete_registered;
        s->get_error_text = error_text;
        std::snprintf(s->name, sizeof s->name, "D%d", N);
    }
};

bool called(const std::string& call) {
    for (const std::string& c : g_calls)
        if (c == call) return true;
    return false;
}

class Acquisition : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(ROAD_OUTPUT_DIR) / (std::string("acq_") + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "driver");
        fs::copy_file(FIXDRV_PATH, dir_ / "driver" / "fixdrv_1.so");
        use_fresh_registry();
        for (Script& s : g_script) s = Script{};
        g_calls.clear();
        platform::set_message_box_hook([this](const std::string& text, const std::string&, int, int) {
            messages_.push_back(text);
            return answer_;
        });
        acq_hooks().program_folder = dir_.string();
        acq_hooks().runtime_path = QUELLIX_PATH;
    }
    void TearDown() override {
        acq_system_stop();
        unbind_language_library();
        platform::set_message_box_hook(nullptr);
    }

    // Without a language library a message shows its code, which the
    // checks look for.
    // Starts the system and loads `n` scripted copies; each with signals
    // unless told otherwise.
    void start_with(int n, std::vector<int> signals = {1, 1, 1}) {
        ASSERT_EQ(acq_system_start(), kAcqStartOk);
        ASSERT_EQ(g_installed_driver_count, 1);
        for (int i = 0; i < n; ++i) {
            SoftDriverSlot* s = g_quellix_api.load_softdriver(&g_installed_drivers[0]);
            ASSERT_NE(s, nullptr);
            switch (i) {
                case 0: Fake<0>::install(s); break;
                case 1: Fake<1>::install(s); break;
                default: Fake<2>::install(s); break;
            }
            s->signal_count = signals[size_t(i)];
            slots_.push_back(s);
        }
        std::string name = (dir_ / "").string();
        ASSERT_EQ(make_unique_signal_file_name(name), 1);
        copy_text_field(g_signal_file_path, sizeof g_signal_file_path, name);
        file_ = name;
    }
    bool message_shown(unsigned code) const {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%08X", code);
        for (const std::string& m : messages_)
            if (m.find(hex) != std::string::npos) return true;
        return false;
    }

    fs::path dir_;
    std::string file_;
    std::vector<SoftDriverSlot*> slots_;
    std::vector<std::string> messages_;
    int answer_ = 1;
};

TEST_F(Acquisition, RuntimeWithoutAnExportEndsTheStartWithItsMessage) {
    acq_hooks().runtime_path = QUELLIX_LACKING_PATH;
    EXPECT_EQ(acq_system_start(), kAcqErrBinding);
    EXPECT_FALSE(runtime_bound());
    EXPECT_FALSE(acq_system_started());
    ASSERT_EQ(messages_.size(), 1u);
    EXPECT_NE(messages_[0].find("2010020C"), std::string::npos) << messages_[0];
}

TEST_F(Acquisition, StartFindsTheDriversOfTheProgramsOwnFolderWithoutVendorLibraries) {
    ASSERT_EQ(acq_system_start(), kAcqStartOk);
    EXPECT_TRUE(acq_system_started());
    EXPECT_EQ(g_installed_driver_count, 1);
    EXPECT_EQ(std::string(g_driver_path), (dir_ / "driver").string() + "/");
    EXPECT_TRUE(messages_.empty());
}

TEST_F(Acquisition, StopDeletesTheExtraInstanceCopiesAndKeepsTheFirst) {
    start_with(3);
    EXPECT_TRUE(fs::exists(dir_ / "driver" / "fixdrv_3.so"));
    acq_system_stop();
    EXPECT_TRUE(fs::exists(dir_ / "driver" / "fixdrv_1.so"));
    EXPECT_FALSE(fs::exists(dir_ / "driver" / "fixdrv_2.so"));
    EXPECT_FALSE(fs::exists(dir_ / "driver" / "fixdrv_3.so"));
    EXPECT_FALSE(runtime_bound());
}

TEST_F(Acquisition, RecordingInsideThePlcNeedsTheOnlyLoadedDriver) {
    start_with(2);
    g_script[1].cycle_status = kCycleStatusPlc;
    EXPECT_EQ(start_acquisition(kRecordingPermanent), 0);
    EXPECT_TRUE(message_shown(kMsgPlcRecordingNeedsOneDriver));
    EXPECT_TRUE(g_calls.empty()) << ::testing::PrintToString(g_calls);
    EXPECT_EQ(g_recording_state, kStateIdle);
}

TEST_F(Acquisition, OnlyDriversWithSignalsTakePartAndTheStopUndoesThem) {
    start_with(2, {1, 0});
    ASSERT_EQ(start_acquisition(kRecordingPermanent), 1);
    EXPECT_EQ(g_recording_state, kRecordingPermanent);
    const std::vector<std::string> started = {"D0:register", "D0:establish", "D0:modify", "D0:access", "D0:start"};
    std::vector<std::string> d0;
    for (const std::string& c : g_calls)
        if (c.rfind("D0:", 0) == 0) d0.push_back(c);
    EXPECT_EQ(d0, started);
    EXPECT_FALSE(called("D1:register"));
    EXPECT_FALSE(called("D1:modify"));
    EXPECT_FALSE(called("D1:start"));
    g_calls.clear();
    stop_acquisition(1);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"D0:kill", "D0:disconnect", "D0:delete"}))
        << ::testing::PrintToString(g_calls);
    EXPECT_EQ(g_recording_state, kStateIdle);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// One of three drivers cannot connect: the user is asked; No aborts the
// start with every taking driver undone, Yes records with the other two.
TEST_F(Acquisition, ADriverThatFailsToConnectIsAskedAbout) {
    for (int answer : {7, 6}) {
        SCOPED_TRACE(answer);
        start_with(3);
        g_script[1].establish = -5;
        answer_ = answer;
        const int started = start_acquisition(kRecordingPermanent);
        EXPECT_TRUE(message_shown(kMsgDriverErrorCode));
        EXPECT_TRUE(message_shown(kMsgSomeDriversFailed));
        if (answer == 7) {
            EXPECT_EQ(started, 0);
            for (const char* d : {"D0", "D1", "D2"})
                for (const char* call : {":kill", ":disconnect", ":delete"}) EXPECT_TRUE(called(std::string(d) + call));
            EXPECT_FALSE(fs::exists(file_)) << "a start that fails before the file leaves nothing";
            EXPECT_EQ(g_recording_state, kStateIdle);
        } else {
            EXPECT_EQ(started, 1);
            EXPECT_TRUE(called("D0:start"));
            EXPECT_TRUE(called("D2:start"));
            EXPECT_FALSE(called("D1:start")) << "a driver without its connection sits the recording out";
            stop_acquisition(1);
            EXPECT_FALSE(called("D1:kill"));
            EXPECT_TRUE(called("D1:delete")) << "its registration goes with the others'";
        }
        acq_system_stop();
        messages_.clear();
        g_calls.clear();
        slots_.clear();
        for (Script& s : g_script) s = Script{};
    }
}

// The hand-over or the access test failing for one of several drivers ends
// the start for all of them: nobody is started, the file is closed again.
TEST_F(Acquisition, AFailedHandOverOrAccessTestStartsNoDriver) {
    struct Case {
        const char* what;
        int modify;
        int access;
        unsigned message;
    };
    for (const Case& c : {Case{"hand-over", -7, 1, kMsgDriverErrorCode}, Case{"access", 0, -3, kMsgAccessTestFailed}}) {
        SCOPED_TRACE(c.what);
        start_with(3);
        g_script[1].modify = c.modify;
        g_script[1].access = c.access;
        EXPECT_EQ(start_acquisition(kRecordingPermanent), 0);
        EXPECT_TRUE(message_shown(c.message));
        for (const char* d : {"D0", "D1", "D2"}) {
            EXPECT_FALSE(called(std::string(d) + ":start")) << d;
            EXPECT_TRUE(called(std::string(d) + ":disconnect")) << d;
            EXPECT_TRUE(called(std::string(d) + ":delete")) << d;
        }
        EXPECT_EQ(g_recording_state, kStateIdle);
        EXPECT_FALSE(g_signal_writer->is_recording());
        // The file was created and closed again; with nothing in it, it goes.
        EXPECT_FALSE(fs::exists(file_));
        EXPECT_FALSE(fs::exists(file_ + ".tmp"));
        stop_acquisition(1);  // nothing runs: nothing happens
        acq_system_stop();
        messages_.clear();
        g_calls.clear();
        slots_.clear();
        for (Script& s : g_script) s = Script{};
    }
}

// A timed recording whose thread does not start is no recording: the file
// is closed again and no driver runs.
TEST_F(Acquisition, ATimedRecordingWithoutItsThreadStartsNoDriver) {
    start_with(2);
    acq_hooks().timed_recording_ask = [] { return true; };
    acq_hooks().timed_recording_start = [] { return false; };
    EXPECT_EQ(start_acquisition(kRecordingTimed), 0);
    EXPECT_FALSE(called("D0:start"));
    EXPECT_FALSE(called("D1:start"));
    EXPECT_TRUE(called("D0:delete"));
    EXPECT_TRUE(called("D1:delete"));
    EXPECT_EQ(g_recording_state, kStateIdle);
    EXPECT_FALSE(g_signal_writer->is_recording());
}

TEST_F(Acquisition, AStopWithoutARecordingDoesNothing) {
    start_with(2);
    stop_acquisition(1);
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(messages_.empty());
}

TEST_F(Acquisition, StopListsEachFailingDriverWithTheCodeThatFailed) {
    start_with(2);
    // The list is an inserted text: the English library shows it.
    ASSERT_EQ(bind_language_library(1, KORVEX_BIN_DIR), kLanguageBound);
    ASSERT_EQ(start_acquisition(kRecordingPermanent), 1);
    g_script[0].disconnect = -0x21;
    g_script[1].kill = -0x99;
    stop_acquisition(1);
    ASSERT_EQ(messages_.size(), 1u);
    const std::string& m = messages_.back();
    const size_t d0 = m.find("D0\n(ffffffdf)");
    const size_t d1 = m.find("D1\n(ffffff67)");
    EXPECT_NE(d0, std::string::npos) << m;
    EXPECT_NE(d1, std::string::npos) << m;
    EXPECT_LT(d0, d1);
    EXPECT_EQ(g_recording_state, kStateIdle);
}

// The stop of a process whose display went away: the recording ends (its
// file, see the journey of the display's end) without a status window, a
// message pump or a box (the stop's messages go to standard error). Called
// from inside a stop, whose pump is where the end of the display shows, it
// finishes that stop, which then has nothing left to do.
TEST_F(Acquisition, StopWithoutADisplayShowsNothingAndFinishesAStopUnderWay) {
    start_with(2);
    int shown = 0, pumped = 0;
    acq_hooks().status_open = [&](int, bool) { ++shown; };
    acq_hooks().status_close = [&] { ++shown; };
    acq_hooks().pump_messages = [&] { ++pumped; };
    const auto kills = [] {
        int n = 0;
        for (const std::string& c : g_calls) n += c == "D0:kill";
        return n;
    };
    ASSERT_EQ(start_acquisition(kRecordingPermanent), 1);
    acq_hooks().pump_messages = [&] {
        ++pumped;
        acq_stop_without_display();
    };
    stop_acquisition(1);
    EXPECT_EQ(kills(), 1) << "the stop ran twice";
    EXPECT_EQ(g_recording_state, kStateIdle);

    acq_hooks().pump_messages = [&] { ++pumped; };
    ASSERT_EQ(start_acquisition(kRecordingPermanent), 1);
    shown = pumped = 0;
    g_script[0].disconnect = -0x21;
    acq_stop_without_display();
    EXPECT_EQ(g_recording_state, kStateIdle);
    EXPECT_EQ(kills(), 2);
    EXPECT_EQ(shown, 0) << "a status window was shown";
    EXPECT_EQ(pumped, 0) << "the messages were pumped";
    EXPECT_TRUE(messages_.empty()) << "a box was shown: " << messages_.front();
}

int thread_nice() { return getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid))); }

// The stop raises its thread while it kills the drivers, then gives the
// caller back the priority it had: one below normal stays below normal.
TEST_F(Acquisition, StopGivesTheCallerBackThePriorityItHad) {
    start_with(1);
    ASSERT_EQ(start_acquisition(kRecordingPermanent), 1);
    static int nice_at_kill;
    slots_[0]->kill = [] {
        nice_at_kill = thread_nice();
        return 0;
    };
    int before = 0, after = 0;
    // On a thread of its own, so the test's thread keeps its priority.
    std::thread stopper([&] {
        ASSERT_EQ(setpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)), thread_nice() + 3), 0);
        before = thread_nice();
        stop_acquisition(1);
        after = thread_nice();
    });
    stopper.join();
    EXPECT_EQ(g_recording_state, kStateIdle);
    EXPECT_LE(nice_at_kill, before);  // raised where the system allows it
    EXPECT_EQ(after, before);
}

// Set switches from triggers reach the drivers through the worker: only
// drivers whose list changed get a new scan structure.
TEST_F(Acquisition, AddressListsGoOnlyToDriversWhoseListChanged) {
    start_with(2);
    slots_[1]->scan_list_changed = 1;
    acq_request_address_lists();
    acq_wait_address_lists();
    EXPECT_EQ(g_calls, (std::vector<std::string>{"D0:update_var_refs", "D1:modify"}));
    EXPECT_EQ(slots_[1]->scan_list_changed, 0);
}

}  // namespace
