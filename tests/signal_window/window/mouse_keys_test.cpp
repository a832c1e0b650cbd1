// Mouse, wheel and keys in a signal window: the decisions on their own,
// then synthetic events on windows showing fixture files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QToolTip>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QEventLoop>
#include <QTimer>
#include <QScrollBar>
#include <QWheelEvent>
#include <memory>
#include <vector>

#include "core/consumer/channel_table.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/program_state.h"
#include "core/config/project_config.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "signal_window/drawing/hscroll.h"
#include "signal_window/drawing/input_rules.h"
#include "signal_window/window/online_wnd.h"
#include "signal_window/window/window_registry.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/resources/resource_source.h"
#include "sigwin_fixtures.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

// ---- the decisions ------------------------------------------------------------------------

TEST(InputRules, CursorTableTakesTheFirstRuleThatHolds) {
    struct Case {
        const char* what;
        CursorInputs in;
        int cursor;
    };
    const auto with = [](auto change) {
        CursorInputs in;
        in.x = 500;
        in.left = 120;
        in.right = 1000;
        change(in);
        return in;
    };
    const Case cases[] = {
        {"nothing", with([](CursorInputs&) {}), kMouseArrow},
        {"row move with the left button", with([](CursorInputs& i) { i.left_only = true; i.row_move = true; i.on_row_handle = true; }), kMouseSizeNS},
        {"row move without the button", with([](CursorInputs& i) { i.row_move = true; }), kMouseArrow},
        {"row edge", with([](CursorInputs& i) { i.left_only = true; i.row_edge_drag = true; }), kMouseRowEdge},
        {"row handle", with([](CursorInputs& i) { i.left_only = true; i.on_row_handle = true; i.at_current_column = true; }), kMouseRowEdge},
        {"cursor column held", with([](CursorInputs& i) { i.left_only = true; i.at_current_column = true; }), kMouseSizeWE},
        {"left sash band, 4 px", with([](CursorInputs& i) { i.x = 116; i.bar_handle = true; }), kMouseSash},
        {"5 px left: no sash", with([](CursorInputs& i) { i.x = 115; }), kMouseArrow},
        {"right sash band", with([](CursorInputs& i) { i.x = 1004; }), kMouseSash},
        {"bar handle", with([](CursorInputs& i) { i.bar_handle = true; i.new_marker_in_area = true; }), kMouseSizeWE},
        {"new marker", with([](CursorInputs& i) { i.new_marker_in_area = true; i.note_under_mouse = true; }), kMouseNewMarker},
        {"note box", with([](CursorInputs& i) { i.note_under_mouse = true; i.marked_point_near = true; }), kMouseSizeAll},
        {"marked point held", with([](CursorInputs& i) { i.left_only = true; i.marked_point_near = true; }), kMouseMarkedPoint},
        {"marked point", with([](CursorInputs& i) { i.marked_point_near = true; i.bit_measurement = true; }), kMouseSizeAll},
        {"bit measurement in the area", with([](CursorInputs& i) { i.bit_measurement = true; }), kMouseBitMeasurement},
        {"bit measurement beside it", with([](CursorInputs& i) { i.bit_measurement = true; i.x = 1100; }), kMouseArrow},
    };
    for (const Case& c : cases) EXPECT_EQ(c.cursor, choose_mouse_cursor(c.in)) << c.what;
}

TEST(InputRules, ScrollArithmetic) {
    // Wheel: whole notches only, 20 px or one row each, never below 0.
    EXPECT_EQ(60, wheel_offset(100, 240, false));
    EXPECT_EQ(3, wheel_offset(5, 240, true));
    EXPECT_EQ(100, wheel_offset(100, 60, false));
    EXPECT_EQ(100, wheel_offset(100, -119, false));
    EXPECT_EQ(140, wheel_offset(100, -240, false));
    EXPECT_EQ(0, wheel_offset(10, 240, false));
    // Text display: at most rows - 40.
    struct TextCase {
        int offset, code, position, rows, expected;
    };
    for (const TextCase& c : {TextCase{0, kVLineDown, 0, 50, 1}, TextCase{5, kVPageDown, 0, 50, 10},
                              TextCase{5, kVPageUp, 0, 50, 0}, TextCase{0, kVThumbTrack, 30, 50, 10},
                              TextCase{0, kVThumbPosition, 7, 50, 7}, TextCase{0, kVPageDown, 0, 30, 0},
                              TextCase{4, kVEndScroll, 9, 50, 4}}) {
        EXPECT_EQ(c.expected, text_scroll_offset(c.offset, c.code, c.position, c.rows))
            << c.offset << " " << c.code << " " << c.rows;
    }
    // Graphic display: 5 and 30 px, within min .. max + top - bottom.
    struct GraphicCase {
        int offset, code, position, expected;
    };
    for (const GraphicCase& c : {GraphicCase{100, kVLineUp, 0, 95}, GraphicCase{100, kVLineDown, 0, 105},
                                 GraphicCase{100, kVPageUp, 0, 70}, GraphicCase{10, kVPageUp, 0, 0},
                                 GraphicCase{590, kVPageDown, 0, 600}, GraphicCase{0, kVThumbTrack, 900, 600},
                                 GraphicCase{50, kVThumbPosition, 320, 320}, GraphicCase{50, kVEndScroll, 320, 50}}) {
        EXPECT_EQ(c.expected, graphic_scroll_offset(c.offset, c.code, c.position, 0, 1000, 0, 400))
            << c.offset << " " << c.code;
    }
    EXPECT_EQ(0, graphic_scroll_offset(0, kVPageDown, 0, 0, 300, 0, 400));  // rows shorter than the area
    // The drag floor: SignalBinDefault 15 gives 5 below the label band, 17 gives 2.
    EXPECT_EQ(45, drag_y_floor(40, 15));
    EXPECT_EQ(42, drag_y_floor(40, 17));
    EXPECT_EQ(5, drag_y_floor(0, 16));
}

TEST(InputRules, KeyTableActsWithAndWithoutCtrl) {
    struct Case {
        int key;
        KeyAction plain, with_ctrl;
    };
    const Case cases[] = {
        {Qt::Key_B, KeyAction::PatternSearch, KeyAction::PatternSearch},
        {Qt::Key_Delete, KeyAction::DeleteBars, KeyAction::DeleteBars},
        {Qt::Key_A, KeyAction::AnalogSearch, KeyAction::AnalogSearch},
        {Qt::Key_H, KeyAction::MarkerSearch, KeyAction::MarkerSearch},
        {Qt::Key_C, KeyAction::None, KeyAction::CopyPicture},
        {Qt::Key_X, KeyAction::None, KeyAction::ToggleBitMeasurement},
        {Qt::Key_Y, KeyAction::None, KeyAction::NewBar},
        {Qt::Key_Z, KeyAction::None, KeyAction::ZoomToRange},
        {Qt::Key_Plus, KeyAction::None, KeyAction::ZoomIn},
        {Qt::Key_Equal, KeyAction::None, KeyAction::ZoomIn},
        {Qt::Key_Minus, KeyAction::None, KeyAction::ZoomOut},
        {Qt::Key_Down, KeyAction::None, KeyAction::ContextMenu},
        {Qt::Key_Home, KeyAction::Home, KeyAction::Home},
        {Qt::Key_Left, KeyAction::Left, KeyAction::Left},
        {Qt::Key_PageUp, KeyAction::PageLeft, KeyAction::PageLeft},
        {Qt::Key_Q, KeyAction::None, KeyAction::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.plain, key_action(c.key, false)) << c.key;
        EXPECT_EQ(c.with_ctrl, key_action(c.key, true)) << c.key;
    }
}

// ---- windows over fixture files ----------------------------------------------------------

constexpr int kClientWidth = 1200, kClientHeight = 440;

class InputWindow : public RuntimeWindowTest {
protected:
    void TearDown() override {
        w.reset();
        RuntimeWindowTest::TearDown();
    }
    // A laid-out window over a 10 s file with register rows (and a bit row
    // when asked), the set's group holding its rows.
    void Open(int rows = 2, bool bit_row = false) {
        OpenFile(write_timed_file(scratch_dir(), 5000, 100000, {}, {0, 0, 0, 10, 1, 2, 2024}), rows, kAddrTypeByte,
                 bit_row);
    }
    void OpenFile(const FixtureFile& file, int rows, uint16_t type, bool bit_row = false) {
        MakeRows(rows, type);
        Show(file);
        if (bit_row) {
            records.back()->type = kAddrTypeBit;
            Set().rows[rows - 1].type = kRowTypeBit;
        }
        for (int i = 0; i < rows; ++i) records[size_t(i)]->positions[0] = int16_t(i + 1);
        Set().time_scale = 0.05f;
        Set().placement_defaults[0] = 120;
        Set().placement_defaults[1] = 90;
        Set().window_index = 0;
        SetGroup(0, records);
        w.reset(create_signal_window(0));
        core::g_window_display_mode[0] = 1;
        w->m_state.displayed_slot = slot;
        w->m_time_origin = file.start;
        w->resize(kClientWidth, kClientHeight + 40);
        w->Client()->resize(kClientWidth, kClientHeight);
        w->Front() = QImage(kClientWidth, kClientHeight, QImage::Format_RGB32);
        w->Front().fill(Qt::white);
        CDC dc(&w->Front());
        w->RecalcLayout(0, dc, QRect());
        w->UpdateScrollRange();
        left = w->m_signal_area.left;
        right = w->m_signal_area.right;
        // Made the active file now, so the bars are not loaded anew by a press.
        w->ActivateFileSlot();
    }
    void Mouse(QEvent::Type type, int x, int y, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, QPointF(x, y), w->Client()->mapToGlobal(QPointF(x, y)), button, buttons, mods);
        QCoreApplication::sendEvent(w->Client(), &e);
    }
    void Press(int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        Mouse(QEvent::MouseButtonPress, x, y, Qt::LeftButton, mods);
    }
    void Release(int x, int y) { Mouse(QEvent::MouseButtonRelease, x, y, Qt::NoButton); }
    void Drag(int x, int y) { Mouse(QEvent::MouseMove, x, y, Qt::LeftButton); }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent down(QEvent::KeyPress, key, mods);
        QCoreApplication::sendEvent(w.get(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods);
        QCoreApplication::sendEvent(w.get(), &up);
    }
    void Wheel(int delta) {
        QWheelEvent e(QPointF(500, 100), w->Client()->mapToGlobal(QPointF(500, 100)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(w->Client(), &e);
    }
    GdiRect Scale(int label) { return w->m_name_pane.GetRowScale(label)->GetRect(); }

    std::unique_ptr<COnlineWnd> w;
    int left = 0, right = 0;
};

TEST_F(InputWindow, PressesBesideTheAreaStartSashDragsOnlyWithinFourPixels) {
    Open();
    struct Case {
        int dx;  // from the edge
        bool on_left, drags;
    };
    const Case cases[] = {{-4, true, true}, {0, true, true}, {-5, true, false},
                          {4, false, true}, {0, false, true}, {5, false, false}};
    for (const Case& c : cases) {
        const int x = (c.on_left ? left : right) + c.dx;
        Press(x, 300);
        EXPECT_EQ(c.drags && c.on_left, w->m_left_sash_drag != 0) << x;
        EXPECT_EQ(c.drags && !c.on_left, w->m_right_sash_drag != 0) << x;
        if (c.drags) {
            EXPECT_EQ(kMouseSash, w->m_mouse_cursor) << x;
        }
        Release(x, 300);
        EXPECT_EQ(0, w->m_left_sash_drag + w->m_right_sash_drag);
    }
}

TEST_F(InputWindow, SashesStopNinetyPixelsFromTheEdges) {
    Open();
    core::g_project_modified = 0;
    Press(left - 2, 300);
    Drag(30, 300);
    EXPECT_EQ(90, w->m_signal_area.left);
    EXPECT_EQ(90, Set().placement_defaults[0]);
    EXPECT_EQ(1, core::g_project_modified) << "the project keeps the panes' widths";
    core::g_project_modified = 0;
    Drag(200, 300);
    EXPECT_EQ(200, w->m_signal_area.left);
    Release(200, 300);
    Press(right + 2, 300);
    Drag(kClientWidth - 10, 300);
    EXPECT_EQ(kClientWidth - 90, w->m_signal_area.right);
    EXPECT_EQ(90, Set().placement_defaults[1]);
    EXPECT_EQ(1, core::g_project_modified);
    Release(kClientWidth - 10, 300);
    EXPECT_EQ(200, w->m_signal_area.left);
    // Dragged out of the window past the other edge, a sash stops 90 pixels
    // short of that edge too: neither pane's width turns negative.
    Press(w->m_signal_area.right + 2, 300);
    Drag(-300, 300);
    EXPECT_EQ(90, w->m_signal_area.right);
    EXPECT_EQ(90, w->m_signal_area.left);
    EXPECT_EQ(90, Set().placement_defaults[0]);
    Release(-300, 300);
    Press(w->m_signal_area.left - 2, 300);
    ASSERT_NE(0, w->m_left_sash_drag);
    Drag(kClientWidth + 300, 300);
    EXPECT_EQ(kClientWidth - 90, w->m_signal_area.left);
    EXPECT_EQ(kClientWidth - 90, w->m_signal_area.right);
    EXPECT_EQ(kClientWidth - 90, Set().placement_defaults[0]);
    EXPECT_EQ(90, Set().placement_defaults[1]);
    EXPECT_GT(w->m_value_pane.m_width, 0);
    Release(kClientWidth + 300, 300);
}

TEST_F(InputWindow, OnlyRegisterRowsAreResizedAtTheirHandles) {
    Open(2, true);
    ASSERT_EQ(2, w->m_name_pane.LabelCount());
    struct Case {
        int label;
        bool bottom, resizes;
    };
    for (const Case& c : {Case{0, true, true}, Case{0, false, true}, Case{1, true, false}, Case{1, false, false}}) {
        const GdiRect r = Scale(c.label);
        const int y = c.bottom ? r.bottom - 2 : r.top + 1;
        Press(r.right - 3, y);
        const int dragged = c.bottom ? w->m_row_bottom_drag : w->m_row_top_drag;
        EXPECT_EQ(c.resizes ? c.label : -1, dragged) << c.label << " " << c.bottom;
        EXPECT_EQ(-1, w->m_row_move);
        if (c.resizes) {
            EXPECT_EQ(kMouseRowEdge, w->m_mouse_cursor);
        }
        Release(r.right - 3, y);
        EXPECT_EQ(-1, w->m_row_bottom_drag);
        EXPECT_EQ(-1, w->m_row_top_drag);
    }
    // A register row's lower edge dragged down grows the row.
    const GdiRect r = Scale(0);
    Press(r.right - 3, r.bottom - 2);
    Drag(r.right - 3, r.bottom + 60);
    Release(r.right - 3, r.bottom + 60);
    EXPECT_GT(records[0]->row_bottom[0], r.bottom + 40);
    EXPECT_EQ(r.top, records[0]->row_top[0]);
}

TEST_F(InputWindow, RowMoveReordersRowsPositionsAndTheChannelGroup) {
    Open(3);
    const GdiRect r = Scale(0);
    const int x = r.right - 8, y = (r.top + r.bottom) / 2;
    Press(x, y);
    ASSERT_EQ(0, w->m_row_move);
    EXPECT_EQ(kMouseSizeNS, w->m_mouse_cursor);
    Drag(x, y + 120);
    Drag(x, y + 160);
    Release(x, y + 160);
    EXPECT_EQ(-1, w->m_row_move);
    // Row 0 now lies between rows 1 and 2, snapped to the row grid.
    EXPECT_EQ(0, records[0]->row_top[0] % core::row_grid(core::g_signal_bin_default).pitch);
    ASSERT_EQ(3, Set().row_count);
    const std::vector<AddressRecord*> order = {records[1], records[0], records[2]};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(order[size_t(i)], Set().rows[i].record) << i;
        EXPECT_EQ(i + 1, order[size_t(i)]->positions[0]) << i;
    }
    const core::ChannelGroup* group = core::acq_channel_group(Set().window_index);
    ASSERT_NE(nullptr, group);
    ASSERT_EQ(3, group->count);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(order[size_t(i)], group->records[i]) << i;
    EXPECT_NE(0, core::g_project_modified.load());
}

TEST_F(InputWindow, CtrlClickAddsABarToTheSelection) {
    Open();
    ASSERT_EQ(1, w->m_measurements.Add(-1));
    ASSERT_EQ(1, w->m_measurements.Add(-1));
    CTimeMeasurement* a = w->m_measurements.GetAt(0);
    CTimeMeasurement* b = w->m_measurements.GetAt(1);
    a->SetStartX(300);
    a->SetEndX(500);
    b->SetStartX(600);
    b->SetEndX(800);
    w->m_measurements.ArrangeLines();
    CDC dc(&w->Front());
    w->m_measurements.DrawAll(dc, {}, false);
    const auto centre = [](const CTimeMeasurement* bar) {
        return (bar->m_label_rect.top + bar->m_label_rect.bottom) / 2;
    };
    const int ya = centre(a), yb = centre(b);
    struct Step {
        int x, y;
        Qt::KeyboardModifiers mods;
        bool a_selected, b_selected;
    };
    for (const Step& s : {Step{450, ya, Qt::NoModifier, true, false}, Step{750, yb, Qt::ControlModifier, true, true},
                          Step{750, yb, Qt::NoModifier, false, true}, Step{700, 300, Qt::NoModifier, false, false}}) {
        Press(s.x, s.y, s.mods);
        Release(s.x, s.y);
        EXPECT_EQ(s.a_selected, a->m_selected != 0) << s.x << "," << s.y;
        EXPECT_EQ(s.b_selected, b->m_selected != 0) << s.x << "," << s.y;
    }
    // Delete acts without Ctrl and takes the selected bars; the project
    // and the file then hold a change to save.
    Press(450, ya);
    Release(450, ya);
    core::g_project_modified = 0;
    core::signal_slot_clear_modified(slot);
    Key(Qt::Key_Delete);
    ASSERT_EQ(1, w->m_measurements.GetCount());
    EXPECT_EQ(600, w->m_measurements.GetAt(0)->m_start_x);
    EXPECT_NE(0, core::g_project_modified.load());
    EXPECT_NE(0, core::signal_slot_is_modified(slot));
}

TEST_F(InputWindow, ANewBarIsAnchoredByTheNextPressEvenOutsideTheArea) {
    Open();
    w->DrawCursor(400, 100, nullptr);
    const int column = w->m_next_column;
    Key(Qt::Key_Y);  // without Ctrl nothing
    EXPECT_EQ(0, w->m_measurements.GetCount());
    Key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(1, w->m_measurements.GetCount());
    EXPECT_EQ(0, w->m_bar_placing);
    const CTimeMeasurement* bar = w->m_measurements.GetAt(0);
    EXPECT_EQ(column, bar->m_start_x);
    EXPECT_EQ(column, bar->m_end_x);
    Press(60, 300);  // in the name column, where no row lies
    EXPECT_EQ(-1, w->m_bar_placing);
    EXPECT_EQ(0, w->m_bar_start_drag);
    // Left of the area the start lies before the area's first time.
    EXPECT_LT(bar->m_start_x, left);
    EXPECT_EQ(column, bar->m_end_x);
    Release(60, 300);
    EXPECT_EQ(-1, w->m_bar_start_drag);
    EXPECT_EQ(-1, w->m_bar_end_drag);
    EXPECT_EQ(column, bar->m_end_x);
    // Inside the area the next bar starts where pressed.
    const int now = w->m_next_column;
    Key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(2, w->m_measurements.GetCount());
    Press(700, 300);
    EXPECT_EQ(now, w->m_measurements.GetAt(1)->m_start_x);
    EXPECT_EQ(700, w->m_measurements.GetAt(1)->m_end_x);
    Release(700, 300);
    // A list whose bars were not loaded yet places the new bar, not one of
    // the entries it finds in the set.
    const core::TimeMeasurementEntry kept = Set().measurements[0];
    w->m_measurements.Free();
    Key(Qt::Key_Y, Qt::ControlModifier);
    ASSERT_EQ(3u, Set().measurements.size());
    EXPECT_EQ(2, w->m_bar_placing);
    EXPECT_EQ(kept.start_time, Set().measurements[0].start_time);
    EXPECT_EQ(kept.end_time, Set().measurements[0].end_time);
    EXPECT_EQ(w->m_next_column, w->m_measurements.GetAt(2)->m_start_x);
}

TEST_F(InputWindow, WheelScrollsWholeNotches) {
    MakeRows(1);
    Open(1);
    QScrollBar* bar = w->VerticalBar();
    bar->setRange(0, 3000);
    w->m_scroll_y = 100;
    struct Case {
        int delta, expected;
    };
    for (const Case& c : {Case{240, 60}, Case{60, 60}, Case{-120, 80}, Case{600, 0}}) {
        Wheel(c.delta);
        EXPECT_EQ(c.expected, w->m_scroll_y) << c.delta;
        EXPECT_EQ(c.expected, w->m_name_pane.ScrollY()) << c.delta;
        EXPECT_EQ(c.expected, bar->value()) << c.delta;
    }
    // The bar's own steps: 5 px a line, 30 a page.
    w->m_scroll_y = 100;
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(105, w->m_scroll_y);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    EXPECT_EQ(75, w->m_scroll_y);
    EXPECT_EQ(75, bar->value());
    // Text display: rows, and at most 10 of 50.
    MakeRows(50);
    core::g_window_display_mode[0] = 2;
    w->m_scroll_y = 5;
    for (const Case& c : {Case{240, 3}, Case{60, 3}, Case{-1200, 10}}) {
        Wheel(c.delta);
        EXPECT_EQ(c.expected, w->m_scroll_y) << c.delta;
    }
}

TEST_F(InputWindow, CtrlCPutsTheWindowAsShownOnTheClipboard) {
    Open();
    w->DrawCursor(500, 100, nullptr);
    w->Client()->grab();  // a first paint lays the window out
    QApplication::clipboard()->clear();
    Key(Qt::Key_C);
    EXPECT_TRUE(QApplication::clipboard()->image().isNull());
    const QRect area = w->SignalArea().ToQRect();
    const float scale = Set().time_scale;
    Key(Qt::Key_C, Qt::ControlModifier);
    const QImage copied = QApplication::clipboard()->image();
    ASSERT_FALSE(copied.isNull());
    const QImage shown = w->Client()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shown.size(), copied.size());
    EXPECT_EQ(shown, copied.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(area, w->SignalArea().ToQRect());
    EXPECT_EQ(scale, Set().time_scale);
    EXPECT_EQ(0, w->m_exporting);
}

TEST_F(InputWindow, HoldingTheButtonBesideTheAreaRunsTheScrollTimerUntilRelease) {
    Open();
    const int bottom = w->m_signal_area.bottom;
    Press(left - 20, 100);
    EXPECT_TRUE(w->m_auto_scroll_timer.isActive());
    EXPECT_EQ(0, w->m_auto_scroll_code);
    Release(left - 20, 100);
    EXPECT_FALSE(w->m_auto_scroll_timer.isActive());
    Press(right + 30, 100);
    EXPECT_TRUE(w->m_auto_scroll_timer.isActive());
    EXPECT_EQ(1, w->m_auto_scroll_code);
    // Passing over the time-axis bar stops it as the release does.
    Drag(right + 30, kClientHeight - 5);
    EXPECT_FALSE(w->m_auto_scroll_timer.isActive());
    Release(right + 30, kClientHeight - 5);
    Press(left - 20, bottom + 1);  // below the area nothing scrolls
    EXPECT_FALSE(w->m_auto_scroll_timer.isActive());
    Release(left - 20, bottom + 1);
}

TEST_F(InputWindow, MarkedPointFollowsTheDragAndShapesTheCursor) {
    Open();
    ASSERT_EQ(1, w->AddMarker(0, 600, 250, 500, 300, "note"));
    Mouse(QEvent::MouseMove, 503, 302, Qt::NoButton);
    EXPECT_EQ(kMouseSizeAll, w->m_mouse_cursor);
    Press(503, 302);
    EXPECT_EQ(0, w->m_marker_point_drag);
    Drag(700, 320);
    EXPECT_EQ(kMouseMarkedPoint, w->m_mouse_cursor);
    Release(700, 340);
    EXPECT_EQ(-1, w->m_marker_point_drag);
    const core::SignalMarker& m = Set().markers[0];
    EXPECT_EQ(340, m.point_y);
    EXPECT_EQ(700, w->TimeToX(m.point_time, 0));
    EXPECT_EQ(250, m.note_y);  // the note stays
}

TEST_F(InputWindow, MovesWithoutAButtonChooseTheCursor) {
    Open();
    struct Case {
        const char* what;
        int x, y;
        bool bits, new_marker;
        int cursor;
    };
    const Case cases[] = {
        {"left sash", left - 2, 300, false, false, kMouseSash},
        {"right sash", right + 3, 300, false, false, kMouseSash},
        {"signal area", 500, 300, false, false, kMouseArrow},
        {"bit measurement", 500, 300, true, false, kMouseBitMeasurement},
        {"new marker", 500, 300, false, true, kMouseNewMarker},
        {"new marker beside the area", 60, 300, false, true, kMouseArrow},
    };
    for (const Case& c : cases) {
        w->m_bit_measurement = c.bits;
        w->m_new_marker_armed = c.new_marker;
        Mouse(QEvent::MouseMove, c.x, c.y, Qt::NoButton);
        EXPECT_EQ(c.cursor, w->m_mouse_cursor) << c.what;
        EXPECT_EQ(QPoint(c.x, c.y), w->m_last_mouse) << c.what;
    }
}

TEST_F(InputWindow, BadInputChangesNothing) {
    Open();
    ASSERT_EQ(1, w->m_measurements.Add(-1));
    // A press in text display, or outside the client.
    core::g_window_display_mode[0] = 2;
    Press(left - 2, 300);
    Release(left - 2, 300);
    core::g_window_display_mode[0] = 1;
    Press(-5, 100);
    Press(left + 10, kClientHeight + 50);
    EXPECT_EQ(0, w->m_left_sash_drag);
    EXPECT_FALSE(w->m_auto_scroll_timer.isActive());
    Release(-5, 100);
    // Rows and markers that went while dragged.
    w->m_row_move = 7;
    Drag(500, 200);
    Release(500, 200);
    EXPECT_EQ(-1, w->m_row_move);
    EXPECT_EQ(2, Set().row_count);
    w->m_marker_point_drag = 3;
    Drag(500, 200);
    Release(500, 200);
    EXPECT_EQ(-1, w->m_marker_point_drag);
    // Keys while no file is shown: no bar, no bit measurement, no cursor.
    core::g_recording_state = 1;
    w->m_next_column = 300;
    for (int key : {Qt::Key_Home, Qt::Key_End, Qt::Key_Left, Qt::Key_Right}) Key(key);
    Key(Qt::Key_Y, Qt::ControlModifier);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(300, w->m_next_column);
    EXPECT_EQ(1, w->m_measurements.GetCount());
    EXPECT_EQ(0, w->m_bit_measurement);
}

TEST_F(InputWindow, BitMeasurementCommandStateAndKeys) {
    Open(2, true);
    struct Case {
        const char* what;
        int state, slot_shown;
        bool bit_row, on;
        bool enabled;
    };
    const Case cases[] = {
        {"stored file with a bit row", core::kStateShowingStoredFile, 0, true, false, true},
        {"on", core::kStateShowingStoredFile, 0, true, true, true},
        {"no bit row", core::kStateShowingStoredFile, 0, false, false, false},
        {"recording", 1, 0, true, false, false},
        {"the project slot", core::kStateShowingStoredFile, core::kProjectSlot, true, false, false},
    };
    const auto text = [](uint32_t id) { return QString::fromStdString(ui::ResourceSource::instance().String(id)); };
    for (const Case& c : cases) {
        core::g_recording_state = c.state;
        w->m_state.displayed_slot = c.slot_shown == 0 ? slot : c.slot_shown;
        Set().rows[1].type = c.bit_row ? kRowTypeBit : 0;
        w->m_bit_measurement = c.on;
        ui::CommandUI button(33106), item(33106);
        w->OnUpdateBitMeasurement(button, false);
        w->OnUpdateBitMeasurement(item, true);
        EXPECT_EQ(c.enabled, button.Enabled()) << c.what;
        EXPECT_EQ(c.enabled, item.Enabled()) << c.what;
        EXPECT_EQ(c.on ? 1 : 0, button.Check()) << c.what;
        EXPECT_EQ(0, item.Check()) << c.what;
        EXPECT_EQ(text(c.on ? 179 : 180), item.Text()) << c.what;
    }
    EXPECT_EQ(QStringLiteral("Bitmessung aus"), text(179));
    core::g_recording_state = core::kStateShowingStoredFile;
    w->m_state.displayed_slot = slot;
    Set().rows[1].type = kRowTypeBit;
    w->m_bit_measurement = 0;
    Key(Qt::Key_X);
    EXPECT_EQ(0, w->m_bit_measurement);
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(1, w->m_bit_measurement);
    Key(Qt::Key_Escape);
    EXPECT_EQ(0, w->m_bit_measurement);
}

TEST_F(InputWindow, SignalColourComesFromTheDialogForTheRowUnderTheMouse) {
    Open();
    int runs = 0;
    QColor answer;
    ui::set_dialog_script([&](QDialog& d) {
        ++runs;
        auto& dialog = static_cast<QColorDialog&>(d);
        if (!answer.isValid()) return int(QDialog::Rejected);
        dialog.setCurrentColor(answer);
        return int(QDialog::Accepted);
    });
    const GdiRect r = Scale(0);
    core::g_project_modified = 0;
    Set().rows[0].colour = 0x0000C0;
    records[0]->colours[0] = 0x0000C0;
    struct Case {
        const char* what;
        QPoint at;
        QColor answer;
        int runs;
        int32_t colour;
    };
    const Case cases[] = {
        {"in the signal area", {500, 100}, QColor(0, 255, 0), 0, 0x0000C0},
        {"cancelled", {r.right - 8, (r.top + r.bottom) / 2}, QColor(), 1, 0x0000C0},
        {"the same colour", {r.right - 8, (r.top + r.bottom) / 2}, QColor(0xC0, 0, 0), 1, 0x0000C0},
        {"a new colour", {r.right - 8, (r.top + r.bottom) / 2}, QColor(0, 0x80, 0xFF), 1, 0xFF8000},
    };
    for (const Case& c : cases) {
        runs = 0;
        answer = c.answer;
        w->m_last_mouse = c.at;
        w->OnSignalColour();
        EXPECT_EQ(c.runs, runs) << c.what;
        EXPECT_EQ(c.colour, Set().rows[0].colour) << c.what;
        EXPECT_EQ(c.colour, records[0]->colours[0]) << c.what;
        EXPECT_EQ(c.colour != 0x0000C0, core::g_project_modified.load() != 0) << c.what;
    }
    ui::set_dialog_script(nullptr);
}

TEST_F(InputWindow, BarTipShowsTheTextOfTheBarUnderTheMouse) {
    Open();
    ASSERT_EQ(1, w->m_measurements.Add(-1));
    CTimeMeasurement* bar = w->m_measurements.GetAt(0);
    bar->SetStartX(300);
    bar->SetEndX(700);
    CDC dc(&w->Front());
    w->m_measurements.DrawAll(dc, {}, false);
    const int y = (bar->m_label_rect.top + bar->m_label_rect.bottom) / 2;
    EXPECT_EQ(1, w->UpdateMeasurementTip(500, y));
    EXPECT_EQ(QString::fromStdString(bar->GetText()), w->m_trigger_tip.text);
    EXPECT_FALSE(w->m_trigger_tip.text.isEmpty());
    EXPECT_EQ(0, w->UpdateMeasurementTip(900, 300));
    EXPECT_TRUE(w->m_trigger_tip.text.isEmpty());
}

// Notes the search dialogs the keys open.
class SearchRecorder final : public core::HeadlessAnalysis {
public:
    int RunSearchDialog(core::SearchDialog kind, int, bool) override {
        kinds.push_back(kind);
        return ui::kIdCancel;
    }
    std::vector<core::SearchDialog> kinds;
};

// A search that a key starts may close the window (its hit shows another
// file) while the search dialog's own event loop goes on: the window
// outlives the key handler that is still running and goes after it.
class ClosingSearch final : public core::HeadlessAnalysis {
public:
    explicit ClosingSearch(COnlineWnd* window) : window(window) {}
    int RunSearchDialog(core::SearchDialog, int, bool) override {
        QEventLoop dialog_loop;
        QTimer::singleShot(0, &dialog_loop, [&] {
            window->close();
            QTimer::singleShot(0, &dialog_loop, &QEventLoop::quit);
        });
        dialog_loop.exec();
        alive_after_close = !window.isNull();
        return ui::kIdCancel;
    }
    QPointer<COnlineWnd> window;
    bool alive_after_close = false;
};

TEST_F(InputWindow, WindowClosedByTheSearchItsKeyStartedGoesAfterTheKey) {
    // A bit row: B opens the bit-pattern search only where one can be searched.
    Open(2, true);
    ClosingSearch search(w.get());
    core::set_analysis_services(&search);
    COnlineWnd* window = w.release();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &down);
    core::set_analysis_services(nullptr);
    EXPECT_TRUE(search.alive_after_close) << "the window was deleted inside its own key handler";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(search.window.isNull()) << "the closed window was never deleted";
    if (search.window) w.reset(search.window.data());
}

TEST_F(InputWindow, KeysActAsTheTableSays) {
    // A bit row and a marker: each search has something to search.
    Open(2, true);
    core::SignalMarker marker{};
    marker.note_time = marker.point_time = 1200;
    Set().markers.push_back(marker);
    SearchRecorder searches;
    core::set_analysis_services(&searches);
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        std::vector<core::SearchDialog> opened;
    };
    using core::SearchDialog;
    const Case cases[] = {
        {Qt::Key_B, Qt::NoModifier, {SearchDialog::BitPattern}},
        {Qt::Key_B, Qt::ControlModifier, {SearchDialog::BitPattern}},
        {Qt::Key_A, Qt::NoModifier, {SearchDialog::Analog}},
        {Qt::Key_H, Qt::NoModifier, {SearchDialog::Marker}},
        {Qt::Key_Q, Qt::ControlModifier, {}},
    };
    for (const Case& c : cases) {
        searches.kinds.clear();
        Key(c.key, c.mods);
        EXPECT_EQ(c.opened, searches.kinds) << c.key;
    }
    // A key obeys its command's rule as the menu item does: without markers
    // no marker search, without a stored file (a recording) none at all.
    Set().markers.clear();
    searches.kinds.clear();
    Key(Qt::Key_H);
    EXPECT_TRUE(searches.kinds.empty()) << "H searched a window without markers";
    Set().markers.push_back(marker);
    core::g_recording_state = 1;  // a recording runs (1 to 3)
    for (int key : {Qt::Key_A, Qt::Key_B, Qt::Key_H}) Key(key);
    core::g_recording_state = core::kStateShowingStoredFile;
    EXPECT_TRUE(searches.kinds.empty()) << "a key opened a search during a recording";
    core::set_analysis_services(nullptr);
    // Plus and minus zoom only with Ctrl.
    const float scale = Set().time_scale;
    for (int key : {Qt::Key_Plus, Qt::Key_Minus, Qt::Key_Equal}) Key(key);
    EXPECT_EQ(scale, Set().time_scale);
    Key(Qt::Key_Plus, Qt::ControlModifier);
    const float finer = Set().time_scale;
    EXPECT_NE(scale, finer);
    Key(Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NE(finer, Set().time_scale);
    Key(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(finer, Set().time_scale);
    Key(Qt::Key_Minus, Qt::ControlModifier);
    // Home alone puts the cursor on the left edge and scrolls nothing.
    w->DrawCursor(600, 100, nullptr);
    const int64_t scroll = w->m_scroll_x;
    Key(Qt::Key_Home);
    EXPECT_LE(w->m_next_column, left + 1);
    EXPECT_EQ(scroll, w->m_scroll_x);
    Key(Qt::Key_End);
    EXPECT_GE(w->m_next_column, std::min(right, w->TimeToX(105000, 0)) - 1);
    // Shift+Left starts range marking at the cursor.
    w->DrawCursor(600, 100, nullptr);
    EXPECT_EQ(0, w->m_range_marking);
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QCoreApplication::sendEvent(w.get(), &shift);
    QKeyEvent left_key(QEvent::KeyPress, Qt::Key_Left, Qt::ShiftModifier);
    QCoreApplication::sendEvent(w.get(), &left_key);
    EXPECT_EQ(1, w->m_range_marking);
    EXPECT_EQ(599, w->m_next_column);
    EXPECT_NE(0, w->m_marked_start);
}

TEST_F(InputWindow, HeldButtonScrollsTenPixelsAStepUntilRelease) {
    Open();
    w->OnHScroll(kThumbPosition, 100);
    ASSERT_EQ(100, w->m_scroll_x);
    Press(left - 20, 100);
    ASSERT_TRUE(w->m_auto_scroll_timer.isActive());
    for (int64_t expected : {90, 80}) {
        w->AutoScrollStep();  // what the timer's tick runs
        EXPECT_EQ(expected, w->m_scroll_x);
    }
    Release(left - 20, 100);
    EXPECT_FALSE(w->m_auto_scroll_timer.isActive());
    w->AutoScrollStep();
    EXPECT_EQ(80, w->m_scroll_x);
    Press(right + 20, 100);
    w->AutoScrollStep();
    EXPECT_EQ(90, w->m_scroll_x);
    Release(right + 20, 100);
}

TEST_F(InputWindow, ScrollKeys) {
    Open();
    struct Case {
        const char* what;
        int64_t scroll;  // before
        int column;      // cursor before
        int key;
        Qt::KeyboardModifiers mods;
        int64_t scroll_after;  // -1: the largest position
        int column_after;      // 0: unchecked
    };
    const Case cases[] = {
        {"Ctrl+Home", 300, 600, Qt::Key_Home, Qt::ControlModifier, 0, left + 1},
        {"Home", 300, 600, Qt::Key_Home, Qt::NoModifier, 300, left + 1},
        {"Ctrl+End", 300, 600, Qt::Key_End, Qt::ControlModifier, -1, right},
        {"End", 300, 600, Qt::Key_End, Qt::NoModifier, 300, right},
        {"Left at the edge: two 1-px steps", 50, left, Qt::Key_Left, Qt::NoModifier, 48, left + 1},
        {"Left inside", 50, 600, Qt::Key_Left, Qt::NoModifier, 50, 599},
        {"Right at the edge", 50, right, Qt::Key_Right, Qt::NoModifier, 52, right - 1},
        {"Ctrl+Left: a 10-px step", 300, 600, Qt::Key_Left, Qt::ControlModifier, 290, 0},
        {"Ctrl+Right", 300, 600, Qt::Key_Right, Qt::ControlModifier, 310, 0},
    };
    // The file is 5000 px wide.
    const int64_t largest = 5000 - (right - left);
    for (const Case& c : cases) {
        w->OnHScroll(kThumbPosition, int(c.scroll));
        ASSERT_EQ(c.scroll, w->m_scroll_x) << c.what;
        w->m_next_column = c.column;
        Key(c.key, c.mods);
        if (c.scroll_after < 0) {
            EXPECT_NEAR(largest, w->m_scroll_x, 1) << c.what;
        } else {
            EXPECT_EQ(c.scroll_after, w->m_scroll_x) << c.what;
        }
        if (c.column_after) {
            EXPECT_EQ(c.column_after, w->m_next_column) << c.what;
        }
    }
    w->OnHScroll(kThumbPosition, 2000);
    Key(Qt::Key_PageDown);
    EXPECT_GT(w->m_scroll_x, 2000);
    w->OnHScroll(kThumbPosition, 2000);
    Key(Qt::Key_PageUp);
    EXPECT_LT(w->m_scroll_x, 2000);
    // Z zooms to the marked range only with Ctrl.
    w->m_marked_start = 20000;
    w->m_marked_end = 25000;
    const float scale = Set().time_scale;
    Key(Qt::Key_Z);
    EXPECT_EQ(scale, Set().time_scale);
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(scale, Set().time_scale);
}

TEST_F(InputWindow, BitMeasurementFindsTheLevelAroundThePressFromTheFilesStartToItsEnd) {
    // Bit 0 of the byte: 0 from time 0, 1 from 400, 0 again from 900 to the end at 1900.
    std::vector<uint8_t> bytes(20, 0);
    for (int k = 4; k <= 8; ++k) bytes[size_t(k)] = 1;
    OpenFile(write_timed_bytes(scratch_dir(), 0, 100, bytes), 1, kAddrTypeBit);
    ASSERT_EQ(kRowTypeBit, Set().rows[0].type & kRowTypeBit);
    w->m_bit_measurement = 1;
    w->DrawCursor(left + 30, 50, nullptr);
    const int column = w->m_next_column;
    const int64_t cursor_time = w->m_cursor_time;
    struct Case {
        const char* what;
        int x;
        int64_t start_low, start_high, end;
        int level;
    };
    // 0.05 px per unit: column left + k shows time 20 k.
    const Case cases[] = {
        {"a level from the file's start at time 0", left + 5, 0, 0, 400, 0},
        {"a level that lasts to the end", left + 75, 800, 900, 1900, 0},
    };
    int bars = 0;
    for (const Case& c : cases) {
        core::g_project_modified = 0;
        core::signal_slot_clear_modified(slot);
        Press(c.x, 50);
        Release(c.x, 50);
        ASSERT_EQ(++bars, w->m_measurements.GetCount()) << c.what;
        // A new bar is a change of the project and the file.
        EXPECT_NE(0, core::g_project_modified.load()) << c.what;
        EXPECT_NE(0, core::signal_slot_is_modified(slot)) << c.what;
        const core::TimeMeasurementEntry& e = Set().measurements.back();
        EXPECT_EQ(0, e.signal) << c.what;
        EXPECT_GE(e.start_time, c.start_low) << c.what;
        EXPECT_LE(e.start_time, c.start_high) << c.what;
        EXPECT_EQ(c.end, e.end_time) << c.what;
        EXPECT_EQ(c.level, e.bit_level) << c.what;
        // The measurement leaves the cursor and the rows' conditions as they were.
        EXPECT_EQ(column, w->m_next_column) << c.what;
        EXPECT_EQ(cursor_time, w->m_cursor_time) << c.what;
        EXPECT_EQ(0, Set().rows[0].search_condition) << c.what;
    }
    // Below the bit row nothing is measured.
    Press(left + 50, 300);
    Release(left + 50, 300);
    EXPECT_EQ(bars, w->m_measurements.GetCount());
    // A list whose bars were not loaded yet measures into a new entry and
    // leaves the ones it finds as they were.
    const core::TimeMeasurementEntry kept = Set().measurements[0];
    w->m_measurements.Free();
    Press(left + 75, 50);
    Release(left + 75, 50);
    ASSERT_EQ(size_t(bars + 1), Set().measurements.size());
    EXPECT_EQ(kept.start_time, Set().measurements[0].start_time);
    EXPECT_EQ(kept.end_time, Set().measurements[0].end_time);
    EXPECT_EQ(1900, Set().measurements.back().end_time);
}

}  // namespace
