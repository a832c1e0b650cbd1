#include "config_dialogs/online_sets/online_set_page_model.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <strings.h>
#include <tuple>

#include "core/acquisition/acq_locks.h"
#include "core/config/config_chunk.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_slots.h"
#include "core/triggers/pseudo_signals.h"
#include "core/shared_helpers.h"
#include "ui/resources/resource_source.h"

namespace korvex::config_dialogs {

namespace {

constexpr int kSetAnswerYes = 6;

using ui::resource_string;

std::string fixed_text(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

bool bit_signal(const AddressRecord* r) { return (r->type & kAddrTypeBit) != 0; }

int set_index_of(int set) { return std::clamp(set, 0, core::kMaxOnlineSets - 1); }

}  // namespace

OnlineSetPageModel::OnlineSetPageModel(MemberListLogic& members, int first_set) : members_(members) {
    std::memcpy(modes_.data(), core::g_window_display_mode, modes_.size());
    if (core::ProjectConfigRecord* r = Record())
        r->current_online_set = int16_t(std::clamp(first_set, 0, std::max(r->online_set_count - 1, 0)));
}

core::ProjectConfigRecord* OnlineSetPageModel::Record() const {
    return core::g_project_config ? core::g_project_config->edited() : nullptr;
}

// ---- sets -------------------------------------------------------------------

int OnlineSetPageModel::SetCount() const {
    return Record() ? std::clamp<int>(Record()->online_set_count, 0, core::kMaxOnlineSets) : 0;
}

int OnlineSetPageModel::CurrentSet() const { return Record() ? set_index_of(Record()->current_online_set) : 0; }

const core::OnlineSet* OnlineSetPageModel::Set(int set) const {
    return Record() && set >= 0 && set < core::kMaxOnlineSets ? &Record()->online_sets[size_t(set)] : nullptr;
}

core::OnlineSet* OnlineSetPageModel::CurrentRecord() const {
    return Record() ? &Record()->online_sets[size_t(CurrentSet())] : nullptr;
}

std::string OnlineSetPageModel::SetName(int set) const {
    const core::OnlineSet* s = Set(set);
    return s ? fixed_text(s->name, sizeof s->name) : std::string();
}

bool OnlineSetPageModel::SetShown(int set) const {
    const core::OnlineSet* s = Set(set);
    return s && (s->flags_word & 2) != 0;
}

int OnlineSetPageModel::DisplayMode(int set) const { return modes_[size_t(set_index_of(set))]; }

void OnlineSetPageModel::EnsureOneSet() {
    if (Record() && SetCount() == 0) NewSet();
}

void OnlineSetPageModel::SwitchTo(int set) {
    if (set < 0 || set >= SetCount() || set == CurrentSet()) return;
    WriteBack();
    Record()->current_online_set = int16_t(set);
    members_.Layout().SetSetIndex(set);
    FillSignalList();
    FillMemberList();
    ShowTime();
}

int OnlineSetPageModel::NewSet() {
    core::ProjectConfigRecord* r = Record();
    if (!r) return -1;
    WriteBack();
    const int count = SetCount();
    char name[200];
    std::snprintf(name, sizeof name, "%s %d", resource_string(oi::kStrSetName).c_str(), count + 1);
    if (count + 1 > oi::kMaxNewSets) {
        display_message(oi::kMsgTooManySets, 0, 0);
        return -1;
    }
    core::signal_slot_mark_owner_modified();
    core::OnlineSet& s = r->online_sets[size_t(count)];
    core::copy_text_field(s.name, oi::kNameLength + 1, name);
    r->online_set_count = int16_t(count + 1);
    r->current_online_set = int16_t(count);
    s.flags_word = 2;
    members_.Layout().SetSetIndex(count);
    FillSignalList();
    FillMemberList();
    ShowTime();
    return count;
}

int OnlineSetPageModel::PasteSet() {
    if (!CanPaste()) return -1;
    const int from = copied_set_;
    WriteBack();
    const std::string name = resource_string(oi::kStrCopyOf) + " " + SetName(from);
    const int set = NewSet();
    if (set < 0) return -1;
    core::ProjectConfigRecord* r = Record();
    core::OnlineSet& s = r->online_sets[size_t(set)];
    // Markers and measurements are copied as values; the new set is bound to
    // no window and owns no display rows until the windows are updated.
    s = r->online_sets[size_t(from)];
    s.window = nullptr;
    s.window_index = -1;
    s.rows = nullptr;
    s.row_count = 0;
    core::copy_text_field(s.name, oi::kNameLength + 1, name);
    modes_[size_t(set)] = modes_[size_t(from)];
    r->for_each_used([&](int, AddressRecord& rec) {
        rec.positions[set] = rec.positions[from];
        rec.row_top[set] = rec.row_top[from];
        rec.row_bottom[set] = rec.row_bottom[from];
    });
    FillSignalList();
    FillMemberList();
    ShowTime();
    return set;
}

void OnlineSetPageModel::RenameSet(int set, const std::string& name) {
    if (set < 0 || set >= SetCount()) return;
    core::OnlineSet& s = Record()->online_sets[size_t(set)];
    core::copy_text_field(s.name, oi::kNameLength + 1, name);
}

bool OnlineSetPageModel::DeleteSet() {
    const int count = SetCount();
    if (count <= 1) {
        display_message(oi::kMsgOnlySet, 0, 0);
        return false;
    }
    if (display_message(oi::kMsgDeleteSet, 0, 0) != kSetAnswerYes) return false;
    core::signal_slot_mark_owner_modified();
    const int current = CurrentSet();
    if (copied_set_ == current) copied_set_ = -1;
    else if (copied_set_ > current) --copied_set_;
    // The staged display modes follow their sets.
    for (int s = current; s + 1 < count; ++s) modes_[size_t(s)] = modes_[size_t(s + 1)];
    members_.RemoveAll(false);
    filled_set_ = -1;
    core::g_project_config->DeleteOnlineSet(current);
    members_.Layout().SetSetIndex(CurrentSet());
    FillSignalList();
    FillMemberList();
    ShowTime();
    return true;
}

void OnlineSetPageModel::SetShownFlag(int set, bool shown) {
    if (set >= 0 && set < SetCount()) Record()->online_sets[size_t(set)].flags_word = shown ? 2 : 1;
}

void OnlineSetPageModel::OnShownSwitch(bool shown) {
    core::signal_slot_mark_owner_modified();
    SetShownFlag(CurrentSet(), shown);
}

void OnlineSetPageModel::OnSwitch(int id, bool on) {
    core::OnlineSet* s = CurrentRecord();
    if (!s) return;
    core::signal_slot_mark_owner_modified();
    const uint8_t v = on ? 1 : 0;
    if (id == oi::kGrid) s->grid = v;
    else if (id == oi::kBar) s->bar_display = v;
    else if (id == oi::kSamples) s->sample_points = v;
}

bool OnlineSetPageModel::Switch(int id) const {
    const core::OnlineSet* s = CurrentRecord();
    if (!s) return false;
    if (id == oi::kGrid) return s->grid;
    if (id == oi::kBar) return s->bar_display;
    if (id == oi::kSamples) return s->sample_points;
    if (id == oi::kShown) return SetShown(CurrentSet());
    return false;
}

void OnlineSetPageModel::OnDisplayMode(int mode) {
    core::signal_slot_mark_owner_modified();
    modes_[size_t(CurrentSet())] = uint8_t(mode);
}

void OnlineSetPageModel::CommitDisplayModes() const {
    std::memcpy(core::g_window_display_mode, modes_.data(), modes_.size());
}

// ---- time fields ------------------------------------------------------------------

void OnlineSetPageModel::ShowTime() {
    if (const core::OnlineSet* s = CurrentRecord()) time_ = TimeScaleField::Display(s->time_scale);
}

void OnlineSetPageModel::OnTimeSpin(int change, uint32_t typed_value, const std::string& typed_unit) {
    core::OnlineSet* s = CurrentRecord();
    if (!s) return;
    TakeTyped(std::to_string(typed_value), typed_unit);
    core::signal_slot_mark_owner_modified();
    s->time_scale = TimeScaleField::StepValue(s->time_scale, change);
    ShowTime();
}

void OnlineSetPageModel::OnUnitSpin(int change, uint32_t typed_value, const std::string& typed_unit) {
    core::OnlineSet* s = CurrentRecord();
    if (!s) return;
    TakeTyped(std::to_string(typed_value), typed_unit);
    core::signal_slot_mark_owner_modified();
    s->time_scale = TimeScaleField::StepUnit(s->time_scale, TimeScaleField::UnitIndex(typed_unit), change);
    ShowTime();
}

bool OnlineSetPageModel::TakeTyped(const std::string& value_text, const std::string& unit_text) {
    core::OnlineSet* s = CurrentRecord();
    if (!s) return false;
    const bool digits = !value_text.empty() && value_text.size() <= 10 &&
                        std::all_of(value_text.begin(), value_text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const unsigned long long v = digits ? std::strtoull(value_text.c_str(), nullptr, 10) : 0;
    float scale = s->time_scale;
    const bool taken = digits && v <= 0xFFFFFFFFull && TimeScaleField::Typed(uint32_t(v), unit_text, &scale);
    if (taken) s->time_scale = scale;
    ShowTime();
    return taken;
}

// ---- signal list ---------------------------------------------------------------------

int OnlineSetPageModel::ComputedIndex(const AddressRecord* record) const {
    for (int n = 0; core::g_computed_signals && n < core::g_computed_signals->Count(); ++n)
        if (core::g_computed_signals->GetTypeFlags(n) == record) return n;
    return -1;
}

bool OnlineSetPageModel::IsComputed(const AddressRecord* record) const { return ComputedIndex(record) >= 0; }

bool OnlineSetPageModel::Offerable(int n) const {
    const core::PseudoSignalRecord* e = core::g_computed_signals->Entry(n);
    const int trigger = e->trigger_index;
    if (trigger < 0) return true;
    if (trigger >= core::kMaxTriggers) return false;
    const core::TriggerConfig& t = Record()->triggers[size_t(trigger)];
    return t.page_values[0] != 0 || t.page_values[1] != 0;
}

void OnlineSetPageModel::FillSignalList() {
    offered_.clear();
    focus_ = -1;
    core::ProjectConfigRecord* r = Record();
    if (!r) return;
    const int set = CurrentSet();
    r->for_each_used([&](int, AddressRecord& rec) {
        if (rec.positions[set] == 0) offered_.push_back({&rec, false, false});
    });
    for (int n = 0; core::g_computed_signals && n < core::g_computed_signals->Count(); ++n) {
        AddressRecord* rec = core::g_computed_signals->GetTypeFlags(n);
        if (rec->positions[set] == 0 && Offerable(n)) offered_.push_back({rec, true, false});
    }
    SortSignals(sort_column_);
    if (!offered_.empty()) {
        offered_[0].selected = true;
        focus_ = 0;
    }
}

int OnlineSetPageModel::CompareSignals(const AddressRecord& a, const AddressRecord& b, int column) const {
    switch (column) {
        case 0: {
            SoftDriverSlot* d = Record() ? Record()->selected_driver : nullptr;
            if (d && d->adr_compare)
                return d->adr_compare(const_cast<AddressRecord*>(&a), const_cast<AddressRecord*>(&b));
            return std::strncmp(a.address, b.address, sizeof a.address);
        }
        case 1: return strncasecmp(a.symbol, b.symbol, sizeof a.symbol);
        case 2:
            if (!a.comment || !b.comment) return (a.comment ? -1 : 0) + (b.comment ? 1 : 0);
            return strcasecmp(a.comment, b.comment);
        case 3: {
            const std::string da = a.driver && !IsComputed(&a) ? fixed_text(a.driver->name, sizeof a.driver->name) : "";
            const std::string db = b.driver && !IsComputed(&b) ? fixed_text(b.driver->name, sizeof b.driver->name) : "";
            return strcasecmp(da.c_str(), db.c_str());
        }
        default: return 0;
    }
}

void OnlineSetPageModel::SortSignals(int column) {
    sort_column_ = column;
    const AddressRecord* focused = focus_ >= 0 && focus_ < int(offered_.size()) ? offered_[size_t(focus_)].record : nullptr;
    std::stable_sort(offered_.begin(), offered_.end(), [&](const OfferedSignal& a, const OfferedSignal& b) {
        return CompareSignals(*a.record, *b.record, column) < 0;
    });
    focus_ = -1;
    for (size_t i = 0; i < offered_.size(); ++i)
        if (offered_[i].record == focused) focus_ = int(i);
}

void OnlineSetPageModel::SelectSignals(const std::vector<int>& rows) {
    for (OfferedSignal& o : offered_) o.selected = false;
    for (int row : rows)
        if (row >= 0 && row < int(offered_.size())) offered_[size_t(row)].selected = true;
}

std::vector<int> OnlineSetPageModel::SelectedSignals() const {
    std::vector<int> rows;
    for (size_t i = 0; i < offered_.size(); ++i)
        if (offered_[i].selected) rows.push_back(int(i));
    return rows;
}

void OnlineSetPageModel::FillCombo() {
    combo_.clear();
    core::ProjectConfigRecord* r = Record();
    if (!r) return;
    r->for_each_used([&](int, AddressRecord& rec) { combo_.push_back(&rec); });
    for (int n = 0; core::g_computed_signals && n < core::g_computed_signals->Count(); ++n)
        combo_.push_back(core::g_computed_signals->GetTypeFlags(n));
}

// ---- members --------------------------------------------------------------------------

int OnlineSetPageModel::DefaultHeight(const AddressRecord* record) const {
    const int bin = members_.Layout().BinDefault();
    return bit_signal(record) ? bin : members_.Layout().RegDefault() - members_.Layout().Grid().gap;
}

void OnlineSetPageModel::FillMemberList() {
    members_.RemoveAll(false);
    core::ProjectConfigRecord* r = Record();
    if (!r) return;
    const int set = CurrentSet();
    filled_set_ = set;
    members_.Layout().SetSetIndex(set);
    r->for_each_used([&](int, AddressRecord& rec) {
        if (rec.positions[set] > 0) members_.Layout().Add(&rec, rec.row_top[set], rec.row_bottom[set]);
    });
    for (int n = 0; core::g_computed_signals && n < core::g_computed_signals->Count(); ++n) {
        AddressRecord* rec = core::g_computed_signals->GetTypeFlags(n);
        if (rec->positions[set] > 0) members_.Layout().Add(rec, rec->row_top[set], rec->row_bottom[set]);
    }
    members_.Refresh();
}

void OnlineSetPageModel::Place(AddressRecord* record, bool member) {
    const int set = CurrentSet();
    const int n = ComputedIndex(record);
    if (n >= 0) {
        std::lock_guard lock(core::g_acq_values_lock);
        core::g_computed_signals->SetWindowRow(n, set, member ? 1 : 0);
    } else {
        core::g_project_config->PlaceInOnlineSet(record, member ? Record()->online_sets[size_t(set)].member_count + 1 : 0,
                                                 set);
    }
}

int OnlineSetPageModel::AddOne(int row, int top) {
    AddressRecord* record = offered_[size_t(row)].record;
    const int h = DefaultHeight(record);
    // Rows are stored as 16-bit values: a member that would end past them
    // stays in the signal list.
    const int stored_top = top >= 0 ? top : members_.Layout().NextFreeTop();
    if (stored_top + h > kMaxStoredRow) return -1;
    members_.Layout().SelectAll(false);
    Place(record, true);
    // A wanted top of 0 is the first grid row, not "below the lowest row".
    OnlineListMember* m = top >= 0 ? members_.Layout().Add(record, std::max(top, 1), std::max(top, 1) + h)
                                   : members_.Layout().Add(record, 0, 0);
    if (top >= 0) m->Select(true);
    offered_.erase(offered_.begin() + row);
    return 0;
}

int OnlineSetPageModel::AddSignals(std::vector<int> rows, const std::vector<int>* tops) {
    int added = 0;
    int last_row = -1;
    bool full = false;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows behind a removed one move up by one.
        const int row = rows[i] - added;
        if (row < 0 || row >= int(offered_.size())) continue;
        if (AddOne(row, tops ? (*tops)[i] : -1) < 0) {
            full = true;
            break;
        }
        last_row = row;
        ++added;
    }
    if (!tops && added > 0) {
        for (OfferedSignal& o : offered_) o.selected = false;
        focus_ = offered_.empty() ? -1 : std::min(last_row, int(offered_.size()) - 1);
        if (focus_ >= 0) offered_[size_t(focus_)].selected = true;
    }
    if (added > 0) {
        members_.Refresh();
        OnMembersChanged();
    }
    if (full) display_message(oi::kMsgRowsFull, 0, 0);
    return added;
}

int OnlineSetPageModel::AddSelected() { return AddSignals(SelectedSignals()); }

int OnlineSetPageModel::AddAll() {
    std::vector<int> rows(offered_.size());
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = int(i);
    return AddSignals(rows);
}

void OnlineSetPageModel::InsertOffered(AddressRecord* record, bool computed) {
    for (OfferedSignal& o : offered_) o.selected = false;
    offered_.push_back({record, computed, true});
    focus_ = int(offered_.size()) - 1;
    SortSignals(sort_column_);
}

void OnlineSetPageModel::RemoveSelected() {
    MemberLayout& layout = members_.Layout();
    const AddressRecord* remembered = nullptr;
    bool any = false;
    while (OnlineListMember* m = layout.FirstSelected()) {
        any = true;
        AddressRecord* record = m->signal;
        Place(record, false);
        InsertOffered(record, IsComputed(record));
        OnlineListMember* keep = layout.Next(m) ? layout.Next(m) : layout.Previous(m);
        remembered = keep ? keep->signal : nullptr;
        members_.RemoveMember(m);
    }
    if (!any) return;
    if (OnlineListMember* keep = layout.Find(remembered)) keep->Select(true);
    members_.Refresh();
    OnMembersChanged();
}

void OnlineSetPageModel::RemoveAll() {
    core::ProjectConfigRecord* r = Record();
    if (!r) return;
    const int set = CurrentSet();
    r->for_each_used([&](int, AddressRecord& rec) {
        if (rec.positions[set]) core::g_project_config->PlaceInOnlineSet(&rec, 0, set);
    });
    for (int n = 0; core::g_computed_signals && n < core::g_computed_signals->Count(); ++n) {
        std::lock_guard lock(core::g_acq_values_lock);
        core::g_computed_signals->SetWindowRow(n, set, 0);
    }
    members_.RemoveAll(true);
    FillSignalList();
    members_.Refresh();
}

std::vector<int> OnlineSetPageModel::DropTops(const std::vector<int>& rows, int client_y) const {
    const core::RowGrid& g = members_.Layout().Grid();
    const int bin = members_.Layout().BinDefault(), reg = members_.Layout().RegDefault();
    int total = 0;
    for (int row : rows) total += (bit_signal(offered_[size_t(row)].record) ? bin : reg) + g.gap;
    total = std::min(total, 1000);
    const int y = client_y - total / 2;
    const int e = y >= 21 ? y - kMemberHeaderBand : 1;
    const int h = e + g.gap;
    const int rest = h % g.pitch;
    int top = h - rest + (2 * rest > g.pitch ? g.pitch : 0);
    std::vector<int> tops;
    for (int row : rows) {
        tops.push_back(top + members_.Scroll().offset);
        top += bit_signal(offered_[size_t(row)].record) ? bin + g.gap : g.gap + reg;
    }
    return tops;
}

void OnlineSetPageModel::DropSignals(const std::vector<int>& rows, int client_y) {
    if (rows.empty()) return;
    const std::vector<int> tops = DropTops(rows, client_y);
    AddSignals(rows, &tops);
}

void OnlineSetPageModel::DropMembers(bool inside) {
    members_.SetHideSelection(false);
    if (!inside) {
        RemoveSelected();
        return;
    }
    MemberLayout& layout = members_.Layout();
    for (OnlineListMember* m = layout.FirstSelected(); m; m = layout.NextSelected(m)) m->bracket_x = kLaneStep;
    layout.SortMembers();
    layout.AssignLanes();
    members_.Refresh();
    OnMembersChanged();
}

void OnlineSetPageModel::StoreMember(const OnlineListMember& m, int order) {
    const int set = CurrentSet();
    AddressRecord* r = m.signal;
    const auto store = [&] {
        r->row_top[set] = int16_t(std::clamp(m.top - kMemberHeaderBand, 0, kMaxStoredRow));
        r->row_bottom[set] = int16_t(std::clamp(m.bottom - kMemberHeaderBand, 0, kMaxStoredRow));
        r->colours[set] = int32_t(m.colour);
    };
    if (order == 0) {
        std::lock_guard lock(core::g_acq_values_lock);
        store();
    } else {
        store();
        r->positions[set] = int16_t(order);
    }
}

void OnlineSetPageModel::WriteBack() {
    core::ProjectConfigRecord* r = Record();
    // Before the list was filled for the set it would empty the set.
    if (!r || SetCount() == 0 || filled_set_ != CurrentSet()) return;
    const int set = CurrentSet();
    r->for_each_used([&](int, AddressRecord& rec) { rec.positions[set] = 0; });
    int order = 0;
    for (OnlineListMember* m = members_.Layout().First(); m; m = members_.Layout().Next(m))
        StoreMember(*m, IsComputed(m->signal) ? 0 : ++order);
}

MemberSelection OnlineSetPageModel::Selection() const {
    MemberSelection s;
    const MemberLayout& layout = members_.Layout();
    for (OnlineListMember* m = layout.FirstSelected(); m; m = layout.NextSelected(m)) {
        const int h = m->bottom - m->top;
        if (s.count++ == 0) {
            s.top = m->top;
            s.height = h;
            s.colour = m->colour;
        } else {
            if (s.top != m->top) s.top = -1;
            if (s.height != h) s.height = -1;
            if (s.colour != int64_t(m->colour)) s.colour = -1;
        }
        s.any_bit = s.any_bit || m->Bit();
    }
    return s;
}

MemberSelection OnlineSetPageModel::OnMembersChanged() {
    WriteBack();
    const MemberSelection s = Selection();
    if (s.top >= 0) ShowSignal(members_.Layout().FirstSelected()->signal);
    return s;
}

void OnlineSetPageModel::SnapAndLanes(bool keep_heights) {
    members_.Snap(keep_heights);
    members_.Layout().AssignLanes();
    members_.Layout().LayoutLabels();
}

void OnlineSetPageModel::OnRowSpin(int change) {
    const int pitch = members_.Layout().Grid().pitch;
    members_.MoveSelection(change > 0 ? 1 : -1, change * pitch);
    members_.TakeAutoScrollRequest();  // a spin never scrolls on its own
    SnapAndLanes(true);
    OnMembersChanged();
}

void OnlineSetPageModel::OnHeightSpin(int change) {
    const int pitch = members_.Layout().Grid().pitch;
    MemberLayout& layout = members_.Layout();
    for (OnlineListMember* m = layout.FirstSelected(); m; m = layout.NextSelected(m))
        members_.ResizeMember(m, 2, change * pitch);
    SnapAndLanes(false);
    OnMembersChanged();
}

void OnlineSetPageModel::OnColour(uint32_t colour) {
    MemberLayout& layout = members_.Layout();
    for (OnlineListMember* m = layout.FirstSelected(); m; m = layout.NextSelected(m)) m->colour = colour;
    SnapAndLanes(false);
    OnMembersChanged();
}

void OnlineSetPageModel::DefaultHeights() {
    MemberLayout& layout = members_.Layout();
    for (OnlineListMember* m = layout.First(); m; m = layout.Next(m))
        m->bottom = std::min(m->top + (m->Bit() ? layout.BinDefault() : layout.RegDefault()),
                             kMaxStoredRow + kMemberHeaderBand);
    SnapAndLanes(false);
    OnMembersChanged();
}

void OnlineSetPageModel::DefaultColours() {
    MemberLayout& layout = members_.Layout();
    for (OnlineListMember* m = layout.First(); m; m = layout.Next(m))
        m->colour = (core::g_default_signal_color & 1) ? 0 : core::colour_code_to_rgb(m->signal->type & 0xF00);
    SnapAndLanes(false);
    OnMembersChanged();
}

void OnlineSetPageModel::StackRows() {
    MemberLayout& layout = members_.Layout();
    const int gap = layout.Grid().gap;
    int c = 2 * gap + kMemberHeaderBand;
    c = c + gap - c % gap;
    int top = c + gap;
    bool full = false;
    for (OnlineListMember* m = layout.First(); m; m = layout.Next(m)) {
        const int h = m->bottom - m->top;
        if (top + h > kMaxStoredRow + kMemberHeaderBand) {
            full = true;
            break;
        }
        const int shift = top - m->top;
        // A member moving down takes the ones after it along first.
        if (shift > 0)
            for (OnlineListMember* n = layout.Next(m); n; n = layout.Next(n)) {
                const int nh = n->bottom - n->top;
                n->top = std::min(n->top + shift, kMaxStoredRow + kMemberHeaderBand - nh);
                n->bottom = n->top + nh;
            }
        m->top = top;
        m->bottom = top + h;
        top = m->bottom + gap;
    }
    layout.SortMembers();
    SnapAndLanes(true);
    OnMembersChanged();
    if (full) display_message(oi::kMsgRowsFull, 0, 0);
}

// ---- symbol and comment -------------------------------------------------------------------

void OnlineSetPageModel::ShowSignal(const AddressRecord* record) {
    apply_enabled = record && !IsComputed(record);
    combo_selection = -1;
    for (size_t i = 0; i < combo_.size(); ++i)
        if (combo_[i] == record) combo_selection = int(i);
    if (!record) {
        symbol.clear();
        comment.clear();
        return;
    }
    symbol = fixed_text(record->symbol, sizeof record->symbol);
    comment = record->comment ? record->comment : "";
}

void OnlineSetPageModel::OnComboChanged(int entry) {
    if (entry < 0 || entry >= int(combo_.size())) {
        combo_selection = -1;
        symbol.clear();
        comment.clear();
        apply_enabled = false;
        return;
    }
    // A computed signal's symbol is its formula text: nothing to edit.
    if (IsComputed(combo_[size_t(entry)])) {
        combo_selection = entry;
        apply_enabled = false;
        return;
    }
    ShowSignal(combo_[size_t(entry)]);
}

void OnlineSetPageModel::ApplySymbol() {
    if (combo_selection < 0 || combo_selection >= int(combo_.size())) return;
    AddressRecord* r = combo_[size_t(combo_selection)];
    if (IsComputed(r)) return;
    core::copy_text_field(r->symbol, oi::kSymbolLength + 1, symbol);
    core::address_set_comment(*r, comment.empty() ? nullptr : comment.c_str());
    if (OnlineListMember* m = members_.Layout().Find(r)) {
        m->label = core::formula_display_name(*r, core::g_address_display);
        members_.Refresh();
    }
}

std::string OnlineSetPageModel::MemberTip(const OnlineListMember& m) const {
    const AddressRecord* r = m.signal;
    const std::string address = fixed_text(r->address, sizeof r->address),
                      sym = fixed_text(r->symbol, sizeof r->symbol);
    std::string tip = sym == address ? address + "\r\n" : address + " [" + sym + "]\r\n";
    if (r->comment && *r->comment) tip += std::string(r->comment) + "\r\n";
    if (r->driver && !IsComputed(r)) tip += fixed_text(r->driver->name, sizeof r->driver->name);
    return tip;
}

}  // namespace korvex::config_dialogs

namespace korvex::config_dialogs {

std::map<int, QRect> online_set_page_layout(int w, int h, int rh) {
    const bool wide = w > 800;
    const int m = wide ? 20 : 12, s = wide ? 10 : 7;
    const int line = rh + 4, title = rh;
    std::map<int, QRect> r;
    auto place = [&r](int id, int x, int y, int width, int height) {
        r[id] = QRect(x, y, std::max(width, 0), std::max(height, 0));
    };

    // Left: the sets, the display mode, the time fields and the switches.
    const int lx = m, lw = w * 7 / 30 - m;
    const int switches = 4 * line, time_group = title + 2 * line + 6, mode_group = title + 2 * line;
    const int lower = mode_group + s + time_group + s + switches;
    int y = m;
    place(1267, lx, y, lw, rh);
    y += rh + 2;
    const int sets_h = h - m - lower - s - line - s - y;
    place(oi::kSetList, lx, y, lw, sets_h);
    y += sets_h + s;
    const int half = (lw - s) / 2;
    place(oi::kNewSet, lx, y, half, line);
    place(oi::kDeleteSet, lx + half + s, y, lw - half - s, line);
    y += line + s;
    place(oi::kModeGroup, lx, y, lw, mode_group);
    place(oi::kGraphic, lx + 8, y + title, lw - 16, rh);
    place(oi::kText, lx + 8, y + title + line, lw - 16, rh);
    y += mode_group + s;
    place(oi::kTimeGroup, lx, y, lw, time_group);
    const int spin = 18, field_w = (lw - 16 - 2 * spin - s) / 2;
    place(oi::kTimeLabel, lx + 8, y + title, lw - 16, rh);
    place(oi::kTimeValue, lx + 8, y + title + line, field_w, rh);
    place(oi::kTimeSpin, lx + 8 + field_w, y + title + line, spin, rh);
    place(oi::kTimeUnit, lx + 8 + field_w + spin + s, y + title + line, field_w, rh);
    place(oi::kUnitSpin, lx + 8 + 2 * field_w + spin + s, y + title + line, spin, rh);
    y += time_group + s;
    for (int id : {oi::kShown, oi::kGrid, oi::kBar, oi::kSamples}) {
        place(id, lx, y, lw, rh);
        y += line;
    }

    // Middle: the signal list with the symbol and comment group.
    const int mx = w * 7 / 30 + s, mr = w * 10 / 16 + w / 100, mw = mr - mx;
    const int label_w = std::min(90, mw / 3), group_h = title + 3 * line + line + 6;
    y = m;
    place(1268, mx, y, mw, rh);
    y += rh + 2;
    const int list_h = h - m - group_h - s - y;
    place(oi::kSignalList, mx, y, mw, list_h);
    y += list_h + s;
    place(1272, mx, y, mw, group_h);
    int gy = y + title;
    for (auto [label, control] : {std::pair{1273, oi::kSignalCombo}, std::pair{1274, oi::kSymbolField},
                                  std::pair{1275, oi::kCommentField}}) {
        place(label, mx + 8, gy, label_w, rh);
        place(control, mx + 8 + label_w, gy, mw - 16 - label_w, rh);
        gy += line;
    }
    place(oi::kApplySymbol, mr - 8 - 110, gy, 110, line);

    // Between: the add and remove buttons.
    const int xm = w * 11 / 16, bx = mr + s, bw = std::max(xm - s - bx, 0);
    int by = m + rh + 2 + std::max(list_h / 2 - 2 * line - s, 0);
    for (int id : {oi::kAddSelected, oi::kAddAll, oi::kRemoveSelected, oi::kRemoveAll}) {
        place(id, bx, by, bw, line);
        by += line + s / 2;
    }

    // Right: the members with their rows and colour.
    const int rw = w - m - xm, edit_w = 60, rows_h = 3 * line;
    y = m;
    place(1259, xm, y, rw, rh);
    y += rh + 2;
    const int members_h = h - m - rows_h - s - y;
    place(oi::kMemberList, xm, y, rw, members_h);
    y += members_h + s;
    // The three fields on the left, the three row buttons in a column beside them.
    const int rl = std::min(90, rw / 3), row_bw = std::max(rw - rl - edit_w - spin - s, 0);
    const int buttons[] = {oi::kDefaultHeights, oi::kDefaultColours, oi::kStackRows};
    int k = 0;
    for (auto [label, edit, spin_id] :
         {std::tuple{1276, oi::kRowField, oi::kRowSpin}, std::tuple{1277, oi::kHeightField, oi::kHeightSpin},
          std::tuple{oi::kColourLabel, oi::kColourBox, 0}}) {
        place(label, xm, y, rl, rh);
        if (spin_id) {
            place(edit, xm + rl, y, edit_w, rh);
            place(spin_id, xm + rl + edit_w, y, spin, rh);
        } else {
            place(edit, xm + rl, y, edit_w + spin, rh + 2);
        }
        place(buttons[k++], xm + rw - row_bw, y - 2, row_bw, line);
        y += line;
    }
    return r;
}

uint32_t online_set_page_help_id(int control) {
    switch (control) {
        case 1071: return 0x10044;
        case 1110: return 0x10045;
        case 1269: return 0x10053;
        case 1270: case 1106: case 1107: case 1108: case 1109: return 0x10054;
        case 1105: return 0x10055;
        case 1104: return 0x10056;
        case 1103: return 0x10057;
        case 1182: return 0x10058;
        case 1271: return 0x10051;
        case 1249: case 1095: return 0x10043;
        case 1260: return 0x10047;
        case 1262: return 0x10048;
        default: return 0;
    }
}

}  // namespace korvex::config_dialogs
