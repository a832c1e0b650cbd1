// The signal-name pane: label texts, layout of labels and row scales, hit
// tests, row drags and snaps; the value pane and the grid overlay.
#include "signal_window/panes/name_pane.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <cstring>
#include <functional>

#include "core/config/config_chunk.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "sigwin_fixtures.h"
#include "signal_window/window/graphic.h"
#include "signal_window/panes/pane_text.h"
#include "talmuna/resource_table.h"
#include "ui/resources/resource_source.h"
#include "ui/system_colors.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

constexpr int kPaneWidth = 160, kPaneHeight = 420;

// Drawn text: neither the pane's button face nor white.
int Ink(QRgb pixel) { return pixel != rgb_of(ui::sys_colorref(ui::kColorBtnFace)) && pixel != 0xFFFFFFFFu ? 1 : 0; }

void set_text(char* field, size_t size, const char* text) {
    std::memset(field, 0, size);
    std::strncpy(field, text, size - 1);
}

class NamePaneTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        core::g_address_display = 0;
        core::g_address_font_size = 12;
        g->m_name_pane.RecreateFont();
        g->m_value_pane.RecreateFonts();
        pane_ = QImage(kPaneWidth, kPaneHeight, QImage::Format_RGB32);
        pane_.fill(Qt::white);
    }
    void TearDown() override {
        set_text_extent_for_test({});
        core::g_address_display = 1;
        WindowTest::TearDown();
    }
    // `count` rows of the given type at the tops and bottoms given, each a
    // member of set 0 with its own colour and address.
    void Rows(const std::vector<std::pair<int, int>>& spans, uint16_t type = kAddrTypeWord) {
        MakeRows(int(spans.size()), type);
        static const int32_t colours[] = {0x0000FF, 0x00A000, 0xFF0000, 0x008080};
        for (size_t i = 0; i < spans.size(); ++i) {
            AddressRecord& r = *records[i];
            r.row_top[0] = int16_t(spans[i].first);
            r.row_bottom[0] = int16_t(spans[i].second);
            r.positions[0] = int16_t(i + 1);
            r.colours[0] = colours[i % 4];
            r.option_word |= kAddrOptionFixedRange;
            r.raw_minimum = 0;
            r.raw_maximum = 100;
            set_text(r.address, sizeof r.address, ("MW" + std::to_string(10 * (i + 1))).c_str());
            set_text(r.symbol, sizeof r.symbol, ("MW" + std::to_string(10 * (i + 1))).c_str());
        }
        g->LayoutRows(0);
    }
    CSignalNamePane& Pane() { return g->m_name_pane; }
    void Rebuild() {
        CDC dc(&pane_);
        Pane().Rebuild(dc, 0, kPaneHeight, kPaneWidth);
    }
    GdiRect ScaleRect(int i) { return Pane().GetRowScale(i)->GetRect(); }

    QImage pane_;
};

TEST(SignalLabelText, ByAddressDisplay) {
    AddressRecord r{};
    set_text(r.address, sizeof r.address, "E 1.0");
    char comment[] = "Pumpe";
    char empty[] = "";
    struct Case {
        int display;
        const char* symbol;
        char* comment;
        const char* text;
    } cases[] = {
        {0, "Motor", comment, "E 1.0"},
        {1, "Motor", nullptr, "Motor\nE 1.0"},
        {1, "E 1.0", nullptr, "E 1.0"},  // the symbol equal to the address: one line
        {1, "", nullptr, "E 1.0"},
        {2, "Motor", comment, "Pumpe\nE 1.0"},
        {2, "Motor", empty, "E 1.0"},    // an empty comment: the address
        {2, "Motor", nullptr, "E 1.0"},
        {7, "Motor", comment, "E 1.0"},
    };
    for (const Case& c : cases) {
        set_text(r.symbol, sizeof r.symbol, c.symbol);
        r.comment = c.comment;
        EXPECT_EQ(c.text, signal_label_text(r, c.display).toStdString()) << c.display << " " << c.symbol;
    }
    // Fields filled to their end and bytes that are not UTF-8 stay within
    // their fields.
    std::memset(r.address, 'A', sizeof r.address);
    std::memset(r.symbol, 0xE4, sizeof r.symbol);
    const QString text = signal_label_text(r, 1);
    EXPECT_EQ(QString(150, QChar(0xE4)) + QLatin1Char('\n') + QString(100, QLatin1Char('A')), text);
}

TEST(AddressFonts, RulesBySize) {
    struct {
        int size, height, weight, second;
    } cases[] = {{10, -10, 400, -9}, {11, -11, 600, -9}, {17, -17, 600, -9}, {18, -18, 600, -9}, {20, -20, 600, -10},
                 {255, -255, 600, -127}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.height, label_font_rule(c.size).height) << c.size;
        EXPECT_EQ(c.weight, label_font_rule(c.size).weight) << c.size;
        EXPECT_EQ(c.second, second_line_font_rule(c.size).height) << c.size;
        EXPECT_EQ(100, unit_font_rule(c.size).weight);
    }
    core::g_address_font_size = 0;
    EXPECT_EQ(12, address_font_size()) << "size 0 draws at the default";
    core::g_address_font_size = 12;
}

TEST_F(NamePaneTest, RenderedPaneHasLabelsAtTheirRowsAndScaleTicks) {
    Rows({{5, 105}, {110, 210}, {215, 395}});
    Rebuild();
    ASSERT_EQ(3, Pane().LabelCount());
    for (int i = 0; i < 3; ++i) {
        const SignalNameLabel& label = *Pane().GetLabel(i);
        EXPECT_EQ(records[size_t(i)], label.m_signal);
        const GdiRect scale = ScaleRect(i);
        EXPECT_EQ(records[size_t(i)]->row_top[0], scale.top);
        EXPECT_EQ(records[size_t(i)]->row_bottom[0], scale.bottom);
        EXPECT_EQ(kPaneWidth - 5, scale.right);
        // The label's text lies within its row, drawn in its colour left of the bracket.
        EXPECT_GE(label.m_text_top, scale.top);
        EXPECT_LE(label.m_text_top + label.m_text_height, scale.bottom);
        EXPECT_EQ(label.m_text_top, Pane().LabelTextY(label.m_signal));
        const QRgb colour = rgb_of(uint32_t(records[size_t(i)]->colours[0]));
        int ink = 0;
        for (int y = label.m_text_top; y < label.m_text_top + label.m_text_height; ++y)
            for (int x = 0; x < scale.left; ++x) ink += Ink(pane_.pixel(x, y));
        EXPECT_GT(ink, 10) << i;
        // Bracket at right - 1 over the row, ticks at right - 2.
        for (int y = scale.top; y <= scale.bottom; ++y) EXPECT_EQ(colour, pane_.pixel(scale.right - 1, y)) << i << " " << y;
        const CRowScale& rs = *Pane().GetRowScale(i);
        ASSERT_GE(rs.m_tick_count, 3) << i;
        for (int t = 0; t < rs.m_tick_count; ++t) {
            const int y = rs.m_tick_y[size_t(t)];
            if (y > scale.top + 2 && y < scale.bottom - 2) {
                EXPECT_EQ(colour, pane_.pixel(scale.right - 2, y)) << i;
            }
        }
    }
    // No text in the gaps between rows, left of the brackets.
    int gap_ink = 0;
    for (int y : {106, 107, 108, 109, 211, 212, 213, 214})
        for (int x = 0; x < ScaleRect(0).left; ++x) gap_ink += Ink(pane_.pixel(x, y));
    EXPECT_EQ(0, gap_ink);
    // The sash at the right edge.
    EXPECT_EQ(rgb_of(ui::sys_colorref(ui::kColor3dDkShadow)), pane_.pixel(kPaneWidth - 1, 200));
    EXPECT_EQ(rgb_of(ui::sys_colorref(ui::kColorBtnShadow)), pane_.pixel(kPaneWidth - 2, 200));
    save_picture(pane_, "signal_name_pane");
}

TEST_F(NamePaneTest, TwoLineLabelsTheOneLineFlagAndColours) {
    Rows({{5, 105}, {110, 210}});
    core::g_address_display = 1;
    set_text(records[0]->symbol, sizeof records[0]->symbol, "Motor");
    set_text(records[1]->symbol, sizeof records[1]->symbol, "Pumpe");
    records[1]->row_extra = 1;  // one line only
    Rebuild();
    const SignalNameLabel& two = *Pane().GetLabel(0);
    const SignalNameLabel& one = *Pane().GetLabel(1);
    EXPECT_EQ("Motor\nMW10", two.m_text.toStdString());
    const int first = text_extent(Pane().m_font, QStringLiteral("Motor")).height;
    const int second = text_extent(two.m_second_font, QStringLiteral("MW10")).height;
    EXPECT_EQ(first + second, two.m_text_height);
    EXPECT_EQ((5 + 105) / 2 - first, two.m_text_top) << "the first line ends at the middle";
    EXPECT_EQ(first, one.m_text_height);
    int ink_below = 0;
    for (int y = one.m_text_top + first + 1; y < 210; ++y)
        for (int x = 0; x < ScaleRect(1).left; ++x) ink_below += Ink(pane_.pixel(x, y));
    EXPECT_EQ(0, ink_below) << "the second line is not drawn";

    Pane().GetLabel(1)->SetColour(0x00FF00);
    EXPECT_EQ(0x00FF00u, Pane().GetRowScale(1)->m_colour);
}

TEST_F(NamePaneTest, SashesOfBothPanesAndTheRowOrder) {
    const QRgb face = rgb_of(ui::sys_colorref(ui::kColorBtnFace));
    CSignalNamePane& names = Pane();
    CValuePane& values = g->m_value_pane;
    CDC dc(&pane_);
    names.DrawSash(dc, 0, 0, 100, 120);
    names.MoveSash(dc, 100, 1);
    EXPECT_EQ(100, names.m_width);
    EXPECT_EQ(kWhite, pane_.pixel(110, 50)) << "the strip the pane gave up";
    EXPECT_EQ(rgb_of(ui::sys_colorref(ui::kColor3dDkShadow)), pane_.pixel(99, 50));
    EXPECT_EQ(face, pane_.pixel(50, 50));
    names.MoveSash(dc, 150, 2);
    EXPECT_EQ(150, names.m_height);

    pane_.fill(Qt::white);
    values.DrawSash(dc, 0, 40, 100, 100);  // the value pane's sash at its left edge
    EXPECT_EQ(rgb_of(ui::sys_colorref(ui::kColor3dLight)), pane_.pixel(40, 50));
    EXPECT_EQ(rgb_of(ui::sys_colorref(ui::kColorWindow)), pane_.pixel(41, 50));
    values.MoveSash(dc, 59, 1);  // dragged 20 pixels right
    EXPECT_EQ(60, values.m_left);
    EXPECT_EQ(80, values.m_width);
    EXPECT_EQ(kWhite, pane_.pixel(45, 50));
    EXPECT_EQ(face, pane_.pixel(100, 50));

    SignalRow a{}, b{};
    a.high_y = 10;
    a.low_y = 20;
    b = a;
    std::strcpy(a.address, "MW10");
    std::strcpy(b.address, "MW12");
    EXPECT_EQ(-1, CompareSignalRows(a, b));
    EXPECT_EQ(1, CompareSignalRows(b, a));
    EXPECT_EQ(0, CompareSignalRows(a, a));
    b.low_y = 15;
    EXPECT_EQ(1, CompareSignalRows(a, b)) << "the bottom before the name";
    b.high_y = 30;
    EXPECT_EQ(-1, CompareSignalRows(a, b)) << "the top first";
}

TEST_F(NamePaneTest, OverlappingRowsShareColumnsAndStackTheirLabels) {
    Rows({{5, 105}, {50, 150}, {60, 300}});
    Rebuild();
    ASSERT_EQ(3, Pane().LabelCount());
    for (int i = 0; i < 3; ++i)
        for (int j = i + 1; j < 3; ++j) {
            EXPECT_TRUE(ScaleRect(i).Intersected(ScaleRect(j)).Empty()) << "scales " << i << " and " << j;
            EXPECT_LE(Pane().GetLabel(i)->m_rect.bottom, Pane().GetLabel(j)->m_rect.top) << "labels " << i << ", " << j;
        }
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(ScaleRect(i).left, Pane().GetLabel(i)->m_rect.right) << "bracket right of its text";
        EXPECT_EQ(25, ScaleRect(i).Width()) << i;
    }
    // A narrower pane keeps every bracket right of the labels beside it.
    CDC dc(&pane_);
    Pane().Relayout(dc, 130);
    EXPECT_EQ(130, Pane().m_width);
    for (int i = 0; i < 3; ++i) EXPECT_LE(ScaleRect(i).right, 125) << i;
}

TEST_F(NamePaneTest, HitTestPartsAndComputedLabels) {
    Rows({{5, 105}, {215, 315}});
    core::CPseudoSignalTable table(core::g_project_config->live());
    core::g_computed_signals = &table;
    ASSERT_EQ(0, table.Add("Trig", nullptr, 0, 0));
    table.SetWindowRow(0, 0, 1);
    AddressRecord* computed = table.GetTypeFlags(0);
    computed->row_top[0] = 110;
    computed->row_bottom[0] = 210;
    Rebuild();
    ASSERT_EQ(3, Pane().LabelCount());
    ASSERT_TRUE(Pane().GetLabel(1)->IsComputed());
    const GdiRect top_row = ScaleRect(0), low_row = ScaleRect(2);
    struct Case {
        QPoint p;
        int part, label, row;  // part 0: no hit
    } cases[] = {
        {{top_row.right - 3, top_row.top + 1}, 2, 0, 0},
        {{top_row.right, top_row.top + 3}, 2, 0, 0},
        {{top_row.right - 3, top_row.bottom - 1}, 3, 0, 0},
        {{top_row.right - 10, top_row.top + 50}, 1, 0, 0},
        {{low_row.right - 3, low_row.top + 50}, 1, 2, 1},  // the computed label before it is not counted
        {{top_row.right - 20, top_row.top + 50}, 0, -1, -1},
    };
    for (const Case& c : cases) {
        int index = -1, part = 0;
        EXPECT_EQ(c.part != 0, Pane().HitTest(c.p, &index, &part, false) == 1) << c.p.x() << "," << c.p.y();
        if (!c.part) continue;
        EXPECT_EQ(c.part, part);
        EXPECT_EQ(c.label, index);
        EXPECT_EQ(1, Pane().HitTest(c.p, &index, &part, true));
        EXPECT_EQ(c.row, index);
    }
    EXPECT_EQ(1, Pane().IsOnTopHandle(cases[0].p));
    EXPECT_EQ(1, Pane().IsOnBottomHandle(cases[2].p));
    EXPECT_EQ(1, Pane().IsOnBody(cases[3].p));
    EXPECT_EQ(0, Pane().IsOnBody(cases[0].p));
    // The computed signal's row: found without the flag, no hit with it.
    const QPoint on_computed(ScaleRect(1).right - 3, ScaleRect(1).top + 50);
    int index = -1, part = 0;
    EXPECT_EQ(1, Pane().HitTest(on_computed, &index, &part, false));
    EXPECT_EQ(1, index);
    EXPECT_EQ(0, Pane().HitTest(on_computed, &index, &part, true));
    // A load frees the computed signals' records: the pane, told, keeps
    // telling its labels apart and hitting them without reading through the
    // freed record (AddressSanitizer would report such a read).
    AddressRecord* address = Pane().GetLabel(0)->m_signal;
    table.RemoveAll();
    Pane().ForgetSignals();
    EXPECT_EQ(nullptr, Pane().GetLabel(1)->m_signal);
    EXPECT_EQ(address, Pane().GetLabel(0)->m_signal) << "an address record stays in the live table";
    EXPECT_TRUE(Pane().GetLabel(1)->IsComputed());
    EXPECT_EQ(1, Pane().HitTest(QPoint(low_row.right - 3, low_row.top + 50), &index, &part, true));
    EXPECT_EQ(1, index) << "the computed label before it is still not counted";
    core::g_computed_signals = nullptr;
}

TEST_F(NamePaneTest, RowMovesStopAtTheTopAndEdgeDragsHandOver) {
    Rows({{25, 105}, {110, 210}});
    Rebuild();
    CDC dc(&pane_);
    // A move far up stops with the top at 2, in the record and the row.
    Pane().DragRow(dc, 0, 0, 0, 60);
    Pane().DragRow(dc, 0, 0, 1, -500);
    EXPECT_EQ(2, records[0]->row_top[0]);
    EXPECT_EQ(82, records[0]->row_bottom[0]);
    EXPECT_EQ(2, Set().rows[0].high_y);
    EXPECT_EQ(82, Set().rows[0].low_y);
    EXPECT_EQ(2, ScaleRect(0).top);

    // The top edge dragged past the bottom goes on as a bottom-edge drag.
    g->m_row_top_drag = 1;
    Pane().DragRow(dc, 1, 0, 0, 150);
    Pane().DragRow(dc, 1, 0, 2, 250);
    EXPECT_EQ(-1, g->m_row_top_drag);
    EXPECT_EQ(1, g->m_row_bottom_drag);
    EXPECT_EQ(210, records[1]->row_top[0]) << "the top stops at the bottom";
    Pane().DragRow(dc, 1, 0, 3, 260);
    EXPECT_EQ(210, Set().rows[1].high_y);
    EXPECT_EQ(260, Set().rows[1].low_y);
    // And back: the bottom dragged above the top hands over to a top drag.
    Pane().DragRow(dc, 1, 0, 3, 150);
    EXPECT_EQ(1, g->m_row_top_drag);
    EXPECT_EQ(-1, g->m_row_bottom_drag);
    EXPECT_EQ(210, records[1]->row_bottom[0]);

    // With a vertical offset, y arrives with it added and records keep record coordinates.
    g->m_scroll_y = 40;
    Pane().DragRow(dc, 1, 0, 2, 150 + 40);  // the mouse at window y 150
    EXPECT_EQ(150, ScaleRect(1).top);
    EXPECT_EQ(190, records[1]->row_top[0]);
}

TEST_F(NamePaneTest, SnapsToTheRowGrid) {
    struct Case {
        int mode, dragged, top, bottom;
    } cases[] = {
        {2, 31, 40, 105}, {2, 29, 20, 105}, {2, 30, 20, 105},  // grid step 20 with SignalBinDefault 15
        {1, 31, 40, 120}, {3, 131, 25, 140},
    };
    for (const Case& c : cases) {
        Rows({{25, 105}});
        Rebuild();
        CDC dc(&pane_);
        if (c.mode == 1) {
            Pane().DragRow(dc, 0, 0, 0, 25);
            Pane().DragRow(dc, 0, 0, 1, c.dragged);
        } else {
            Pane().DragRow(dc, 0, 0, c.mode, c.dragged);
        }
        Pane().SnapRow(0, 0, c.mode);
        EXPECT_EQ(c.top, records[0]->row_top[0]) << c.mode << " " << c.dragged;
        EXPECT_EQ(c.bottom, records[0]->row_bottom[0]) << c.mode << " " << c.dragged;
        EXPECT_EQ(c.top, Set().rows[0].high_y);
        EXPECT_EQ(c.top, ScaleRect(0).top);
    }
}

TEST_F(NamePaneTest, BitRowsArePushedDownOneStepEach) {
    Rows({{20, 35}, {40, 55}, {60, 75}}, kAddrTypeBit);
    Rebuild();
    CDC dc(&pane_);
    Pane().DragRow(dc, 2, 0, 0, 60);
    Pane().DragRow(dc, 2, 0, 1, 21);
    Pane().SnapRow(0, 2, 1);
    EXPECT_EQ(20, records[2]->row_top[0]);
    EXPECT_EQ(40, records[0]->row_top[0]) << "pushed by the moved row";
    EXPECT_EQ(55, records[0]->row_bottom[0]);
    EXPECT_EQ(60, records[1]->row_top[0]) << "pushed by the pushed row";
    EXPECT_EQ(60, Set().rows[1].high_y);
    // Register rows push nothing.
    Rows({{20, 35}, {40, 100}}, kAddrTypeWord);
    Rebuild();
    Pane().DragRow(dc, 1, 0, 0, 40);
    Pane().DragRow(dc, 1, 0, 1, 20);
    Pane().SnapRow(0, 1, 1);
    EXPECT_EQ(20, records[0]->row_top[0]);
}

TEST_F(NamePaneTest, StatusRowsOfACycleExactRecording) {
    Rows({{0, 0}, {0, 0}, {0, 0}});
    TestDriver::status = 0x10;
    for (int i = 0; i < 3; ++i) Set().rows[i].type = kRowTypeStatus;
    g->GetCycleMode(0, true);
    Rebuild();
    ASSERT_EQ(3, Pane().LabelCount());
    for (int j = 0; j < 3; ++j) {
        const SignalNameLabel& label = *Pane().GetLabel(j);
        EXPECT_EQ(ui::ResourceSource::instance().String(kStrStatusRows[j]), label.m_text.toStdString());
        EXPECT_EQ(j * 20 + 15, records[size_t(j)]->row_top[0]);
        EXPECT_EQ((j + 1) * 20 + 10, records[size_t(j)]->row_bottom[0]);
        EXPECT_EQ(kPaneWidth - 10, ScaleRect(j).left);
        EXPECT_EQ(5, label.m_rect.left);
    }
    // Their strings exist in every language.
    for (uint32_t id : kStrStatusRows) {
        bool found = false;
        for (size_t i = 0; i < talmuna::kStringCount; ++i) {
            if (talmuna::kStrings[i].id != id) continue;
            found = true;
            for (const char* text : talmuna::kStrings[i].text) EXPECT_TRUE(text && *text) << id;
        }
        EXPECT_TRUE(found) << id;
    }
}

TEST_F(NamePaneTest, BadSettingsAndRowsDoNotBreakThePane) {
    Rows({{30, 30}, {40, 40}, {100, 50}});
    for (int size : {0, 255}) {
        core::g_address_font_size = uint8_t(size);
        Pane().RecreateFont();
        Rebuild();
        EXPECT_EQ(3, Pane().LabelCount()) << size;
    }
    core::g_address_font_size = 12;
    core::g_signal_bin_default = 0;
    Pane().SnapRow(0, 0, 1);
    core::g_signal_bin_default = -5;
    Pane().SnapRow(0, 0, 1);  // no grid: unchanged
    EXPECT_EQ(nullptr, Pane().GetLabel(3));
    EXPECT_EQ(nullptr, Pane().GetRowScale(-1));
    CDC dc(&pane_);
    Pane().DragRow(dc, 7, 0, 1, 10);
    core::g_signal_bin_default = 15;
}

TEST_F(NamePaneTest, ValueLinesAndUnitAtTheLabel) {
    Rows({{5, 105}});
    records[0]->new_value = 1;
    records[0]->scaled_value = 12.5;
    set_text(records[0]->unit, sizeof records[0]->unit, "bar");
    Rebuild();
    CValuePane& values = g->m_value_pane;
    QImage image(120, kPaneHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    CDC dc(&image);
    values.DrawSash(dc, 0, 0, kPaneHeight, 120);
    const int y = Pane().LabelTextY(records[0]);
    ASSERT_GT(y, 0);
    const auto ink_rows = [&image](int y0, int y1) {
        int n = 0;
        for (int yy = y0; yy < y1; ++yy)
            for (int x = 5; x < 120; ++x) n += Ink(image.pixel(x, yy));
        return n;
    };
    values.DrawValue(dc, 0, records[0]);
    const int line = text_extent(values.m_value_font, QStringLiteral("12.50")).height;
    EXPECT_GT(ink_rows(y, y + line - 2), 0) << "the value";
    EXPECT_GT(ink_rows(y + line, y + 2 * line - 2), 0) << "the unit below it";
    EXPECT_EQ(0, ink_rows(0, y));
    // A two-line value puts the unit after both lines, only when it still fits.
    TestDriver::format = "%.1f\nx";
    image.fill(Qt::white);
    values.m_height = y + 3 * line - 5;
    values.DrawValue(dc, 0, records[0]);
    EXPECT_GT(ink_rows(y + line, y + 2 * line - 2), 0) << "second line";
    EXPECT_EQ(0, ink_rows(y + 2 * line, y + 3 * line)) << "no room for the unit";
    TestDriver::format = "%.2f";
    // No driver: nothing.
    image.fill(Qt::white);
    records[0]->driver = nullptr;
    values.DrawValue(dc, 0, records[0]);
    EXPECT_EQ(0, ink_rows(0, kPaneHeight));
}

TEST_F(NamePaneTest, GridDotsKeepTheirPhaseWhenScrolled) {
    Rows({{5, 105}});
    g->m_signal_area = {120, 0, 620, 300};
    g->CreateBackBuffers(0);
    Rebuild();
    const CRowScale& scale = *Pane().GetRowScale(0);
    ASSERT_GE(scale.m_tick_count, 3);
    const int y = scale.m_tick_y[1];
    ASSERT_GT(y, 10);
    // One column at a time, as the live sweep does, and the whole area:
    // the pattern belongs to the content (column + scroll offset).
    const auto column_dots = [&](int64_t scroll) {
        g->m_scroll_x = scroll;
        CDC trace(&g->m_trace_canvas);
        std::string dots;
        for (int x = 200; x < 232; ++x) {
            g->DrawGridOverlay(trace, 0, 0, x, 0, 0, 0, 300);
            dots += g->m_grid_canvas.pixel(x, y) == kWhite ? '.' : '#';
        }
        return dots;
    };
    const auto area_dots = [&](int64_t scroll) {
        g->m_scroll_x = scroll;
        CDC trace(&g->m_trace_canvas);
        g->DrawGridOverlay(trace, 0, 0, 0, 0, 0, 0, 0);
        std::string dots;
        for (int x = 200; x < 232; ++x) dots += g->m_grid_canvas.pixel(x, y) == kWhite ? '.' : '#';
        return dots;
    };
    for (const std::function<std::string(int64_t)>& dots :
         {std::function<std::string(int64_t)>(column_dots), std::function<std::string(int64_t)>(area_dots)}) {
        const std::string before = dots(0);
        EXPECT_EQ(std::string::npos, before.find("..."));
        EXPECT_NE(std::string::npos, before.find("######")) << before;
        EXPECT_NE(std::string::npos, before.find("##..##")) << before;
        const std::string after = dots(5);  // content moved 5 columns left
        EXPECT_EQ(before.substr(5), after.substr(0, before.size() - 5));
        EXPECT_NE(before, after);
    }
    // Time-grid lines at most 20, ascending, ended by 0.
    g->m_scroll_x = 0;
    CDC trace(&g->m_trace_canvas);
    g->DrawGridOverlay(trace, 0, 0, 0, 0, 0, 0, 0);
    int n = 0;
    while (n < 21 && g->m_grid_lines[size_t(n)] != 0) {
        if (n > 0) {
            EXPECT_LT(g->m_grid_lines[size_t(n - 1)], g->m_grid_lines[size_t(n)]);
        }
        ++n;
    }
    EXPECT_GE(n, 4);
    EXPECT_LE(n, 20);
    // The traces show through the grid (AND).
    g->m_trace_canvas.setPixel(300, 50, qRgb(0, 0, 255));
    g->DrawGridOverlay(trace, 0, 0, 300, 0, 0, 0, 300);
    EXPECT_EQ(qRgb(0, 0, 255), g->m_grid_canvas.pixel(300, 50));
}

TEST_F(NamePaneTest, PrintGridEveryTwentyMillimetres) {
    Rows({{5, 105}});
    Rebuild();
    QImage page(1000, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    page.setDotsPerMeterX(10000);  // 10 pixels a millimetre
    page.setDotsPerMeterY(10000);
    g->m_signal_area = {100, 0, 900, 300};
    g->m_printing = 1;
    g->m_rows_per_page = 10;
    {
        QPainter painter(&page);
        CDC paper(&painter);
        g->DrawPrintGrid(paper, 0);
    }
    g->m_printing = 0;
    std::vector<int> columns;
    for (int x = 0; x < 1000; ++x) {
        int ink = 0;
        for (int y = 60; y < 300; ++y) ink += page.pixel(x, y) != kWhite;
        if (ink > 60) columns.push_back(x);
    }
    ASSERT_GE(columns.size(), 3u);
    EXPECT_EQ(100, columns[0]);
    EXPECT_NEAR(columns[1] - columns[0], 199, 2) << "20 mm at 10 px/mm, less the 0.59 % the formula takes off";
    std::vector<int> rows;
    for (int y = 0; y < 400; ++y) {
        int ink = 0;
        for (int x = 100; x < 900; ++x) ink += page.pixel(x, y) != kWhite;
        if (ink > 200) rows.push_back(y);
    }
    // The row's ticks at 5, 55 and 105 below the top of the drawing region (60).
    EXPECT_EQ((std::vector<int>{65, 115, 165}), rows);
}

}  // namespace
