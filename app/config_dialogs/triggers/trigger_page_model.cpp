#include "config_dialogs/triggers/trigger_page_model.h"

#include <korvex/address_record.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "config_dialogs/triggers/notification_model.h"
#include "config_dialogs/triggers/trigger_conditions.h"
#include "core/acquisition/acq_locks.h"
#include "core/config/config_chunk.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace korvex::config_dialogs {

using core::ProjectConfigRecord;
using core::TriggerConfig;

namespace {

constexpr uint32_t kStrCopyOf = 142;
constexpr int kTriggerAnswerYes = 6;
constexpr uint16_t kIntegerCellTypes = 0x1E;  // bit, byte, word, double word

bool cell_holds(const AddressRecord& signal, int trigger, int row) {
    return signal.cells[trigger][row].op != kTriggerOpUnused;
}

int32_t cell_raw(const AddressRecord& signal, double number) {
    if (signal.type & kIntegerCellTypes) {
        const double cut = std::trunc(number);
        if (!(cut >= -2147483648.0)) return INT32_MIN;
        if (cut > 4294967295.0) return -1;
        return cut > 2147483647.0 ? int32_t(uint32_t(cut)) : int32_t(cut);
    }
    const float f = float(number);
    int32_t raw;
    std::memcpy(&raw, &f, sizeof raw);
    return raw;
}

void copy_name(char (&to)[50], const std::string& name) {
    std::memset(to, 0, sizeof to);
    std::memcpy(to, name.data(), std::min(name.size(), sizeof to - 1));
}

// The trigger-state signal of a trigger is found by its name.
int computed_signal_named(const char* name) {
    if (!core::g_computed_signals) return -1;
    for (int i = 0; i < core::g_computed_signals->Count(); ++i)
        if (std::strncmp(core::g_computed_signals->Entry(i)->name, name, core::kPseudoNameSize) == 0) return i;
    return -1;
}

std::string name_with(const std::string& first, const std::string& second) {
    return first + "   (" + second + " )";
}

}  // namespace

std::string drag_text(const AddressRecord& signal, int address_display) {
    const std::string address = signal.address, symbol = signal.symbol;
    const std::string comment = signal.comment ? signal.comment : "";
    switch (address_display) {
        case 1: return symbol == address ? symbol : name_with(symbol, address);
        case 2: return comment.empty() ? address : name_with(comment, address);
        default: return symbol == address ? address : name_with(address, symbol);
    }
}

std::string condition_tip_text(const AddressRecord& signal) {
    const std::string address = signal.address, symbol = signal.symbol;
    std::string text = symbol == address ? address + "\r\n" : address + " [" + symbol + "]\r\n";
    if (signal.comment && *signal.comment) text += std::string(signal.comment) + "\r\n";
    if (signal.driver) text += signal.driver->name;
    return text;
}

std::vector<ConditionTip> condition_tips(ConditionGridModel& grid, int scroll_x, int scroll_y) {
    std::vector<ConditionTip> tips;
    grid.GetFirstCondition();
    ConditionValue value;
    while (AddressRecord* signal = grid.GetNextCondition(&value)) {
        GridRect box = value.box;
        box.left -= scroll_x, box.right -= scroll_x, box.top -= scroll_y, box.bottom -= scroll_y;
        tips.push_back({kFirstConditionTip + int(tips.size()), condition_tip_text(*signal), box});
    }
    return tips;
}

uint32_t trigger_page_help_id(int control) {
    switch (control) {
        case 1071: return 0x10066;
        case 1111: return 0x10067;
        case 1112: return 0x10074;
        case 1183: case 1049: case 1083: case 1061: case 1064: return 0x10076;
        case 1184: case 1048: case 1041: case 1051: case 1065: return 0x10077;
        case 1185: case 1052: case 1043: case 1053: case 1062: return 0x10078;
        default: return 0;
    }
}

void LoadConditions(ProjectConfigRecord& record, int trigger, ConditionGridModel& grid) {
    grid.RemoveAll();
    if (trigger < 0 || trigger >= core::kMaxTriggers) return;
    const TriggerConfig& t = record.triggers[size_t(trigger)];
    grid.SetTitle(std::string(t.name, strnlen(t.name, sizeof t.name)));
    const int singles = std::clamp<int>(t.page_values[0], 0, kMaxConditionRows);
    const int rows = std::clamp<int>(singles + std::max<int>(t.page_values[1], 0), 0, kMaxConditionRows);
    auto texts_of = [&](AddressRecord* signal, int row) {
        ConditionTexts texts;
        FormatConditionValues(signal, trigger, row, &texts.op, &texts.value, &texts.tolerance);
        return texts;
    };
    for (int r = 0; r < singles; ++r)
        if (AddressRecord* signal = FindFirstConditionSignal(record, trigger, r)) {
            const ConditionTexts texts = texts_of(signal, r);
            grid.AddSingle(signal, &texts);
        }
    for (int r = singles; r < rows; ++r) {
        std::vector<AddressRecord*> row;
        int seen = 0;
        for (int i = 0; i < core::kMaxSignals && seen < record.signal_count; ++i) {
            AddressRecord& signal = record.address_records[size_t(i)];
            if (!(signal.marker & kAddressAccepted) || signal.reference_count <= 0) continue;
            ++seen;
            if (cell_holds(signal, trigger, r)) row.push_back(&signal);
        }
        if (row.empty()) continue;
        std::stable_sort(row.begin(), row.end(), [&](const AddressRecord* a, const AddressRecord* b) {
            return a->cells[trigger][r].kept < b->cells[trigger][r].kept;
        });
        const int group = grid.GroupCount() - 1;
        for (AddressRecord* signal : row) {
            const ConditionTexts texts = texts_of(signal, r);
            grid.AddToGroup(group, signal, &texts);
        }
    }
}

void StoreConditions(ProjectConfigRecord& record, int trigger, ConditionGridModel& grid) {
    if (trigger < 0 || trigger >= core::kMaxTriggers) return;
    record.for_each_used([&](int, AddressRecord& signal) {
        if (signal.reference_count > 0)
            for (TriggerCell& cell : signal.cells[trigger]) cell.op = kTriggerOpUnused;
    });
    int previous_row = -1, position = 0;
    ConditionValue c;
    grid.GetFirstCondition();
    while (AddressRecord* signal = grid.GetNextCondition(&c)) {
        if (c.row < 0 || c.row >= kAddressRecordTriggerRows || !c.op) continue;
        position = c.row == previous_row ? position + 1 : 0;
        previous_row = c.row;
        TriggerCell& cell = signal->cells[trigger][c.row];
        cell.op = c.op;
        cell.kept = uint16_t(position);
        cell.compare_value = cell_raw(*signal, c.value);
        cell.tolerance = cell_raw(*signal, c.tolerance);
    }
    TriggerConfig& t = record.triggers[size_t(trigger)];
    t.page_values[0] = int16_t(grid.SingleCount());
    t.page_values[1] = int16_t(grid.GroupCount() - 1);
}

void SpinTime(ProjectConfigRecord& record, int value_step, int unit_step, std::string* value, std::string* unit) {
    static const char* const kUnitTexts[] = {"ms", "s", "min", "h"};
    int index = 0;
    for (int i = 0; i < 4; ++i)
        if (*unit == kUnitTexts[i]) index = i;
    index = std::clamp(index - unit_step, 0, 3);
    const int64_t n = int64_t(std::strtoll(value->c_str(), nullptr, 10)) - value_step;
    if (IsCycleMode(record))
        *unit = ui::ResourceSource::instance().String(n == 1 ? ui::res::kStrCycle : ui::res::kStrCycles);
    else
        *unit = kUnitTexts[index];
    *value = n >= 1000 ? "999" : n < 0 ? "0" : std::to_string(n);
}

TriggerPageModel::TriggerPageModel() = default;

ProjectConfigRecord* TriggerPageModel::Record() const {
    return core::g_project_config ? core::g_project_config->edited() : nullptr;
}

int TriggerPageModel::Count() const {
    const ProjectConfigRecord* r = Record();
    return r ? std::clamp<int>(r->trigger_count, 0, core::kMaxTriggers) : 0;
}

int TriggerPageModel::Current() const {
    const ProjectConfigRecord* r = Record();
    return r && r->current_trigger >= 0 && r->current_trigger < Count() ? r->current_trigger : 0;
}

TriggerConfig* TriggerPageModel::Trigger(int index) const {
    ProjectConfigRecord* r = Record();
    return r && index >= 0 && index < Count() ? &r->triggers[size_t(index)] : nullptr;
}

void TriggerPageModel::FillTriggerList() {
    if (Record() && Count() == 0) AddTrigger("Trigger 1");
}

void TriggerPageModel::ResetSlot(int index) {
    ProjectConfigRecord& r = *Record();
    TriggerConfig& t = r.triggers[size_t(index)];
    t.actions = core::TriggerActions{};
    t.actions.action_flags = core::kTriggerActionDefault;
    t.actions.post_trigger_time = core::kDefaultTriggerWindow;
    t.actions.pre_trigger_time = core::kDefaultTriggerWindow;
    t.enabled = 1;
    t.on_delay = t.off_delay = 0;
    std::memset(t.comment, 0, sizeof t.comment);
    t.page_values[0] = t.page_values[1] = 0;
    std::memset(t.section_switches, 0, sizeof t.section_switches);
    r.for_each_used([&](int, AddressRecord& signal) {
        for (TriggerCell& cell : signal.cells[index]) {
            cell = TriggerCell{};
            cell.op = kTriggerOpUnused;
        }
    });
}

bool TriggerPageModel::AddTrigger(const std::string& name) {
    ProjectConfigRecord* r = Record();
    if (!r) return false;
    const int count = Count();
    if (count >= kMaxPageTriggers) {
        display_message(trigger_msg::kTooMany, 0, 0);
        return false;
    }
    core::g_project_modified = 1;
    // A slot left behind by a deletion still holds the moved trigger.
    ResetSlot(count);
    copy_name(r->triggers[size_t(count)].name, name);
    r->trigger_count = int16_t(count + 1);
    r->current_trigger = int16_t(count);
    LoadConditions();
    if (core::g_computed_signals) {
        std::lock_guard lock(core::g_acq_values_lock);
        core::g_computed_signals->Add(r->triggers[size_t(count)].name, nullptr, 0, count);
    }
    ShowTriggerFields();
    return true;
}

std::string TriggerPageModel::NextTriggerName() const {
    for (int k = Count() + 1;; ++k) {
        const std::string name = "Trigger " + std::to_string(k);
        bool taken = false;
        for (int i = 0; i < Count() && !taken; ++i) taken = strcasecmp(Trigger(i)->name, name.c_str()) == 0;
        if (!taken) return name;
    }
}

bool TriggerPageModel::NewTrigger() {
    StoreConditions();
    StoreFields();
    return AddTrigger(NextTriggerName());
}

bool TriggerPageModel::PasteTrigger() {
    if (!CanPaste()) return false;
    StoreConditions();
    StoreFields();
    const int source = copy_source_;
    const std::string name = ui::ResourceSource::instance().String(kStrCopyOf) + " " + Trigger(source)->name;
    if (!AddTrigger(name)) return false;
    ProjectConfigRecord& r = *Record();
    const int target = Current();
    TriggerConfig& t = r.triggers[size_t(target)];
    // Value copies: the lists and texts get storage of their own.
    t = r.triggers[size_t(source)];
    copy_name(t.name, name);
    r.for_each_used([&](int, AddressRecord& signal) {
        std::memcpy(signal.cells[target], signal.cells[source], sizeof signal.cells[target]);
    });
    ShowTriggerFields();
    LoadConditions();
    return true;
}

bool TriggerPageModel::RenameTrigger(int index, const std::string& text) {
    TriggerConfig* t = Trigger(index);
    if (!t || text.empty()) return true;
    char name[50];
    copy_name(name, text);
    for (int i = 0; i < Count(); ++i)
        if (i != index && std::strncmp(Trigger(i)->name, name, sizeof name) == 0) {
            display_message(trigger_msg::kNameTaken, 0, 0);
            return false;
        }
    const int signal = computed_signal_named(t->name);
    std::memcpy(t->name, name, sizeof name);
    if (signal >= 0) {
        std::lock_guard lock(core::g_acq_values_lock);
        core::g_computed_signals->Update(signal, t->name, nullptr, 0);
    }
    if (index == Current()) Grid().SetTitle(t->name);
    return true;
}

bool TriggerPageModel::DeleteTrigger() {
    if (!Record() || !core::g_project_config) return false;
    if (Count() <= 1) {
        display_message(trigger_msg::kLastOne, 0, 0);
        return false;
    }
    if (display_message(trigger_msg::kAskDelete, 0, 0) != kTriggerAnswerYes) return false;
    core::g_project_modified = 1;
    const int index = Current();
    if (copy_source_ == index) copy_source_ = -1;
    else if (copy_source_ > index) --copy_source_;
    char name[50];
    std::memcpy(name, Trigger(index)->name, sizeof name);
    core::g_project_config->DeleteTrigger(index);
    ShowTriggerFields();
    LoadConditions();
    const int signal = computed_signal_named(name);
    if (signal >= 0) {
        std::lock_guard lock(core::g_acq_values_lock);
        core::g_computed_signals->Remove(signal);
    }
    return true;
}

void TriggerPageModel::SwitchTo(int index) {
    if (index == Current() || !Trigger(index)) return;
    StoreConditions();
    StoreFields();
    Record()->current_trigger = int16_t(index);
    LoadConditions();
    ShowTriggerFields();
}

void TriggerPageModel::SetEnabled(int index, bool enabled) {
    if (TriggerConfig* t = Trigger(index)) t->enabled = enabled ? 1 : 0;
}

void TriggerPageModel::ShowTriggerFields() {
    const TriggerConfig* t = CurrentTrigger();
    for (TimeTexts& time : times_) time = TimeTexts{};
    comment_.clear();
    comment_edited_ = false;
    if (!t) return;
    ProjectConfigRecord& r = *Record();
    const int64_t ticks[3] = {t->on_delay, t->actions.pre_trigger_time, t->actions.post_trigger_time};
    for (int f = 0; f < 3; ++f) FormatTriggerTime(r, ticks[f], &times_[f].value, &times_[f].unit);
    comment_.assign(t->comment, strnlen(t->comment, sizeof t->comment));
}

void TriggerPageModel::EditTime(TimeField f, const std::string& value, const std::string& unit) {
    TimeTexts& t = Time(f);
    if (t.value == value && t.unit == unit) return;
    t.value = value, t.unit = unit, t.edited = true;
}

void TriggerPageModel::Spin(TimeField f, int value_step, int unit_step) {
    if (!Record()) return;
    TimeTexts& t = Time(f);
    SpinTime(*Record(), value_step, unit_step, &t.value, &t.unit);
    t.edited = true;
    StoreTime(f);
}

void TriggerPageModel::StoreTime(TimeField f) {
    TimeTexts& t = Time(f);
    TriggerConfig* trigger = CurrentTrigger();
    if (!t.edited || !trigger) return;
    t.edited = false;
    ProjectConfigRecord& r = *Record();
    int64_t ticks = ParseTriggerTime(r, t.value, t.unit);
    struct Cap {
        int64_t ticks;
        uint32_t message;
    };
    static const Cap kCaps[3] = {{0, 0},
                                 {kMaxPreTriggerTime, trigger_msg::kPreCapped},
                                 {kMaxPostTriggerTime, trigger_msg::kPostCapped}};
    const Cap& cap = kCaps[int(f)];
    if (cap.ticks && uint64_t(ticks) > uint64_t(cap.ticks)) {
        display_message(cap.message, 0, 0);
        ticks = cap.ticks;
        FormatTriggerTime(r, ticks, &t.value, &t.unit);
    }
    switch (f) {
        // A delay cannot run backwards: a negative one counts as none.
        case TimeField::FiringDelay: trigger->on_delay = std::max<int64_t>(ticks, 0); break;
        case TimeField::PreTrigger: trigger->actions.pre_trigger_time = ticks; break;
        case TimeField::PostTrigger: trigger->actions.post_trigger_time = ticks; break;
    }
}

void TriggerPageModel::EditComment(const std::string& text) {
    const std::string cut = text.substr(0, sizeof(TriggerConfig::comment) - 1);
    if (cut == comment_) return;
    comment_ = cut;
    comment_edited_ = true;
}

void TriggerPageModel::StoreFields() {
    StoreTime(TimeField::PreTrigger);
    StoreTime(TimeField::PostTrigger);
    StoreTime(TimeField::FiringDelay);
    TriggerConfig* t = CurrentTrigger();
    if (comment_edited_ && t) {
        std::memset(t->comment, 0, sizeof t->comment);
        std::memcpy(t->comment, comment_.data(), std::min(comment_.size(), sizeof t->comment - 1));
    }
    comment_edited_ = false;
}

uint16_t TriggerPageModel::Flags() const {
    const TriggerConfig* t = CurrentTrigger();
    return t ? uint16_t(t->actions.action_flags) : 0;
}

void TriggerPageModel::SetRecordsData(bool on) {
    if (TriggerConfig* t = CurrentTrigger()) {
        const uint16_t kept = uint16_t(t->actions.action_flags) & uint16_t(~(kTriggerRecordsData | kTriggerRecordsNone));
        t->actions.action_flags = int16_t(kept | (on ? kTriggerRecordsData : kTriggerRecordsNone));
    }
}

void TriggerPageModel::SetFlag(uint16_t flag, bool on) {
    if (TriggerConfig* t = CurrentTrigger()) {
        const uint16_t flags = uint16_t(t->actions.action_flags);
        t->actions.action_flags = int16_t(on ? flags | flag : flags & uint16_t(~flag));
    }
}

bool TriggerPageModel::Editable() const {
    const ProjectConfigRecord* r = Record();
    const uint8_t state = core::g_recording_state;
    return r && r->signal_count > 0 && (state == core::kStateIdle || state == core::kStateShowingStoredFile);
}

TriggerControlStates TriggerPageModel::ControlStates() const {
    TriggerControlStates s;
    const TriggerConfig* t = CurrentTrigger();
    if (!Editable() || !t) return s;
    const uint16_t flags = Flags();
    s.list = s.new_delete = s.enabled_box = true;
    const bool enabled = t->enabled != 0;
    s.records_data = s.delay_row = s.comment = enabled;
    const bool recording = enabled && (flags & kTriggerRecordsData);
    s.start_stop_window = recording;
    s.pre_row = recording && ((flags & kTriggerStart) || !(flags & kTriggerStop));
    s.post_row = recording && ((flags & kTriggerStop) || !(flags & kTriggerStart));
    return s;
}

std::vector<AddressRecord*> TriggerPageModel::ListedSignals() const {
    std::vector<AddressRecord*> out;
    ProjectConfigRecord* r = Record();
    if (!r) return out;
    r->for_each_used([&](int, AddressRecord& signal) {
        if (signal.marker & kAddressAccepted) out.push_back(&signal);
    });
    const SoftDriverSlot* driver = r->selected_driver;
    if (driver && driver->adr_compare)
        std::stable_sort(out.begin(), out.end(), [driver](AddressRecord* a, AddressRecord* b) {
            return driver->adr_compare(a, b) < 0;
        });
    return out;
}

void TriggerPageModel::DropSignal(const GridHit& hit, AddressRecord* signal) {
    ConditionGridModel& grid = Grid();
    if (!signal) return;
    if (hit.kind == kHitSingle) {
        if (hit.index < grid.SingleCount()) grid.ReplaceSingle(hit.index, signal);
        else grid.AddSingle(signal);
    } else if (hit.kind == kHitGroup) {
        if (hit.index < grid.GroupSize(hit.group)) grid.ReplaceGroupEntry(hit.group, hit.index, signal);
        else grid.AddToGroup(hit.group, signal);
    }
}

void TriggerPageModel::PutIntoSelectedSlot(AddressRecord* signal) {
    const GridHit selection = Grid().Selection();
    if (selection.index >= 0) DropSignal(selection, signal);
}

void TriggerPageModel::DropEntry(const GridHit& hit, bool inside) {
    ConditionGridModel& grid = Grid();
    if (!inside) grid.DeleteSelected();
    else if (hit.kind == kHitGroup) grid.MoveSelectedToGroup(hit.group, hit.index);
    else if (hit.kind == kHitSingle) grid.MoveSelectedToSingles(hit.index);
}

void TriggerPageModel::LoadConditions() {
    if (ProjectConfigRecord* r = Record(); r && CurrentTrigger()) config_dialogs::LoadConditions(*r, Current(), Grid());
}

void TriggerPageModel::StoreConditions() {
    ProjectConfigRecord* r = Record();
    TriggerConfig* t = CurrentTrigger();
    if (!r || !t) return;
    if (t->actions.attach_signal_file) {
        NotificationModel check(t, r);
        if (check.CheckAttachSignalFile() == 0) t->actions.attach_signal_file = 0;
    }
    config_dialogs::StoreConditions(*r, Current(), Grid());
}

}  // namespace korvex::config_dialogs
