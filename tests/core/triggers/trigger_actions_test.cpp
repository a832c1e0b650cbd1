#include "core/triggers/trigger_actions.h"

#include <gtest/gtest.h>

#include "../../outside/spool_entries.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "binding/quellix_api.h"
#include "core/config/project_config.h"
#include "core/recording/recording_cache.h"
#include "core/recording/recording_cache_state.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/signal_file_format.h"
#include "core/triggers/trigger_engine.h"
#include "signal_file_test_util.h"
#include "driver_stand_in.h"

using namespace korvex::core;
namespace fs = std::filesystem;

namespace {

using korvex::core::test::kDriver;
constexpr uint16_t kActionTypeWord = 0x108;
constexpr SdrvTimestamp kEndless = INT64_MAX;

using spool::Entry;
using spool::read_spool;

void put_text(uint8_t* block, size_t offset, const char* text) { std::memcpy(block + offset, text, std::strlen(text) + 1); }
void put_i32(uint8_t* block, size_t offset, int32_t v) { std::memcpy(block + offset, &v, 4); }

struct WindowCall {
    char what;  // 'o' open, 's' shift
    int window;
    SdrvTimestamp a, b;
    bool operator==(const WindowCall&) const = default;
};
std::ostream& operator<<(std::ostream& os, const WindowCall& c) {
    return os << c.what << "(" << c.window << ", " << c.a << ", " << c.b << ")";
}

struct Event {
    int channel;
    SdrvTimestamp time;
    int32_t trigger;
    bool operator==(const Event&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Event& e) {
    return os << "event(ch " << e.channel << ", t " << e.time << ", trigger " << e.trigger << ")";
}

// A live configuration store whose triggers watch word signals (each fires
// when its signal goes above 10), the engine stepping them on a fake clock
// with the fire actions installed, and the actions' neighbours recorded:
// cache events, window calls and address-list requests. The notification
// libraries are the stand-ins of the build tree, spooling into a folder of
// the test's own.
class TriggerActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved_config = g_project_config;
        g_project_config = &store;
        rec = store.live();
        dir = sftest::scratch_dir("trigger_actions");
        spool = dir + "/spool";
        setenv("KORVEX_NOTIFY_SPOOL", spool.c_str(), 1);
        trigger_engine_set_record(rec);
        TriggerEngineHooks eh;
        eh.current_sample_time = [this] { return now; };
        eh.schedule_wakeup = [](int, int64_t) {};
        eh.drop_recording_windows = [this] { next_window = 2; };
        eh.add_recording_window = [this](int64_t, int) { return next_window++; };
        trigger_engine_set_hooks(std::move(eh));
        trigger_actions_install();
        trigger_engine_init();

        TriggerActionsHooks h;
        h.current_time = [this] { return now; };
        h.current_channel = [this] { return channel; };
        h.add_event = [this](int ch, SdrvTimestamp t, int32_t trigger) { events.push_back({ch, t, trigger}); };
        h.window_is_open = [this](int w) { return open_windows.count(w) ? 1 : 0; };
        h.open_window = [this](int w, SdrvTimestamp t, SdrvTimestamp d) {
            window_calls.push_back({'o', w, t, d});
            open_windows.insert(w);
        };
        h.shift_windows = [this](SdrvTimestamp extra, int keep) { window_calls.push_back({'s', keep, extra, 0}); };
        h.request_address_lists = [this] { ++address_list_requests; };
        h.signal_file_path = [this] { return signal_file; };
        h.library_dir = KORVEX_BIN_DIR;
        h.attachment_pending = [this](const std::string&) {
            if (!attachment_seen_pending.exchange(true)) pending_promise.set_value();
        };
        trigger_actions_set_hooks(std::move(h));
    }

    void TearDown() override {
        trigger_notifications_wait();
        trigger_engine_free();
        trigger_engine_set_hooks({});
        trigger_actions_set_hooks({});
        trigger_engine_set_record(nullptr);
        g_project_config = saved_config;
        unsetenv("KORVEX_NOTIFY_SPOOL");
    }

    // Trigger t watches the word signal in `slot`; returns the signal.
    AddressRecord& watch(int slot, int t, bool enabled = true) {
        AddressRecord& r = rec->address_records[slot];
        if (!r.driver) {
            r.type = kActionTypeWord;
            address_record_set_new_defaults(r, 1, false);
            r.driver = kDriver;
            r.reference_count = 1;
            r.data_type = 8;
            ++rec->signal_count;
        }
        r.cells[t][0] = {'>', {}, 10, 0, 0, {}};
        rec->triggers[t].enabled = enabled ? 1 : 0;
        if (rec->trigger_count <= t) rec->trigger_count = int16_t(t + 1);
        return r;
    }
    TriggerActions& actions(int t) { return rec->triggers[t].actions; }

    void scan(SdrvTimestamp time, AddressRecord& r, uint32_t raw) {
        now = time;
        r.current_raw = raw;
        trigger_evaluate_all();
    }

    // Fires trigger 0 once, on a sample at time 100.
    void fire_trigger0() {
        AddressRecord& a = rec->address_records[0];
        trigger_build_trees(0);
        scan(90, a, 0);
        scan(100, a, 20);
    }

    std::string spool_file(const char* name) const { return spool + "/" + name; }

    CProjectConfig store;
    CProjectConfig* saved_config = nullptr;
    ProjectConfigRecord* rec = nullptr;
    std::string dir, spool, signal_file;
    SdrvTimestamp now = 0;
    int channel = 3;
    int next_window = 2;
    std::vector<Event> events;
    std::vector<WindowCall> window_calls;
    std::set<int> open_windows;
    int address_list_requests = 0;
    std::atomic<bool> attachment_seen_pending{false};
    std::promise<void> pending_promise;
};

TEST_F(TriggerActionsTest, EachFiringTriggerWritesOneEventPerSample) {
    AddressRecord& a = watch(0, 0);
    watch(0, 1);
    trigger_build_trees(0);
    scan(90, a, 0);
    scan(100, a, 20);
    EXPECT_EQ(events, (std::vector<Event>{{3, 100, 0}, {3, 100, 1}}));

    // The event of the same firing coming back as an internal packet.
    TriggerActionsLink link;
    link.record_event(1);
    EXPECT_EQ(events.size(), 2u);

    // Another sample: not yet taken from the fired table, but at another time.
    now = 101;
    channel = 5;
    link.record_event(1);
    EXPECT_EQ(events.back(), (Event{5, 101, 1}));

    const std::vector<TriggerFired> fired = trigger_take_fired();
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_EQ(fired[0].time, 100);  // the engine's clock hook survived the install
    now = 100;
    trigger_record_event(0);  // taken: the table no longer holds it
    EXPECT_EQ(events.back(), (Event{5, 100, 0}));
    EXPECT_EQ(events.size(), 4u);
}

TEST_F(TriggerActionsTest, EventOutsideAnyChannelGoesToTheFileLevelChannel) {
    channel = -1;
    now = 7;
    trigger_record_event(4);
    EXPECT_EQ(events, (std::vector<Event>{{kFileLevelChannel, 7, 4}}));
}

// Without an event hook the event goes into the recording cache as the
// signal file's trigger-event entry: type 2, int32 trigger index.
TEST_F(TriggerActionsTest, EventEntersTheRecordingCache) {
    static const int bound = runtime_bound() ? 0 : bind_quellix(&g_quellix_api, KORVEX_BIN_DIR "quellix.so");
    ASSERT_EQ(bound, 0);
    ASSERT_TRUE(cache_init(nullptr));
    TriggerActionsHooks h;
    h.current_time = [] { return SdrvTimestamp(123456789012); };
    h.current_channel = [] { return 9; };
    trigger_actions_set_hooks(std::move(h));
    trigger_record_event(0x0E);
    const RecordingCacheEntry* e = cache_detail::g_cache.tail;
    ASSERT_NE(e, cache_detail::g_cache.head);
    EXPECT_EQ(e->type, kEntryTriggerEvent);
    EXPECT_EQ(e->channel, 9);
    EXPECT_EQ(e->time, 123456789012);
    ASSERT_EQ(e->length, 4);
    const uint8_t* p = recording_cache_payload(const_cast<RecordingCacheEntry*>(e));
    EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{0x0E, 0, 0, 0}));
    cache_free();
}

struct WindowCase {
    const char* name;
    int16_t flags;
    bool already_open;
    std::vector<WindowCall> expected;  // window 2 is trigger 0's, post-trigger time 500
};

TEST_F(TriggerActionsTest, WindowFlagsOpenExtendAndEndWindows) {
    const std::vector<WindowCase> cases = {
        {"window", 0x0001, false, {{'o', 2, 100, 500}}},
        {"window, open already: extended", 0x0001, true, {{'o', 2, 100, 500}}},
        {"start recording", 0x2001, false, {{'o', 2, 100, kEndless}}},
        {"start recording, open already: untouched", 0x2001, true, {}},
        {"start and keep", 0x4001, false, {{'o', 2, 100, kEndless}, {'s', 2, 500, 0}}},
        {"start and keep, open already", 0x4001, true, {{'o', 2, 100, kEndless}, {'s', 2, 500, 0}}},
        {"both starts, open already: keep", 0x6001, true, {{'o', 2, 100, kEndless}, {'s', 2, 500, 0}}},
        {"window then end recording", 0x0003, false, {{'o', 2, 100, 500}, {'s', -1, 0, 0}}},
        {"end recording only", 0x0002, false, {{'s', -1, 0, 0}}},
        {"start recording without a window of its own", 0x2000, false, {}},
    };
    watch(0, 0);
    for (const WindowCase& c : cases) {
        SCOPED_TRACE(c.name);
        actions(0).action_flags = c.flags;
        actions(0).post_trigger_time = 500;
        actions(0).recording_window = 0;  // stale stored value: never used
        window_calls.clear();
        open_windows.clear();
        if (c.already_open) open_windows.insert(2);
        fire_trigger0();
        EXPECT_EQ(window_calls, c.expected);
        trigger_take_fired();
    }
}

TEST_F(TriggerActionsTest, SetsAreSwitchedAndTheirListsRequestedOnce) {
    watch(0, 0);
    rec->address_sets[4].flags = AddressSet::kActive;
    actions(0).sets_on = {2, 7};
    actions(0).sets_off = {4};
    ASSERT_FALSE(rec->address_sets[2].flags & AddressSet::kActive);
    fire_trigger0();
    EXPECT_TRUE(rec->address_sets[2].flags & AddressSet::kActive);
    EXPECT_TRUE(rec->address_sets[7].flags & AddressSet::kActive);
    EXPECT_FALSE(rec->address_sets[4].flags & AddressSet::kActive);
    EXPECT_EQ(address_list_requests, 1);

    // Without set lists the drivers are left alone.
    actions(0).sets_on.clear();
    actions(0).sets_off.clear();
    address_list_requests = 0;
    trigger_take_fired();
    fire_trigger0();
    EXPECT_EQ(address_list_requests, 0);
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(TriggerActionsTest, ArmedTriggerIsSteppedInTheSamePassAndDisarmedOneIsNot) {
    AddressRecord& a = watch(0, 0);
    watch(0, 1, /*enabled=*/false);
    AddressRecord& b = watch(1, 2);
    actions(0).triggers_arm = {1};
    actions(0).triggers_disarm = {2};
    trigger_build_trees(0);
    scan(90, a, 0);
    scan(100, a, 20);
    EXPECT_EQ(trigger_is_armed(1), 1);
    EXPECT_EQ(trigger_is_armed(2), 0);
    EXPECT_EQ(events, (std::vector<Event>{{3, 100, 0}, {3, 100, 1}}));
    scan(110, b, 20);  // trigger 2's condition comes true while disarmed
    EXPECT_EQ(events.size(), 2u);
}

TEST_F(TriggerActionsTest, MissingEmailLibraryStillRecordsAndSwitches) {
    const std::string empty_dir = dir + "/nolibs/";
    fs::create_directories(empty_dir);
    TriggerActionsHooks h;
    h.current_time = [this] { return now; };
    h.current_channel = [this] { return channel; };
    h.add_event = [this](int ch, SdrvTimestamp t, int32_t trigger) { events.push_back({ch, t, trigger}); };
    h.request_address_lists = [this] { ++address_list_requests; };
    h.library_dir = empty_dir;
    trigger_actions_set_hooks(std::move(h));
    watch(0, 0);
    actions(0).action_flags = kTriggerActEmail;
    actions(0).sets_on = {1};
    fire_trigger0();
    trigger_notifications_wait(false);
    EXPECT_EQ(events, (std::vector<Event>{{3, 100, 0}}));
    EXPECT_TRUE(rec->address_sets[1].flags & AddressSet::kActive);
    EXPECT_EQ(address_list_requests, 1);
    EXPECT_EQ(trigger_notifications_running(), 0);
    EXPECT_FALSE(fs::exists(spool_file("email.txt")));
}

TEST_F(TriggerActionsTest, NotificationsReachTheirLibraries) {
    watch(0, 0);
    TriggerActions& s = actions(0);
    s.action_flags = kTriggerActSms | kTriggerActSpeech | kTriggerActEmail;
    put_text(s.sms_settings.data(), TriggerActions::kSmsTextOffset, "+49 170 1234567");
    put_text(s.sms_settings.data(), TriggerActions::kSmsMessageOffset, "Pressure high");
    s.speech_text = "Pressure high on line 2";
    put_text(s.email_settings.data(), TriggerActions::kEmailRecipientsOffset, "ops@example.org;lead@example.org;");
    put_text(s.email_settings.data(), TriggerActions::kEmailSubjectOffset, "Trigger");
    s.email_text = "Line 2\nPressure high";
    s.attach_signal_file = 1;
    signal_file = dir + "/gone.sps";  // no such file: sent without it
    fire_trigger0();
    trigger_notifications_wait();  // also cuts the SMS thread's pause short

    const std::vector<Entry> sms = read_spool(spool_file("sms.txt"));
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(sms[0].at("call"), "SendSms");
    EXPECT_EQ(sms[0].at("number"), "+49 170 1234567");
    EXPECT_EQ(sms[0].at("text"), "Pressure high");

    const std::vector<Entry> speech = read_spool(spool_file("speech.txt"));
    ASSERT_EQ(speech.size(), 1u);
    EXPECT_EQ(speech[0].at("call"), "Speak");
    EXPECT_EQ(speech[0].at("text"), "Pressure high on line 2");
    EXPECT_EQ(trigger_speaking(), 0);  // cleared by the library

    const std::vector<Entry> mail = read_spool(spool_file("email.txt"));
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].at("call"), "SendMAPIMail");
    EXPECT_EQ(mail[0].at("to"), "ops@example.org;lead@example.org;");
    EXPECT_EQ(mail[0].at("subject"), "Trigger");
    EXPECT_EQ(mail[0].at("text"), "Line 2\\nPressure high");
    EXPECT_EQ(mail[0].at("attachment"), "");
}

TEST_F(TriggerActionsTest, SmtpFlagSendsThroughSmtpAndWaveFlagPlaysTheFile) {
    watch(0, 0);
    TriggerActions& s = actions(0);
    s.action_flags = kTriggerActEmail | kTriggerActSpeech;
    put_i32(s.email_settings.data(), 0, 1);
    put_text(s.email_settings.data(), 4, "smtp.example.org");
    put_text(s.email_settings.data(), 204, "korvex@example.org");
    put_text(s.email_settings.data(), 404, "korvex");
    put_text(s.email_settings.data(), 604, "secret");
    put_text(s.email_settings.data(), TriggerActions::kEmailRecipientsOffset, "ops@example.org;");
    // A subject that fills its field without an end: cut at the field's end.
    std::memset(s.email_settings.data() + TriggerActions::kEmailSubjectOffset, 'S', 1000);
    s.email_text = "text";
    put_i32(s.speech_settings.data(), TriggerActions::kSpeechWaveFlagOffset, 1);
    put_text(s.speech_settings.data(), TriggerActions::kSpeechWavePathOffset, "/usr/share/sounds/alarm.wav");
    s.speech_text = "not spoken";
    fire_trigger0();
    trigger_notifications_wait(false);

    const std::vector<Entry> mail = read_spool(spool_file("email.txt"));
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].at("call"), "SendSMTPMail");
    EXPECT_EQ(mail[0].at("server"), "smtp.example.org");
    EXPECT_EQ(mail[0].at("from"), "korvex@example.org");
    EXPECT_EQ(mail[0].at("login"), "korvex");
    EXPECT_EQ(mail[0].at("password"), "given");
    EXPECT_EQ(mail[0].at("to"), "ops@example.org;");
    EXPECT_EQ(mail[0].at("subject"), std::string(1000, 'S'));

    const std::vector<Entry> speech = read_spool(spool_file("speech.txt"));
    ASSERT_EQ(speech.size(), 1u);
    EXPECT_EQ(speech[0].at("call"), "PlayWav");
    EXPECT_EQ(speech[0].at("file"), "/usr/share/sounds/alarm.wav");
}

// A signal file as the writer leaves it: the header while it records, the
// directory with its trailer appended when it is closed.
void write_header(const std::string& path) {
    const auto header = build_file_header();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(header.data()), header.size());
}
void close_signal_file(const std::string& path) {
    uint8_t directory[kSignalFileDirectorySize];
    encode_directory(SignalFileDirectory{}, directory);
    std::ofstream(path, std::ios::binary | std::ios::app).write(reinterpret_cast<const char*>(directory),
                                                                 sizeof directory);
}

TEST_F(TriggerActionsTest, RunningRecordingIsAttachedOnlyAfterItWasClosed) {
    signal_file = dir + "/running.sps";
    write_header(signal_file);
    watch(0, 0);
    actions(0).action_flags = kTriggerActEmail;
    actions(0).attach_signal_file = 1;
    fire_trigger0();
    ASSERT_EQ(pending_promise.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_FALSE(fs::exists(spool_file("email.txt")));
    close_signal_file(signal_file);
    trigger_notifications_wait(false);

    const std::vector<Entry> mail = read_spool(spool_file("email.txt"));
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].at("attachment"), signal_file);
    EXPECT_EQ(mail[0].at("attachment_size"), std::to_string(fs::file_size(signal_file)));
}

TEST_F(TriggerActionsTest, ShutdownEndsTheWaitForAnAttachmentThatIsNeverClosed) {
    signal_file = dir + "/abandoned.sps";
    write_header(signal_file);
    watch(0, 0);
    actions(0).action_flags = kTriggerActEmail;
    actions(0).attach_signal_file = 1;
    fire_trigger0();
    ASSERT_EQ(pending_promise.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    trigger_notifications_wait(true);
    EXPECT_EQ(trigger_notifications_running(), 0);
    const std::vector<Entry> mail = read_spool(spool_file("email.txt"));
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].at("attachment"), "");  // a half-written file is not sent
}

// The notification thread works on its own copy: rebuilding the trees
// (which replaces the trigger's settings copy) while it waits changes
// nothing in what it sends.
TEST_F(TriggerActionsTest, NotificationKeepsItsSettingsAcrossARebuild) {
    signal_file = dir + "/running.sps";
    write_header(signal_file);
    watch(0, 0);
    actions(0).action_flags = kTriggerActEmail;
    actions(0).attach_signal_file = 1;
    actions(0).email_text = "first text";
    fire_trigger0();
    ASSERT_EQ(pending_promise.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    actions(0).email_text = std::string(4096, 'x');
    trigger_build_trees(0);
    close_signal_file(signal_file);
    trigger_notifications_wait(false);
    const std::vector<Entry> mail = read_spool(spool_file("email.txt"));
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].at("text"), "first text");
}

}  // namespace
