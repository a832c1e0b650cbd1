#include "config_dialogs/triggers/notification_model.h"

#include <algorithm>
#include <cstring>

#include "config_dialogs/triggers/notification_calls.h"
#include "config_dialogs/recording_mode/recording_mode_model.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/shared_helpers.h"
#include "core/triggers/trigger_actions.h"

namespace korvex::config_dialogs {

namespace {

using core::TriggerActions;

enum Section { kArmSection, kSetsSection, kEmailSection, kSmsSection, kSpeechSection };

constexpr int kTriggerMode = 2;
constexpr size_t kMinAddressesChars = 7;

uint32_t get_u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put_u32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// At most `max` bytes, cut at a character boundary.
std::string cut_utf8(const std::string& text, size_t max) {
    if (text.size() <= max) return text;
    size_t n = max;
    while (n > 0 && (uint8_t(text[n]) & 0xC0) == 0x80) --n;
    return text.substr(0, n);
}

std::string field_name(const char (&name)[50]) { return std::string(name, strnlen(name, sizeof name)); }

std::vector<std::string> split_pieces(const std::string& text) {
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t end; (end = text.find(';', start)) != std::string::npos; start = end + 1)
        pieces.push_back(text.substr(start, end - start));
    return pieces;
}

// Check marks of `rows` rows from a stored list of row numbers.
std::vector<bool> checks_of(const std::vector<int32_t>& list, size_t rows) {
    std::vector<bool> checks(rows, false);
    for (int32_t row : list)
        if (row >= 0 && size_t(row) < rows) checks[size_t(row)] = true;
    return checks;
}

// The numbers of the checked rows, ascending, at most 15.
std::vector<int32_t> checked_rows(const std::vector<bool>& checks) {
    std::vector<int32_t> rows;
    for (size_t i = 0; i < checks.size() && rows.size() < size_t(core::kMaxTriggers); ++i)
        if (checks[i]) rows.push_back(int32_t(i));
    return rows;
}

// The two lists of a section: the checked rows, none while it is off.
void store_lists(int32_t on, const std::vector<bool>& first_checks, const std::vector<bool>& second_checks,
                 std::vector<int32_t>& first, std::vector<int32_t>& second) {
    first = on ? checked_rows(first_checks) : std::vector<int32_t>{};
    second = on ? checked_rows(second_checks) : std::vector<int32_t>{};
}

// A row's address that cannot be one: two or more characters without an at
// sign or without a full stop, nothing but at signs and full stops, or a
// ";" (the separator of the stored list).
bool bad_address(const std::string& address) {
    if (address.find(';') != std::string::npos) return true;
    if (!address.empty() && address.find_first_not_of("@.") == std::string::npos) return true;
    return core::utf8_length(address) >= 2 &&
           (address.find('@') == std::string::npos || address.find('.') == std::string::npos);
}

void set_flag(TriggerActions& actions, int16_t flag, bool on) {
    actions.action_flags = int16_t(on ? actions.action_flags | flag : actions.action_flags & ~flag);
}

template <size_t N>
void put_text(std::array<uint8_t, N>& block, size_t offset, size_t room, const std::string& text) {
    core::copy_text_field(reinterpret_cast<char*>(block.data() + offset), room, text);
}

}  // namespace

std::vector<Recipient> split_recipients(const std::string& addresses, const std::string& remarks) {
    std::vector<Recipient> rows;
    for (std::string& address : split_pieces(addresses)) rows.push_back({std::move(address), {}});
    std::vector<std::string> notes = split_pieces(remarks);
    for (size_t k = 0; k < notes.size() && k < rows.size(); ++k) rows[k].remark = std::move(notes[k]);
    if (rows.empty()) rows.emplace_back();
    return rows;
}

NotificationModel::NotificationModel(core::TriggerConfig* trigger, const core::ProjectConfigRecord* config)
    : trigger_(trigger), config_(config) {
    values_.name = field_name(trigger->name);
}

void NotificationModel::Open(const std::string& program_title) {
    TriggerActions& a = trigger_->actions;
    const int32_t* sections = trigger_->section_switches;
    values_.arm_on = sections[kArmSection];
    values_.sets_on = sections[kSetsSection];
    values_.email_on = sections[kEmailSection];
    values_.sms_on = sections[kSmsSection];
    values_.speech_on = sections[kSpeechSection];

    values_.trigger_rows.clear();
    const int triggers = config_ ? std::clamp<int>(config_->trigger_count, 0, core::kMaxTriggers) : 0;
    for (int i = 0; i < triggers; ++i) values_.trigger_rows.push_back(field_name(config_->triggers[size_t(i)].name));
    values_.arm = checks_of(a.triggers_arm, values_.trigger_rows.size());
    values_.disarm = checks_of(a.triggers_disarm, values_.trigger_rows.size());

    // The sets in use stand first in the table; reset ones are skipped.
    values_.set_rows.clear();
    for (size_t s = 0; config_ && s < config_->address_sets.size(); ++s) {
        const core::AddressSet& set = config_->address_sets[s];
        if (int(values_.set_rows.size()) >= config_->address_set_count) break;
        if (set.member_count >= 0) values_.set_rows.push_back(field_name(set.name));
    }
    values_.switch_on = checks_of(a.sets_on, values_.set_rows.size());
    values_.switch_off = checks_of(a.sets_off, values_.set_rows.size());

    const uint8_t* mail = a.email_settings.data();
    values_.recipients = split_recipients(block_text(mail, TriggerActions::kEmailRecipientsOffset, kEmailListRoom),
                                          block_text(mail, TriggerActions::kEmailRemarksOffset, kEmailListRoom));
    values_.subject = block_text(mail, TriggerActions::kEmailSubjectOffset, kEmailSubjectRoom);
    values_.message_text = a.email_text;
    values_.attach = a.attach_signal_file;
    values_.phone = block_text(a.sms_settings.data(), TriggerActions::kSmsTextOffset, kSmsNumberRoom);
    values_.sms_text = block_text(a.sms_settings.data(), TriggerActions::kSmsMessageOffset, kSmsMessageRoom);

    const uint8_t* speech = a.speech_settings.data();
    values_.wave = get_u32(speech + TriggerActions::kSpeechWaveFlagOffset) != 0;
    values_.wave_path = block_text(speech, TriggerActions::kSpeechWavePathOffset, kSpeechWavePathRoom);
    values_.speech_text = a.speech_text;
    OnRadio();
    OnCheckArmTriggers();
    OnCheckSwitchSets();
    OnCheckEmail(program_title);
    OnCheckSms();
    OnCheckSpeech();
}

void NotificationModel::SetEnabled(std::initializer_list<int> ids, bool on) {
    for (int id : ids) disabled_[id] = !on;
}

bool NotificationModel::Enabled(int id) const {
    const auto it = disabled_.find(id);
    return it == disabled_.end() || !it->second;
}

void NotificationModel::OnCheckArmTriggers() { SetEnabled({te::kArmList, te::kDisarmList}, values_.arm_on); }

void NotificationModel::OnCheckSwitchSets() { SetEnabled({te::kSwitchOnList, te::kSwitchOffList}, values_.sets_on); }

void NotificationModel::OnCheckEmail(const std::string& program_title) {
    const bool on = values_.email_on;
    SetEnabled({te::kRecipients, te::kMessage, te::kAttach, te::kSubject, te::kConfigEmail, te::kTestEmail}, on);
    if (on && values_.subject.empty()) values_.subject = cut_utf8(program_title + " - " + values_.name, te::kSubjectMax);
}

void NotificationModel::OnCheckSms() {
    SetEnabled({te::kPhone, te::kSmsText, te::kConfigSms, te::kTestSms}, values_.sms_on);
}

void NotificationModel::OnCheckSpeech() {
    const bool on = values_.speech_on;
    SetEnabled({te::kConfigSpeech, te::kTestSpeech, te::kWaveRadio, te::kSpeakRadio}, on);
    SetEnabled({te::kWavePath, te::kBrowseWave}, on && values_.wave);
    SetEnabled({te::kSpeechText}, on && !values_.wave);
}

void NotificationModel::OnRadio() {
    SetEnabled({te::kWavePath, te::kBrowseWave}, values_.wave);
    SetEnabled({te::kSpeechText, te::kConfigSpeech}, !values_.wave);
}

void NotificationModel::OnCheckAttach() {
    if (!CheckAttachSignalFile()) values_.attach = 0;
}

int NotificationModel::CheckAttachSignalFile() const {
    const TriggerActions& a = trigger_->actions;
    const auto flags = uint16_t(a.action_flags);
    if (!(flags & uint16_t(core::kTriggerActWindowNewFile))) {
        display_message(te::kMsgAttachNeedsWindow, 0, 0);
        return 0;
    }
    if (flags & uint16_t(core::kTriggerActStartRecording)) {
        display_message(te::kMsgAttachStartTrigger, 0, 0);
        return 0;
    }
    if (staged_recording_mode() != kTriggerMode) {
        display_message(te::kMsgAttachNeedsTriggerMode, 0, 0);
        return 0;
    }
    const auto post = uint64_t(a.post_trigger_time);
    if (post > te::kAttachInfoTicks) display_message(te::kMsgAttachLongPostTrigger, intptr_t(uint32_t(post / 10)), 0);
    return 1;
}

int NotificationModel::ListColumnWidth(int list_id, int client_width) const {
    const bool trigger_list = list_id == te::kArmList || list_id == te::kDisarmList;
    const bool narrower = config_ && (trigger_list ? config_->trigger_count > 3 : config_->address_set_count >= 1);
    return client_width - (narrower ? te::kScrollRoom : 0);
}

RecipientClick NotificationModel::RecipientsClick(int row, int column, bool double_click) {
    RecipientClick click;
    auto& rows = values_.recipients;
    const int count = int(rows.size());
    click.select_row = row >= 0 && row <= count ? row : -1;
    if (click.select_row < 0 || column < 0 || column > 1) return click;
    if (row == count) {
        rows.emplace_back();
        click.append = true;
    } else {
        const Recipient& r = rows[size_t(row)];
        if (!double_click && !(column == 0 ? r.address : r.remark).empty()) return click;
    }
    click.edit_row = row;
    click.edit_column = column;
    return click;
}

void NotificationModel::RecipientsDelete(const std::vector<int>& selected_rows) {
    auto& rows = values_.recipients;
    if (rows.size() == 1) {
        rows[0] = {};
        return;
    }
    std::vector<int> doomed = selected_rows;
    std::sort(doomed.rbegin(), doomed.rend());
    doomed.erase(std::unique(doomed.begin(), doomed.end()), doomed.end());
    for (int row : doomed)
        if (row >= 0 && size_t(row) < rows.size()) rows.erase(rows.begin() + row);
}

std::string NotificationModel::TestRecipients() const {
    std::string to;
    for (const Recipient& r : values_.recipients) to += r.address + ";";
    if (!to.empty()) to.pop_back();
    return to;
}

StoreResult NotificationModel::Store() {
    for (StoreResult (NotificationModel::*step)() :
         {&NotificationModel::StoreSwitchSets, &NotificationModel::StoreArmLists, &NotificationModel::StoreEmail,
          &NotificationModel::StoreSms, &NotificationModel::StoreSpeech}) {
        const StoreResult result = (this->*step)();
        if (result.code) return result;
    }
    return {};
}

StoreResult NotificationModel::StoreSwitchSets() {
    trigger_->section_switches[kSetsSection] = values_.sets_on;
    store_lists(values_.sets_on, values_.switch_on, values_.switch_off, trigger_->actions.sets_on,
                trigger_->actions.sets_off);
    return {};
}

StoreResult NotificationModel::StoreArmLists() {
    trigger_->section_switches[kArmSection] = values_.arm_on;
    store_lists(values_.arm_on, values_.arm, values_.disarm, trigger_->actions.triggers_arm,
                trigger_->actions.triggers_disarm);
    return {};
}

StoreResult NotificationModel::StoreEmail() {
    TriggerActions& a = trigger_->actions;
    trigger_->section_switches[kEmailSection] = values_.email_on;
    if (!values_.email_on) {
        set_flag(a, core::kTriggerActEmail, false);
        a.email_text.clear();
        return {};
    }
    // Checked in full before anything is written, so a refused entry leaves
    // the stored e-mail as it was.
    std::string addresses, remarks;
    for (const Recipient& r : values_.recipients) {
        if (bad_address(r.address)) return {te::kMsgBadAddress, te::kRecipients};
        addresses += r.address;
        if (!addresses.empty() && addresses.back() != ';') {
            std::string remark = r.remark;
            std::replace(remark.begin(), remark.end(), ';', ',');
            remarks += remark + ";";
            addresses += ";";
        }
    }
    if (addresses.size() > te::kRecipientListMax || remarks.size() > te::kRecipientListMax ||
        core::utf8_length(addresses) < kMinAddressesChars)
        return {te::kMsgBadAddress, te::kRecipients};
    const std::string text = cut_utf8(values_.message_text, te::kTextMax);
    if (text.empty()) return {te::kMsgNoMessageText, te::kMessage};

    put_text(a.email_settings, TriggerActions::kEmailRecipientsOffset, kEmailListRoom, addresses);
    put_text(a.email_settings, TriggerActions::kEmailRemarksOffset, kEmailListRoom, remarks);
    put_text(a.email_settings, TriggerActions::kEmailSubjectOffset, kEmailSubjectRoom, values_.subject);
    a.email_text = text;
    a.attach_signal_file = values_.attach;
    set_flag(a, core::kTriggerActEmail, true);
    return {};
}

StoreResult NotificationModel::StoreSms() {
    TriggerActions& a = trigger_->actions;
    trigger_->section_switches[kSmsSection] = values_.sms_on;
    if (!values_.sms_on) {
        set_flag(a, core::kTriggerActSms, false);
        return {};
    }
    if (values_.phone.empty()) return {te::kMsgNoPhone, te::kPhone};
    if (core::utf8_length(values_.sms_text) > te::kSmsCharsMax || values_.sms_text.size() > te::kSmsBytesMax)
        return {te::kMsgSmsTooLong, te::kSmsText};
    put_text(a.sms_settings, TriggerActions::kSmsTextOffset, kSmsNumberRoom, values_.phone);
    put_text(a.sms_settings, TriggerActions::kSmsMessageOffset, kSmsMessageRoom, values_.sms_text);
    set_flag(a, core::kTriggerActSms, true);
    return {};
}

StoreResult NotificationModel::StoreSpeech() {
    TriggerActions& a = trigger_->actions;
    trigger_->section_switches[kSpeechSection] = values_.speech_on;
    if (!values_.speech_on) {
        set_flag(a, core::kTriggerActSpeech, false);
        return {};
    }
    // Raised only with speech stored on: a look at the dialog changes nothing
    // the project keeps.
    raise_speech_rate(a.speech_settings.data());
    put_u32(a.speech_settings.data() + TriggerActions::kSpeechWaveFlagOffset, values_.wave ? 1 : 0);
    put_text(a.speech_settings, TriggerActions::kSpeechWavePathOffset, kSpeechWavePathRoom, values_.wave_path);
    a.speech_text = cut_utf8(values_.speech_text, te::kTextMax);
    set_flag(a, core::kTriggerActSpeech, true);
    return {};
}

}  // namespace korvex::config_dialogs
