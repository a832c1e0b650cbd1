// The frame's update rules over the program's states: recording state 0-4,
// 0-2 open files, project open or not, and no window, a window on the
// running recording or a window on a stored file that shows the second
// file of its series.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "shell/command_rules.h"

namespace {

enum WindowKind { kNoWindow, kLiveWindow, kStoredWindow };

struct Case {
    int state, files;
    bool project;
    WindowKind window;
};

CommandState make_state(const Case& c) {
    CommandState s;
    s.recording_state = uint8_t(c.state);
    s.files = c.files;
    s.project_open = c.project;
    s.project_has_signals = true;
    if (c.window == kNoWindow) return s;
    s.window = true;
    s.slot = c.window == kLiveWindow ? 20 : 0;
    s.second_file = c.window == kStoredWindow;
    s.cycle_mode = 0;
    s.set_rows = 2;
    s.set_has_bit_signal = s.set_has_other_signal = true;
    s.set_markers = 1;
    return s;
}

struct Row {
    uint32_t id;
    // Enabled and check mark in the words of the command table.
    std::function<bool(const Case&)> enabled;
    std::function<int(const Case&)> check;
};

bool idle(const Case& c) { return c.state == 0 || c.state == 4; }
bool stored(const Case& c) { return c.window == kStoredWindow; }
int no_check(const Case&) { return -1; }

const Row kRows[] = {
    {32805, [](const Case& c) { return c.state >= 1 && c.state <= 3; }, no_check},
    {32826, [](const Case& c) { return (c.project || c.files >= 1) && idle(c); }, no_check},
    {32862, [](const Case& c) { return stored(c) && c.files >= 2 && idle(c); },
     [](const Case& c) { return stored(c) ? 1 : 0; }},
    {32796, [](const Case& c) { return stored(c) && c.state == 4; }, no_check},
    {32854, [](const Case& c) { return stored(c) && c.state == 4; }, no_check},
    {32778, [](const Case& c) { return c.project && idle(c); }, no_check},
    {32784, [](const Case& c) { return c.project && idle(c); }, no_check},
    {32787, [](const Case& c) { return c.project; }, no_check},
    {32806, [](const Case& c) { return c.files >= 1 && idle(c); }, no_check},
    {57607, [](const Case& c) { return c.window != kNoWindow && c.files >= 1 && idle(c); }, no_check},
    {32867, [](const Case& c) { return c.window != kNoWindow && c.files >= 1 && idle(c); }, no_check},
    {32838, [](const Case& c) { return c.window != kNoWindow && c.state == 4 && c.files >= 1; }, no_check},
    {32868, [](const Case& c) { return c.window != kNoWindow && c.files >= 1 && idle(c); }, no_check},
    {32799, [](const Case& c) { return stored(c) && c.state == 4; }, no_check},
    {32829, [](const Case& c) { return c.files >= 1; }, no_check},
    {32834, [](const Case& c) { return c.window != kNoWindow && c.state != 4; }, no_check},
    {32833, [](const Case& c) { return c.window != kNoWindow; }, no_check},
    {57650, [](const Case& c) { return c.window != kNoWindow; }, no_check},
    {32804, idle, no_check},
    {32873, idle, no_check},
};

TEST(CommandRulesTest, EnableAndCheckOverEveryState) {
    for (const Row& row : kRows) {
        const CommandRule rule = find_command_rule(row.id);
        ASSERT_NE(rule, nullptr) << row.id;
        for (int state = 0; state <= 4; ++state)
            for (int files = 0; files <= 2; ++files)
                for (bool project : {false, true})
                    for (WindowKind window : {kNoWindow, kLiveWindow, kStoredWindow}) {
                        const Case c{state, files, project, window};
                        const RuleResult r = rule(make_state(c));
                        const std::string where = "id " + std::to_string(row.id) + " state " + std::to_string(state) +
                                                  " files " + std::to_string(files) + " project " +
                                                  std::to_string(project) + " window " + std::to_string(window);
                        EXPECT_EQ(r.enabled, row.enabled(c)) << where;
                        EXPECT_EQ(r.check, row.check(c)) << where;
                    }
    }
}

TEST(CommandRulesTest, WindowRulesFollowTheSetAndTheCycleMode) {
    CommandState s = make_state({4, 1, true, kStoredWindow});
    s.set_has_bit_signal = false;
    EXPECT_FALSE(find_command_rule(32796)(s).enabled);  // bit pattern needs a bit signal
    EXPECT_FALSE(find_command_rule(32887)(s).enabled);  // so does the bar display
    EXPECT_TRUE(find_command_rule(32854)(s).enabled);
    s.cycle_mode = 1;
    EXPECT_FALSE(find_command_rule(32838)(s).enabled);  // save section
    EXPECT_FALSE(find_command_rule(32799)(s).enabled);  // time search wants cycle mode 0
    s.set_rows = 0;
    EXPECT_TRUE(find_command_rule(32799)(s).enabled);   // or a set without rows
    s.set_markers = 0;
    EXPECT_FALSE(find_command_rule(32877)(s).enabled);  // marker search needs markers

    s.display_mode = 2;
    s.grid = true;
    EXPECT_EQ(find_command_rule(32839)(s).enabled, false);  // grid only in graphic mode
    EXPECT_EQ(find_command_rule(32839)(s).check, 1);
    s.toolbars_visible = false;
    s.status_bar_visible = true;
    EXPECT_EQ(find_command_rule(59392)(s).check, 0);
    EXPECT_EQ(find_command_rule(59393)(s).check, 1);
    s.project_has_bit_signal = true;
    EXPECT_TRUE(find_command_rule(32889)(s).enabled);
    s.recording_state = 2;
    EXPECT_FALSE(find_command_rule(32889)(s).enabled);
}

TEST(CommandRulesTest, CommandsWithoutARuleHaveNone) {
    for (uint32_t id : {32781u, 32782u, 32846u, 32847u, 32827u, 32858u, 32859u, 4711u})
        EXPECT_EQ(find_command_rule(id), nullptr) << id;
}

}  // namespace
