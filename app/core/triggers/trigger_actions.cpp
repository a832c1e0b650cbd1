#include "core/triggers/trigger_actions.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/recording/recording_cache.h"
#include "core/recording/recording_window.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/triggers/trigger_engine.h"
#include "platform/dynlib.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace korvex::core {

namespace {

// Exports of the notification libraries; results are ignored.
using SendSmtpMailFn = int (*)(const char* server, const char* sender, const char* recipients, const char* subject,
                               const char* text, const char* attachment, const char* login, const char* password);
using SendMapiMailFn = int (*)(const char* recipients, const char* subject, const char* text, const char* attachment);
using SendSmsFn = int (*)(const void* block, const char* number, const char* message);
using SpeakFn = int (*)(const void* block, const char* text, int32_t* speaking);
using PlayWavFn = int (*)(const char* path);

// Text fields of the settings blocks: offset and room.
struct TextField {
    size_t offset;
    size_t size;
};
constexpr TextField kEmailServer{4, 200};
constexpr TextField kEmailSender{204, 200};
constexpr TextField kEmailLogin{404, 200};
constexpr TextField kEmailPassword{604, 200};
constexpr TextField kEmailRecipients{TriggerActions::kEmailRecipientsOffset, 500};
constexpr TextField kEmailSubject{TriggerActions::kEmailSubjectOffset, 1000};
constexpr TextField kSmsNumber{TriggerActions::kSmsTextOffset, 50};
constexpr TextField kSmsMessage{TriggerActions::kSmsMessageOffset, 200};
constexpr TextField kSpeechWavePath{TriggerActions::kSpeechWavePathOffset, 260};
static_assert(kEmailSubject.offset + kEmailSubject.size == std::tuple_size_v<decltype(TriggerActions::email_settings)>);
static_assert(kSmsMessage.offset + kSmsMessage.size == TriggerActions::kSmsBlockSize);
static_assert(kSpeechWavePath.offset + kSpeechWavePath.size ==
              std::tuple_size_v<decltype(TriggerActions::speech_settings)>);

// A field up to its first NUL, never beyond its room: the blocks come from
// stored files and from the libraries' own configuration calls.
template <size_t N>
std::string text_field(const std::array<uint8_t, N>& block, TextField f) {
    const char* p = reinterpret_cast<const char*>(block.data() + f.offset);
    return std::string(p, strnlen(p, f.size));
}

int32_t read_i32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}
void write_i32(uint8_t* p, int32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

// Guarded by g_trigger_lock.
TriggerActionsHooks g_hooks;

// The speech library clears it through its address when it has finished.
alignas(4) int32_t g_speaking = 0;
std::atomic_ref<int32_t> speaking_flag() { return std::atomic_ref<int32_t>(g_speaking); }

// Notification threads: joinable, reaped as they end, all joined by
// trigger_notifications_wait, so none outlives the program's shutdown.
struct NotificationThreads {
    std::mutex mutex;
    std::condition_variable cancel_cv;
    bool cancel = false;
    struct Running {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Running> running;

    void join_all(bool cancel_waits) {
        std::vector<Running> joining;
        {
            std::lock_guard lock(mutex);
            if (cancel_waits) cancel = true;
            joining.swap(running);
        }
        cancel_cv.notify_all();
        // An outside library that hangs must not keep the program from
        // ending: a thread still running after the bound is let go (it
        // works on its own copy of the settings only).
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(kNotificationJoinSeconds);
        for (Running& r : joining) {
            while (!r.done->load(std::memory_order_acquire) && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (r.done->load(std::memory_order_acquire)) {
                r.thread.join();
            } else {
                std::fprintf(stderr, "notification thread did not end within %d s; left running\n",
                             kNotificationJoinSeconds);
                r.thread.detach();
            }
        }
        std::lock_guard lock(mutex);
        cancel = false;
    }
    // A program that ends without waiting must not leave threads running.
    ~NotificationThreads() { join_all(true); }
};

NotificationThreads& threads() {
    static NotificationThreads t;
    return t;
}

// Sleeps up to ms; false when the waits were cancelled.
bool pause_unless_cancelled(int ms) {
    NotificationThreads& t = threads();
    std::unique_lock lock(t.mutex);
    return !t.cancel_cv.wait_for(lock, std::chrono::milliseconds(ms), [&t] { return t.cancel; });
}

void reap_finished(std::vector<NotificationThreads::Running>& running) {
    for (auto it = running.begin(); it != running.end();) {
        if (it->done->load(std::memory_order_acquire)) {
            it->thread.join();
            it = running.erase(it);
        } else {
            ++it;
        }
    }
}

void start_notification(int (*routine)(const TriggerNotification&), TriggerNotification job) {
    NotificationThreads& t = threads();
    std::lock_guard lock(t.mutex);
    reap_finished(t.running);
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
        std::thread thread([routine, job = std::move(job), done] {
            routine(job);
            done->store(true, std::memory_order_release);
        });
        t.running.push_back({std::move(thread), std::move(done)});
    } catch (const std::system_error& e) {
        // The consumer thread must go on; a lost notification is only reported.
        std::fprintf(stderr, "trigger notification not started: %s\n", e.what());
    }
}

SdrvTimestamp now_time() { return g_hooks.current_time ? g_hooks.current_time() : get_current_sample_time(); }

int now_channel() {
    const int channel = g_hooks.current_channel ? g_hooks.current_channel() : get_current_channel();
    // An event outside any channel's sample belongs to the file as a whole.
    return channel >= 0 && channel < kMaxChannels ? channel : kFileLevelChannel;
}

std::string library_dir() { return g_hooks.library_dir.empty() ? platform::program_dir() : g_hooks.library_dir; }

std::string current_signal_file() {
    if (g_hooks.signal_file_path) return g_hooks.signal_file_path();
    return std::string(g_signal_file_path, strnlen(g_signal_file_path, sizeof g_signal_file_path));
}

bool window_is_open(int w) { return g_hooks.window_is_open ? g_hooks.window_is_open(w) : recording_window_is_open(w); }
void open_window(int w, SdrvTimestamp time, SdrvTimestamp duration) {
    if (g_hooks.open_window) g_hooks.open_window(w, time, duration);
    else recording_open_window(w, time, duration);
}
void shift_windows(SdrvTimestamp extra, int keep) {
    if (g_hooks.shift_windows) g_hooks.shift_windows(extra, keep);
    else recording_shift_windows(extra, keep);
}

void set_address_set_active(int set, bool on) {
    if (g_hooks.set_address_set_active) g_hooks.set_address_set_active(set, on);
    else if (g_project_config) g_project_config->SetAddressSetActive(set, on);
}

void request_address_lists() {
    if (g_hooks.request_address_lists) g_hooks.request_address_lists();
    else acq_request_address_lists();
}

void fire_windows(const TriggerActions& s, SdrvTimestamp now) {
    const int16_t flags = s.action_flags;
    const int w = s.recording_window;
    // Only a trigger that was given a window at build time owns one; the
    // stored field of any other may name another trigger's window.
    if (!(flags & kTriggerActWindow) || w < 0 || w >= kMaxRecordingWindows) return;
    if ((flags & kTriggerActStartRecording) && !window_is_open(w)) {
        open_window(w, now, kWindowOpenEnded);
    } else if (flags & kTriggerActStartAndKeep) {
        open_window(w, now, kWindowOpenEnded);
        shift_windows(s.post_trigger_time, w);
    } else if (!(flags & kTriggerActStartRecording)) {
        open_window(w, now, s.post_trigger_time);
    }
}

void start_notifications(const TriggerActions& s) {
    const int16_t flags = s.action_flags;
    auto job = [&](bool attach) {
        TriggerNotification n;
        n.settings = s;
        n.library_dir = library_dir();
        if (attach && s.attach_signal_file) n.attachment = current_signal_file();
        n.attachment_pending = g_hooks.attachment_pending;
        return n;
    };
    if (flags & kTriggerActSms) start_notification(&trigger_sms_thread, job(false));
    if (flags & kTriggerActSpeech) start_notification(&trigger_speech_thread, job(false));
    if (flags & kTriggerActEmail) start_notification(&trigger_email_thread, job(true));
}

// A complete signal file has its directory and trailer written, which the
// writer does last, when it closes the file.
bool signal_file_complete(const std::string& path) {
    platform::File f;
    if (!f.open(path, platform::File::kRead)) return false;
    SignalFileDirectory dir;
    return read_directory_at_end(f, dir) == SfResult::kOk;
}

std::string library_path(const TriggerNotification& job, const char* base) {
    return job.library_dir + base + platform::kLibrarySuffix;
}

}  // namespace

void trigger_actions_set_hooks(TriggerActionsHooks hooks) {
    std::lock_guard lock(g_trigger_lock);
    g_hooks = std::move(hooks);
}

void trigger_actions_install() { trigger_engine_set_fire_hook(&trigger_fire); }

void trigger_fire(ConditionNode* node) {
    if (!node || node->id < 0 || node->id >= kMaxRuntimeTriggers) return;
    const int t = node->id;
    std::lock_guard lock(g_trigger_lock);  // held by the pass already; re-entrant
    ProjectConfigRecord* rec = trigger_engine_record();
    if (!rec) return;
    const TriggerActions& s = rec->runtime_triggers[t].settings;
    const SdrvTimestamp now = now_time();

    trigger_record_event(t);
    trigger_mark_fired(t, now);

    const bool sets_switched = !s.sets_on.empty() || !s.sets_off.empty();
    for (int32_t set : s.sets_on) set_address_set_active(set, true);
    for (int32_t set : s.sets_off) set_address_set_active(set, false);

    for (int32_t other : s.triggers_arm) trigger_arm(other);
    for (int32_t other : s.triggers_disarm) trigger_disarm(other);

    fire_windows(s, now);
    start_notifications(s);

    if (s.action_flags & kTriggerActEndRecording) shift_windows(0, -1);
    if (sets_switched) request_address_lists();
}

void trigger_record_event(int index) {
    if (index < 0 || index >= kMaxRuntimeTriggers) return;
    std::lock_guard lock(g_trigger_lock);
    const SdrvTimestamp now = now_time();
    if (trigger_fired_at(index, now)) return;
    const int channel = now_channel();
    if (g_hooks.add_event) {
        g_hooks.add_event(channel, now, index);
        return;
    }
    uint8_t payload[4];
    write_i32(payload, index);
    cache_add_entry(kEntryTriggerEvent, channel, now, sizeof payload, payload);
}

int trigger_email_thread(const TriggerNotification& job) {
    platform::DynLib lib;
    if (!lib.open(library_path(job, kEmailLibrary))) return 1;
    auto mapi = reinterpret_cast<SendMapiMailFn>(lib.symbol("SendMAPIMail"));
    auto smtp = reinterpret_cast<SendSmtpMailFn>(lib.symbol("SendSMTPMail"));

    std::string attachment = job.attachment;
    if (!attachment.empty() && !platform::file_exists(attachment)) attachment.clear();
    while (!attachment.empty() && !signal_file_complete(attachment)) {
        if (job.attachment_pending) job.attachment_pending(attachment);
        // A file that went away or a shutdown ends the wait; the message
        // still goes out, without the attachment.
        if (!platform::file_exists(attachment)) {
            attachment.clear();
        } else if (!pause_unless_cancelled(kAttachmentPollMs)) {
            // The stop that cancels the wait has usually just completed it.
            if (!signal_file_complete(attachment)) attachment.clear();
            break;
        }
    }

    const auto& block = job.settings.email_settings;
    const std::string recipients = text_field(block, kEmailRecipients);
    const std::string subject = text_field(block, kEmailSubject);
    const std::string& text = job.settings.email_text;
    if (read_i32(block.data()) != 0 && smtp) {
        smtp(text_field(block, kEmailServer).c_str(), text_field(block, kEmailSender).c_str(), recipients.c_str(),
             subject.c_str(), text.c_str(), attachment.c_str(), text_field(block, kEmailLogin).c_str(),
             text_field(block, kEmailPassword).c_str());
    } else if (mapi) {
        mapi(recipients.c_str(), subject.c_str(), text.c_str(), attachment.c_str());
    }
    return 1;
}

int trigger_sms_thread(const TriggerNotification& job) {
    platform::DynLib lib;
    if (!lib.open(library_path(job, kSmsLibrary))) return 1;
    if (auto send = reinterpret_cast<SendSmsFn>(lib.symbol("SendSms"))) {
        auto block = job.settings.sms_settings;
        // The library may read its fields in the block as well: end them.
        block[kSmsNumber.offset + kSmsNumber.size - 1] = 0;
        block[kSmsMessage.offset + kSmsMessage.size - 1] = 0;
        send(block.data(), text_field(block, kSmsNumber).c_str(), text_field(block, kSmsMessage).c_str());
    }
    // Leaves the library loaded while it may still be sending.
    pause_unless_cancelled(kSmsSettleMs);
    return 1;
}

int trigger_speech_thread(const TriggerNotification& job) {
    platform::DynLib lib;
    if (!lib.open(library_path(job, kSpeechLibrary))) return 1;
    const auto& settings = job.settings.speech_settings;
    if (read_i32(settings.data() + TriggerActions::kSpeechWaveFlagOffset) != 0) {
        if (auto play = reinterpret_cast<PlayWavFn>(lib.symbol("PlayWav")))
            play(text_field(settings, kSpeechWavePath).c_str());
        return 1;
    }
    auto speak = reinterpret_cast<SpeakFn>(lib.symbol("Speak"));
    if (!speak) return 1;
    int32_t idle = 0;
    // One text at a time: a text that comes while another is spoken is dropped.
    if (!speaking_flag().compare_exchange_strong(idle, 1)) return 1;
    // The block as the library takes it: the settings, then the text's
    // length and a pointer slot that stays 0 (the text is passed on its own).
    std::array<uint8_t, TriggerActions::kSpeechBlockSize> block{};
    std::copy(settings.begin(), settings.end(), block.begin());
    block[kSpeechWavePath.offset + kSpeechWavePath.size - 1] = 0;
    write_i32(block.data() + settings.size(), static_cast<int32_t>(job.settings.speech_text.size()));
    speak(block.data(), job.settings.speech_text.c_str(), &g_speaking);
    return 1;
}

int trigger_speaking() { return speaking_flag().load(); }

int trigger_notifications_running() {
    NotificationThreads& t = threads();
    std::lock_guard lock(t.mutex);
    reap_finished(t.running);
    return static_cast<int>(t.running.size());
}

void trigger_notifications_wait(bool cancel) { threads().join_all(cancel); }

void TriggerActionsLink::record_event(int index) { trigger_record_event(index); }

}  // namespace korvex::core
