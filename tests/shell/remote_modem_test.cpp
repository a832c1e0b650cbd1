// Remote access through the modem tool's stand-ins: the serial word, the
// dialog's rules, configuring the modem record and building the connection.
#include "shell/remote_modem.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/config/project_config_record.h"
#include "message_codes.h"
#include "platform/message_box.h"
#include "platform/registry.h"
#include "ui/commands/command_ids.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui_test_support.h"

namespace fs = std::filesystem;
namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

TEST(RemoteModem, SerialWordTakesTheDriversValuesAndTheSelectionsForTheRest) {
    const struct {
        ComportData data;
        uint16_t word;
        int port_selection, baud_selection;
        uint16_t expected;
    } cases[] = {
        {{2, 9600, 8, 'E', 2}, 0x0000, 0, 0, 0x012D},
        {{0, 0, 0, 0, 0}, 0x020C, 3, 1, 0x024F},     // nothing named: the selections, the rest kept
        {{0, 0, 0, 0, 0}, 0x0000, 1, 0, 0x0031},     // selection 0 is 19200
        {{1, 38400, 7, 'N', 1}, 0x03FF, 2, 0, 0x0040},
        {{4, 115200, 9, 'X', 3}, 0x030C, 0, 0, 0x030F},  // unknown baud: code 0; others kept
        {{3, 1200, 8, 'O', 2}, 0x0000, 0, 1, 0x026E},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.data.port << " " << c.data.baud << " " << c.data.parity);
        EXPECT_EQ(serial_word(c.data, c.word, c.port_selection, c.baud_selection), c.expected);
    }
}

// The stand-ins log into a file of the test's own.
class RemoteModemTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::path(SHELL_TEST_TMP_DIR) / ("modem_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        log_ = (dir_ / "calls.log").string();
        ::setenv("QUORVANT_STANDIN_LOG", log_.c_str(), 1);
        ::unsetenv("QUORVANT_STANDIN_ANSWER");
        reg().delete_key(kRemoteToolKey);
        reg().delete_value(kc::kSettingsKey, "RemoteAccess");
        reg().delete_value(kc::kSettingsKey, "RemoteAccessModem");
        saved_ = kc::g_remote_access;
        kc::g_remote_access = kc::RemoteAccessSettings{};
        kc::g_language = 0;
    }
    void TearDown() override {
        kc::g_remote_access = saved_;
        reg().delete_key(kRemoteToolKey);
        ::unsetenv("QUORVANT_STANDIN_LOG");
        ku::set_dialog_script(nullptr);
        kc::acq_hooks().remote_access_driver = nullptr;
        kc::acq_hooks().build_remote_connection = nullptr;
        fs::remove_all(dir_);
    }
    static platform::Registry& reg() { return platform::Registry::instance(); }
    // The tool installed in `folder` (as the tool writes it, without a
    // closing separator).
    static void Install(const std::string& folder) { reg().set_string(kRemoteToolKey, "InstallPath", folder); }
    std::vector<std::string> Log() const {
        std::vector<std::string> lines;
        std::ifstream in(log_);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    std::vector<uint8_t> LastRecord() const {
        std::ifstream in(log_ + ".record", std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static uint16_t WordAt(const std::vector<uint8_t>& r) { return uint16_t(r[1200] | r[1201] << 8); }

    fs::path dir_;
    std::string log_;
    kc::RemoteAccessSettings saved_{};
};

TEST_F(RemoteModemTest, WithoutTheToolTheBoxIsOffAndNoConnectionIsBuilt) {
    kc::g_remote_access.enabled = 1;
    kc::g_remote_access.modem_record = new_modem_record(0);
    kc::g_remote_access.modem_record_length = uint16_t(kModemRecordSize);
    CRemoteModemDlg dialog;
    dialog.OnInitDialog();
    auto* box = ku::find_control<QCheckBox>(&dialog, kIdRemoteOn);
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(ku::find_control(&dialog, kIdConnectionText)->isEnabled());
    EXPECT_EQ(CRemoteModemDlg::BuildConnection(), int(kRemoteConnectionFailed));
    // Installed, but "InstallPath" names nothing, is empty or too long.
    for (const std::string& folder : {(dir_ / "none").string(), std::string(), std::string(300, 'x')}) {
        Install(folder);
        EXPECT_EQ(CRemoteModemDlg::BuildConnection(), int(kRemoteConnectionFailed)) << folder.size();
    }
    EXPECT_TRUE(Log().empty());
}

TEST_F(RemoteModemTest, OkRefusesAnEmptyTextWhileOnAndKeepsFortyNineCharacters) {
    Install(QUORVANT_DIR);
    ku::test::ScriptedUser user;
    CRemoteModemDlg dialog;
    dialog.OnInitDialog();
    auto* box = ku::find_control<QCheckBox>(&dialog, kIdRemoteOn);
    ASSERT_TRUE(box->isEnabled());
    box->click();
    EXPECT_EQ(kc::g_remote_access.enabled, 1);
    EXPECT_TRUE(ku::find_control(&dialog, kIdConnectionText)->isEnabled());
    EXPECT_FALSE(dialog.OnOK());
    EXPECT_EQ(shell_test::message_codes(user), std::vector<unsigned>{kMsgNoConnectionText});
    ku::find_control<QLineEdit>(&dialog, kIdConnectionText)->setText(QString(60, QLatin1Char('7')));
    EXPECT_TRUE(dialog.OnOK());
    EXPECT_EQ(std::string(kc::g_remote_access.connection), std::string(49, '7'));
    // Off, an empty text is fine.
    box->click();
    EXPECT_TRUE(ku::find_control<QLineEdit>(&dialog, kIdConnectionText)->text().isEmpty());
    EXPECT_TRUE(dialog.OnOK());
    EXPECT_EQ(user.Seen().size(), 1u);
}

TEST_F(RemoteModemTest, ConfigureMakesTheRecordOnceAndRenewsItsSerialWord) {
    Install(QUORVANT_DIR);
    CRemoteModemDlg dialog;
    dialog.OnInitDialog();
    ku::find_control<QComboBox>(&dialog, kIdRemotePort)->setCurrentIndex(1);
    dialog.OnConfigure();
    EXPECT_EQ(Log(), (std::vector<std::string>{"set_modem_function 3 value", "set_modem_function 2 value",
                                               "set_modem_function 1 value", "config_modem"}));
    const std::vector<uint8_t> seen = LastRecord();
    ASSERT_EQ(seen.size(), kModemRecordSize);
    EXPECT_EQ(WordAt(seen), 0x0031);  // port 1, 19200
    const struct {
        size_t at;
        uint8_t value;
    } fixed[] = {{1208, 1}, {2109, 'T'}, {3209, 'T'}, {3210, 1}, {3236, 1}};
    for (const auto& f : fixed) EXPECT_EQ(seen[f.at], f.value) << f.at;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 0), long(kModemRecordSize) - 6);  // the word fills one byte
    ASSERT_EQ(kc::g_remote_access.modem_record_length, kModemRecordSize);
    EXPECT_EQ(kc::g_remote_access.modem_record[1300], 'M');  // what the tool's configuration wrote

    // A second configure keeps the record, with a new serial word.
    ku::find_control<QComboBox>(&dialog, kIdRemoteBaud)->setCurrentIndex(1);
    dialog.OnConfigure();
    EXPECT_EQ(kc::g_remote_access.modem_record[1300], 'M');
    EXPECT_EQ(WordAt(LastRecord()), 0x0041);
    EXPECT_EQ(WordAt(kc::g_remote_access.modem_record), 0x0041);
}

TEST_F(RemoteModemTest, ALibraryWithoutItsFunctionsChangesNothing) {
    Install(QUORVANT_LACKING_DIR);
    ku::test::ScriptedUser user;
    CRemoteModemDlg dialog;
    dialog.OnInitDialog();
    dialog.OnConfigure();
    ASSERT_EQ(user.Seen().size(), 1u);
    EXPECT_EQ(user.Seen()[0].text.toStdString(), "Can't get modem function!");
    EXPECT_TRUE(kc::g_remote_access.modem_record.empty());
    EXPECT_TRUE(Log().empty());
    kc::g_remote_access.modem_record = new_modem_record(0);
    EXPECT_EQ(CRemoteModemDlg::BuildConnection(), int(kRemoteConnectionFailed));
}

TEST_F(RemoteModemTest, TheConnectionCarriesNameAndTextAndTheToolShowsItsErrors) {
    Install(QUORVANT_DIR);
    kc::RemoteAccessSettings& ra = kc::g_remote_access;
    ra.enabled = 1;
    std::strcpy(ra.connection, "0049 30 1234");
    ra.modem_record = new_modem_record(0x012D);
    ra.modem_record_length = uint16_t(kModemRecordSize);
    const struct {
        const char* answer;
        int result;
        bool shown;
    } cases[] = {{"0", 0, false}, {"0x20100216", int(kRemoteConnectionQuiet), false}, {"5", 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        fs::remove(log_);
        ::setenv("QUORVANT_STANDIN_ANSWER", c.answer, 1);
        kc::g_language = c.shown ? 1 : 0;
        EXPECT_EQ(CRemoteModemDlg::BuildConnection(), c.result);
        const std::vector<std::string> log = Log();
        ASSERT_GE(log.size(), 4u);
        EXPECT_EQ(log[3], "build_connection");
        EXPECT_EQ(log.size(), c.shown ? 5u : 4u);
        if (c.shown) {
            EXPECT_EQ(log[4], "DisplayMessage en 0x00000005");
        }
    }
    const std::vector<uint8_t> seen = LastRecord();
    ASSERT_EQ(seen.size(), kModemRecordSize);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&seen[0])), "Remote Modem");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&seen[2130])), "0049 30 1234");
    EXPECT_EQ(WordAt(seen), 0x012D);
}

TEST_F(RemoteModemTest, TheCommandStoresTheSettingsOnlyWhileNothingIsOpen) {
    Install(QUORVANT_DIR);
    ku::CommandRegistry registry;
    bool nothing_open = false;
    register_remote_access(registry.Frame(), nullptr, [&] { return nothing_open; });
    ku::set_dialog_script([](QDialog& d) {
        auto& dialog = dynamic_cast<CRemoteModemDlg&>(d);
        ku::find_control<QCheckBox>(&dialog, kIdRemoteOn)->click();
        ku::find_control<QLineEdit>(&dialog, kIdConnectionText)->setText("Anlage 7");
        return dialog.OnOK() ? ku::kIdOk : ku::kIdCancel;
    });
    registry.Execute(ku::cmd::kRemoteAccess);
    EXPECT_FALSE(reg().get_binary(kc::kSettingsKey, "RemoteAccess"));

    nothing_open = true;
    kc::g_remote_access = kc::RemoteAccessSettings{};
    registry.Execute(ku::cmd::kRemoteAccess);
    const auto stored = reg().get_binary(kc::kSettingsKey, "RemoteAccess");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 76u);
    EXPECT_EQ((*stored)[4], 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored->data() + 8)), "Anlage 7");
    for (size_t at : {64u, 72u}) EXPECT_EQ(std::count(stored->begin() + long(at), stored->begin() + long(at) + 4, 0), 4);
    // Cancel puts the settings back before they are written.
    ku::set_dialog_script([](QDialog& d) {
        ku::find_control<QCheckBox>(&d, kIdRemoteOn)->click();
        return ku::kIdCancel;
    });
    registry.Execute(ku::cmd::kRemoteAccess);
    EXPECT_EQ((*reg().get_binary(kc::kSettingsKey, "RemoteAccess"))[4], 1);
    EXPECT_EQ(kc::g_remote_access.enabled, 1);
}

}  // namespace
