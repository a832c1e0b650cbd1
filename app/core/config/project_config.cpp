#include "core/config/project_config.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "core/acquisition/acq_locks.h"
#include "core/consumer/channel_table.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/consumer/running_range.h"
#include "core/signal_files/signal_file_format.h"
#include "core/acquisition/runtime_api.h"
#include "platform/registry.h"

namespace korvex::core {

namespace {
constexpr size_t kRemoteAccessSize = 76;
}  // namespace

CProjectConfig* g_project_config = new CProjectConfig;

namespace {

// A driver's symbol table as the drivers hand it over: rows up to the first
// with an empty address. The last two bytes of a row are the drivers' own
// (the operand's area class), so a comment has at most 150 characters.
struct SymbolTableRow {
    char address[100];
    char symbol[150];
    char comment[150];
    uint16_t area_class;
};
static_assert(sizeof(SymbolTableRow) == 402);

const SymbolTableRow* symbol_rows(const SoftDriverSlot* driver) {
    return driver ? reinterpret_cast<const SymbolTableRow*>(driver->symbol_table) : nullptr;
}

// Address texts compared with every blank left out, in at most 100
// characters of each side.
bool same_address_ignoring_blanks(const char* a, const char* b) {
    const char* ea = a + strnlen(a, 100);
    const char* eb = b + strnlen(b, 100);
    for (;;) {
        while (a < ea && *a == ' ') ++a;
        while (b < eb && *b == ' ') ++b;
        if (a == ea || b == eb) return a == ea && b == eb;
        if (*a++ != *b++) return false;
    }
}

template <size_t N>
void set_text(char (&field)[N], const char* text) {
    copy_text_field(field, N, text ? text : "");
}

bool same_text(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }

bool is_used(const AddressRecord& r) { return r.reference_count > 0; }

int driver_order(const SoftDriverSlot* driver) { return driver ? driver->ordinal : -1; }

// Cycle statuses of plain cyclic acquisition; any other status asks for a
// trigger on the first condition rows.
bool is_plain_cycle_status(int status) { return status == 255 || status == 240 || status == 224; }

bool same_marker(const SignalMarker& a, const SignalMarker& b) {
    return a.note_time == b.note_time && a.note_y == b.note_y && a.drawn_width == b.drawn_width &&
           a.drawn_height == b.drawn_height && a.text == b.text && a.point_time == b.point_time &&
           a.point_y == b.point_y && a.popup_width == b.popup_width && a.popup_height == b.popup_height &&
           a.popup_open == b.popup_open;
}

// Everything of a set a commit can change; the window and its rows belong
// to the main frame and are never taken from the copy.
bool same_online_set(const OnlineSet& a, const OnlineSet& b) {
    if (std::memcmp(a.name, b.name, sizeof a.name) != 0 || a.flags_word != b.flags_word ||
        a.member_count != b.member_count || a.window_index != b.window_index || a.bar_display != b.bar_display ||
        a.grid != b.grid || a.sample_points != b.sample_points || a.time_scale != b.time_scale ||
        std::memcmp(&a.placement, &b.placement, sizeof a.placement) != 0 || a.owner_key != b.owner_key ||
        a.in_use != b.in_use || a.set_flags != b.set_flags || a.relative_time != b.relative_time ||
        a.cursor_time != b.cursor_time || a.scroll_position != b.scroll_position ||
        a.row_arrangement != b.row_arrangement || a.view_word != b.view_word || a.second_key != b.second_key ||
        a.second_key_enabled != b.second_key_enabled || a.placement_defaults[0] != b.placement_defaults[0] ||
        a.placement_defaults[1] != b.placement_defaults[1] || a.skip_count != b.skip_count ||
        a.markers.size() != b.markers.size() || a.measurements.size() != b.measurements.size())
        return false;
    for (size_t i = 0; i < a.markers.size(); ++i)
        if (!same_marker(a.markers[i], b.markers[i])) return false;
    return a.measurements.empty() ||
           std::memcmp(a.measurements.data(), b.measurements.data(),
                       a.measurements.size() * sizeof(TimeMeasurementEntry)) == 0;
}

bool same_trigger(const TriggerConfig& a, const TriggerConfig& b) {
    const TriggerActions& x = a.actions;
    const TriggerActions& y = b.actions;
    return std::memcmp(a.name, b.name, sizeof a.name) == 0 && a.enabled == b.enabled && a.on_delay == b.on_delay &&
           a.off_delay == b.off_delay && x.post_trigger_time == y.post_trigger_time &&
           x.pre_trigger_time == y.pre_trigger_time && x.action_flags == y.action_flags &&
           x.sets_on == y.sets_on && x.sets_off == y.sets_off && x.triggers_arm == y.triggers_arm &&
           x.triggers_disarm == y.triggers_disarm && x.email_settings == y.email_settings &&
           x.email_text == y.email_text && x.attach_signal_file == y.attach_signal_file &&
           x.sms_settings == y.sms_settings && x.speech_settings == y.speech_settings &&
           x.speech_text == y.speech_text &&
           std::memcmp(a.comment, b.comment, sizeof a.comment) == 0 && a.page_values[0] == b.page_values[0] &&
           a.page_values[1] == b.page_values[1] &&
           std::memcmp(a.section_switches, b.section_switches, sizeof a.section_switches) == 0;
}

bool same_configured_fields(const AddressRecord& a, const AddressRecord& b) {
    const AddressRecord x = address_configured_part(a);
    const AddressRecord y = address_configured_part(b);
    return std::memcmp(&x, &y, sizeof x) == 0;
}

// A whole record from the copy; true when it differs.
bool commit_whole_record(AddressRecord& live, const AddressRecord& copy) {
    const bool bit_display_differs = live.bit_display != copy.bit_display;
    const bool changed = bit_display_differs || !same_text(live.comment, copy.comment) ||
                         !same_configured_fields(live, copy);
    address_record_assign(live, copy);
    live.flags &= uint8_t(~kAddrFlagEdited);
    if (bit_display_differs) live.bit_display_changed = 1;
    return changed;
}

// While a recording runs an unedited record takes only the settings that do
// not name the address: its driver, counters, address and symbol texts and
// trigger cells stay, so the drivers' scan lists and the consumer's tables
// stay valid. True when anything differed.
bool copy_signal_settings(AddressRecord& live, const AddressRecord& copy) {
    bool changed = false;
    auto take = [&changed](auto& to, const auto& from) {
        if (std::memcmp(&to, &from, sizeof to) != 0) {
            std::memcpy(&to, &from, sizeof to);
            changed = true;
        }
    };
    if ((live.type ^ copy.type) & kAddrTypeSigned) {
        set_address_signedness(&live, copy.type & kAddrTypeSigned);
        changed = true;
    }
    take(live.unit, copy.unit);
    take(live.value_format, copy.value_format);
    take(live.factor, copy.factor);
    take(live.offset, copy.offset);
    take(live.raw_minimum, copy.raw_minimum);
    take(live.raw_maximum, copy.raw_maximum);
    take(live.value_mask, copy.value_mask);
    take(live.option_word, copy.option_word);
    take(live.positions, copy.positions);
    take(live.colours, copy.colours);
    take(live.values_a, copy.values_a);
    take(live.values_b, copy.values_b);
    if (live.bit_display != copy.bit_display) {
        live.bit_display = copy.bit_display;
        live.bit_display_changed = 1;
        changed = true;
    }
    if (!same_text(live.comment, copy.comment)) {
        address_set_comment(live, copy.comment);
        changed = true;
    }
    take(live.display_digits, copy.display_digits);
    take(live.digits_switch, copy.digits_switch);
    take(live.row_top, copy.row_top);
    take(live.row_bottom, copy.row_bottom);
    take(live.row_extra, copy.row_extra);
    // Set memberships are committed below; the reference count must follow
    // them or a record could be freed while a set still holds it.
    take(live.reference_count, copy.reference_count);
    if (live.option_word & kAddrOptionFixedRange) {
        acq_set_running_range(live, {live.raw_minimum, live.raw_maximum});
    }
    return changed;
}

// Index of the first used record of the probe's driver that `comparer`'s
// adr_compare reports equal; the probe's own driver compares when none is
// given.
int find_equal_record(ProjectConfigRecord& r, const AddressRecord* probe, SoftDriverSlot* comparer = nullptr) {
    SoftDriverSlot* driver = probe->driver;
    if (!comparer) comparer = driver;
    if (!driver || !comparer || !comparer->adr_compare) return -1;
    int found = -1;
    auto* key = const_cast<AddressRecord*>(probe);
    r.for_each_used([&](int i, AddressRecord& rec) {
        if (found < 0 && rec.driver == driver && comparer->adr_compare(key, &rec) == 0) found = i;
    });
    return found;
}

void shift_per_set_arrays(AddressRecord& r, int from, int count) {
    auto close_up = [from, count](auto* values) {
        for (int s = from; s + 1 < count; ++s) values[s] = values[s + 1];
        if (count > 0 && count <= kMaxOnlineSets) values[count - 1] = 0;
    };
    close_up(r.positions);
    close_up(r.colours);
    close_up(r.values_a);
    close_up(r.values_b);
    close_up(r.row_top);
    close_up(r.row_bottom);
}


}  // namespace

// ---- construction ------------------------------------------------------------

CProjectConfig::CProjectConfig() {
    std::fill(std::begin(online_map_), std::end(online_map_), -1);
    try {
        record_ = std::make_unique<ProjectConfigRecord>();
    } catch (const std::bad_alloc&) {
        return;  // a store without a record; valid() tells the start-up
    }
    Reset(false, true);
}

CProjectConfig::~CProjectConfig() {
    edit_.reset();
    FreeHeapParts();
}

void CProjectConfig::FreeHeapParts() {
    if (record_) record_->free_heap_parts();
    g_remote_access.modem_record.clear();
    relation_text.clear();
    relations.clear();
}

void CProjectConfig::Reset(bool drivers, bool full) {
    if (!record_) return;
    FreeHeapParts();
    if (full) highest_loaded_online_set = 0;
    record_->reset(full);
    if (drivers && runtime_bound()) {
        int count = 0;
        SoftDriverSlot** slots = g_quellix_api.get_all_loaded_softdrivers(&count);
        for (int i = 0; i < count; ++i) {
            SoftDriverSlot* s = slots[i];
            s->signal_count = 0;
            s->scan_list_changed = 0;
            if (s->symbol_file_path[0] && !s->symbol_table && s->translate_symbol_file) {
                int status = -1;
                s->symbol_table = s->translate_symbol_file(s->symbol_file_path, &status);
            }
        }
        runtime_free(slots);
    }
    if (drivers) reload_remote_access();
    if (hooks_.clear_computed_signals) hooks_.clear_computed_signals();
}

void CProjectConfig::reload_remote_access() {
    platform::Registry& reg = hooks_.registry ? *hooks_.registry : platform::Registry::instance();
    RemoteAccessSettings& ra = g_remote_access;
    ra.enabled = 0;
    ra.driver = nullptr;
    ra.modem_record.clear();
    read_remote_access(reg, ra);
}

bool read_remote_access(platform::Registry& reg, RemoteAccessSettings& ra) {
    auto stored = reg.get_binary(kSettingsKey, "RemoteAccess");
    if (!stored || stored->size() != kRemoteAccessSize) return false;
    const uint8_t* p = stored->data();
    ra.unused0 = int32_t(sf_get_u32(p));
    ra.enabled = int32_t(sf_get_u32(p + 4));
    std::memcpy(ra.connection, p + 8, sizeof ra.connection);
    ra.connection[sizeof ra.connection - 1] = '\0';
    std::memcpy(ra.unused58, p + 58, sizeof ra.unused58);
    ra.driver_type = int32_t(sf_get_u32(p + 60));
    ra.driver = nullptr;
    ra.serial_word = sf_get_u16(p + 68);
    ra.modem_record_length = sf_get_u16(p + 70);
    ra.modem_record.assign(ra.modem_record_length, 0);
    if (auto modem = reg.get_binary(kSettingsKey, "RemoteAccessModem"))
        std::copy_n(modem->begin(), std::min(modem->size(), ra.modem_record.size()), ra.modem_record.begin());
    return true;
}

void write_remote_access(platform::Registry& reg, const RemoteAccessSettings& ra) {
    uint8_t p[kRemoteAccessSize] = {};
    sf_put_u32(p, uint32_t(ra.unused0));
    sf_put_u32(p + 4, uint32_t(ra.enabled));
    std::memcpy(p + 8, ra.connection, sizeof ra.connection);
    std::memcpy(p + 58, ra.unused58, sizeof ra.unused58);
    sf_put_u32(p + 60, uint32_t(ra.driver_type));
    sf_put_u16(p + 68, ra.serial_word);
    sf_put_u16(p + 70, uint16_t(ra.modem_record.size()));
    reg.set_binary(kSettingsKey, "RemoteAccess", p, sizeof p);
    reg.set_binary(kSettingsKey, "RemoteAccessModem", ra.modem_record.data(), ra.modem_record.size());
}

// ---- edit transaction ------------------------------------------------------------

int CProjectConfig::BeginEdit() {
    if (!record_) return 0;
    record_->current_online_set = 0;
    {
        // The consumer writes current values meanwhile; a copy under the
        // values lock never holds a torn one.
        std::lock_guard values(g_acq_values_lock);
        std::lock_guard guard(edit_lock_);
        edit_ = std::make_unique<ProjectConfigRecord>(*record_);
    }
    // "Edited" counts from here; a record added to the live record outside
    // an edit must not pass as edited in this one.
    for (AddressRecord& r : edit_->address_records) r.flags &= uint8_t(~kAddrFlagEdited);
    build_online_map();
    computed_before_edit_ = hooks_.computed_signals_image ? hooks_.computed_signals_image() : std::vector<uint8_t>{};
    return 1;
}

void CProjectConfig::build_online_map() {
    ProjectConfigRecord& live = *record_;
    ProjectConfigRecord& copy = *edit_;
    const int key = hooks_.active_slot_key ? hooks_.active_slot_key() : -1;
    std::fill(std::begin(online_map_), std::end(online_map_), -1);
    bool mapped[kMaxOnlineSets] = {};
    int n = 0;
    for (int i = 0; i < kMaxOnlineSets; ++i) {
        const OnlineSet& set = live.online_sets[i];
        if (set.owner_key != key && set.second_key != key) continue;
        if (n != i) copy.online_sets[n] = set;
        online_map_[n++] = i;
        mapped[i] = true;
    }
    for (int j = n; j < kMaxOnlineSets; ++j) ProjectConfigRecord::set_online_set_defaults(copy.online_sets[j], 0);
    // The free live sets are where sets new in the copy will go.
    for (int i = 0; i < kMaxOnlineSets && n < kMaxOnlineSets; ++i) {
        const OnlineSet& set = live.online_sets[i];
        if (!mapped[i] && set.window_index == -1 && !(set.flags_word & 1) && set.owner_key == -1)
            online_map_[n++] = i;
    }
}

int CProjectConfig::EndEdit(bool commit) {
    if (!edit_) return 1;
    bool changed = false;
    std::unique_ptr<ProjectConfigRecord> released;
    {
        std::unique_lock values(g_acq_values_lock, std::defer_lock);
        if (commit && record_) values.lock();
        {
            std::lock_guard guard(edit_lock_);
            if (commit && record_) changed = commit_copy(*record_, *edit_);
            released = std::move(edit_);
        }
        if (commit && record_ && hooks_.computed_signals_image &&
            hooks_.computed_signals_image() != computed_before_edit_)
            changed = true;
        if (commit && record_ && hooks_.refresh_computed_texts) hooks_.refresh_computed_texts();
    }
    released.reset();  // freed outside the locks
    last_commit_changed_ = changed;
    if (changed && hooks_.mark_modified) hooks_.mark_modified();
    return 1;
}

bool CProjectConfig::commit_copy(ProjectConfigRecord& live, ProjectConfigRecord& copy) {
    bool changed = false;
    live.signal_count = copy.signal_count;
    live.address_set_count = copy.address_set_count;
    changed |= live.trigger_count != copy.trigger_count;
    live.trigger_count = copy.trigger_count;
    live.current_trigger = copy.current_trigger;
    for (int t = 0; t < kMaxTriggers; ++t) {
        if (t < copy.trigger_count && !same_trigger(live.triggers[t], copy.triggers[t])) changed = true;
        live.triggers[t] = copy.triggers[t];
    }

    changed |= live.online_set_count != copy.online_set_count;
    live.online_set_count = copy.online_set_count;
    live.current_online_set = copy.current_online_set;
    for (int i = 0; i < copy.online_set_count && i < kMaxOnlineSets; ++i) {
        const int target = online_map_[i];
        if (target < 0) continue;
        OnlineSet& to = live.online_sets[target];
        if (!same_online_set(to, copy.online_sets[i])) changed = true;
        // The window and its rows belong to the main frame, which may have
        // rebuilt them during the edit.
        void* window = to.window;
        SignalRow* rows = to.rows;
        const int32_t row_count = to.row_count;
        to = copy.online_sets[i];
        to.window = window;
        to.rows = rows;
        to.row_count = row_count;
    }

    changed |= commit_records(live, copy);
    changed |= commit_address_sets(live, copy);
    return changed;
}

bool CProjectConfig::commit_records(ProjectConfigRecord& live, ProjectConfigRecord& copy) {
    const int state = g_recording_state;
    const bool whole_records = state == kStateIdle || state == kStateShowingStoredFile;
    bool changed = false;
    bool visited[kMaxSignals] = {};
    copy.for_each_used([&](int i, AddressRecord& w) {
        visited[i] = true;
        AddressRecord& l = live.address_records[i];
        const bool edited = w.flags & kAddrFlagEdited;
        w.flags &= uint8_t(~kAddrFlagEdited);
        changed |= (edited || whole_records) ? commit_whole_record(l, w) : copy_signal_settings(l, w);
    });
    for (int i = 0; i < kMaxSignals; ++i) {
        if (visited[i]) continue;
        AddressRecord& l = live.address_records[i];
        // A signal the copy removed is a change of the project too.
        if (l.reference_count > 0) changed = true;
        l.reference_count = l.use_counter = l.active_counter = 0;
        l.driver = nullptr;
    }
    return changed;
}

bool CProjectConfig::commit_address_sets(ProjectConfigRecord& live, ProjectConfigRecord& copy) {
    bool changed = false;
    for (int s = 0; s < kMaxAddressSets; ++s) {
        AddressSet& l = live.address_sets[s];
        if (s >= copy.address_set_count) {
            l.members.clear();
            l.member_count = -1;
            continue;
        }
        const AddressSet& w = copy.address_sets[s];
        std::vector<AddressRecord*> members;
        members.reserve(w.members.size());
        for (AddressRecord* m : w.members) members.push_back(live.rebase(m, copy));
        if (l.flags != w.flags || l.member_count != w.member_count || l.linked_online_set != w.linked_online_set ||
            std::memcmp(l.name, w.name, sizeof l.name) != 0 || l.members != members)
            changed = true;
        l.flags = w.flags;
        l.member_count = w.member_count;
        l.linked_online_set = w.linked_online_set;
        std::memcpy(l.name, w.name, sizeof l.name);
        l.members = std::move(members);
    }
    return changed;
}

// ---- driver change table ------------------------------------------------------------

void CProjectConfig::mark_driver_changed(const SoftDriverSlot* driver, int signal_delta) {
    if (!change_table_ || !driver || driver->ordinal < 0 || driver->ordinal >= change_count_) return;
    DriverChange& entry = change_table_[driver->ordinal];
    entry.changed = 1;
    entry.signal_count += signal_delta;
}

int CProjectConfig::query_capacity(SoftDriverSlot* driver) {
    if (hooks_.address_capacity) return hooks_.address_capacity(driver);
    if (!driver || !driver->addr_count_query) return 0;
    int count = 0;
    int extra = 0;
    edited()->for_each_used([&](int, AddressRecord& r) {
        if (r.driver != driver || r.use_counter <= 0) return;
        ++count;
        if (driver->addr_query_size_add) extra += driver->addr_query_size_add(&r);
    });
    return driver->addr_count_query(count, extra);
}

// ---- signal operations ------------------------------------------------------------

void CProjectConfig::fill_from_table(AddressRecord& record, SoftDriverSlot* driver, const char* kept_symbol,
                                     const char* kept_comment, bool use_kept) {
    if (use_kept) {
        set_text(record.symbol, kept_symbol);
        address_set_comment(record, kept_comment);
        return;
    }
    if (!LookupSymbolOfAddress(record.symbol, record.address, driver)) set_text(record.symbol, record.address);
    char comment[150];
    address_set_comment(record, LookupCommentOfAddress(comment, record.address, driver) ? comment : nullptr);
}

int CProjectConfig::AddSignal(AddressRecord* record, int argument, bool keep_texts) {
    ProjectConfigRecord& r = *edited();
    if (r.signal_count >= kMaxSignals) return kErrTooManySignals;
    SoftDriverSlot* driver = r.selected_driver;
    if (!record || !driver || !driver->adr_check) return kErrAddressInvalid;
    // Without an existing set there is nowhere to add the signal.
    if (r.current_address_set < 0 || r.current_address_set >= r.address_set_count) return kErrAddressInvalid;

    if (!record->address[0]) {
        const SymbolTableRow* row = symbol_rows(driver);
        if (record->symbol[0]) {
            if (!LookupAddressOfSymbol(record->symbol, record->address, driver)) return kErrAddressInvalid;
        } else if (record->comment && *record->comment) {
            for (; row && row->address[0]; ++row)
                if (strncmp(row->comment, record->comment, sizeof row->comment) == 0) break;
            if (!row || !row->address[0]) return kErrAddressInvalid;
            set_text(record->address, row->address);
        }
    }

    const std::string kept_symbol = record->symbol;
    const std::string kept_comment = record->comment ? record->comment : "";
    const int check = driver->adr_check(record, argument);
    if (check < 0) return kErrAddressInvalid;
    // The given texts stay only when they belong to the address itself.
    if (record->address[0] && !(keep_texts && check == 0)) fill_from_table(*record, driver, nullptr, nullptr, false);

    const bool black = g_default_signal_color == 1;
    address_record_set_new_defaults(*record, uint16_t(driver->adr_get_default_format(&record->type)), black);
    record->driver = driver;
    mark_driver_changed(driver, 0);

    int result = InsertSignal(record, check == 0);
    if (result == kSignalAdded || result == kErrAlreadyInSet) {
        const int parts = driver->adr_split ? driver->adr_split(record) : 0;
        for (int k = 0; k < parts; ++k) {
            if (r.signal_count >= kMaxSignals) {
                result = kErrTooManySignals;
                break;
            }
            AddressRecord part{};
            driver->adr_get_split(record, k, &part);
            const bool takes_kept = keep_texts && check == k + 1 && !kept_symbol.empty();
            fill_from_table(part, driver, kept_symbol.c_str(), kept_comment.c_str(), takes_kept);
            address_record_set_new_defaults(part, uint16_t(driver->adr_get_default_format(&part.type)), black);
            part.driver = driver;
            InsertSignal(&part, check == k + 1);
            address_free_comment(part);
        }
    }
    if (result == kSignalAdded || result == kErrAlreadyInSet) {
        // Quiet adds (a paste, the replacement) say nothing: a paste near
        // the driver's limit would warn once per line.
        const bool quiet = keep_texts;
        const int capacity = query_capacity(driver);
        if (capacity == -1) {
            if (!quiet) display_message(kMsgDriverCannotTakeMore, reinterpret_cast<intptr_t>(driver->name), 0);
            RemoveSignalWithParts(record);
            return kErrDriverFull;
        }
        if (capacity == 1 && !quiet)
            display_message(kMsgDriverCapacityWarning, reinterpret_cast<intptr_t>(driver->name), 0);
    }
    return result;
}

int CProjectConfig::InsertSignal(AddressRecord* record, bool take_texts) {
    ProjectConfigRecord& r = *edited();
    if (!record || r.current_address_set < 0 || r.current_address_set >= kMaxAddressSets) return kErrAddressInvalid;
    SoftDriverSlot* compare_driver = r.selected_driver ? r.selected_driver : record->driver;
    if (!record->driver || !compare_driver || !compare_driver->adr_compare) return kErrAddressInvalid;
    int index = find_equal_record(r, record, compare_driver);
    if (index < 0 && r.signal_count >= kMaxSignals) return kErrTooManySignals;
    AddressRecord* slot;
    if (index >= 0) {
        slot = &r.address_records[index];
        if (take_texts) {
            set_text(slot->symbol, record->symbol);
            address_set_comment(*slot, record->comment);
        }
    } else {
        // A free record the driver may still hold is passed over while
        // another is free; never a used one.
        auto free_slot = [&](bool skip_handed) -> AddressRecord* {
            for (AddressRecord& c : r.address_records)
                if (!is_used(c) && !(skip_handed && (c.flags & kAddrFlagHandedToDriver))) return &c;
            return nullptr;
        };
        slot = free_slot(true);
        if (!slot) slot = free_slot(false);
        if (!slot) return kErrTooManySignals;
        address_record_assign(*slot, *record);
        slot->reference_count = slot->use_counter = slot->active_counter = 0;
        ++r.signal_count;
        mark_driver_changed(slot->driver, 1);
        address_reset_runtime(slot);
        slot->flags |= kAddrFlagEdited;
    }

    AddressSet& set = r.address_sets[r.current_address_set];
    if (take_texts && set.linked_online_set >= 0 && set.linked_online_set < kMaxOnlineSets)
        PlaceInOnlineSet(slot, r.online_sets[set.linked_online_set].member_count + 1, set.linked_online_set);

    auto at = set.members.begin();
    for (; at != set.members.end(); ++at) {
        AddressRecord* m = *at;
        if (m->driver == slot->driver) {
            const int c = compare_driver->adr_compare(slot, m);
            if (c == 0) return kErrAlreadyInSet;
            if (c < 0) break;
        } else if (driver_order(m->driver) > driver_order(slot->driver)) {
            break;
        }
    }
    set.members.insert(at, slot);
    set.member_count = int32_t(set.members.size());
    ++slot->reference_count;
    if (set.flags & AddressSet::kActive) {
        ++slot->use_counter;
        ++slot->active_counter;
    }
    return kSignalAdded;
}

int CProjectConfig::RemoveSignal(AddressRecord* record) {
    ProjectConfigRecord& r = *edited();
    if (!record || r.current_address_set < 0 || r.current_address_set >= kMaxAddressSets) return kErrAddressInvalid;
    const int index = find_equal_record(r, record);
    if (index < 0) return kErrAddressInvalid;
    AddressRecord* target = &r.address_records[index];
    AddressSet& set = r.address_sets[r.current_address_set];
    auto member = std::find(set.members.begin(), set.members.end(), target);
    if (member == set.members.end()) return kErrAddressInvalid;
    remove_member(r, set, member);
    return 1;
}

void CProjectConfig::remove_member(ProjectConfigRecord& r, AddressSet& set,
                                   std::vector<AddressRecord*>::iterator member) {
    AddressRecord* target = *member;
    if (--target->reference_count == 0) {
        for (int s = 0; s < kMaxOnlineSets; ++s)
            if (target->positions[s]) PlaceInOnlineSet(target, 0, s);
        std::memset(target->positions, 0, sizeof target->positions);
    }
    set.members.erase(member);
    if (set.flags & AddressSet::kActive) {
        --target->use_counter;
        --target->active_counter;
    }
    set.member_count = int32_t(set.members.size());
    if (set.members.empty()) set.members.shrink_to_fit();
    if (target->reference_count == 0) {
        --r.signal_count;
        mark_driver_changed(target->driver, -1);
        target->driver = nullptr;
        address_free_comment(*target);
    }
}

int CProjectConfig::RemoveDriverSignals(const SoftDriverSlot* driver) {
    ProjectConfigRecord& r = *edited();
    if (!driver) return 0;
    const int before = r.signal_count;
    // Members are matched by pointer: a driver's address compare could take
    // one of its records for another.
    for (AddressSet& set : r.address_sets) {
        for (auto m = set.members.begin(); m != set.members.end();) {
            if (*m && (*m)->driver == driver && (*m)->reference_count > 0) {
                const auto at = m - set.members.begin();
                remove_member(r, set, m);
                m = set.members.begin() + at;
            } else {
                ++m;
            }
        }
    }
    // A record counted in use without a set holding it would still name the driver.
    for (AddressRecord& rec : r.address_records) {
        if (rec.driver != driver) continue;
        if (rec.reference_count > 0) {
            for (int s = 0; s < kMaxOnlineSets; ++s)
                if (rec.positions[s]) PlaceInOnlineSet(&rec, 0, s);
            std::memset(rec.positions, 0, sizeof rec.positions);
            rec.reference_count = 0;
            rec.use_counter = 0;
            rec.active_counter = 0;
            --r.signal_count;
            mark_driver_changed(driver, -1);
        }
        rec.driver = nullptr;
        address_free_comment(rec);
    }
    return before - r.signal_count;
}

int address_check_again(const AddressRecord& record, AddressRecord& out) {
    out = AddressRecord{};
    SoftDriverSlot* driver = record.driver;
    if (!driver || !driver->adr_check) return -1;
    AddressRecord copy{};
    std::memcpy(copy.address, record.address, sizeof copy.address);
    copy.type = record.type;
    copy.driver = driver;
    const int check = driver->adr_check(&copy, 1);
    if (check <= 0 || !(record.type & kAddrTypeBit)) {
        out = copy;
        return check;
    }
    out.driver = driver;
    if (!driver->adr_get_split || driver->adr_get_split(&copy, check - 1, &out) != 0) return -1;
    return check;
}

int driver_signal_count(ProjectConfigRecord& record, const SoftDriverSlot* driver) {
    int count = 0;
    record.for_each_used([&](int, AddressRecord& rec) { count += driver && rec.driver == driver; });
    return count;
}

int CProjectConfig::RemoveSignalWithParts(AddressRecord* record) {
    SoftDriverSlot* driver = edited()->selected_driver;
    mark_driver_changed(driver, 0);
    const int result = RemoveSignal(record);
    if (result == 1 && driver && driver->adr_split) {
        const int parts = driver->adr_split(record);
        for (int k = 0; k < parts; ++k) {
            AddressRecord part{};
            driver->adr_get_split(record, k, &part);
            part.driver = record->driver;
            RemoveSignal(&part);
        }
    }
    return result;
}

int CProjectConfig::MoveSignalToDriver(AddressRecord* record, SoftDriverSlot* old_driver,
                                       SoftDriverSlot* new_driver) {
    mark_driver_changed(old_driver, -1);
    mark_driver_changed(new_driver, 1);
    record->flags |= kAddrFlagEdited;
    record->driver = new_driver;
    fill_from_table(*record, new_driver, nullptr, nullptr, false);
    address_reset_runtime(record);
    return 0;
}

void CProjectConfig::PlaceInOnlineSet(AddressRecord* record, int position, int set) {
    if (!record || set < 0 || set >= kMaxOnlineSets) return;
    ProjectConfigRecord& r = *edited();
    const int old = record->positions[set];
    record->positions[set] = int16_t(position);
    if (position != 0) ++r.online_sets[set].member_count;
    RemovePosition(old, set);

    int lowest = 0;
    r.for_each_used([&](int, AddressRecord& other) {
        if (&other != record && other.positions[set] && other.row_bottom[set] > lowest) lowest = other.row_bottom[set];
    });
    const MemberRowSpan span = next_row_span(lowest, (record->type & kAddrTypeBit) != 0);
    record->row_top[set] = int16_t(span.top);
    record->row_bottom[set] = int16_t(span.bottom);
}

MemberRowSpan next_row_span(int lowest, bool bit) {
    const int bin = g_signal_bin_default;
    const int gap = bin % 5 > 1 ? bin % 5 : 5;
    const int top = lowest + gap;
    return {top, bit ? top + bin : top + g_signal_reg_default - gap};
}

void CProjectConfig::RemovePosition(int old_position, int set) {
    if (old_position <= 0 || set < 0 || set >= kMaxOnlineSets) return;
    ProjectConfigRecord& r = *edited();
    r.for_each_used([&](int, AddressRecord& other) {
        if (other.positions[set] > old_position) --other.positions[set];
    });
    --r.online_sets[set].member_count;
}

int CProjectConfig::FindSignal(const AddressRecord* record) {
    return record ? find_equal_record(*edited(), record) : -1;
}

int CProjectConfig::FindInCurrentAddressSet(const char* address, const char* driver_name) {
    ProjectConfigRecord& r = *edited();
    if (r.current_address_set < 0 || r.current_address_set >= kMaxAddressSets) return -1;
    const AddressSet& set = r.address_sets[r.current_address_set];
    for (size_t i = 0; i < set.members.size(); ++i) {
        const AddressRecord* m = set.members[i];
        if (m->driver && same_text(m->address, address) && same_text(m->driver->name, driver_name)) return int(i);
    }
    return -1;
}

int CProjectConfig::LookupSymbolOfAddress(char* out, const char* address, const SoftDriverSlot* driver) {
    for (const SymbolTableRow* row = symbol_rows(driver); row && row->address[0]; ++row)
        if (same_address_ignoring_blanks(row->address, address)) {
            copy_text_field(out, sizeof row->symbol, std::string(row->symbol, strnlen(row->symbol, sizeof row->symbol)));
            return 1;
        }
    return 0;
}

int CProjectConfig::LookupCommentOfAddress(char* out, const char* address, const SoftDriverSlot* driver) {
    for (const SymbolTableRow* row = symbol_rows(driver); row && row->address[0]; ++row)
        if (same_address_ignoring_blanks(row->address, address)) {
            copy_text_field(out, sizeof row->comment,
                            std::string(row->comment, strnlen(row->comment, sizeof row->comment)));
            return 1;
        }
    return 0;
}

int CProjectConfig::LookupAddressOfSymbol(const char* symbol, char* out, const SoftDriverSlot* driver) {
    for (const SymbolTableRow* row = symbol_rows(driver); row && row->address[0]; ++row)
        if (strncmp(row->symbol, symbol, sizeof row->symbol) == 0) {
            copy_text_field(out, sizeof row->address,
                            std::string(row->address, strnlen(row->address, sizeof row->address)));
            return 1;
        }
    return 0;
}

void CProjectConfig::DeleteOnlineSet(int index) {
    if (!edit_) return;
    ProjectConfigRecord& r = *edit_;
    const int count = r.online_set_count;
    if (index < 0 || index >= count) return;
    for (int s = index; s + 1 < count; ++s) r.online_sets[s] = r.online_sets[s + 1];
    OnlineSet& last = r.online_sets[count - 1];
    last.window_index = -1;
    last.member_count = 0;
    std::memset(last.name, 0, sizeof last.name);
    // Every per-set array of a record follows its set, not only the
    // positions, or colours and rows would land on the neighbouring set.
    r.for_each_used([&](int, AddressRecord& rec) { shift_per_set_arrays(rec, index, count); });
    r.online_set_count = int16_t(count - 1);
    if (r.current_online_set >= r.online_set_count) r.current_online_set = int16_t(std::max(0, count - 2));
}

void CProjectConfig::DeleteTrigger(int index) {
    if (!edit_) return;
    ProjectConfigRecord& r = *edit_;
    const int count = r.trigger_count;
    if (index < 0 || index >= count) return;
    r.for_each_used([&](int, AddressRecord& rec) {
        for (int t = index; t + 1 < count; ++t) std::memcpy(rec.cells[t], rec.cells[t + 1], sizeof rec.cells[t]);
        // The freed trigger starts without conditions when it is reused.
        for (TriggerCell& cell : rec.cells[count - 1]) {
            cell = TriggerCell{};
            cell.op = kTriggerOpUnused;
        }
    });
    for (int t = index; t + 1 < count; ++t) r.triggers[t] = r.triggers[t + 1];
    r.trigger_count = int16_t(count - 1);
    if (r.current_trigger >= r.trigger_count) r.current_trigger = int16_t(std::max(0, count - 2));
}

void CProjectConfig::DeleteAddressSet() {
    if (!edit_) return;
    ProjectConfigRecord& r = *edit_;
    const int count = r.address_set_count;
    const int current = r.current_address_set;
    if (count <= 0 || current < 0 || current >= count) return;
    for (int s = current; s + 1 < count; ++s) {
        AddressSet& to = r.address_sets[s];
        AddressSet& from = r.address_sets[s + 1];
        std::memcpy(to.name, from.name, sizeof to.name);
        to.flags = from.flags;
        to.member_count = from.member_count;
        to.linked_online_set = from.linked_online_set;
        to.members = std::move(from.members);
    }
    AddressSet& last = r.address_sets[count - 1];
    if (count - 1 != 0) last.member_count = -1;
    last.members.clear();
    last.members.shrink_to_fit();
    r.address_set_count = int16_t(count - 1);
}

void CProjectConfig::DeleteAddressSetWithSignals(int set) {
    if (!edit_ || set < 0 || set >= edit_->address_set_count) return;
    ProjectConfigRecord& r = *edit_;
    r.current_address_set = int16_t(set);
    const size_t members = r.address_sets[set].members.size();
    for (size_t i = 0; i < members && !r.address_sets[set].members.empty(); ++i) {
        AddressRecord probe = *r.address_sets[set].members.front();
        probe.comment = nullptr;  // the probe only names the address
        RemoveSignal(&probe);
    }
    DeleteAddressSet();
    if (r.current_address_set >= r.address_set_count) r.current_address_set = int16_t(std::max(0, r.address_set_count - 1));
}

void CProjectConfig::SetAddressSetActive(int set, bool on) {
    if (set < 0 || set >= kMaxAddressSets) return;
    std::lock_guard guard(edit_lock_);
    for (ProjectConfigRecord* r : {edit_.get(), record_.get()}) {
        if (!r) continue;
        AddressSet& s = r->address_sets[set];
        if (bool(s.flags & AddressSet::kActive) == on) continue;
        s.flags = on ? uint8_t(s.flags | AddressSet::kActive) : uint8_t(s.flags & ~AddressSet::kActive);
        const int step = on ? 1 : -1;
        for (AddressRecord* m : s.members) {
            m->use_counter = int16_t(m->use_counter + step);
            m->active_counter = int16_t(m->active_counter + step);
        }
    }
}

SignalConditions CProjectConfig::GetSignalConditions(const AddressRecord* record) {
    SignalConditions out{};
    const ProjectConfigRecord& r = *edited();
    out.trigger = r.current_trigger;
    std::fill(std::begin(out.operators), std::end(out.operators), kTriggerOpUnused);
    std::fill(std::begin(out.rows), std::end(out.rows), int16_t(-1));
    if (!record || r.current_trigger < 0 || r.current_trigger >= kMaxTriggers) return out;
    int n = 0;
    for (int row = 0; row < kTriggerRows; ++row) {
        const TriggerCell& cell = record->cells[r.current_trigger][row];
        if (cell.op == kTriggerOpUnused) continue;
        out.operators[n] = cell.op;
        out.compare_values[n] = cell.compare_value;
        out.tolerances[n] = cell.tolerance;
        out.rows[n] = int16_t(row);
        ++n;
    }
    return out;
}

int CProjectConfig::ValidateTriggers() {
    ProjectConfigRecord& r = *edited();
    std::vector<AddressRecord*> timed;  // signals of drivers in another cycle mode
    r.for_each_used([&](int, AddressRecord& rec) {
        if (rec.driver && rec.driver->get_cycle_status && !is_plain_cycle_status(rec.driver->get_cycle_status()))
            timed.push_back(&rec);
    });
    if (timed.empty()) return 1;
    auto has_cell = [&](int trigger, int first_row, int last_row) {
        for (AddressRecord* rec : timed)
            for (int row = first_row; row <= last_row; ++row)
                if (rec->cells[trigger][row].op != kTriggerOpUnused) return true;
        return false;
    };
    int first = -1;
    for (int t = 0; t < kMaxTriggers && first < 0; ++t)
        if (r.triggers[t].enabled && has_cell(t, 0, 1)) first = t;
    if (first < 0) {
        display_message(kMsgNoTriggerForCycleMode, 0, 0);
        return kErrNoTrigger;
    }
    if (has_cell(first, 2, kTriggerRows - 1)) {
        display_message(kMsgTriggerRowsIgnored, 0, 0);
        return kErrTriggerRows;
    }
    return 1;
}

int CProjectConfig::CountMaskedEqualConditions(const AddressRecord* record_or_null) {
    ProjectConfigRecord& r = *edited();
    auto count_of = [&](const AddressRecord& rec) {
        int n = 0;
        for (int t = 0; t < r.trigger_count && t < kMaxTriggers; ++t)
            for (const TriggerCell& cell : rec.cells[t]) {
                if (cell.op != kTriggerOpEqual) continue;
                const uint32_t value = uint32_t(cell.compare_value);
                const uint32_t masked = value & rec.value_mask;
                if (masked < value - uint32_t(cell.tolerance) && masked < value + uint32_t(cell.tolerance)) ++n;
            }
        return n;
    };
    if (record_or_null) return count_of(*record_or_null);
    int total = 0;
    r.for_each_used([&](int, AddressRecord& rec) { total += count_of(rec); });
    return total;
}

std::pair<int, int> CProjectConfig::FindOnlineSetOfSlot(int key) {
    for (int i = 0; i < kMaxOnlineSets; ++i) {
        const OnlineSet& set = record_->online_sets[i];
        if (set.owner_key == key || (set.second_key == key && set.second_key_enabled)) return {1, i};
    }
    return {0, kMaxOnlineSets};
}

void repair_online_set_positions(AddressRecord* records, int count) {
    for (int set = 0; set < kMaxOnlineSets; ++set) {
        std::vector<AddressRecord*> members;
        int seen = 0;
        for (int i = 0; i < kMaxSignals && seen < count; ++i) {
            if (records[i].reference_count <= 0) continue;
            ++seen;
            if (records[i].positions[set] != 0) members.push_back(&records[i]);
        }
        const int member_count = int(members.size());
        std::vector<int> holders(size_t(member_count) + 1, 0);
        std::vector<AddressRecord*> duplicates;
        for (AddressRecord* m : members) {
            const int p = m->positions[set];
            if (p >= 1 && p <= member_count && holders[size_t(p)]++ == 0) continue;
            duplicates.push_back(m);  // a second holder, or out of range
        }
        int free_position = 1;
        for (AddressRecord* m : duplicates) {
            while (free_position <= member_count && holders[size_t(free_position)]) ++free_position;
            if (free_position > member_count) break;
            m->positions[set] = int16_t(free_position);
            holders[size_t(free_position)] = 1;
        }
    }
}

}  // namespace korvex::core
