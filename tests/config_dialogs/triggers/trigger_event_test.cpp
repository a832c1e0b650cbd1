// The trigger notification dialog: what it takes from a trigger and writes
// back, its checks, the recipient list, the attachment check, and the
// configuration and test buttons through the real notification stand-ins.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../../outside/spool_entries.h"
#include "language_resources.h"
#include "config_dialogs/triggers/notification_calls.h"
#include "config_dialogs/triggers/notification_model.h"
#include "config_dialogs/recording_mode/recording_mode_model.h"
#include "config_dialogs/triggers/ui/trigger_event_dialog.h"
#include "core/config/program_settings.h"
#include "core/services.h"
#include "core/triggers/trigger_actions.h"
#include "platform/dynlib.h"
#include "ui/controls/multi_edit_list_ctrl.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/help_service.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/status/status.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::config_dialogs;
namespace core = korvex::core;
namespace ui = korvex::ui;
namespace fs = std::filesystem;
using ui::test::ScriptedUser;

// A message as the built-in texts show it: its code and first value.
struct Shown {
    unsigned code;
    unsigned long long value;
    bool operator==(const Shown&) const = default;
};
std::vector<Shown> shown(const ScriptedUser& user) {
    std::vector<Shown> out;
    for (const auto& box : user.Seen()) {
        const int at = box.text.indexOf(QStringLiteral("0x"));
        const int value_at = box.text.indexOf(QStringLiteral("0x"), at + 2);
        out.push_back({at < 0 ? 0u : box.text.mid(at + 2, 8).toUInt(nullptr, 16),
                       value_at < 0 ? 0ull : box.text.mid(value_at + 2).section(QLatin1Char(','), 0, 0).toULongLong(nullptr, 16)});
    }
    return out;
}
std::vector<unsigned> codes(const ScriptedUser& user) {
    std::vector<unsigned> out;
    for (const Shown& s : shown(user)) out.push_back(s.code);
    return out;
}

std::string field(const uint8_t* block, size_t offset, size_t room) { return block_text(block, offset, room); }
std::string stored_addresses(const core::TriggerConfig& t) {
    return field(t.actions.email_settings.data(), core::TriggerActions::kEmailRecipientsOffset, 500);
}
std::string stored_remarks(const core::TriggerConfig& t) {
    return field(t.actions.email_settings.data(), core::TriggerActions::kEmailRemarksOffset, 500);
}
std::string stored_subject(const core::TriggerConfig& t) {
    return field(t.actions.email_settings.data(), core::TriggerActions::kEmailSubjectOffset, 1000);
}
void put_text(uint8_t* block, size_t offset, const char* text) { std::memcpy(block + offset, text, std::strlen(text) + 1); }
uint32_t u32_at(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

class TriggerEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ResourceSource::instance().UseBuiltIn();
        saved_mode_ = core::g_recording_mode;
        config_ = std::make_unique<core::ProjectConfigRecord>();
        config_->trigger_count = 4;
        const char* names[] = {"Start", "Alarm", "Ende", "Reserve"};
        for (int i = 0; i < 4; ++i) std::strcpy(config_->triggers[size_t(i)].name, names[i]);
        // The second set was reset: it has no row.
        config_->address_set_count = 2;
        for (int s = 0; s < core::kMaxAddressSets; ++s) config_->address_sets[size_t(s)].member_count = -1;
        std::strcpy(config_->address_sets[0].name, "Motor");
        config_->address_sets[0].member_count = 0;
        std::strcpy(config_->address_sets[2].name, "Pumpe");
        config_->address_sets[2].member_count = 3;
        trigger_ = &config_->triggers[1];
        root_ = fs::path(::testing::TempDir()) / ("trigger_event_" + std::to_string(::getpid()) + "_" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
        spool_ = (root_ / "spool").string();
        setenv("KORVEX_NOTIFY_SPOOL", spool_.c_str(), 1);
        set_notification_library_dir(KORVEX_BIN_DIR);
    }
    void TearDown() override {
        ui::set_dialog_script(nullptr);
        set_notification_library_dir("");
        unsetenv("KORVEX_NOTIFY_SPOOL");
        core::g_recording_mode = saved_mode_;
        fs::remove_all(root_);
    }
    // An opened dialog over the trigger.
    std::unique_ptr<CTriggerEvent50> Open() {
        auto dialog = std::make_unique<CTriggerEvent50>(trigger_, nullptr, config_.get());
        dialog->OnInitDialog();
        return dialog;
    }
    template <class W = QWidget>
    static W* Control(QWidget* dialog, int id) {
        W* w = ui::find_control<W>(dialog, id);
        EXPECT_NE(w, nullptr) << id;
        return w;
    }
    static void Click(QWidget* dialog, int id) { Control<QAbstractButton>(dialog, id)->click(); }
    std::vector<spool::Entry> Spool(const char* file) const { return spool::read_spool(spool_ + "/" + file); }
    // Libraries from a folder of their own: `files` maps a library's name to
    // the stand-in copied under it (empty: a file that is no library).
    void UseLibraries(const std::vector<std::pair<std::string, std::string>>& files) {
        const fs::path dir = root_ / "libs";
        fs::create_directories(dir);
        for (const auto& [name, source] : files) {
            if (source.empty()) std::ofstream(dir / (name + ".so")) << "not a library";
            else fs::copy_file(fs::path(KORVEX_BIN_DIR) / (source + ".so"), dir / (name + ".so"));
        }
        set_notification_library_dir(dir.string() + "/");
    }

    std::unique_ptr<core::ProjectConfigRecord> config_;
    core::TriggerConfig* trigger_ = nullptr;
    fs::path root_;
    std::string spool_;
    uint8_t saved_mode_ = 0;
};

// ---- Opening -------------------------------------------------------------------

// A speech value below 100 becomes 150 when speech is stored on; opening
// and cancelling, or storing speech off, leave the trigger as it was.
TEST_F(TriggerEventTest, SpeechValueBelowHundredBecomesOneFiftyOnlyWhenSpeechIsStored) {
    const struct {
        uint32_t stored, stored_on;
    } cases[] = {{99, 150}, {0, 150}, {100, 100}, {0xFFFFFFFFu, 0xFFFFFFFFu}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        uint8_t* value = trigger_->actions.speech_settings.data() + core::TriggerActions::kSpeechRateOffset;
        for (int i = 0; i < 4; ++i) value[i] = uint8_t(c.stored >> (8 * i));
        ui::set_dialog_script([](QDialog& d) {
            d.reject();
            return int(QDialog::Rejected);
        });
        {
            CTriggerEvent50 dialog(trigger_, nullptr, config_.get());
            EXPECT_EQ(dialog.DoModal(), ui::kIdCancel);
        }
        EXPECT_EQ(u32_at(value), c.stored) << "a cancelled look changed the trigger";
        NotificationModel model(trigger_, config_.get());
        model.Open("korvex");
        model.Values().speech_on = 0;
        model.StoreSpeech();
        EXPECT_EQ(u32_at(value), c.stored) << "speech stored off changed the value";
        model.Values().speech_on = 1;
        model.StoreSpeech();
        EXPECT_EQ(u32_at(value), c.stored_on);
    }
}

TEST_F(TriggerEventTest, StoredRecipientsSplitAtSemicolons) {
    const struct {
        const char *addresses, *remarks;
        std::vector<std::pair<std::string, std::string>> rows;
    } cases[] = {
        {"a@b.de;c@d.de;", "A;;", {{"a@b.de", "A"}, {"c@d.de", ""}}},
        {"a@b.de;c@d.de", "A;B;", {{"a@b.de", "A"}}},  // the piece after the last ';' is dropped
        {"a@b.de;", "A;B;C;", {{"a@b.de", "A"}}},
        {"", "", {{"", ""}}},                           // at least one row
        {";;", "", {{"", ""}, {"", ""}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.addresses);
        std::vector<std::pair<std::string, std::string>> rows;
        for (const Recipient& r : split_recipients(c.addresses, c.remarks)) rows.emplace_back(r.address, r.remark);
        EXPECT_EQ(rows, c.rows);
    }
    // The list shows them under strings 160 and 161, half the width each.
    put_text(trigger_->actions.email_settings.data(), core::TriggerActions::kEmailRecipientsOffset, "a@b.de;c@d.de;");
    put_text(trigger_->actions.email_settings.data(), core::TriggerActions::kEmailRemarksOffset, "A;;");
    auto dialog = Open();
    auto* list = Control<ui::controls::CMultiEditListCtrl>(dialog.get(), te::kRecipients);
    ASSERT_EQ(list->GetItemCount(), 2);
    EXPECT_EQ(list->GetItemText(0, 1), "A");
    EXPECT_EQ(list->GetItemText(1, 0), "c@d.de");
    EXPECT_EQ(list->GetItemText(1, 1), "");
    EXPECT_EQ(list->headerItem()->text(0), "An (E-Mail-Adressen):");
    EXPECT_EQ(list->headerItem()->text(1), "Bemerkung");
    EXPECT_EQ(list->columnWidth(0), list->contentsRect().width() / 2);
}

TEST_F(TriggerEventTest, CheckListsShowTriggersAndUsedSetsWithTheirMarks) {
    trigger_->actions.triggers_arm = {0, 3};
    trigger_->actions.triggers_disarm = {2, 14};  // a row that does not exist is ignored
    trigger_->actions.sets_off = {1};
    auto dialog = Open();
    auto rows = [&](int id) {
        std::vector<std::pair<std::string, bool>> out;
        auto* list = Control<QTreeWidget>(dialog.get(), id);
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out.emplace_back(list->topLevelItem(i)->text(0).toStdString(),
                             list->topLevelItem(i)->checkState(0) == Qt::Checked);
        return out;
    };
    using Rows = std::vector<std::pair<std::string, bool>>;
    EXPECT_EQ(rows(te::kArmList), (Rows{{"Start", true}, {"Alarm", false}, {"Ende", false}, {"Reserve", true}}));
    EXPECT_EQ(rows(te::kDisarmList), (Rows{{"Start", false}, {"Alarm", false}, {"Ende", true}, {"Reserve", false}}));
    EXPECT_EQ(rows(te::kSwitchOnList), (Rows{{"Motor", false}, {"Pumpe", false}}));
    EXPECT_EQ(rows(te::kSwitchOffList), (Rows{{"Motor", false}, {"Pumpe", true}}));
    // The column leaves room for a scroll bar: more than 3 triggers, at least one set.
    const struct {
        int triggers, sets, list, expected;
    } widths[] = {{4, 0, te::kArmList, 145},  {3, 0, te::kDisarmList, 170}, {3, 1, te::kSwitchOnList, 145},
                  {4, 0, te::kSwitchOffList, 170}};
    for (const auto& w : widths) {
        config_->trigger_count = int16_t(w.triggers);
        config_->address_set_count = int16_t(w.sets);
        EXPECT_EQ(NotificationModel(trigger_, config_.get()).ListColumnWidth(w.list, 170), w.expected) << w.list;
    }
}

// ---- Enable rules ------------------------------------------------------------------

TEST_F(TriggerEventTest, SectionBoxesEnableTheirControls) {
    trigger_->section_switches[0] = 1;  // triggers on, sets off
    trigger_->section_switches[2] = 1;  // e-mail on, without subject
    trigger_->section_switches[4] = 1;  // speech on, speaking a text
    auto dialog = Open();
    auto enabled = [&](int id) { return Control(dialog.get(), id)->isEnabled(); };
    const struct {
        int id;
        bool on;
    } cases[] = {{te::kArmList, true},      {te::kDisarmList, true},   {te::kSwitchOnList, false},
                 {te::kSwitchOffList, false}, {te::kRecipients, true},  {te::kTestEmail, true},
                 {te::kAttach, true},        {te::kPhone, false},       {te::kTestSms, false},
                 {te::kConfigSpeech, true},  {te::kSpeechText, true},   {te::kWavePath, false},
                 {te::kBrowseWave, false}};
    for (const auto& c : cases) EXPECT_EQ(enabled(c.id), c.on) << c.id;
    EXPECT_EQ(Control<QLineEdit>(dialog.get(), te::kSubject)->text(), "VEXALOMITRON pro - Alarm");
    EXPECT_TRUE(Control<QRadioButton>(dialog.get(), te::kSpeakRadio)->isChecked());

    // The radio rule: a wave file needs its path and chooser, not the text or the voice.
    Click(dialog.get(), te::kWaveRadio);
    for (const auto& [id, on] : std::vector<std::pair<int, bool>>{
             {te::kWavePath, true}, {te::kBrowseWave, true}, {te::kSpeechText, false}, {te::kConfigSpeech, false}})
        EXPECT_EQ(enabled(id), on) << id;
    Click(dialog.get(), te::kSpeechOn);
    for (int id : {te::kWavePath, te::kWaveRadio, te::kTestSpeech, te::kConfigSpeech}) EXPECT_FALSE(enabled(id)) << id;
    Click(dialog.get(), te::kSmsOn);
    EXPECT_TRUE(enabled(te::kPhone));
}

// ---- The attachment check --------------------------------------------------------------

TEST_F(TriggerEventTest, AttachCheckRunsWithoutAWindow) {
    constexpr int16_t kWindow = core::kTriggerActWindowNewFile, kStart = core::kTriggerActStartRecording;
    const struct {
        int16_t flags;
        uint8_t mode;
        int64_t post;
        int result;
        std::vector<Shown> messages;
    } cases[] = {
        {0, 2, 0, 0, {{te::kMsgAttachNeedsWindow, 0}}},
        {int16_t(kWindow | kStart), 2, 0, 0, {{te::kMsgAttachStartTrigger, 0}}},
        {kWindow, 1, 0, 0, {{te::kMsgAttachNeedsTriggerMode, 0}}},
        {kWindow, 2, 100000, 1, {}},
        {kWindow, 2, 100001, 1, {{te::kMsgAttachLongPostTrigger, 10000}}},
        // Milliseconds are cut to 32 bits; the compare is unsigned.
        {kWindow, 2, 50000000000LL, 1, {{te::kMsgAttachLongPostTrigger, uint32_t(5000000000ULL)}}},
        {kWindow, 2, -1, 1, {{te::kMsgAttachLongPostTrigger, 0x99999999u}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.post);
        trigger_->actions.action_flags = c.flags;
        trigger_->actions.post_trigger_time = c.post;
        core::g_recording_mode = c.mode;
        ScriptedUser user;
        user.Answer(1);
        CTriggerEvent50 never_opened(trigger_, nullptr, config_.get());
        EXPECT_EQ(never_opened.CheckAttachSignalFile(), c.result);
        EXPECT_EQ(shown(user), c.messages);
    }
    // While a sheet runs, the mode its recording-mode page has staged counts.
    trigger_->actions.post_trigger_time = 0;
    core::g_recording_mode = 1;
    RecordingSettings staged;
    staged.mode = 2;
    RecordingModeModel page(staged, 0, [](bool) { return false; });
    EXPECT_EQ(NotificationModel(trigger_, config_.get()).CheckAttachSignalFile(), 1);
}

TEST_F(TriggerEventTest, AttachBoxRunsTheCheckOnEveryClick) {
    trigger_->section_switches[2] = 1;
    trigger_->actions.attach_signal_file = 1;
    trigger_->actions.action_flags = 0;  // no window of its own
    auto dialog = Open();
    auto* attach = Control<QCheckBox>(dialog.get(), te::kAttach);
    ASSERT_TRUE(attach->isChecked());
    ScriptedUser user;
    user.Answer(1);
    user.Answer(1);
    attach->click();  // clearing it is checked as well
    EXPECT_FALSE(attach->isChecked());
    attach->click();
    EXPECT_FALSE(attach->isChecked());
    EXPECT_EQ(codes(user), (std::vector<unsigned>{te::kMsgAttachNeedsWindow, te::kMsgAttachNeedsWindow}));
}

// ---- The recipient list --------------------------------------------------------------

TEST_F(TriggerEventTest, RecipientClicksAppendEditAndSelect) {
    NotificationModel model(trigger_, config_.get());
    const struct {
        const char* what;
        int row, column;
        bool double_click;
        RecipientClick expected;
        size_t rows_after;
    } cases[] = {
        {"below the last row", 2, 1, false, {true, 2, 1, 2}, 3},
        {"filled cell", 0, 0, false, {false, -1, -1, 0}, 2},
        {"empty cell", 0, 1, false, {false, 0, 1, 0}, 2},
        {"filled cell twice", 0, 0, true, {false, 0, 0, 0}, 2},
        {"nowhere", -1, -1, false, {false, -1, -1, -1}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        model.Values().recipients = {{"a@b.de", ""}, {"c@d.de", "x"}};
        const RecipientClick got = model.RecipientsClick(c.row, c.column, c.double_click);
        EXPECT_EQ(got.append, c.expected.append);
        EXPECT_EQ(got.edit_row, c.expected.edit_row);
        EXPECT_EQ(got.edit_column, c.expected.edit_column);
        EXPECT_EQ(got.select_row, c.expected.select_row);
        EXPECT_EQ(model.Values().recipients.size(), c.rows_after);
    }
    // Delete: one row is emptied but kept; of several, the selected go.
    model.Values().recipients = {{"a@b.de", "A"}};
    model.RecipientsDelete({0});
    ASSERT_EQ(model.Values().recipients.size(), 1u);
    EXPECT_EQ(model.Values().recipients[0].address, "");
    model.Values().recipients = {{"a", ""}, {"b", ""}, {"c", ""}};
    model.RecipientsDelete({2, 0});
    ASSERT_EQ(model.Values().recipients.size(), 1u);
    EXPECT_EQ(model.Values().recipients[0].address, "b");
}

TEST_F(TriggerEventTest, ClickBelowTheRowsOpensAnEditorAndDeleteRemovesSelectedRows) {
    put_text(trigger_->actions.email_settings.data(), core::TriggerActions::kEmailRecipientsOffset, "a@b.de;c@d.de;");
    trigger_->section_switches[2] = 1;
    auto dialog = Open();
    dialog->show();
    auto* list = Control<ui::controls::CMultiEditListCtrl>(dialog.get(), te::kRecipients);
    const QRect last = list->visualItemRect(list->topLevelItem(1));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(10, last.bottom() + 3));
    ASSERT_EQ(list->GetItemCount(), 3);
    ui::controls::CInPlaceEdit* editor = list->Editor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Row(), 2);
    editor->setText("e@f.de");
    editor->Finish();
    EXPECT_EQ(dialog->Model().Values().recipients[2].address, "e@f.de");

    list->clearSelection();
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_EQ(list->GetItemCount(), 1);
    EXPECT_EQ(list->GetItemText(0, 0), "c@d.de");
    EXPECT_EQ(dialog->Model().TestRecipients(), "c@d.de");
}

// ---- OK: the store steps -----------------------------------------------------------------

TEST_F(TriggerEventTest, EmailRowChecks) {
    const std::string long_address = std::string(493, 'x') + "@b.de";  // 499 with its ';'
    const struct {
        const char* what;
        std::vector<Recipient> rows;
        unsigned code;
        std::string addresses, remarks;
    } cases[] = {
        {"the single empty row", {{"", ""}}, te::kMsgBadAddress, "", ""},
        {"two characters without at sign", {{"ab", ""}}, te::kMsgBadAddress, "", ""},
        {"at sign without full stop", {{"name@host", ""}}, te::kMsgBadAddress, "", ""},
        {"full stop only before the at sign", {{"a.b@cd", "R"}}, 0, "a.b@cd;", "R;"},
        {"one character passes the row check", {{"x", "1"}, {"a@b.de", "2"}}, 0, "x;a@b.de;", "1;2;"},
        {"one character alone is too short", {{"x", ""}}, te::kMsgBadAddress, "", ""},
        {"empty rows store nothing", {{"a@b.de", "A"}, {"", "B"}, {"c@d.de", "C"}}, 0, "a@b.de;c@d.de;", "A;C;"},
        {"only an at sign", {{"@", ""}, {"a@b.de", ""}}, te::kMsgBadAddress, "", ""},
        {"only full stops and at signs", {{"@.@.@.@", ""}}, te::kMsgBadAddress, "", ""},
        {"a semicolon in an address", {{"a@b.de;c@d.de", ""}}, te::kMsgBadAddress, "", ""},
        {"a semicolon in a remark", {{"a@b.de", "x;y"}}, 0, "a@b.de;", "x,y;"},
        {"addresses of 499 bytes", {{long_address, ""}}, 0, long_address + ";", ";"},
        {"addresses of 500 bytes", {{long_address + "z", ""}}, te::kMsgBadAddress, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto& block = trigger_->actions.email_settings;
        block.fill(0);
        put_text(block.data(), core::TriggerActions::kEmailRecipientsOffset, "old@mail.de;");
        NotificationModel model(trigger_, config_.get());
        model.Values().email_on = 1;
        model.Values().recipients = c.rows;
        model.Values().message_text = "Text";
        model.Values().subject = "Betreff";
        const StoreResult result = model.StoreEmail();
        EXPECT_EQ(result.code, c.code);
        if (c.code) {
            EXPECT_EQ(result.focus, te::kRecipients);
            // A refused entry leaves what was stored.
            EXPECT_EQ(stored_addresses(*trigger_), "old@mail.de;");
            continue;
        }
        EXPECT_EQ(stored_addresses(*trigger_), c.addresses);
        EXPECT_EQ(stored_remarks(*trigger_), c.remarks);
        EXPECT_EQ(stored_subject(*trigger_), "Betreff");
        EXPECT_EQ(trigger_->actions.action_flags & core::kTriggerActEmail, core::kTriggerActEmail);
    }
    NotificationModel model(trigger_, config_.get());
    model.Values().email_on = 1;
    model.Values().recipients = {{"a@b.de", ""}};
    const StoreResult no_text = model.StoreEmail();
    EXPECT_EQ(no_text.code, te::kMsgNoMessageText);
    EXPECT_EQ(no_text.focus, te::kMessage);
}

TEST_F(TriggerEventTest, SmsAndSpeechSteps) {
    const struct {
        std::string phone, text;
        unsigned code;
        int focus;
    } cases[] = {
        {"+49 1", std::string(160, 's'), 0, 0},
        {"+49 1", std::string(161, 's'), te::kMsgSmsTooLong, te::kSmsText},
        {"", "kurz", te::kMsgNoPhone, te::kPhone},
        // 100 characters that do not fit the field's 199 bytes.
        {"+49 1", [] { std::string s; for (int i = 0; i < 100; ++i) s += "\xC3\xA4"; return s; }(), te::kMsgSmsTooLong,
         te::kSmsText},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.size());
        NotificationModel model(trigger_, config_.get());
        model.Values().sms_on = 1;
        model.Values().phone = c.phone;
        model.Values().sms_text = c.text;
        const StoreResult result = model.StoreSms();
        EXPECT_EQ(result.code, c.code);
        EXPECT_EQ(result.focus, c.focus);
        if (c.code) continue;
        const uint8_t* block = trigger_->actions.sms_settings.data();
        EXPECT_EQ(field(block, 300, 50), c.phone);
        EXPECT_EQ(field(block, 350, 200), c.text);
        EXPECT_TRUE(trigger_->actions.action_flags & core::kTriggerActSms);
    }
    // Speech: the mode, the path and the text; off keeps both.
    NotificationModel model(trigger_, config_.get());
    model.Values().speech_on = 1;
    model.Values().wave = true;
    model.Values().wave_path = "/tmp/bell.wav";
    model.Values().speech_text = "Achtung";
    EXPECT_EQ(model.StoreSpeech().code, 0u);
    const uint8_t* speech = trigger_->actions.speech_settings.data();
    EXPECT_EQ(u32_at(speech + 264), 1u);
    EXPECT_EQ(field(speech, 268, 260), "/tmp/bell.wav");
    EXPECT_EQ(trigger_->actions.speech_text, "Achtung");
    EXPECT_TRUE(trigger_->actions.action_flags & core::kTriggerActSpeech);
    model.Values().speech_on = 0;
    model.StoreSpeech();
    EXPECT_FALSE(trigger_->actions.action_flags & core::kTriggerActSpeech);
    EXPECT_EQ(trigger_->actions.speech_text, "Achtung");
    EXPECT_EQ(trigger_->section_switches[4], 0);
}

// Fields refuse what their stored room cannot hold (bytes of UTF-8); what
// comes in longer by other ways is cut at a character boundary.
TEST_F(TriggerEventTest, FieldsKeepToTheirStoredLimits) {
    trigger_->section_switches[2] = trigger_->section_switches[3] = trigger_->section_switches[4] = 1;
    trigger_->actions.speech_settings[264] = 1;  // a wave file: its path field is open
    auto dialog = Open();
    dialog->show();
    const std::string ae = "\xC3\xA4";  // two bytes
    auto repeat = [](const std::string& piece, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += piece;
        return out;
    };
    const struct {
        int id;
        std::string typed;
        size_t kept_bytes;
    } cases[] = {
        {te::kPhone, std::string(60, '1'), 49},  {te::kPhone, repeat(ae, 30), 48},
        {te::kWavePath, std::string(300, 'w'), 259}, {te::kSubject, repeat(ae, 600), 998},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        auto* edit = Control<QLineEdit>(dialog.get(), c.id);
        edit->clear();
        for (const QChar ch : QString::fromStdString(c.typed)) edit->insert(QString(ch));  // typed one by one
        EXPECT_EQ(size_t(edit->text().toUtf8().size()), c.kept_bytes);
    }
    NotificationModel model(trigger_, config_.get());
    model.Values().speech_on = 1;
    model.Values().speech_text = std::string(65534, 't') + ae;  // the last character does not fit
    model.StoreSpeech();
    EXPECT_EQ(trigger_->actions.speech_text.size(), 65534u);
    model.Values().email_on = 1;
    model.Values().recipients = {{"a@b.de", ""}};
    model.Values().subject = std::string(998, 's') + ae;
    model.Values().message_text = std::string(70000, 'm');
    ASSERT_EQ(model.StoreEmail().code, 0u);
    EXPECT_EQ(stored_subject(*trigger_), std::string(998, 's'));
    EXPECT_EQ(trigger_->actions.email_text.size(), 65535u);
}

// OK runs the steps in order; what an earlier step wrote stays when a later
// one fails, also when the user then cancels.
TEST_F(TriggerEventTest, FailedSmsStepKeepsTheNewEmailSettings) {
    auto dialog = Open();
    dialog->show();
    Click(dialog.get(), te::kSetsOn);
    Control<QTreeWidget>(dialog.get(), te::kSwitchOnList)->topLevelItem(1)->setCheckState(0, Qt::Checked);
    Click(dialog.get(), te::kEmailOn);
    dialog->Model().Values().recipients = {{"chef@werk.de", "Chef"}};
    Control<QPlainTextEdit>(dialog.get(), te::kMessage)->setPlainText("Alarm!");
    Click(dialog.get(), te::kSmsOn);  // without a phone number

    ScriptedUser user;
    user.Answer(1);
    Click(dialog.get(), ui::kIdOk);
    EXPECT_EQ(codes(user), std::vector<unsigned>{te::kMsgNoPhone});
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->focusWidget(), Control(dialog.get(), te::kPhone));
    dialog->reject();

    EXPECT_EQ(trigger_->actions.sets_on, std::vector<int32_t>{1});
    EXPECT_EQ(stored_addresses(*trigger_), "chef@werk.de;");
    EXPECT_EQ(stored_remarks(*trigger_), "Chef;");
    EXPECT_EQ(stored_subject(*trigger_), "VEXALOMITRON pro - Alarm");
    EXPECT_EQ(trigger_->actions.email_text, "Alarm!");
    EXPECT_EQ(trigger_->section_switches[2], 1);
    EXPECT_EQ(trigger_->section_switches[3], 1);
    EXPECT_FALSE(trigger_->actions.action_flags & core::kTriggerActSms);
}

TEST_F(TriggerEventTest, EmailOffKeepsAddressesAndSubjectAndDropsTheText) {
    auto& block = trigger_->actions.email_settings;
    put_text(block.data(), core::TriggerActions::kEmailRecipientsOffset, "a@b.de;");
    put_text(block.data(), core::TriggerActions::kEmailRemarksOffset, "A;");
    put_text(block.data(), core::TriggerActions::kEmailSubjectOffset, "Betreff");
    trigger_->actions.email_text = "Text";
    trigger_->actions.action_flags = core::kTriggerActEmail;
    trigger_->section_switches[2] = 1;
    {
        auto dialog = Open();
        Click(dialog.get(), te::kEmailOn);
        ui::set_dialog_script([](QDialog& d) {
            d.accept();
            return d.result();
        });
        EXPECT_EQ(ui::run_modal(*dialog), QDialog::Accepted);
    }
    EXPECT_EQ(trigger_->actions.email_text, "");
    EXPECT_FALSE(trigger_->actions.action_flags & core::kTriggerActEmail);
    EXPECT_EQ(stored_addresses(*trigger_), "a@b.de;");
    EXPECT_EQ(stored_subject(*trigger_), "Betreff");

    auto dialog = Open();
    Click(dialog.get(), te::kEmailOn);
    auto* list = Control<ui::controls::CMultiEditListCtrl>(dialog.get(), te::kRecipients);
    EXPECT_EQ(list->GetItemText(0, 0), "a@b.de");
    EXPECT_EQ(list->GetItemText(0, 1), "A");
    EXPECT_EQ(Control<QLineEdit>(dialog.get(), te::kSubject)->text(), "Betreff");
    EXPECT_EQ(Control<QPlainTextEdit>(dialog.get(), te::kMessage)->toPlainText(), "");
}

// ---- The libraries ----------------------------------------------------------------------

TEST_F(TriggerEventTest, BlocksCarryTheTextsLengthsAndNoPointers) {
    trigger_->actions.email_settings.fill(0xAB);
    trigger_->actions.email_text = "12345";
    trigger_->actions.attach_signal_file = 1;
    const EmailBlock mail = email_block(trigger_->actions);
    EXPECT_EQ(mail[2804] | mail[2805] << 8, 5);
    EXPECT_EQ(u32_at(mail.data() + 2808), 0u);
    EXPECT_EQ(u32_at(mail.data() + 2812), 1u);
    EXPECT_EQ(mail[2803], 0xAB);
    trigger_->actions.speech_text = std::string(70000, 't');  // more than 16 bits can say
    const SpeechBlock speech = speech_block(trigger_->actions);
    EXPECT_EQ(speech[528] | speech[529] << 8, 0xFFFF);
    EXPECT_EQ(u32_at(speech.data() + 532), 0u);
}

TEST_F(TriggerEventTest, ConfigurationButtonsChangeTheTriggerAtOnce) {
    std::memset(trigger_->actions.sms_settings.data(), 'x', 550);
    trigger_->section_switches[2] = trigger_->section_switches[3] = trigger_->section_switches[4] = 1;
    auto dialog = Open();
    Click(dialog.get(), te::kConfigEmail);
    Click(dialog.get(), te::kConfigSms);
    Click(dialog.get(), te::kConfigSpeech);
    dialog->reject();
    // The stand-ins name a server and end their texts in the block.
    EXPECT_EQ(field(trigger_->actions.email_settings.data(), 4, 200), "localhost");
    EXPECT_EQ(trigger_->actions.sms_settings[349], 0);
    EXPECT_EQ(trigger_->actions.sms_settings[549], 0);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(dialog->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(TriggerEventTest, TestButtonsThroughTheStandIns) {
    put_text(trigger_->actions.email_settings.data(), core::TriggerActions::kEmailRecipientsOffset, "x@y.de;");
    trigger_->section_switches[2] = trigger_->section_switches[3] = trigger_->section_switches[4] = 1;
    auto dialog = Open();
    dialog->Model().Values().recipients = {{"a@b.de", ""}, {"c@d.de", "zwei"}};
    Control<QLineEdit>(dialog.get(), te::kSubject)->setText("Probe");
    Control<QPlainTextEdit>(dialog.get(), te::kMessage)->setPlainText("Zeile 1\nZeile 2");
    Control<QLineEdit>(dialog.get(), te::kPhone)->setText("+49 171 1");
    Control<QPlainTextEdit>(dialog.get(), te::kSmsText)->setPlainText("Kurz");
    Control<QLineEdit>(dialog.get(), te::kSpeechText)->setText("Achtung");

    ScriptedUser user;
    for (int i = 0; i < 3; ++i) user.Answer(1);
    Click(dialog.get(), te::kTestEmail);  // transport 0: MAPI
    trigger_->actions.email_settings[0] = 1;
    put_text(trigger_->actions.email_settings.data(), 4, "smtp.werk.de");
    put_text(trigger_->actions.email_settings.data(), 204, "anlage@werk.de");
    Click(dialog.get(), te::kTestEmail);
    Click(dialog.get(), te::kTestSms);
    Click(dialog.get(), te::kTestSpeech);
    Click(dialog.get(), te::kWaveRadio);
    Control<QLineEdit>(dialog.get(), te::kWavePath)->setText("/tmp/bell.wav");
    Click(dialog.get(), te::kTestSpeech);

    EXPECT_EQ(codes(user), (std::vector<unsigned>{te::kMsgEmailSent, te::kMsgEmailSent, te::kMsgSmsSent}));
    EXPECT_EQ(dialog->Status(), nullptr);
    EXPECT_FALSE(dialog->SmsTestRunning());
    const auto mail = Spool("email.txt");
    ASSERT_EQ(mail.size(), 2u);
    EXPECT_EQ(mail[0].at("call"), "SendMAPIMail");
    EXPECT_EQ(mail[0].at("to"), "a@b.de;c@d.de");  // as shown, without the last ';'
    EXPECT_EQ(mail[0].at("subject"), "Probe");
    EXPECT_EQ(mail[0].at("text"), "Zeile 1\\nZeile 2");
    EXPECT_EQ(mail[0].at("attachment"), "");
    EXPECT_EQ(mail[1].at("call"), "SendSMTPMail");
    EXPECT_EQ(mail[1].at("server"), "smtp.werk.de");
    EXPECT_EQ(mail[1].at("from"), "anlage@werk.de");
    EXPECT_EQ(mail[1].at("to"), "a@b.de;c@d.de");
    const auto sms = Spool("sms.txt");
    ASSERT_EQ(sms.size(), 1u);
    EXPECT_EQ(sms[0].at("call"), "SendSmsAsync");
    EXPECT_EQ(sms[0].at("number"), "+49 171 1");
    EXPECT_EQ(sms[0].at("text"), "Kurz");
    const auto speech = Spool("speech.txt");
    ASSERT_EQ(speech.size(), 2u);
    EXPECT_EQ(speech[0].at("call"), "Speak");
    EXPECT_EQ(speech[0].at("text"), "Achtung");
    EXPECT_EQ(speech[0].at("rate"), "150");  // raised for the library, not in the trigger
    EXPECT_EQ(speech[1].at("call"), "PlayWav");
    EXPECT_EQ(speech[1].at("file"), "/tmp/bell.wav");
    // The tests wrote nothing into the trigger.
    EXPECT_EQ(stored_addresses(*trigger_), "x@y.de;");
    EXPECT_EQ(stored_subject(*trigger_), "");
}

TEST_F(TriggerEventTest, EmailTestShowsTheLibrarysCode) {
    const std::string blocker = (root_ / "blocker").string();
    std::ofstream(blocker) << "x";
    setenv("KORVEX_NOTIFY_SPOOL", (blocker + "/spool").c_str(), 1);
    trigger_->section_switches[2] = 1;
    auto dialog = Open();
    ScriptedUser user;
    user.Answer(1);
    Click(dialog.get(), te::kTestEmail);
    EXPECT_EQ(codes(user), std::vector<unsigned>{te::kMsgNotifySpoolFailed});
}

TEST_F(TriggerEventTest, MissingOrBrokenLibrariesDoNothing) {
    const struct {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
    } cases[] = {
        {"no libraries", {}},
        {"files that are no libraries", {{"EMail", ""}, {"SMS", ""}, {"vexspeech", ""}}},
        // Libraries without the exports the commands bind.
        {"other libraries' exports", {{"EMail", "SMS"}, {"SMS", "vexspeech"}, {"vexspeech", "EMail"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(root_ / "libs");
        UseLibraries(c.files);
        trigger_->section_switches[2] = trigger_->section_switches[3] = trigger_->section_switches[4] = 1;
        const core::TriggerActions before = trigger_->actions;
        auto dialog = Open();
        ScriptedUser user;
        for (int id : {te::kConfigEmail, te::kConfigSms, te::kConfigSpeech, te::kTestEmail, te::kTestSms,
                       te::kTestSpeech})
            Click(dialog.get(), id);
        EXPECT_TRUE(user.Seen().empty());
        EXPECT_FALSE(fs::exists(spool_));
        EXPECT_EQ(trigger_->actions.email_settings, before.email_settings);
        EXPECT_EQ(trigger_->actions.sms_settings, before.sms_settings);
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
}

// The user closes the status window before the SMS library confirms: the
// wait ends with 0x810129 and the library stays loaded until it confirms.
TEST_F(TriggerEventTest, ClosedStatusWindowEndsTheSmsWait) {
    const std::string blocker = (root_ / "blocker").string();
    std::ofstream(blocker) << "x";
    setenv("KORVEX_NOTIFY_SPOOL", (blocker + "/spool").c_str(), 1);  // the send never goes out
    trigger_->section_switches[3] = 1;
    auto dialog = Open();
    ScriptedUser user;
    user.Answer(1);
    Click(dialog.get(), te::kTestSms);
    ASSERT_TRUE(dialog->SmsTestRunning());
    ASSERT_NE(dialog->Status(), nullptr);
    EXPECT_TRUE(dialog->Status()->isVisible());
    EXPECT_EQ(ui::find_control<QLabel>(dialog->Status(), ui::kIdStatusText)->text(), "Sende SMS...");
    EXPECT_TRUE(user.Seen().empty());
    QTest::mouseClick(ui::find_control<QPushButton>(dialog->Status(), ui::kIdCancel), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog->SmsTestRunning(); }));
    EXPECT_EQ(codes(user), std::vector<unsigned>{te::kMsgSmsNotConfirmed});
    EXPECT_EQ(dialog->Status(), nullptr);
    EXPECT_GE(reap_sms_sends(), 1);

    // A later send that the same library confirms lets the kept one go.
    setenv("KORVEX_NOTIFY_SPOOL", spool_.c_str(), 1);
    user.Answer(1);
    Click(dialog.get(), te::kTestSms);
    EXPECT_EQ(codes(user), (std::vector<unsigned>{te::kMsgSmsNotConfirmed, te::kMsgSmsSent}));
    EXPECT_EQ(reap_sms_sends(), 0);
}

TEST(SmsKeeperTest, KeepsALibraryUntilItConfirms) {
    bool confirmed = false;
    int released = 0;
    keep_until_confirmed([&] { return confirmed; }, [&] { ++released; });
    EXPECT_EQ(reap_sms_sends(), 1);
    EXPECT_EQ(released, 0);
    confirmed = true;
    EXPECT_EQ(reap_sms_sends(), 0);
    EXPECT_EQ(reap_sms_sends(), 0);
    EXPECT_EQ(released, 1);
}

// ---- Wave file, help, resources -----------------------------------------------------------

TEST_F(TriggerEventTest, WaveChooserTakesTheChosenPath) {
    trigger_->section_switches[4] = 1;
    put_text(trigger_->actions.speech_settings.data(), 264, "\x01");
    auto dialog = Open();
    const std::string chosen = (root_ / "gong.wav").string();
    std::ofstream(chosen) << "RIFF";
    QString start;
    ui::set_dialog_script([&](QDialog& d) {
        auto& chooser = dynamic_cast<QFileDialog&>(d);
        start = chooser.defaultSuffix();
        chooser.selectFile(QString::fromStdString(chosen));
        d.accept();  // the chooser's own accept, which takes the file
        return int(QDialog::Accepted);
    });
    Click(dialog.get(), te::kBrowseWave);
    EXPECT_EQ(start, "wav");
    EXPECT_EQ(Control<QLineEdit>(dialog.get(), te::kWavePath)->text().toStdString(), chosen);
    EXPECT_EQ(dialog->Model().Values().wave_path, chosen);
}

class EventRecordingHelp : public ui::HelpService {
public:
    void WinHelp(uint32_t data, int command) override { calls.emplace_back(data, command); }
    std::vector<std::pair<uint32_t, int>> calls;
};

TEST_F(TriggerEventTest, HelpKeyOpensTheDialogTopic) {
    EventRecordingHelp help;
    ui::set_help_service(&help);
    auto dialog = Open();
    QTest::keyClick(dialog.get(), Qt::Key_F1);
    ui::set_help_service(nullptr);
    EXPECT_EQ(help.calls, (std::vector<std::pair<uint32_t, int>>{{te::kHelpTopic, core::kHelpContext}}));
}

class TriggerEventResourcesTest : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { ui::ResourceSource::instance().UseBuiltIn(); }
};

TEST_P(TriggerEventResourcesTest, EveryIdInUseExists) {
    korvex::ui::test::MessageTextFn message_text = nullptr;
    ASSERT_TRUE(korvex::ui::test::use_language_resources(GetParam(), &message_text));
    const ui::ResourceSource& source = ui::ResourceSource::instance();
    for (uint32_t id : {uint32_t(ui::res::kStrProgramTitle), te::kStrSendingEmail, te::kStrSendingSms,
                        te::kStrAddressColumn, te::kStrRemarkColumn})
        EXPECT_FALSE(source.String(id).empty()) << "string " << id;
    // Every control with a text: the caption, the buttons, boxes, labels and groups.
    auto config = std::make_unique<core::ProjectConfigRecord>();
    CTriggerEvent50 dialog(&config->triggers[0], nullptr, config.get());
    EXPECT_FALSE(source.DialogText(te::kTemplate, 0).empty());
    for (QGroupBox* group : dialog.findChildren<QGroupBox*>())
        EXPECT_FALSE(group->title().isEmpty()) << group->objectName().toStdString();
    for (QAbstractButton* button : dialog.findChildren<QAbstractButton*>())
        EXPECT_FALSE(button->text().isEmpty()) << button->objectName().toStdString();
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->objectName() != ui::control_name(te::kName)) {
            EXPECT_FALSE(label->text().isEmpty()) << label->objectName().toStdString();
        }
    }
    if (message_text)
        for (unsigned code : te::kUsedMessages) {
            const char* text = message_text(code);
            EXPECT_TRUE(text && *text) << std::hex << code;
        }
}

INSTANTIATE_TEST_SUITE_P(Sources, TriggerEventResourcesTest,
                         ::testing::Values(nullptr, "talmuna_de.so", "talmuna_en.so", "talmuna_fr.so"));

// ---- For people to look at -------------------------------------------------------------------

class XvfbTriggerEvent : public TriggerEventTest {};

TEST_F(XvfbTriggerEvent, DialogForReview) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    trigger_->section_switches[0] = trigger_->section_switches[2] = trigger_->section_switches[4] = 1;
    trigger_->actions.triggers_arm = {0};
    put_text(trigger_->actions.email_settings.data(), core::TriggerActions::kEmailRecipientsOffset,
             "leitstand@werk.de;schicht@werk.de;");
    put_text(trigger_->actions.email_settings.data(), core::TriggerActions::kEmailRemarksOffset, "Leitstand;Schicht;");
    trigger_->actions.email_text = "Der Trigger Alarm hat ausgelöst.";
    trigger_->actions.speech_text = "Achtung, Alarm";
    auto dialog = Open();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    ui::test::save_screen(dialog.get(), "trigger_event_dialog");
}

}  // namespace
