// The signal setup of the text import: a minimal live project that
// describes the file, one signal per signal column, laid out as the rows of
// one online set.
#include <algorithm>
#include <climits>
#include <cstring>

#include "analysis/import/loaded_drivers.h"
#include "analysis/import/text_import.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "core/signal_files/signal_slots.h"
#include "core/acquisition/timer_queue.h"

namespace korvex::analysis {

using namespace korvex::core;

namespace {

// The values lock for the life of a scope: the packet consumer reads the
// live record while the setup changes it.
struct ValuesLock {
    ValuesLock() { acq_lock_values(); }
    ~ValuesLock() { acq_unlock_values(); }
    ValuesLock(const ValuesLock&) = delete;
    ValuesLock& operator=(const ValuesLock&) = delete;
};

// Driver types whose checked addresses are kept in any format.
bool keeps_every_checked_address(int32_t type_id, uint16_t checked_type) {
    switch (type_id) {
    case 0x900: case 0xA00: case 0xA50: case 0xB00: case 0xB50: case 0xB60: case 0xE00: case 0xF00:
        return true;
    case 0xC00: case 0xC20:
        return ((checked_type >> 8) & 0x0F) == 3;
    default:
        return type_id >= 0xFF0;
    }
}

// The driver's check of an address text in a scratch record: bit number + 1
// for a bit, 0 for another address, negative when refused.
int check_text(SoftDriverSlot* driver, AddressRecord& record, const std::string& text) {
    copy_text_field(record.address, sizeof record.address, text);
    record.type = 0;
    record.marker = 0;
    return driver->adr_check(&record, 1);
}

int16_t as_row(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

}  // namespace

void CTextImport::ResetProject() {
    signal_slot_activate(-1, 0);
    if (g_project_config && g_project_config->valid()) {
        ValuesLock lock;
        g_project_config->Reset(true, false);
        g_project_config->SetDriverChangeTable(nullptr, 0);
        ProjectConfigRecord& r = *g_project_config->live();
        r.address_set_count = 1;
        r.current_address_set = 0;
        AddressSet& set = r.address_sets[0];
        set.flags = AddressSet::kActive;
        set.member_count = 0;
        set.linked_online_set = -1;
        set.members.clear();
        copy_text_field(set.name, sizeof set.name, kImportSetName);
        r.trigger_count = 1;
        r.current_trigger = 0;
        copy_text_field(r.triggers[0].name, sizeof r.triggers[0].name, kImportTriggerName);
        r.triggers[0].enabled = 1;
    }
    timer_queue_set_disabled(1);
}

uint16_t CTextImport::FormatIdOf(SoftDriverSlot* driver, uint16_t value_format, const std::string& text) {
    const std::vector<AdrFormatEntry> list = available_formats(driver);
    auto full_id = [&](unsigned number) -> int {
        for (const AdrFormatEntry& e : list)
            if ((e.id & 0xFF) == number) return e.id;
        return -1;
    };
    int id = full_id(value_format & 0xFF);
    // A format the driver does not offer (a guessed column the driver had no
    // proposal for) becomes the driver's proposal for the address.
    if (id < 0) id = full_id(DefaultFormatOfAddress(driver, text) & 0xFF);
    if (id < 0) id = list.empty() ? kFormatIdSignedDecimal : list.front().id;
    return uint16_t(id);
}

int CTextImport::CreateSignals() {
    if (!g_project_config || !g_project_config->valid() || g_project_config->working()) return 0;
    const LoadedDrivers drivers;
    if (drivers.count == 0) return 0;
    placed_signals_ = 0;
    row_bottom_ = 0;
    const size_t n = std::min(size_t(column_count_), columns_.size());
    for (size_t i = 0; i < n; ++i) {
        ImportColumn& c = columns_[i];
        if (c.kind != kColumnSignal) continue;
        SoftDriverSlot* driver = drivers.of_type(c.driver_type_id);
        if (!driver) return 0;
        const uint16_t format = FormatIdOf(driver, c.value_format, c.text);
        c.signal = CreateColumnSignal(c.text, driver, format, &c.bit_position);
        if (!c.signal) return 0;
    }
    if (placed_signals_ == 0) return 0;

    ValuesLock lock;
    ProjectConfigRecord& r = *g_project_config->live();
    OnlineSet& view = r.online_sets[0];
    view.member_count = int16_t(placed_signals_);
    // The set held the place of the window shown before: the import's own
    // window opens where a new window does, not over that one.
    view.placement = WindowPlacement{};
    r.current_online_set = 0;
    r.window_slot_key = -1;
    g_window_display_mode[0] = 1;
    r.online_set_count = 1;
    view.flags_word = 2;
    copy_text_field(view.name, sizeof view.name, kImportOnlineSetName);

    AddressSet& set = r.address_sets[0];
    set.members.clear();
    r.for_each_used([&](int, AddressRecord& record) { set.members.push_back(&record); });
    set.member_count = int32_t(set.members.size());
    copy_text_field(set.name, sizeof set.name, kImportAddressSetName);
    return 1;
}

AddressRecord* CTextImport::CreateColumnSignal(const std::string& text, SoftDriverSlot* driver, uint16_t format_id,
                                               int32_t* bit_position) {
    if (!driver || !driver->adr_check || !g_project_config || !g_project_config->valid()) return nullptr;
    ProjectConfigRecord& live = *g_project_config->live();
    {
        ValuesLock lock;
        live.selected_driver = driver;
    }
    const bool bool_format = format_id == kFormatIdBool;

    AddressRecord record{};
    std::string address = text;
    const int first = check_text(driver, record, address);
    bool generate;
    if (first < 0)
        generate = true;
    else if (keeps_every_checked_address(driver->type_id, record.type))
        generate = false;
    else
        generate = (first == 0) == bool_format;
    if (generate) {
        ++address_number_;
        address = MakeAddressText(driver->type_id, address_number_, bool_format ? 0 : -1);
    }

    std::memset(&record, 0, sizeof record);
    const int bit = check_text(driver, record, address);
    if (bit < 0) return nullptr;
    // The text as chosen, not the form the check rewrote.
    copy_text_field(record.address, sizeof record.address, address);

    ValuesLock lock;
    const int rc = g_project_config->AddSignal(&record, 1, false);
    if (rc != kSignalAdded && rc != kErrAlreadyInSet) return nullptr;
    // The check turned a bit address into its byte; the bit is one of the
    // byte's split parts. Both are found by the driver's comparison rather
    // than by position, so an existing byte (-106) or a gap in the record
    // array never picks a wrong record.
    int index = g_project_config->FindSignal(&record);
    if (index >= 0 && bit > 0) {
        AddressRecord part{};
        part.driver = driver;
        if (!driver->adr_get_split || driver->adr_get_split(&record, bit - 1, &part) != 0) return nullptr;
        index = g_project_config->FindSignal(&part);
    }
    if (index < 0) return nullptr;
    if (bit_position) *bit_position = bit - 1;

    AddressRecord& s = live.address_records[size_t(index)];
    const bool is_bit = (s.type & kAddrTypeBit) != 0;
    s.value_format = format_id;
    s.marker = is_bit ? 0x2007 : 7;
    if (!is_bit) {
        if (format_id & kFormatFlagFloat)
            s.type = kAddrTypeFloat;
        else if (generate)
            s.type = kAddrTypeDword;
    }
    s.type = uint16_t((s.type & ~kAddrTypeSigned) | ((format_id & kFormatFlagSigned) ? kAddrTypeSigned : 0));
    copy_text_field(s.symbol, sizeof s.symbol, text);
    s.reference_count = s.use_counter = s.active_counter = 1;

    const int gap = g_signal_bin_default % 5 > 1 ? g_signal_bin_default % 5 : 5;
    const int32_t top = row_bottom_ + gap;
    const int32_t bottom = top + (is_bit ? g_signal_bin_default : g_signal_reg_default);
    s.row_top[0] = as_row(top);
    s.row_bottom[0] = as_row(bottom);
    row_bottom_ = bottom;
    s.positions[0] = int16_t(placed_signals_ + 1);
    s.row_extra = 1;  // the name pane shows the name up to its first line feed
    ++placed_signals_;
    return &s;
}

std::string CTextImport::MakeAddressText(int32_t driver_type_id, int32_t number, int32_t bit) {
    const bool bit_form = bit >= 0;
    const std::string n = std::to_string(number);
    const std::string nb = std::to_string(int64_t(number) + bit);
    const std::string dotted = n + "." + std::to_string(bit);
    switch (driver_type_id) {
    case 0x900: case 0xFF5: return bit_form ? "M " + nb : "D " + n;
    case 0xA00: case 0xA50: case 0xFF2: return bit_form ? nb : std::to_string(int64_t(number) + 40000);
    case 0xB00: case 0xB50: case 0xFF3: return bit_form ? "0000" + nb : std::to_string(int64_t(number) + 400000);
    case 0xB60: return bit_form ? "%M " + nb : "%MD " + n;
    case 0xC00: case 0xC20: return bit_form ? "N1:" + dotted : "N1:" + n;
    case 0xF00: return bit_form ? "D " + nb : "AI " + n;
    case 0xF20: return bit_form ? "M " + dotted : "MW " + n;
    case 0xF30: return bit_form ? "LR " + dotted : "LR " + n;
    case 0xFF1: return bit_form ? "%M " + nb : "%R " + n;
    default: return bit_form ? "M " + dotted : "MD " + n;
    }
}

uint16_t CTextImport::DefaultFormatOfAddress(SoftDriverSlot* driver, const std::string& text) {
    if (!driver || !driver->adr_check || !driver->adr_get_default_format) return kFormatIdSignedDecimal;
    AddressRecord record{};
    const int r = check_text(driver, record, text);
    if (r < 0) return kFormatIdSignedDecimal;
    if (r > 0) {
        copy_text_field(record.address, sizeof record.address, text);
        record.type = kAddrTypeBit;
    }
    return uint16_t(driver->adr_get_default_format(&record.type));
}

}  // namespace korvex::analysis
