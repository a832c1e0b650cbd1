#include "signal_window/marks/time_measurement.h"

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QPainter>

#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "sigwin_fixtures.h"
#include "signal_window/window/graphic.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

constexpr QRgb kBarGrey = 0xFF808080u;

class Measurements : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g->m_measurements.Attach(g.get());
        Set().time_scale = 0.1f;  // 10 units a pixel: x = left + t / 10
    }
    // A free bar from t0 to t1; its index.
    int AddFree(int64_t t0, int64_t t1) {
        EXPECT_EQ(1, g->m_measurements.Add(-1));
        const int n = g->m_measurements.GetCount() - 1;
        g->m_measurements.GetAt(n)->SetStartTime(t0);
        g->m_measurements.GetAt(n)->SetEndTime(t1);
        return n;
    }
    CTimeMeasurement& Bar(int n) { return *g->m_measurements.GetAt(n); }
};

TEST_F(Measurements, TextsOfTimesAndCycles) {
    struct Case {
        int status;  // driver cycle status: 255 time-stamped, 240 PLC cycles
        int64_t start, end;
        const char* text;
        int language = 0;
    } cases[] = {
        {255, 1000, 1234, "23,4 ms"},
        {255, 1234, 1000, "23,4 ms"},  // start after end
        {255, 0, 123456, "12,346 s"},
        {255, 0, 40000000, "01:06:40,000"},
        {255, 0, 0, "0,0 ms"},
        {240, 0, 95, "1 Zyklus"},
        {240, 0, 295, "3 Zyklen"},
        // The user's language's decimal mark.
        {255, 1000, 1234, "23.4 ms", 1},
        {255, 0, 33110, "3.311 s", 1},
        {255, 0, 40000000, "01:06:40.000", 1},
        {255, 0, 33110, "3,311 s", 3},
    };
    MakeRows(1);
    const int n = AddFree(0, 0);
    const int32_t language = korvex::core::g_language;
    for (const Case& c : cases) {
        korvex::core::g_language = c.language;
        TestDriver::status = c.status;
        g->GetCycleMode(0, true);
        Bar(n).SetStartTime(c.start);
        Bar(n).SetEndTime(c.end);
        EXPECT_EQ(c.text, Bar(n).GetText()) << c.start << ".." << c.end << " in language " << c.language;
        EXPECT_EQ(c.start, Set().measurements[size_t(n)].start_time);
    }
    korvex::core::g_language = language;
}

TEST_F(Measurements, CycleExactTextsReadTheColumnTables) {
    MakeRows(1);
    TestDriver::status = 0x10;
    ASSERT_EQ(kCycleExact, g->GetCycleMode(0, true));
    for (int i = 0; i < 20; ++i) {  // record 1 at columns 200.., record 2 at 220..
        g->m_record_columns[size_t(200 + i)] = 1;
        g->m_scan_columns[size_t(200 + i)] = i + 1;
        g->m_record_columns[size_t(220 + i)] = 2;
        g->m_scan_columns[size_t(220 + i)] = i + 1;
    }
    const auto packed = [](int64_t record, int64_t scan) { return (record << 32) | scan; };
    const int n = AddFree(packed(1, 5), packed(1, 10));
    EXPECT_EQ(204, Bar(n).m_start_x);
    EXPECT_EQ("  5 Zyklen", Bar(n).GetText());
    Bar(n).SetEndTime(packed(1, 6));
    EXPECT_EQ("  1 Zyklus", Bar(n).GetText());
    Bar(n).SetEndTime(packed(2, 3));
    EXPECT_EQ("???", Bar(n).GetText()) << "ends in different records";
    // An area reaching left of the tables puts unknown ends at a column
    // the tables do not have.
    g->m_signal_area = {-5, 0, 1000, 400};
    Bar(n).SetStartTime(packed(7, 1));
    Bar(n).SetEndTime(packed(7, 2));
    ASSERT_EQ(-5, Bar(n).m_start_x);
    EXPECT_EQ("???", Bar(n).GetText());
}

TEST_F(Measurements, OverlappingFreeBarsStackAndComeBackUp) {
    struct Case {
        std::vector<std::pair<int64_t, int64_t>> bars;
        std::vector<int> lines;
        int label_height;
        int16_t bin_default = 15;  // row step 20
    } cases[] = {
        {{{1000, 3000}, {2000, 4000}}, {10, 30}, 60},
        {{{1000, 2000}, {3000, 4000}}, {10, 10}, 40},
        {{{1000, 2000}, {2000, 4000}}, {10, 10}, 40},  // touching ends do not overlap
        {{{1000, 4000}, {2000, 2000}}, {10, 30}, 60},  // a bar without width inside another
        {{{1000, 4000}, {4000, 4000}}, {10, 10}, 40},  // ... but not on its end
        {{{1000, 3000}, {2000, 4000}, {2500, 5000}}, {10, 50, 30}, 80},
        // A bit-row height from the settings whose grid has no step stacks
        // on the default height's step.
        {{{1000, 3000}, {2000, 4000}}, {10, 30}, 60, -5},
        {{{1000, 3000}, {2000, 4000}}, {10, 30}, 60, -10},
    };
    for (const Case& c : cases) {
        core::g_signal_bin_default = c.bin_default;
        g->m_measurements.Free();
        Set().measurements.clear();
        for (auto [t0, t1] : c.bars) AddFree(t0, t1);
        g->m_measurements.ArrangeLines();
        for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(c.lines[i], Bar(int(i)).GetLineY()) << i;
        EXPECT_EQ(c.label_height, g->m_measurements.GetLabelHeight());
    }
    core::g_signal_bin_default = 15;
    // Deleting one of two stacked bars puts the other back on the first line.
    g->m_measurements.Free();
    Set().measurements.clear();
    AddFree(1000, 3000);
    AddFree(2000, 4000);
    g->m_measurements.ArrangeLines();
    ASSERT_EQ(30, Bar(1).GetLineY());
    Bar(0).m_selected = 1;
    g->m_measurements.RemoveSelected();
    ASSERT_EQ(1, g->m_measurements.GetCount());
    ASSERT_EQ(1u, Set().measurements.size());
    EXPECT_EQ(2000, Set().measurements[0].start_time) << "the other bar's entry stays";
    EXPECT_EQ(10, Bar(0).GetLineY());
    EXPECT_EQ(40, g->m_measurements.GetLabelHeight());
    // Attached bars hang in their rows and add no band.
    g->m_measurements.Free();
    Set().measurements.clear();
    ASSERT_EQ(1, g->m_measurements.Add(3));
    g->m_measurements.ArrangeLines();
    EXPECT_EQ(0, g->m_measurements.GetLabelHeight());
}

TEST_F(Measurements, BarsFollowTheirEntriesWhenTheArrayMoves) {
    for (int i = 0; i < 40; ++i) AddFree(100 * i, 100 * i + 50);  // the entry array grows and moves
    Set().measurements.reserve(1000);
    g->m_measurements.Reattach();
    Set().time_scale = 0.2f;
    g->m_measurements.Reattach();
    EXPECT_EQ(120 + 20 * 39, Bar(39).m_start_x);
    EXPECT_EQ(120 + 20 * 39 + 10, Bar(39).m_end_x);
    // Loading builds one bar per entry, signal and bit level from the entry.
    Set().measurements[2].signal = 4;
    Set().measurements[2].bit_level = 1;
    ASSERT_EQ(1, g->m_measurements.Load());
    EXPECT_EQ(40, g->m_measurements.GetCount());
    EXPECT_FALSE(Bar(2).IsFree());
    EXPECT_EQ(1, Bar(2).m_bit_level);
    EXPECT_EQ(nullptr, g->m_measurements.GetAt(40));
    EXPECT_EQ(nullptr, g->m_measurements.GetAt(-1));
    Bar(0).SetBitLevel(1);  // a free bar has no bit level
    EXPECT_EQ(0, Set().measurements[0].bit_level);
    // Adding to a list that was never loaded keeps the set's entries.
    g->m_measurements.Free();
    ASSERT_EQ(1, g->m_measurements.Add(-1));
    EXPECT_EQ(41, g->m_measurements.GetCount());
    ASSERT_EQ(41u, Set().measurements.size());
    EXPECT_EQ(4, Set().measurements[2].signal);
    EXPECT_EQ(3900, Set().measurements[39].start_time);
    EXPECT_FALSE(Bar(2).IsFree());
}

TEST_F(Measurements, DraggingAnEndPastTheOtherSwapsThem) {
    struct Case {
        bool drag_start;
        int to;
        int start_x, end_x;
        int start_drag, end_drag;  // the window's drag indexes afterwards
    } cases[] = {
        {true, 450, 400, 450, -1, 0},
        {true, 350, 350, 400, 0, -1},
        {false, 250, 250, 300, 0, -1},
        {false, 420, 300, 420, -1, 0},
    };
    for (const Case& c : cases) {
        g->m_measurements.Free();
        Set().measurements.clear();
        const int n = AddFree(0, 0);
        Bar(n).SetStartX(300);
        Bar(n).SetEndX(400);
        g->m_bar_start_drag = c.drag_start ? n : -1;
        g->m_bar_end_drag = c.drag_start ? -1 : n;
        if (c.drag_start)
            Bar(n).MoveStart(c.to);
        else
            Bar(n).MoveEnd(c.to);
        EXPECT_EQ(c.start_x, Bar(n).m_start_x) << c.to;
        EXPECT_EQ(c.end_x, Bar(n).m_end_x) << c.to;
        EXPECT_LE(Bar(n).m_start_x, Bar(n).m_end_x);
        EXPECT_EQ(g->XToTime(0, c.start_x), Set().measurements[0].start_time);
        EXPECT_EQ(g->XToTime(0, c.end_x), Set().measurements[0].end_time);
        EXPECT_EQ(c.start_drag, g->m_bar_start_drag) << c.to;
        EXPECT_EQ(c.end_drag, g->m_bar_end_drag) << c.to;
    }
}

TEST_F(Measurements, ShortBarHasNoHandlesButItsEndsStillGrip) {
    QImage& front = g->Front();
    front = QImage(1200, 420, QImage::Format_RGB32);
    front.fill(Qt::white);
    CDC dc(&front);
    const int wide = AddFree(2000, 8000);   // x 320 .. 920
    const int narrow = AddFree(9000, 9200);  // x 1020 .. 1040, narrower than its text
    g->m_measurements.ArrangeLines();
    g->m_measurements.DrawAll(dc, {}, false);
    const CTimeMeasurement& w = Bar(wide);
    const int centre = (w.m_label_rect.top + w.m_label_rect.bottom) / 2;
    ASSERT_GT(w.m_label_rect.Width(), 20);

    struct Case {
        int x, y;
        int start, end;  // HitStart, HitEnd
        int found;       // FindAt mode 0
    } cases[] = {
        {326, centre, 1, 0, wide},    // the wide bar's start handle, 6 px inside
        {914, centre, 0, 1, wide},    // its end handle
        {326, 300, 0, 0, -1},         // handles lie on the label's middle only
        {1026, centre, 0, 0, narrow}, // 6 px inside the narrow bar: no handle, only its label
        {1022, 300, 1, 0, narrow},    // 2 px from its start line, down in the rows
        {1023, 300, 1, 0, -1},        // 3 px: HitStart grips, FindAt does not
        {1024, 300, 0, 0, -1},
        {1038, 300, 0, 1, narrow},    // 2 px from its end line
        {1022, 5, 0, 0, -1},          // above its line
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.start, g->m_measurements.HitStart(c.x, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(c.end, g->m_measurements.HitEnd(c.x, c.y)) << c.x << "," << c.y;
        EXPECT_EQ(c.found, g->m_measurements.FindAt(c.x, c.y, 0)) << c.x << "," << c.y;
    }
    // The bar's body and label are hit; the nearest start is found for a drag.
    EXPECT_EQ(wide, g->m_measurements.FindAt(600, centre, 0));
    EXPECT_EQ(narrow, g->m_measurements.FindAt(1000, 300, 5));
    EXPECT_EQ(wide, g->m_measurements.FindAt(500, 300, 1));
    EXPECT_EQ(narrow, g->m_measurements.FindAt(1100, 300, 6));
    EXPECT_EQ(-1, g->m_measurements.FindAt(600, centre, 3));
}

TEST_F(Measurements, FreeBarIsDrawnWithEndLinesArrowsAndLabel) {
    QImage& front = g->Front();
    front = QImage(1200, 420, QImage::Format_RGB32);
    front.fill(Qt::white);
    g->CreateBackBuffers(0);
    // A trace across the rows: it shows through the end lines on screen.
    for (int x = 0; x < g->m_trace_canvas.width(); ++x) g->m_trace_canvas.setPixel(x, 200, qRgb(0, 0, 0));
    CDC dc(&front);
    const int n = AddFree(2000, 6000);  // x 320 .. 720
    g->m_measurements.ArrangeLines();
    g->m_measurements.DrawOne(dc, n, {}, true);
    const CTimeMeasurement& bar = Bar(n);
    const int line = bar.GetLineY();
    const GdiRect label = bar.m_label_rect;
    const int h = QFontMetrics(bar.m_label_font).height();
    const int y = line + h / 2 - 1;
    // The label is the text's whole cell on the bar's line.
    ASSERT_LE(std::abs(label.top - line), 1);
    ASSERT_EQ(h, label.Height());
    EXPECT_EQ(520, (label.left + label.right) / 2 + ((label.left + label.right) % 2)) << "centred";
    EXPECT_EQ(kBarGrey, front.pixel(320, line + 30)) << "start line";
    EXPECT_EQ(kBarGrey, front.pixel(720, 399)) << "end line down to the area's bottom";
    EXPECT_EQ(kWhite, front.pixel(520, label.bottom + 3));
    EXPECT_EQ(qRgb(0, 0, 0), front.pixel(320, 200)) << "the trace shows through the end line";
    int arrow = 0;
    for (int x = 330; x < label.left - 3; ++x) arrow += front.pixel(x, y) == kBarGrey;
    EXPECT_GT(arrow, 100) << "the double arrow line from the start to the label";
    EXPECT_EQ(kBarGrey, front.pixel(323, y - 1)) << "the left head";
    EXPECT_EQ(kBarGrey, front.pixel(716, y + 1)) << "the right head";
    int text = 0;
    for (int x = label.left; x < label.right; ++x)
        for (int yy = label.top; yy < label.bottom; ++yy) text += front.pixel(x, yy) != kWhite;
    EXPECT_GT(text, 10);
    save_picture(front.copy(0, 0, 800, 120), "time_difference_bar");

    // A picture for export gets no screen pixels ANDed in.
    front.fill(Qt::white);
    g->m_exporting = 1;
    g->m_measurements.DrawOne(dc, n, {}, true);
    EXPECT_EQ(kBarGrey, front.pixel(320, 200));
    g->m_exporting = 0;
}

TEST_F(Measurements, BarsReachingFarOutsideTheFileStayInTheArea) {
    QImage& front = g->Front();
    front = QImage(1200, 420, QImage::Format_RGB32);
    front.fill(Qt::white);
    CDC dc(&front);
    struct Case {
        int64_t start, end;
        bool label_at_left;  // else at the right edge
    } cases[] = {
        {-(int64_t(1) << 50), int64_t(1) << 50, true},
        {5000, int64_t(1) << 50, false},
        {-(int64_t(1) << 50), 5000, true},
    };
    for (const Case& c : cases) {
        g->m_measurements.Free();
        Set().measurements.clear();
        const int n = AddFree(c.start, c.end);
        g->m_measurements.DrawAll(dc, {}, false);
        const GdiRect label = Bar(n).m_label_rect;
        EXPECT_GE(label.left, 120) << c.start;
        EXPECT_LE(label.right, 1130) << c.start;
        EXPECT_EQ(c.label_at_left, label.left == 120) << c.start;
        EXPECT_FALSE(Bar(n).GetText().empty());
    }
}

TEST_F(Measurements, HighlightedLabelSitsLowerAndIsWipedAfterwards) {
    QImage& front = g->Front();
    front = QImage(1200, 420, QImage::Format_RGB32);
    front.fill(Qt::white);
    CDC dc(&front);
    const int n = AddFree(2000, 6000);
    g->m_measurements.ArrangeLines();
    g->m_measurements.DrawAll(dc, {}, false);
    const GdiRect normal = Bar(n).m_label_rect;
    g->m_measurements.Highlight(dc, n);
    const GdiRect lower = Bar(n).m_label_rect;
    EXPECT_EQ(1, Bar(n).m_highlighted);
    EXPECT_EQ(normal.top + 7, lower.top);
    g->m_measurements.Unhighlight(dc, n);
    EXPECT_EQ(0, Bar(n).m_highlighted);
    EXPECT_EQ(normal.top, Bar(n).m_label_rect.top);
    // Nothing of the lowered label is left below the label's own rows.
    for (int y = normal.bottom + 1; y < lower.bottom; ++y)
        for (int x = lower.left; x < lower.right; ++x) ASSERT_EQ(kWhite, front.pixel(x, y)) << x << "," << y;
}

TEST_F(Measurements, PrintedBarsHaveWedgeHeads) {
    g->m_signal_area = {120, 0, 3000, 400};  // wedges of 3000 / 300 = 10 pixels
    const int n = AddFree(2000, 6000);       // x 320 .. 720
    g->m_measurements.ArrangeLines();
    QImage paper(3100, 420, QImage::Format_RGB32);
    paper.fill(Qt::white);
    g->m_printing = 1;
    {
        QPainter painter(&paper);
        CDC printer(&painter);
        g->m_measurements.DrawOne(printer, n, {}, false);
    }
    g->m_printing = 0;
    const int h = QFontMetrics(Bar(n).m_print_font).height();
    const int y = Bar(n).GetLineY() + 400 / 5 + h / 2 - 1;
    EXPECT_LE(std::abs(Bar(n).GetLineY() + 80 - Bar(n).m_label_rect.top), 1) << "the label moves below the page header";
    EXPECT_EQ(h, Bar(n).m_label_rect.Height());
    struct Case {
        int x, dy;
        bool grey;
    } cases[] = {
        {321, 0, true},  {331, 0, true},                     // the tip row
        {324, -1, true}, {323, -1, false}, {324, 1, true},   // 3 px in per row, both sides alike
        {327, 2, true},  {326, 2, false},  {327, -2, true},
        {330, -3, true}, {329, -3, false}, {331, 4, false},  // ends where 3 i reaches 10
        {717, 1, true},  {718, 1, false},  {711, -3, true},  {712, -3, false},  // right head mirrored
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.grey, paper.pixel(c.x, y + c.dy) == kBarGrey) << c.x << "," << c.dy;
    EXPECT_EQ(kBarGrey, paper.pixel(320, 200)) << "end line";
    EXPECT_EQ(kWhite, paper.pixel(320, 85)) << "nothing above the printed bar's line";
}

TEST_F(Measurements, PrintingRemovesAnAttachedBarWhoseSignalLeftTheSet) {
    MakeRows(2);
    records[1]->positions[0] = 2;
    records[1]->colours[0] = 0x008000;
    Set().bar_display = 1;
    ASSERT_EQ(1, g->m_measurements.Add(1));
    Bar(0).SetStartTime(2000);
    Bar(0).SetEndTime(8000);
    Bar(0).SetBitLevel(1);
    EXPECT_EQ(1, Set().measurements[0].bit_level);
    ASSERT_EQ(1, g->m_measurements.Add(core::kMaxSignals + 3));  // a signal outside the address table
    g->LayoutRows(0);
    QImage& front = g->Front();
    front = QImage(1200, 420, QImage::Format_RGB32);
    front.fill(Qt::white);
    front.fill(Qt::white);
    QPainter(&front).fillRect(QRect(120, 111, 1010, 12), QColor(0, 0x80, 0));  // the row's bit bar at level 1
    CDC dc(&front);
    g->m_measurements.DrawAll(dc, {}, false);
    EXPECT_EQ(2, g->m_measurements.GetCount()) << "the screen keeps what it cannot draw";
    // The label takes the signal's dark colour with white text.
    const GdiRect label = Bar(0).m_label_rect;
    ASSERT_FALSE(label.Empty());
    EXPECT_EQ(110 + 1, Bar(0).m_row_top);
    EXPECT_EQ(qRgb(0, 0x80, 0), front.pixel(label.left, label.top));
    EXPECT_EQ(QFontMetrics(Bar(0).m_label_font).height(), label.Height()) << "the text's whole cell";
    EXPECT_EQ(kWhite, front.pixel(400, Bar(0).m_drawn_line)) << "white arrows on a dark bar";
    EXPECT_EQ(qRgb(0, 0x80, 0), front.pixel(label.left, label.bottom - 1));
    save_picture(front.copy(100, 100, 900, 30), "time_difference_bar_in_row");

    records[1]->positions[0] = 0;  // the signal left the set
    QImage paper(1200, 420, QImage::Format_RGB32);
    QPainter painter(&paper);
    CDC printer(&painter);
    g->m_printing = 1;
    g->m_measurements.DrawAll(printer, {}, false);
    g->m_printing = 0;
    EXPECT_EQ(0, g->m_measurements.GetCount());
    EXPECT_TRUE(Set().measurements.empty());
}


TEST_F(Measurements, AnExportedPictureDrawsTheBarAfterOneRemovedWithItsRow) {
    MakeRows(2);
    g->LayoutRows(0);
    QImage& front = g->Front();
    front = QImage(1200, 420, QImage::Format_RGB32);
    CDC dc(&front);
    struct Case {
        const char* what;
        int gone;  // bars attached to a signal outside the address table, ahead of the free one
    } cases[] = {{"none gone", 0}, {"one gone", 1}, {"two gone", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g->m_measurements.Free();
        Set().measurements.clear();
        for (int i = 0; i < c.gone; ++i) {
            ASSERT_EQ(1, g->m_measurements.Add(core::kMaxSignals + 3 + i));
            Bar(i).SetStartTime(1000);
            Bar(i).SetEndTime(9000);
        }
        AddFree(2000, 6000);  // x 320 .. 720
        g->m_measurements.ArrangeLines();
        front.fill(Qt::white);
        g->m_exporting = 1;
        g->DrawOverlays(dc, 0, g->SignalArea());
        g->m_exporting = 0;
        EXPECT_EQ(1, g->m_measurements.GetCount());
        EXPECT_EQ(kBarGrey, front.pixel(320, 300)) << "the free bar's start line";
        EXPECT_EQ(kBarGrey, front.pixel(720, 300)) << "the free bar's end line";
    }
}

}  // namespace
