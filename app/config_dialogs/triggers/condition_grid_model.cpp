#include "config_dialogs/triggers/condition_grid_model.h"

#include <korvex/address_record.h>

#include <algorithm>

#include "config_dialogs/triggers/trigger_conditions.h"
#include "core/config/program_settings.h"
#include "core/triggers/pseudo_signals.h"

namespace korvex::config_dialogs {

namespace {

const std::string kEqual = "=";
constexpr int kGridLeft = 10, kBoxHeight = 20, kStep = 25, kWideText = 70;

void clip(ConditionTexts& t) {
    t.op = t.op.substr(0, 2);
    t.value = t.value.substr(0, kConditionTextMax);
    t.tolerance = t.tolerance.substr(0, kConditionTextMax);
}

}  // namespace

ConditionGridModel::ConditionGridModel() : groups_(1) {
    text_width_ = [](const std::string& text) { return int(text.size()) * 6; };
}

// ---- lists ---------------------------------------------------------------------

std::vector<ConditionEntry>* ConditionGridModel::List(int group) {
    if (group < 0) return &singles_;
    return group < GroupCount() ? &groups_[size_t(group)] : nullptr;
}

const ConditionEntry* ConditionGridModel::Entry(int group, int index) const {
    const std::vector<ConditionEntry>* list = group < 0 ? &singles_ : group < GroupCount() ? &groups_[size_t(group)] : nullptr;
    return list && index >= 0 && index < int(list->size()) ? &(*list)[size_t(index)] : nullptr;
}

void ConditionGridModel::RemoveAll() {
    singles_.clear();
    groups_.assign(1, {});
}

bool ConditionGridModel::GroupHolds(int g, const AddressRecord* signal, int except) const {
    if (g < 0 || g >= GroupCount()) return false;
    const auto& group = groups_[size_t(g)];
    for (size_t i = 0; i < group.size(); ++i)
        if (int(i) != except && group[i].signal == signal) return true;
    return false;
}

ConditionTexts ConditionGridModel::NewTexts(AddressRecord* signal) const {
    if (signal && is_bit_signal(*signal)) return {"=", "1", ""};
    return {"=", driver_format(signal, 0.0), driver_format(signal, 0.0)};
}

bool ConditionGridModel::Ask(AddressRecord* signal, ConditionTexts* texts) const {
    if (!ask_ || !ask_(signal, texts)) return false;
    if (signal && is_bit_signal(*signal)) *texts = {kEqual, texts->value, {}};
    clip(*texts);
    return true;
}

void ConditionGridModel::Append(int group, ConditionEntry entry) {
    // The empty last group becomes a group; a new empty one follows.
    if (group == GroupCount() - 1 && group >= 0) AddGroup();
    std::vector<ConditionEntry>* list = List(group);
    list->push_back(std::move(entry));
    selected_group_ = group;
    selected_index_ = int(list->size()) - 1;
}

int ConditionGridModel::AddSingle(AddressRecord* signal, const ConditionTexts* texts) {
    if (RowCount() >= kMaxConditionRows) return 0;
    ConditionEntry entry{signal, texts ? *texts : NewTexts(signal)};
    clip(entry.texts);
    if (!texts && !Ask(signal, &entry.texts)) return 0;
    Append(-1, std::move(entry));
    return 1;
}

int ConditionGridModel::AddToGroup(int g, AddressRecord* signal, const ConditionTexts* texts) {
    if (g < 0 || g >= GroupCount() || GroupHolds(g, signal)) return 0;
    if (g == GroupCount() - 1 && RowCount() >= kMaxConditionRows) return 0;
    ConditionEntry entry{signal, texts ? *texts : NewTexts(signal)};
    clip(entry.texts);
    if (!texts && !Ask(signal, &entry.texts)) return 0;
    Append(g, std::move(entry));
    return 1;
}

int ConditionGridModel::ReplaceSingle(int k, AddressRecord* signal) {
    if (!Entry(-1, k)) return 0;
    Select(kHitSingle, -1, k);
    ConditionTexts texts = NewTexts(signal);
    if (!Ask(signal, &texts)) return 0;
    singles_[size_t(k)] = {signal, texts};
    return 1;
}

int ConditionGridModel::ReplaceGroupEntry(int g, int k, AddressRecord* signal) {
    if (!Entry(g, k)) return 0;
    Select(kHitGroup, g, k);
    // One cell per signal and row: a second condition would overwrite the first.
    if (GroupHolds(g, signal, k)) return 0;
    ConditionTexts texts = NewTexts(signal);
    if (!Ask(signal, &texts)) return 0;
    groups_[size_t(g)][size_t(k)] = {signal, texts};
    return 1;
}

void ConditionGridModel::AddGroup() { groups_.emplace_back(); }

void ConditionGridModel::RemoveGroup(int g) {
    if (g >= 0 && g < GroupCount()) groups_.erase(groups_.begin() + g);
    if (groups_.empty() || !groups_.back().empty()) groups_.emplace_back();
}

void ConditionGridModel::RemoveGroupEntry(int g, int k) {
    if (!Entry(g, k)) return;
    auto& group = groups_[size_t(g)];
    group.erase(group.begin() + k);
    if (group.empty()) RemoveGroup(g);
}

void ConditionGridModel::RemoveSingle(int k) {
    if (Entry(-1, k)) singles_.erase(singles_.begin() + k);
}

int ConditionGridModel::GetConditionCount() const {
    int count = SingleCount();
    for (int g = 0; g + 1 < GroupCount(); ++g) count += GroupSize(g);
    return count;
}

// ---- iterator ------------------------------------------------------------------

AddressRecord* ConditionGridModel::GetNextCondition(ConditionValue* out) {
    for (;;) {
        size_t i = iterator_++;
        int row = 0, group = -1, index = 0;
        if (i < singles_.size()) {
            row = int(i), index = int(i);
        } else {
            i -= singles_.size();
            for (group = 0; group + 1 < GroupCount() && i >= groups_[size_t(group)].size(); ++group)
                i -= groups_[size_t(group)].size();
            if (group + 1 >= GroupCount()) {
                --iterator_;  // stays at the end
                return nullptr;
            }
            row = SingleCount() + group, index = int(i);
        }
        const ConditionEntry& entry = *Entry(group, index);
        // An entry whose driver went away has no texts it could read.
        if (!driver_loaded(entry.signal)) continue;
        if (out) {
            out->row = row;
            out->op = entry.texts.op == "<>" ? kTriggerOpUnequal : entry.texts.op.empty() ? 0 : entry.texts.op[0];
            out->value = out->tolerance = 0;
            driver_read(entry.signal, entry.texts.value, &out->value);
            if (is_bit_signal(*entry.signal)) out->value = double(uint32_t(out->value));
            else driver_read(entry.signal, entry.texts.tolerance, &out->tolerance);
            out->box = group < 0 ? GetSingleRect(index) : GetGroupEntryRect(group, index);
        }
        return entry.signal;
    }
}

// ---- selection -----------------------------------------------------------------

bool ConditionGridModel::Select(int kind, int group, int index) {
    const int old_group = selected_group_, old_index = selected_index_;
    if (kind == kHitSingle) selected_group_ = -1, selected_index_ = index;
    else if (kind == kHitGroup) selected_group_ = group, selected_index_ = index;
    else selected_index_ = -1;
    return old_group != selected_group_ || old_index != selected_index_;
}

AddressRecord* ConditionGridModel::GetSelectedSignal() const {
    const ConditionEntry* entry = GetSelectedEntry();
    return entry ? entry->signal : nullptr;
}

void ConditionGridModel::KeyUp() {
    if (selected_group_ < 0) {
        selected_index_ = std::max(0, selected_index_ - 1);
    } else if (--selected_index_ < 0) {
        if (selected_group_ == 0) selected_group_ = -1, selected_index_ = SingleCount();
        else --selected_group_, selected_index_ = GroupSize(selected_group_);
    }
}

void ConditionGridModel::KeyDown() {
    if (selected_group_ < 0) {
        if (selected_index_ < SingleCount()) ++selected_index_;
        else selected_group_ = 0, selected_index_ = 0;
    } else if (selected_index_ < GroupSize(selected_group_)) {
        ++selected_index_;
    } else if (selected_group_ + 1 < GroupCount()) {
        ++selected_group_, selected_index_ = 0;
    }
}

bool ConditionGridModel::DeleteSelected() {
    const int g = selected_group_, k = selected_index_;
    if (!Entry(g, k)) return false;
    if (g < 0) {
        RemoveSingle(k);
        selected_index_ = k - 1;
        return true;
    }
    RemoveGroupEntry(g, k);
    selected_index_ = k - 1;
    if (selected_index_ < 0) {
        // To the last entry before: the previous group's, or the last single.
        if (g > 0) selected_group_ = g - 1, selected_index_ = GroupSize(g - 1) - 1;
        else selected_group_ = -1, selected_index_ = SingleCount() - 1;
    }
    return true;
}

// Rows after the selected entry went to group `target` (-1 the singles).
int ConditionGridModel::RowsAfterMove(int target) const {
    int rows = RowCount();
    if (selected_group_ < 0) --rows;
    else if (GroupSize(selected_group_) == 1 && target != selected_group_) --rows;
    if (target < 0 || target == GroupCount() - 1) ++rows;
    return rows;
}

int ConditionGridModel::MoveSelectedToGroup(int g, int) {
    const ConditionEntry* selected = GetSelectedEntry();
    if (!selected || g < 0 || g >= GroupCount()) return 0;
    if (g != selected_group_ && GroupHolds(g, selected->signal)) return 0;
    if (RowsAfterMove(g) > kMaxConditionRows) return 0;
    ConditionEntry copy = *selected;
    const int from_group = selected_group_, from_index = selected_index_;
    Append(g, copy);
    const int to_index = selected_index_;
    const size_t groups_before = groups_.size();
    selected_group_ = from_group, selected_index_ = from_index;
    DeleteSelected();
    // An earlier group that lost its only entry moves the target up.
    const int target = g > from_group && from_group >= 0 && groups_.size() < groups_before ? g - 1 : g;
    selected_group_ = target;
    selected_index_ = from_group == g ? to_index - 1 : to_index;
    return 1;
}

int ConditionGridModel::MoveSelectedToSingles(int) {
    const ConditionEntry* selected = GetSelectedEntry();
    if (!selected || RowsAfterMove(-1) > kMaxConditionRows) return 0;
    ConditionEntry copy = *selected;
    const int from_group = selected_group_, from_index = selected_index_;
    Append(-1, copy);
    const int to_index = selected_index_;
    selected_group_ = from_group, selected_index_ = from_index;
    DeleteSelected();
    selected_group_ = -1;
    selected_index_ = from_group < 0 ? to_index - 1 : to_index;
    return 1;
}

bool ConditionGridModel::EditEntry(int group, int index) {
    const ConditionEntry* entry = Entry(group, index);
    if (!entry) return false;
    ConditionTexts texts = entry->texts;
    if (!Ask(entry->signal, &texts)) return false;
    List(group)->at(size_t(index)).texts = texts;
    return true;
}

// ---- geometry ------------------------------------------------------------------

std::string ConditionGridModel::BoxText(const ConditionEntry& entry) const {
    const char* name = entry.signal ? core::formula_display_name(*entry.signal, core::g_address_display) : "";
    return std::string(name) + " " + entry.texts.op + " " + entry.texts.value;
}

int ConditionGridModel::TextWidthMax() const {
    int widest = 0;
    auto widen = [&](const std::vector<ConditionEntry>& list) {
        for (const ConditionEntry& e : list) widest = std::max(widest, text_width_(BoxText(e)));
    };
    widen(singles_);
    for (const auto& group : groups_) widen(group);
    return widest;
}

int ConditionGridModel::BoxRight() const {
    const int t = TextWidthMax();
    return t >= kWideText ? t + 20 : 90;
}

int ConditionGridModel::AndBlockX() const {
    const int t = TextWidthMax();
    return t >= kWideText ? t + 30 : 100;
}

int ConditionGridModel::GroupTop(int g) const {
    int y = kStep * SingleCount() + 40;
    for (int h = 0; h < g && h < GroupCount(); ++h) y += std::max(kStep * GroupSize(h) + kBoxHeight, 45) + 10;
    return y;
}

GridRect ConditionGridModel::GetSingleRect(int k) const {
    if (k < 0 || k > SingleCount()) return {};
    return {kGridLeft, 10 + kStep * k, BoxRight(), 10 + kStep * k + kBoxHeight};
}

GridRect ConditionGridModel::GetGroupEntryRect(int g, int k) const {
    if (g < 0 || g >= GroupCount() || k < 0 || k > GroupSize(g)) return {};
    const int y = GroupTop(g) + kStep * k;
    return {kGridLeft, y, BoxRight(), y + kBoxHeight};
}

GridRect ConditionGridModel::AndBlockRect(int g) const {
    if (g < 0 || g >= GroupCount()) return {};
    const int top = GroupTop(g);
    return {AndBlockX(), top, AndBlockX() + 35, top + std::max(kStep * GroupSize(g) + kBoxHeight, 45)};
}

GridRect ConditionGridModel::OrBlockRect() const {
    return {OrBlockX(), 10, OrBlockX() + 35, GroupTop(GroupCount() - 1) + 45};
}

GridHit ConditionGridModel::HitTest(int x, int y) const {
    for (int k = 0; k <= SingleCount(); ++k)
        if (GetSingleRect(k).contains(x, y)) return {kHitSingle, -1, k};
    for (int g = 0; g < GroupCount(); ++g)
        for (int k = 0; k <= GroupSize(g); ++k)
            if (GetGroupEntryRect(g, k).contains(x, y)) return {kHitGroup, g, k};
    return {};
}

}  // namespace korvex::config_dialogs
