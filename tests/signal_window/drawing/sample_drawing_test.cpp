// Sample drawing rendered into the window's canvases, and the text table.
#include <gtest/gtest.h>

#include <QPainter>
#include <QScrollBar>
#include <functional>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/consumer/channel_table.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/shared_helpers.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/window/graphic.h"
#include "signal_window/drawing/row_layout.h"
#include "signal_window/drawing/sample_drawing.h"
#include "signal_window/panes/ui/text_table.h"
#include "sigwin_fixtures.h"
#include "ui/system_colors.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

constexpr uint32_t kRowColour = 0x0000C0;

// A live window (a recording runs) over set 0 with a group of the set's rows.
class Samples : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        core::g_recording_state = 1;
        g->m_file_slot = core::kProjectSlot;
        g->m_time_base_pending = 0;
        g->m_signal_area = {kLeft, 0, kRight, 400};
        g->Front() = QImage(1200, 440, QImage::Format_RGB32);
        g->Front().fill(Qt::white);
    }

    // Rows of `type` stacked 120 px apart (top 10 + 120 i, 100 high), raw
    // range lo..hi, all current, the first column already drawn once.
    void Rows(int count, uint16_t type, uint32_t lo = 0, uint32_t hi = 100) {
        MakeRows(count, type);
        for (int i = 0; i < count; ++i) {
            SignalRow& row = Set().rows[i];
            row.high_y = int16_t(10 + 120 * i);
            row.low_y = int16_t(110 + 120 * i);
            row.height = 100;
            row.colour = kRowColour;
            records[size_t(i)]->option_word = 0;  // the observed range
            records[size_t(i)]->bit_display = 0;
            records[size_t(i)]->running_minimum = lo;
            records[size_t(i)]->running_maximum = hi;
            records[size_t(i)]->new_value = 1;
            set_row_value_range(row);
            g->m_row_current[size_t(i)] = 1;
        }
        group = core::ChannelGroup{count, records.data()};
        Set().bar_display = 0;
        g->CreateBackBuffers(0);
        g->m_trace_canvas.fill(Qt::white);
        g->Front().fill(Qt::white);
        trace = g->m_trace_canvas;
    }
    // One live step at `ms`.
    void Step(int64_t ms, uint8_t status = kStatusSignalRows) {
        CDC screen(&g->Front());
        g->DrawSamples(0, screen, &group, ms, status, -1, -1, 0);
    }
    // Draws one column at x with the records' current values.
    void Column(int x) {
        g->m_next_column = x;
        g->m_last_drawn_time = 0;
        Step(30);  // 30 ms at 0.005 px per 0.1 ms: one column and a half
    }
    const QImage& Trace() const { return g->m_trace_canvas; }
    // `count` columns of the first row drawn on a page, column i at
    // first + step x i with the value value(i).
    QImage Paper(int count, int first, int step, const std::function<uint32_t(int)>& value) {
        QImage paper(1200, 440, QImage::Format_RGB32);
        paper.fill(Qt::white);
        QPainter painter(&paper);
        CDC dc(&painter);
        g->m_printing = 1;
        g->m_rows_per_page = 1;
        for (int i = 0; i < count; ++i) {
            records[0]->scaled_raw = int32_t(value(i));
            g->m_next_column = first + step * i;
            g->m_last_drawn_time = 0;
            g->DrawSamples(0, dc, &group, 30, kStatusSignalRows, -1, -1, 0);
        }
        g->m_printing = 0;
        painter.end();
        return paper;
    }

    core::ChannelGroup group{};
    QImage trace;
};

TEST_F(Samples, LiveStepsDrawTheColumnsTheirTimeCovers) {
    struct Case {
        const char* what;
        int driver_status;
        float scale;
        int64_t elapsed;
        int columns;
        bool time_kept;
    };
    const Case cases[] = {
        {"half a column", 255, 0.005f, 10, 0, true},       // 10 ms x 0.05 = 0.5
        {"one column and a half", 255, 0.005f, 30, 1, false},
        {"more than twenty", 255, 0.005f, 1000, 20, false},
        {"inside the PLC, no time", 0x10, 0.005f, 0, 2, true},
        {"inside the PLC, long", 240, 0.005f, 5000, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestDriver::status = c.driver_status;
        Rows(1, kAddrTypeWord);
        g->GetCycleMode(0, true);
        Set().time_scale = c.scale;
        records[0]->scaled_raw = 50;
        g->m_next_column = 300;
        g->m_last_drawn_time = 1000;
        g->m_previous_pass_column = 300;
        const QImage before = g->Front();
        Step(1000 + c.elapsed);
        EXPECT_EQ(300 + c.columns, g->m_next_column);
        EXPECT_EQ(c.time_kept ? 1000 : 1000 + c.elapsed, g->m_last_drawn_time);
        if (c.columns == 0) {
            EXPECT_EQ(before, g->Front());
            EXPECT_EQ(trace, Trace());
        }
        // Each drawn column shows the value's point (y 60) on the screen.
        for (int x = 300; x < 300 + c.columns; ++x) EXPECT_NE(kWhite, at(g->Front(), x, 60)) << x;
        EXPECT_EQ(kWhite, at(g->Front(), 300 + c.columns + 1, 60));
        // The blank columns ahead of the pen.
        if (c.columns > 0) {
            for (int x = g->m_next_column; x <= g->m_next_column + 5; ++x) EXPECT_EQ(kWhite, at(Trace(), x, 60)) << x;
        }
    }
}

TEST_F(Samples, BitRowDrawsLevelsAndEdges) {
    Rows(1, kAddrTypeBit);
    Set().rows[0].type = kRowTypeBit;
    Set().bar_display = 0;
    const QRgb colour = rgb_of(kRowColour);
    const int values[] = {1, 1, 1, 0, 0, 1};
    for (int i = 0; i < 6; ++i) {
        records[0]->scaled_raw = values[i];
        Column(400 + i);
    }
    // The first column has no previous point: nothing but the point's slot.
    EXPECT_EQ(kWhite, at(Trace(), 400, 10));
    EXPECT_EQ(kWhite, at(Trace(), 400, 60));
    for (int x : {401, 402}) {  // staying at 1: points on the top line
        EXPECT_EQ(colour, at(Trace(), x, 10)) << x;
        EXPECT_EQ(kWhite, at(Trace(), x, 60)) << x;
        EXPECT_EQ(kWhite, at(Trace(), x, 110)) << x;
    }
    for (int y = 10; y <= 110; y += 10) {  // the falling and the rising edge
        EXPECT_EQ(colour, at(Trace(), 403, y)) << y;
        EXPECT_EQ(colour, at(Trace(), 405, y)) << y;
    }
    EXPECT_EQ(colour, at(Trace(), 404, 110));
    EXPECT_EQ(kWhite, at(Trace(), 404, 60));

    // Bar display fills the row at 1 and keeps a point on the bottom line at 0.
    Set().bar_display = 1;
    for (int i = 0; i < 4; ++i) {
        records[0]->scaled_raw = i < 2 ? 1 : 0;
        Column(500 + i);
    }
    for (int x : {500, 501}) {
        EXPECT_EQ(colour, at(Trace(), x, 60)) << x;
        EXPECT_EQ(colour, at(Trace(), x, 110)) << x;
    }
    for (int x : {502, 503}) {
        EXPECT_EQ(kWhite, at(Trace(), x, 60)) << x;
        EXPECT_EQ(colour, at(Trace(), x, 110)) << x;
    }
}

TEST_F(Samples, WordInLanesGivesSixteenLanesOnePixelApart) {
    Rows(1, kAddrTypeWord);
    records[0]->bit_display = 1;
    // 16 lanes between 10 and 110: h = (110 - 15 - 10) / 16 = 5, lane k's
    // bottom at 15 + 6 k, its top 4 above.
    records[0]->scaled_raw = 0x8001;
    Column(600);
    records[0]->scaled_raw = 0x0001;
    Column(601);
    const QRgb colour = rgb_of(kRowColour);
    for (int k = 0; k < 16; ++k) {
        const int bottom = 15 + 6 * k, top = bottom - 4;
        const bool set = k == 0 || k == 15;  // bit 15 on top, bit 0 at the bottom
        EXPECT_EQ(colour, at(Trace(), 600, set ? top : bottom)) << k;
        EXPECT_EQ(kWhite, at(Trace(), 600, set ? bottom : top)) << k;
        if (k < 15) {
            EXPECT_EQ(kWhite, at(Trace(), 600, bottom + 1)) << k;  // the gap
        }
    }
    // Bit 15 falls: its lane's edge from top to bottom.
    for (int y = 11; y <= 15; ++y) EXPECT_EQ(colour, at(Trace(), 601, y)) << y;
    EXPECT_EQ(kWhite, at(Trace(), 601, 21 - 4));
    // Another width gets no lanes: it is drawn as a curve.
    EXPECT_EQ(0, lane_count(kAddrTypeBit));
    EXPECT_EQ(32, lane_count(kAddrTypeDword | kAddrTypeSigned));
}

TEST_F(Samples, LaneRisingFromAnAllZeroValueDrawsItsEdge) {
    Rows(1, kAddrTypeWord);
    records[0]->bit_display = 1;
    const QRgb colour = rgb_of(kRowColour);
    // All bits 0, then bit 15 and bit 0 rise; after a cleared table the
    // first column has no previous value and draws no edge.
    const uint32_t values[] = {0x0000, 0x8001, 0x8001, 0x0000, 0x8000};
    for (int i = 0; i < 5; ++i) {
        records[0]->scaled_raw = values[i];
        Column(700 + i);
    }
    for (int x : {701, 704}) {  // rising: lane 0's edge from bottom (15) to top (11)
        for (int y = 11; y <= 15; ++y) EXPECT_EQ(colour, at(Trace(), x, y)) << x << " " << y;
    }
    for (int y = 101; y <= 105; ++y) EXPECT_EQ(colour, at(Trace(), 701, y)) << y;  // bit 0 rises too
    EXPECT_EQ(kWhite, at(Trace(), 702, 13));  // staying at 1: a point on the lane top
    EXPECT_EQ(kWhite, at(Trace(), 700, 13));  // staying at 0
    EXPECT_EQ(kWhite, at(Trace(), 704, 103));  // bit 0 stays 0

    // A cleared table starts over: the value found becomes the previous one.
    g->ForgetLastPoints();
    records[0]->scaled_raw = 0x8000;
    Column(710);
    EXPECT_EQ(colour, at(Trace(), 710, 11));
    EXPECT_EQ(kWhite, at(Trace(), 710, 13));
}

TEST_F(Samples, ValuesOutsideTheRangeAreClippedAndLeftOffPaper) {
    Rows(1, kAddrTypeWord, 0, 100);  // 1 px per unit
    const QRgb grey = rgb_of(kColourClipped);
    struct Case {
        uint32_t raw;
        int y;
        QRgb colour;
    };
    const Case cases[] = {{200, 10, grey}, {50, 60, rgb_of(kRowColour)}, {0, 110, rgb_of(kRowColour)}};
    int x = 700;
    for (const Case& c : cases) {
        records[0]->scaled_raw = int32_t(c.raw);
        Column(x);
        Column(x + 1);
        EXPECT_EQ(c.colour, at(Trace(), x + 1, c.y)) << c.raw;
        x += 10;
    }
    // A float that is no number is not clipped and keeps to the row.
    Set().rows[0].type = kRowTypeFloat | kRowTypeSigned;
    records[0]->type = kAddrTypeFloat | kAddrTypeSigned;
    records[0]->running_minimum = std::bit_cast<uint32_t>(0.0f);
    records[0]->running_maximum = std::bit_cast<uint32_t>(100.0f);
    set_row_value_range(Set().rows[0]);
    bool clipped = true;
    EXPECT_EQ(110, register_y(Set().rows[0], std::bit_cast<uint32_t>(std::nanf("")), 1.0, &clipped));
    EXPECT_FALSE(clipped);
    EXPECT_EQ(10, register_y(Set().rows[0], std::bit_cast<uint32_t>(1e30f), 1.0, &clipped));
    EXPECT_TRUE(clipped);

    // On paper the clipped stretch is left out, the rest is drawn.
    Rows(1, kAddrTypeWord, 0, 100);
    const QImage paper = Paper(4, 800, 2, [](int i) { return i < 2 ? 200u : 50u; });
    for (int x = 799; x <= 802; ++x) EXPECT_EQ(kWhite, at(paper, x, 10)) << x;
    EXPECT_NE(kWhite, at(paper, 806, 60));
}

// A live row starts with the range its recording starts with, which has
// seen no value; each value the consumer has taken into the observed range
// is drawn in the row's colour within the row at once, not clipped to the
// range the row held. A fixed range still clips.
TEST_F(Samples, LiveRowTakesTheObservedRangeAsValuesArrive) {
    struct Case {
        const char* what;
        uint16_t type;
        uint32_t start_lo, start_hi;  // nothing observed yet
        bool fixed;
        int first_y, second_y;
        uint32_t colour;
    };
    const Case cases[] = {
        {"unsigned", kAddrTypeWord, 0xFFFFFFFFu, 0, false, 110, 10, kRowColour},
        {"signed", kAddrTypeWord | kAddrTypeSigned, 0x7FFFFFFFu, 0x80000000u, false, 110, 10, kRowColour},
        {"fixed 0..100", kAddrTypeWord, 0, 100, true, 60, 10, kColourClipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rows(1, c.type, c.start_lo, c.start_hi);
        Set().rows[0].type = uint16_t(c.type & 0xFF);
        if (c.fixed) {
            records[0]->option_word = kAddrOptionFixedRange;
            records[0]->raw_minimum = 0;
            records[0]->raw_maximum = 100;
        }
        set_row_value_range(Set().rows[0]);
        g->m_previous_pass_column = 0;  // within the sweep: no renewal by a new sweep
        // The first value, then one above it, each as the consumer observed it.
        const uint32_t values[] = {50, 150};
        const int ys[] = {c.first_y, c.second_y};
        for (int i = 0; i < 2; ++i) {
            records[0]->scaled_raw = int32_t(values[i]);
            records[0]->running_minimum = 50;
            records[0]->running_maximum = values[i];
            Column(600 + 2 * i);
            EXPECT_EQ(rgb_of(i == 0 && c.fixed ? kRowColour : c.colour), at(Trace(), 600 + 2 * i, ys[i])) << values[i];
        }
    }
}

// A page draws every third column: the levels of bit rows and of lanes run
// on from the column drawn before, up to their edges.
TEST_F(Samples, PaperDrawsLevelsOverTheColumnsAPageStepsOver) {
    struct Case {
        const char* what;
        uint16_t type;
        bool lanes;
        uint32_t high, low;
        int high_y, low_y;  // the level lines: the row's, or bit 15's lane
    };
    const Case cases[] = {
        {"bit row", kAddrTypeBit, false, 1, 0, 10, 110},
        // No gap between lanes on a page 400 px high: 16 lanes of 6 px.
        {"word in lanes", kAddrTypeWord, true, 0x8000, 0x0000, 11, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rows(1, c.type);
        if (!c.lanes) Set().rows[0].type = kRowTypeBit;
        records[0]->bit_display = c.lanes ? 1 : 0;
        g->ForgetLastPoints();
        const QImage paper = Paper(4, 800, 3, [&](int i) { return i < 2 ? c.high : c.low; });
        // High from 800 up to the falling edge at 806, low after it.
        for (int x = 800; x <= 806; ++x) EXPECT_NE(kWhite, at(paper, x, c.high_y)) << x;
        for (int x = 806; x <= 809; ++x) EXPECT_NE(kWhite, at(paper, x, c.low_y)) << x;
        EXPECT_EQ(kWhite, at(paper, 808, c.high_y));
        EXPECT_EQ(kWhite, at(paper, 803, c.low_y));
        // Nothing before the first column, which had no point before it.
        EXPECT_EQ(kWhite, at(paper, 799, c.high_y));
    }
}

TEST_F(Samples, NegativeFactorPutsTheRawMaximumOnTheBottom) {
    struct Case {
        const char* what;
        uint16_t type;
        int32_t lo, hi;
    };
    const Case cases[] = {{"unsigned", kAddrTypeWord, 0, 200}, {"signed", kAddrTypeWord | kAddrTypeSigned, -100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rows(1, c.type, uint32_t(c.lo), uint32_t(c.hi));
        Set().rows[0].type = uint16_t(c.type & 0xFF);
        records[0]->factor = -1.0;
        set_row_value_range(Set().rows[0]);
        const QRgb colour = rgb_of(kRowColour);
        const int32_t values[] = {c.hi, c.lo, (c.lo + c.hi) / 2};
        const int ys[] = {110, 10, 60};
        for (int i = 0; i < 3; ++i) {
            records[0]->scaled_raw = values[i];
            Column(900 + 10 * i);
            Column(901 + 10 * i);
            EXPECT_EQ(colour, at(Trace(), 901 + 10 * i, ys[i])) << values[i];
        }
    }
}

TEST_F(Samples, TheSweepWrapsWithoutALineFromTheRightEdge) {
    Rows(1, kAddrTypeWord, 0, 100);
    records[0]->scaled_raw = 100;  // top line
    Column(kRight - 2);
    Column(kRight - 1);
    EXPECT_EQ(kLeft, g->m_next_column);
    records[0]->scaled_raw = 0;    // bottom line at the left edge
    g->m_last_drawn_time = 0;
    Step(30);
    const QRgb colour = rgb_of(kRowColour);
    EXPECT_EQ(colour, at(Trace(), kLeft, 110));
    for (int y = 10; y < 110; y += 5) EXPECT_EQ(kWhite, at(Trace(), kLeft, y)) << y;
    // The left column reaches the screen with the next one.
    EXPECT_EQ(kWhite, at(g->Front(), kLeft, 110));
    g->m_last_drawn_time = 0;
    Step(30);
    EXPECT_EQ(colour, at(g->Front(), kLeft, 110));
    EXPECT_EQ(kLeft + 2, g->m_next_column);
}

TEST_F(Samples, TriggerInAStepWithoutAColumnMarksTheNextDrawnOne) {
    Rows(1, kAddrTypeWord, 0, 100);
    records[0]->scaled_raw = 50;
    g->m_next_column = 450;
    g->m_last_drawn_time = 1000;
    g->m_new_events_flag = 1;
    Step(1010);  // half a column
    EXPECT_EQ(450, g->m_next_column);
    EXPECT_EQ(1, g->m_new_events_flag);
    Step(1025);
    EXPECT_EQ(451, g->m_next_column);
    EXPECT_EQ(0, g->m_new_events_flag);
    EXPECT_EQ(1, g->m_trigger_columns[450]);
    int black = 0;
    for (int y = 200; y < 400; ++y) black += at(Trace(), 450, y) == 0xFF000000u;
    EXPECT_GT(black, 40);   // dashed: black and gaps
    EXPECT_LT(black, 200);
    Step(1045);
    EXPECT_EQ(0, g->m_trigger_columns[451]);
}

TEST_F(Samples, ColoursFollowWhetherTheSignalIsCurrent) {
    Rows(1, kAddrTypeWord, 0, 100);
    records[0]->scaled_raw = 50;
    struct Case {
        const char* what;
        int current;
        int flags;
        uint32_t colour;
    };
    const Case cases[] = {
        {"current", 1, 0, kRowColour},
        {"no longer current: its last value", 0, 0, kColourStale},
        {"current again: the first column", 1, 0, kColourResumed},
        {"and the next one", 1, 0, kRowColour},
        {"grey asked for", 1, kSamplesGrey, kColourResumed},
    };
    int x = 300;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        records[0]->new_value = uint8_t(c.current);
        g->m_next_column = x;
        g->m_last_drawn_time = 0;
        CDC screen(&g->Front());
        g->DrawSamples(0, screen, &group, 30, kStatusSignalRows, -1, -1, c.flags);
        EXPECT_EQ(rgb_of(c.colour), at(Trace(), x, 60));
        x += 3;
    }
}

TEST_F(Samples, StatusRowsShowTheirBitsInEveryColumnOfAStep) {
    TestDriver::status = 0x10;  // recording inside the PLC: two columns a step
    Rows(kStatusRowCount, kAddrTypeWord);
    g->GetCycleMode(0, true);
    const uint8_t status = 0x05;  // rows 0 and 2
    g->m_next_column = 500;
    for (int x = 500; x <= 510; ++x) g->m_trace_canvas.setPixel(x, 60, qRgb(0, 0, 0));  // an old sweep
    Step(0, status);
    EXPECT_EQ(502, g->m_next_column);
    const QRgb colour = rgb_of(kRowColour);
    for (int x : {500, 501}) {
        for (int k = 0; k < kStatusRowCount; ++k) {
            SCOPED_TRACE(k);
            const int top = 10 + 120 * k, bottom = 110 + 120 * k;
            if (bottom >= Trace().height()) break;
            const bool set = (status >> k) & 1;
            EXPECT_EQ(colour, at(Trace(), x, bottom)) << x;
            EXPECT_EQ(set ? colour : kWhite, at(Trace(), x, (top + bottom) / 2)) << x;
        }
        EXPECT_EQ(colour, at(g->Front(), x, 60)) << x;  // on the screen too
    }
    // The blank column stays six ahead of the pen, whichever column it drew last.
    for (int x : {506, 507}) EXPECT_EQ(kWhite, at(Trace(), x, 60)) << x;
    EXPECT_EQ(0xFF000000u, at(Trace(), 508, 60));
}

// ---- text table ----------------------------------------------------------------------

TEST(TextTableArithmetic, FontHeightAndTheNameThatSizesTheColumn) {
    struct Case {
        int height, lines, names, units, width, expected;
    };
    const Case cases[] = {
        {400, 3, 20, 10, 600, -100},   // tall and few: at most -100
        {400, 40, 20, 10, 600, -10},   // crowded: at least -10
        {800, 10, 100, 0, 600, -68},   // from the height
        {800, 5, 100, 0, 600, -70},    // the names leave room for no more
        {400, 10, 300, 40, 600, -10},  // names wider than the window allows
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, text_table_font_height(0, c.height, c.lines, c.names, c.units, c.width)) << c.lines;
    EXPECT_EQ(600 / 5, text_table_name_width(10, 600));
    EXPECT_EQ(2 * (600 / 3), text_table_name_width(900, 600));
    EXPECT_EQ(304, text_table_name_width(300, 600));

    AddressRecord r{};
    std::snprintf(r.address, sizeof r.address, "MW 10");
    std::snprintf(r.symbol, sizeof r.symbol, "Pressure");
    EXPECT_EQ("MW 10", text_table_name(r, 0));
    EXPECT_EQ("Pressure", text_table_name(r, 1));
    EXPECT_EQ("MW 10", text_table_name(r, 2));  // no comment: the address
    EXPECT_EQ("MW 10", text_table_name(r, 9));
    char comment[] = "Main line";
    r.comment = comment;
    EXPECT_EQ("Main line", text_table_name(r, 2));
    r.comment = nullptr;
}

TEST_F(Samples, TextTableShowsFortyLinesAndScrollsLongerLists) {
    struct Case {
        int rows;
        bool bar;
        int maximum;
        int page;
    };
    for (const Case& c : {Case{41, true, 40, 40}, Case{40, false, 0, 0}, Case{3, false, 0, 0}}) {
        SCOPED_TRACE(c.rows);
        const TextTableBar b = text_table_bar(c.rows);
        EXPECT_EQ(c.bar, b.shown);
        EXPECT_EQ(std::min(c.rows, 40), b.lines);
        Rows(c.rows, kAddrTypeWord);
        Set().window_index = 0;
        g->Client()->resize(600, 440);
        CDC dc(&g->Front());
        g->PaintTextTable(dc, 0);
        EXPECT_EQ(c.bar, !g->VerticalBar()->isHidden());
        if (c.bar) {
            EXPECT_EQ(0, g->VerticalBar()->minimum());
            EXPECT_EQ(c.maximum, scroll_bar_range_maximum(g->VerticalBar()));
            EXPECT_EQ(c.maximum - c.page + 1, g->VerticalBar()->maximum());  // the last line can show
            EXPECT_EQ(c.page, g->VerticalBar()->pageStep());
        }
        EXPECT_EQ(QSize(0, 0), g->Bar()->size());
        EXPECT_GE(g->m_table_font_height, -100);
        EXPECT_LE(g->m_table_font_height, -10);
    }
    // A client without width draws nothing and keeps its columns inside.
    g->Client()->resize(0, 440);
    CDC dc(&g->Front());
    g->PaintTextTable(dc, 0);
    const core::ChannelGroup all{3, records.data()};
    g->UpdateTextTable(0, dc, &all);
    EXPECT_EQ(0, g->m_name_column_width);
}

TEST_F(Samples, TextTableFieldsAreSunkenAndTakeTheGroupsValues) {
    Rows(3, kAddrTypeWord);
    g->Client()->resize(600, 440);
    CDC dc(&g->Front());
    g->PaintTextTable(dc, 0);
    const int l = g->m_table_font_height;
    const int pitch = text_table_pitch(440, 3, l);
    // The signals have no units: the fields still end with their border inside the client.
    ASSERT_EQ(0, g->m_unit_column_width);
    const int left = g->m_name_column_width, right = text_table_field_right(600, g->m_unit_column_width) - 1;
    ASSERT_LT(right + 2, 600);
    for (int line = 0; line < 3; ++line) {
        const int top = text_table_field_top(pitch, l, line), bottom = top - l;
        const int mid = (left + right) / 2;
        EXPECT_EQ(kWhite, at(g->Front(), mid, top));
        EXPECT_EQ(kWhite, at(g->Front(), mid, bottom));
        EXPECT_EQ(0xFF000000u, at(g->Front(), mid, top - 1));
        EXPECT_EQ(rgb_of(0x808080), at(g->Front(), mid, top - 2));
        EXPECT_EQ(rgb_of(0xC0C0C0), at(g->Front(), mid, bottom + 1));
        EXPECT_EQ(0xFF000000u, at(g->Front(), left - 1, (top + bottom) / 2));
        EXPECT_EQ(rgb_of(0xC0C0C0), at(g->Front(), right + 1, (top + bottom) / 2));
        EXPECT_EQ(kWhite, at(g->Front(), right + 2, (top + bottom) / 2));
    }
    // The values: a member with a value, one without, and a group shorter
    // than the rows (its last line stays empty).
    records[0]->new_value = 1;
    records[0]->scaled_value = 12.5;
    records[1]->new_value = 0;
    EXPECT_EQ(core::format_value_8(12.5), text_table_value(*records[0]));
    EXPECT_EQ("   ---   ", text_table_value(*records[1]));
    const core::ChannelGroup two{2, records.data()};
    const QImage before = g->Front();
    g->UpdateTextTable(0, dc, &two);
    const auto dark_in_field = [&](int line) {
        const int top = text_table_field_top(pitch, l, line);
        int dark = 0;
        for (int y = top; y <= top - l; ++y)
            for (int x = left; x < right; ++x) dark += qGray(g->Front().pixel(x, y)) < 128;
        return dark;
    };
    EXPECT_GT(dark_in_field(0), 0);
    EXPECT_GT(dark_in_field(1), 0);
    EXPECT_EQ(0, dark_in_field(2));
}

}  // namespace
