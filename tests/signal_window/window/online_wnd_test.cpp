// The signal window object: live display over the real consumer and over
// the recording road, display modes, the cursor over fixture files, scroll
// ranges and closing.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QCoreApplication>
#include <QFocusEvent>
#include <array>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "core/acquisition/acquisition.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "signal_window/drawing/sample_drawing.h"
#include "sigwin_fixtures.h"
#include "ui/frame_link.h"
#include "ui_test_support.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

// A window of online set 0 with its canvases, graphic display.
std::unique_ptr<COnlineWnd> open_window(int slot) { return open_signal_window(slot); }

// One byte signal on a 100 px row (y = 110 - value), range 0..100.
void byte_row(core::OnlineSet& s, AddressRecord* r) {
    r->option_word = kAddrOptionFixedRange;
    r->raw_minimum = 0;
    r->raw_maximum = 100;
    r->bit_display = 0;
    SignalRow& row = s.rows[0];
    row.high_y = 10;
    row.low_y = 110;
    row.height = 100;
    row.colour = 0x0000C0;
    row.type = kAddrTypeByte;
}

// ---- live display over the packet consumer -----------------------------------------------

class LiveWindow : public RuntimeWindowTest {
protected:
    void SetUp() override {
        RuntimeWindowTest::SetUp();
        core::g_recording_state = 1;
        MakeRows(1, kAddrTypeByte);
        byte_row(Set(), records[0]);
        Set().window_index = 0;
        SetGroup(0, {records[0]});
        // The channel's scan: the byte at offset 0 of 3 bytes.
        std::vector<uint8_t> table = {3, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0};
        const ScanStrucEntry e{records[0], 0, 0};
        const auto* b = reinterpret_cast<const uint8_t*>(&e);
        table.insert(table.end(), b, b + sizeof e);
        core::g_quellix_api.send_ip_packet(IP_SCAN_STRUC, kFixtureChannel, unsigned(table.size()), table.data());
        core::g_quellix_api.sb_wait_until_empty();
    }
    // A scan of the channel with `value`, decoded before the call returns.
    void Scan(uint8_t value, int64_t time) {
        SbNode* node = core::g_quellix_api.sb_make_new_intern(nullptr, SB_PACKET_HEADER_SIZE + 3);
        ASSERT_NE(node, nullptr);
        auto* p = static_cast<uint8_t*>(node->packet);
        p[0] = kFixtureChannel;
        core::sf_put_i64(p + 1, time);
        p[9] = value;
        p[10] = p[11] = 0;
        core::g_quellix_api.sb_append(node);
        core::g_quellix_api.sb_unused(node, SB_HOLD_PRODUCER);
        core::g_quellix_api.sb_wait_until_empty();
    }
};

// The value scanned before column x of the first sweep was drawn.
int value_of_step(int k) { return k % 100; }

TEST_F(LiveWindow, TicksDrawTracesWithTheBlankColumnAheadAndWrap) {
    auto w = open_window(core::kProjectSlot);
    Set().time_scale = 0.005f;  // 25 ms: one column and a quarter
    w->StartLiveDisplay();
    EXPECT_EQ(kLeft, w->m_next_column);
    int64_t now = 5000;
    Scan(0, now * 10);
    w->DrawNewSamples(0, now);  // takes its time base
    EXPECT_EQ(kLeft, w->m_next_column);
    const int columns = 400;
    for (int k = 1; k <= columns; ++k) {
        Scan(uint8_t(value_of_step(k)), (now + 25 * k) * 10);
        w->DrawNewSamples(0, now + 25 * k);
    }
    EXPECT_EQ(kLeft + columns, w->m_next_column);
    const QImage& front = w->Front();
    // Column x shows step x - left + 1; the first column reached the
    // screen with the second.
    for (int x = kLeft; x < kLeft + columns - 1; x += 7) {
        if (value_of_step(x - kLeft + 2) < value_of_step(x - kLeft + 1)) continue;  // the fall back to 0
        const int y = 110 - value_of_step(x - kLeft + 1);
        EXPECT_NE(kWhite, at(front, x, y)) << x;
        EXPECT_EQ(kWhite, at(front, x, y - 5 < 10 ? y + 5 : y - 5)) << x;
    }
    for (int x = kLeft + columns; x < kLeft + columns + 6; ++x)
        for (int y = 10; y <= 110; y += 10) EXPECT_EQ(kWhite, at(front, x, y)) << x << "," << y;

    // On to the right edge at the top line, then the bottom line from the left.
    now += 25 * columns;
    int k = 0;
    while (w->m_next_column != kRight - 1) {
        Scan(100, (now + 25 * ++k) * 10);
        w->DrawNewSamples(0, now + 25 * k);
    }
    Scan(100, (now + 25 * ++k) * 10);
    w->DrawNewSamples(0, now + 25 * k);
    EXPECT_EQ(kLeft, w->m_next_column);
    for (int i = 0; i < 3; ++i) {
        Scan(0, (now + 25 * ++k) * 10);
        w->DrawNewSamples(0, now + 25 * k);
    }
    EXPECT_EQ(kLeft + 3, w->m_next_column);
    EXPECT_NE(kWhite, at(front, kLeft, 110));
    for (int y = 12; y < 108; y += 4) EXPECT_EQ(kWhite, at(front, kLeft, y)) << y;  // no line from the right edge
    EXPECT_NE(kWhite, at(front, kRight - 2, 10));    // the old sweep's end stays
    EXPECT_EQ(kWhite, at(front, kLeft + 8, 110 - value_of_step(9)));  // cleared ahead of the pen
    save_picture(front, "signal_window_live_wrap");
}

TEST_F(LiveWindow, NoTickDrawsDuringAModeSwitchOrWithoutSignals) {
    auto w = open_window(core::kProjectSlot);
    Set().time_scale = 0.005f;
    w->StartLiveDisplay();
    w->DrawNewSamples(0, 1000);
    const QImage before = w->Front();
    w->m_mode_switching = 1;
    Scan(50, 20000);
    w->DrawNewSamples(0, 2000);
    EXPECT_EQ(before, w->Front());
    EXPECT_EQ(kLeft, w->m_next_column);
    w->m_mode_switching = 0;
    SetGroup(0, {});  // a set without signals
    w->DrawNewSamples(0, 3000);
    EXPECT_EQ(before, w->Front());
    EXPECT_EQ(kLeft, w->m_next_column);
    // Without the live start nothing is drawn either.
    SetGroup(0, {records[0]});
    w->m_state.ready_for_live = 0;
    w->DrawNewSamples(0, 4000);
    EXPECT_EQ(kLeft, w->m_next_column);
    w->m_state.ready_for_live = 1;
    w->DrawNewSamples(0, 5000);
    EXPECT_NE(kLeft, w->m_next_column);
}

TEST_F(LiveWindow, NewEventsAreKeptAndMarkTheNextDrawnColumn) {
    auto w = open_window(core::kProjectSlot);
    Set().time_scale = 0.005f;
    w->StartLiveDisplay();
    w->DrawNewSamples(0, 1000);
    {
        const std::vector<core::FiredTrigger> fired = {{3, 12345}, {4, 12346}};
        signal_window_registry().SetNewEvents(0, fired);
    }
    ASSERT_EQ(2u, w->m_events.size());  // the window's own copy
    EXPECT_EQ(4, w->m_events[1].trigger);
    const int x = w->m_next_column;
    Scan(40, 10300);
    signal_window_registry().DrawNewSamples(0, 1030);
    EXPECT_EQ(x + 1, w->m_next_column);
    EXPECT_EQ(1, w->m_trigger_columns[size_t(x)]);
    EXPECT_EQ(0, w->m_new_events_flag);
    int black = 0;
    for (int y = 150; y < 400; ++y) black += at(w->m_trace_canvas, x, y) == 0xFF000000u;
    EXPECT_GT(black, 100);
}

// ---- stored files ------------------------------------------------------------------------

// Over the runtime: the cursor's read-outs replay the file.
class StoredWindow : public RuntimeWindowTest {
protected:
    std::unique_ptr<COnlineWnd> Open(const FixtureFile& file, float scale) {
        MakeRows(1, kAddrTypeByte);
        Show(file);
        Set().time_scale = scale;
        auto w = open_window(slot);
        w->m_time_origin = file.start;
        return w;
    }
};

TEST_F(StoredWindow, SecondSwitchToTheSameModeRepaintsNothing) {
    auto w = open_window(-1);
    const QRgb grey = qRgb(90, 90, 90);
    w->Front().fill(grey);
    w->SetDisplayMode(2);
    EXPECT_EQ(2, core::g_window_display_mode[0]);
    EXPECT_EQ(kWhite, at(w->Front(), 600, 200));
    EXPECT_TRUE(w->HorizontalBar()->isHidden());
    EXPECT_EQ(0, w->Bar()->height());
    w->Front().fill(grey);
    w->SetDisplayMode(2);
    EXPECT_EQ(grey, at(w->Front(), 600, 200));
    for (int bad : {0, 3, -1}) w->SetDisplayMode(bad);
    EXPECT_EQ(2, core::g_window_display_mode[0]);
    w->SetDisplayMode(1);
    EXPECT_EQ(1, core::g_window_display_mode[0]);
    EXPECT_EQ(kLeft, w->m_next_column);
    EXPECT_EQ(0, w->m_mode_switching);
}

TEST_F(StoredWindow, CursorLandsInsideTheFile) {
    // 10 s at 0.05 px per unit: the file spans columns 120 to 620.
    auto w = Open(write_timed_file(scratch_dir(), 5000, 10000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f);
    struct Case {
        const char* what;
        int64_t scroll;
        int x, y, expected;
    };
    const Case cases[] = {
        {"inside", 0, 300, 50, 300},
        {"right of the end: the end", 0, 900, 50, 620},
        {"below the area: unchanged", 0, 500, 450, 620},
        {"left of the start: the start", -100, 150, 50, 220},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w->m_scroll_x = c.scroll;
        w->DrawCursor(c.x, c.y, nullptr);
        EXPECT_EQ(c.expected, w->m_next_column);
        EXPECT_EQ(rgb_of(0x008000), at(w->Front(), c.expected, 50));
    }
    // A request in the measurement bars' band above the rows changes nothing.
    ASSERT_EQ(1, w->m_measurements.Add(-1));
    ASSERT_EQ(40, w->m_measurements.GetLabelHeight());
    const QImage before = w->Front();
    for (int y : {1, 20, 39}) {
        w->DrawCursor(400, y, nullptr);
        EXPECT_EQ(220, w->m_next_column) << y;
    }
    EXPECT_EQ(before, w->Front());
    w->DrawCursor(400, 40, nullptr);  // the first row line moves it
    EXPECT_EQ(400, w->m_next_column);
    w->m_measurements.Free();
    w->DrawCursor(220, 50, nullptr);
    // Only a stored file shows a cursor.
    w->m_state.displayed_slot = core::kProjectSlot;
    w->DrawCursor(400, 50, nullptr);
    EXPECT_EQ(220, w->m_next_column);
}

// A stored trigger mark is dashed from the top and again below the label
// band of the bars: both dashes fall on the same pixels, whatever the
// band's height, so the mark stays dashed.
TEST_F(StoredWindow, TriggerMarkStaysDashedUnderAnyLabelBand) {
    const int64_t start = 5000;
    auto w = Open(write_timed_file(scratch_dir(), start, 100000, {start + 20000}, {0, 0, 0, 10, 1, 2, 2024}), 0.01f);
    ASSERT_EQ(1, w->m_measurements.Add(-1));
    const int saved_bin = core::g_signal_bin_default;
    std::set<int> phases;
    for (int bin : {10, 11, 12, 14, 15}) {  // bands 45, 32, 42, 36, 40
        core::g_signal_bin_default = bin;
        const int band = w->m_measurements.GetLabelHeight();
        SCOPED_TRACE(band);
        phases.insert(band % kDashPeriod);
        w->m_next_column = kLeft;
        w->DrawRange(nullptr, 0, kRight - kLeft, kDrawNoProgress, -1, -1);
        int x = kLeft;
        while (x < kRight && w->m_trigger_columns[size_t(x)] != 1) ++x;
        ASSERT_LT(x, kRight) << "no trigger column";
        int blank = 0;
        for (int y = band; y < band + 8 * kDashPeriod; ++y) blank += at(w->m_trace_canvas, x, y) == kWhite;
        EXPECT_GE(blank, 2 * 8 - 3) << "the mark at x " << x << " is solid below the band";
    }
    core::g_signal_bin_default = saved_bin;
    EXPECT_GE(phases.size(), 3u) << "the bands should start at several dash phases";
}

TEST_F(StoredWindow, CycleExactCursorSnapsToScannedColumns) {
    TestDriver::status = 0x10;
    auto w = Open(write_cycle_exact_file(scratch_dir(), 2, 40), 0.001f);
    ASSERT_EQ(kCycleExact, w->GetCycleMode(0, true));
    for (int x : {200, 210, 300}) {
        w->m_record_columns[size_t(x)] = 2;
        w->m_scan_columns[size_t(x)] = 1 + x % 7;
    }
    w->m_next_column = 150;
    struct Case {
        int x, expected;
    };
    // Right within 5; left from there, nothing within 5: the left one;
    // nothing left of it: the right one.
    for (const Case& c : {Case{205, 210}, Case{203, 200}, Case{150, 200}, Case{296, 300}}) {
        w->DrawCursor(c.x, 50, nullptr);
        EXPECT_EQ(c.expected, w->m_next_column) << c.x;
    }
}

TEST_F(StoredWindow, CyclePositionsOfTheShownFileMapBothWays) {
    TestDriver::status = 0x10;
    ASSERT_EQ(1, core::g_quellix_api.softdrv_use_ch_num(TestDriver::Slot(), kFixtureChannel));
    auto w = Open(write_cycle_exact_file(scratch_dir(), 2, 40), 0.002f);  // 2 columns a scan
    ASSERT_EQ(kCycleExact, w->GetCycleMode(0, true));
    EXPECT_EQ((std::vector<int>{40, 40}), w->BlockScans());
    for (int64_t scroll : {int64_t(0), int64_t(30)}) {
        w->m_scroll_x = scroll;
        for (auto [block, scan] : {std::pair{0, 0}, std::pair{0, 39}, std::pair{1, 0}, std::pair{1, 17}}) {
            const int64_t x = w->CyclePositionToColumn(block, scan);
            int b = -2, a = -2, offset = -2;
            ASSERT_EQ(1, w->ColumnToCyclePosition(int(x), &b, &a, &offset)) << block << "/" << scan;
            EXPECT_EQ(block, b);
            EXPECT_EQ(scan + 1, a);
        }
    }
    // Block 0 takes 80 columns and its gap 5: block 1 starts at 85.
    w->m_scroll_x = 0;
    EXPECT_EQ(kLeft + 85 + 2 * 17, w->CyclePositionToColumn(1, 17));
    core::g_quellix_api.softdriver_free_ch_num(kFixtureChannel);
}

TEST_F(StoredWindow, ScrollRangeOfShortAndLongFiles) {
    const FixtureFile file = write_timed_file(scratch_dir(), 5000, 100000, {}, {0, 0, 0, 10, 1, 2, 2024});
    auto w = Open(file, 0.001f);  // 100 px
    w->UpdateScrollRange();
    const int width = kRight - kLeft;
    // The bar's range keeps its Win32 meaning (nMax); Qt's maximum is the
    // largest thumb position, nMax - nPage + 1: a file that fits has a thumb
    // filling all but a column of the track.
    EXPECT_EQ(width + 1, scroll_bar_range_maximum(w->HorizontalBar()));
    EXPECT_EQ(width, w->HorizontalBar()->pageStep());
    EXPECT_EQ(2, w->HorizontalBar()->maximum());
    Set().time_scale = 0.5f;  // 50000 px
    w->UpdateScrollRange();
    const int page = int(int64_t(width) * 32767 / (50000 - width - 1));
    EXPECT_EQ(32767, scroll_bar_range_maximum(w->HorizontalBar()));
    EXPECT_EQ(page, w->HorizontalBar()->pageStep());
    EXPECT_EQ(32767 - page + 1, w->HorizontalBar()->maximum());
    w->m_state.displayed_slot = -1;  // no file: one step
    w->UpdateScrollRange();
    EXPECT_EQ(width + 1, scroll_bar_range_maximum(w->HorizontalBar()));
}

TEST_F(StoredWindow, ClosingFreesMarkersAndRowsAndClearsTheHandle) {
    EXPECT_EQ(nullptr, create_signal_window(50));
    EXPECT_EQ(nullptr, create_signal_window(-1));
    MakeRows(2);
    auto w = open_window(-1);
    Set().window = w.get();
    w->AddMarker(0, 300, 50, 280, 60, "note");
    ASSERT_EQ(1u, Set().markers.size());
    EXPECT_EQ(&w->m_state, signal_window_registry().Window(0));
    w.reset();
    EXPECT_EQ(nullptr, Set().window);
    EXPECT_EQ(nullptr, Set().rows);
    EXPECT_EQ(0, Set().row_count);
    EXPECT_TRUE(Set().markers.empty());
    EXPECT_EQ(nullptr, signal_window_registry().Window(0));
    // A window that goes during its own relayout stops that relayout's
    // drawing; one that goes during another window's relayout, or at any
    // other time, leaves the other windows drawing.
    struct Going {
        int busy;
        bool own_relayout;
        int stops;
    };
    for (const Going g : {Going{1, true, 1}, Going{1, false, 0}, Going{0, false, 0}}) {
        SCOPED_TRACE(testing::Message() << "busy " << g.busy << ", own relayout " << g.own_relayout);
        g_skip_cursor_redraw = 0;
        auto other = open_window(-1);
        other->m_laying_out = g.own_relayout;
        core::g_window_layout_busy = g.busy;
        other.reset();
        core::g_window_layout_busy = 0;
        EXPECT_EQ(g.stops, g_skip_cursor_redraw.load());
    }
    g_skip_cursor_redraw = 0;
}

TEST_F(StoredWindow, RelayoutPlacesTheSignalAreaBetweenThePanes) {
    MakeRows(2);
    Set().placement_defaults[0] = 130;
    Set().placement_defaults[1] = 90;
    auto w = open_window(-1);
    struct Case {
        int rows_height;  // bottom of the last row
        bool bar;
    };
    for (const Case& c : {Case{200, false}, Case{2000, true}}) {
        SCOPED_TRACE(c.rows_height);
        records[1]->row_bottom[0] = int16_t(c.rows_height);
        w->m_next_column = 5;
        w->m_scroll_y = 7;
        CDC dc(&w->Front());
        w->RecalcLayout(0, dc, QRect());
        const int bar = w->Bar()->height();
        EXPECT_EQ(130, w->m_signal_area.left);
        EXPECT_EQ(1200 - 90, w->m_signal_area.right);
        EXPECT_EQ(440 - bar - 2, w->m_signal_area.bottom);
        EXPECT_EQ(132, w->m_next_column);
        EXPECT_EQ(c.bar, !w->VerticalBar()->isHidden());
        if (c.bar) {
            EXPECT_EQ(c.rows_height + 10, scroll_bar_range_maximum(w->VerticalBar()));
        } else {
            EXPECT_EQ(0, w->m_scroll_y);
        }
        EXPECT_EQ(1200 - 90, w->m_value_pane.m_left);
        EXPECT_GE(w->m_trace_canvas.height(), c.rows_height);
    }
}

TEST_F(StoredWindow, ToolTipsCoverTheNameColumnAndTheSignalArea) {
    Set().placement_defaults[0] = 140;
    auto w = open_window(-1);
    EXPECT_EQ(COnlineWnd::kSignalTipId, w->m_signal_tip.id);
    EXPECT_EQ(QRect(QPoint(0, 0), QPoint(140, 1500)), w->m_signal_tip.rect);
    EXPECT_EQ(QRect(QPoint(140, 0), QPoint(3000, 1500)), w->m_trigger_tip.rect);
    EXPECT_EQ(1000, w->m_trigger_tip.max_width);
    EXPECT_EQ(32767, w->m_signal_tip.pop_down_ms);
    EXPECT_NE(nullptr, w->findChild<QWidget*>(QStringLiteral("id33000")));
}

TEST_F(StoredWindow, ComparedFilesGetCentredScrollPositionsOfTheCursorTime) {
    const FixtureFile file = write_timed_file(scratch_dir(), 5000, 100000, {}, {0, 0, 0, 10, 1, 2, 2024});
    auto w = Open(file, 0.05f);
    int second = -1;
    std::string error;
    ASSERT_EQ(core::kSlotOpened, core::signal_file_open_into_slot(file.path, &second, -1, -1, &error)) << error;
    const int shown = slot;
    const int half = (kRight - kLeft) / 2;
    struct Case {
        const char* what;
        int64_t stored_scroll;
        int x;
        int64_t first, second;
    };
    const Case cases[] = {
        {"the centre column keeps the scroll", 800, kLeft + half, 800, 800},
        {"further right", 800, kLeft + half + 100, 900, 900},
        {"before the start: both shifted to 0", 100, kLeft, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::signal_slot_activate(shown, 0);
        Set().owner_key = shown;
        Set().second_key = second;
        Set().scroll_position = c.stored_scroll;
        Set().time_scale = 0.05f;
        w->m_scroll_x = 0;
        w->m_next_column = c.x;
        int64_t first = -1, other = -1;
        w->CompareScrollPositions(&first, &other);
        EXPECT_EQ(c.first, first);
        EXPECT_EQ(c.second, other);
        EXPECT_EQ(shown, w->m_state.displayed_slot);
        EXPECT_EQ(c.stored_scroll, w->m_scroll_x);
        EXPECT_FLOAT_EQ(0.05f, Set().time_scale);
    }
    core::signal_slot_close(&second);
}

TEST(ScrollPair, NegativePositionsShiftBothUntilNoneIs) {
    struct Case {
        int64_t first, second, want_first, want_second;
    };
    for (const Case& c : {Case{5, 9, 5, 9}, Case{-4, 9, 0, 13}, Case{9, -4, 13, 0}, Case{-4, -9, 5, 0},
                          Case{-9, -4, 0, 5}}) {
        int64_t a = c.first, b = c.second;
        shift_scroll_pair(&a, &b);
        EXPECT_EQ(c.want_first, a) << c.first << "," << c.second;
        EXPECT_EQ(c.want_second, b) << c.first << "," << c.second;
    }
}

TEST_F(StoredWindow, ToolTipsFollowTheirToolsAndFocusEndsRangeMarking) {
    Set().placement_defaults[0] = 140;
    auto w = open_window(-1);
    w->m_signal_tip.text = QStringLiteral("signal");
    w->m_trigger_tip.text = QStringLiteral("trigger");
    struct Case {
        QPoint at;
        int state;
        const char* shows;  // null: nothing
    };
    const Case cases[] = {
        {{10, 100}, core::kStateShowingStoredFile, "signal"}, {{10, 100}, 1, "signal"},
        {{600, 100}, core::kStateShowingStoredFile, "trigger"}, {{600, 100}, 1, nullptr},
        {{3100, 100}, core::kStateShowingStoredFile, nullptr}, {{10, 1600}, core::kStateShowingStoredFile, nullptr},
    };
    for (const Case& c : cases) {
        core::g_recording_state = c.state;
        const ToolTipTool* t = relayed_tool_tip(w->m_signal_tip, w->m_trigger_tip, w->StoredShown(), c.at);
        if (!c.shows) {
            EXPECT_EQ(nullptr, t) << c.at.x() << "," << c.at.y();
        } else {
            ASSERT_NE(nullptr, t) << c.at.x() << "," << c.at.y();
            EXPECT_EQ(QString::fromUtf8(c.shows), t->text);
        }
    }
    core::g_recording_state = core::kStateShowingStoredFile;
    w->m_signal_tip.text.clear();  // a tool without text shows nothing
    EXPECT_EQ(nullptr, relayed_tool_tip(w->m_signal_tip, w->m_trigger_tip, true, {10, 100}));

    w->m_range_marking = 1;
    QFocusEvent in(QEvent::FocusIn);
    QCoreApplication::sendEvent(w.get(), &in);
    EXPECT_EQ(0, w->m_range_marking);
}

// Notes what the window asks of the frame; the open windows are a table.
class RecordingHost final : public SignalWindowHost {
public:
    void SendFrameCommand(int command) override { calls.push_back("command " + std::to_string(command)); }
    int ChooseSignalWindow(int) override {
        calls.push_back("choose");
        return -1;
    }
    int BuildWindowSignalRows(int set, int, int) override {
        calls.push_back("rows " + std::to_string(set));
        return 0;
    }
    core::SignalWindowState* NextSignalWindow(int* index, bool) override {
        calls.push_back("next " + std::to_string(*index));
        for (; *index < int(windows.size()); ++*index)
            if (windows[size_t(*index)].window_index >= 0) return &windows[size_t(*index)];
        return nullptr;
    }
    std::vector<core::SignalWindowState> windows;
    std::vector<std::string> calls;
};

TEST_F(StoredWindow, FirstWindowOfAFileIsFoundThroughTheHost) {
    RecordingHost host;
    set_signal_window_host(&host);
    // Windows 0, 2, 3 and 5 are open; slot 7 shows in 2 and 5.
    host.windows.resize(6);
    for (auto [index, slot_shown] : {std::pair{0, 4}, std::pair{2, 7}, std::pair{3, 9}, std::pair{5, 7}}) {
        host.windows[size_t(index)].window_index = int16_t(index);
        host.windows[size_t(index)].displayed_slot = slot_shown;
    }
    std::unique_ptr<COnlineWnd> w(create_signal_window(5));
    struct Case {
        int own_slot, first;
    };
    for (const Case& c : {Case{7, 2}, Case{9, 3}, Case{11, 5}}) {
        w->m_state.displayed_slot = c.own_slot;
        host.calls.clear();
        EXPECT_EQ(c.first, w->FirstWindowOfFile()) << c.own_slot;
        EXPECT_EQ("next 0", host.calls.front());
    }
    set_signal_window_host(nullptr);
    EXPECT_EQ(-1, signal_window_host().ChooseSignalWindow(0));
}

// ---- live display over the recording road ------------------------------------------------

// The acquisition system over the real runtime with one simulated S5 copy
// in a driver folder of the test's own, recording into a scratch file. The
// test plays the frame: it gives online set 0 the copy's two signals and a
// window, starts the recording and the live display, and calls
// DrawNewSamples at the times it steps, each after a new scan came in.
class LiveRoadWindow : public ::testing::Test {
protected:
    static constexpr int kS5TypeId = 1024;
    static constexpr int kStepMs = 410;  // 20 columns at 0.005, the most one step draws

    void SetUp() override {
        namespace fs = std::filesystem;
        dir_ = scratch_dir();
        fs::create_directories(dir_ + "/driver");
        fs::copy_file(MARVOT_PATH, dir_ + "/driver/marvot_1.so");
        setenv("KORVEX_S5_SIM_SEED", "45", 1);  // a failure replays
        core::g_project_config->Reset(false, true);
        core::g_recording_state = core::kStateIdle;
        core::g_recording_mode = 1;
        core::copy_text_field(core::g_signal_file_path, sizeof core::g_signal_file_path, dir_ + "/live.sps");
        core::acq_hooks().program_folder = dir_;
        core::acq_hooks().runtime_path = QUELLIX_PATH;
        ui::install_gui_hooks();
        core::set_signal_window_services(&signal_window_registry());
        ASSERT_EQ(core::kAcqStartOk, core::acq_system_start());
        for (int i = 0; i < core::g_installed_driver_count && !s5_; ++i)
            if (core::g_installed_drivers[i].type_id == kS5TypeId)
                s5_ = core::g_quellix_api.load_softdriver(&core::g_installed_drivers[i]);
        ASSERT_NE(nullptr, s5_);
        ASSERT_EQ(DRV_INIT_OK, s5_->init(core::g_quellix_api.get_drv_crit_sec_ptr(), core::g_driver_path));
        ASSERT_EQ(0, s5_->allocate_channels(s5_, -1, nullptr));
        s5_->get_channel_numbers(&channel_);
        AddSignals();
    }
    void TearDown() override {
        if (core::g_recording_state >= 1 && core::g_recording_state <= 3) core::stop_acquisition(1);
        w_.reset();
        core::set_signal_window_services(nullptr);
        for (core::OnlineSet& s : Live().online_sets) {
            core::signal_rows_free(&s.rows);
            s.row_count = 0;
        }
        core::acq_system_stop();
        core::acq_hooks() = core::AcquisitionHooks{};
        unsetenv("KORVEX_S5_SIM_SEED");
        core::g_recording_state = core::kStateIdle;
        // The system's stop took the configuration with it; the other tests need one.
        if (!core::g_project_config) core::g_project_config = new core::CProjectConfig;
        core::g_project_config->Reset(false, true);
        for (const auto& box : user_.Seen()) EXPECT_FALSE(box.unexpected) << box.text.toStdString();
    }
    static core::ProjectConfigRecord& Live() { return *core::g_project_config->live(); }

    // "MW 10" on rows 10..110 and "MB 3" on rows 130..230 of online set 0,
    // over ranges that hold every value they take, entered as the settings
    // sheet commits.
    void AddSignals() {
        ui::test::use_one_active_address_set();
        ASSERT_EQ(1, core::g_project_config->BeginEdit());
        core::g_project_config->edited()->selected_driver = s5_;
        for (const char* text : {"MW 10", "MB 3"}) {
            AddressRecord rec{};
            std::strncpy(rec.address, text, sizeof rec.address - 1);
            ASSERT_EQ(core::kSignalAdded, core::g_project_config->AddSignal(&rec, 0, false)) << text;
        }
        ASSERT_EQ(1, core::g_project_config->EndEdit(true));
        core::acq_count_driver_signals();
        core::ProjectConfigRecord& r = Live();
        int row = 0;
        r.for_each_used([&](int, AddressRecord& a) {
            // The byte brings its eight bits along; they stay out of the set.
            if (a.type & kAddrTypeBit) return;
            const bool word = (a.type & kAddrTypeWord) != 0;
            a.option_word |= kAddrOptionFixedRange;
            a.raw_minimum = 0;
            a.raw_maximum = word ? 1000 : 0xFF;  // the word wanders by at most 5 a scan from 0
            a.bit_display = 0;
            a.positions[0] = int16_t(word ? 1 : 2);
            a.row_top[0] = int16_t(word ? 10 : 130);
            a.row_bottom[0] = int16_t(word ? 110 : 230);
            a.colours[0] = word ? 0xC000C0 : 0x008000;
            ++row;
        });
        ASSERT_EQ(2, row);
        core::OnlineSet& set = r.online_sets[0];
        set.in_use = 1;
        set.time_scale = 0.005f;
        r.online_set_count = 1;
    }

    // The frame's part: the window and its rows, the recording, the live display.
    void StartRecording() {
        Live().online_sets[0].window_index = 0;
        ASSERT_EQ(2, signal_window_host().BuildWindowSignalRows(0, 0, 0));
        w_ = open_window(core::kProjectSlot);
        w_->LayoutRows(0);
        ASSERT_EQ(1, core::start_acquisition(core::kRecordingPermanent));
        core::signal_window_services().StartLiveDisplay(0);
    }

    int64_t Scans() const {
        core::acq_lock_values();
        const core::ChannelTableRow* row = core::acq_channel_row(channel_);
        const int64_t n = row ? row->packet_counter : 0;
        core::acq_unlock_values();
        return n;
    }
    // Returns once the copy delivered a scan after the one last seen; false
    // when none came for a long while (the road is broken).
    bool AwaitScan() {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (Scans() <= seen_) {
            if (std::chrono::steady_clock::now() > give_up) return false;
            std::this_thread::yield();
        }
        seen_ = Scans();
        return true;
    }

    // Where column x of a step shows each row's value, as it stands after the step.
    std::array<int, 2> RowYs() const {
        std::array<int, 2> y{};
        const core::OnlineSet& s = Live().online_sets[0];
        for (size_t i = 0; i < y.size(); ++i) {
            const SignalRow& row = s.rows[i];
            bool clipped = false;
            y[i] = w_->m_measurements.GetLabelHeight() +
                   register_y(row, uint32_t(row.record->scaled_raw), row.record->factor, &clipped);
        }
        return y;
    }
    bool BandHasTrace(int x, size_t row) const {
        const SignalRow& r = Live().online_sets[0].rows[row];
        const int label = w_->m_measurements.GetLabelHeight();
        for (int y = label + r.high_y; y <= label + r.low_y; ++y)
            if (at(w_->Front(), x, y) != kWhite) return true;
        return false;
    }

    std::string dir_;
    SoftDriverSlot* s5_ = nullptr;
    int channel_ = -1;
    int64_t seen_ = 0;
    std::unique_ptr<COnlineWnd> w_;
    ui::test::ScriptedUser user_;
};

// Ranges that follow the values: the consumer widens them while the shown
// window lays its rows and row scales out anew (as a resize does), and the
// first step of each new sweep takes the range for its rows. A range taken
// holds every value decoded before it was taken.
TEST_F(LiveRoadWindow, FollowedRangesHoldEveryValueDecodedWhileTheWindowLaysOutAnew) {
    Live().for_each_used([](int, AddressRecord& a) { a.option_word &= uint16_t(~kAddrOptionFixedRange); });
    StartRecording();
    w_->show();
    core::SignalWindowServices& frame = core::signal_window_services();
    ASSERT_TRUE(AwaitScan());
    int64_t now = 1000;
    frame.DrawNewSamples(0, now);
    const core::OnlineSet& set = Live().online_sets[0];
    // Each row's values so far, in the row's own order.
    std::array<std::pair<int64_t, int64_t>, 2> seen;
    seen.fill({std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min()});
    const auto ordered = [](const SignalRow& row, uint32_t raw) {
        return (row.type & kRowTypeSigned) ? int64_t(int32_t(raw)) : int64_t(raw);
    };
    int sweeps = 0;
    bool sweep_begins = false;
    for (int step = 0; sweeps < 2; ++step) {
        ASSERT_LT(step, 200);
        ASSERT_TRUE(AwaitScan());
        core::acq_lock_values();
        for (size_t i = 0; i < seen.size(); ++i) {
            const int64_t v = ordered(set.rows[i], set.rows[i].record->current_raw);
            seen[i] = {std::min(seen[i].first, v), std::max(seen[i].second, v)};
        }
        core::acq_unlock_values();
        w_->InvalidateLayout();
        const int x = w_->m_next_column;
        frame.DrawNewSamples(0, now += kStepMs);
        if (sweep_begins) {
            ++sweeps;
            for (size_t i = 0; i < seen.size(); ++i) {
                const SignalRow& row = set.rows[i];
                EXPECT_LE(ordered(row, row.range_minimum), seen[i].first) << "row " << i << " sweep " << sweeps;
                EXPECT_GE(ordered(row, row.range_maximum), seen[i].second) << "row " << i << " sweep " << sweeps;
            }
        }
        sweep_begins = w_->m_next_column < x;
    }
    EXPECT_EQ(2, w_->m_name_pane.LabelCount()) << "the row scales were not laid out";
}

TEST_F(LiveRoadWindow, ScansOfTheSimulatedS5ShowAsTracesWithTheBlankColumnAheadAndWrap) {
    StartRecording();
    core::SignalWindowServices& frame = core::signal_window_services();
    ASSERT_TRUE(AwaitScan());
    int64_t now = 1000;
    frame.DrawNewSamples(0, now);  // takes its time base
    EXPECT_EQ(kLeft, w_->m_next_column);

    struct Step {
        int x;
        std::array<int, 2> y;
    };
    std::vector<Step> first, second;
    // The first sweep up to the step that wraps, and three steps beyond.
    while (second.size() < 4) {
        ASSERT_TRUE(AwaitScan());
        const int x = w_->m_next_column;
        frame.DrawNewSamples(0, now += kStepMs);
        const int next = w_->m_next_column;
        (next < x || !second.empty() ? second : first).push_back({x, RowYs()});
        ASSERT_EQ(x + 20 < kRight ? x + 20 : x + 20 - (kRight - kLeft), next) << x;
        ASSERT_LT(first.size(), 60u);
    }
    // The wrapping step began on the first sweep.
    first.push_back(second.front());
    second.erase(second.begin());

    const QImage& front = w_->Front();
    const std::array<QRgb, 2> colour = {rgb_of(0xC000C0) | 0xFF000000u, rgb_of(0x008000) | 0xFF000000u};
    const int pen = w_->m_next_column;
    // Each step shows each row's value at its place in the row's colour: on
    // the first sweep beyond the pen, on the new sweep from the left.
    std::set<int> byte_places;
    for (const Step& step : first) {
        byte_places.insert(step.y[1]);
        if (step.x < pen + 6) continue;
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(colour[i], at(front, step.x, step.y[i])) << step.x << " row " << i;
    }
    for (const Step& step : second)
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(colour[i], at(front, step.x, step.y[i])) << step.x << " row " << i;
    // The simulator changes the byte every fifth scan.
    EXPECT_GE(byte_places.size(), 3u);
    // The blank column ahead of the pen, the old sweep behind it and at its end.
    for (int x = pen; x < pen + 6; ++x)
        for (size_t i = 0; i < 2; ++i) EXPECT_FALSE(BandHasTrace(x, i)) << x << " row " << i;
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(BandHasTrace(pen + 8, i)) << "row " << i;
        EXPECT_TRUE(BandHasTrace(kRight - 2, i)) << "row " << i;
    }
    save_picture(front, "signal_window_live_s5");
}

}  // namespace
