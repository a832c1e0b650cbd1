#pragma once
// What a trigger does when it fires during a recording: the trigger event in
// the recording, the fired mark, address sets switched, other triggers armed
// or disarmed, recording windows opened, extended or ended, and e-mail, SMS
// and speech sent through the outside notification libraries on threads of
// their own.
//
// trigger_fire runs on the packet consumer thread inside an evaluation pass
// with g_trigger_lock held. It never calls a driver: new address lists are
// handed to the driver-command worker.
#include <cstdint>
#include <functional>
#include <string>

#include "core/config/project_config_record.h"
#include "core/triggers/trigger_engine_consumer.h"
#include "korvex/abi.h"

struct ConditionNode;

namespace korvex::core {

// Action flags of a trigger.
inline constexpr int16_t kTriggerActWindow = 0x0001;
inline constexpr int16_t kTriggerActEndRecording = 0x0002;
inline constexpr int16_t kTriggerActEmail = 0x0100;
inline constexpr int16_t kTriggerActSms = 0x0200;
inline constexpr int16_t kTriggerActSpeech = 0x0400;
inline constexpr int16_t kTriggerActWindowNewFile = 0x1000;
inline constexpr int16_t kTriggerActStartRecording = 0x2000;
inline constexpr int16_t kTriggerActStartAndKeep = 0x4000;

// Library base names; the platform's suffix is added.
inline constexpr const char* kEmailLibrary = "EMail";
inline constexpr const char* kSmsLibrary = "SMS";
inline constexpr const char* kSpeechLibrary = "vexspeech";

// How long an e-mail thread waits between two looks at its attachment.
inline constexpr int kAttachmentPollMs = 100;
// The pause of the SMS thread before it unloads the library.
inline constexpr int kSmsSettleMs = 1000;
// How long the exit waits for notification threads before it lets them go.
inline constexpr int kNotificationJoinSeconds = 10;

// Neighbours of the fire action; every member may stay empty, the default
// is noted.
struct TriggerActionsHooks {
    // Sample context. get_current_sample_time / get_current_channel.
    std::function<SdrvTimestamp()> current_time;
    std::function<int()> current_channel;
    // The trigger-event entry of the recording cache. cache_add_entry type 2.
    std::function<void(int channel, SdrvTimestamp time, int32_t trigger)> add_event;
    // Recording windows. recording_window_is_open / recording_open_window /
    // recording_shift_windows.
    std::function<int(int window)> window_is_open;
    std::function<void(int window, SdrvTimestamp time, SdrvTimestamp duration)> open_window;
    std::function<void(SdrvTimestamp extra, int keep)> shift_windows;
    // Switches an address set. g_project_config->SetAddressSetActive.
    std::function<void(int set, bool on)> set_address_set_active;
    // Hands the changed address lists to the drivers off this thread.
    // acq_request_address_lists.
    std::function<void()> request_address_lists;
    // The file an e-mail attaches. g_signal_file_path.
    std::function<std::string()> signal_file_path;
    // Folder of the notification libraries, with a trailing '/'. Empty: the
    // program's folder.
    std::string library_dir;
    // Called on an e-mail thread each time it finds its attachment not yet
    // complete. Nothing.
    std::function<void(const std::string& path)> attachment_pending;
};

void trigger_actions_set_hooks(TriggerActionsHooks hooks);

// Makes trigger_fire the engine's fire action; the engine's other hooks
// stay as they were.
void trigger_actions_install();

// The fire action of a recording trigger; the engine has already applied
// block mode and the once-per-pass budget.
void trigger_fire(ConditionNode* node);

// Writes trigger `index`'s event entry at the current sample, unless the
// fired table already holds the trigger at that very time.
void trigger_record_event(int index);

// What a notification thread works on. Its own copy: the trees may be
// rebuilt or the configuration committed while it runs.
struct TriggerNotification {
    TriggerActions settings;
    std::string attachment;  // e-mail only: the file to attach, empty for none
    std::string library_dir;
    std::function<void(const std::string& path)> attachment_pending;
};

// Thread routines; each returns 1. trigger_email_thread waits for an
// attachment to be a complete signal file until it is, until the file
// disappears (then it sends without it) or until the waits are cancelled by
// trigger_notifications_wait (also then without it).
int trigger_email_thread(const TriggerNotification& job);
int trigger_sms_thread(const TriggerNotification& job);
int trigger_speech_thread(const TriggerNotification& job);

// The speaking flag: 1 while the speech library speaks a text.
int trigger_speaking();

// Notification threads started and not yet joined.
int trigger_notifications_running();
// Joins every notification thread. With cancel, waits still in progress
// (an attachment that is not complete, the SMS pause) end at once; use it
// at exit. New threads may be started again afterwards.
void trigger_notifications_wait(bool cancel = true);

// The consumer's trigger interface with the trigger event of the actions.
class TriggerActionsLink : public TriggerEngineConsumerLink {
public:
    void record_event(int index) override;
};

}  // namespace korvex::core
