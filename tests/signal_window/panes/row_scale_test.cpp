// Row scales: the tick arithmetic, the ends of odd ranges and what is drawn.
#include "signal_window/panes/row_scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/config/program_settings.h"
#include "sigwin_fixtures.h"
#include "signal_window/panes/pane_text.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

// Cells 7 pixels a character and 13 a line.
TextExtent fixed_extent(const QFont&, const QString& text) {
    return {7 * int(first_line(text).size()), 13 * int(text.count(QLatin1Char('\n')) + 1)};
}

// Draws the scale on a white picture; the pixels drawn left of x_end.
int ink_left_of(CRowScale& scale, QSize size, int x_end) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc(&image);
    scale.Draw(dc);
    int n = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < x_end; ++x) n += image.pixel(x, y) != kWhite;
    return n;
}

class RowScaleTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        set_text_extent_for_test(fixed_extent);
        MakeRows(1);
        TestDriver::format = "%.2f";
    }
    void TearDown() override {
        set_text_extent_for_test({});
        WindowTest::TearDown();
    }
    // A scale over `rect` for the first row's signal with the explicit raw
    // range lo..hi scaled by `factor`.
    CRowScale Scale(GdiRect rect, uint32_t lo, uint32_t hi, double factor) {
        AddressRecord& r = *records[0];
        r.option_word |= kAddrOptionFixedRange;
        r.raw_minimum = lo;
        r.raw_maximum = hi;
        r.factor = factor;
        CRowScale scale;
        scale.m_owner = g.get();
        scale.Bind(&r, 0, rect, 0x0000FF);
        scale.SetDisplayRange(nullptr);
        return scale;
    }
    std::vector<double> Values(const CRowScale& s) {
        return std::vector<double>(s.m_tick_values.begin(), s.m_tick_values.begin() + s.m_tick_count);
    }
    std::vector<int> Ys(const CRowScale& s) {
        return std::vector<int>(s.m_tick_y.begin(), s.m_tick_y.begin() + s.m_tick_count);
    }
};

TEST_F(RowScaleTest, IntervalsAndDigitPositions) {
    // m: (height + 5) / 50, odd made even.
    struct {
        int height, m;
    } limits[] = {{45, 2}, {95, 2}, {150, 4}, {0, 0}, {-30, 0}, {500, 10}};
    for (const auto& c : limits) EXPECT_EQ(c.m, CRowScale::IntervalLimit(c.height)) << c.height;

    bool vertical = true;
    EXPECT_EQ(4, CRowScale::IntervalCount(150, 60, {42, 13}, {28, 13}, &vertical)) << "e = 11 capped at m = 4";
    EXPECT_FALSE(vertical);
    EXPECT_EQ(2, CRowScale::IntervalCount(45, 60, {42, 13}, {28, 13}, &vertical)) << "e = 3 capped at m = 2";
    EXPECT_EQ(2, CRowScale::IntervalCount(150, 30, {42, 13}, {28, 13}, &vertical)) << "rotated: e = 150 / 42";
    EXPECT_TRUE(vertical);
    EXPECT_EQ(0, CRowScale::IntervalCount(150, 12, {42, 13}, {28, 13}, &vertical)) << "texts higher than the scale";
    EXPECT_EQ(0, CRowScale::IntervalCount(150, 60, {0, 0}, {0, 0}, &vertical)) << "no text height: no division";

    struct {
        double r;
        int o;
    } digits[] = {{0.5, -1}, {100, 2}, {99.9, 1}, {0.05, -1}, {0.002, -2}, {5, 0}, {1e12, 12}};
    for (const auto& c : digits) EXPECT_EQ(c.o, CRowScale::DigitPosition(c.r)) << c.r;
    EXPECT_DOUBLE_EQ(100.0, CRowScale::StretchRange(100.0));
    EXPECT_DOUBLE_EQ(0.5 * 1.000001, CRowScale::StretchRange(0.5));
    EXPECT_DOUBLE_EQ(2e8 * 1.000001, CRowScale::StretchRange(2e8));
}

TEST_F(RowScaleTest, RoundValueByDigitAndFactor) {
    CRowScale s = Scale({0, 0, 60, 150}, 0, 100, 1.0);
    struct {
        double factor, v;
        int b;
        bool up;
        double expected;
    } cases[] = {
        {1.0, 100, 2, false, 100}, {1.0, 25, 1, false, 25},  {1.0, 137, 2, false, 130}, {1.0, 137, 2, true, 140},
        {1.0, 0.1234, -1, false, 0.12}, {1.0, 0.1267, -1, false, 0.13}, {1.0, -0.1267, -1, false, -0.13},
        {0.002, 1234, 3, false, 1230}, {0.0, 1234, 3, false, 0}, {1.0, 0, 3, false, 0}, {1.0, 1e19, 3, false, 1e19},
        {1.0, 5.0, -400, false, 5.0}, {1.0, 5e300, 301, false, 5e300},
    };
    for (const auto& c : cases) {
        records[0]->factor = c.factor;
        EXPECT_DOUBLE_EQ(c.expected, s.RoundValue(c.v, c.b, c.up)) << c.v << " at " << c.b << " factor " << c.factor;
    }
}

TEST_F(RowScaleTest, TicksOfARowScale) {
    struct Case {
        const char* what;
        uint32_t lo, hi;
        double factor;
        int height;
        std::vector<double> values;  // bottom first
    } cases[] = {
        {"0..100 in 150 px", 0, 100, 1.0, 150, {0, 25, 50, 75, 100}},
        {"negative factor: largest on top", 0, 100, -1.0, 150, {-100, -75, -50, -25, 0}},
        {"a row of 45", 0, 100, 1.0, 45, {0, 50, 100}},
        {"empty range: the two ends", 50, 50, 1.0, 150, {50, 50}},
        {"factor 0: an empty range", 0, 100, 0.0, 150, {0, 0}},
        {"row of height 0", 0, 100, 1.0, 0, {0, 100}},
    };
    for (const Case& c : cases) {
        CRowScale s = Scale({0, 10, 60, 10 + c.height}, c.lo, c.hi, c.factor);
        EXPECT_LE(s.m_display_min, s.m_display_max) << c.what;
        QImage image(80, 200, QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc(&image);
        s.Draw(dc);
        std::vector<double> values = Values(s);
        std::vector<int> ys = Ys(s);
        if (s.m_tick_count == 2) {  // the two end ticks: the top first
            std::reverse(values.begin(), values.end());
            std::reverse(ys.begin(), ys.end());
        }
        EXPECT_EQ(c.values, values) << c.what;
        for (size_t i = 1; i < ys.size(); ++i) EXPECT_LE(ys[i], ys[i - 1]) << c.what << ": larger values higher";
    }
}

TEST_F(RowScaleTest, TickTextsWithoutDecimalsNeverRepeat) {
    // The driver shows whole numbers: a step of 0.5 would label two ticks alike.
    TestDriver::format = "%.0f";
    struct Case {
        const char* what;
        uint32_t lo, hi;
        std::vector<std::string> texts;  // bottom first
    } cases[] = {
        {"0..1", 0, 1, {"0", "1"}},
        {"0..2", 0, 2, {"0", "1", "2"}},
        {"0..3", 0, 3, {"0", "1", "2", "3"}},
        {"0..100 keeps its steps", 0, 100, {"0", "25", "50", "75", "100"}},
    };
    for (const Case& c : cases) {
        CRowScale s = Scale({0, 10, 60, 160}, c.lo, c.hi, 1.0);
        QImage image(80, 200, QImage::Format_RGB32);
        CDC dc(&image);
        s.Draw(dc);
        std::vector<std::string> texts;
        for (double v : Values(s)) texts.push_back(s.FormatTick(v, s.m_tick_digit, core::NumberFor::person));
        EXPECT_EQ(c.texts, texts) << c.what;
    }
    // A driver that shows the fraction keeps the finer ticks.
    TestDriver::format = "%.2f";
    CRowScale s = Scale({0, 10, 60, 160}, 0, 1, 1.0);
    QImage image(80, 200, QImage::Format_RGB32);
    CDC dc(&image);
    s.Draw(dc);
    std::vector<std::string> texts;
    for (double v : Values(s)) texts.push_back(s.FormatTick(v, s.m_tick_digit, core::NumberFor::person));
    EXPECT_EQ((std::vector<std::string>{"0.00", "0.20", "0.40", "0.60", "0.80", "1.00"}), texts);
}

TEST_F(RowScaleTest, DrawnTicksAndTheBracketOnly) {
    CRowScale s = Scale({0, 10, 60, 160}, 0, 100, 1.0);
    QImage image(80, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc(&image);
    s.Draw(dc);
    ASSERT_EQ(5, s.m_tick_count);
    EXPECT_EQ((std::vector<int>{160, 122, 85, 47, 10}), Ys(s)) << "bottom - v x 150 / 100, truncated";
    const QRgb red = qRgb(255, 0, 0);
    for (int y = 10; y <= 160; ++y) EXPECT_EQ(red, image.pixel(59, y)) << "bracket line at right - 1, y " << y;
    for (int x = 58; x <= 60; ++x) {
        EXPECT_EQ(red, image.pixel(x, 10));
        EXPECT_EQ(red, image.pixel(x, 160));
    }
    for (int y : {122, 85, 47}) EXPECT_EQ(red, image.pixel(58, y)) << "tick pixel at right - 2, y " << y;
    EXPECT_EQ(kWhite, image.pixel(58, 100));
    int text_pixels = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 56; ++x) text_pixels += image.pixel(x, y) != kWhite;
    EXPECT_GT(text_pixels, 0) << "tick texts left of the bracket";

    // While recording, or without a loaded driver, only the bracket.
    core::g_recording_state = 1;
    EXPECT_EQ(0, ink_left_of(s, {80, 200}, 58));
    EXPECT_EQ(2, s.m_tick_count);
    core::g_recording_state = core::kStateShowingStoredFile;
    records[0]->driver = nullptr;
    EXPECT_EQ(0, ink_left_of(s, {80, 200}, 58));
    EXPECT_EQ("", s.FormatTick(25, 1, core::NumberFor::person));
}

TEST_F(RowScaleTest, TickTextsAreCutAndTurnedInNarrowScales) {
    TestDriver::format = "%.6f";
    CRowScale s = Scale({0, 0, 60, 150}, 0, 100, 1.0);
    EXPECT_EQ("25.000", s.FormatTick(25, 1, core::NumberFor::person)) << "cut to |b| + 5 characters";
    EXPECT_EQ("0.1250", s.FormatTick(0.125, -1, core::NumberFor::person));
    // A narrow scale turns its texts; they still draw within the rows.
    TestDriver::format = "%.2f";
    CRowScale narrow = Scale({0, 20, 20, 220}, 0, 100, 1.0);
    EXPECT_GT(ink_left_of(narrow, {40, 260}, 17), 0);
}

}  // namespace
