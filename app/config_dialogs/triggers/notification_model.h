#pragma once
// The trigger notification dialog's logic without widgets: the values the
// dialog shows, taken from one trigger of a configuration record when it
// opens and written back by the five store steps of OK; the enable rules,
// the recipient list's clicks and keys, and the attachment check.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/config/project_config_record.h"

namespace korvex::config_dialogs {

// Control ids of template 274.
namespace te {
inline constexpr uint32_t kTemplate = 274;
inline constexpr uint32_t kHelpTopic = 0x20112;
inline constexpr int kName = 1052;
inline constexpr int kArmOn = 1276, kArmList = 1044, kDisarmList = 1043;
inline constexpr int kSetsOn = 1277, kSwitchOnList = 1046, kSwitchOffList = 1045;
inline constexpr int kEmailOn = 1278, kRecipients = 1041, kSubject = 1061, kMessage = 1063, kAttach = 1280,
                     kConfigEmail = 1076, kTestEmail = 1075;
inline constexpr int kSmsOn = 1279, kPhone = 1281, kSmsText = 1064, kConfigSms = 1071, kTestSms = 1073;
inline constexpr int kSpeechOn = 1282, kWaveRadio = 1283, kWavePath = 1284, kBrowseWave = 1203, kSpeakRadio = 1285,
                     kSpeechText = 1048, kConfigSpeech = 1072, kTestSpeech = 1074;
// Labels and group boxes of the template.
inline constexpr int kNameLabel = 0xFFF1, kArmGroup = 0xFFF2, kArmLabel = 0xFFF3, kDisarmLabel = 0xFFF4,
                     kSetsGroup = 0xFFF5, kSwitchOnLabel = 0xFFF6, kSwitchOffLabel = 0xFFF7, kEmailGroup = 0xFFF8,
                     kSubjectLabel = 0xFFF9, kMessageLabel = 0xFFFA, kSmsGroup = 0xFFFB, kPhoneLabel = 0xFFFC,
                     kSmsTextLabel = 0xFFFD, kSpeechGroup = 0xFFFE;

inline constexpr uint32_t kStrSendingEmail = 157, kStrSendingSms = 148, kStrAddressColumn = 160,
                          kStrRemarkColumn = 161;

inline constexpr uint32_t kMsgBadAddress = 0x20100B03, kMsgNoMessageText = 0x20100B05, kMsgNoPhone = 0x20100B06,
                          kMsgSmsTooLong = 0x20100B07, kMsgAttachNeedsWindow = 0x20100B22,
                          kMsgAttachStartTrigger = 0x20100B23, kMsgAttachNeedsTriggerMode = 0x20100B24,
                          kMsgAttachLongPostTrigger = 0x810126, kMsgEmailSent = 0x810124, kMsgSmsSent = 0x810125,
                          kMsgSmsNotConfirmed = 0x810129;
// What the notification stand-ins answer when they cannot hand a message on.
inline constexpr uint32_t kMsgNotifySpoolFailed = 0x20100B30;
inline constexpr uint32_t kUsedMessages[] = {kMsgBadAddress,        kMsgNoMessageText,         kMsgNoPhone,
                                             kMsgSmsTooLong,        kMsgAttachNeedsWindow,     kMsgAttachStartTrigger,
                                             kMsgAttachNeedsTriggerMode, kMsgAttachLongPostTrigger, kMsgEmailSent,
                                             kMsgSmsSent,           kMsgSmsNotConfirmed,       kMsgNotifySpoolFailed};

// Limits of the stored fields, in bytes without the terminator.
inline constexpr size_t kPhoneMax = 49, kWavePathMax = 259, kSubjectMax = 999, kRecipientListMax = 499,
                        kTextMax = 65535;
// An SMS holds at most 160 characters and must fit its 200-byte field.
inline constexpr size_t kSmsCharsMax = 160, kSmsBytesMax = 199;
// A post-trigger time above this (10 s) gets a word about the attachment.
inline constexpr uint64_t kAttachInfoTicks = 100000;
// The check lists lose this much of their column when they may scroll.
inline constexpr int kScrollRoom = 25;
}  // namespace te

struct Recipient {
    std::string address, remark;
};

// The dialog's values, as its controls show them.
struct NotificationValues {
    std::string name;
    // Check boxes 1276, 1277, 1278, 1279, 1282.
    int32_t arm_on = 0, sets_on = 0, email_on = 0, sms_on = 0, speech_on = 0;
    // Rows of the check lists: trigger names, used address sets.
    std::vector<std::string> trigger_rows, set_rows;
    // Check marks by row: 1044, 1043, 1046, 1045.
    std::vector<bool> arm, disarm, switch_on, switch_off;
    std::vector<Recipient> recipients;
    std::string subject, message_text;
    int32_t attach = 0;
    std::string phone, sms_text;
    bool wave = false;  // radio 1283; 1285 otherwise
    std::string wave_path, speech_text;
};

// Where OK stopped: the message code and the control that gets the focus.
struct StoreResult {
    uint32_t code = 0;
    int focus = 0;
};

// What a click on the recipient list does: the row appended (if any), the
// cell to edit (row -1: none) and the row to select (-1: every row).
struct RecipientClick {
    bool append = false;
    int edit_row = -1, edit_column = -1;
    int select_row = -1;
};

class NotificationModel {
public:
    // `config` is the record the trigger belongs to (its trigger and set
    // names fill the check lists).
    NotificationModel(core::TriggerConfig* trigger, const core::ProjectConfigRecord* config);

    core::TriggerConfig* Trigger() const { return trigger_; }
    NotificationValues& Values() { return values_; }
    const NotificationValues& Values() const { return values_; }

    // The dialog opens: values from the trigger (a speech value below 100
    // becomes 150 in the trigger at once), then the enable rules.
    void Open(const std::string& program_title);
    // Enable rules; every control starts enabled.
    bool Enabled(int id) const;
    void OnCheckArmTriggers();
    void OnCheckSwitchSets();
    // With the box checked and no subject, the subject becomes the program
    // title, " - " and the trigger's name.
    void OnCheckEmail(const std::string& program_title);
    void OnCheckSms();
    void OnCheckSpeech();
    void OnRadio();  // 1283 and 1285
    // Box 1280: the check runs on every click; a refusal clears the flag.
    void OnCheckAttach();
    // 1 when the e-mail may attach the recording's signal file; else 0 after
    // a message. Reads only the trigger and the recording mode.
    int CheckAttachSignalFile() const;

    // Width of a check list's column for a client area of `client_width`.
    int ListColumnWidth(int list_id, int client_width) const;

    // Clicks on the recipient list at (row, column) as its hit test gives
    // them; an appended row is already in the values.
    RecipientClick RecipientsClick(int row, int column, bool double_click);
    // Delete: with one row its texts are emptied, else the selected rows go.
    void RecipientsDelete(const std::vector<int>& selected_rows);
    // The e-mail test's recipients: every row's address, ";" between them.
    std::string TestRecipients() const;

    // OK: the five store steps in order; the first failure stops them.
    StoreResult Store();
    StoreResult StoreSwitchSets();
    StoreResult StoreArmLists();
    StoreResult StoreEmail();
    StoreResult StoreSms();
    StoreResult StoreSpeech();

private:
    void SetEnabled(std::initializer_list<int> ids, bool on);

    core::TriggerConfig* trigger_;
    const core::ProjectConfigRecord* config_;
    NotificationValues values_;
    std::map<int, bool> disabled_;
};

// The recipients and remarks as stored: each piece before a ";" is one row;
// text after the last ";" is dropped; at least one (empty) row.
std::vector<Recipient> split_recipients(const std::string& addresses, const std::string& remarks);

}  // namespace korvex::config_dialogs
