#include "shell/command_rules.h"

namespace {

bool idle_or_file(const CommandState& s) { return s.recording_state == 0 || s.recording_state == 4; }
bool stored(const CommandState& s) { return s.window && s.slot != -1 && s.slot != 20; }
RuleResult enabled(bool on) { return {on, -1}; }

RuleResult project_idle(const CommandState& s) { return enabled(s.project_open && idle_or_file(s)); }
RuleResult project(const CommandState& s) { return enabled(s.project_open); }
RuleResult idle(const CommandState& s) { return enabled(idle_or_file(s)); }
RuleResult files_idle(const CommandState& s) { return enabled(s.files >= 1 && idle_or_file(s)); }
RuleResult window_files_idle(const CommandState& s) { return enabled(s.window && s.files >= 1 && idle_or_file(s)); }
RuleResult start(const CommandState& s) { return enabled((s.project_open || s.files >= 1) && idle_or_file(s)); }
RuleResult stop(const CommandState& s) { return enabled(s.recording_state >= 1 && s.recording_state <= 3); }
RuleResult files(const CommandState& s) { return enabled(s.files >= 1); }
RuleResult compare(const CommandState& s) {
    return {stored(s) && s.files >= 2 && idle_or_file(s), s.window && s.second_file ? 1 : 0};
}
RuleResult save_section(const CommandState& s) {
    return enabled(s.window && s.recording_state == 4 && s.cycle_mode != 1 && s.files >= 1);
}
RuleResult cycle_time(const CommandState& s) {
    return enabled(s.project_has_bit_signal && s.files >= 1 && idle_or_file(s));
}
RuleResult markers(const CommandState& s) {
    return enabled(s.window && s.files >= 1 && s.set_markers > 0 && idle_or_file(s));
}
RuleResult bit_search(const CommandState& s) {
    return enabled(stored(s) && s.set_has_bit_signal && s.recording_state == 4);
}
RuleResult analog_search(const CommandState& s) {
    return enabled(stored(s) && s.set_has_other_signal && s.recording_state == 4);
}
RuleResult trigger_search(const CommandState& s) { return enabled(stored(s) && s.recording_state == 4); }
RuleResult time_search(const CommandState& s) {
    return enabled(s.window && s.recording_state == 4 && (s.set_rows == 0 || (stored(s) && s.cycle_mode == 0)));
}
RuleResult toolbars(const CommandState& s) { return {true, s.toolbars_visible ? 1 : 0}; }
RuleResult status_bar(const CommandState& s) { return {true, s.status_bar_visible ? 1 : 0}; }
RuleResult grid(const CommandState& s) {
    return {s.window && (s.display_mode & 3) == 1, s.window && s.grid ? 1 : 0};
}
RuleResult bar_display(const CommandState& s) {
    return {s.window && s.set_has_bit_signal, s.window && s.bar ? 1 : 0};
}
RuleResult graphic(const CommandState& s) { return enabled(s.window && s.project_has_signals); }
RuleResult text(const CommandState& s) {
    return enabled(s.window && s.recording_state != 4 && s.project_has_signals && s.cycle_mode != 1);
}
RuleResult window(const CommandState& s) { return enabled(s.window); }

}  // namespace

const CommandRuleEntry kCommandRules[] = {
    // Project and files.
    {32784, project_idle},
    {32778, project_idle},
    {32779, project_idle},
    {32787, project},
    {32772, idle},
    {32806, files_idle},
    {32775, files_idle},
    {32773, files_idle},
    {57607, window_files_idle},
    {32786, window_files_idle},
    {32873, idle},
    {32826, start},
    {32805, stop},
    {32878, project_idle},
    // Signal file, markers and search.
    {32829, files},
    {32830, files},
    {32867, window_files_idle},
    {32862, compare},
    {32838, save_section},
    {32889, cycle_time},
    {32861, window_files_idle},
    {32868, markers},
    {32796, bit_search},
    {32797, bit_search},
    {32854, analog_search},
    {32798, trigger_search},
    {32799, time_search},
    {32877, markers},
    // View, window and options.
    {59392, toolbars},
    {59393, status_bar},
    {32839, grid},
    {32887, bar_display},
    {32833, graphic},
    {32834, text},
    {57650, window},
    {32809, window},
    {32804, idle},
    {32807, idle},
};
const size_t kCommandRuleCount = sizeof kCommandRules / sizeof kCommandRules[0];

CommandRule find_command_rule(uint32_t id) {
    for (size_t i = 0; i < kCommandRuleCount; ++i)
        if (kCommandRules[i].id == id) return kCommandRules[i].rule;
    return nullptr;
}
