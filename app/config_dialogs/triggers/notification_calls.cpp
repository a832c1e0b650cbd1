#include "config_dialogs/triggers/notification_calls.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/triggers/trigger_actions.h"
#include "platform/paths.h"

namespace korvex::config_dialogs {

namespace {

using ConfigFn = int (*)(void* block);
using SendSmtpMailFn = uint32_t (*)(const char* server, const char* sender, const char* recipients,
                                    const char* subject, const char* text, const char* attachment, const char* login,
                                    const char* password);
using SendMapiMailFn = uint32_t (*)(const char* recipients, const char* subject, const char* text,
                                    const char* attachment);
using SpeakFn = int (*)(const void* block, const char* text, int32_t* speaking);
using PlayWavFn = int (*)(const char* path);

// The library texts of the e-mail block: arguments 1, 2, 7 and 8 of SendSMTPMail.
constexpr size_t kMailTextOffsets[4] = {4, 204, 404, 604};
constexpr size_t kMailTextRoom = 200;

constexpr size_t kEmailKept = std::tuple_size_v<decltype(TriggerActions::email_settings)>;
constexpr size_t kSpeechKept = std::tuple_size_v<decltype(TriggerActions::speech_settings)>;
static_assert(kEmailKept == kEmailTextLengthOffset && kSpeechKept == kSpeechTextLengthOffset);

std::string g_library_dir;

void put_u16(uint8_t* p, size_t value) {
    const auto v = static_cast<uint16_t>(std::min<size_t>(value, 0xFFFF));
    p[0] = uint8_t(v), p[1] = uint8_t(v >> 8);
}
void put_i32(uint8_t* p, int32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(uint32_t(value) >> (8 * i));
}
int32_t get_i32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Calls a configuration export with a block; false when it is not there.
template <class Block>
bool configure(const char* base, const char* export_name, Block& block) {
    platform::DynLib lib;
    if (!open_notification_library(lib, base)) return false;
    auto config = reinterpret_cast<ConfigFn>(lib.symbol(export_name));
    if (!config) return false;
    config(block.data());
    return true;
}

// Sends kept past their test: shared by every dialog, never destroyed, so a
// library still sending at exit is not unloaded under its own thread.
struct KeptSend {
    std::function<bool()> confirmed;
    std::function<void()> release;
};
std::vector<KeptSend>& kept_sends() {
    static auto* kept = new std::vector<KeptSend>();
    return *kept;
}

}  // namespace

EmailBlock email_block(const TriggerActions& actions) {
    EmailBlock block{};
    std::copy(actions.email_settings.begin(), actions.email_settings.end(), block.begin());
    put_u16(block.data() + kEmailTextLengthOffset, actions.email_text.size());
    put_i32(block.data() + kEmailAttachOffset, actions.attach_signal_file);
    return block;
}

void raise_speech_rate(uint8_t* speech_settings) {
    constexpr uint32_t kFloor = 100, kRaised = 150;
    uint8_t* p = speech_settings + TriggerActions::kSpeechRateOffset;
    const uint32_t rate = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    if (rate >= kFloor) return;
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(kRaised >> (8 * i));
}

SpeechBlock speech_block(const TriggerActions& actions) {
    SpeechBlock block{};
    std::copy(actions.speech_settings.begin(), actions.speech_settings.end(), block.begin());
    raise_speech_rate(block.data());
    put_u16(block.data() + kSpeechTextLengthOffset, actions.speech_text.size());
    return block;
}

void take_email_block(TriggerActions& actions, const EmailBlock& block) {
    std::copy_n(block.begin(), kEmailKept, actions.email_settings.begin());
    actions.attach_signal_file = get_i32(block.data() + kEmailAttachOffset);
}

void take_speech_block(TriggerActions& actions, const SpeechBlock& block) {
    std::copy_n(block.begin(), kSpeechKept, actions.speech_settings.begin());
}

std::string block_text(const uint8_t* block, size_t offset, size_t room) {
    const char* p = reinterpret_cast<const char*>(block + offset);
    return std::string(p, strnlen(p, room));
}

void set_notification_library_dir(const std::string& dir) { g_library_dir = dir; }

std::string notification_library_path(const char* base) {
    return (g_library_dir.empty() ? platform::program_dir() : g_library_dir) + base + platform::kLibrarySuffix;
}

bool open_notification_library(platform::DynLib& lib, const char* base) {
    return lib.open(notification_library_path(base));
}

bool configure_email(TriggerActions& actions) {
    EmailBlock block = email_block(actions);
    if (!configure(core::kEmailLibrary, "ConfigEmail", block)) return false;
    take_email_block(actions, block);
    return true;
}

bool configure_sms(TriggerActions& actions) { return configure(core::kSmsLibrary, "ConfigSMS", actions.sms_settings); }

bool configure_speech(TriggerActions& actions) {
    SpeechBlock block = speech_block(actions);
    if (!configure(core::kSpeechLibrary, "ConfigSpeech", block)) return false;
    take_speech_block(actions, block);
    return true;
}

TestMailSend bind_test_mail(platform::DynLib& lib, const TriggerActions& actions) {
    const uint8_t* block = actions.email_settings.data();
    if (get_i32(block) != 0) {
        auto smtp = reinterpret_cast<SendSmtpMailFn>(lib.symbol("SendSMTPMail"));
        if (!smtp) return nullptr;
        std::array<std::string, 4> texts;
        for (size_t i = 0; i < texts.size(); ++i) texts[i] = block_text(block, kMailTextOffsets[i], kMailTextRoom);
        return [smtp, texts](const std::string& to, const std::string& subject, const std::string& text) {
            return smtp(texts[0].c_str(), texts[1].c_str(), to.c_str(), subject.c_str(), text.c_str(), nullptr,
                        texts[2].c_str(), texts[3].c_str());
        };
    }
    auto mapi = reinterpret_cast<SendMapiMailFn>(lib.symbol("SendMAPIMail"));
    if (!mapi) return nullptr;
    return [mapi](const std::string& to, const std::string& subject, const std::string& text) {
        return mapi(to.c_str(), subject.c_str(), text.c_str(), nullptr);
    };
}

void test_speech(platform::DynLib& lib, const TriggerActions& actions, bool wave, const std::string& path,
                 const std::string& text) {
    if (wave) {
        if (auto play = reinterpret_cast<PlayWavFn>(lib.symbol("PlayWav"))) play(path.c_str());
        return;
    }
    if (auto speak = reinterpret_cast<SpeakFn>(lib.symbol("Speak"))) {
        const SpeechBlock block = speech_block(actions);
        speak(block.data(), text.c_str(), nullptr);
    }
}

std::unique_ptr<TestSms> TestSms::Open() {
    std::unique_ptr<TestSms> sms(new TestSms());
    sms->send_ = std::make_shared<Send>();
    if (!open_notification_library(sms->send_->lib, core::kSmsLibrary)) return nullptr;
    sms->send_->start = reinterpret_cast<SendAsyncFn>(sms->send_->lib.symbol("SendSmsAsync"));
    sms->send_->ok = reinterpret_cast<SendOkFn>(sms->send_->lib.symbol("SendSmsOK"));
    if (!sms->send_->start || !sms->send_->ok) return nullptr;
    return sms;
}

TestSms::~TestSms() {
    if (!sent_ || confirmed_) return;
    // The library may still read the block and the texts: they go with it.
    keep_until_confirmed([send = send_] { return send->ok() != 0; }, [send = send_] { send->lib.close(); });
}

void TestSms::Start(const TriggerActions& actions, const std::string& phone, const std::string& text) {
    Send& s = *send_;
    s.block = actions.sms_settings;
    // The library may read its own copies in the block: end them.
    s.block[TriggerActions::kSmsTextOffset + kSmsNumberRoom - 1] = 0;
    s.block[TriggerActions::kSmsMessageOffset + kSmsMessageRoom - 1] = 0;
    s.phone = phone;
    s.text = text;
    s.start(s.block.data(), s.phone.c_str(), s.text.c_str());
    sent_ = true;
}

bool TestSms::Confirmed() {
    if (!confirmed_) confirmed_ = send_->ok() != 0;
    return confirmed_;
}

void keep_until_confirmed(std::function<bool()> confirmed, std::function<void()> release) {
    kept_sends().push_back({std::move(confirmed), std::move(release)});
}

int reap_sms_sends() {
    auto& kept = kept_sends();
    for (auto it = kept.begin(); it != kept.end();) {
        if (it->confirmed()) {
            it->release();
            it = kept.erase(it);
        } else {
            ++it;
        }
    }
    return int(kept.size());
}

}  // namespace korvex::config_dialogs
