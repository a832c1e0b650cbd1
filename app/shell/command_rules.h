#pragma once
// When the frame's commands are enabled and checked: plain rules over what
// the program and the active signal window are doing, one table for all.
#include <cstddef>
#include <cstdint>

// What the rules read. The window fields mean something only with `window`.
struct CommandState {
    uint8_t recording_state = 0;  // 0 idle, 1..3 recording, 4 a stored file shown
    int files = 0;                // open signal-file slots
    bool project_open = false;
    bool project_has_signals = false;
    bool project_has_bit_signal = false;  // a used signal of the project is a bit signal
    bool window = false;                  // an active signal window exists
    int32_t slot = -1;                    // its file slot: -1 none, 20 the project's recording
    bool second_file = false;             // it shows the other file of its series
    int cycle_mode = 0;
    uint8_t display_mode = 1;             // of its online set: bits 0-1, 1 graphic, 2 text
    bool grid = false;                    // its set's grid flag
    bool bar = false;                     // its set's bar flag
    bool set_has_bit_signal = false;
    bool set_has_other_signal = false;    // a row that is not a bit signal
    int set_rows = 0;
    int set_markers = 0;
    bool toolbars_visible = true;         // any of the seven
    bool status_bar_visible = true;
};

struct RuleResult {
    bool enabled = true;
    int check = -1;  // -1 none, 0 off, 1 on
};
using CommandRule = RuleResult (*)(const CommandState&);

struct CommandRuleEntry {
    uint32_t id;
    CommandRule rule;
};
// Commands without an entry are always enabled.
extern const CommandRuleEntry kCommandRules[];
extern const size_t kCommandRuleCount;
// Null when the command has no rule.
CommandRule find_command_rule(uint32_t id);

// Frame commands that go on to the active signal window as its own command.
struct ForwardedCommand {
    uint32_t command, window_command;
};
inline constexpr ForwardedCommand kForwardedToWindow[] = {
    {32867, 32914},  // statistics
    {32862, 33103},  // compare: the other file of the series
    {32861, 33101},  // new marker
    {32839, 32905},  // grid
};

// The sales information's help context.
inline constexpr uint32_t kSalesInfoHelpContext = 0x1805B;

// Fills `s` from the program state, the live configuration and, for an
// active signal window (`window` its online set, -1 none), that window.
void gather_command_state(CommandState& s, int window);
