#pragma once
// The trigger engine: one condition tree per trigger built from the trigger
// cells of the address records, stepped after every decoded sample, with
// on- and off-delays measured on the data's own time line, step budgets,
// armed flags, the fired table and the block list of scans recorded inside
// the PLC. Everything here runs under g_trigger_lock.
//
// The engine reaches its neighbours only through TriggerEngineHooks, so it
// runs without the packet consumer, the timer queue, the recording cache or
// the fire actions; the wiring fills the hooks once at start-up.
#include <cstdint>
#include <functional>
#include <vector>

#include "core/acquisition/acq_locks.h"
#include "core/config/project_config_record.h"
#include "korvex/address_record.h"

struct ConditionNode;

// A test answers 0 false, 1 true, 2 undecided; an action has no result.
using ConditionTestFn = int (*)(ConditionNode* node);
using ConditionActionFn = void (*)(ConditionNode* node);

// One node of a trigger's condition tree: the root (OR over its rows), a
// row (AND over its leaves) or a leaf (one comparison of one record).
struct ConditionNode {
    std::vector<ConditionNode*> children;  // owned
    int32_t flags = 0;                     // kNodeState | kNodeHasChildren | kNodeTiming
    int32_t id = 0;                        // trigger index, also its timer slot
    AddressRecord* record = nullptr;       // leaf only
    int64_t timing_start = 0;              // sample time at which the current test became true
    int64_t current_delay = 0;             // on-delay while off, off-delay while on
    int64_t on_delay = 0;
    int64_t off_delay = 0;
    uint32_t upper_edge = 0;               // value + tolerance, saturated (leaf)
    uint32_t compare_value = 0;
    uint32_t lower_edge = 0;               // value - tolerance, saturated (leaf)
    ConditionTestFn current_test = nullptr;
    ConditionTestFn set_test = nullptr;
    ConditionTestFn reset_test = nullptr;
    int32_t output = 0;                    // returned while the state does not change
    ConditionActionFn current_action = nullptr;
    ConditionActionFn set_action = nullptr;
    ConditionActionFn reset_action = nullptr;

    static constexpr int32_t kNodeState = 0x1;
    static constexpr int32_t kNodeHasChildren = 0x4;
    static constexpr int32_t kNodeTiming = 0x8;
};

namespace korvex::core {

inline constexpr int kTriggerStepBudget = 4;
inline constexpr int kTriggerStepListSize = 75;
inline constexpr int32_t kTriggerAvailabilityMask = 8;

// Guards the trees, budgets, armed flags, step list, fired table and block
// list. Lock order: acquisition -> values -> trigger -> cache / timer list.
extern RankedLock g_trigger_lock;

// What the engine needs of its neighbours. Every member may be empty; the
// defaults are noted.
struct TriggerEngineHooks {
    // Time of the sample being processed (the consumer's current time). 0.
    std::function<int64_t()> current_sample_time;
    // Wake the consumer at `deadline` (0.1 ms) for timer slot `slot` (the
    // trigger index). Default: trigger_schedule_on_timer_queue.
    std::function<void(int slot, int64_t deadline)> schedule_wakeup;
    // The fire actions of a trigger, after the engine's gates (block mode,
    // one action per pass): event, marks, sets, arming, windows,
    // notifications. Default: trigger_mark_fired(id, current time).
    std::function<void(ConditionNode* root)> fire;
    // The program's recording state (4 while a stored file is shown).
    // Default: g_recording_state.
    std::function<int()> recording_state;
    // Recording windows of the cache: drop them all; allocate one with the
    // given history and flag, returning its index. Nothing; -1.
    std::function<void()> drop_recording_windows;
    std::function<int32_t(int64_t pre_trigger_time, int flag)> add_recording_window;
};

void trigger_engine_set_hooks(TriggerEngineHooks hooks);
// Replaces only the fire action, keeping the other hooks as they were set.
void trigger_engine_set_fire_hook(std::function<void(ConditionNode* root)> fire);
// The timer queue's wake-up for the trigger's slot, the deadline converted
// to counter ticks by the bound runtime; nothing while it is not bound.
void trigger_schedule_on_timer_queue(int slot, int64_t deadline);
// The live record whose cells, triggers and runtime triggers the engine uses.
void trigger_engine_set_record(ProjectConfigRecord* record);
ProjectConfigRecord* trigger_engine_record();

// Clears all 15 runtime records, the fired table and the used list; frees
// trees left from before.
void trigger_engine_init();
// Releases the trees and settings copies.
void trigger_engine_free();
// Replaces the content of `target` by `source` under the trigger lock. The
// trees `target` holds are freed first (a copy carries none), so no pass
// walks a freed tree or a half-written record; rebuild them afterwards.
void trigger_replace_record(ProjectConfigRecord& target, const ProjectConfigRecord& source);
// Condition nodes alive in all trees.
int trigger_node_count();

// Rebuilds every trigger's tree from its cells (starting all from the off
// state), copies its settings, allocates its recording window and arms it
// by its enabled flag. mark_only: the root only marks the fire.
void trigger_build_trees(int mark_only);
int trigger_collect_used();

// One evaluation pass over the armed triggers.
void trigger_evaluate_all();
// Steps one node; pulse 1 reports "on" only in the step it switches on.
int trigger_node_step(ConditionNode* node, int pulse);

// Arm and disarm actions of a firing trigger. Arming during a pass also
// puts the armed trigger into the step list, so it is stepped in that pass.
void trigger_arm(int index);
void trigger_disarm(int index);
int trigger_is_armed(int index);
int trigger_step_budget(int index);

struct TriggerFired {
    int32_t trigger;
    int32_t reserved;
    int64_t time;
};
// What fired since the last call, in trigger order; clears the table.
std::vector<TriggerFired> trigger_take_fired();
void trigger_mark_fired(int index, int64_t time);
void trigger_action_mark(ConditionNode* node);
void trigger_reset_fired();
// 1 when the fired table holds trigger `index` with exactly `time`.
int trigger_fired_at(int index, int64_t time);

struct TriggerBlockFired {
    uint8_t trigger;
    int16_t scan;
};
void trigger_set_block_mode(int on);
void trigger_set_block_scan(int scan);
std::vector<TriggerBlockFired> trigger_take_block_fired();

void trigger_set_availability_mask(int on);
void trigger_set_suspended(int on);

// 1 when some row of trigger t has all its leaves true.
int trigger_condition_true(int t);

// Edges of a comparison: 1 exact, 0 saturated. An unknown type ends the
// program through the fatal exit.
int trg_calc_edges(const AddressRecord& record, uint32_t value, uint32_t tolerance, uint32_t* upper,
                   uint32_t* lower);

// The runtime copy of a trigger's settings (its lists are its own).
void trigger_copy_settings(TriggerActions& copy, const TriggerActions& settings);

}  // namespace korvex::core
