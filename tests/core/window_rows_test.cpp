// The rows of a signal window built from its online set, and the walk over
// the open windows.
#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "consumer_test_support.h"
#include "core/consumer/channel_table.h"
#include "core/config/language_library.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/signal_row.h"
#include "core/window_rows.h"
#include "korvex/abi.h"

namespace {

using namespace korvex::core;

int g_status = 255;
int test_cycle_status() { return g_status; }

SoftDriverSlot* test_driver() {
    static SoftDriverSlot slot = [] {
        SoftDriverSlot s{};
        s.get_cycle_status = test_cycle_status;
        return s;
    }();
    return &slot;
}

const StatusRowTexts kTexts = {"Trigger", "Ring voll", "Transfer", "T1 scharf", "T2 scharf"};

class WindowRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_project_config) g_project_config = new CProjectConfig;
        live().reset(true);
        // A reset keeps the records' positions; a test before may have left some.
        for (AddressRecord& r : live().address_records) std::memset(r.positions, 0, sizeof r.positions);
        g_status = 255;
        g_signal_bin_default = 15;
    }
    void TearDown() override {
        for (OnlineSet& s : live().online_sets) {
            signal_rows_free(&s.rows);
            s.row_count = 0;
        }
        live().reset(true);
    }
    ProjectConfigRecord& live() { return *g_project_config->live(); }
    // Signal `record` at `position` of per-set index `p`, rows y from 10*position.
    AddressRecord& Signal(int record, int p, int position, const char* address) {
        AddressRecord& r = live().address_records[size_t(record)];
        r.reference_count = 1;
        r.driver = test_driver();
        r.type = kAddrTypeWord;
        std::strcpy(r.address, address);
        std::snprintf(r.symbol, sizeof r.symbol, "sym %s", address);
        r.positions[p] = int16_t(position);
        r.colours[p] = 0x0000FF00 + position;
        r.values_a[p] = int16_t(10 * position + 5);
        r.values_b[p] = int16_t(10 * position);
        return r;
    }
    std::vector<std::string> Addresses(int set) {
        std::vector<std::string> out;
        const OnlineSet& s = live().online_sets[size_t(set)];
        for (int i = 0; i < s.row_count; ++i) out.emplace_back(s.rows[i].address);
        return out;
    }
};

TEST_F(WindowRowsTest, RowsFollowThePositionsOfTheSetIndexLessTheSkippedSets) {
    // Set 3 with one skipped set reads the per-set arrays at index 2.
    Signal(7, 2, 2, "MW 2");
    Signal(4, 2, 1, "MW 1");
    Signal(9, 2, 3, "MW 3");
    Signal(5, 3, 1, "elsewhere");  // a position in the next index only
    live().address_records[9].reference_count = 0;  // a freed record keeps its old position
    Signal(11, 2, 3, "MW 3b");
    live().online_sets[3].window_index = -1;
    ASSERT_EQ(build_window_signal_rows(3, 1, 1, kTexts), 0);  // no window: no rows
    EXPECT_EQ(live().online_sets[3].member_count, 3);

    live().online_sets[3].window_index = 3;
    ASSERT_EQ(build_window_signal_rows(3, 1, 1, kTexts), 3);
    const OnlineSet& s = live().online_sets[3];
    EXPECT_EQ(Addresses(3), (std::vector<std::string>{"MW 1", "MW 2", "MW 3b"}));
    EXPECT_EQ(s.skip_count, 1);
    const SignalRow& row = s.rows[1];
    EXPECT_EQ(row.record, &live().address_records[7]);
    EXPECT_STREQ(row.symbol, "sym MW 2");
    EXPECT_EQ(row.colour, 0x0000FF02);
    EXPECT_EQ(row.low_y, 25);
    EXPECT_EQ(row.high_y, 20);
    EXPECT_EQ(row.search_condition, 0x88);
    EXPECT_EQ(row.type, kAddrTypeWord);
}

TEST_F(WindowRowsTest, PositionsOutsideTheRowsOrTakenTwiceFillTheFreeRows) {
    Signal(1, 0, 1, "a");
    Signal(2, 0, 1, "b");   // position taken
    Signal(3, 0, 9, "c");   // beyond the row count
    live().online_sets[0].window_index = 0;
    ASSERT_EQ(build_window_signal_rows(0, 0, 0, kTexts), 3);
    EXPECT_EQ(Addresses(0), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(WindowRowsTest, ADriverReportingPlcStatusGivesTheFiveStatusRowsWhenAllowed) {
    AddressRecord& first = Signal(2, 0, 1, "MW 1");
    Signal(3, 0, 2, "MW 2");
    live().online_sets[0].window_index = 0;
    for (int status : {255, 240, 224}) {
        g_status = status;
        EXPECT_EQ(build_window_signal_rows(0, 0, 1, kTexts), 2) << status;
    }
    g_status = 1;
    ASSERT_EQ(build_window_signal_rows(0, 0, 0, kTexts), 2);  // a stored file: its signals
    g_signal_bin_default = 15;
    ASSERT_EQ(build_window_signal_rows(0, 0, 1, kTexts), 5);
    const OnlineSet& s = live().online_sets[0];
    const int expected[5][2] = {{15, 30}, {35, 50}, {55, 70}, {75, 90}, {95, 110}};
    for (int l = 0; l < 5; ++l) {
        SCOPED_TRACE(l);
        EXPECT_EQ(s.rows[l].high_y, expected[l][0]);
        EXPECT_EQ(s.rows[l].low_y, expected[l][1]);
        EXPECT_STREQ(s.rows[l].address, kTexts[size_t(l)].c_str());
        EXPECT_STREQ(s.rows[l].symbol, kTexts[size_t(l)].c_str());
        EXPECT_EQ(s.rows[l].type, kRowTypeStatus);
        EXPECT_EQ(s.rows[l].record, &first);
        EXPECT_EQ(s.rows[l].colour, 0);
    }
    g_signal_bin_default = 20;
    ASSERT_EQ(build_window_signal_rows(0, 0, 1, kTexts), 5);
    EXPECT_EQ(s.rows[1].high_y, 40);
    EXPECT_EQ(s.rows[1].low_y, 60);
}

[[noreturn]] void throwing_rows_exit(const char* message) { throw std::runtime_error(message); }

TEST_F(WindowRowsTest, RowsGoToTheChannelGroupOfTheWindowAndARefusedGroupEndsTheProgram) {
    ASSERT_TRUE(bind_consumer_runtime());
    Signal(2, 4, 2, "MW 2");
    Signal(6, 4, 1, "MW 1");
    live().online_sets[4].window_index = 4;
    ASSERT_EQ(build_window_signal_rows(4, 0, 0, kTexts), 2);
    const ChannelGroup* group = acq_channel_group(4);
    ASSERT_EQ(group->count, 2);
    EXPECT_EQ(group->records[0], &live().address_records[6]);
    EXPECT_EQ(group->records[1], &live().address_records[2]);
    set_channel_group(4, 0, nullptr);

    live().online_sets[4].window_index = kChannelGroupCount;
    set_fatal_exit(throwing_rows_exit);
    try {
        build_window_signal_rows(4, 0, 0, kTexts);
        ADD_FAILURE() << "the program went on";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Fehler: MainFrm res < 0\n");
    }
    set_fatal_exit(nullptr);
}

class FakeWindows final : public HeadlessSignalWindows {
public:
    SignalWindowState* Window(int window) override {
        return window >= 0 && window < kWindowCount && open[size_t(window)] ? &states[size_t(window)] : nullptr;
    }
    std::array<bool, kWindowCount> open{};
    std::array<SignalWindowState, kWindowCount> states{};
};

TEST_F(WindowRowsTest, NextWindowFindsTheSlotAtOrAfterTheIndexAndWritesItsIndexBack) {
    FakeWindows windows;
    for (int i : {0, 5, 49}) {
        windows.open[size_t(i)] = true;
        windows.states[size_t(i)].window_index = int16_t(i);
    }
    set_signal_window_services(&windows);
    const struct {
        int index;
        bool exact;
        int found;  // -1 none
        int index_after;
    } cases[] = {{0, false, 0, 0}, {1, false, 5, 5}, {5, true, 5, 5}, {2, true, -1, 2},
                 {6, false, 49, 49}, {50, false, -1, 50}, {-1, false, -1, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        int index = c.index;
        SignalWindowState* w = next_signal_window(&index, c.exact);
        EXPECT_EQ(w, c.found < 0 ? nullptr : &windows.states[size_t(c.found)]);
        EXPECT_EQ(index, c.index_after);
        if (c.found >= 0) {
            EXPECT_EQ(live().online_sets[size_t(c.found)].window_index, c.found);
        }
    }
    set_signal_window_services(nullptr);
}

}  // namespace
