// The time-axis bar's layouts, the rulers, the repaint with its overlays and
// the cursor mark.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <cstring>
#include <limits>
#include <regex>
#include <vector>

#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/services.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/window/graphic.h"
#include "signal_window/panes/header_bar.h"
#include "signal_window/panes/time_axis.h"
#include "sigwin_fixtures.h"
#include "ui/resources/resource_source.h"
#include "ui/system_colors.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

// ---- layouts -------------------------------------------------------------------------

TEST(HeaderBarLayout, ThreeStatesPlaceTheirControls) {
    struct Case {
        bool stored, two;
        int height;
        int id;
        QRect rect;
        int shown;  // -1 left as it was
    };
    const int W = 800, H1 = 45, H2 = 120;
    const Case cases[] = {
        {false, false, H1, 1050, {W / 2 - 12, H1 - 26, 78, 18}, false},
        {false, false, H1, 1063, {W - 83, H1 - 26, 78, 18}, false},
        {false, false, H1, 1162, {W / 2 - 70, H1 - 42, 25, 15}, false},
        {false, false, H1, 1059, {5, H1 - 26, 37, 18}, -1},
        {true, false, H1, 1050, {W - 83, H1 - 26, 78, 18}, true},
        {true, false, H1, 1058, {5, H1 - 42, 100, 15}, -1},
        {false, false, H1, 1071, {}, false},
        {true, false, H1, 1071, {}, false},
        {true, true, H2, 1071, {}, false},
        {true, false, H1, 1057, {W - 83, H1 - 42, 110, 15}, true},
        {true, false, H1, 1054, {}, false},
        {true, true, H2, 1050, {W - 83, H2 - 69, 78, 18}, true},
        {true, true, H2, 1059, {5, H2 - 69, 37, 18}, -1},
        {true, true, H2, 1217, {W / 2 - 130, H2 - 85, 250, 77}, true},
        {true, true, H2, 1162, {W - 158, H2 - 84, 25, 15}, false},
        {true, true, H2, 1061, {5, H2 - 26, 85, 18}, true},
    };
    for (const Case& c : cases) {
        HeaderBarInput in;
        in.width = W;
        in.stored = c.stored;
        in.two_files = c.two;
        const HeaderBarLayout o = layout_header_bar(in);
        SCOPED_TRACE(testing::Message() << "stored " << c.stored << " two " << c.two << " id " << c.id);
        EXPECT_EQ(c.height, o.height);
        if (!c.rect.isNull()) {
            ASSERT_EQ(1u, o.place.count(c.id));
            EXPECT_EQ(c.rect, o.place.at(c.id));
        }
        if (c.shown < 0) {
            EXPECT_EQ(0u, o.visible.count(c.id));
        } else {
            ASSERT_EQ(1u, o.visible.count(c.id));
            EXPECT_EQ(c.shown != 0, o.visible.at(c.id));
        }
        EXPECT_EQ(c.stored && !c.two, o.editable_1050);
    }
}

TEST(HeaderBarLayout, ACursorTimeWiderThanItsFieldWidensItToTheLeft) {
    struct Case {
        bool two;
        int needed;
        QRect field;
        int caption_x;
    };
    const int W = 800;
    const Case cases[] = {
        {false, 60, {W - 83, 45 - 26, 78, 18}, W - 83},
        {false, 78, {W - 83, 45 - 26, 78, 18}, W - 83},
        {false, 90, {W - 95, 45 - 26, 90, 18}, W - 95},
        {true, 90, {W - 95, 120 - 69, 90, 18}, W - 95},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.two << " " << c.needed);
        HeaderBarInput in;
        in.width = W;
        in.stored = true;
        in.two_files = c.two;
        in.cursor_text_width = c.needed;
        const HeaderBarLayout o = layout_header_bar(in);
        EXPECT_EQ(c.field, o.place.at(1050));
        EXPECT_EQ(c.caption_x, o.place.at(1057).x());
    }
}

TEST(HeaderBarLayout, NarrowTwoFileBarShrinksTheNameBoxAndSortsNames) {
    HeaderBarInput in;
    in.width = 400;  // W/2 <= 239: G = 110, w = 400 - 110 - 93
    in.stored = in.two_files = true;
    in.slot = 7;
    in.second_slot = 3;
    in.slot_name = "C:\\data\\seven.dat";
    in.second_name = "/data/three.dat";
    const HeaderBarLayout o = layout_header_bar(in);
    EXPECT_EQ(QRect(110, 120 - 85, 197, 77), o.place.at(1217));
    EXPECT_EQ(QRect(125, 120 - 59, 177, 15), o.place.at(1054));
    EXPECT_EQ(0u, o.place.count(1162));  // the four buttons stay hidden
    EXPECT_EQ("three.dat", o.name_1054);
    EXPECT_EQ("seven.dat", o.name_1055);
}

TEST(HeaderBarLayout, CaptionsAndEnablingFollowTheCycleMode) {
    struct Case {
        uint8_t mode;
        bool stored;
        uint32_t cursor, difference;
        bool scale_enabled;
    };
    const Case cases[] = {
        {kTimeStamped, false, kStrCursorTime, kStrTimeDifference, true},
        {kCycleExact, true, kStrCursorTime, kStrTimeDifference, true},
        {kPlcNoStamps, false, kStrCursorCycle, kStrCycleDifference, false},
        {kPlcNoStamps, true, kStrCursorCycle, kStrCycleDifference, true},
    };
    for (const Case& c : cases) {
        HeaderBarInput in;
        in.width = 600;
        in.cycle_mode = c.mode;
        in.stored = c.stored;
        const HeaderBarLayout o = layout_header_bar(in);
        EXPECT_EQ(c.cursor, o.caption.at(1057));
        EXPECT_EQ(c.difference, o.caption.at(1065));
        EXPECT_EQ(kStrTimeBase, o.caption.at(1058));
        for (int id : {1059, 1064, 1035, 1062}) EXPECT_EQ(c.scale_enabled, o.enabled.at(id)) << id;
        EXPECT_EQ(!c.scale_enabled, o.clear_scale);
    }
    for (uint32_t id : kHeaderBarStrings) EXPECT_FALSE(ui::ResourceSource::instance().String(id).empty()) << id;
}

// ---- rulers --------------------------------------------------------------------------

struct RulerCase {
    const char* name;
    double scale;
    int64_t scroll_x;
    bool with_date;
    const char* label_pattern;  // every one-line label, or the second line
};

TimeRuler ruler_for(const RulerCase& c, int left, int right, int64_t origin) {
    TimeView v;
    v.left = left;
    v.right = right;
    v.time_origin = origin;
    v.scroll_x = c.scroll_x;
    v.stored_shown = true;
    TimeTextView tv;
    tv.time_origin = origin;
    tv.start_date = {0, 0, 0, 8, 3, 4, 2024};
    RulerInput in;
    in.left = left;
    in.right = right;
    in.scale = c.scale;
    in.t0 = x_to_time(v, float(c.scale), left);
    in.with_date = c.with_date;
    in.to_x = [&](int64_t t) { return time_to_x(v, float(c.scale), t); };
    in.format = [&](int64_t t) { return format_time_text(tv, t, c.with_date, false); };
    in.text_width = [](const std::string& t) { return int(t.size()) * 6; };
    return build_time_ruler(in);
}

TEST(TimeRuler, LabelsGridAndTicksPerScale) {
    const int L = 120, R = 1130;
    const RulerCase cases[] = {
        {"half pixel per unit", 0.5, 0, false, R"(^\d\d:\d\d:\d\d,\d\d$)"},
        {"minutes", 0.000005, 0, false, R"(^\d\d:\d\d:00$)"},
        {"thirteen-hour clock file", 0.00002, 0, true, R"(^\d\d:\d\d$)"},
        {"scrolled", 0.05, 1234, false, R"(^\d\d:\d\d:\d\d,\d$)"},
    };
    for (const RulerCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TimeRuler r = ruler_for(c, L, R, 0);
        ASSERT_GE(r.grid.size(), 9u);
        for (size_t i = 0; i + 1 < r.grid.size(); ++i) EXPECT_NEAR(100, r.grid[i + 1] - r.grid[i], 1);
        for (int x : r.grid) {
            EXPECT_GE(x, L);
            EXPECT_LE(x, R);
        }
        // Minor ticks every 10 pixels between the majors, a major at every grid column.
        int majors = 0;
        for (const RulerTick& t : r.ticks) {
            EXPECT_GE(t.x, L);
            EXPECT_LT(t.x, R + 1);
            majors += t.major;
        }
        EXPECT_EQ(int(r.grid.size()), majors);
        EXPECT_GE(r.ticks.size(), size_t(R - L) / 10 - 1);
        const std::regex pattern(c.label_pattern);
        for (const RulerLabel& l : r.labels) {
            if (c.with_date && l.y == 10) {
                EXPECT_TRUE(std::regex_match(l.text, std::regex(R"(^\d\d\.\d\d\.\d{4}$)"))) << l.text;
                continue;
            }
            EXPECT_EQ(c.with_date ? 21 : 10, l.y);
            EXPECT_TRUE(std::regex_match(l.text, pattern)) << l.text;
            EXPECT_GE(l.x, L);
            EXPECT_LE(l.x + int(l.text.size()) * 6, R);
        }
        EXPECT_EQ(r.grid.size() * (c.with_date ? 2 : 1), r.labels.size());
    }
}

TEST(TimeRuler, EdgeLabelsEndAtTheAreaAndNoTickNoLabel) {
    // Scrolled so that a major tick lies two pixels inside the right edge.
    const int L = 120, R = 1130;
    RulerCase c{"edge", 0.5, 92, false, ""};
    const TimeRuler r = ruler_for(c, L, R, 0);
    ASSERT_FALSE(r.grid.empty());
    ASSERT_EQ(R - 2, r.grid.back());
    EXPECT_EQ(R, r.labels.back().x + int(r.labels.back().text.size()) * 6);
    // An area narrower than the distance of two labelled ticks, between two.
    const TimeRuler none = ruler_for({"none", 0.5, 50, false, ""}, L, L + 40, 0);
    EXPECT_TRUE(none.grid.empty());
    EXPECT_TRUE(none.labels.empty());
    EXPECT_EQ(4u, none.ticks.size());
    EXPECT_EQ(7, ruler_precision(0.000001));
    EXPECT_EQ(8, ruler_precision(0.0000009));
}

// ---- the rendered bar, repaint and cursor mark ---------------------------------------

class TimeAxis : public WindowTest {
protected:
    void Open(int64_t span, float scale) {
        MakeRows(2);
        Show(write_timed_file(scratch_dir(), 5000, span, {}, {0, 0, 0, 10, 1, 2, 2024}));
        Set().time_scale = scale;
        g->resize(1200, 600);
        g->Client()->resize(1200, 560);
        g->Front() = QImage(1200, 560, QImage::Format_RGB32);
        g->Front().fill(Qt::white);
        g->CreateBackBuffers(0);
        // Traces: a distinct colour per column, so restored pixels can be told apart.
        for (int x = 0; x < g->m_trace_canvas.width(); ++x)
            for (int y = 0; y < g->m_trace_canvas.height(); y += 3)
                g->m_trace_canvas.setPixel(x, y, qRgb(x % 200, 40, 255 - x % 200));
    }
};

// The shown controls of the bar do not cover one another; the group box
// 1217 holds the two file choices.
void expect_no_overlap(const CTimeAxisBar* bar) {
    std::vector<const QWidget*> shown;
    for (int id : CTimeAxisBar::kControlIds)
        if (const QWidget* c = bar->Control(id); c && id != 1217 && c->isVisibleTo(bar)) shown.push_back(c);
    if (const QWidget* box = bar->Control(1217); box->isVisibleTo(bar)) {
        for (int id : {1054, 1055}) EXPECT_TRUE(box->geometry().contains(bar->Control(id)->geometry())) << id;
    }
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t j = i + 1; j < shown.size(); ++j)
            EXPECT_FALSE(shown[i]->geometry().intersects(shown[j]->geometry()))
                << shown[i]->objectName().toStdString() << " " << shown[j]->objectName().toStdString();
}

// A field shows `text` whole: with the cursor at its start or at its end
// the field looks the same, so it never scrolls the text.
void expect_whole_text(QLineEdit* field, const char* text) {
    field->setText(QString::fromLatin1(text));
    const auto look = [&](int at) {
        field->setCursorPosition(at);
        return field->grab().toImage();
    };
    EXPECT_EQ(look(0), look(int(std::strlen(text)))) << text;
}

TEST_F(TimeAxis, LayoutOfAStoredFileDrawsTheRulerIntoTheBar) {
    Open(100000, 0.5f);
    g->LayoutHeaderBar(0);
    CTimeAxisBar* bar = g->Bar();
    EXPECT_EQ(45, bar->height());
    // The cursor field ends where its place ends and is wide enough for a
    // whole time; its caption stays above it.
    const QRect field = bar->Control(1050)->geometry();
    EXPECT_EQ(QRect(field.left(), 45 - 26, 1200 - 5 - field.left(), 18), field);
    EXPECT_GE(field.width(), 78);
    EXPECT_EQ(field.left(), bar->Control(1057)->x());
    EXPECT_FALSE(qobject_cast<QLineEdit*>(bar->Control(1050))->isReadOnly());
    expect_whole_text(qobject_cast<QLineEdit*>(bar->Control(1050)), "10:00:00,003");
    expect_no_overlap(bar);
    EXPECT_EQ(ui::ResourceSource::instance().String(kStrCursorTime), bar->Text(1057));
    const QImage& img = bar->m_image;
    const QRgb text = rgb_of(ui::sys_colorref(ui::kColorBtnText));
    int grid = 0;
    for (; grid < 20 && g->m_grid_lines[size_t(grid)] != 0; ++grid) {
        const int x = g->m_grid_lines[size_t(grid)];
        for (int y = 5; y <= 8; ++y) EXPECT_EQ(text, img.pixel(x, y) | 0xFF000000u) << x << "," << y;
        EXPECT_NE(text, img.pixel(x, 4) | 0xFF000000u);
        // The minor tick beside it is shorter.
        if (x + 10 < g->m_signal_area.right) {
            EXPECT_EQ(text, img.pixel(x + 10, 7) | 0xFF000000u);
            EXPECT_NE(text, img.pixel(x + 10, 5) | 0xFF000000u);
        }
    }
    EXPECT_GE(grid, 9);
    // The sunken top edge.
    EXPECT_EQ(rgb_of(ui::sys_colorref(ui::kColorBtnShadow)), img.pixel(g->m_signal_area.left - 2, 0) | 0xFF000000u);
    EXPECT_EQ(rgb_of(ui::sys_colorref(ui::kColor3dLight)), img.pixel(g->m_signal_area.left + 5, 0) | 0xFF000000u);
    EXPECT_EQ(rgb_of(ui::sys_colorref(ui::kColorWindow)), img.pixel(g->m_signal_area.left + 5, 1) | 0xFF000000u);
    save_picture(img, "time_axis_bar_one_file");

    g->m_two_files = 1;
    g->m_second_slot = slot;
    g->LayoutHeaderBar(0);
    EXPECT_EQ(120, bar->height());
    const QRect second = bar->Control(1050)->geometry();
    EXPECT_EQ(QRect(second.left(), 120 - 69, 1200 - 5 - second.left(), 18), second);
    EXPECT_EQ(field.width(), second.width());
    expect_no_overlap(bar);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(bar->Control(1050))->isReadOnly());
}

TEST_F(TimeAxis, ZeroScaleLeavesTheRulerUntouched) {
    Open(100000, 0.5f);
    QImage img(1200, 45, QImage::Format_RGB32);
    img.fill(qRgb(1, 2, 3));
    CDC dc(&img);
    Set().time_scale = 0;
    g->DrawTimeAxis(dc, 0);
    for (int x = 0; x < img.width(); x += 7) ASSERT_EQ(qRgb(1, 2, 3), img.pixel(x, 0) | 0xFF000000u);
}

TEST_F(TimeAxis, RemovingTheCursorRestoresThePixelsAndWhitePastTheEnd) {
    Open(100000, 0.05f);  // 10 s at 0.05 px per unit: the file ends at column 120 + 5000
    CDC screen(&g->Front());
    g->RepaintRect(screen, 0, 0, 0, 0, 0);
    const QImage before = g->Front();
    const int b = g->m_signal_area.bottom;
    for (int c : {300, g->m_signal_area.right - 1, g->m_signal_area.left}) {
        SCOPED_TRACE(c);
        g->m_next_column = c;
        g->DrawBlinkCursor(screen, 0, 1);
        EXPECT_EQ(rgb_of(0x008000), g->Front().pixel(c, 50) | 0xFF000000u);
        EXPECT_EQ(rgb_of(0x6EAA46), g->Front().pixel(c + (c > 300 ? -1 : 1), b - 2) | 0xFF000000u);
        if (c + 3 > g->m_signal_area.right) {  // clipped to the area
            EXPECT_EQ(before.pixel(c + 3, b - 7), g->Front().pixel(c + 3, b - 7));
        }
        g->DrawBlinkCursor(screen, 0, 0);
        EXPECT_EQ(before, g->Front());
    }
    // Past the file's end the mark is painted over in white.
    g->m_scroll_x = 6000;
    g->RepaintRect(screen, 0, 0, 0, 0, 0);
    g->m_next_column = 500;
    g->DrawBlinkCursor(screen, 0, 1);
    g->DrawBlinkCursor(screen, 0, 0);
    for (int x = 497; x <= 503; ++x) EXPECT_EQ(kWhite, g->Front().pixel(x, b - 3));
    EXPECT_EQ(kWhite, g->Front().pixel(500, 50));
}

TEST_F(TimeAxis, ShrinkingARangeRepaintsOnlyTheColumnsThatLeftIt) {
    Open(100000, 0.05f);
    CDC screen(&g->Front());
    g->RepaintRect(screen, 0, 0, 0, 0, 0);
    const QImage plain = g->Front();
    g->m_marked_start = g->XToTime(0, 300);
    g->m_marked_end = g->XToTime(0, 600);
    g->UpdateRangeHighlight(screen, 0, 0);
    const int y = 60;
    EXPECT_NE(plain.pixel(400, y), g->Front().pixel(400, y));
    // A sentinel in a column that stays in the range and one outside.
    const QRgb sentinel = qRgb(7, 7, 7);
    g->Front().setPixel(400, y, sentinel);
    g->Front().setPixel(800, y, sentinel);
    g->m_marked_end = g->XToTime(0, 500);
    const int x2 = g->TimeToX(g->m_marked_end, 0);
    g->UpdateRangeHighlight(screen, 0, 0);
    // Kept, not repainted: only highlighted once more.
    const QRgb highlight = rgb_of(ui::sys_colorref(ui::kColorHighlight));
    EXPECT_EQ((sentinel & highlight) | 0xFF000000u, g->Front().pixel(400, y) | 0xFF000000u);
    EXPECT_EQ(sentinel, g->Front().pixel(800, y));  // never in the range
    for (int x = x2 + 1; x <= 600; x += 13) EXPECT_EQ(plain.pixel(x, y), g->Front().pixel(x, y)) << x;
    EXPECT_NE(plain.pixel(x2, y), g->Front().pixel(x2, y));
    g->UpdateRangeHighlight(screen, 0, 1);
    EXPECT_EQ(0, g->m_marked_start);
    EXPECT_EQ(plain.pixel(350, y), g->Front().pixel(350, y));
}

TEST_F(TimeAxis, RepaintOfTheLabelStripTurnsItWhite) {
    Open(100000, 0.05f);
    g->m_measurements.Attach(g.get());
    CDC screen(&g->Front());
    g->Front().fill(qRgb(9, 9, 9));
    const int lh = g->m_measurements.GetLabelHeight();
    g->RepaintRect(screen, 0, 200, 0, 260, std::max(lh - 1, 0));
    if (lh > 0) {
        EXPECT_EQ(kWhite, g->Front().pixel(230, 0));
    }
    EXPECT_EQ(g->m_trace_canvas.pixel(230, lh), g->Front().pixel(230, lh));
    EXPECT_EQ(0, g->m_repainting);
}

TEST_F(TimeAxis, DraggingANoteKeepsTheGrabPointAndMarksTheProjectModified) {
    Open(100000, 0.05f);
    g->AddMarker(0, 400, 100, 380, 150, "note");
    core::g_project_modified = 0;
    auto& m = Set().markers[0];
    const int grab_dx = 10, grab_dy = 5;
    const int start_x = g->TimeToX(m.note_time, 0) + grab_dx;
    const int note_y = m.note_y;
    const int start_y = note_y + grab_dy;
    g->DragMarkerNote(0, 0, start_x, start_y, 0);
    g->DragMarkerNote(0, 0, start_x + 50, start_y + 20, 1);
    EXPECT_NEAR(400 + 50, g->TimeToX(m.note_time, 0), 1);
    EXPECT_EQ(note_y + 20, m.note_y);
    EXPECT_EQ(-1, g->m_drag_offset[0]);
    EXPECT_EQ(1, core::g_project_modified.load());
}

}  // namespace

namespace {

// ---- read-outs -----------------------------------------------------------------------

TEST(ReadoutTime, TruncatesAndStaysInTheFile) {
    struct Case {
        int x;
        int64_t scroll;
        float zoom;
        bool reciprocal;
        int64_t expected;
    };
    const int64_t start = 1000, end = 5000;
    const Case cases[] = {
        {130, 0, 0.5f, false, 1020},      // 10 px at 0.5 px per unit
        {131, 0, 0.4f, false, 1027},      // 11 / 0.4 = 27.5, truncated
        {50, 0, 0.5f, true, start},       // left of the file: its start
        {130, 100000, 0.5f, true, end},   // right of it: its end
        // A zoom that cannot scale reads as the cursor's time does, at the
        // default zoom: 10 px at 0.005 px per unit.
        {130, 0, 0.0f, false, 3000},
        {130, 0, -0.5f, true, 3000},
        {130, 0, std::numeric_limits<float>::quiet_NaN(), false, 3000},
        {120, 0, 0.0f, false, start},
        // Far beyond the range of the time type: still the file's end.
        {130, int64_t(1) << 62, 1e-30f, false, end},
        {130, int64_t(1) << 62, 1e-30f, true, end},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, readout_time(c.x, 120, c.scroll, c.zoom, c.reciprocal, start, end)) << c.x;
    // A file whose end equals its start reads that one time everywhere.
    EXPECT_EQ(start, readout_time(900, 120, 0, 0.5f, false, start, start));
    // The column that holds the end (4001 units at 0.5 px per unit: the
    // column of 4000 to 4002) reads the end, the one before its own time.
    for (const bool reciprocal : {false, true}) {
        EXPECT_EQ(5001, readout_time(2120, 120, 0, 0.5f, reciprocal, start, 5001));
        EXPECT_EQ(4998, readout_time(2119, 120, 0, 0.5f, reciprocal, start, 5001));
        EXPECT_EQ(5001, readout_time(120, 120, 2000, 0.5f, reciprocal, start, 5001));
    }
}

TEST_F(TimeAxis, HeldSemaphoreOrProjectSlotLeavesThePaneUnchanged) {
    Open(100000, 0.05f);
    QImage pane(200, 400, QImage::Format_RGB32);
    pane.fill(qRgb(3, 4, 5));
    const QImage before = pane;
    CDC dc(&pane);
    double value = 0;
    ASSERT_TRUE(core::g_draw_semaphore.wait(0));
    g->DrawCursorValues(dc, 0, 300);
    EXPECT_EQ(0, g->GetValueDifference(0, records[0], &value, 300, -1));
    core::g_draw_semaphore.release(1);
    EXPECT_EQ(before, pane);
    for (int bad : {core::kProjectSlot, -1}) {
        g->m_file_slot = bad;
        g->DrawCursorValues(dc, 0, 300);
        EXPECT_EQ(0, g->GetValueDifference(0, records[0], &value, 300, 400));
        EXPECT_EQ(before, pane);
    }
    EXPECT_EQ(0, g->GetValueDifference(0, nullptr, &value, 300, -1));
    g->m_file_slot = slot;
    EXPECT_EQ(1, core::g_draw_semaphore.count());  // every path gave it back
}

}  // namespace
