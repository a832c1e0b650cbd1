#pragma once
// The trigger page's logic without widgets: the list of triggers of the
// configuration being edited, the current trigger's fields as the page's
// texts, their enable rules, and the conditions between the cells and the
// condition grid. CAdrTrigger50 shows it and forwards what the user does.
#include <cstdint>
#include <string>
#include <vector>

#include "config_dialogs/triggers/condition_grid_model.h"

namespace korvex::core {
class ProjectConfigRecord;
struct TriggerConfig;
}  // namespace korvex::core

namespace korvex::config_dialogs {

inline constexpr int kMaxPageTriggers = 14;
inline constexpr int64_t kMaxPreTriggerTime = 36000000;   // 1 h
inline constexpr int64_t kMaxPostTriggerTime = 432000000;  // 12 h
inline constexpr uint16_t kTriggerRecordsData = 0x0001, kTriggerRecordsNone = 0x0002,
                          kTriggerWindowFlag = 0x1000, kTriggerStart = 0x2000, kTriggerStop = 0x4000;

namespace trigger_msg {
inline constexpr uint32_t kTooMany = 0x00200107, kLastOne = 0x0020010A, kAskDelete = 0x02410106,
                          kNameTaken = 0x20100B08, kPreCapped = 0x20100B01, kPostCapped = 0x20100B02;
}

// grid := the conditions of `trigger` (singles, then one group per AND row
// that holds a condition); rows above 14 are never read.
void LoadConditions(core::ProjectConfigRecord& record, int trigger, ConditionGridModel& grid);
// The cells and the two row counts of `trigger` := grid, rows and positions
// numbered without gaps.
void StoreConditions(core::ProjectConfigRecord& record, int trigger, ConditionGridModel& grid);
// One up-down step: the value within 0..999, the unit within "ms".."h"
// (or "Zyklus"/"Zyklen" in cycle mode).
void SpinTime(core::ProjectConfigRecord& record, int value_step, int unit_step, std::string* value,
              std::string* unit);

// The text a drag of `signal` shows by the address display mode (0 address,
// 1 symbol, 2 comment), the other name after it in parentheses.
std::string drag_text(const AddressRecord& signal, int address_display);

// The grid's tooltips: one per condition, ids from 2222 in the grid's
// iteration order, each over its box in the grid's window coordinates.
inline constexpr int kFirstConditionTip = 2222;
struct ConditionTip {
    int id = 0;
    std::string text;  // lines end in CR LF
    GridRect box;
};
std::string condition_tip_text(const AddressRecord& signal);
std::vector<ConditionTip> condition_tips(ConditionGridModel& grid, int scroll_x, int scroll_y);

// The popup help id of a control of the page (0: none).
uint32_t trigger_page_help_id(int control);

enum class TimeField { FiringDelay = 0, PreTrigger = 1, PostTrigger = 2 };

struct TimeTexts {
    std::string value, unit;
    bool edited = false;  // stored back only then: the display rounds
};

// Which editing controls are enabled.
struct TriggerControlStates {
    bool list = false, new_delete = false, enabled_box = false, records_data = false, delay_row = false,
         comment = false, start_stop_window = false, pre_row = false, post_row = false, notifications = true;
};

class TriggerPageModel {
public:
    TriggerPageModel();

    // The configuration being edited (or the live one); null without store.
    core::ProjectConfigRecord* Record() const;
    ConditionGridModel& Grid() { return *grid_; }
    // The page's grid widget owns the model it shows.
    void SetGrid(ConditionGridModel* grid) { grid_ = grid ? grid : &own_grid_; }

    int Count() const;
    int Current() const;
    core::TriggerConfig* Trigger(int index) const;
    core::TriggerConfig* CurrentTrigger() const { return Trigger(Current()); }

    // At least one trigger ("Trigger 1", marking the project modified).
    void FillTriggerList();
    // A reset slot after the last trigger with the name, current, enabled,
    // with its trigger-state signal. False (message) with 14 triggers.
    bool AddTrigger(const std::string& name);
    // "Trigger %d" from count + 1, compared without case.
    std::string NextTriggerName() const;
    bool NewTrigger();
    void CopyTrigger() { copy_source_ = Current(); }
    bool CanPaste() const { return copy_source_ >= 0 && copy_source_ < Count(); }
    int CopySource() const { return copy_source_; }
    bool PasteTrigger();
    // False (message) when another trigger has exactly that name: the
    // label edit opens again. Empty text: a cancelled edit, true.
    bool RenameTrigger(int index, const std::string& name);
    // Asks first; false when nothing was deleted.
    bool DeleteTrigger();
    // Stores the current trigger's conditions and fields, then shows `index`.
    void SwitchTo(int index);
    void SetEnabled(int index, bool enabled);

    // ---- the current trigger's fields ----
    void ShowTriggerFields();
    TimeTexts& Time(TimeField f) { return times_[int(f)]; }
    void EditTime(TimeField f, const std::string& value, const std::string& unit);
    void Spin(TimeField f, int value_step, int unit_step);
    // Stores an edited time (capped with a message) and shows it again.
    void StoreTime(TimeField f);
    const std::string& Comment() const { return comment_; }
    void EditComment(const std::string& text);
    void StoreFields();

    void SetRecordsData(bool on);
    void SetFlag(uint16_t flag, bool on);
    uint16_t Flags() const;

    // Editable while idle or a stored file is shown, with signals.
    bool Editable() const;
    TriggerControlStates ControlStates() const;

    // ---- conditions of the current trigger ----
    // Signals that may take part: accepted and used, in the selected
    // driver's address order.
    std::vector<AddressRecord*> ListedSignals() const;
    // A signal into the grid's selected slot: replacing its entry or added
    // at the empty one, each through the value dialog.
    void PutIntoSelectedSlot(AddressRecord* signal);
    // A drop of the list's signal on a grid slot (the value dialog asks).
    void DropSignal(const GridHit& hit, AddressRecord* signal);
    // A drop of the grid's selected entry: on a slot it moves, outside the
    // grid (`inside` false) it goes.
    void DropEntry(const GridHit& hit, bool inside);
    void LoadConditions();
    // First the attach check of the trigger's e-mail settings.
    void StoreConditions();

private:
    void ResetSlot(int index);

    ConditionGridModel own_grid_;
    ConditionGridModel* grid_ = &own_grid_;
    TimeTexts times_[3];
    std::string comment_;
    bool comment_edited_ = false;
    int copy_source_ = -1;
};

}  // namespace korvex::config_dialogs
