// The notification stand-ins: what each export spools, where, and that
// concurrent callers never mix their entries.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "spool_entries.h"

namespace fs = std::filesystem;

namespace {

using spool::Entry;
using spool::read_spool;

// A stand-in loaded as the program loads it.
class Lib {
public:
    explicit Lib(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~Lib() {
        if (handle_) dlclose(handle_);
    }
    bool ok() const { return handle_ != nullptr; }
    template <class Fn>
    Fn get(const char* name) const {
        return reinterpret_cast<Fn>(dlsym(handle_, name));
    }

private:
    void* handle_;
};

using ConfigFn = int (*)(void*);
using SendSmsFn = int (*)(const void*, const char*, const char*);
using SendSmsOkFn = int (*)();
using SpeakFn = int (*)(const void*, const char*, int32_t*);
using MapiFn = int (*)(const char*, const char*, const char*, const char*);

class NotifySpoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root = ::testing::TempDir() + "notify_" + info->name() + "_" + std::to_string(getpid());
        fs::remove_all(root);
        fs::create_directories(root);
        spool = root + "/spool";
        setenv("KORVEX_NOTIFY_SPOOL", spool.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("KORVEX_NOTIFY_SPOOL");
        fs::remove_all(root);
    }
    std::string root, spool;
};

TEST_F(NotifySpoolTest, ConcurrentSendersNeverMixTheirEntries) {
    Lib sms(SMS_PATH);
    ASSERT_TRUE(sms.ok()) << dlerror();
    auto send = sms.get<SendSmsFn>("SendSms");
    ASSERT_NE(send, nullptr);
    constexpr int kThreads = 8, kEach = 100;
    const std::string long_text(3000, 'm');  // more than one small write's worth
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
        senders.emplace_back([&, t] {
            uint8_t block[550] = {};
            const std::string number = "sender" + std::to_string(t);
            for (int i = 0; i < kEach; ++i)
                send(block, number.c_str(), (number + "/" + std::to_string(i) + long_text).c_str());
        });
    }
    for (auto& s : senders) s.join();
    const std::vector<Entry> entries = read_spool(spool + "/sms.txt");
    ASSERT_EQ(entries.size(), size_t(kThreads * kEach));
    std::map<std::string, int> next;
    for (const Entry& e : entries) {
        ASSERT_EQ(e.size(), 3u);
        EXPECT_EQ(e.at("call"), "SendSms");
        const std::string& number = e.at("number");
        // Each sender's entries complete and in its own order.
        EXPECT_EQ(e.at("text"), number + "/" + std::to_string(next[number]++) + long_text);
    }
    EXPECT_EQ(next.size(), size_t(kThreads));
}

TEST_F(NotifySpoolTest, SpoolFolderFallsBackToTheUsersDataFolder) {
    struct Case {
        const char* spool_env;
        const char* xdg;
        const char* home;
        std::string expected;  // relative to root
    };
    const std::vector<Case> cases = {
        {"/own", "/xdg", "/home", "/own/speech.txt"},
        {nullptr, "/xdg", "/home", "/xdg/korvex/spool/speech.txt"},
        {"", "", "/home", "/home/.local/share/korvex/spool/speech.txt"},
    };
    Lib speech(VEXSPEECH_PATH);
    ASSERT_TRUE(speech.ok()) << dlerror();
    auto play = speech.get<int (*)(const char*)>("PlayWav");
    ASSERT_NE(play, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        auto set = [this](const char* name, const char* value) {
            if (value) setenv(name, *value ? (root + value).c_str() : "", 1);
            else unsetenv(name);
        };
        set("KORVEX_NOTIFY_SPOOL", c.spool_env);
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(play("/tmp/bell.wav"), 1);
        const std::vector<Entry> entries = read_spool(root + c.expected);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].at("file"), "/tmp/bell.wav");
    }
}

TEST_F(NotifySpoolTest, SpeakSpoolsTheTextAndClearsTheSpeakingFlag) {
    Lib speech(VEXSPEECH_PATH);
    ASSERT_TRUE(speech.ok()) << dlerror();
    auto speak = speech.get<SpeakFn>("Speak");
    ASSERT_NE(speak, nullptr);
    uint8_t block[536] = {};
    std::memcpy(block, "Anna", 5);
    const int32_t rate = -2;
    std::memcpy(block + 260, &rate, 4);
    int32_t speaking = 1;
    EXPECT_EQ(speak(block, "line one\nback\\slash", &speaking), 1);
    EXPECT_EQ(speaking, 0);
    const std::vector<Entry> entries = read_spool(spool + "/speech.txt");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].at("voice"), "Anna");
    EXPECT_EQ(entries[0].at("rate"), "-2");
    EXPECT_EQ(entries[0].at("text"), "line one\\nback\\\\slash");
}

TEST_F(NotifySpoolTest, ConfigCallsFillTheirBlocksWithoutADialog) {
    Lib email(EMAIL_PATH), sms(SMS_PATH), speech(VEXSPEECH_PATH);
    ASSERT_TRUE(email.ok() && sms.ok() && speech.ok()) << dlerror();
    uint8_t mail_block[2816];
    std::memset(mail_block, 0, sizeof mail_block);
    std::memset(mail_block + 1804, 'S', 1000);  // a subject without its end
    EXPECT_EQ(email.get<ConfigFn>("ConfigEmail")(mail_block), 1);
    EXPECT_STREQ(reinterpret_cast<char*>(mail_block + 4), "localhost");
    EXPECT_EQ(strnlen(reinterpret_cast<char*>(mail_block + 1804), 1000), 999u);
    uint8_t sms_block[550];
    std::memset(sms_block, 'x', sizeof sms_block);
    EXPECT_EQ(sms.get<ConfigFn>("ConfigSMS")(sms_block), 1);
    EXPECT_EQ(sms_block[349], 0);
    EXPECT_EQ(sms_block[549], 0);
    uint8_t speech_block[536] = {};
    EXPECT_EQ(speech.get<ConfigFn>("ConfigSpeech")(speech_block), 1);
    EXPECT_EQ(sms.get<ConfigFn>("ConfigSMS")(nullptr), 0);
}

TEST_F(NotifySpoolTest, MailAndAsyncSmsAreSpooledWithWhatTheyCarry) {
    Lib email(EMAIL_PATH), sms(SMS_PATH);
    ASSERT_TRUE(email.ok() && sms.ok()) << dlerror();
    const std::string attachment = root + "/rec.sps";
    std::ofstream(attachment) << "0123456789";
    EXPECT_EQ(email.get<MapiFn>("SendMAPIMail")("a@example.org;", "Alarm", "text", attachment.c_str()), 0);
    const std::vector<Entry> mail = read_spool(spool + "/email.txt");
    ASSERT_EQ(mail.size(), 1u);
    EXPECT_EQ(mail[0].at("to"), "a@example.org;");
    EXPECT_EQ(mail[0].at("subject"), "Alarm");
    EXPECT_EQ(mail[0].at("attachment"), attachment);
    EXPECT_EQ(mail[0].at("attachment_size"), "10");

    auto ok = sms.get<SendSmsOkFn>("SendSmsOK");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok(), 0);
    uint8_t block[550] = {};
    EXPECT_EQ(sms.get<SendSmsFn>("SendSmsAsync")(block, "+1", "hi"), 0);
    EXPECT_EQ(ok(), 1);
    const std::vector<Entry> texts = read_spool(spool + "/sms.txt");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].at("call"), "SendSmsAsync");
}

// A send answers 0 when it went out and the program's message code when it
// could not be handed on; the SMS is then not confirmed either.
TEST_F(NotifySpoolTest, SendsAnswerAMessageCodeWhenNothingCouldBeSpooled) {
    using SmtpFn = int (*)(const char*, const char*, const char*, const char*, const char*, const char*, const char*,
                           const char*);
    Lib email(EMAIL_PATH), sms(SMS_PATH);
    ASSERT_TRUE(email.ok() && sms.ok()) << dlerror();
    auto mapi = email.get<MapiFn>("SendMAPIMail");
    auto smtp = email.get<SmtpFn>("SendSMTPMail");
    auto send = sms.get<SendSmsFn>("SendSms");
    auto send_async = sms.get<SendSmsFn>("SendSmsAsync");
    auto ok = sms.get<SendSmsOkFn>("SendSmsOK");
    ASSERT_TRUE(mapi && smtp && send && send_async && ok);
    const uint8_t block[550] = {};
    struct Case {
        bool writable;
        int expected;
    };
    for (const Case c : {Case{true, 0}, Case{false, 0x20100B30}}) {
        SCOPED_TRACE(c.writable);
        // A spool folder below a plain file cannot be made.
        const std::string blocker = root + "/blocker";
        std::ofstream(blocker) << "x";
        setenv("KORVEX_NOTIFY_SPOOL", (c.writable ? spool : blocker + "/spool").c_str(), 1);
        EXPECT_EQ(mapi("a@b.de", "s", "t", nullptr), c.expected);
        EXPECT_EQ(smtp("host", "me", "a@b.de", "s", "t", nullptr, "", ""), c.expected);
        EXPECT_EQ(send(block, "+1", "t"), c.expected);
        EXPECT_EQ(send_async(block, "+1", "t"), c.expected);
        EXPECT_EQ(ok(), c.writable ? 1 : 0);
    }
}

}  // namespace
