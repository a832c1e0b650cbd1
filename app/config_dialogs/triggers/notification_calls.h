#pragma once
// What the trigger notification dialog hands the e-mail, SMS and speech
// libraries: the three settings blocks in their fixed layouts, built from a
// trigger's record and copied back after a configuration call, and the
// libraries' exports, each loaded for one command only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/config/project_config_record.h"
#include "platform/dynlib.h"

namespace korvex::config_dialogs {

using core::TriggerActions;

using EmailBlock = std::array<uint8_t, TriggerActions::kEmailBlockSize>;
using SpeechBlock = std::array<uint8_t, TriggerActions::kSpeechBlockSize>;

// Offsets of the blocks' fields this side owns (texts and flags).
inline constexpr size_t kEmailTextLengthOffset = 2804, kEmailTextPointerOffset = 2808, kEmailAttachOffset = 2812;
inline constexpr size_t kSpeechTextLengthOffset = 528, kSpeechTextPointerOffset = 532;
inline constexpr size_t kEmailListRoom = 500, kEmailSubjectRoom = 1000;
inline constexpr size_t kSmsNumberRoom = 50, kSmsMessageRoom = 200, kSpeechWavePathRoom = 260;

// The blocks as the libraries take them. Pointer fields stay 0: the texts
// are passed as arguments of their own.
EmailBlock email_block(const TriggerActions& actions);
SpeechBlock speech_block(const TriggerActions& actions);
// The speech library's value at kSpeechRateOffset of a speech block: one
// below 100 becomes 150. The libraries get it so; a trigger keeps it only
// when its speech is stored.
void raise_speech_rate(uint8_t* speech_settings);
// Takes back what a library's configuration may have changed: everything
// but the text's length and pointer.
void take_email_block(TriggerActions& actions, const EmailBlock& block);
void take_speech_block(TriggerActions& actions, const SpeechBlock& block);

// A text field of a block up to its first NUL, never beyond its room.
std::string block_text(const uint8_t* block, size_t offset, size_t room);

// Folder the libraries are loaded from, with a trailing '/'; empty (the
// default) is the program's folder.
void set_notification_library_dir(const std::string& dir);
// The library file of a base name (kEmailLibrary and its siblings).
std::string notification_library_path(const char* base);

// Loads a library for one command; false (nothing loaded) when it is
// missing or does not load.
bool open_notification_library(platform::DynLib& lib, const char* base);

// The configuration buttons: load the library, call its configuration
// export with the trigger's block, copy the block back. False when the
// library or the export is missing (nothing changed).
bool configure_email(TriggerActions& actions);
bool configure_sms(TriggerActions& actions);
bool configure_speech(TriggerActions& actions);

// The e-mail test's send through the export the transport word selects
// (SMTP for non-zero, MAPI for 0), without attachment; 0 or the library's
// message code. Null when the library lacks that export.
using TestMailSend =
    std::function<uint32_t(const std::string& recipients, const std::string& subject, const std::string& text)>;
TestMailSend bind_test_mail(platform::DynLib& lib, const TriggerActions& actions);

// The speech test: PlayWav with the path, or Speak with the trigger's block
// and the text; quietly nothing when the export is missing.
void test_speech(platform::DynLib& lib, const TriggerActions& actions, bool wave, const std::string& path,
                 const std::string& text);

// One test SMS. The library stays loaded while the send may run: an object
// destroyed before the send was confirmed hands its library to a keeper,
// which frees it once the library confirms (see reap_sms_sends).
class TestSms {
public:
    // Loads the library and binds SendSmsAsync and SendSmsOK; null when the
    // library or either export is missing.
    static std::unique_ptr<TestSms> Open();
    ~TestSms();
    TestSms(const TestSms&) = delete;
    TestSms& operator=(const TestSms&) = delete;

    // SendSmsAsync with the trigger's block, the number and the text.
    void Start(const TriggerActions& actions, const std::string& phone, const std::string& text);
    // SendSmsOK: true once the started send is confirmed.
    bool Confirmed();

private:
    using SendAsyncFn = int (*)(const void* block, const char* number, const char* message);
    using SendOkFn = int (*)();
    // What a started send may still use.
    struct Send {
        platform::DynLib lib;
        SendAsyncFn start = nullptr;
        SendOkFn ok = nullptr;
        std::array<uint8_t, TriggerActions::kSmsBlockSize> block{};
        std::string phone, text;
    };
    TestSms() = default;

    std::shared_ptr<Send> send_;
    bool sent_ = false, confirmed_ = false;
};

// Libraries kept for sends that were not confirmed when their test ended.
// Each call asks them again and frees those that confirmed; returns how many
// are still kept.
int reap_sms_sends();

// The keeper's own bookkeeping for a library it holds: `confirmed` is asked
// on each reap and `release` runs once it answers true.
void keep_until_confirmed(std::function<bool()> confirmed, std::function<void()> release);

}  // namespace korvex::config_dialogs
