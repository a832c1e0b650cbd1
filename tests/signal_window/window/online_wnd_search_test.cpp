// The signal window's searches as the search dialogs call them: results,
// where the cursor goes (or stays), and what cannot be searched.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <vector>

#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "core/triggers/trigger_engine.h"
#include "core/triggers/trigger_engine_consumer.h"
#include "signal_window/drawing/condition_tests.h"
#include "signal_window/drawing/search_walks.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "sigwin_fixtures.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

int64_t cycle_time(int record, int scan) { return int64_t((uint64_t(record + 1) << 32) + uint64_t(scan + 1)); }

class SearchWindow : public RuntimeWindowTest {
protected:
    void SetUp() override {
        triggers_ = &trigger_engine_;
        RuntimeWindowTest::SetUp();
        core::g_search_direction = kSearchForward;
    }
    void TearDown() override {
        window_.reset();
        if (channel_taken_) core::g_quellix_api.softdriver_free_ch_num(kFixtureChannel);
        core::g_search_direction = kSearchForward;
        RuntimeWindowTest::TearDown();
    }
    // `file` in a window of set 0 whose rows (bits 0 and 3 of the file's
    // byte) are its group 0, with the rows' conditions; 0.01 px per unit.
    COnlineWnd& Open(const FixtureFile& file, uint16_t type, const std::vector<uint8_t>& conditions) {
        MakeRows(int(conditions.size()), type);
        Show(file);
        Set().window_index = 0;
        Set().time_scale = 0.01f;
        SetGroup(0, records);
        for (size_t i = 0; i < conditions.size(); ++i) Set().rows[i].search_condition = conditions[i];
        window_.reset(create_signal_window(0));
        core::g_window_display_mode[0] = 1;
        window_->m_state.displayed_slot = slot;
        window_->m_signal_area = {kLeft, 0, kRight, 400};
        window_->resize(1200, 480);
        window_->Client()->resize(1200, 440);
        window_->Front() = QImage(1200, 440, QImage::Format_RGB32);
        window_->Front().fill(Qt::white);
        window_->CreateBackBuffers(0);
        window_->m_time_origin = file.start;
        return *window_;
    }
    COnlineWnd& OpenCycles(const FixtureFile& file, uint16_t type, const std::vector<uint8_t>& conditions) {
        TestDriver::status = 0x10;
        EXPECT_EQ(1, core::g_quellix_api.softdrv_use_ch_num(TestDriver::Slot(), kFixtureChannel));
        channel_taken_ = true;
        COnlineWnd& w = Open(file, type, conditions);
        EXPECT_EQ(kCycleExact, w.GetCycleMode(0, true));
        return w;
    }
    // The cursor column shows scan `scan` of `record`, the column left of it the scan before.
    void CursorOnScan(int record, int scan) {
        const int x = 400;
        window_->m_next_column = x;
        window_->m_record_columns[x] = record + 1;
        window_->m_scan_columns[x] = scan + 1;
        window_->m_record_columns[x - 1] = record + 1;
        window_->m_scan_columns[x - 1] = scan;
    }

    core::TriggerEngineConsumerLink trigger_engine_;
    std::unique_ptr<COnlineWnd> window_;
    bool channel_taken_ = false;
};

TEST_F(SearchWindow, GotoTimeStaysInsideTheFile) {
    const FixtureFile file = write_timed_bytes(scratch_dir(), 1000, 100, std::vector<uint8_t>(40, 0));
    COnlineWnd& w = Open(file, kAddrTypeByte, {0});
    struct Case {
        uint64_t to;
        int64_t expected;
    };
    for (const Case& c : {Case{500, 1000}, Case{2345, 2345}, Case{uint64_t(-5), 4900}, Case{99999, 4900}, Case{0, 1000}}) {
        EXPECT_EQ(1, w.GotoTime(c.to)) << c.to;
        EXPECT_EQ(c.expected, w.m_cursor_time) << c.to;
    }
    // Without a file nothing moves.
    w.m_state.displayed_slot = -1;
    EXPECT_EQ(1, w.GotoTime(2000));
    EXPECT_EQ(1000, w.m_cursor_time);
}

TEST_F(SearchWindow, PatternSearchResultsAndTheCursor) {
    // Bit 0 is 1 at records 5 to 7 (times 1500 to 1700).
    std::vector<uint8_t> bytes(40, 0);
    for (int k = 5; k <= 7; ++k) bytes[size_t(k)] = 1;
    COnlineWnd& w = Open(write_timed_bytes(scratch_dir(), 1000, 100, bytes), kAddrTypeBit, {0x11});
    struct Case {
        const char* what;
        int direction, kind, move, slot_argument;
        int64_t cursor;
        int expected;
        int64_t cursor_after;
    };
    const int own = slot;
    const Case cases[] = {
        {"forward, moving", kSearchForward, kTestLevel, 1, -1, 1000, 0, 1500},
        {"forward edge", kSearchForward, kTestEdge, 1, -1, 1000, 0, 1500},
        {"backward to the last sample of the run", kSearchBackward, kTestLevel, 1, -1, 3000, 0, 1700},
        {"without moving: the cursor time alone", kSearchForward, kTestLevel, 0, own, 1000, 0, 1500},
        {"not found, bit pattern", kSearchForward, kTestLevel, 1, -1, 1500, -2, 1500},
        {"not found, edge", kSearchForward, kTestEdge, 1, -1, 1500, -3, 1500},
        {"not found backward", kSearchBackward, kTestEdge, 1, -1, 1400, -3, 1400},
        {"no direction", 0, kTestLevel, 1, -1, 1000, -2, 1000},
        {"no direction, edge", 3, kTestEdge, 1, -1, 1000, -3, 1000},
        {"the project's slot searched", kSearchForward, kTestLevel, 1, core::kProjectSlot, 1000, -1, 1000},
        {"a free slot", kSearchForward, kTestLevel, 1, 7, 1000, -1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::g_search_direction = uint8_t(c.direction);
        w.m_cursor_time = c.cursor;
        const QImage before = w.Front();
        EXPECT_EQ(c.expected, w.SearchPattern(c.kind, c.move, c.slot_argument));
        EXPECT_EQ(c.cursor_after, w.m_cursor_time);
        if (!c.move) {
            EXPECT_EQ(before, w.Front());  // nothing drawn
        }
    }
    // The window's own slot being the project's: nothing to search.
    core::g_search_direction = kSearchForward;
    w.m_state.displayed_slot = core::kProjectSlot;
    EXPECT_EQ(-1, w.SearchPattern(kTestLevel, 1, own));
    w.m_state.displayed_slot = -1;
    EXPECT_EQ(-1, w.SearchPattern(kTestLevel, 1, -1));
}

TEST_F(SearchWindow, CycleExactPatternMovesToTheScan) {
    COnlineWnd& w = OpenCycles(write_cycle_bytes(scratch_dir(), {{0, 1, 1, 0, 0, 1, 0, 0}, {0, 0, 0, 1, 0, 0}}),
                               kAddrTypeBit, {0x10});
    CursorOnScan(0, 1);
    EXPECT_EQ(0, w.SearchPattern(kTestLevel, 1, -1));
    EXPECT_EQ(cycle_time(0, 5), w.m_cursor_time);
    // Not moved without the flag.
    CursorOnScan(0, 5);
    const int64_t before = w.m_cursor_time;
    EXPECT_EQ(0, w.SearchPattern(kTestLevel, 0, -1));
    EXPECT_EQ(before, w.m_cursor_time);
    // A cursor column without a scan: not found either way.
    w.m_record_columns[400] = 0;
    for (int direction : {kSearchForward, kSearchBackward}) {
        core::g_search_direction = uint8_t(direction);
        EXPECT_EQ(-2, w.SearchPattern(kTestLevel, 1, -1)) << direction;
        EXPECT_EQ(-3, w.SearchPattern(kTestEdge, 1, -1)) << direction;
    }
}

TEST_F(SearchWindow, TriggerSearchMovesToTheEventOrKeepsTheCursor) {
    const std::vector<std::pair<int64_t, int32_t>> events = {{1500, 3}, {2500, 1}, {3500, 3}};
    COnlineWnd& w = Open(write_timed_bytes(scratch_dir(), 1000, 100, std::vector<uint8_t>(40, 0), events),
                         kAddrTypeByte, {0});
    struct Case {
        const char* what;
        int direction, trigger, slot_argument;
        int64_t cursor;
        int expected;
        int64_t cursor_after;
    };
    const int own = slot;
    const Case cases[] = {
        {"any trigger stops at the first event", kSearchForward, -1, -1, 1000, 0, 1500},
        {"a trigger that never fired", kSearchForward, 9, -1, 1000, -2, 1000},
        {"backward from the first event", kSearchBackward, -1, -1, 1500, -2, 1500},
        {"backward to the trigger's event", kSearchBackward, 3, -1, 3000, 0, 1500},
        {"a file's slot: found, nothing moved", kSearchForward, 1, own, 1000, 0, 1000},
        {"no direction", 0, -1, -1, 1000, -2, 1000},
        {"the project's slot", kSearchForward, -1, core::kProjectSlot, 1000, -2, 1000},
        {"a free slot", kSearchForward, -1, 7, 1000, -2, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::g_search_direction = uint8_t(c.direction);
        w.m_cursor_time = c.cursor;
        EXPECT_EQ(c.expected, w.SearchTrigger(c.trigger, c.slot_argument));
        EXPECT_EQ(c.cursor_after, w.m_cursor_time);
    }
    // A walk over the file replays its events; none stays fired after it.
    core::g_search_direction = kSearchForward;
    w.m_cursor_time = 1000;
    EXPECT_EQ(-2, w.SearchAnalogValue(records[0], 0, "<>", -1));
    EXPECT_TRUE(core::trigger_take_fired().empty());
}

// Bytes of a small recording whose bits 0 and 3 and whose value change
// often and unevenly.
std::vector<uint8_t> search_test_bytes(size_t n) {
    std::vector<uint8_t> v(n);
    uint32_t x = 12345;
    for (uint8_t& b : v) {
        x = x * 1103515245u + 12345u;
        b = uint8_t((x >> 16) % 12);
    }
    return v;
}

// What a record holds after a replay: its decoded value and its range.
// (Its scaling is the group's at the walk's last replayed record, which a
// backward walk reads one step past its last test.)
struct HeldValues {
    uint32_t raw, minimum, maximum;
    bool operator==(const HeldValues&) const = default;
};
std::vector<HeldValues> held_values(const std::vector<AddressRecord*>& records) {
    std::vector<HeldValues> v;
    core::acq_replay_catch_up();  // as any reader of current values
    for (const AddressRecord* r : records) v.push_back({r->current_raw, r->running_minimum, r->running_maximum});
    return v;
}

// A search step decodes and scales only what its test reads: every search
// finds what a walk whose steps decode and scale the whole group finds, at
// every cursor, in both directions, for each pattern, edge and comparison,
// and leaves every record as that walk leaves it.
TEST_F(SearchWindow, SearchesHitWhereWholeGroupStepsHit) {
    const std::vector<uint8_t> bytes = search_test_bytes(60);
    const FixtureFile file = write_timed_bytes(scratch_dir(), 1000, 100, bytes);
    // The walk's result and hit time when every step scales the whole group.
    const auto whole_group_pattern = [&](int kind, int direction, int64_t cursor) -> std::pair<int, int64_t> {
        SearchStart s;
        s.slot = slot, s.direction = direction, s.file_start = file.start, s.file_end = file.end, s.cursor_time = cursor;
        int32_t last = 0;
        SearchHit hit;
        const int r = walk_pattern_times(
            s,
            [&] {
                core::channel_group_update_values(0);
                const PatternRows rows{Set().rows, Set().row_count, core::acq_channel_group(0)};
                return test_pattern_condition(rows, kind, direction, &last) == -1;
            },
            &hit);
        return {r, hit.time};
    };
    const auto whole_group_analog = [&](AddressRecord* a, double value, const char* op, int direction,
                                        int64_t cursor) -> std::pair<int, int64_t> {
        SearchStart s;
        s.slot = slot, s.direction = direction, s.file_start = file.start, s.file_end = file.end, s.cursor_time = cursor;
        SearchHit hit;
        const int r = walk_analog_times(
            s,
            [&] {
                core::channel_group_update_values(0);
                return CompareAnalogValues(a->scaled_value, value, op, float(a->factor)) == 1;
            },
            &hit);
        return {r, hit.time};
    };
    // The time of a record whose two rows both differ from `held`: shown
    // before a search, it stays wherever a search left a record undecoded.
    const auto other_values_time = [&](const std::vector<HeldValues>& held) -> int64_t {
        for (size_t i = 0; i < bytes.size(); ++i) {
            const bool bits = records[0]->type & kAddrTypeBit;
            const uint32_t row0 = bits ? bytes[i] & 1u : bytes[i], row1 = bits ? (bytes[i] >> 3) & 1u : bytes[i];
            if (held[0].raw != row0 && held[1].raw != row1) return file.start + 100 * int64_t(i);
        }
        ADD_FAILURE() << "no record differs in both rows";
        return file.start;
    };
    const auto show = [&](int64_t t) {
        EXPECT_EQ(1, core::signal_slot_seek_time_active(slot, t));
        EXPECT_EQ(1, core::signal_slot_seek_time(slot, t, nullptr));
    };
    const int64_t cursors[] = {file.start, file.start + 1300, file.start + 2950, file.end - 400, file.end};
    int hits = 0;

    // Rows: bit 0 and bit 3 of the byte, and a bit that never changes.
    struct PatternCase {
        const char* what;
        int kind;
        std::vector<uint8_t> conditions;
    };
    const PatternCase patterns[] = {
        {"bit 0 high", kTestLevel, {0x18, 0x88, 0x88}},
        {"bit 0 high, bit 3 low", kTestLevel, {0x18, 0x28, 0x88}},
        {"bit 3 high, the still bit low", kTestLevel, {0x88, 0x18, 0x28}},
        {"bit 0 rising", kTestEdge, {0x81, 0x88, 0x88}},
        {"bit 0 rising, bit 3 falling", kTestEdge, {0x81, 0x82, 0x88}},
        {"any edge of bit 3", kTestEdge, {0x88, 0x84, 0x88}},
    };
    COnlineWnd& w = Open(file, kAddrTypeBit, {0x88, 0x88, 0x88});
    for (const PatternCase& c : patterns) {
        for (size_t i = 0; i < c.conditions.size(); ++i) Set().rows[i].search_condition = c.conditions[i];
        for (int direction : {kSearchForward, kSearchBackward})
            for (int64_t cursor : cursors) {
                SCOPED_TRACE(testing::Message() << c.what << ", direction " << direction << ", cursor " << cursor);
                core::g_search_direction = uint8_t(direction);
                whole_group_pattern(c.kind, direction, cursor);
                const int64_t other = other_values_time(held_values(records));
                show(other);
                const auto [result, time] = whole_group_pattern(c.kind, direction, cursor);
                const std::vector<HeldValues> after_whole_steps = held_values(records);
                show(other);
                const int not_found = c.kind == kTestLevel ? -2 : -3;
                w.m_cursor_time = cursor;
                EXPECT_EQ(result == kWalkNotFound ? not_found : result, w.SearchPattern(c.kind, 0, slot));
                EXPECT_EQ(result == kWalkFound ? time : cursor, w.m_cursor_time);
                EXPECT_TRUE(after_whole_steps == held_values(records));
                hits += result == kWalkFound;
            }
    }

    // The byte itself, as values 0 to 11.
    struct AnalogCase {
        const char* op;
        double value;
    };
    const AnalogCase comparisons[] = {{"=", 7}, {">", 9}, {"<", 2}, {"<>", 4}, {"=", 11}};
    COnlineWnd& v = Open(file, kAddrTypeByte, {0, 0, 0});
    // In a file's slot the window reads the signal through group 49.
    SetGroup(49, records);
    for (const AnalogCase& c : comparisons)
        for (int direction : {kSearchForward, kSearchBackward})
            for (int64_t cursor : cursors) {
                SCOPED_TRACE(testing::Message() << c.op << " " << c.value << ", direction " << direction << ", cursor "
                                                << cursor);
                core::g_search_direction = uint8_t(direction);
                whole_group_analog(records[0], c.value, c.op, direction, cursor);
                const int64_t other = other_values_time(held_values(records));
                show(other);
                const auto [result, time] = whole_group_analog(records[0], c.value, c.op, direction, cursor);
                const std::vector<HeldValues> after_whole_steps = held_values(records);
                show(other);
                v.m_cursor_time = cursor;
                // Without moving, so that no drawing replays anything after the walk.
                EXPECT_EQ(result, v.SearchAnalogValue(records[0], c.value, c.op, slot));
                EXPECT_TRUE(after_whole_steps == held_values(records));
                v.m_cursor_time = cursor;
                EXPECT_EQ(result, v.SearchAnalogValue(records[0], c.value, c.op, -1));
                EXPECT_EQ(result == kWalkFound ? time : cursor, v.m_cursor_time);
                hits += result == kWalkFound;
            }
    // The table means something only when its searches both hit and miss.
    const int searches = int(std::size(patterns) + std::size(comparisons)) * 2 * int(std::size(cursors));
    EXPECT_GT(hits, searches / 4);
    EXPECT_LT(hits, searches);
}

TEST_F(SearchWindow, AnalogSearchFromTheCursorAndInAnotherSlot) {
    COnlineWnd& w = Open(write_timed_bytes(scratch_dir(), 1000, 100, {5, 5, 2, 5, 5, 2, 5, 5, 5}), kAddrTypeByte, {0});
    AddressRecord* a = records[0];
    struct Case {
        const char* what;
        int direction;
        const char* op;
        int slot_argument;
        int64_t cursor;
        int expected;
        int64_t cursor_after;
    };
    const int own = slot;
    const Case cases[] = {
        {"forward: after a failure", kSearchForward, "=", -1, 1000, 0, 1300},
        {"backward: the run before the cursor's", kSearchBackward, "=", -1, 1700, 0, 1400},
        {"an unknown operator", kSearchForward, "=>", -1, 1000, -2, 1000},
        {"no direction", 0, "=", -1, 1000, -2, 1000},
        {"the project's slot", kSearchForward, "=", core::kProjectSlot, 1000, -1, 1000},
        {"a free slot", kSearchForward, "=", 7, 1000, -1, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::g_search_direction = uint8_t(c.direction);
        w.m_cursor_time = c.cursor;
        EXPECT_EQ(c.expected, w.SearchAnalogValue(a, 5, c.op, c.slot_argument));
        EXPECT_EQ(c.cursor_after, w.m_cursor_time);
    }
    // In a file's slot the signal is read through group 49 and nothing moves.
    core::g_search_direction = kSearchForward;
    SetGroup(49, {a});
    SetGroup(0, {});
    w.m_cursor_time = 1000;
    EXPECT_EQ(0, w.SearchAnalogValue(a, 5, "=", own));
    EXPECT_EQ(1000, w.m_cursor_time);
    // Read through the window's own group it is no signal the window shows.
    EXPECT_EQ(-1, w.SearchAnalogValue(a, 5, "=", -1));
    EXPECT_EQ(-1, w.SearchAnalogValue(nullptr, 5, "=", -1));
}

TEST_F(SearchWindow, RegistryRoutesTheDialogsCalls) {
    COnlineWnd& w = Open(write_timed_bytes(scratch_dir(), 1000, 100, {0, 0, 1, 1, 0}), kAddrTypeBit, {0x10});
    core::SignalWindowServices& services = signal_window_registry();
    int count = 0;
    EXPECT_EQ(Set().rows, services.SearchRows(0, &count));
    EXPECT_EQ(1, count);
    services.SetSearchPosition(0, 1000);
    EXPECT_EQ(0, services.SearchPattern(0, kTestLevel, 1, -1));
    EXPECT_EQ(1200, w.m_cursor_time);
    services.GotoTime(0, 1100);
    EXPECT_EQ(1100, w.m_cursor_time);
    EXPECT_EQ(-2, services.SearchTrigger(0, -1, -1));  // a file without trigger events
    EXPECT_EQ(0, services.SearchAnalogValue(0, records[0], 1, "=", -1));
    EXPECT_EQ(1200, w.m_cursor_time);
    // No window: the stand-in's answers.
    EXPECT_EQ(-3, services.SearchPattern(5, kTestEdge, 1, -1));
    EXPECT_EQ(nullptr, services.SearchRows(5, &count));
    EXPECT_EQ(0, count);
}

// What the analysis tools ask of a window comes from the window itself:
// its rows and their channel group, its markers, cursor, signal area and
// time mapping, and its commands; without a window nothing.
TEST_F(SearchWindow, RegistryAnswersFromTheWindow) {
    COnlineWnd& w = Open(write_timed_bytes(scratch_dir(), 1000, 100, {0, 0, 1, 1, 0}), kAddrTypeBit, {0x10, 0x10});
    core::SignalWindowServices& services = signal_window_registry();
    const std::vector<core::WindowSignalRow> rows = services.Rows(0);
    ASSERT_EQ(rows.size(), 2u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].record, Set().rows[i].record);
        EXPECT_EQ(rows[i].address, Set().rows[i].address);
        EXPECT_EQ(rows[i].type, Set().rows[i].type);
    }
    EXPECT_EQ(services.ChannelGroup(0), 0);
    services.SetRowSymbol(0, 1, "Ventil");
    EXPECT_STREQ(Set().rows[1].symbol, "Ventil");

    core::SignalMarker marker{};
    marker.note_time = 1200;
    marker.point_time = 1150;
    marker.text = "Pumpe\r\nan";
    Set().markers.push_back(marker);
    EXPECT_EQ(services.Markers(0), (std::vector<std::pair<std::string, int64_t>>{{"Pumpe\r\nan", 1200}}));
    w.m_cursor_time = 1300;
    EXPECT_EQ(services.CursorTime(0), 1300);
    EXPECT_EQ(services.TimeToX(0, 1200), w.TimeToX(1200, 0));
    int64_t t = 1200;
    EXPECT_EQ(services.FormatTimeText(0, 1200),
              w.FormatTime(0, 0, &t, w.IsAbsoluteTime() != 0, true, true, korvex::core::NumberFor::person));
    EXPECT_FALSE(services.FormatTimeText(0, 1200).empty());
    int left = 0, right = 0;
    ASSERT_TRUE(services.SignalAreaEdges(0, &left, &right));
    EXPECT_EQ(left, kLeft);
    EXPECT_EQ(right, kRight);
    const uint8_t grid = Set().grid;
    services.SendCommand(0, core::kCmdGrid);
    EXPECT_NE(Set().grid, grid);

    // No window: no rows, group, markers, edges or text.
    EXPECT_TRUE(services.Rows(5).empty());
    EXPECT_EQ(services.ChannelGroup(5), -1);
    EXPECT_TRUE(services.Markers(5).empty());
    EXPECT_FALSE(services.SignalAreaEdges(5, &left, &right));
    EXPECT_EQ(services.FormatTimeText(5, 1200), "");
}

}  // namespace
