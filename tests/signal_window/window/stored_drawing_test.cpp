// Shown files drawn into a signal window: the column loop of time-stamped
// and cycle-exact files, progress, recentring, row snapping, sizing,
// closing and fitting the time axis, over fixture files and the real runtime.
#include <gtest/gtest.h>

#include <QMdiArea>
#include <QScrollBar>
#include <QTest>
#include <QPointer>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/config/language_library.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/services.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/triggers/trigger_engine_consumer.h"
#include "platform/message_box.h"
#include "signal_window/panes/pane_text.h"
#include "signal_window/drawing/hscroll.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "signal_window/drawing/sample_drawing.h"
#include "sigwin_fixtures.h"
#include "ui_test_support.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

constexpr QRgb kGrey = 0xFF5A5A5Au;
constexpr int kDrawingWidth = kRight - kLeft;

// Value of the fixture's timed file (time / 100) under column j at 0.05f
// px a unit, as the float scale truncates it (15 / 0.05f is 299.99...).
int value_at(int j, int64_t scroll_x) { return int(std::trunc(double(j + scroll_x) / double(0.05f))) / 100; }

bool column_has(const QImage& img, int x, QRgb colour, int top, int bottom) {
    for (int y = top; y <= bottom; ++y)
        if (at(img, x, y) == colour) return true;
    return false;
}

bool column_all(const QImage& img, int x, QRgb colour, int top, int bottom) {
    for (int y = top; y <= bottom; ++y)
        if (at(img, x, y) != colour) return false;
    return true;
}

// The frame's progress calls; everything else answers as nobody.
class ProgressFrame final : public core::FrameServices {
public:
    int OpenSignalFile(const std::string&) override { return 0; }
    int CloseSignalFile(int, int) override { return 0; }
    void UpdateSignalWindows(int) override {}
    int ReportProgress(int percent, const std::string& text) override {
        percents.push_back(percent);
        texts.push_back(text);
        return 0;
    }
    void CloseProject() override {}
    void StopRecording() override {}
    void WinHelp(uint32_t, int) override {}
    void PumpMessages() override {}
    std::vector<int> percents;
    std::vector<std::string> texts;
};

// A window of set 0 over a shown fixture file, one byte row (y = 110 - value).
class ShownFile : public RuntimeWindowTest {
protected:
    void SetUp() override {
        RuntimeWindowTest::SetUp();
        core::set_frame_services(&frame);
        core::g_use_stored_view = 0;
        core::g_open_with_same_base = core::g_open_with_same_cursorpos = 0;
        core::g_online_adjust_height = 0;
        core::g_auto_save = 0;
        g_skip_cursor_redraw = 0;
    }
    void TearDown() override {
        w.reset();
        core::set_frame_services(nullptr);
        RuntimeWindowTest::TearDown();
    }
    void Open(const FixtureFile& file, float scale, int rows = 1) {
        MakeRows(rows, kAddrTypeByte);
        Show(file);
        for (int i = 0; i < rows; ++i) {
            AddressRecord* r = records[size_t(i)];
            r->option_word = kAddrOptionFixedRange;
            r->raw_minimum = 0;
            r->raw_maximum = 100;
            r->bit_display = 0;
            SignalRow& row = Set().rows[i];
            row.high_y = int16_t(10 + 120 * i);
            row.low_y = int16_t(110 + 120 * i);
            row.height = 100;
            row.colour = 0x0000C0;
            row.type = kAddrTypeByte;
        }
        Set().window_index = 0;
        Set().owner_key = slot;
        Set().file_placed = 1;  // the file's own set, as its opening places it
        SetGroup(0, std::vector<AddressRecord*>(records.begin(), records.end()));
        Set().time_scale = scale;
        w = open_signal_window(slot);
        w->m_clock_ms = [this] { return clock_ms; };
    }
    // Shows `window` maximised in `area` on the display; whether it came up.
    static bool ShowIn(QMdiArea& area, COnlineWnd* window) {
        area.resize(1000, 560);
        area.addSubWindow(window);
        area.show();
        window->showMaximized();
        return QTest::qWaitForWindowExposed(&area);
    }
    // Everything drawn so far is grey: what a drawing leaves grey it did not touch.
    void Grey() {
        w->m_trace_canvas.fill(kGrey);
        w->Front().fill(kGrey);
    }

    ProgressFrame frame;
    std::unique_ptr<COnlineWnd> w;
    int64_t clock_ms = 0;
};

// ---- the column loop ---------------------------------------------------------------------

TEST_F(ShownFile, TimedTracesLieAtTheirColumnsAndColumnsAfterTheEndStayWhite) {
    // 1 s from time 0, a value every 100 units (value = time / 100); 20
    // units a column: a value lasts 5 columns, the file ends at column 500.
    Open(write_timed_file(scratch_dir(), 0, 10000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f);
    Grey();
    w->m_next_column = kLeft;
    w->DrawRange(nullptr, 0, kDrawingWidth, 0, -1, -1);
    const QImage& front = w->Front();
    for (int j = 0; j < 500; j += 3) {
        const int y = 110 - value_at(j, 0);
        EXPECT_NE(kWhite, at(front, kLeft + j, y)) << j;
        EXPECT_EQ(kWhite, at(front, kLeft + j, y > 60 ? y - 8 : y + 8)) << j;
    }
    for (int x = kLeft + 502; x < kRight; x += 7)
        for (int y = 5; y < 120; y += 5) ASSERT_EQ(kWhite, at(front, x, y)) << x << "," << y;
    EXPECT_EQ(0, w->m_time_origin);
    EXPECT_TRUE(frame.percents.empty());  // 0.05 px a unit: no progress display
    save_picture(front, "stored_timed_range");
}

TEST_F(ShownFile, TimedRangeFromAScrolledPositionAndSkippedOrIgnoredDrawings) {
    Open(write_timed_file(scratch_dir(), 0, 10000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f);
    w->m_scroll_x = 200;  // column 0 shows time 4000: value 40
    Grey();
    w->m_next_column = kLeft + 10;
    w->DrawRange(nullptr, 10, 20, 0, -1, -1);
    EXPECT_NE(kWhite, at(w->Front(), kLeft + 10, 110 - value_at(10, 200)));
    EXPECT_EQ(kGrey, at(w->Front(), kLeft + 8, 50));  // outside the range: untouched
    EXPECT_EQ(kGrey, at(w->Front(), kLeft + 23, 50));

    struct Case {
        const char* what;
        int slot, a, b, skip;
    };
    const int free_slot = slot + 1;
    const Case cases[] = {
        {"no file", -1, 0, 100, 0},
        {"the live slot", core::kProjectSlot, 0, 100, 0},
        {"slot beyond the table", 21, 0, 100, 0},
        {"a free slot", free_slot, 0, 100, 0},
        {"end before start", slot, 100, 10, 0},
        {"a window that goes", slot, 0, 100, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Grey();
        w->m_state.displayed_slot = c.slot;
        g_skip_cursor_redraw = c.skip;
        w->m_next_column = kLeft;
        w->DrawRange(nullptr, c.a, c.b, 0, -1, -1);
        g_skip_cursor_redraw = 0;
        EXPECT_EQ(kGrey, at(w->Front(), kLeft + 50, 110 - 50));
        EXPECT_EQ(kLeft, w->m_next_column);
    }
}

TEST_F(ShownFile, ProgressShowsOnlyForDrawingsThatLastAndAlwaysEnds) {
    Open(write_timed_file(scratch_dir(), 0, 2000000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f);
    struct Call {
        int percent;
        int64_t at_ms;
    };
    struct Case {
        const char* what;
        std::vector<Call> calls;
        std::vector<int> passed;
    };
    const Case cases[] = {
        {"quick: only the end", {{0, 0}, {1, 2}, {5, 4}, {50, 9}, {101, 10}}, {101}},
        {"slow start: from then on", {{0, 0}, {1, 5}, {2, 6}, {40, 7}, {101, 8}}, {2, 40, 101}},
        {"3 % reached within 5 ms", {{0, 0}, {3, 1}, {4, 20}, {101, 30}}, {101}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        frame.percents.clear();
        for (const Call& call : c.calls) {
            clock_ms = call.at_ms;
            w->ReportDrawProgress(call.percent);
        }
        EXPECT_EQ(c.passed, frame.percents);
    }
    EXPECT_EQ("Lade Signaldatei:", frame.texts.back());

    // A drawing of long spans per column with a slow clock: shown from its
    // first per cent on (a running 0 % starts the clock again), then ended.
    Set().time_scale = 0.001f;
    frame.percents.clear();
    w->m_clock_ms = [this] { return clock_ms += 2; };
    w->m_next_column = kLeft;
    w->DrawRange(nullptr, 0, kDrawingWidth, 0, -1, -1);
    ASSERT_FALSE(frame.percents.empty());
    EXPECT_LT(frame.percents.front(), 3);
    EXPECT_EQ(101, frame.percents.back());
    // Printing one column: its two ends fall on one time.
    frame.percents.clear();
    QImage paper(kRight + 10, 400, QImage::Format_RGB32);
    CDC dc(&paper);
    w->m_printing = 1;
    w->m_next_column = kLeft + 5;
    w->DrawRange(&dc, 5, 5, 0, -1, -1);
    w->m_printing = 0;
    EXPECT_EQ(101, frame.percents.back());
}

TEST_F(ShownFile, CycleExactScansPerColumnColumnsPerScanAndRecordGaps) {
    TestDriver::status = 0x10;
    ASSERT_EQ(1, core::g_quellix_api.softdrv_use_ch_num(TestDriver::Slot(), kFixtureChannel));
    Open(write_cycle_exact_file(scratch_dir(), 3, 40), 0.0002f);  // scan k holds the value k
    ASSERT_EQ(kCycleExact, w->GetCycleMode(0, true));
    struct Case {
        float scale;
        int columns_per_scan, scans_per_column;
    };
    for (const Case& c : {Case{0.0002f, 1, 5}, Case{0.005f, 5, 1}}) {
        SCOPED_TRACE(c.scale);
        Set().time_scale = c.scale;
        w->m_scroll_x = 0;
        w->m_next_column = kLeft;
        Grey();
        w->DrawRange(nullptr, 0, kDrawingWidth, 0, -1, -1);
        const int block_columns = 40 / c.scans_per_column * c.columns_per_scan;
        for (int record = 0; record < 3; ++record) {
            const int first = kLeft + record * (block_columns + 5);
            for (int k = 0; k < block_columns; ++k) {
                const int x = first + k;
                // The range starts at the scan its first column names (the
                // last of its group); the next records from their first scan.
                const int first_scan = record == 0 ? c.scans_per_column - 1 : 0;
                const int scan = k / c.columns_per_scan * c.scans_per_column + first_scan;
                ASSERT_EQ(record + 1, w->m_record_columns[size_t(x)]) << x;
                ASSERT_EQ(scan + 1, w->m_scan_columns[size_t(x)]) << x;
                EXPECT_NE(kWhite, at(w->Front(), x, 110 - scan)) << x;
            }
            for (int gap = 0; gap < 5; ++gap) {  // the 5-column gap after each record
                EXPECT_EQ(0, w->m_record_columns[size_t(first + block_columns + gap)]);
                EXPECT_TRUE(column_all(w->Front(), first + block_columns + gap, kWhite, 5, 115));
            }
        }
    }
    // A printed page wider than the column tables keeps its writes inside them.
    Set().time_scale = 0.1f;  // 100 columns a scan: 4,005 columns a record
    QImage paper(12100, 300, QImage::Format_RGB32);
    CDC dc(&paper);
    w->m_printing = 1;
    w->m_signal_area = {0, 0, 12000, 300};
    w->m_next_column = 0;
    w->DrawRange(&dc, 0, 12000, 1, -1, -1);
    w->m_printing = 0;
    EXPECT_EQ(3, w->m_record_columns[size_t(kColumnCount - 1)]);
    EXPECT_GT(w->m_next_column, kColumnCount);
    core::g_quellix_api.softdriver_free_ch_num(kFixtureChannel);
}

// The trigger engine behind the consumer, so that a replayed firing marks
// the column it is drawn in.
class ShownFirings : public ShownFile {
protected:
    void SetUp() override {
        triggers_ = &engine_;
        ShownFile::SetUp();
    }
    core::TriggerEngineConsumerLink engine_;
};

// Firings at scans a column shows and at scans it passes over, two in one
// column at coarser scales: each marks the column its position maps the
// scan to, and no other, drawn whole or from the middle of a block on.
TEST_F(ShownFirings, EveryFiringMarksTheColumnOfItsScanAtEveryScale) {
    TestDriver::status = 0x10;
    ASSERT_EQ(1, core::g_quellix_api.softdrv_use_ch_num(TestDriver::Slot(), kFixtureChannel));
    const std::vector<FiredScan> fired = {{0, 0, 1}, {0, 4, 2}, {0, 5, 1},  {0, 29, 3},
                                          {1, 1, 2}, {1, 7, 4}, {1, 8, 1}, {1, 29, 2}};
    Open(write_cycle_bytes(scratch_dir(), {std::vector<uint8_t>(30, 0), std::vector<uint8_t>(30, 0)}, fired), 0.001f);
    ASSERT_EQ(kCycleExact, w->GetCycleMode(0, true));
    const auto marked = [&] {
        std::set<int64_t> out;
        for (int x = kLeft; x < kRight; ++x)
            if (w->m_trigger_columns[size_t(x)] == 1) out.insert(x);
        return out;
    };
    for (const int scans_per_column : {1, 2, 3, 5}) {
        SCOPED_TRACE(scans_per_column);
        Set().time_scale = 0.001f / float(scans_per_column);
        w->m_scroll_x = 0;
        w->m_next_column = kLeft;
        w->DrawRange(nullptr, 0, kDrawingWidth, kDrawNoProgress, -1, -1);
        std::set<int64_t> wanted;
        for (const FiredScan& f : fired) wanted.insert(w->CyclePositionToColumn(f.block, f.scan));
        EXPECT_EQ(wanted, marked());
        // From a column inside the first block on, as a redrawn band is.
        const int from = int(w->CyclePositionToColumn(0, 13)) - kLeft;
        w->m_next_column = kLeft + from;
        w->DrawRange(nullptr, from, kDrawingWidth, kDrawNoProgress, -1, -1);
        EXPECT_EQ(wanted, marked());
    }
    core::g_quellix_api.softdriver_free_ch_num(kFixtureChannel);
}

// ---- relayout -------------------------------------------------------------------------------

TEST_F(ShownFile, RelayoutCentresTheCursorOrStartsAtTheFile) {
    // 10 s at 0.05 px a unit: 5,000 columns.
    Open(write_timed_file(scratch_dir(), 0, 100000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f);
    struct Case {
        int64_t cursor, position;  // -1: the view ends with the file's last column
    };
    for (const Case& c : {Case{50000, 2500 - kDrawingWidth / 2}, Case{5000, 0}, Case{99000, -1}}) {
        SCOPED_TRACE(c.cursor);
        w->m_cursor_time = c.cursor;
        w->m_scroll_x = 77;
        w->RelayoutAndRedraw(nullptr, 1);
        // Centred on a cursor near the end, the view would run past the file.
        const int64_t largest =
            timed_largest_position(0, 100000, 0.05f, w->m_signal_area.right - w->m_signal_area.left);
        const int64_t position = c.position >= 0 ? c.position : largest + 1;
        EXPECT_EQ(position, w->m_scroll_x);
        EXPECT_EQ(position, Set().scroll_position);
        const int x = w->TimeToX(c.cursor, 0);
        EXPECT_NEAR(kLeft + c.cursor / 20 - position, x, 1);
        EXPECT_LT(x, w->m_signal_area.right) << "the cursor outside the view";
        // The trace under the cursor shows the cursor's value.
        const int value = int(c.cursor / 100) & 0xFF;
        if (value <= 100) {
            EXPECT_FALSE(column_all(w->Front(), x, kWhite, 110 - value - 1, 110 - value + 1));
        }
    }
    // Without recentring the position stays.
    w->m_scroll_x = 300;
    w->RelayoutAndRedraw(nullptr, 0);
    EXPECT_EQ(300, w->m_scroll_x);
    EXPECT_EQ(300, Set().scroll_position);
}

TEST(RowRanges, VisibleRowsAndTheRowsOfABand) {
    std::vector<SignalRow> rows(4);
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].high_y = int16_t(10 + 50 * i);
        rows[i].low_y = int16_t(50 + 50 * i);  // 10-50, 60-100, 110-150, 160-200
    }
    struct Visible {
        int scroll, first, end;
    };
    // One row past the last that starts above the area's bottom (120) is drawn.
    for (const Visible& c : {Visible{0, 0, 4}, Visible{70, 1, 4}, Visible{-60, 0, 3}, Visible{500, 0, 4}}) {
        const RowSpan r = visible_rows(rows.data(), 4, c.scroll, 0, 120);
        EXPECT_EQ(c.first, r.first) << c.scroll;
        EXPECT_EQ(c.end, r.end) << c.scroll;
    }
    struct Band {
        int moving, upper, lower, first, end;
    };
    const Band bands[] = {
        {-1, 55, 105, 1, 3},  // between rows 1 and 2: both
        {-1, 55, 90, 1, 2},   // inside row 1: only it
        {3, 55, 105, 1, 3},   // the moved row comes later: from row 1
        {0, 55, 105, 0, 3},   // the moved row comes first
        {-1, 170, 190, 3, 4}, // the last row
    };
    for (const Band& b : bands) {
        const RowSpan r = band_rows(rows.data(), 4, b.moving, b.upper, b.lower);
        EXPECT_EQ(b.first, r.first) << b.upper << "-" << b.lower << " moving " << b.moving;
        EXPECT_EQ(b.end, r.end) << b.upper << "-" << b.lower << " moving " << b.moving;
    }
}

TEST(RowGridSnap, TopsGoOnTheGridAndBitRowsDoNotShareOne) {
    struct Row {
        uint16_t type;
        int top, height, want_top;
    };
    struct Case {
        int bin_default;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        // Gap 5, step 20: 47 -> 45; the next bit row at 45 goes one step lower.
        {15, {{kRowTypeBit, 47, 15, 45}, {kRowTypeBit, 45, 15, 65}, {kRowTypeBit, 130, 15, 125}}},
        // A register row between bit rows is not pushed.
        {15, {{kRowTypeBit, 40, 15, 45}, {0, 30, 60, 25}, {kRowTypeBit, 20, 15, 25}}},
        // 12 mod 5 = 2: gap 2, step 14.
        {12, {{kRowTypeBit, 30, 12, 30}, {kRowTypeBit, 29, 12, 44}}},
        // 16 mod 5 = 1: gap 5, step 21.
        {16, {{kRowTypeBit, 50, 16, 47}}},
    };
    for (const Case& c : cases) {
        std::vector<SignalRow> rows(c.rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            rows[i].type = c.rows[i].type;
            rows[i].high_y = int16_t(c.rows[i].top);
            rows[i].low_y = int16_t(c.rows[i].top + c.rows[i].height);
        }
        snap_rows_to_grid(rows.data(), int(rows.size()), c.bin_default);
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(c.rows[i].want_top, rows[i].high_y) << c.bin_default << " row " << i;
            EXPECT_EQ(c.rows[i].height, rows[i].low_y - rows[i].high_y);
        }
    }
}

TEST_F(ShownFile, SnappingWritesTheRowsBackAndWaitsForFreeArrangement) {
    Open(write_timed_file(scratch_dir(), 0, 10000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f, 2);
    for (int i = 0; i < 2; ++i) {
        Set().rows[i].type = kRowTypeBit;
        Set().rows[i].high_y = int16_t(i == 0 ? 47 : 45);
        Set().rows[i].low_y = int16_t(Set().rows[i].high_y + 15);
    }
    Set().row_arrangement = 1;  // stacked automatically: no snapping
    w->SetRowArrangement(2);
    EXPECT_EQ(47, Set().rows[0].high_y);
    w->SetRowArrangement(0);
    EXPECT_EQ(0, Set().row_arrangement & 1);
    w->SetRowArrangement(2);
    EXPECT_EQ(45, Set().rows[0].high_y);
    EXPECT_EQ(65, Set().rows[1].high_y);
    EXPECT_EQ(65, records[1]->row_top[0]);
    EXPECT_EQ(80, records[1]->row_bottom[0]);
}

TEST_F(ShownFile, SnappingBehindAnIndexBaseWritesTheSetsOwnRowEntries) {
    Open(write_timed_file(scratch_dir(), 0, 10000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f, 2);
    // The window shows set 1, whose per-set entries begin at index base 1:
    // its rows live in entry 0, entry 1 belongs to another set.
    core::OnlineSet& own = core::g_project_config->live()->online_sets[1];
    own = Set();
    own.skip_count = 1;
    own.row_arrangement = 0;
    Set().rows = nullptr;
    Set().row_count = 0;
    core::g_window_display_mode[1] = core::g_window_display_mode[0];
    w->m_state.window_index = 1;
    for (int i = 0; i < 2; ++i) {
        own.rows[i].type = kRowTypeBit;
        own.rows[i].high_y = int16_t(i == 0 ? 47 : 45);
        own.rows[i].low_y = int16_t(own.rows[i].high_y + 15);
        records[size_t(i)]->row_top[1] = records[size_t(i)]->row_bottom[1] = int16_t(300 + i);
    }
    w->SetRowArrangement(2);
    EXPECT_EQ(45, records[0]->row_top[0]);
    EXPECT_EQ(65, records[1]->row_top[0]);
    EXPECT_EQ(80, records[1]->row_bottom[0]);
    EXPECT_EQ(301, records[1]->row_top[1]);
    EXPECT_EQ(301, records[1]->row_bottom[1]);
    // The next layout keeps the snapped rows.
    w->LayoutRows(1);
    EXPECT_EQ(45, own.rows[0].high_y);
    EXPECT_EQ(65, own.rows[1].high_y);
}

TEST_F(ShownFile, SamplePointsToggleAndTheCursorColumnStays) {
    Open(write_timed_file(scratch_dir(), 0, 10000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f);
    w->m_next_column = kLeft + 300;
    for (uint8_t want : {uint8_t(1), uint8_t(0)}) {
        w->OnToggleSamplePoints();
        EXPECT_EQ(want, Set().sample_points);
        EXPECT_EQ(kLeft + 300, w->m_next_column);
    }
}

// ---- size --------------------------------------------------------------------------------------

TEST_F(ShownFile, WideningDrawsEveryColumnAtTheViewsTimes) {
    Open(write_timed_file(scratch_dir(), 0, 100000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f);
    Set().placement_defaults[0] = kLeft;
    Set().placement_defaults[1] = 70;
    const int height = 440;
    struct Case {
        const char* what;
        int from, to;
        int adjust;
        bool drawn;
    };
    const Case cases[] = {
        {"50 px wider: every column", 1200, 1250, 0, true},
        {"narrower: nothing", 1250, 1200, 0, false},
        {"OnlineAdjustHeight: everything", 1200, 1200, 1, true},
        {"wider than the area: everything", 100, 1250, 0, true},
    };
    // Far from the middle of the view: a recentring would move it.
    w->m_cursor_time = 20600;
    const int64_t scroll = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        core::g_online_adjust_height = c.adjust;
        g_last_window_width = c.from;
        w->m_scroll_x = scroll;
        w->Front() = QImage(c.to, height, QImage::Format_RGB32);
        w->Client()->resize(c.to, height);
        Grey();
        w->OnSize(0, c.to, height);
        const int right = c.to - 70;
        EXPECT_EQ(right, w->m_signal_area.right);
        EXPECT_EQ(c.to, g_last_window_width);
        EXPECT_EQ(scroll, w->m_scroll_x) << "the view moved";
        EXPECT_EQ(20600, w->m_cursor_time);
        for (int x = kLeft; x < right; ++x) ASSERT_EQ(!c.drawn, column_has(w->Front(), x, kGrey, 20, 100)) << x;
    }
    core::g_online_adjust_height = 0;
}

// ---- close -----------------------------------------------------------------------------------

class ClosingWindow : public ShownFile {
protected:
    void SetUp() override {
        ShownFile::SetUp();
        ASSERT_EQ(core::bind_language_library(0, KORVEX_BIN_DIR), core::kLanguageBound);
    }
    void TearDown() override {
        core::unbind_language_library();
        ShownFile::TearDown();
    }
    // The boxes shown since `from`, by their wording.
    std::vector<std::string> Boxes(size_t from) {
        std::vector<std::string> out;
        const auto seen = user.Seen();
        for (size_t i = from; i < seen.size(); ++i)
            out.push_back(seen[i].text.contains(QStringLiteral("geändert"))            ? "save?"
                          : seen[i].text.contains(QStringLiteral("nicht geschrieben")) ? "write failed"
                                                                                        : "other");
        return out;
    }
    ui::test::ScriptedUser user;
};

TEST_F(ClosingWindow, ModifiedFileIsSavedKeptOrReportedByTheAnswer) {
    struct Case {
        const char* what;
        int auto_save, answer;
        bool remove_file;
        std::vector<std::string> boxes;
        int closes;
        bool saved;
    };
    const Case cases[] = {
        {"auto-save writes unasked", 1, 0, false, {}, 1, true},
        {"Yes writes", 0, platform::kIdYes, false, {"save?"}, 1, true},
        {"No closes unsaved", 0, platform::kIdNo, false, {"save?"}, 1, false},
        {"Cancel keeps", 0, platform::kIdCancel, false, {"save?"}, 0, false},
        {"a failed write keeps", 0, platform::kIdYes, true, {"save?", "write failed"}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::strcpy(Set().name, "Plain");
        const FixtureFile file = write_timed_file(scratch_dir(), 0, 10000, {}, {0, 0, 0, 10, 1, 2, 2024});
        Open(file, 0.05f);
        core::g_project_config->live()->online_set_count = 1;
        std::strcpy(Set().name, "Renamed");
        core::signal_slot_activate(slot, 0);
        core::signal_slot_mark_modified();
        ASSERT_EQ(1, core::signal_slot_is_modified(slot));
        core::g_auto_save = c.auto_save;
        if (c.remove_file) std::filesystem::remove(file.path);
        if (c.answer) user.Answer(c.answer);
        if (c.answer == platform::kIdYes && c.remove_file) user.Answer(platform::kIdOk);
        const size_t seen = user.Seen().size();
        EXPECT_EQ(c.closes, w->OnClose());
        EXPECT_EQ(c.boxes, Boxes(seen));
        EXPECT_EQ(c.closes ? 0 : 1, core::signal_slot_count());
        EXPECT_EQ(c.closes ? core::kStateIdle : core::kStateShowingStoredFile, core::g_recording_state);
        EXPECT_EQ(c.closes ? -1 : slot, w->m_state.displayed_slot);
        if (!c.remove_file) {
            std::ifstream in(file.path, std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            EXPECT_EQ(c.saved, bytes.find("Renamed") != std::string::npos);
        }
        if (c.closes) {
            // The file's own set is free again: nothing of it stays to be
            // taken for one of the project's sets later.
            EXPECT_EQ(-1, Set().owner_key);
            EXPECT_FALSE(Set().file_placed);
            EXPECT_STREQ("", Set().name);
            EXPECT_EQ(0, Set().flags_word & 1) << "a free set is no closed window of the project's";
            slot = -1;
        } else {
            core::signal_slot_clear_modified(slot);
        }
        w.reset();
        if (slot >= 0) core::signal_slot_close(&slot);
        core::g_recording_state = core::kStateShowingStoredFile;
    }
}

TEST_F(ClosingWindow, SecondWindowOfTheFileAsksAndReleasesNothing) {
    Open(write_timed_file(scratch_dir(), 0, 10000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f);
    core::g_project_config->live()->online_set_count = 1;
    std::unique_ptr<COnlineWnd> other(create_signal_window(1));
    other->m_state.displayed_slot = slot;
    core::signal_slot_activate(slot, 0);
    core::signal_slot_mark_modified();
    const size_t seen = user.Seen().size();
    EXPECT_EQ(1, w->OnClose());
    EXPECT_TRUE(Boxes(seen).empty());
    EXPECT_EQ(1, core::signal_slot_is_valid(slot));
    EXPECT_EQ(slot, w->m_state.displayed_slot);
    EXPECT_EQ(core::kStateShowingStoredFile, core::g_recording_state);
    // The last window of the file asks.
    w.reset();
    user.Answer(platform::kIdNo);
    EXPECT_EQ(1, other->OnClose());
    EXPECT_EQ(std::vector<std::string>{"save?"}, Boxes(seen));
    EXPECT_EQ(0, core::signal_slot_count());
    EXPECT_EQ(core::kStateIdle, core::g_recording_state);
    slot = -1;
}

// ---- fitting the time axis ---------------------------------------------------------------------

TEST_F(ShownFile, FitPutsTheWholeFileIntoTheArea) {
    struct Case {
        const char* what;
        int64_t span;
        int same_base, same_cursor, reuse, keep_view;
        float scale_before, scale;
        int64_t stored_cursor, cursor;
    };
    const float fitted = 599.0f / 6000000.0f;
    const Case cases[] = {
        {"10 min into 600 px", 6000000, 0, 0, 0, 0, 0.5f, fitted, 300000, 0},
        {"end = start", 0, 0, 0, 0, 0, 0.5f, 1.0f, 0, 0},
        {"same base, not yet fitted", 6000000, 1, 1, 0, 0, 0.5f, fitted, 300000, 0},
        {"same base and cursor after a fit", 6000000, 1, 1, 1, 0, 0.5f, 0.5f, 300000, 300000},
        {"keep the view", 6000000, 0, 0, 0, 1, 0.5f, 0.5f, 300000, 300000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(write_timed_file(scratch_dir(), 0, c.span, {}, {0, 0, 0, 10, 1, 2, 2024}), c.scale_before);
        Set().placement_defaults[0] = kLeft;
        Set().placement_defaults[1] = 1200 - kLeft - 600;  // a 600-pixel area
        Set().cursor_time = c.stored_cursor;
        core::g_open_with_same_base = c.same_base;
        core::g_open_with_same_cursorpos = c.same_cursor;
        core::g_use_stored_view = c.reuse;
        w->FitTimeAxis(0, c.keep_view);
        EXPECT_EQ(600, w->m_signal_area.right - w->m_signal_area.left);
        EXPECT_FLOAT_EQ(c.scale, Set().time_scale);
        // The cursor time is read back from the cursor's column.
        EXPECT_NEAR(double(c.cursor), double(w->m_cursor_time), 1.0 / c.scale + 1);
        EXPECT_EQ(1, core::g_use_stored_view.load());
        EXPECT_EQ(0, core::g_window_fit_busy.load());
        EXPECT_EQ(0, core::g_window_layout_busy.load());
        w.reset();
        core::signal_rows_free(&Set().rows);
        core::signal_slot_close(&slot);
    }
}

// A window given a file is painted before its own fit (another window's fit
// pumps the events): its cursor, still of what it showed before, stays off
// the file's set, and the fit that keeps the view then shows the file's own.
TEST_F(ShownFile, PaintBeforeTheFitLeavesTheFilesCursor) {
    Open(write_timed_file(scratch_dir(), 0, 10000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f);
    core::g_recording_state = core::kStateShowingStoredFile;
    Set().placement_defaults[0] = kLeft;
    Set().placement_defaults[1] = 1200 - kLeft - 600;
    const int64_t stored = 6000;
    Set().cursor_time = stored;
    w->m_cursor_time = 0;
    w->m_state.fit_due = 1;
    w->DrawCursor(w->m_next_column, 0, nullptr);
    EXPECT_EQ(stored, Set().cursor_time) << "the paint stored the window's former cursor";
    w->m_state.fit_due = 0;
    core::g_use_stored_view = 1;
    w->FitTimeAxis(0, 1);
    EXPECT_NEAR(double(stored), double(w->m_cursor_time), 1.0 / Set().time_scale + 1);
    w.reset();
    core::signal_rows_free(&Set().rows);
    core::signal_slot_close(&slot);
}

TEST_F(ShownFile, CycleExactFitOfAChannelWithoutScansKeepsItsScale) {
    TestDriver::status = 0x10;
    ASSERT_EQ(1, core::g_quellix_api.softdrv_use_ch_num(TestDriver::Slot(), kFixtureChannel));
    struct Case {
        int channel;
        float scale;
    };
    // 2 records of 40 scans, each with its gap: 90 columns' worth; the
    // first row's channel without records in the file: nothing to fit.
    for (const Case& c : {Case{kFixtureChannel, float(1009.0 / 90 * 0.001)}, Case{kFixtureChannel + 1, 0.003f}}) {
        SCOPED_TRACE(c.channel);
        Open(write_cycle_exact_file(scratch_dir(), 2, 40), 0.003f);
        TestDriver::channel = c.channel;
        Set().placement_defaults[0] = kLeft;
        Set().placement_defaults[1] = 70;
        w->FitTimeAxis(0, 0);
        EXPECT_FLOAT_EQ(std::min(c.scale, 0.1f), Set().time_scale);
        w.reset();
        core::signal_rows_free(&Set().rows);
        core::signal_slot_close(&slot);
        TestDriver::channel = kFixtureChannel;
    }
    core::g_quellix_api.softdriver_free_ch_num(kFixtureChannel);
}

// Rows of the shown set made again by the test, as the frame builds them.
class RowsHost final : public SignalWindowHost {
public:
    explicit RowsHost(std::function<void()> make) : make_(std::move(make)) {}
    void SendFrameCommand(int) override {}
    int ChooseSignalWindow(int) override { return -1; }
    int BuildWindowSignalRows(int, int, int) override {
        make_();
        ++builds;
        return 1;
    }
    int builds = 0;

private:
    std::function<void()> make_;
};

TEST_F(ShownFile, CompareFileIsDrawnGreyIntoTheThirdCanvasAndTheWindowKeepsItsOwn) {
    Open(write_timed_file(scratch_dir(), 0, 10000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f);
    const int own = slot;
    // The compared file ends after 5,000 units: column 250.
    const std::string dir = scratch_dir() + "/second";
    std::filesystem::create_directories(dir);
    int second = -1;
    std::string error;
    ASSERT_EQ(core::kSlotOpened, core::signal_file_open_into_slot(write_timed_file(dir, 0, 5000, {}, {0, 0, 0, 10, 1, 2, 2024}).path,
                                                                   &second, -1, -1, &error))
        << error;
    RowsHost host([this] {
        if (Set().rows && Set().row_count == 1) return;
        MakeRows(1, kAddrTypeByte);
        Set().rows[0] = SignalRow{};
        Set().rows[0].record = records[0];
        Set().rows[0].high_y = 10;
        Set().rows[0].low_y = 110;
        Set().rows[0].height = 100;
        Set().rows[0].type = kAddrTypeByte;
        records[0]->option_word = kAddrOptionFixedRange;
        records[0]->raw_minimum = 0;
        records[0]->raw_maximum = 100;
    });
    set_signal_window_host(&host);
    core::signal_slot_activate(own, 0);
    Set().scroll_position = 0;
    w->m_next_column = kLeft + 300;
    w->m_third_canvas.fill(kGrey);
    EXPECT_EQ(0, w->RenderCompareFile(second, 0));
    set_signal_window_host(nullptr);
    EXPECT_EQ(2, host.builds);  // for the compared file and back
    EXPECT_EQ(own, w->m_state.displayed_slot);
    EXPECT_EQ(kLeft + 300, w->m_next_column);
    EXPECT_FLOAT_EQ(0.05f, Set().time_scale);
    const QImage& third = w->m_third_canvas;
    const QRgb drawn = rgb_of(kColourResumed);
    for (int j = 0; j < 240; j += 7) EXPECT_EQ(drawn, at(third, kLeft + j, 110 - value_at(j, 0))) << j;
    for (int j = 260; j < kDrawingWidth; j += 7) EXPECT_TRUE(column_all(third, kLeft + j, kWhite, 5, 115)) << j;
    core::signal_slot_close(&second);
}

TEST_F(ShownFile, WindowClosedDuringTheRelayoutPumpIsLeftAlone) {
    Open(write_timed_file(scratch_dir(), 0, 10000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f);
    COnlineWnd* raw = w.release();
    const QPointer<COnlineWnd> alive(raw);
    raw->m_state.displayed_slot = -1;  // nothing to ask on closing
    QMetaObject::invokeMethod(raw, [raw] { raw->close(); }, Qt::QueuedConnection);
    raw->Front().fill(kGrey);
    raw->FlushAndRelayout();
    EXPECT_EQ(0, core::g_window_layout_busy.load());
    if (alive) {
        EXPECT_EQ(1, raw->m_state.closing);
        EXPECT_EQ(kGrey, at(raw->Front(), kLeft + 10, 100));  // not drawn
        delete raw;
    }
}

TEST_F(ShownFile, WindowClosedWhileItsFitPumpsEndsTheFit) {
    Open(write_timed_file(scratch_dir(), 0, 10000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f);
    COnlineWnd* raw = w.release();
    const QPointer<COnlineWnd> alive(raw);
    // The frame closes the window while the fit dispatches what waits.
    QMetaObject::invokeMethod(
        raw,
        [raw] {
            raw->m_state.closing = 1;
            raw->close();
        },
        Qt::QueuedConnection);
    raw->FitTimeAxis(0, 0);
    // The frame's commands wait while a fit runs; this one is over.
    EXPECT_EQ(0, core::g_window_fit_busy.load());
    EXPECT_EQ(0, core::g_window_layout_busy.load());
    if (alive) delete raw;
}

// Under xvfb-run: a shown file in a real MDI area, fitted, with a marker,
// a time-difference bar and the time-axis bar.
TEST_F(ShownFile, XvfbShownFileWithMarkerBarAndTimeAxis) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    Open(write_timed_file(scratch_dir(), 0, 30000, {12000, 21000}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f, 2);
    COnlineWnd* raw = w.release();
    QMdiArea area;
    ASSERT_TRUE(ShowIn(area, raw));
    ASSERT_EQ(1, raw->m_measurements.Add(-1));
    raw->m_measurements.GetAt(0)->SetStartTime(6000);
    raw->m_measurements.GetAt(0)->SetEndTime(15000);
    raw->FitTimeAxis(0, 0);
    const int width = raw->m_signal_area.right - raw->m_signal_area.left;
    ASSERT_GT(width, 400);
    // The fitted file fills the area: its last value (300) near the right edge.
    EXPECT_NEAR(Set().time_scale, float(width - 1) / 30000.0f, 1e-7);
    raw->AddMarker(0, raw->m_signal_area.left + width / 2, 150, raw->m_signal_area.left + width / 3, 90, "Marke");
    raw->RelayoutNow();
    QCoreApplication::processEvents();
    const QImage& front = raw->Front();
    const int label = raw->m_measurements.GetLabelHeight();
    // Traces in both rows across the file, below the label band.
    for (int row = 0; row < 2; ++row) {
        const SignalRow& r = Set().rows[row];
        int drawn = 0;
        for (int x = raw->m_signal_area.left; x < raw->m_signal_area.right; x += 10)
            drawn += !column_all(front, x, kWhite, label + r.high_y, label + r.low_y);
        EXPECT_GT(drawn, width / 10 - 3) << row;
    }
    ui::test::save_screen(&area, "signal_window_shown_file");
    area.removeSubWindow(raw);
    delete raw;
}


// Under xvfb-run: a row's top or bottom edge dragged in the name pane with
// the mouse, let go off the grid (the edge snaps to it): the row's trace is
// then drawn within the row's new edges, not over the neighbouring rows.
TEST_F(ShownFile, XvfbTraceStaysInItsRowAfterItsEdgeIsDragged) {
    if (!std::getenv("KORVEX_XVFB")) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    struct Case {
        const char* what;
        int part;  // the name pane's part: 2 the top handle, 3 the bottom one
        int by;    // pixels the edge is dragged down
    } cases[] = {{"bottom edge up", 3, -23}, {"bottom edge down", 3, 17}, {"top edge down", 2, 13}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(write_timed_file(scratch_dir(), 0, 30000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f, 2);
        Set().rows[1].colour = 0x00C000;  // the neighbour in a colour of its own
        COnlineWnd* raw = w.get();
        QMdiArea area;
        ASSERT_TRUE(ShowIn(area, raw));
        raw->FitTimeAxis(0, 0);
        raw->RelayoutNow();
        QCoreApplication::processEvents();
        // The handle of the first row, found where the name pane says it is.
        QPoint handle(-1, -1);
        for (int y = 0; y < raw->m_signal_area.bottom && handle.x() < 0; ++y)
            for (int x = 0; x < raw->m_signal_area.left && handle.x() < 0; ++x) {
                int index = -1, part = 0;
                if (raw->m_name_pane.HitTest(QPoint(x, y), &index, &part, false) && index == 0 && part == c.part)
                    handle = QPoint(x, y);
            }
        ASSERT_GE(handle.x(), 0) << "no handle";
        QWidget* client = raw->Client();
        QTest::mouseMove(client, handle);
        QTest::mousePress(client, Qt::LeftButton, {}, handle);
        const int step = c.by > 0 ? 1 : -1;
        for (int d = step; d != c.by + step; d += step) QTest::mouseMove(client, handle + QPoint(0, d));
        QTest::mouseRelease(client, Qt::LeftButton, {}, handle + QPoint(0, c.by));
        QCoreApplication::processEvents();
        const SignalRow& row = Set().rows[0];
        const int label = raw->m_measurements.GetLabelHeight();
        const QRgb colour = rgb_of(uint32_t(row.colour));
        const QImage& front = raw->Front();
        int inside = 0, outside = 0;
        for (int x = raw->m_signal_area.left + 2; x < raw->m_signal_area.right - 2; ++x)
            for (int y = 0; y < raw->m_signal_area.bottom; ++y) {
                if (front.pixel(x, y) != colour) continue;
                // A pixel's rounding either way at the edges.
                const int top = label + row.high_y - raw->m_scroll_y, bottom = label + row.low_y - raw->m_scroll_y;
                const bool in_row = y >= top - 1 && y <= bottom + 1;
                (in_row ? inside : outside) += 1;
            }
        EXPECT_GT(inside, 100) << "the row's trace";
        EXPECT_EQ(0, outside) << "the trace beyond the row's edges " << row.high_y << ".." << row.low_y;
        ui::test::save_screen(&area, "signal_window_row_edge_dragged");
        area.removeSubWindow(raw);
        w.reset();
    }
}


// The text display's name column holds the widest of the names it shows
// in the table's bold font, whichever name is widest in the window's own
// font or comes last.
TEST_F(ShownFile, TextTableNameColumnHoldsTheWidestName) {
    // 10 pixels a character in the window's font; in the table's bold
    // font 30, a W 50.
    set_text_extent_for_test([](const QFont& f, const QString& t) {
        int width = 0;
        for (QChar ch : t) width += f.weight() < QFont::DemiBold ? 10 : ch == QLatin1Char('W') ? 50 : 30;
        return TextExtent{width, 16};
    });
    core::g_address_display = 1;  // the lines name their symbols
    struct Case {
        const char* first;
        const char* last;
    } cases[] = {{"MW 10", "MD 20"}, {"MD 20", "MW 10"}, {"MW    10", "MD 20"}, {"E 0.0", "MB 30"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        Open(write_timed_file(scratch_dir(), 0, 10000, {}, {0, 0, 0, 10, 1, 2, 2024}), 0.05f, 2);
        std::snprintf(records[0]->symbol, sizeof records[0]->symbol, "%s", c.first);
        std::snprintf(records[1]->symbol, sizeof records[1]->symbol, "%s", c.last);
        w->Client()->resize(900, 440);
        CDC dc(&w->Front());
        w->PaintTextTable(dc, 0);
        // Drawn from x 2, clipped 2 pixels short of the field's border.
        for (const char* name : {c.first, c.last}) {
            const int bold = text_extent(QFont(QString(), -1, QFont::Bold), QString::fromLatin1(name)).width;
            EXPECT_GE(w->m_name_column_width - 4, bold) << name;
        }
        w.reset();
    }
    set_text_extent_for_test({});
}

}  // namespace
