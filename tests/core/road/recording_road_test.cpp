// The recording road end to end, as the program runs it: the acquisition
// system binds the real runtime, discovers the real drivers in a driver
// folder of the test's own, one S5 copy and two S7 copies record under a
// trigger that opens a recording window and sends an e-mail, and the stop
// leaves a closed signal file whose records are the simulators' values.
#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <memory>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lock_order_everywhere.h"
#include "road_support.h"
#include "bl_conversion.h"
#include "bl_simulation.h"
#include "common/s7_address.h"
#include "common/scan_structure.h"
#include "core/acquisition/acquisition.h"
#include "core/recording/file_rotation.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/recording/recording_cache.h"
#include "core/recording/recording_window.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/acquisition/timed_recording.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/section_copy.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/stored_data.h"
#include "core/recording/signal_store.h"
#include "core/triggers/trigger_actions.h"
#include "core/triggers/trigger_engine.h"
#include "platform/dynlib.h"
#include "platform/file.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "plcsim.h"
#include "s5/s5_simulator.h"
#include "s5_scan_fixture.h"
#include "s7/s7_settings.h"
#include "signal_file_test_util.h"

namespace fs = std::filesystem;
using namespace korvex::core;

namespace {

constexpr int kS7TypeId = 592;
constexpr int kS5TypeId = 1024;
constexpr uint32_t kS5Seed = 77;
constexpr uint32_t kS7Seed = 91;

// Open file descriptors and threads of this process, for leak checks.
size_t count_entries(const char* dir) {
    size_t n = 0;
    for (const auto& e : fs::directory_iterator(dir)) {
        (void)e;
        ++n;
    }
    return n;
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool wait_until(const std::function<bool()>& done, int seconds = 20) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// One S7 copy as the bottom layer's simulation reads it: its scan list, the
// conversion of its raw scan, and the data records it left in the file.
struct S7Reads {
    std::deque<AddressRecord> records;
    drv::ScanLayout layout;
    std::vector<BlConversionEntry> conversion;
    std::vector<std::vector<uint8_t>> data;
    std::vector<int64_t> times;
};

// The state the S7 copies share: one value store, one generator, one call
// counter for every copy of the bottom layer.
struct S7Simulation {
    std::array<uint8_t, dunmere::kSimStoreSize> store{};
    dunmere::SimRandom rnd;
    uint32_t calls = 0;
    explicit S7Simulation(uint32_t seed) : rnd(seed) {}
};

// One read of `copy`, as get_next_scan makes it.
std::vector<uint8_t> s7_read(const S7Reads& copy, S7Simulation& sim, size_t size) {
    std::vector<uint8_t> out(size, 0);
    const int o = dunmere::simulate_scan(sim.store.data(), copy.layout.list.data(), sim.calls++, sim.rnd);
    std::memcpy(out.data(), sim.store.data(), std::min(size_t(o), size));
    dunmere::convert_scan(copy.conversion.data(), int(copy.conversion.size()), out.data(), int(size));
    return out;
}

// Where the replay stands: the simulation, each copy's next data record,
// its last read, and the reads it may still make unseen before its first
// record (the start's access test) or after its last (the stop).
struct S7Replay {
    S7Simulation sim;
    std::vector<size_t> next;
    std::vector<std::vector<uint8_t>> last;
    std::vector<int> unseen_before, unseen_after;
};

// The states that one more read of some copy can lead to, the copy whose
// next record has the earliest stamp first.
std::vector<S7Replay> s7_next_reads(const std::vector<S7Reads>& copies, const S7Replay& at) {
    std::vector<size_t> order;
    for (size_t k = 0; k < copies.size(); ++k) order.push_back(k);
    auto next_time = [&](size_t k) {
        return at.next[k] < copies[k].times.size() ? copies[k].times[at.next[k]] : INT64_MAX;
    };
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return next_time(a) < next_time(b); });
    std::vector<S7Replay> out;
    for (size_t k : order) {
        const S7Reads& c = copies[k];
        const bool done = at.next[k] == c.data.size();
        S7Replay n = at;
        const std::vector<uint8_t> scan = s7_read(c, n.sim, done ? at.last[k].size() : c.data[at.next[k]].size());
        if (!done && scan == c.data[at.next[k]]) {
            S7Replay taken = n;
            ++taken.next[k];
            taken.last[k] = scan;
            taken.unseen_before[k] = 0;
            out.push_back(std::move(taken));
        }
        if (!at.last[k].empty() && scan == at.last[k]) {
            out.push_back(std::move(n));
        } else if (at.next[k] == 0 && n.unseen_before[k] > 0) {
            --n.unseen_before[k];
            out.push_back(std::move(n));
        } else if (done && n.unseen_after[k] > 0) {
            --n.unseen_after[k];
            out.push_back(std::move(n));
        }
    }
    return out;
}

// The copies' reads interleave on their threads in an order the file shows
// only in part: a read equal to the copy's read before is not recorded. So
// the orders the records allow are searched, the order of their stamps
// first; true when one explains every data record of every copy as a read
// of the one seeded simulation.
bool s7_replay(const std::vector<S7Reads>& copies, const S7Replay& start, long budget) {
    std::vector<std::vector<S7Replay>> stack{{start}};
    while (!stack.empty()) {
        if (stack.back().empty()) {
            stack.pop_back();
            continue;
        }
        const S7Replay at = std::move(stack.back().front());
        stack.back().erase(stack.back().begin());
        bool all = true;
        for (size_t k = 0; k < copies.size(); ++k) all = all && at.next[k] == copies[k].data.size();
        if (all) return true;
        if (--budget < 0) return false;
        stack.push_back(s7_next_reads(copies, at));
    }
    return false;
}

// The S5 copy's data records of `channel` are the seeded simulator's scans
// of these signals, one after the other without a gap (a scan equal to the
// one before travels as a time mark, not as data).
void expect_s5_scans_in_a_row(const std::vector<sftest::Rec>& recs, int channel,
                              const std::vector<std::string>& signals) {
    s5test::ScanLayout layout = s5test::layout_scan(signals);
    drv::s5::S5Simulator sim(kS5Seed);
    ASSERT_EQ(sim.new_scan_struc(layout.units, layout.list.data(), int(layout.sorted.size()), layout.table.data()), 0);
    std::vector<std::vector<uint8_t>> expected;
    for (int i = 0; i < 50000; ++i) {
        std::vector<uint8_t> scan(size_t(layout.data_size));
        ASSERT_EQ(sim.read(layout.list.data(), layout.data_size, scan.data()), drv::s5::kReadOk);
        if (expected.empty() || expected.back() != scan) expected.push_back(scan);
    }
    std::vector<std::vector<uint8_t>> got;
    for (const auto& r : recs)
        if (r.h.channel == channel && r.h.type == kEntryData) got.push_back(r.payload);
    ASSERT_FALSE(got.empty());
    ASSERT_NE(std::find(expected.begin(), expected.end(), got.front()), expected.end())
        << "the first recorded S5 scan is no scan of the simulator";
    // A scan can come back a few reads later (the word walks back while the
    // byte holds), so the run is sought whole, not from the first match.
    EXPECT_NE(std::search(expected.begin(), expected.end(), got.begin(), got.end()), expected.end())
        << "the S5 scans in the file have a gap";
}

class RecordingRoad : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::path(ROAD_OUTPUT_DIR) / (std::string("road_") + info->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "driver");
        for (auto [from, to] : {std::pair{BRISEL_PATH, "brisel_1.so"}, std::pair{MARVOT_PATH, "marvot_1.so"},
                                std::pair{DUNMERE_PATH, "dunmere.so"}, std::pair{NULVANE_PATH, "nulvane_1.so"}})
            fs::copy_file(from, dir_ / "driver" / to);
        fs::create_directories(dir_ / "spool");
        use_fresh_registry();
        setenv("KORVEX_NOTIFY_SPOOL", (dir_ / "spool").c_str(), 1);
        setenv("KORVEX_S5_SIM_SEED", std::to_string(kS5Seed).c_str(), 1);
        // A quick simulated S7 read keeps the run short.
        platform::Registry::instance().set_dword("Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Simulation",
                                                 "ReadDelay", 2);
        platform::set_message_box_hook([this](const std::string& text, const std::string& caption, int, int) {
            // The recording's own messages come from a thread of their own.
            std::lock_guard lk(messages_mutex_);
            messages_.push_back(text);
            captions_.push_back(caption);
            return 1;
        });
        acq_hooks().program_folder = dir_.string();
        acq_hooks().runtime_path = QUELLIX_PATH;
        TriggerActionsHooks th;
        th.library_dir = KORVEX_BIN_DIR;
        trigger_actions_set_hooks(th);
    }
    void TearDown() override {
        acq_system_stop();
        acq_hooks().status_close = nullptr;
        g_watchdog_mode = false;
        platform::set_message_box_hook(nullptr);
    }

    const DriverTypeRecord* type_of(int type_id) {
        for (int i = 0; i < g_installed_driver_count; ++i)
            if (g_installed_drivers[i].type_id == type_id) return &g_installed_drivers[i];
        return nullptr;
    }

    // A new instance as a project creates it: loaded, initialised, given its
    // channel.
    SoftDriverSlot* load_copy(int type_id) {
        const DriverTypeRecord* t = type_of(type_id);
        if (!t) return nullptr;
        SoftDriverSlot* slot = g_quellix_api.load_softdriver(const_cast<DriverTypeRecord*>(t));
        if (!slot) return nullptr;
        EXPECT_EQ(slot->init(g_quellix_api.get_drv_crit_sec_ptr(), g_driver_path), DRV_INIT_OK);
        EXPECT_EQ(slot->allocate_channels(slot, -1, nullptr), 0);
        return slot;
    }

    static void set_station(SoftDriverSlot* slot, const char* station) {
        using namespace drv::s7;
        S7Settings s;
        copy_text_field(s.connection.station, sizeof s.connection.station, station);
        const std::vector<uint8_t> blob = encode_s7_setup_blob(s, -1, true);
        ASSERT_EQ(slot->setup_update(1, slot, blob.data(), int(blob.size()), kS7DriverVersion), 0);
    }

    static bool packets_seen(int channel, int32_t n) {
        acq_lock_values();
        const ChannelTableRow* row = acq_channel_row(channel);
        const bool seen = row && row->packet_counter >= n;
        acq_unlock_values();
        return seen;
    }

    static int channel_of(SoftDriverSlot* slot) {
        int ch = -1;
        slot->get_channel_numbers(&ch);
        return ch;
    }

    // Adds the signals to the one active address set, as the settings sheet
    // does, and commits.
    void add_signals(const std::vector<std::pair<SoftDriverSlot*, std::vector<const char*>>>& signals) {
        ProjectConfigRecord& live = *g_project_config->live();
        live.address_set_count = 1;
        live.current_address_set = 0;
        live.address_sets[0].flags = AddressSet::kActive;
        std::strcpy(live.address_sets[0].name, "Main");
        live.address_sets[0].linked_online_set = -1;
        ASSERT_EQ(g_project_config->BeginEdit(), 1);
        for (const auto& [driver, texts] : signals) {
            g_project_config->edited()->selected_driver = driver;
            for (const char* text : texts) {
                AddressRecord rec{};
                std::strncpy(rec.address, text, sizeof rec.address - 1);
                ASSERT_EQ(g_project_config->AddSignal(&rec, 0, false), kSignalAdded) << text;
            }
        }
        ASSERT_EQ(g_project_config->EndEdit(true), 1);
        acq_count_driver_signals();
    }

    AddressRecord* record(SoftDriverSlot* driver, const char* text) {
        AddressRecord normal{};
        std::strncpy(normal.address, text, sizeof normal.address - 1);
        if (driver->adr_check(&normal, 0) < 0) return nullptr;
        text = normal.address;
        AddressRecord* found = nullptr;
        g_project_config->live()->for_each_used([&](int, AddressRecord& r) {
            if (!found && r.driver == driver && std::strcmp(r.address, text) == 0) found = &r;
        });
        return found;
    }

    // One timed recording paced by `clock`: the name of its file, empty when
    // it did not run to its end.
    std::string record_timed(TimedRecordingClock& clock) {
        timed_recording_hooks().clock = &clock;
        // The stop runs on a thread of its own here, as the program's GUI
        // thread would run it: its end is awaited through a flag it sets,
        // not by reading the recording state it writes.
        auto stopped = std::make_shared<std::atomic<bool>>(false);
        timed_recording_hooks().stop_request = [stopped] {
            stop_acquisition(1);
            stopped->store(true);
        };
        choose_signal_file();
        const std::string name = g_signal_file_path;
        EXPECT_EQ(start_acquisition(kRecordingTimed), 1) << ::testing::PrintToString(messages_);
        const bool ended = wait_until([stopped] { return stopped->load(); }, 60) && timed_recording_join(10000);
        timed_recording_hooks().stop_request = nullptr;
        if (ended && g_recording_state == kStateIdle) return name;
        ADD_FAILURE() << "the timed recording did not end";
        return {};
    }

    // The acquisition system with one S5 copy that records "MW 10" and "MB 3".
    SoftDriverSlot* start_with_one_s5() {
        if (acq_system_start() != kAcqStartOk) return nullptr;
        SoftDriverSlot* s5 = load_copy(kS5TypeId);
        if (s5) add_signals({{s5, {"MW 10", "MB 3"}}});
        return s5;
    }

    // Trigger 0 alone, on the S5 copy's "MB 3", with a recording window.
    TriggerConfig& window_trigger(SoftDriverSlot* s5, TriggerCell cell, const char* name, int64_t pre_time,
                                  int64_t post_time) {
        ProjectConfigRecord& live = *g_project_config->live();
        record(s5, "MB 3")->cells[0][0] = cell;
        live.trigger_count = 1;
        TriggerConfig& trigger = live.triggers[0];
        std::strcpy(trigger.name, name);
        trigger.enabled = 1;
        trigger.actions.action_flags = kTriggerActWindow;
        trigger.actions.pre_trigger_time = pre_time;
        trigger.actions.post_trigger_time = post_time;
        return trigger;
    }

    void choose_signal_file() {
        std::string name = (dir_ / "").string();
        ASSERT_EQ(make_unique_signal_file_name(name), 1);
        copy_text_field(g_signal_file_path, sizeof g_signal_file_path, name);
    }

    fs::path dir_;
    std::mutex messages_mutex_;
    std::vector<std::string> messages_, captions_;
};

TEST_F(RecordingRoad, ThreeDriversRecordUnderATriggerIntoAClosedSignalFile) {
    platform::Registry::instance().set_dword("Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Simulation", "Seed",
                                             kS7Seed);
    ASSERT_EQ(acq_system_start(), kAcqStartOk);
    ASSERT_NE(type_of(kS7TypeId), nullptr);
    ASSERT_NE(type_of(kS5TypeId), nullptr);
    SoftDriverSlot* s7a = load_copy(kS7TypeId);
    SoftDriverSlot* s5 = load_copy(kS5TypeId);
    SoftDriverSlot* s7b = load_copy(kS7TypeId);
    ASSERT_TRUE(s7a && s5 && s7b);
    // Two S7 copies on one station would be one connection.
    set_station(s7b, "3");
    ASSERT_EQ(s7b->allocate_channels(s7b, -1, nullptr), 0);
    add_signals({{s7a, {"MW 10", "MB 3"}}, {s5, {"MW 10", "MB 3"}}, {s7b, {"MD 4"}}});
    const std::vector<int> channels = {channel_of(s7a), channel_of(s5), channel_of(s7b)};
    ASSERT_EQ(std::set<int>(channels.begin(), channels.end()).size(), 3u);

    // Trigger 0 fires once the S5 simulator's flag byte leaves zero: it opens
    // its recording window (with all of the run as history) and sends mail.
    ProjectConfigRecord& live = *g_project_config->live();
    AddressRecord* s5_byte = record(s5, "MB 3");
    ASSERT_NE(s5_byte, nullptr);
    s5_byte->cells[0][0] = TriggerCell{kTriggerOpAbove, {}, 0, 0, 0, {}};
    live.trigger_count = 1;
    TriggerConfig& trigger = live.triggers[0];
    std::strcpy(trigger.name, "Flag set");
    trigger.enabled = 1;
    trigger.actions.action_flags = kTriggerActWindow | kTriggerActEmail;
    trigger.actions.pre_trigger_time = 600000;   // 60 s
    trigger.actions.post_trigger_time = 600000;
    trigger.actions.email_settings.fill(0);
    std::strcpy(reinterpret_cast<char*>(&trigger.actions.email_settings[TriggerActions::kEmailRecipientsOffset]),
                "shift@plant.example;");
    std::strcpy(reinterpret_cast<char*>(&trigger.actions.email_settings[TriggerActions::kEmailSubjectOffset]),
                "Press flag set");
    trigger.actions.email_text = "The flag byte of the press left zero.";
    trigger.actions.attach_signal_file = 1;

    choose_signal_file();
    const std::string signal_file = g_signal_file_path;
    ASSERT_EQ(start_acquisition(kRecordingTriggered), 1) << ::testing::PrintToString(messages_);
    EXPECT_EQ(g_recording_state, kRecordingTriggered);
    // Record until every channel delivered a good number of scans.
    ASSERT_TRUE(wait_until([&] {
        acq_lock_values();
        bool enough = true;
        for (int ch : channels) {
            const ChannelTableRow* row = acq_channel_row(ch);
            enough = enough && row && row->packet_counter >= 40;
        }
        acq_unlock_values();
        return enough;
    }));
    stop_acquisition(1);
    EXPECT_EQ(g_recording_state, kStateIdle);
    trigger_notifications_wait(false);

    SignalFileReader reader;
    ASSERT_EQ(reader.open(signal_file), SfResult::kOk) << signal_file;
    std::vector<sftest::Rec> recs;
    ASSERT_EQ(sftest::read_data_records(reader, recs), SfResult::kOk);

    // Every channel's scans are in the file in time order.
    for (int ch : channels) {
        SCOPED_TRACE(ch);
        std::vector<sftest::Rec> data;
        for (const auto& r : recs)
            if (r.h.channel == ch && r.h.type == kEntryData) data.push_back(r);
        ASSERT_GE(data.size(), 10u);
        for (size_t i = 1; i < data.size(); ++i) EXPECT_GT(data[i].h.time, data[i - 1].h.time);
    }

    // The S5 copy's records are the seeded simulator's scans, one by one.
    expect_s5_scans_in_a_row(recs, channels[1], {"MW 10", "MB 3"});

    // The S7 copies' records are the seeded simulation's scans too: both
    // copies step the one store of their bottom layer, read after read.
    std::vector<S7Reads> s7(2);
    const std::vector<std::pair<SoftDriverSlot*, std::vector<const char*>>> s7_signals = {{s7a, {"MW 10", "MB 3"}},
                                                                                          {s7b, {"MD 4"}}};
    for (size_t k = 0; k < s7.size(); ++k) {
        S7Reads& c = s7[k];
        std::vector<AddressRecord*> sorted;
        for (const char* text : s7_signals[k].second) {
            const AddressRecord* live_record = record(s7_signals[k].first, text);
            ASSERT_NE(live_record, nullptr) << text;
            c.records.push_back(*live_record);
            sorted.push_back(&c.records.back());
        }
        ASSERT_TRUE(drv::build_scan_structure(drv::s7::address_flavour(), sorted.data(), int(sorted.size()), 0,
                                              &c.layout));
        std::vector<ScanListEntry> list = c.layout.list;
        c.conversion.resize(list.size());
        c.conversion.resize(size_t(dunmere::build_conversion_table(c.layout.table.data(), int(c.layout.table.size()),
                                                                   list.data(), int(list.size()) - 1,
                                                                   c.conversion.data())));
        const int ch = k == 0 ? channels[0] : channels[2];
        for (const auto& r : recs)
            if (r.h.channel == ch && r.h.type == kEntryData) {
                c.data.push_back(r.payload);
                c.times.push_back(r.h.time);
            }
        ASSERT_GE(c.data.size(), 10u);
    }
    S7Replay start{S7Simulation(kS7Seed), {0, 0}, {{}, {}}, {2, 2}, {2, 2}};
    EXPECT_TRUE(s7_replay(s7, start, 1000000)) << "the S7 records are no order of the simulation's reads";

    // The trigger's event is in the data and in the trigger-event index.
    const auto event = std::find_if(recs.begin(), recs.end(), [](const sftest::Rec& r) {
        return r.h.type == kEntryTriggerEvent;
    });
    ASSERT_NE(event, recs.end());
    EXPECT_EQ(event->payload, sftest::trigger_payload(0));
    std::vector<TriggerEventEntry> index;
    ASSERT_EQ(reader.read_trigger_events(index), SfResult::kOk);
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].trigger, 0);
    EXPECT_EQ(index[0].time, event->h.time);

    // The e-mail went to the spool once the recording was complete.
    const std::string mail = read_text(dir_ / "spool" / "email.txt");
    EXPECT_NE(mail.find("shift@plant.example;"), std::string::npos) << mail;
    EXPECT_NE(mail.find("Press flag set"), std::string::npos) << mail;
    EXPECT_NE(mail.find(signal_file), std::string::npos) << mail;
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// Recording inside the PLC: the one S7 copy installs the recorder in the
// simulated PLC, and the blocks it uploads end in the signal file holding
// exactly the scans the PLC recorded, on the one time line of the file.
// The PLC either cycles on its own clock, as in the program, from what the
// downloaded FC tells it, or the test steps it with a recorder description
// of its own.
class PlcRecordingRoad : public RecordingRoad, public ::testing::WithParamInterface<bool> {};

TEST_P(PlcRecordingRoad, ScansRecordedInsideThePlcEndInTheSignalFile) {
    const bool stepped = GetParam();
    fs::copy_file(S7_MPI_PATH, dir_ / "driver" / "s7_mpi.so");
    const char* key = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Recorder";
    platform::Registry& reg = platform::Registry::instance();
    reg.set_dword(key, "FC", 90);
    reg.set_dword(key, "DB1", 91);
    reg.set_dword(key, "DB2", 92);
    reg.set_dword(key, "DBSize", 60);
    reg.set_dword(key, "RepeatLimit", 4);
    reg.set_dword("Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Simulation", "PlcCycle", 8);  // its shortest
    ASSERT_EQ(acq_system_start(), kAcqStartOk);
    // The program holds the vendor library loaded: the bottom layer binds
    // this very one, and the test reads (and, stepping, steers) its PLC.
    void* sim = platform::dynlib_open((dir_ / "driver" / "s7_mpi.so").c_str(), nullptr);
    ASSERT_NE(sim, nullptr);
    auto manual = reinterpret_cast<plcsim_set_manual_fn>(platform::dynlib_symbol(sim, "plcsim_set_manual", nullptr));
    auto reset = reinterpret_cast<plcsim_reset_fn>(platform::dynlib_symbol(sim, "plcsim_reset", nullptr));
    auto run = reinterpret_cast<plcsim_run_cycles_fn>(platform::dynlib_symbol(sim, "plcsim_run_cycles", nullptr));
    auto recorded = reinterpret_cast<plcsim_recorded_fn>(platform::dynlib_symbol(sim, "plcsim_recorded", nullptr));
    ASSERT_TRUE(manual && reset && run && recorded);
    if (stepped) {
        manual(1);
        const PlcSimRecorder rec{90, 91, 92, 60, 0, 4, 3, 3};  // "MB 10", "MW 20": three value bytes
        reset(&rec);
    }

    SoftDriverSlot* s7 = load_copy(kS7TypeId);
    ASSERT_NE(s7, nullptr);
    {
        using namespace drv::s7;
        S7Settings s;
        s.mode = 1;
        s.same_data = 0;
        const std::vector<uint8_t> blob = encode_s7_setup_blob(s, -1, true);
        ASSERT_EQ(s7->setup_update(1, s7, blob.data(), int(blob.size()), kS7DriverVersion), 0);
    }
    s7->change_language(0x10000001);  // no message box of its own at the disconnect
    ASSERT_EQ(s7->allocate_channels(s7, -1, nullptr), 0);
    add_signals({{s7, {"MB 10", "MW 20"}}});
    choose_signal_file();
    const std::string signal_file = g_signal_file_path;
    ASSERT_EQ(start_acquisition(kRecordingPermanent), 1) << ::testing::PrintToString(messages_);

    // Enough PLC cycles to fill several data blocks; each full one is
    // uploaded. A DB holds at most 44 scans (11 records of up to four), and
    // the PLC fills only DBs the PC handed back: seven DBs' worth of scans
    // means the driver has taken blocks that the stop then writes. (The
    // PLC's log is read under its lock; the writer's counts are the
    // consumer's own.)
    const int channel = channel_of(s7);
    ASSERT_TRUE(wait_until([&] {
        if (stepped) run(5);
        return recorded(nullptr, 0) >= 3 * 7 * 44;
    }));
    stop_acquisition(1);
    std::vector<uint8_t> plc(100000);
    plc.resize(size_t(recorded(plc.data(), int32_t(plc.size()))));
    platform::dynlib_close(sim);

    SignalFileReader reader;
    ASSERT_EQ(reader.open(signal_file), SfResult::kOk) << signal_file;
    std::vector<sftest::Rec> recs;
    ASSERT_EQ(sftest::read_data_records(reader, recs), SfResult::kOk);
    std::vector<uint8_t> got;
    for (const auto& r : recs) {
        if (r.h.channel != channel || r.h.type != kEntryScanBlock) continue;
        ASSERT_GE(r.payload.size(), 4u);
        uint16_t scans = 0;
        std::memcpy(&scans, r.payload.data(), 2);
        ASSERT_GE(r.payload.size(), 4u + 3u * scans);
        got.insert(got.end(), r.payload.begin() + 4, r.payload.begin() + 4 + 3 * scans);
    }
    ASSERT_GE(got.size(), 30u);
    ASSERT_LE(got.size(), plc.size());
    for (size_t i = 0; i + 3 <= got.size(); i += 3) {
        // The byte as stored, the word turned little-endian.
        ASSERT_EQ(got[i], plc[i]) << i / 3;
        ASSERT_EQ(got[i + 1], plc[i + 2]) << i / 3;
        ASSERT_EQ(got[i + 2], plc[i + 1]) << i / 3;
    }

    // The stop and the blocks stamp on one time line: the file ends after
    // it starts, and every block lies between.
    const SignalFileDirectory& d = reader.directory();
    EXPECT_LE(d.start_time, d.end_time);
    for (const auto& r : recs) {
        if (r.h.type != kEntryScanBlock) continue;
        EXPECT_GE(r.h.time, d.start_time);
        EXPECT_LE(r.h.time, d.end_time);
    }
}

INSTANTIATE_TEST_SUITE_P(ClockOfThePlc, PlcRecordingRoad, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Stepped" : "OwnClock"; });

TEST_F(RecordingRoad, FiftyStartsAndStopsLeakNoThreadPoolElementOrDescriptor) {
    ASSERT_EQ(acq_system_start(), kAcqStartOk);
    SoftDriverSlot* s7 = load_copy(kS7TypeId);
    SoftDriverSlot* s5 = load_copy(kS5TypeId);
    ASSERT_TRUE(s7 && s5);
    add_signals({{s7, {"MW 10"}}, {s5, {"MB 3", "MW 10"}}});
    const int channel = channel_of(s5);

    auto one_run = [&] {
        choose_signal_file();
        ASSERT_EQ(start_acquisition(kRecordingPermanent), 1);
        ASSERT_TRUE(wait_until([&] { return packets_seen(channel, 2); }));
        stop_acquisition(1);
        EXPECT_EQ(g_quellix_api.sb_waiting_packets(), 0);
        fs::remove(g_signal_writer->last_finished_file());
    };
    // The first run brings up what lives for the whole program.
    one_run();
    const size_t threads = count_entries("/proc/self/task");
    const size_t fds = count_entries("/proc/self/fd");
    const size_t heap = mallinfo2().uordblks;
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE(i);
        one_run();
        if (HasFatalFailure()) return;
    }
    EXPECT_EQ(count_entries("/proc/self/task"), threads);
    EXPECT_EQ(count_entries("/proc/self/fd"), fds);
    // Pools, packets and cache entries are runtime blocks on the C heap: a
    // block lost per run would add up to far more than this slack.
    EXPECT_LT(mallinfo2().uordblks, heap + 64 * 1024);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// ---- full disk and long paths --------------------------------------------------------------

// The complete data-area records of a signal file's bytes as they lay on
// the disk, up to the first one cut off or not written yet.
std::vector<sftest::Rec> complete_records(const std::string& bytes) {
    std::vector<sftest::Rec> out;
    const auto* base = reinterpret_cast<const uint8_t*>(bytes.data());
    for (size_t at = kSignalFileDataStart; at < bytes.size();) {
        DecodedHeader d;
        if (decode_record_header(base + at, bytes.size() - at, d) != HeaderDecode::kOk) break;
        const size_t next = at + d.header_size + d.header.length;
        if (next > bytes.size()) break;
        if (is_data_area_type(d.header.type)) {
            sftest::Rec r;
            r.h = d.header;
            r.payload.assign(base + at + d.header_size, base + next);
            out.push_back(std::move(r));
        }
        at = next;
    }
    return out;
}

// A disk that fills while a recording runs: a write into the signal file
// that reaches past `limit` gets only the bytes before it. Unless it stays
// full, the space comes back after that first refusal (the reserve file's
// unused part is given back at the close). The file as it lay on the disk
// at the first refusal is kept.
struct FillingDisk {
    std::mutex m;
    std::string file;
    int64_t limit = -1;
    bool stays_full = false;
    bool fired = false;
    std::string before;

    size_t allow(const std::string& path, int64_t offset, size_t size) {
        std::lock_guard lk(m);
        if (path != file || limit < 0 || (fired && !stays_full) || offset + int64_t(size) <= limit) return size;
        if (!fired) platform::read_whole_file(file, before);
        fired = true;
        return offset >= limit ? 0 : size_t(limit - offset);
    }
    void fill_at(int64_t at) {
        std::lock_guard lk(m);
        limit = at;
    }
};

// Counts the status window's closes: one ends every start and every stop,
// also the stop that the recording asks for itself on another thread.
struct StatusCloses {
    std::mutex m;
    std::condition_variable cv;
    int count = 0;

    void install() {
        acq_hooks().status_close = [this] {
            std::lock_guard lk(m);
            ++count;
            cv.notify_all();
        };
    }
    int now() {
        std::lock_guard lk(m);
        return count;
    }
    bool wait_for(int n) {
        std::unique_lock lk(m);
        return cv.wait_for(lk, std::chrono::seconds(60), [&] { return count >= n; });
    }
};

int64_t size_of(const std::string& path) {
    std::error_code ec;
    const auto n = fs::file_size(path, ec);
    return ec ? 0 : int64_t(n);
}

// The disk fills during a recording, before anything reached the file,
// between two records or after a watchdog snapshot, and the space comes
// back at the close or not before the file is next opened. Each time the
// recording ends by itself (the acquisition is idle again, without the
// user's stop), the user is told, and the file opens with every record that
// had reached the disk followed by the rest from the reserve file.
TEST_F(RecordingRoad, FullDiskEndsTheRecordingKeepsWhatWasWrittenAndTellsTheUser) {
    struct Case {
        const char* what;
        bool before_first_record;
        bool snapshot;
        bool stays_full;
    };
    const Case cases[] = {
        {"full before the first record", true, false, false},
        {"full in the middle of a record", false, false, false},
        {"full after a watchdog snapshot", false, true, false},
        {"stays full: the merge waits for the opening", false, false, true},
        {"stays full after a watchdog snapshot", false, true, true},
    };
    ASSERT_EQ(acq_system_start(), kAcqStartOk);
    SoftDriverSlot* s7 = load_copy(kS7TypeId);
    SoftDriverSlot* s5 = load_copy(kS5TypeId);
    ASSERT_TRUE(s7 && s5);
    add_signals({{s7, {"MW 10"}}, {s5, {"MB 3", "MW 10"}}});
    StatusCloses closes;
    closes.install();
    struct Result {
        std::string file;
        std::vector<sftest::Rec> on_disk;
    };
    std::vector<Result> results;

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        choose_signal_file();
        const std::string file = g_signal_file_path;
        const std::string reserve = reserve_file_name(file);
        FillingDisk disk;
        disk.file = file;
        disk.stays_full = c.stays_full;
        if (c.before_first_record) disk.fill_at(kSignalFileDataStart);
        g_signal_writer->hooks().write_fault = [&disk](const std::string& p, int64_t off, size_t size) {
            return disk.allow(p, off, size);
        };
        std::atomic<uint64_t> tick{0};
        g_watchdog_mode = c.snapshot;
        FileRotationHooks rh;
        rh.tick_ms = [&tick] { return tick.load(); };
        rh.free_bytes = [](const std::string&) { return int64_t(1) << 40; };
        rh.watchdog_trigger = [] {};
        rh.watchdog_read_status = [] {};
        file_rotation_init(g_signal_writer, rh);
        {
            std::lock_guard lk(messages_mutex_);
            messages_.clear();
            captions_.clear();
        }

        ASSERT_EQ(start_acquisition(kRecordingPermanent), 1) << ::testing::PrintToString(messages_);
        const int started = closes.now();
        if (!c.before_first_record) {
            ASSERT_TRUE(wait_until([&] { return size_of(file) > kSignalFileDataStart; }));
            if (c.snapshot) {
                tick = kSnapshotIntervalMs;
                ASSERT_TRUE(wait_until([&] { return is_signal_file(reserve); }));
            }
            disk.fill_at(size_of(file) + 7);  // the next write ends inside a record
        }
        ASSERT_TRUE(closes.wait_for(started + 1)) << "the recording did not stop after the disk filled";
        EXPECT_EQ(g_recording_state, kStateIdle);
        signal_store_messages_wait();
        g_signal_writer->hooks().write_fault = nullptr;
        ASSERT_TRUE(disk.fired);
        {
            std::lock_guard lk(messages_mutex_);
            ASSERT_GE(messages_.size(), 1u);
            EXPECT_EQ(messages_[0], kTextNoMemory);
            EXPECT_EQ(captions_[0], "Fehler");
            if (c.stays_full) {
                ASSERT_EQ(messages_.size(), 2u) << ::testing::PrintToString(messages_);
                EXPECT_NE(messages_[1].find("2010FF1A"), std::string::npos) << messages_[1];
            } else {
                EXPECT_EQ(messages_.size(), 1u) << ::testing::PrintToString(messages_);
            }
        }
        EXPECT_EQ(fs::exists(reserve), c.stays_full);
        results.push_back({file, complete_records(disk.before)});
    }

    // Opened as the user opens them, once the disk has room again.
    for (size_t i = 0; i < results.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Result& r = results[i];
        int slot = -1;
        std::string error;
        ASSERT_EQ(signal_file_open_into_slot(r.file, &slot, -1, -1, &error), kSlotOpened) << error;
        EXPECT_FALSE(fs::exists(reserve_file_name(r.file)));
        signal_slot_close(&slot);
        SignalFileReader reader;
        ASSERT_EQ(reader.open(r.file), SfResult::kOk);
        std::vector<sftest::Rec> recs;
        ASSERT_EQ(sftest::read_data_records(reader, recs), SfResult::kOk);
        if (cases[i].before_first_record) {
            EXPECT_TRUE(r.on_disk.empty());
        } else {
            EXPECT_FALSE(r.on_disk.empty());
        }
        // Everything on the disk before it filled, unchanged and in place,
        // then what went to the reserve file, ended channel by channel.
        ASSERT_GT(recs.size(), r.on_disk.size());
        for (size_t k = 0; k < r.on_disk.size(); ++k) {
            ASSERT_EQ(recs[k].h.type, r.on_disk[k].h.type) << k;
            ASSERT_EQ(recs[k].h.channel, r.on_disk[k].h.channel) << k;
            ASSERT_EQ(recs[k].h.time, r.on_disk[k].h.time) << k;
            ASSERT_EQ(recs[k].payload, r.on_disk[k].payload) << k;
        }
        EXPECT_EQ(recs.back().h.type, kEntryEnd);
    }
}

// A trigger's recording window with a pre-trigger time: the disk fills
// while the recording runs. A permanent recording writes its scans as they
// come (the file grows long before the pre-trigger time has passed); a
// trigger-controlled one holds back the pre-trigger time, and what it held
// when the disk filled reaches the file through the reserve. The S5 scans
// in the file run without a gap to the end of the recording.
TEST_F(RecordingRoad, FullDiskUnderATriggerWindowKeepsWhatTheWindowHeld) {
    struct Case {
        const char* what;
        int kind;
        SdrvTimestamp pre_time;  // 0.1 ms
    };
    const Case cases[] = {
        {"permanent, a window of a trigger that never fires", kRecordingPermanent, 600000},
        {"trigger-controlled, a window open from the first scans", kRecordingTriggered, 15000},
    };
    ASSERT_EQ(acq_system_start(), kAcqStartOk);
    SoftDriverSlot* s5 = load_copy(kS5TypeId);
    ASSERT_NE(s5, nullptr);
    add_signals({{s5, {"MB 3", "MW 10"}}});
    const int channel = channel_of(s5);
    StatusCloses closes;
    closes.install();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Trigger 0 opens its window as soon as the flag byte leaves zero; in
        // the permanent case it waits for a value the byte never takes.
        AddressRecord* flag = record(s5, "MB 3");
        ASSERT_NE(flag, nullptr);
        const bool fires = c.kind == kRecordingTriggered;
        flag->cells[0][0] = TriggerCell{fires ? kTriggerOpAbove : kTriggerOpEqual, {}, fires ? 0 : 1000, 0, 0, {}};
        ProjectConfigRecord& live = *g_project_config->live();
        live.trigger_count = 1;
        TriggerConfig& trigger = live.triggers[0];
        std::strcpy(trigger.name, "Flag");
        trigger.enabled = 1;
        trigger.actions.action_flags = kTriggerActWindow;
        trigger.actions.pre_trigger_time = c.pre_time;
        trigger.actions.post_trigger_time = 6000000;
        trigger_build_trees(0);

        choose_signal_file();
        const std::string file = g_signal_file_path;
        FillingDisk disk;
        disk.file = file;
        g_signal_writer->hooks().write_fault = [&disk](const std::string& p, int64_t off, size_t size) {
            return disk.allow(p, off, size);
        };
        {
            std::lock_guard lk(messages_mutex_);
            messages_.clear();
        }
        ASSERT_EQ(start_acquisition(c.kind), 1) << ::testing::PrintToString(messages_);
        const int started = closes.now();
        ASSERT_TRUE(wait_until([&] { return size_of(file) > kSignalFileDataStart; }))
            << "nothing reached the file while the recording ran";
        disk.fill_at(size_of(file) + 7);
        ASSERT_TRUE(closes.wait_for(started + 1)) << "the recording did not stop after the disk filled";
        signal_store_messages_wait();
        g_signal_writer->hooks().write_fault = nullptr;
        ASSERT_TRUE(disk.fired);
        EXPECT_FALSE(fs::exists(reserve_file_name(file)));

        SignalFileReader reader;
        ASSERT_EQ(reader.open(file), SfResult::kOk);
        std::vector<sftest::Rec> recs;
        ASSERT_EQ(sftest::read_data_records(reader, recs), SfResult::kOk);
        const std::vector<sftest::Rec> on_disk = complete_records(disk.before);
        ASSERT_GT(recs.size(), on_disk.size());
        expect_s5_scans_in_a_row(recs, channel, {"MB 3", "MW 10"});
        // The record the full disk refused was the oldest the cache held;
        // what came after it, up to a pre-trigger time later, was held too.
        const SdrvTimestamp refused = recs[on_disk.size()].h.time;
        SdrvTimestamp last = 0;
        for (const auto& r : recs) {
            if (r.h.channel == channel && r.h.type == kEntryData) last = std::max(last, r.h.time);
        }
        if (c.kind == kRecordingTriggered) {
            EXPECT_GE(last, refused + c.pre_time);
        }
        EXPECT_EQ(recs.back().h.type, kEntryEnd);
        std::lock_guard lk(messages_mutex_);
        ASSERT_EQ(messages_.size(), 1u) << ::testing::PrintToString(messages_);
        EXPECT_EQ(messages_[0], kTextNoMemory);
    }
}

// A signal file whose path is 400 characters long records, closes with its
// reserve file merged, and opens again.
TEST_F(RecordingRoad, FourHundredCharacterPathRecordsClosesAndReopens) {
    ASSERT_EQ(acq_system_start(), kAcqStartOk);
    SoftDriverSlot* s5 = load_copy(kS5TypeId);
    ASSERT_NE(s5, nullptr);
    add_signals({{s5, {"MB 3", "MW 10"}}});
    // The file names made for a recording are 23 characters long.
    const std::string top = (dir_ / "").string();
    const size_t rest = 400 - 23 - top.size() - 2;
    const fs::path folder = dir_ / std::string(rest / 2, 'f') / std::string(rest - rest / 2, 'g');
    fs::create_directories(folder);
    std::string name = (folder / "").string();
    ASSERT_EQ(make_unique_signal_file_name(name), 1);
    ASSERT_EQ(name.size(), 400u);
    copy_text_field(g_signal_file_path, sizeof g_signal_file_path, name);
    ASSERT_EQ(std::string(g_signal_file_path), name);

    ASSERT_EQ(start_acquisition(kRecordingPermanent), 1) << ::testing::PrintToString(messages_);
    const int channel = channel_of(s5);
    ASSERT_TRUE(wait_until([&] { return packets_seen(channel, 20); }));
    stop_acquisition(1);
    EXPECT_FALSE(fs::exists(reserve_file_name(name)));
    SignalFileReader reader;
    ASSERT_EQ(reader.open(name), SfResult::kOk);
    std::vector<sftest::Rec> recs;
    ASSERT_EQ(sftest::read_data_records(reader, recs), SfResult::kOk);
    EXPECT_GE(recs.size(), 10u);
    int slot = -1;
    std::string error;
    ASSERT_EQ(signal_file_open_into_slot(name, &slot, -1, -1, &error), kSlotOpened) << error;
    EXPECT_EQ(signal_slot_file_name(slot), name);
    signal_slot_close(&slot);
    signal_store_messages_wait();
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

}  // namespace

// A recording killed (SIGKILL) while it runs, in every recording mode: the
// next opening repairs the file, and each row's range is that of the values
// the file holds, as a recording stopped in order leaves it, and stays so in
// the file.
namespace {

// The timed recording's clock: the start delay ends on a cue (in the
// recording child: once the drivers have delivered scans with the window
// closed, so the file holds a recording whose window opened late), and so
// does its length when a second cue is given; every other wait is the real
// one on the cancel event.
class ScansOpenTheWindow final : public TimedRecordingClock {
public:
    explicit ScansOpenTheWindow(std::function<bool()> scans_seen, std::function<bool()> window_over = nullptr)
        : scans_seen_(std::move(scans_seen)), window_over_(std::move(window_over)) {}
    std::time_t now() override { return std::time(nullptr); }
    bool wait(platform::Event& cancel, uint32_t ms) override {
        std::function<bool()>& cue = delay_over_ ? window_over_ : scans_seen_;
        if (!cue) return cancel.wait(ms);
        while (!cue())
            if (cancel.wait(5)) return true;
        if (delay_over_) window_over_ = nullptr;
        delay_over_ = true;
        return false;
    }
    SdrvTimestamp stamp() override {
        SdrvTimestamp t = 0;
        g_quellix_api.get_sdrv_timestamp(&t, 0);
        stamped_ = t;
        return t;
    }
    // When the timed window opened.
    SdrvTimestamp stamped() const { return stamped_; }

private:
    std::function<bool()> scans_seen_, window_over_;
    std::atomic<SdrvTimestamp> stamped_{0};
    bool delay_over_ = false;
};

// Timed recordings of two seconds, for the life of this.
struct TwoSecondTimedRecordings {
    TimedRecordingHooks saved = timed_recording_hooks();
    TwoSecondTimedRecordings() {
        timed_recording_install();
        timed_recording_hooks().run_dialog = [](TimedRecordingDialogLogic& logic) {
            const std::time_t now = std::time(nullptr);
            const TimedDateTime start = timed_from_calendar(now + 3600), stop = timed_from_calendar(now + 3602);
            logic.ok(timed_format_date(start), timed_format_time(start), timed_format_date(stop),
                     timed_format_time(stop));
            return true;
        };
    }
    ~TwoSecondTimedRecordings() { timed_recording_hooks() = saved; }
};

class KilledRecordingRoad : public RecordingRoad, public ::testing::WithParamInterface<int> {
protected:
    // Records in a child until the file holds data; hands back its name.
    [[noreturn]] void record_in_child(int kind, int report_fd) {
        if (acq_system_start() != kAcqStartOk) ::_exit(2);
        SoftDriverSlot* s5 = load_copy(kS5TypeId);
        if (!s5) ::_exit(3);
        add_signals({{s5, {"MW 10", "MB 3", "EB 0"}}});
        if (kind == kRecordingTriggered) {
            // A window around the first scan whose flag byte leaves zero.
            ProjectConfigRecord& live = *g_project_config->live();
            record(s5, "MB 3")->cells[0][0] = TriggerCell{kTriggerOpAbove, {}, 0, 0, 0, {}};
            live.trigger_count = 1;
            std::strcpy(live.triggers[0].name, "Flag set");
            live.triggers[0].enabled = 1;
            live.triggers[0].actions.action_flags = kTriggerActWindow;
            live.triggers[0].actions.pre_trigger_time = 600000;
            live.triggers[0].actions.post_trigger_time = 600000;
        }
        // Asked for a window from an hour ahead to two hours ahead, whose
        // start the clock brings forward.
        if (kind == kRecordingTimed) {
            static ScansOpenTheWindow clock([channel = channel_of(s5)] { return packets_seen(channel, 20); });
            timed_recording_install();
            TimedRecordingHooks& timed = timed_recording_hooks();
            timed.clock = &clock;
            timed.run_dialog = [](TimedRecordingDialogLogic& logic) {
                const TimedDateTime start = timed_from_calendar(std::time(nullptr) + 3600);
                const TimedDateTime stop = timed_from_calendar(std::time(nullptr) + 7200);
                logic.ok(timed_format_date(start), timed_format_time(start), timed_format_date(stop),
                         timed_format_time(stop));
                return true;
            };
        }
        choose_signal_file();
        const std::string name = g_signal_file_path;
        if (start_acquisition(kind) != 1) ::_exit(4);
        const bool written = wait_until([&] {
            std::error_code ec;
            return fs::file_size(name, ec) > 1000 && !ec;
        }, 90);
        if (!written) ::_exit(5);
        const std::string line = name + "\n";
        if (::write(report_fd, line.data(), line.size()) != ssize_t(line.size())) ::_exit(6);
        for (;;) ::pause();
    }
};

TEST_P(KilledRecordingRoad, RepairedFileShowsTheRangesOfItsValues) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        record_in_child(GetParam(), fds[1]);
    }
    ::close(fds[1]);
    std::string name;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') name += c;
    ::close(fds[0]);
    // Not kill(): the drivers' engine linked in here exports a function of that name.
    ASSERT_EQ(::sigqueue(child, SIGKILL, sigval{}), 0);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_FALSE(name.empty()) << "the recording child ended with " << WEXITSTATUS(status);
    ASSERT_TRUE(fs::exists(reserve_file_name(name)));

    ASSERT_EQ(acq_system_start(), kAcqStartOk);
    for (int opening = 0; opening < 2; ++opening) {
        SCOPED_TRACE(opening == 0 ? "repaired" : "opened again");
        int slot = -1;
        std::string error;
        ASSERT_EQ(signal_file_open_into_slot(name, &slot, -1, -1, &error), kSlotOpened) << error;
        EXPECT_FALSE(fs::exists(reserve_file_name(name)));
        std::vector<AddressRecord*> values;
        g_project_config->live()->for_each_used([&](int, AddressRecord& r) {
            if (!(r.type & kAddrTypeBit)) values.push_back(&r);
        });
        ASSERT_EQ(values.size(), 3u);
        acq_replay_catch_up();
        std::vector<std::pair<uint32_t, uint32_t>> ranges;
        for (AddressRecord* r : values) ranges.push_back({r->running_minimum, r->running_maximum});
        // The values the file holds, walked record by record.
        std::vector<std::pair<uint32_t, uint32_t>> seen(values.size(), {UINT32_MAX, 0});
        int64_t t = 0, next = 0;
        while (signal_slot_seek_time(slot, t, &next) == 1) {
            g_quellix_api.sb_wait_until_empty();
            for (size_t k = 0; k < values.size(); ++k) {
                address_update_scaled_value(values[k]);
                if (!values[k]->new_value) continue;
                seen[k].first = std::min(seen[k].first, values[k]->current_raw);
                seen[k].second = std::max(seen[k].second, values[k]->current_raw);
            }
            if (next == INT64_MAX) break;
            t = next;
        }
        for (size_t k = 0; k < values.size(); ++k) {
            SCOPED_TRACE(values[k]->address);
            EXPECT_LE(seen[k].first, seen[k].second) << "no value";
            EXPECT_EQ(ranges[k], seen[k]);
        }
        signal_slot_close(&slot);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryRecordingMode, KilledRecordingRoad,
                         ::testing::Values(int(kRecordingPermanent), int(kRecordingTriggered), int(kRecordingTimed)),
                         [](const auto& info) {
                             return info.param == kRecordingPermanent   ? "Permanent"
                                    : info.param == kRecordingTriggered ? "Triggered"
                                                                        : "Timed";
                         });

// A timed recording with a trigger whose window (a minute of history) ends
// inside the timed window, a second before the stop: that window passes its
// end only after the timed window has closed. The channel still ends once,
// at the end of the recording, and nothing before it.
TEST_F(RecordingRoad, TimedRecordingWithAnEarlierTriggerWindowEndsItsChannelOnceAtTheStop) {
    SoftDriverSlot* s5 = start_with_one_s5();
    ASSERT_NE(s5, nullptr);
    const int channel = channel_of(s5);
    ProjectConfigRecord& live = *g_project_config->live();
    TriggerConfig& trigger =
        window_trigger(s5, TriggerCell{kTriggerOpAbove, {}, 0, 0, 0, {}}, "Flag set", 600000, 10000);  // 60 s, 1 s
    trigger.actions.triggers_disarm = {0};  // fires once
    trigger_build_trees(0);                 // as a committed edit does while idle
    const int trigger_window = live.runtime_triggers[0].settings.recording_window;
    ASSERT_GE(trigger_window, 0);

    // The timed window (two seconds) opens once the trigger has fired and
    // the recording stops once data have passed its end.
    ScansOpenTheWindow clock([=] { return recording_window_is_open(trigger_window) == 1; }, [] {
        const int main = recording_main_window_get();
        return main >= 0 && recording_window_is_open(main) == 0;
    });
    TwoSecondTimedRecordings timed;
    const std::string name = record_timed(clock);
    ASSERT_FALSE(name.empty());

    SignalFileReader reader;
    ASSERT_EQ(reader.open(name), SfResult::kOk) << name;
    std::vector<sftest::Rec> recs;
    ASSERT_EQ(sftest::read_data_records(reader, recs), SfResult::kOk);
    std::vector<sftest::Rec> mine;
    for (const auto& r : recs)
        if (r.h.channel == channel) mine.push_back(r);
    const auto event = std::find_if(mine.begin(), mine.end(),
                                    [](const sftest::Rec& r) { return r.h.type == kEntryTriggerEvent; });
    ASSERT_NE(event, mine.end());
    const SdrvTimestamp trigger_end = event->h.time + trigger.actions.post_trigger_time;
    SdrvTimestamp last_data = INT64_MIN;
    std::vector<SdrvTimestamp> ends;
    for (const auto& r : mine) {
        if (r.h.type == kEntryData) last_data = r.h.time;
        if (r.h.type == kEntryEnd) ends.push_back(r.h.time);
    }
    EXPECT_GT(last_data, trigger_end) << "the timed window went on after the trigger window";
    ASSERT_EQ(ends.size(), 1u) << ::testing::PrintToString(ends) << " trigger window end " << trigger_end;
    EXPECT_EQ(mine.back().h.type, kEntryEnd);
    EXPECT_GE(ends[0], last_data);
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// Two timed recordings with a trigger window, one after the other in one
// run and without a settings change between: the second records its
// trigger window as the first does, with the history before the trigger.
TEST_F(RecordingRoad, EveryTimedRecordingOfARunRecordsItsTriggerWindow) {
    SoftDriverSlot* s5 = start_with_one_s5();
    ASSERT_NE(s5, nullptr);
    const int channel = channel_of(s5);
    // A byte is always below 256: the trigger fires once the condition has
    // held for its on-delay, well after the recording's first scans.
    TriggerConfig& trigger =
        window_trigger(s5, TriggerCell{kTriggerOpBelow, {}, 256, 0, 0, {}}, "Held", 600000, 10000);  // 60 s, 1 s
    trigger.on_delay = 3000;  // 0.3 s
    trigger_build_trees(0);   // as a committed edit does while idle
    TwoSecondTimedRecordings timed;
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("recording " + std::to_string(run));
        trigger_take_fired();
        // The timed window (two seconds) opens once the trigger has fired,
        // or after many scans when it does not fire.
        std::atomic<bool> fired{false};
        ScansOpenTheWindow clock(
            [&] {
                if (!trigger_take_fired().empty()) fired = true;
                return fired || packets_seen(channel, 200);
            },
            [] {
                const int main = recording_main_window_get();
                return main >= 0 && recording_window_is_open(main) == 0;
            });
        const std::string name = record_timed(clock);
        ASSERT_FALSE(name.empty());
        EXPECT_TRUE(fired) << "the trigger did not fire";

        SignalFileReader reader;
        ASSERT_EQ(reader.open(name), SfResult::kOk) << name;
        std::vector<sftest::Rec> recs;
        ASSERT_EQ(sftest::read_data_records(reader, recs), SfResult::kOk);
        const auto event = std::find_if(recs.begin(), recs.end(),
                                        [](const sftest::Rec& r) { return r.h.type == kEntryTriggerEvent; });
        ASSERT_NE(event, recs.end()) << "no trigger event";
        const auto history = std::count_if(recs.begin(), recs.end(), [&](const sftest::Rec& r) {
            return r.h.channel == channel && r.h.type == kEntryData && r.h.time < event->h.time;
        });
        EXPECT_GT(history, 0) << "no scan before the trigger: the trigger window is missing";
        EXPECT_LT(event->h.time, clock.stamped()) << "the trigger fired after the timed window opened";
        EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [&](const sftest::Rec& r) {
                      return r.h.channel == channel && r.h.type == kEntryEnd;
                  }),
                  1);
    }
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

// The records of `path` of the given types inside start < time <= end, as
// "time/channel/type", sorted.
std::vector<std::string> records_between(const std::string& path, int64_t start, int64_t end,
                                         const std::set<int>& types) {
    SignalFileReader reader;
    EXPECT_EQ(reader.open(path), SfResult::kOk) << path;
    std::vector<sftest::Rec> recs;
    EXPECT_EQ(sftest::read_data_records(reader, recs), SfResult::kOk) << path;
    std::vector<std::string> out;
    for (const auto& r : recs)
        if (r.h.time > start && r.h.time <= end && types.count(r.h.type))
            out.push_back(std::to_string(r.h.time) + "/" + std::to_string(r.h.channel) + "/" +
                          std::to_string(r.h.type));
    std::sort(out.begin(), out.end());
    return out;
}

// A trigger-controlled recording whose trigger fires again and again on a
// random byte, each time with a window of a few milliseconds, so that the
// channel ends between its windows. "Ausschnitt speichern" over a range
// from one window into the next keeps that break where the recording has
// it, with the range's data, window starts, sample clocks and events.
TEST_F(RecordingRoad, SectionCopyOverTheGapBetweenTwoTriggerWindowsKeepsTheBreak) {
    SoftDriverSlot* s5 = start_with_one_s5();
    ASSERT_NE(s5, nullptr);
    const int channel = channel_of(s5);
    window_trigger(s5, TriggerCell{kTriggerOpAbove, {}, 127, 0, 0, {}}, "Byte high", 20, 20);  // 2 ms each
    choose_signal_file();
    const std::string name = g_signal_file_path;
    ASSERT_EQ(start_acquisition(kRecordingTriggered), 1) << ::testing::PrintToString(messages_);
    int fired = 0;
    ASSERT_TRUE(wait_until([&] {
        fired += int(trigger_take_fired().size());
        return fired >= 4;
    }, 60)) << "the trigger fired " << fired << " times";
    stop_acquisition(1);

    // A break: the channel's end, and a window start after it.
    SignalFileReader reader;
    ASSERT_EQ(reader.open(name), SfResult::kOk) << name;
    std::vector<sftest::Rec> recs;
    ASSERT_EQ(sftest::read_data_records(reader, recs), SfResult::kOk);
    reader.close();
    std::vector<sftest::Rec> mine;
    for (const auto& r : recs)
        if (r.h.channel == channel) mine.push_back(r);
    size_t end_of_channel = 0;
    while (end_of_channel < mine.size() &&
           !(mine[end_of_channel].h.type == kEntryEnd && end_of_channel > 0 &&
             std::any_of(mine.begin() + long(end_of_channel), mine.end(),
                         [](const sftest::Rec& r) { return r.h.type == kEntryFullState; })))
        ++end_of_channel;
    ASSERT_LT(end_of_channel, mine.size()) << "no break between two windows";
    // From the last scan before the break to the end of the next window.
    const int64_t start = mine[end_of_channel - 1].h.time - 1;
    auto next_end = std::find_if(mine.begin() + long(end_of_channel) + 1, mine.end(),
                                 [](const sftest::Rec& r) { return r.h.type == kEntryEnd; });
    ASSERT_NE(next_end, mine.end());
    const int64_t end = next_end->h.time;
    ASSERT_LT(mine[end_of_channel].h.time, end);

    int slot = -1;
    std::string error;
    ASSERT_EQ(signal_file_open_into_slot(name, &slot, -1, -1, &error), kSlotOpened) << error;
    const std::string section = (dir_ / "section.sps").string();
    ASSERT_EQ(save_marked_section(section, slot, start, end), 0);
    signal_slot_close(&slot);

    const std::set<int> kept = {kEntryData, kEntryFullState, kEntryTriggerEvent, kEntryTimeMark, kEntryEnd};
    const auto source = records_between(name, start, end, kept);
    EXPECT_EQ(records_between(section, start, end, kept), source)
        << "range " << start << " to " << end << ", break at " << mine[end_of_channel].h.time;
    EXPECT_TRUE(messages_.empty()) << messages_.front();
}

}  // namespace
