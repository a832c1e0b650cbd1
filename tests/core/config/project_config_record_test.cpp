#include "core/config/project_config_record.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/shared_helpers.h"

using namespace korvex::core;

namespace {

// Counts what the record allocator hands out, so leaks and double frees of
// comments show up as an unbalanced count.
int g_live_blocks = 0;
void* counting_allocate(size_t n) {
    ++g_live_blocks;
    return std::malloc(n);
}
void counting_release(void* p) {
    --g_live_blocks;
    std::free(p);
}

class ProjectConfigRecordTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_live_blocks = 0;
        set_record_allocator({&counting_allocate, &counting_release});
    }
    void TearDown() override { set_record_allocator({nullptr, nullptr}); }

    // A used record in slot i, a member of address set `set`.
    static void add(ProjectConfigRecord& rec, int i, int set, const char* comment) {
        AddressRecord& r = rec.address_records[i];
        r.type = 0x104;
        std::snprintf(r.address, sizeof r.address, "EB %5d", i);
        address_record_set_new_defaults(r, 3, false);
        address_set_comment(r, comment);
        r.reference_count = 1;
        AddressSet& s = rec.address_sets[set];
        if (s.member_count < 0) s.member_count = 0;
        s.members.push_back(&r);
        ++s.member_count;
        ++rec.signal_count;
        if (rec.address_set_count <= set) rec.address_set_count = int16_t(set + 1);
    }

    static std::unique_ptr<ProjectConfigRecord> populated() {
        auto rec = std::make_unique<ProjectConfigRecord>();
        add(*rec, 0, 0, "pump on");
        add(*rec, 5, 0, "valve");
        add(*rec, 7, 1, nullptr);
        rec->trigger_count = 2;
        std::strcpy(rec->triggers[1].name, "Overpressure");
        rec->triggers[1].on_delay = 50;
        rec->triggers[1].off_delay = 70;
        rec->triggers[1].actions.sets_on = {1};
        rec->triggers[1].actions.triggers_disarm = {0, 1};
        rec->triggers[1].actions.email_text = "pressure high";
        rec->triggers[1].actions.speech_text = "alarm";
        rec->triggers[1].actions.post_trigger_time = 10;
        rec->online_sets[2].markers.push_back({100, 1, 0, 0, "note", 120, 2, 10, 10, 0});
        rec->online_sets[2].measurements.push_back({5, 1, 100, 200});
        rec->online_sets[3].window_index = 3;
        rec->online_sets[3].flags_word = 1;
        std::strcpy(rec->online_sets[3].name, "Motor");
        return rec;
    }
};

TEST_F(ProjectConfigRecordTest, NewRecordHoldsTheResetValues) {
    auto rec = std::make_unique<ProjectConfigRecord>();
    EXPECT_EQ(rec->signal_count, 0);
    EXPECT_EQ(rec->address_set_count, 0);
    EXPECT_EQ(rec->trigger_count, 0);
    EXPECT_EQ(rec->online_set_count, 1);
    EXPECT_EQ(rec->current_online_set, 0);
    EXPECT_EQ(rec->open_window_count, 0);
    EXPECT_EQ(rec->window_slot_key, -1);
    EXPECT_EQ(rec->selected_driver, nullptr);
    EXPECT_STREQ(rec->online_sets[0].name, "Default Onlineset");

    for (const AddressSet& s : rec->address_sets) {
        EXPECT_EQ(s.member_count, -1);
        EXPECT_TRUE(s.members.empty());
    }
    EXPECT_EQ(rec->address_sets[0].linked_online_set, 0);

    for (const TriggerConfig& t : rec->triggers) {
        EXPECT_EQ(t.enabled, 1);
        EXPECT_EQ(t.actions.action_flags, 1);
        EXPECT_EQ(t.actions.post_trigger_time, 300000);
        EXPECT_EQ(t.actions.pre_trigger_time, 300000);
        EXPECT_TRUE(t.actions.sets_on.empty() && t.actions.triggers_arm.empty());
    }

    for (int i = 0; i < kMaxOnlineSets; ++i) {
        const OnlineSet& s = rec->online_sets[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(s.flags_word, 2);
        EXPECT_EQ(s.member_count, 0);
        EXPECT_EQ(s.window_index, -1);
        EXPECT_EQ(s.bar_display, 1);
        EXPECT_EQ(s.grid, 0);
        EXPECT_EQ(s.sample_points, 0);
        EXPECT_FLOAT_EQ(s.time_scale, 0.005f);
        EXPECT_EQ(s.owner_key, -1);
        EXPECT_EQ(s.second_key, -1);
        EXPECT_EQ(s.placement_defaults[0], 120);
        EXPECT_EQ(s.placement_defaults[1], 100);
        EXPECT_EQ(s.window, nullptr);
        EXPECT_EQ(s.rows, nullptr);
        EXPECT_TRUE(s.markers.empty() && s.measurements.empty());
        if (i > 0) {
            EXPECT_STREQ(s.name, "");
        }
    }
    for (const AddressRecord& r : rec->address_records) {
        EXPECT_EQ(r.reference_count, 0);
        EXPECT_EQ(r.comment, nullptr);
    }
}

TEST_F(ProjectConfigRecordTest, ResetFreesHeapPartsAndKeepsTriggerNamesAndDelays) {
    auto rec = populated();
    EXPECT_EQ(g_live_blocks, 2);
    rec->reset(true);
    EXPECT_EQ(g_live_blocks, 0);

    EXPECT_EQ(rec->signal_count, 0);
    EXPECT_EQ(rec->address_records[5].reference_count, 0);
    EXPECT_EQ(rec->address_records[5].comment, nullptr);
    EXPECT_EQ(rec->address_sets[0].member_count, -1);
    EXPECT_TRUE(rec->address_sets[0].members.empty());

    const TriggerConfig& t = rec->triggers[1];
    EXPECT_STREQ(t.name, "Overpressure");
    EXPECT_EQ(t.on_delay, 50);
    EXPECT_EQ(t.off_delay, 70);
    EXPECT_TRUE(t.actions.sets_on.empty());
    EXPECT_TRUE(t.actions.triggers_disarm.empty());
    EXPECT_TRUE(t.actions.email_text.empty());
    EXPECT_TRUE(t.actions.speech_text.empty());
    EXPECT_EQ(t.actions.post_trigger_time, 300000);

    EXPECT_TRUE(rec->online_sets[2].markers.empty());
    EXPECT_TRUE(rec->online_sets[2].measurements.empty());
    EXPECT_EQ(rec->online_sets[3].window_index, -1);
    EXPECT_STREQ(rec->online_sets[3].name, "");
}

TEST_F(ProjectConfigRecordTest, PartialResetKeepsTheOnlineSetsButRenamesTheFirst) {
    auto rec = populated();
    std::strcpy(rec->online_sets[0].name, "Line 1");
    rec->online_set_count = 4;
    rec->open_window_count = 2;
    rec->reset(false);
    EXPECT_EQ(rec->online_set_count, 1);
    EXPECT_STREQ(rec->online_sets[0].name, "Default Onlineset");
    EXPECT_EQ(rec->online_sets[3].window_index, 3);
    EXPECT_EQ(rec->online_sets[3].flags_word, 1);
    EXPECT_STREQ(rec->online_sets[3].name, "Motor");
    EXPECT_EQ(rec->open_window_count, 2);
    // Markers of every set go even so.
    EXPECT_TRUE(rec->online_sets[2].markers.empty());
    EXPECT_EQ(g_live_blocks, 0);
}

TEST_F(ProjectConfigRecordTest, NewAddressDefaultsByType) {
    struct {
        uint16_t type;
        uint32_t raw_maximum;
        uint32_t colour;
    } cases[] = {
        {0x104, 255, 0x00C800},        // input byte
        {0x105, 255, 0x00C800},        // signed byte
        {0x308, 65535, 0xFF0000},      // flag word
        {0x310, 0xFFFFFFFF, 0xFF0000}, // flag double word
        {0x102, 1, 0x00C800},          // bit
        {0x420, 1, 0xFFFF00},          // float
        {0x802, 1, 0},                 // unknown family: black
    };
    auto rec = std::make_unique<ProjectConfigRecord>();
    AddressRecord& r = rec->address_records[3];
    for (auto c : cases) {
        SCOPED_TRACE(c.type);
        std::memset(&r, 0x5A, sizeof r);
        r.comment = nullptr;
        r.type = c.type;
        address_record_set_new_defaults(r, 7, false);
        EXPECT_EQ(r.raw_maximum, c.raw_maximum);
        EXPECT_EQ(r.raw_minimum, 0u);
        EXPECT_EQ(r.factor, 1.0);
        EXPECT_EQ(r.offset, 0.0f);
        EXPECT_EQ(r.value_mask, 0xFFFFFFFFu);
        EXPECT_EQ(r.value_format, 7);
        EXPECT_EQ(r.unit[0], '\0');
        EXPECT_EQ(r.reference_count + r.use_counter + r.active_counter + r.flags, 0);
        EXPECT_EQ(r.bit_display + r.bit_display_changed, 0);
        for (int t = 0; t < kMaxTriggers; ++t)
            for (int row = 0; row < kTriggerRows; ++row) ASSERT_EQ(r.cells[t][row].op, 'X');
        for (int s = 0; s < kMaxOnlineSets; ++s) {
            ASSERT_EQ(uint32_t(r.colours[s]), c.colour);
            ASSERT_EQ(r.positions[s] | r.values_a[s] | r.values_b[s] | r.row_top[s] | r.row_bottom[s], 0);
        }
        address_record_set_new_defaults(r, 7, true);
        EXPECT_EQ(r.colours[0], 0);
        EXPECT_EQ(r.colours[49], 0);
    }
}

TEST_F(ProjectConfigRecordTest, CopyIsDeepAndRebased) {
    auto live = populated();
    auto copy = std::make_unique<ProjectConfigRecord>(*live);
    EXPECT_EQ(g_live_blocks, 4);  // two comments each

    AddressRecord& lr = live->address_records[0];
    AddressRecord& cr = copy->address_records[0];
    ASSERT_NE(cr.comment, nullptr);
    EXPECT_NE(cr.comment, lr.comment);
    EXPECT_STREQ(cr.comment, "pump on");
    EXPECT_STREQ(copy->address_records[5].comment, "valve");
    EXPECT_EQ(copy->address_records[7].comment, nullptr);

    ASSERT_EQ(copy->address_sets[0].members.size(), 2u);
    EXPECT_EQ(copy->address_sets[0].members[0], &copy->address_records[0]);
    EXPECT_EQ(copy->address_sets[0].members[1], &copy->address_records[5]);
    EXPECT_EQ(copy->address_sets[1].members[0], &copy->address_records[7]);
    EXPECT_EQ(copy->index_of(copy->address_sets[0].members[1]), 5);
    EXPECT_EQ(copy->index_of(live->address_sets[0].members[1]), -1);

    // Editing the copy leaves the live record alone.
    address_set_comment(cr, "edited");
    copy->triggers[1].actions.sets_on.push_back(2);
    copy->online_sets[2].markers[0].text = "moved";
    EXPECT_STREQ(lr.comment, "pump on");
    EXPECT_EQ(live->triggers[1].actions.sets_on.size(), 1u);
    EXPECT_EQ(live->online_sets[2].markers[0].text, "note");

    copy.reset();
    EXPECT_EQ(g_live_blocks, 2);
    live.reset();
    EXPECT_EQ(g_live_blocks, 0);
}

TEST_F(ProjectConfigRecordTest, RuntimeTriggersAreNotCopied) {
    auto live = std::make_unique<ProjectConfigRecord>();
    auto* fake_tree = reinterpret_cast<ConditionNode*>(0x1000);
    live->runtime_triggers[4].root = fake_tree;
    live->runtime_triggers[4].armed = 1;
    live->runtime_triggers[4].settings.sets_on = {3};
    auto copy = std::make_unique<ProjectConfigRecord>(*live);
    EXPECT_EQ(copy->runtime_triggers[4].root, nullptr);
    EXPECT_EQ(copy->runtime_triggers[4].armed, 0);
    EXPECT_TRUE(copy->runtime_triggers[4].settings.sets_on.empty());
    EXPECT_EQ(live->runtime_triggers[4].root, fake_tree);
    live->runtime_triggers[4].root = nullptr;
}

TEST_F(ProjectConfigRecordTest, AssignmentReplacesHeapPartsWithoutLeaks) {
    auto a = populated();
    auto b = std::make_unique<ProjectConfigRecord>();
    add(*b, 9, 0, "only in b");
    EXPECT_EQ(g_live_blocks, 3);
    *b = *a;
    EXPECT_EQ(g_live_blocks, 4);
    EXPECT_EQ(b->address_records[9].comment, nullptr);
    EXPECT_STREQ(b->address_records[5].comment, "valve");
    EXPECT_EQ(b->address_sets[0].members[1], &b->address_records[5]);
    *b = *b;
    EXPECT_EQ(g_live_blocks, 4);
    EXPECT_STREQ(b->address_records[5].comment, "valve");
}

TEST_F(ProjectConfigRecordTest, AddressRecordAssignCopiesTheComment) {
    auto rec = populated();
    AddressRecord& dst = rec->address_records[20];
    address_set_comment(dst, "old");
    EXPECT_EQ(g_live_blocks, 3);
    address_record_assign(dst, rec->address_records[0]);
    EXPECT_EQ(g_live_blocks, 3);
    EXPECT_NE(dst.comment, rec->address_records[0].comment);
    EXPECT_STREQ(dst.comment, "pump on");
    EXPECT_STREQ(dst.address, rec->address_records[0].address);
    address_record_assign(dst, dst);
    EXPECT_STREQ(dst.comment, "pump on");
    address_set_comment(dst, dst.comment);  // from its own text
    EXPECT_STREQ(dst.comment, "pump on");
    address_set_comment(dst, "");
    EXPECT_EQ(dst.comment, nullptr);
    EXPECT_EQ(g_live_blocks, 2);
}

TEST_F(ProjectConfigRecordTest, LoopsOverUsedRecordsStopAfterSignalCount) {
    auto rec = std::make_unique<ProjectConfigRecord>();
    for (int i : {0, 5, 7, 9}) rec->address_records[i].reference_count = 1;
    rec->signal_count = 3;  // slot 9 is beyond the count
    std::vector<int> seen;
    rec->for_each_used([&](int i, AddressRecord&) { seen.push_back(i); });
    EXPECT_EQ(seen, (std::vector<int>{0, 5, 7}));
}

TEST(AddressRecordLayout, SharedWithTheDrivers) {
    static_assert(std::is_standard_layout_v<AddressRecord>);
    static_assert(sizeof(TriggerCell) == 16);
    EXPECT_EQ(offsetof(TriggerCell, compare_value), 4u);
    EXPECT_EQ(offsetof(TriggerCell, tolerance), 8u);
    EXPECT_EQ(offsetof(TriggerCell, kept), 12u);
    EXPECT_EQ(address_type_maximum(0x0F04), 255u);  // family bits ignored
    EXPECT_EQ(address_type_maximum(0x0009), 65535u);
}

}  // namespace
