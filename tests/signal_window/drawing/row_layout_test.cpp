#include "signal_window/drawing/row_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

using namespace korvex;
using namespace korvex::sigwin;

namespace {

uint32_t bits(float f) {
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

TEST(RowGrid, GapAndStepFromTheBitRowHeight) {
    struct Case {
        int g, gap, step;
    } cases[] = {{15, 5, 20}, {16, 5, 21}, {17, 2, 19}, {12, 2, 14}, {0, 5, 5}};
    for (const Case& c : cases) {
        const RowGrid grid = row_grid(c.g);
        EXPECT_EQ(c.gap, grid.gap) << c.g;
        EXPECT_EQ(c.step, grid.pitch) << c.g;
    }
}

TEST(RowGrid, StackedHeightsRoundUpOnceAndStay) {
    const RowGrid grid = row_grid(15);
    struct Case {
        int h, expected;
    } cases[] = {{100, 115}, {115, 115}, {101, 115}, {15, 15}, {16, 35}, {0, 15}, {-40, 15}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, stacked_row_height(c.h, grid)) << c.h;
        EXPECT_EQ(c.expected, stacked_row_height(c.expected, grid)) << "laid out again " << c.h;
    }
}

// One online set with rows over a few address records.
struct Rows {
    explicit Rows(std::vector<uint16_t> types) : records(types.size()) {
        set = core::OnlineSet{};
        set.row_arrangement = 1;
        rows = core::signal_rows_allocate(int(types.size()));
        set.rows = rows;
        set.row_count = int(types.size());
        for (size_t i = 0; i < types.size(); ++i) {
            records[i] = AddressRecord{};
            records[i].type = types[i];
            records[i].factor = 1.0;
            records[i].row_top[2] = 0;
            records[i].row_bottom[2] = 100;
            rows[i].record = &records[i];
            rows[i].type = types[i];
        }
    }
    ~Rows() { core::signal_rows_free(&rows); }
    void Layout(int bin = 15, bool copy = true) { layout_rows({&set, 2, bin, copy, nullptr}); }

    core::OnlineSet set;
    SignalRow* rows;
    std::vector<AddressRecord> records;
};

TEST(LayoutRows, StacksRoundedRowsAndCopiesThemIntoTheDisplayRows) {
    Rows r({kAddrTypeWord, kAddrTypeBit, kAddrTypeWord});
    r.Layout();
    const int tops[3] = {5, 125, 145}, bottoms[3] = {120, 140, 260};
    for (int pass = 0; pass < 2; ++pass) {  // a second layout changes nothing
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(tops[i], r.records[size_t(i)].row_top[2]) << i;
            EXPECT_EQ(bottoms[i], r.records[size_t(i)].row_bottom[2]) << i;
            EXPECT_EQ(tops[i], r.rows[i].high_y);
            EXPECT_EQ(bottoms[i], r.rows[i].low_y);
            EXPECT_EQ(tops[i], r.records[size_t(i)].values_b[2]);
            EXPECT_EQ(bottoms[i], r.records[size_t(i)].values_a[2]);
        }
        EXPECT_EQ(115, r.rows[0].height);
        r.Layout();
    }
    EXPECT_EQ(260, rows_bottom(r.set, 2, nullptr));

    // The live cycle-exact display keeps its rows.
    r.records[0].row_top[2] = 300;
    r.set.row_arrangement = 0;
    r.Layout(15, false);
    EXPECT_EQ(5, r.rows[0].high_y);
}

TEST(LayoutRows, ExtremeRowHeightsStayInsideSixteenBits) {
    for (int bin : {0, 30000, 32767}) {
        Rows r(std::vector<uint16_t>(40, kAddrTypeBit));
        r.Layout(bin);
        int previous = -1;
        for (int i = 0; i < 40; ++i) {
            EXPECT_GE(r.records[size_t(i)].row_bottom[2], r.records[size_t(i)].row_top[2]) << bin;
            EXPECT_GE(r.records[size_t(i)].row_bottom[2], previous) << bin;
            previous = r.records[size_t(i)].row_bottom[2];
        }
    }
    Rows outside({kAddrTypeWord});
    outside.set.skip_count = 10;  // set 2 lies below the index base
    outside.Layout();
    EXPECT_EQ(100, outside.records[0].row_bottom[2]);
}

TEST(RowValueRange, RangesAndScales) {
    struct Case {
        const char* what;
        uint16_t type;
        double factor;
        bool fixed;
        uint32_t lo, hi;
        uint32_t want_lo, want_hi;
        float scale;  // for a height of 100
    } cases[] = {
        {"signed 7..7", kAddrTypeWord | kAddrTypeSigned, 1, false, 7, 7, 7, 8, 100.0f},
        {"unsigned 7..7", kAddrTypeWord, 1, false, 7, 7, 7, 7, 1.0f},
        {"unsigned 0..200", kAddrTypeWord, 1, false, 0, 200, 0, 200, 0.5f},
        {"unsigned, factor -1", kAddrTypeWord, -1, false, 10, 20, 20, 10, -10.0f},
        {"unsigned, factor 0", kAddrTypeDword, 0, false, 0, 0xFFFFFFFF, 0xFFFFFFFF, 0, float(-100.0 / 4294967295.0)},
        {"signed -50..50", kAddrTypeWord | kAddrTypeSigned, 1, false, uint32_t(-50), 50, uint32_t(-50), 50, 1.0f},
        // Turned round by the factor with its span kept.
        {"signed, factor -1", kAddrTypeWord | kAddrTypeSigned, -1, false, uint32_t(-50), 50, 50, uint32_t(-50), -1.0f},
        {"signed 7..7, factor -1", kAddrTypeWord | kAddrTypeSigned, -1, false, 7, 7, 8, 7, -100.0f},
        {"explicit range", kAddrTypeWord, 1, true, 0, 400, 0, 400, 0.25f},
        {"float -2..-1", kAddrTypeFloat | kAddrTypeSigned, 1, false, bits(-2.0f), bits(-1.0f), bits(-2.0f), bits(-1.0f),
         100.0f},
        {"float 3..3", kAddrTypeFloat | kAddrTypeSigned, 1, false, bits(3.0f), bits(3.0f), bits(3.0f), bits(4.0f), 100.0f},
    };
    for (const Case& c : cases) {
        AddressRecord rec{};
        rec.type = c.type;
        rec.factor = c.factor;
        if (c.fixed) {
            rec.option_word = kAddrOptionFixedRange;
            rec.raw_minimum = c.lo;
            rec.raw_maximum = c.hi;
        } else {
            rec.running_minimum = c.lo;
            rec.running_maximum = c.hi;
        }
        SignalRow row{};
        row.record = &rec;
        row.type = c.type;
        row.high_y = 10;
        row.low_y = 110;
        row.height = 100;
        set_row_value_range(row);
        EXPECT_EQ(c.want_lo, row.range_minimum) << c.what;
        EXPECT_EQ(c.want_hi, row.range_maximum) << c.what;
        EXPECT_FLOAT_EQ(c.scale, row.pixels_per_unit) << c.what;
    }
    // A negative stored height scales with twice the row's span.
    SignalRow row{};
    row.type = kAddrTypeWord;
    row.range_minimum = 0;
    row.range_maximum = 10;
    row.high_y = 50;
    row.low_y = 10;
    row.height = -40;
    compute_row_scale(row);
    EXPECT_FLOAT_EQ(-8.0f, row.pixels_per_unit);
}

TEST(BackBuffers, BudgetSqueezesTallRows) {
    // 1,000 rows of 100 pixels, a signal area 1,200 wide (W = 1,300).
    const BackBufferPlan four = plan_back_buffers(4, 1200, 400, true, 105000, back_buffer_budget());
    EXPECT_EQ(1300, four.width);
    EXPECT_EQ(9230, four.max_height);
    EXPECT_TRUE(four.squeeze);
    EXPECT_DOUBLE_EQ(9130.0 / 105100.0, four.factor);
    EXPECT_EQ(9230, four.height);
    EXPECT_EQ(12307, plan_back_buffers(3, 1200, 400, true, 105000, back_buffer_budget()).max_height);

    const BackBufferPlan small = plan_back_buffers(4, 1200, 400, true, 1000, back_buffer_budget());
    EXPECT_FALSE(small.squeeze);
    EXPECT_EQ(1100, small.height);
    EXPECT_EQ(401, plan_back_buffers(4, 1200, 400, false, 0, back_buffer_budget()).height);
    EXPECT_EQ(401, plan_back_buffers(4, 1200, 400, true, 100, back_buffer_budget()).height);
    EXPECT_GT(plan_back_buffers(4, -500, 10, true, 10, back_buffer_budget()).max_height, 0);  // no division by 0
}

}  // namespace
