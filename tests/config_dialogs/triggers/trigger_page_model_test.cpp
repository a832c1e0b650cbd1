// The trigger page's logic on a working copy: the list of triggers with
// their trigger-state signals, the time fields and their caps, the enable
// rules, and the conditions between the cells and the grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <tuple>
#include <memory>
#include <string>
#include <vector>

#include "config_dialogs/triggers/trigger_page_model.h"
#include "core/config/config_chunk.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "trigger_page_fixture.h"
#include "ui/resources/resource_source.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::config_dialogs;
namespace core = korvex::core;
namespace ui = korvex::ui;
using ui::test::ScriptedUser;

class TriggerPageModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ui::ResourceSource::instance().UseBuiltIn();
        for (int i = 0; i < 4; ++i) AddSignal(i, ("MW " + std::to_string(i * 2)).c_str());
    }
    core::ProjectConfigRecord& R() { return *config_->edited(); }
    AddressRecord& AddSignal(int index, const char* address, uint16_t type = kAddrTypeWord) {
        AddressRecord& r = R().address_records[size_t(index)];
        trigger_test::make_signal(r, &slot_, address, type);
        ++R().signal_count;
        return r;
    }
    AddressRecord& Sig(int i) { return R().address_records[size_t(i)]; }
    // Triggers by name, each with its trigger-state signal.
    void Triggers(std::vector<std::string> names) {
        for (const std::string& n : names) {
            core::TriggerConfig& t = R().triggers[size_t(R().trigger_count)];
            std::memset(t.name, 0, sizeof t.name);
            std::strcpy(t.name, n.c_str());
            table_->Add(t.name, nullptr, 0, R().trigger_count);
            ++R().trigger_count;
        }
    }
    std::vector<std::string> Names() {
        std::vector<std::string> out;
        for (int i = 0; i < R().trigger_count; ++i) out.push_back(R().triggers[size_t(i)].name);
        return out;
    }
    std::vector<std::string> ComputedNames() {
        std::vector<std::string> out;
        for (int i = 0; i < table_->Count(); ++i) out.push_back(table_->Entry(i)->name);
        return out;
    }
    void Cell(int signal, int trigger, int row, char op, uint16_t position, int32_t value) {
        TriggerCell& c = Sig(signal).cells[trigger][row];
        c.op = op, c.kept = position, c.compare_value = value, c.tolerance = 0;
    }

    trigger_test::EditedStore store_;
    SoftDriverSlot& slot_ = store_.slot;
    std::unique_ptr<core::CPseudoSignalTable>& table_ = store_.table;
    std::unique_ptr<core::CProjectConfig>& config_ = store_.config;
};

// ---- The list of triggers ----------------------------------------------------

TEST_F(TriggerPageModelTest, ListCasesOnNameCountAndSignal) {
    const struct {
        std::vector<std::string> before;
        int current;
        int action;  // 0 fill, 1 new, 2 rename current to `text`, 3 delete with `answer`
        std::string text;
        int answer;
        std::vector<unsigned> messages;
        std::vector<std::string> after;
        bool modified;
    } cases[] = {
        {{}, 0, 0, "", 0, {}, {"Trigger 1"}, true},
        {{"A"}, 0, 0, "", 0, {}, {"A"}, false},
        // The number search compares without case, the rename exactly.
        {{"Trigger 2", "trigger 3"}, 0, 1, "", 0, {}, {"Trigger 2", "trigger 3", "Trigger 4"}, true},
        {{"Trigger 2", "B"}, 1, 2, "TRIGGER 2", 0, {}, {"Trigger 2", "TRIGGER 2"}, false},
        {{"Trigger 2", "B"}, 1, 2, "Trigger 2", 0, {trigger_msg::kNameTaken}, {"Trigger 2", "B"}, false},
        {{"Trigger 2", "B"}, 1, 2, "B", 0, {}, {"Trigger 2", "B"}, false},
        {{"Trigger 2", "B"}, 1, 2, "", 0, {}, {"Trigger 2", "B"}, false},
        {{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M"}, 0, 1, "", 0, {},
         {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "Trigger 14"}, true},
        {{"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N"}, 0, 1, "", 0, {trigger_msg::kTooMany},
         {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N"}, false},
        {{"A"}, 0, 3, "", 6, {trigger_msg::kLastOne}, {"A"}, false},
        {{"A", "B", "C"}, 1, 3, "", 7, {trigger_msg::kAskDelete}, {"A", "B", "C"}, false},
        {{"A", "B", "C"}, 1, 3, "", 6, {trigger_msg::kAskDelete}, {"A", "C"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.action << " " << c.before.size() << " " << c.text);
        R().trigger_count = 0;
        table_->RemoveAll();
        core::g_project_modified = 0;
        Triggers(c.before);
        R().current_trigger = int16_t(c.current);
        TriggerPageModel model;
        ScriptedUser user;
        user.Answer(c.answer ? c.answer : 1);
        switch (c.action) {
            case 0: model.FillTriggerList(); break;
            case 1: model.NewTrigger(); break;
            case 2: EXPECT_EQ(model.RenameTrigger(c.current, c.text), c.messages.empty()); break;
            case 3: model.DeleteTrigger(); break;
        }
        EXPECT_EQ(ui::test::message_codes(user.Seen()), c.messages);
        EXPECT_EQ(Names(), c.after);
        // Every trigger keeps its trigger-state signal under its name.
        EXPECT_EQ(ComputedNames(), c.after);
        EXPECT_EQ(core::g_project_modified != 0, c.modified);
    }
}

TEST_F(TriggerPageModelTest, NewTriggerTakesAResetSlotAfterADelete) {
    Triggers({"A", "B"});
    core::TriggerConfig& b = R().triggers[1];
    b.actions.triggers_arm = {0};
    b.actions.action_flags = int16_t(kTriggerRecordsNone | kTriggerStop);
    std::strcpy(b.comment, "moved");
    b.page_values[0] = 1;
    Cell(0, 1, 0, '>', 0, 5);
    R().current_trigger = 0;
    TriggerPageModel model;
    ScriptedUser user;
    user.Answer(6);
    ASSERT_TRUE(model.DeleteTrigger());
    ASSERT_TRUE(model.NewTrigger());
    const core::TriggerConfig& t = R().triggers[1];
    EXPECT_STREQ(t.name, "Trigger 2");
    EXPECT_EQ(t.enabled, 1);
    EXPECT_EQ(t.actions.action_flags, kTriggerRecordsData);
    EXPECT_EQ(t.actions.pre_trigger_time, 300000);
    EXPECT_EQ(t.actions.post_trigger_time, 300000);
    EXPECT_TRUE(t.actions.triggers_arm.empty());
    EXPECT_STREQ(t.comment, "");
    EXPECT_EQ(t.page_values[0], 0);
    EXPECT_EQ(Sig(0).cells[1][0].op, kTriggerOpUnused);
    // The moved trigger kept its own.
    EXPECT_STREQ(R().triggers[0].comment, "moved");
    EXPECT_EQ(Sig(0).cells[0][0].op, '>');
}

TEST_F(TriggerPageModelTest, PasteCopiesEverythingAndSharesNothing) {
    Triggers({"Quelle", "B"});
    core::TriggerConfig& s = R().triggers[0];
    s.actions.sets_on = {1, 2};
    s.actions.triggers_disarm = {1};
    s.actions.email_text = std::string(200, 'e');
    s.actions.speech_text = std::string(100, 's');
    s.actions.action_flags = int16_t(kTriggerRecordsData | kTriggerStart);
    s.actions.pre_trigger_time = 12345;
    s.on_delay = 40;
    std::strcpy(s.comment, "Kommentar");
    s.page_values[0] = 1;
    Cell(2, 0, 0, '=', 0, 7);
    R().current_trigger = 0;
    TriggerPageModel model;
    model.ShowTriggerFields();
    model.CopyTrigger();
    R().current_trigger = 1;
    // Deleting a trigger before the source keeps Paste on the same trigger.
    ASSERT_TRUE(model.CanPaste());
    ASSERT_TRUE(model.PasteTrigger());
    ASSERT_EQ(R().trigger_count, 3);
    const core::TriggerConfig& p = R().triggers[2];
    EXPECT_STREQ(p.name, "Kopie von Quelle");
    EXPECT_EQ(ComputedNames().back(), "Kopie von Quelle");
    EXPECT_EQ(p.actions.sets_on, s.actions.sets_on);
    EXPECT_EQ(p.actions.email_text, s.actions.email_text);
    EXPECT_EQ(p.actions.pre_trigger_time, 12345);
    EXPECT_EQ(p.on_delay, 40);
    EXPECT_STREQ(p.comment, "Kommentar");
    EXPECT_EQ(p.actions.action_flags, s.actions.action_flags);
    EXPECT_EQ(Sig(2).cells[2][0].op, '=');
    EXPECT_EQ(Sig(2).cells[2][0].compare_value, 7);
    EXPECT_EQ(model.Grid().SingleCount(), 1);
    EXPECT_NE(p.actions.sets_on.data(), s.actions.sets_on.data());
    EXPECT_NE(p.actions.triggers_disarm.data(), s.actions.triggers_disarm.data());
    EXPECT_NE(p.actions.email_text.data(), s.actions.email_text.data());
    EXPECT_NE(p.actions.speech_text.data(), s.actions.speech_text.data());
    // Deleting the source makes Paste unavailable.
    R().current_trigger = 0;
    ScriptedUser user;
    user.Answer(6);
    ASSERT_TRUE(model.DeleteTrigger());
    EXPECT_FALSE(model.CanPaste());
    EXPECT_EQ(R().triggers[1].actions.sets_on, (std::vector<int32_t>{1, 2}));
}

TEST_F(TriggerPageModelTest, CopySourceFollowsDeletions) {
    const struct {
        int source, deleted, after;
    } cases[] = {{2, 0, 1}, {2, 2, -1}, {0, 2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deleted);
        R().trigger_count = 0;
        table_->RemoveAll();
        Triggers({"A", "B", "C"});
        TriggerPageModel model;
        R().current_trigger = int16_t(c.source);
        model.CopyTrigger();
        R().current_trigger = int16_t(c.deleted);
        ScriptedUser user;
        user.Answer(6);
        ASSERT_TRUE(model.DeleteTrigger());
        EXPECT_EQ(model.CopySource(), c.after);
        EXPECT_EQ(model.CanPaste(), c.after >= 0);
    }
}

// ---- Times --------------------------------------------------------------------

TEST_F(TriggerPageModelTest, TypedTimesAreCappedWithTheirMessage) {
    const struct {
        TimeField field;
        const char* value;
        const char* unit;
        int64_t stored;
        const char* shown_value;
        const char* shown_unit;
        std::vector<unsigned> messages;
    } cases[] = {
        {TimeField::PreTrigger, "2", "h", 36000000, "1", "h", {trigger_msg::kPreCapped}},
        {TimeField::PreTrigger, "60", "min", 36000000, "60", "min", {}},
        {TimeField::PostTrigger, "12", "h", 432000000, "12", "h", {}},
        {TimeField::PostTrigger, "13", "h", 432000000, "12", "h", {trigger_msg::kPostCapped}},
        {TimeField::PostTrigger, "-1", "s", 432000000, "12", "h", {trigger_msg::kPostCapped}},
        {TimeField::PreTrigger, "-1", "s", 36000000, "1", "h", {trigger_msg::kPreCapped}},
        {TimeField::FiringDelay, "500", "h", 18000000000LL, "500", "h", {}},
        // A delay cannot be negative.
        {TimeField::FiringDelay, "-5", "s", 0, "-5", "s", {}},
        {TimeField::FiringDelay, "abc", "ms", 0, "abc", "ms", {}},
    };
    Triggers({"A"});
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " " << c.unit);
        TriggerPageModel model;
        model.ShowTriggerFields();
        ScriptedUser user;
        user.Answer(1);
        model.EditTime(c.field, c.value, c.unit);
        model.StoreTime(c.field);
        const core::TriggerConfig& t = R().triggers[0];
        const int64_t stored[] = {t.on_delay, t.actions.pre_trigger_time, t.actions.post_trigger_time};
        EXPECT_EQ(stored[int(c.field)], c.stored);
        EXPECT_EQ(model.Time(c.field).value, c.shown_value);
        EXPECT_EQ(model.Time(c.field).unit, c.shown_unit);
        EXPECT_EQ(ui::test::message_codes(user.Seen()), c.messages);
    }
}

TEST_F(TriggerPageModelTest, AnUneditedTimeIsNotRoundedByItsDisplay) {
    Triggers({"A", "B"});
    R().triggers[0].actions.pre_trigger_time = 900000;  // 90 s
    R().triggers[0].on_delay = 15;                      // 1.5 ms
    TriggerPageModel model;
    model.ShowTriggerFields();
    EXPECT_EQ(model.Time(TimeField::PreTrigger).value, "1");
    EXPECT_EQ(model.Time(TimeField::PreTrigger).unit, "min");
    model.EditTime(TimeField::PreTrigger, "1", "min");  // the same texts again
    model.EditComment("neu");
    model.SwitchTo(1);
    EXPECT_EQ(R().triggers[0].actions.pre_trigger_time, 900000);
    EXPECT_EQ(R().triggers[0].on_delay, 15);
    EXPECT_STREQ(R().triggers[0].comment, "neu");
    // An edited field is stored before the switch.
    model.EditTime(TimeField::PostTrigger, "2", "s");
    model.SwitchTo(0);
    EXPECT_EQ(R().triggers[1].actions.post_trigger_time, 20000);
    EXPECT_EQ(model.Time(TimeField::PreTrigger).unit, "min");
}

TEST_F(TriggerPageModelTest, SpinStepsStayWithinTheirRanges) {
    const struct {
        const char* value;
        const char* unit;
        int v, u;
        const char* new_value;
        const char* new_unit;
    } cases[] = {
        {"0", "s", 1, 0, "0", "s"},       {"999", "s", -1, 0, "999", "s"}, {"5", "h", 0, -1, "5", "h"},
        {"5", "ms", 0, 1, "5", "ms"},     {"5", "s", 0, -1, "5", "min"},  {"5", "Tage", 0, -1, "5", "s"},
        {"2500", "s", 1, 0, "999", "s"}, {"  7x", "ms", -1, 0, "8", "ms"},
    };
    Triggers({"A"});
    for (const auto& c : cases) {
        std::string value = c.value, unit = c.unit;
        SpinTime(R(), c.v, c.u, &value, &unit);
        EXPECT_EQ(value, c.new_value) << c.value;
        EXPECT_EQ(unit, c.new_unit) << c.unit;
    }
    // In cycle mode the unit follows the number.
    trigger_test::g_cycle_status = 240;
    std::string value = "2", unit = "Zyklen";
    SpinTime(R(), 1, 0, &value, &unit);
    EXPECT_EQ(unit, "Zyklus");
}

// ---- Enable rules ------------------------------------------------------------

TEST_F(TriggerPageModelTest, EnableRulesByFlagsStateAndSignals) {
    const struct {
        uint8_t state;
        int enabled;
        uint16_t flags;
        bool with_signals;
        TriggerControlStates s;
    } cases[] = {
        {0, 1, kTriggerRecordsData, true, {true, true, true, true, true, true, true, true, true, true}},
        {4, 1, kTriggerRecordsData | kTriggerStop, true, {true, true, true, true, true, true, true, false, true, true}},
        {0, 1, kTriggerRecordsData | kTriggerStart, true, {true, true, true, true, true, true, true, true, false, true}},
        {0, 1, kTriggerRecordsData | kTriggerStart | kTriggerStop, true,
         {true, true, true, true, true, true, true, true, true, true}},
        {0, 1, kTriggerRecordsNone, true, {true, true, true, true, true, true, false, false, false, true}},
        {0, 0, kTriggerRecordsData, true, {true, true, true, false, false, false, false, false, false, true}},
        // While a recording runs, or without signals, nothing but the notifications.
        {1, 1, kTriggerRecordsData, true, {false, false, false, false, false, false, false, false, false, true}},
        {2, 1, kTriggerRecordsData, true, {false, false, false, false, false, false, false, false, false, true}},
        {3, 1, kTriggerRecordsData, true, {false, false, false, false, false, false, false, false, false, true}},
        {0, 1, kTriggerRecordsData, false, {false, false, false, false, false, false, false, false, false, true}},
    };
    Triggers({"A"});
    const int16_t used = R().signal_count;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.state) << " " << c.flags);
        core::g_recording_state = c.state;
        R().signal_count = c.with_signals ? used : 0;
        R().triggers[0].enabled = c.enabled;
        R().triggers[0].actions.action_flags = int16_t(c.flags);
        TriggerPageModel model;
        const TriggerControlStates s = model.ControlStates();
        const bool got[] = {s.list, s.new_delete, s.enabled_box, s.records_data, s.delay_row,
                            s.comment, s.start_stop_window, s.pre_row, s.post_row, s.notifications};
        const bool want[] = {c.s.list, c.s.new_delete, c.s.enabled_box, c.s.records_data, c.s.delay_row,
                             c.s.comment, c.s.start_stop_window, c.s.pre_row, c.s.post_row, c.s.notifications};
        for (size_t i = 0; i < std::size(got); ++i) EXPECT_EQ(got[i], want[i]) << i;
    }
}

TEST_F(TriggerPageModelTest, RecordsDataWritesTheBitPairOnly) {
    Triggers({"A"});
    R().triggers[0].actions.action_flags = int16_t(kTriggerRecordsData | kTriggerWindowFlag | 0x0100);
    TriggerPageModel model;
    model.SetRecordsData(false);
    EXPECT_EQ(model.Flags(), kTriggerRecordsNone | kTriggerWindowFlag | 0x0100);
    model.SetRecordsData(true);
    EXPECT_EQ(model.Flags(), kTriggerRecordsData | kTriggerWindowFlag | 0x0100);
    model.SetFlag(kTriggerStop, true);
    model.SetFlag(kTriggerWindowFlag, false);
    EXPECT_EQ(model.Flags(), kTriggerRecordsData | kTriggerStop | 0x0100);
}

// ---- Conditions ----------------------------------------------------------------

std::vector<std::string> grid_texts(const ConditionGridModel& grid) {
    std::vector<std::string> out;
    for (int k = 0; k < grid.SingleCount(); ++k) out.push_back(std::string("S ") + grid.Entry(-1, k)->signal->address);
    for (int g = 0; g < grid.GroupCount(); ++g) {
        std::string group = "G";
        for (int k = 0; k < grid.GroupSize(g); ++k) group += std::string(" ") + grid.Entry(g, k)->signal->address;
        out.push_back(group);
    }
    return out;
}

struct StoredCell {
    int signal, row;
    char op;
    int position, value;
    bool operator==(const StoredCell&) const = default;
};

TEST_F(TriggerPageModelTest, ConditionsLoadAndStoreCases) {
    const struct {
        const char* name;
        int16_t singles, and_rows;
        std::vector<StoredCell> cells;
        int removed;  // signal dropped from the configuration, -1 none
        int edit;     // 0 none, 1 drag the first group entry out, 2 drop signal 3 on the last group
        std::vector<std::string> grid;
        std::vector<StoredCell> stored;
        int16_t stored_singles, stored_and_rows;
    } cases[] = {
        {"two singles and an AND row of three", 2, 1,
         {{0, 0, '>', 0, 5}, {1, 1, '<', 0, 6}, {3, 2, '=', 2, 1}, {1, 2, '=', 0, 2}, {2, 2, '>', 1, 3}}, -1, 0,
         {"S MW 0", "S MW 2", "G MW 2 MW 4 MW 6", "G"},
         {{0, 0, '>', 0, 5}, {1, 1, '<', 0, 6}, {1, 2, '=', 0, 2}, {2, 2, '>', 1, 3}, {3, 2, '=', 2, 1}}, 2, 1},
        {"a removed single signal", 2, 1, {{0, 0, '>', 0, 5}, {1, 1, '<', 0, 6}, {2, 2, '=', 0, 3}, {3, 2, '=', 1, 4}},
         0, 0, {"S MW 2", "G MW 4 MW 6", "G"}, {{1, 0, '<', 0, 6}, {2, 1, '=', 0, 3}, {3, 1, '=', 1, 4}}, 1, 1},
        {"an AND row without its first signal", 0, 1, {{2, 0, '=', 0, 3}, {3, 0, '=', 1, 4}}, 2, 0, {"G MW 6", "G"},
         {{3, 0, '=', 0, 4}}, 0, 1},
        {"no conditions", 0, 0, {}, -1, 0, {"G"}, {}, 0, 0},
        {"a drag out of the grid", 1, 1, {{0, 0, '>', 0, 5}, {1, 1, '<', 0, 6}, {2, 1, '=', 1, 3}}, -1, 1,
         {"S MW 0", "G MW 4", "G"}, {{0, 0, '>', 0, 5}, {2, 1, '=', 0, 3}}, 1, 1},
        {"a drop on the empty last group", 1, 0, {{0, 0, '>', 0, 5}}, -1, 2, {"S MW 0", "G MW 6", "G"},
         {{0, 0, '>', 0, 5}, {3, 1, '=', 0, 9}}, 1, 1},
    };
    Triggers({"A", "B"});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 4; ++i) AddSignal(i, ("MW " + std::to_string(i * 2)).c_str());
        R().signal_count = 4;
        R().current_trigger = 1;
        for (const StoredCell& s : c.cells) Cell(s.signal, 1, s.row, s.op, uint16_t(s.position), s.value);
        // The same signal's cells of the other trigger stay.
        Cell(0, 0, 0, '>', 0, 99);
        R().triggers[1].page_values[0] = c.singles;
        R().triggers[1].page_values[1] = c.and_rows;
        if (c.removed >= 0) {
            Sig(c.removed).reference_count = 0;
            R().signal_count = 3;
        }
        TriggerPageModel model;
        model.LoadConditions();
        ConditionGridModel& grid = model.Grid();
        EXPECT_EQ(grid.Title(), "B");
        if (c.edit == 1) {
            ASSERT_TRUE(grid.Select(kHitGroup, 0, 0));
            ASSERT_TRUE(grid.DeleteSelected());
        } else if (c.edit == 2) {
            grid.SetAsk([](AddressRecord*, ConditionTexts* texts) {
                *texts = {"=", "9", "0"};
                return true;
            });
            ASSERT_EQ(grid.HitTest(grid.GetGroupEntryRect(grid.GroupCount() - 1, 0).left + 2,
                                   grid.GetGroupEntryRect(grid.GroupCount() - 1, 0).top + 2),
                      (GridHit{kHitGroup, grid.GroupCount() - 1, 0}));
            ASSERT_NE(grid.AddToGroup(grid.GroupCount() - 1, &Sig(3)), 0);
        }
        EXPECT_EQ(grid_texts(grid), c.grid);
        model.StoreConditions();
        std::vector<StoredCell> stored;
        for (int i = 0; i < 4; ++i) {
            if (Sig(i).reference_count <= 0) continue;
            for (int row = 0; row < kAddressRecordTriggerRows; ++row) {
                const TriggerCell& cell = Sig(i).cells[1][row];
                if (cell.op != kTriggerOpUnused) stored.push_back({i, row, cell.op, cell.kept, cell.compare_value});
            }
        }
        std::sort(stored.begin(), stored.end(), [](const StoredCell& a, const StoredCell& b) {
            return std::tie(a.row, a.position) < std::tie(b.row, b.position);
        });
        EXPECT_EQ(stored, c.stored);
        EXPECT_EQ(R().triggers[1].page_values[0], c.stored_singles);
        EXPECT_EQ(R().triggers[1].page_values[1], c.stored_and_rows);
        EXPECT_EQ(Sig(0).cells[0][0].compare_value, 99);
    }
}

TEST_F(TriggerPageModelTest, FloatSignalsStoreFloatBitsAndIntegersCutTowardZero) {
    Triggers({"A"});
    AddSignal(4, "MD 20", kAddrTypeFloat);
    TriggerPageModel model;
    const ConditionTexts real{">", "2.5", "0.5"}, word{"<", "-7.9", "1"};
    model.Grid().AddSingle(&Sig(4), &real);
    model.Grid().AddSingle(&Sig(0), &word);
    model.StoreConditions();
    float value;
    std::memcpy(&value, &Sig(4).cells[0][0].compare_value, sizeof value);
    EXPECT_FLOAT_EQ(value, 2.5f);
    EXPECT_EQ(Sig(0).cells[0][1].compare_value, -7);
    EXPECT_EQ(Sig(0).cells[0][1].op, '<');
}

}  // namespace
