// The cursor read-outs over the real runtime: the slot replays the file into
// the queue and the packet consumer decodes it, as in the running program.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <string>

#include "core/consumer/packet_consumer.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "signal_window/window/graphic.h"
#include "sigwin_fixtures.h"

using namespace korvex;
using namespace sigwin_test;
using korvex::sigwin::CDC;

namespace {

class Readout : public RuntimeWindowTest {
protected:
    // Byte rows over the file's one signal, members of the window's group.
    void ShowWithGroup(const FixtureFile& file) {
        MakeRows(1, kAddrTypeByte);
        Show(file);
        Set().window_index = 0;  // the set's group
        std::snprintf(records[0]->unit, sizeof records[0]->unit, "mV");
        SetGroup(0, {records[0]});
    }
};

TEST_F(Readout, LeftAndRightOfTheFileReadItsStartAndEndValues) {
    // Values t / 100: 50 at the start, 150 at the end.
    const FixtureFile file = write_timed_file(scratch_dir(), 5000, 10000, {}, {0, 0, 0, 10, 1, 2, 2024});
    ShowWithGroup(file);
    struct Case {
        const char* where;
        int x;
        int64_t scroll;
        double expected;
    };
    const Case cases[] = {
        {"left of the file", 20, 0, 50},
        {"inside", 120 + 30, 0, 50 + 30 * 200 / 100},  // 30 px at 0.005 px per unit: 6000 units
        {"right of the file", 900, 100000, 150},
        {"left again", 0, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        g->m_scroll_x = c.scroll;
        double value = -1;
        ASSERT_EQ(1, g->GetValueDifference(0, records[0], &value, c.x, -1));
        EXPECT_EQ(c.expected, value);
        std::string text;
        ASSERT_EQ(1, g->FormatCursorValue(0, records[0], &text, c.x, -1));
        EXPECT_EQ(std::to_string(int(c.expected)) + ".00 mV", text);
    }
    // The difference of the two ends.
    g->m_scroll_x = 0;
    double difference = 0;
    ASSERT_EQ(1, g->GetValueDifference(0, records[0], &difference, 1129, 20));
    EXPECT_EQ(150 - 50, difference);  // 1009 px are 201800 units: clamped to the end
}

// A recording stopped at its last value's time or a little later: its
// channel ends at the stop, which is the file's end. Right of the file,
// and in the column that holds the last value, the read-out shows that
// value, not an ended channel.
class StoppedRecording : public Readout, public ::testing::WithParamInterface<int64_t> {};

TEST_P(StoppedRecording, ReadOutAtTheEndShowsTheLastValue) {
    ShowWithGroup(write_timed_file(scratch_dir(), 5000, 10000, {}, {0, 0, 0, 10, 1, 2, 2024}, GetParam()));
    // At 0.005 px per unit the last value (at 15000) lies in the column of
    // 15000 to 15200, 2000 columns from the start.
    struct Column {
        int x;
        int64_t scroll;
    };
    for (const Column c : {Column{900, 100000}, Column{120 + 2000, 0}, Column{120, 2000}}) {
        g->m_scroll_x = c.scroll;
        double value = -1;
        ASSERT_EQ(1, g->GetValueDifference(0, records[0], &value, c.x, -1)) << "x " << c.x << " scrolled " << c.scroll;
        EXPECT_EQ(150, value) << "x " << c.x << " scrolled " << c.scroll;
    }
}

INSTANTIATE_TEST_SUITE_P(Readout, StoppedRecording, ::testing::Values(0, 1, 37));

TEST_F(Readout, CycleExactReadoutShowsTheLoadedScan) {
    TestDriver::status = 0x10;
    const FixtureFile file = write_cycle_exact_file(scratch_dir(), 2, 40);  // scan s holds the value s
    ShowWithGroup(file);
    ASSERT_EQ(sigwin::kCycleExact, g->GetCycleMode(0, true));
    // Each column a scan of the second block; each read-out loads another one.
    const int scans[] = {3, 17, 4, 39, 39, 1};
    for (int i = 0; i < 6; ++i) {
        g->m_record_columns[size_t(300 + i)] = 2;
        g->m_scan_columns[size_t(300 + i)] = scans[i] + 1;
    }
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        double value = -1;
        ASSERT_EQ(1, g->GetValueDifference(0, records[0], &value, 300 + i, -1));
        EXPECT_EQ(scans[i], value);
    }
    double difference = 0;
    ASSERT_EQ(1, g->GetValueDifference(0, records[0], &difference, 300, 303));
    EXPECT_EQ(39 - 3, difference);
    // A column without a scan reads nothing.
    double none = -1;
    EXPECT_EQ(0, g->GetValueDifference(0, records[0], &none, 310, -1));
}

// A read-out the frame's hold kept from drawing follows once the hold ends:
// the window's value pane shows the values at the cursor then.
TEST_F(Readout, ValuesKeptBackByTheFramesHoldFollowWhenItEnds) {
    ShowWithGroup(write_timed_file(scratch_dir(), 5000, 10000, {}, {0, 0, 0, 10, 1, 2, 2024}));
    g->Client()->resize(1200, 440);
    g->Front() = QImage(1200, 440, QImage::Format_RGB32);
    CDC front(&g->Front());
    g->RecalcLayout(0, front, QRect());
    g->m_next_column = 300;
    const QRect pane(g->m_value_pane.m_left, 0, g->m_value_pane.m_width, g->m_value_pane.m_height);
    g->Front().fill(Qt::white);
    const QImage before = g->Front().copy(pane);
    ASSERT_TRUE(core::g_draw_semaphore.wait(0));
    g->DrawCursorValues(front, 0, 300);
    g->DrawCursorValues(front, 0, 300);  // one request is enough
    EXPECT_EQ(before, g->Front().copy(pane));
    core::g_draw_semaphore.release(1);
    QCoreApplication::processEvents();
    EXPECT_NE(before, g->Front().copy(pane));
    EXPECT_EQ(0, g->m_values_deferred);

    // Still held when its turn comes: the pane stays and nothing asks again.
    g->Front().fill(Qt::white);
    ASSERT_TRUE(core::g_draw_semaphore.wait(0));
    g->DrawCursorValues(front, 0, 300);
    QCoreApplication::processEvents();
    core::g_draw_semaphore.release(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(before, g->Front().copy(pane));
    EXPECT_EQ(0, g->m_values_deferred);
}

}  // namespace
