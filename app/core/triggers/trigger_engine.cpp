#include "core/triggers/trigger_engine.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cfloat>
#include <cstdio>
#include <limits>
#include <mutex>

#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/acquisition/runtime_api.h"
#include "core/acquisition/timer_queue.h"

namespace korvex::core {

constinit RankedLock g_trigger_lock{LockRank::trigger, "trigger lock"};

namespace {

constexpr int64_t kNoWakeup = std::numeric_limits<int64_t>::min();

struct FiredSlot {
    int32_t fired;
    int32_t reserved;
    int64_t time;
};

struct EngineState {
    ProjectConfigRecord* record = nullptr;
    TriggerEngineHooks hooks;

    FiredSlot fired[kMaxRuntimeTriggers]{};
    int fired_count = 0;

    int used[kMaxRuntimeTriggers]{};
    int used_count = 0;

    int step_list[kTriggerStepListSize]{};
    int step_count = 0;
    bool in_pass = false;

    bool block_mode = false;
    int block_scan = 0;
    uint8_t block_flags[kMaxRuntimeTriggers]{};
    TriggerBlockFired block_list[kMaxRuntimeTriggers]{};
    int block_count = 0;

    // Time of the sample the pass works on, read once per pass.
    int64_t now = 0;
    // Earliest wake-up asked of the timer queue per trigger slot.
    int64_t pending_wakeup[kMaxRuntimeTriggers]{};
};

EngineState g;
// Whether any trigger slot has a tree, written under the trigger lock with
// every change of the used list: the consumer's pass for every packet looks
// here first and takes the lock only when there is something to evaluate.
std::atomic<bool> g_any_used{false};
std::atomic<uint32_t> g_availability_mask{kTriggerAvailabilityMask};
std::atomic<bool> g_suspended{false};

void set_used_count(int count) {
    g.used_count = count;
    g_any_used.store(count > 0, std::memory_order_release);
}

int64_t sample_time() { return g.hooks.current_sample_time ? g.hooks.current_sample_time() : 0; }

// ---- comparators -------------------------------------------------------

template <class T>
T as_kind(uint32_t bits) {
    if constexpr (std::is_same_v<T, float>) return std::bit_cast<float>(bits);
    else return static_cast<T>(bits);
}

enum class Op { AboveSet, AboveReset, BelowSet, BelowReset, EqualSet, EqualReset, UnequalSet, UnequalReset };

template <class T, Op op>
int compare_test(ConditionNode* node) {
    const AddressRecord* r = node->record;
    if (r->data_type == 0 || (r->flags & g_availability_mask.load(std::memory_order_relaxed))) return 2;
    const T cur = as_kind<T>(r->current_raw);
    const T value = as_kind<T>(node->compare_value);
    const T upper = as_kind<T>(node->upper_edge);
    const T lower = as_kind<T>(node->lower_edge);
    bool result;
    if constexpr (op == Op::AboveSet) result = cur > value;
    else if constexpr (op == Op::AboveReset) result = cur <= lower;
    else if constexpr (op == Op::BelowSet) result = cur < value;
    else if constexpr (op == Op::BelowReset) result = cur >= upper;
    else if constexpr (op == Op::EqualSet || op == Op::UnequalReset) result = lower <= cur && cur <= upper;
    else result = cur > upper || cur < lower;
    return result ? 1 : 0;
}

struct ComparatorPair {
    ConditionTestFn set;
    ConditionTestFn reset;
};

template <class T>
ComparatorPair comparators_of_kind(char op) {
    switch (op) {
        case kTriggerOpAbove: return {&compare_test<T, Op::AboveSet>, &compare_test<T, Op::AboveReset>};
        case kTriggerOpBelow: return {&compare_test<T, Op::BelowSet>, &compare_test<T, Op::BelowReset>};
        case kTriggerOpEqual: return {&compare_test<T, Op::EqualSet>, &compare_test<T, Op::EqualReset>};
        case kTriggerOpUnequal: return {&compare_test<T, Op::UnequalSet>, &compare_test<T, Op::UnequalReset>};
        default: return {nullptr, nullptr};
    }
}

ComparatorPair comparators(char op, uint16_t type) {
    if (type & kAddrTypeFloat) return comparators_of_kind<float>(op);
    if (type & kAddrTypeSigned) return comparators_of_kind<int32_t>(op);
    return comparators_of_kind<uint32_t>(op);
}

// ---- combinators -------------------------------------------------------

int test_or(ConditionNode* node) {
    int result = 0;
    for (ConditionNode* child : node->children) result |= trigger_node_step(child, 1);
    return result & 1;  // undecided counts as false
}

int test_and(ConditionNode* node) {
    bool undecided = false;
    bool all = true;
    for (ConditionNode* child : node->children) {
        int r = trigger_node_step(child, 0);
        if (r == 2) undecided = true;
        else if (r != 1) all = false;
    }
    if (undecided) return 2;
    return all ? 1 : 0;
}

int test_nand(ConditionNode* node) {
    int r = test_and(node);
    return r == 2 ? 2 : 1 - r;
}

// ---- fire gate ---------------------------------------------------------

// The part of a fire that belongs to the engine: in block mode only note
// the scan; otherwise act at most once per pass (budget 4, acting with at
// least 3 left after the step's decrement).
void trigger_fire_gate(ConditionNode* node) {
    const int t = node->id;
    if (t < 0 || t >= kMaxRuntimeTriggers) return;
    if (g.block_mode) {
        if (!g.block_flags[t] && g.block_count < kMaxRuntimeTriggers) {
            g.block_flags[t] = 1;
            g.block_list[g.block_count++] = {static_cast<uint8_t>(t), static_cast<int16_t>(g.block_scan)};
        }
        return;
    }
    if (g.record && g.record->runtime_triggers[t].step_budget < 3) return;
    if (g.hooks.fire) g.hooks.fire(node);
    else trigger_mark_fired(t, g.now);
}

// ---- trees -------------------------------------------------------------

std::atomic<int> g_live_nodes{0};

void node_free(ConditionNode* node) {
    if (!node) return;
    for (ConditionNode* child : node->children) node_free(child);
    delete node;
    --g_live_nodes;
}

ConditionNode* make_condition_node(int id, ConditionTestFn set, ConditionTestFn reset, ConditionActionFn action) {
    auto* node = new ConditionNode;
    ++g_live_nodes;
    node->id = id;
    node->set_test = set;
    node->reset_test = reset;
    node->current_test = set;
    node->set_action = action;
    node->reset_action = action;
    node->current_action = action;
    return node;
}

void add_child(ConditionNode* parent, ConditionNode* child) {
    parent->children.push_back(child);
    parent->flags |= ConditionNode::kNodeHasChildren;
}

ConditionNode* make_leaf(int t, AddressRecord& record, const TriggerCell& cell, const TriggerConfig& config) {
    uint32_t value = static_cast<uint32_t>(cell.compare_value);
    if (!(record.type & kAddrTypeFloat)) value &= record.value_mask;
    ComparatorPair cmp = comparators(cell.op, record.type);
    if (!cmp.set) return nullptr;  // an operator outside the table takes no part
    ConditionNode* leaf = make_condition_node(t, cmp.set, cmp.reset, nullptr);
    leaf->record = &record;
    leaf->compare_value = value;
    trg_calc_edges(record, value, static_cast<uint32_t>(cell.tolerance), &leaf->upper_edge, &leaf->lower_edge);
    leaf->on_delay = config.on_delay;
    leaf->off_delay = config.off_delay;
    leaf->current_delay = config.on_delay;
    return leaf;
}

ConditionNode* build_tree(int t, int mark_only) {
    ProjectConfigRecord& rec = *g.record;
    ConditionNode* root =
        make_condition_node(t, &test_or, &test_or, mark_only ? &trigger_action_mark : &trigger_fire_gate);
    for (int r = 0; r < kTriggerRows; ++r) {
        ConditionNode* row = nullptr;
        rec.for_each_used([&](int, AddressRecord& record) {
            const TriggerCell& cell = record.cells[t][r];
            if (!record.driver || cell.op == kTriggerOpUnused) return;
            ConditionNode* leaf = make_leaf(t, record, cell, rec.triggers[t]);
            if (!leaf) return;
            if (!row) row = make_condition_node(t, &test_and, &test_nand, nullptr);
            add_child(row, leaf);
        });
        if (row) add_child(root, row);
    }
    if (root->children.empty()) {
        node_free(root);
        return nullptr;
    }
    return root;
}

void release_runtime(RuntimeTrigger& rt) {
    node_free(rt.root);
    rt.root = nullptr;
    rt.settings = TriggerActions{};
}

// Earliest end of a delay that is still being timed in the tree, or none.
int64_t earliest_deadline(const ConditionNode* node, int64_t after) {
    int64_t best = kNoWakeup;
    if ((node->flags & ConditionNode::kNodeTiming) && node->current_delay != 0) {
        int64_t due = node->timing_start + node->current_delay;
        if (due > after) best = due;
    }
    for (const ConditionNode* child : node->children) {
        int64_t d = earliest_deadline(child, after);
        if (d != kNoWakeup && (best == kNoWakeup || d < best)) best = d;
    }
    return best;
}

// One timer slot serves every node of a trigger, and a new wake-up replaces
// the pending one. Keep the earliest: a later request must not push back a
// wake-up another node is still waiting for.
void request_wakeup(int t, int64_t deadline) {
    if (t < 0 || t >= kMaxRuntimeTriggers) return;
    int64_t& pending = g.pending_wakeup[t];
    if (pending != kNoWakeup && pending > g.now && pending <= deadline) return;
    pending = deadline;
    if (g.hooks.schedule_wakeup) g.hooks.schedule_wakeup(t, deadline);
    else trigger_schedule_on_timer_queue(t, deadline);
}

// After the pending wake-up of a trigger has come, ask for the next one its
// nodes still wait for.
void renew_wakeup(int t) {
    int64_t& pending = g.pending_wakeup[t];
    if (pending == kNoWakeup || pending > g.now) return;
    pending = kNoWakeup;
    const ConditionNode* root = g.record->runtime_triggers[t].root;
    if (!root) return;
    int64_t next = earliest_deadline(root, g.now);
    if (next != kNoWakeup) request_wakeup(t, next);
}

int recording_state() { return g.hooks.recording_state ? g.hooks.recording_state() : g_recording_state; }

bool leaf_true(ConditionNode* leaf, bool showing_file) {
    if (leaf->output == 1) return true;
    return showing_file && leaf->current_test && leaf->current_test(leaf) == 1;
}

}  // namespace

// ---- set-up ------------------------------------------------------------

void trigger_engine_set_hooks(TriggerEngineHooks hooks) {
    std::lock_guard lock(g_trigger_lock);
    g.hooks = std::move(hooks);
}

void trigger_engine_set_fire_hook(std::function<void(ConditionNode* root)> fire) {
    std::lock_guard lock(g_trigger_lock);
    g.hooks.fire = std::move(fire);
}

void trigger_schedule_on_timer_queue(int slot, int64_t deadline) {
    if (!runtime_bound()) return;
    int64_t ticks = 0;
    g_quellix_api.timer_sdrv_timestamp_to_ticks(deadline, &ticks, 1);
    timer_queue_schedule(kTimerSlotTriggerBase, slot, ticks, deadline);
}

void trigger_engine_set_record(ProjectConfigRecord* record) {
    std::lock_guard lock(g_trigger_lock);
    g.record = record;
}

ProjectConfigRecord* trigger_engine_record() {
    std::lock_guard lock(g_trigger_lock);
    return g.record;
}

void trigger_engine_init() {
    std::lock_guard lock(g_trigger_lock);
    if (g.record) {
        for (RuntimeTrigger& rt : g.record->runtime_triggers) {
            release_runtime(rt);
            rt.step_budget = kTriggerStepBudget;
            rt.armed = 0;
        }
    }
    for (FiredSlot& f : g.fired) f = {};
    g.fired_count = 0;
    set_used_count(0);
    g.step_count = 0;
    g.block_mode = false;
    g.block_count = 0;
    for (uint8_t& f : g.block_flags) f = 0;
    for (int64_t& w : g.pending_wakeup) w = kNoWakeup;
    g_availability_mask = kTriggerAvailabilityMask;
    g_suspended = false;
}

void trigger_engine_free() {
    std::lock_guard lock(g_trigger_lock);
    if (g.record)
        for (RuntimeTrigger& rt : g.record->runtime_triggers) release_runtime(rt);
    set_used_count(0);
}

void trigger_replace_record(ProjectConfigRecord& target, const ProjectConfigRecord& source) {
    std::lock_guard lock(g_trigger_lock);
    for (RuntimeTrigger& rt : target.runtime_triggers) release_runtime(rt);
    if (&target == g.record) set_used_count(0);
    target = source;
}

int trigger_node_count() { return g_live_nodes.load(); }

void trigger_copy_settings(TriggerActions& copy, const TriggerActions& settings) { copy = settings; }

void trigger_build_trees(int mark_only) {
    std::lock_guard lock(g_trigger_lock);
    if (!g.record) return;
    ProjectConfigRecord& rec = *g.record;
    // A pass that comes while the trees are built waits for them, as it
    // would with trees before.
    g_any_used.store(true, std::memory_order_release);
    if (g.hooks.drop_recording_windows) g.hooks.drop_recording_windows();
    const int count = std::clamp<int>(rec.trigger_count, 0, kMaxTriggers);
    for (int t = 0; t < kMaxRuntimeTriggers; ++t) {
        RuntimeTrigger& rt = rec.runtime_triggers[t];
        release_runtime(rt);
        rt.armed = 0;
        rt.step_budget = kTriggerStepBudget;
        g.pending_wakeup[t] = kNoWakeup;
        // Triggers removed since the last build keep no tree.
        if (t >= count) continue;
        const TriggerConfig& config = rec.triggers[t];
        rt.root = build_tree(t, mark_only);
        trigger_copy_settings(rt.settings, config.actions);
        const int16_t flags = config.actions.action_flags;
        if (flags & 0x0001) {
            int64_t history = (flags & 0x4000) ? 0 : config.actions.pre_trigger_time;
            rt.settings.recording_window =
                g.hooks.add_recording_window ? g.hooks.add_recording_window(history, (flags & 0x1000) ? 1 : 0) : -1;
        }
        rt.armed = config.enabled;
    }
    trigger_collect_used();
}

int trigger_collect_used() {
    std::lock_guard lock(g_trigger_lock);
    g.used_count = 0;
    if (!g.record) return 0;
    for (int t = 0; t < kMaxRuntimeTriggers; ++t)
        if (g.record->runtime_triggers[t].root) g.used[g.used_count++] = t;
    set_used_count(g.used_count);
    return g.used_count;
}

// ---- evaluation --------------------------------------------------------

int trigger_node_step(ConditionNode* node, int pulse) {
    const int r = node->current_test(node);
    if (r == 2) return 2;
    if (r == 0) {
        node->flags &= ~ConditionNode::kNodeTiming;
        return node->output;
    }
    if (!(node->flags & ConditionNode::kNodeTiming)) {
        node->flags |= ConditionNode::kNodeTiming;
        node->timing_start = g.now;
        if (node->current_delay != 0) request_wakeup(node->id, g.now + node->current_delay);
    }
    if (static_cast<uint64_t>(g.now - node->timing_start) < static_cast<uint64_t>(node->current_delay))
        return node->output;
    if (node->current_action) node->current_action(node);
    node->flags ^= ConditionNode::kNodeState;
    node->flags &= ~ConditionNode::kNodeTiming;
    if (node->flags & ConditionNode::kNodeState) {
        node->current_test = node->reset_test;
        node->current_action = node->reset_action;
        node->current_delay = node->off_delay;
        node->output = pulse ? 0 : 1;
        return 1;
    }
    node->current_test = node->set_test;
    node->current_action = node->set_action;
    node->current_delay = node->on_delay;
    node->output = 0;
    return 0;
}

void trigger_evaluate_all() {
    if (g_suspended.load(std::memory_order_relaxed)) return;
    // Without a tree a pass steps nothing and asks for no wake-up.
    if (!g_any_used.load(std::memory_order_acquire)) return;
    // Read before the trigger lock: the time belongs to the consumer.
    const int64_t now = sample_time();
    std::lock_guard lock(g_trigger_lock);
    if (!g.record) return;
    auto& runtime = g.record->runtime_triggers;
    g.now = now;
    g.step_count = 0;
    for (int i = 0; i < g.used_count; ++i) {
        const int t = g.used[i];
        runtime[t].step_budget = kTriggerStepBudget;
        if (runtime[t].armed) g.step_list[g.step_count++] = t;
    }
    g.in_pass = true;
    for (int i = 0; i < g.step_count && i < kTriggerStepListSize; ++i) {
        RuntimeTrigger& rt = runtime[g.step_list[i]];
        if (!rt.armed || rt.step_budget <= 0 || !rt.root) continue;
        --rt.step_budget;
        trigger_node_step(rt.root, 1);
    }
    g.in_pass = false;
    for (int i = 0; i < g.used_count; ++i) renew_wakeup(g.used[i]);
}

void trigger_arm(int index) {
    std::lock_guard lock(g_trigger_lock);
    if (!g.record || index < 0 || index >= kMaxRuntimeTriggers) return;
    g.record->runtime_triggers[index].armed = 1;
    // A full step list only delays the armed trigger to the next pass.
    if (g.in_pass && g.step_count < kTriggerStepListSize) g.step_list[g.step_count++] = index;
}

void trigger_disarm(int index) {
    std::lock_guard lock(g_trigger_lock);
    if (!g.record || index < 0 || index >= kMaxRuntimeTriggers) return;
    g.record->runtime_triggers[index].armed = 0;
}

int trigger_is_armed(int index) {
    std::lock_guard lock(g_trigger_lock);
    if (!g.record || index < 0 || index >= kMaxRuntimeTriggers) return 0;
    return g.record->runtime_triggers[index].armed;
}

int trigger_step_budget(int index) {
    std::lock_guard lock(g_trigger_lock);
    if (!g.record || index < 0 || index >= kMaxRuntimeTriggers) return 0;
    return g.record->runtime_triggers[index].step_budget;
}

// ---- fired table and block list ---------------------------------------

std::vector<TriggerFired> trigger_take_fired() {
    std::lock_guard lock(g_trigger_lock);
    std::vector<TriggerFired> out;
    if (g.fired_count == 0) return out;
    // All 15 slots in index order: a replayed event of a trigger without a
    // tree is handed out too instead of being dropped unseen.
    for (int t = 0; t < kMaxRuntimeTriggers; ++t) {
        if (g.fired[t].fired) out.push_back({t, 0, g.fired[t].time});
        g.fired[t] = {};
    }
    g.fired_count = 0;
    return out;
}

void trigger_mark_fired(int index, int64_t time) {
    std::lock_guard lock(g_trigger_lock);
    if (index < 0 || index >= kMaxRuntimeTriggers || g.fired[index].fired) return;
    g.fired[index] = {1, 0, time};
    ++g.fired_count;
}

int trigger_fired_at(int index, int64_t time) {
    std::lock_guard lock(g_trigger_lock);
    if (index < 0 || index >= kMaxRuntimeTriggers) return 0;
    return g.fired[index].fired && g.fired[index].time == time ? 1 : 0;
}

void trigger_action_mark(ConditionNode* node) { trigger_mark_fired(node->id, g.in_pass ? g.now : sample_time()); }

void trigger_reset_fired() {
    std::lock_guard lock(g_trigger_lock);
    for (FiredSlot& f : g.fired) f = {};
    g.fired_count = 0;
    for (uint8_t& f : g.block_flags) f = 0;
    g.block_count = 0;
}

void trigger_set_block_mode(int on) {
    std::lock_guard lock(g_trigger_lock);
    g.block_mode = on != 0;
    if (on) {
        for (uint8_t& f : g.block_flags) f = 0;
        g.block_count = 0;
    }
}

void trigger_set_block_scan(int scan) {
    std::lock_guard lock(g_trigger_lock);
    g.block_scan = scan;
}

std::vector<TriggerBlockFired> trigger_take_block_fired() {
    std::lock_guard lock(g_trigger_lock);
    return {g.block_list, g.block_list + g.block_count};
}

void trigger_set_availability_mask(int on) { g_availability_mask = on ? kTriggerAvailabilityMask : 0; }

void trigger_set_suspended(int on) { g_suspended = on != 0; }

int trigger_condition_true(int t) {
    if (g_suspended.load(std::memory_order_relaxed)) return 0;
    std::lock_guard lock(g_trigger_lock);
    if (!g.record || t < 0 || t >= kMaxRuntimeTriggers) return 0;
    ConditionNode* root = g.record->runtime_triggers[t].root;
    if (!root) return 0;
    const bool showing_file = recording_state() == kStateShowingStoredFile;
    for (ConditionNode* row : root->children) {
        bool all = true;
        for (ConditionNode* leaf : row->children) {
            if (!leaf_true(leaf, showing_file)) {
                all = false;
                break;
            }
        }
        if (all) return 1;
    }
    return 0;
}

// ---- edges -------------------------------------------------------------

int trg_calc_edges(const AddressRecord& record, uint32_t value, uint32_t tolerance, uint32_t* upper,
                   uint32_t* lower) {
    const int low = record.type & 0xFF;
    const bool with_tolerance = (record.type & 0x1E) != 0;
    int exact = 1;
    auto at_most = [&exact](int64_t v, int64_t hi) {
        if (v > hi) exact = 0, v = hi;
        return static_cast<uint32_t>(v);
    };
    auto at_least = [&exact](int64_t v, int64_t lo) {
        if (v < lo) exact = 0, v = lo;
        return static_cast<uint32_t>(v);
    };
    if (low == 32) {
        const double v = std::bit_cast<float>(value);
        const double t = std::bit_cast<float>(tolerance);
        double up = v + t;
        double lo = v - t;
        if (up > FLT_MAX) exact = 0, up = FLT_MAX;
        // Symmetric to the upper edge, so zero and negative limits compare
        // as written.
        if (lo < -FLT_MAX) exact = 0, lo = -FLT_MAX;
        *upper = std::bit_cast<uint32_t>(static_cast<float>(up));
        *lower = std::bit_cast<uint32_t>(static_cast<float>(lo));
        return exact;
    }
    if (low == 16) {
        uint32_t up = value, lo = value;
        if (with_tolerance) {
            if (value > 0xFFFFFFFFu - tolerance) exact = 0, up = 0xFFFFFFFFu;
            else up = value + tolerance;
            if (value < tolerance) exact = 0, lo = 0;
            else lo = value - tolerance;
        }
        *upper = up;
        *lower = lo;
        return exact;
    }
    const int64_t v = static_cast<int32_t>(value);
    const int64_t tol = with_tolerance ? static_cast<int32_t>(tolerance) : 0;
    const int64_t up = v + tol;
    const int64_t lo = v - tol;
    switch (low) {
        case 2:
        case 3:
            *upper = up > 0 ? 1 : 0;
            *lower = lo > 0 ? 1 : 0;
            if (up > 1 || lo < 0) exact = 0;
            return exact;
        case 4: *upper = at_most(up, 255); *lower = at_least(lo, 0); return exact;
        case 5: *upper = at_most(up, 127); *lower = at_least(lo, -128); return exact;
        case 8: *upper = at_most(up, 65535); *lower = at_least(lo, 0); return exact;
        case 9: *upper = at_most(up, 32767); *lower = at_least(lo, -32768); return exact;
        case 17: *upper = at_most(up, INT32_MAX); *lower = at_least(lo, INT32_MIN); return exact;
        default: break;
    }
    char message[64];
    std::snprintf(message, sizeof message, "trg_calc_edges: unknown addr-type (%i)\n", low);
    fatal_exit(message);
}

}  // namespace korvex::core
