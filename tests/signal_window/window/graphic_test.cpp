#include "signal_window/window/graphic.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPalette>

#include "core/config/config_chunk.h"
#include "core/config/program_settings.h"
#include "core/triggers/pseudo_signals.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "sigwin_fixtures.h"
#include "signal_window/drawing/row_layout.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

using Graphic = WindowTest;

TEST_F(Graphic, TimeAxisBarHasItsTwentyControlsById) {
    for (int id : CTimeAxisBar::kControlIds) EXPECT_NE(nullptr, g->Bar()->Control(id)) << id;
    // The cursor field is an edit: editable while one stored file is shown.
    EXPECT_NE(nullptr, g->findChild<QLineEdit*>(QStringLiteral("id1050")));
    EXPECT_EQ(nullptr, g->Bar()->Control(1051));
}

TEST_F(Graphic, CycleModeIsCachedPerDriver) {
    EXPECT_EQ(kTimeStamped, g->GetCycleMode(0, false));  // no rows
    MakeRows(2);
    TestDriver::status = 240;
    EXPECT_EQ(kPlcNoStamps, g->GetCycleMode(0, false));
    TestDriver::status = 224;
    EXPECT_EQ(kPlcNoStamps, g->GetCycleMode(0, false)) << "same driver: the cached mode";
    EXPECT_EQ(kPlcStamps, g->GetCycleMode(0, true));
    records[0]->driver = nullptr;
    EXPECT_EQ(kTimeStamped, g->GetCycleMode(0, false));
    EXPECT_EQ(kTimeStamped, g->GetCycleMode(-1, false));
    EXPECT_EQ(kTimeStamped, g->GetCycleMode(50, false));
}

TEST_F(Graphic, ZoomFitsTheShownFileAndWritesTheBar) {
    MakeRows(1);
    Show(write_timed_file(scratch_dir(), 5000, 100000, {}, {0, 0, 0, 10, 1, 2, 2024}));  // 10 s
    g->m_signal_area = {120, 0, 1130, 400};                                              // 1,010 px
    Set().time_scale = 0.005f;
    g->SetZoom(0, kZoomCoarser);
    EXPECT_FLOAT_EQ(0.01f, Set().time_scale);
    EXPECT_EQ("10", g->Bar()->Text(CTimeAxisBar::kScaleValue));
    EXPECT_EQ("ms", g->Bar()->Text(CTimeAxisBar::kScaleUnit));
    g->SetZoom(0, kZoomSet, 250.0f);
    EXPECT_FLOAT_EQ(100.0f, Set().time_scale);
    g->SetZoom(0, kZoomSet, -1.0f);
    EXPECT_FLOAT_EQ(100.0f, Set().time_scale);
    Set().time_scale = 0;  // damaged
    g->SetZoom(0, kZoomSnap);
    EXPECT_FLOAT_EQ(0.01f, Set().time_scale) << "default 0.005, then the file's minimum";

    core::g_recording_state = 1;
    g->SetZoom(0, kZoomSet, 5.0f);
    EXPECT_FLOAT_EQ(kMaxLiveZoom, Set().time_scale);
}

TEST_F(Graphic, PlcRecordingZoomsInCycles) {
    MakeRows(1);
    TestDriver::status = 240;
    const FixtureFile file = write_plc_file(scratch_dir(), 500);
    Show(file);
    g->SetZoom(0, kZoomSnap);  // 1,000 columns over 500 cycles of 100 units
    EXPECT_FLOAT_EQ(0.02f, Set().time_scale);
    EXPECT_EQ("500", g->Bar()->Text(CTimeAxisBar::kScaleValue));
    EXPECT_EQ("mZP", g->Bar()->Text(CTimeAxisBar::kScaleUnit));
    g->ShowCursorPosition(0, 120 + 50);  // 2,500 units after the start: cycle 25
    EXPECT_EQ("25", g->Bar()->Text(CTimeAxisBar::kCursorText));
    EXPECT_EQ(2500, g->m_cursor_time);
    EXPECT_EQ(2500, Set().cursor_time);
    g->m_time_origin = 1000;
    g->ShowCursorPosition(0, 0);  // left of the origin: time 0, a cycle before the start
    EXPECT_EQ("-10", g->Bar()->Text(CTimeAxisBar::kCursorText));
}

TEST_F(Graphic, BadSlotsAndDatesDoNotFail) {
    MakeRows(1);
    for (int bad : {-1, 20, 7}) {  // none, the project's own slot, a free slot
        g->m_file_slot = bad;
        Set().time_scale = 0.005f;
        g->SetZoom(0, kZoomSnap);
        EXPECT_FLOAT_EQ(0.005f, Set().time_scale) << bad;
        QImage front(200, 100, QImage::Format_RGB32);
        CDC dc(&front);
        g->DrawStoredTriggerMarks(dc, 0);
        EXPECT_EQ(0, g->m_trigger_columns[320]) << bad;
    }
    g->m_start_date = {};
    int64_t t = 0;
    EXPECT_FALSE(g->FormatTime(0, 300, &t, true, false, false).empty());
}

TEST_F(Graphic, StoredTriggerEventsMarkTheirColumnsAcrossTheWholeArea) {
    MakeRows(1);
    const int64_t start = 5000;
    const FixtureFile file =
        write_timed_file(scratch_dir(), start, 300000, {start - 0, start + 20000, start + 250000}, {0, 0, 0, 9, 1, 1, 2024});
    Show(file);
    Set().time_scale = 0.01f;
    g->m_signal_area = {120, 0, 3000, 300};
    g->CreateBackBuffers(0);
    QImage front(3100, 400, QImage::Format_RGB32);
    front.fill(Qt::white);
    CDC dc(&front);
    g->DrawStoredTriggerMarks(dc, 0);
    for (int x : {120, 320, 2620}) {  // x = (t - start) x zoom + left edge, rounded up
        EXPECT_EQ(1, g->m_trigger_columns[size_t(x)]) << x;
        std::string column;
        for (int y = 1; y <= 9; ++y) column += g->m_trace_canvas.pixel(x, y) == kWhite ? '.' : '#';
        EXPECT_EQ("#####..##", column) << x;
        EXPECT_NE(kWhite, g->m_trace_canvas.pixel(x, g->m_back_buffer_height - 1)) << x;
    }
    EXPECT_EQ(0, g->m_trigger_columns[321]);
    EXPECT_EQ(kWhite, front.pixel(320, 1)) << "a shown file marks only the trace canvas";

    // A printed page draws the marks with a pen from a fifth of the area down
    // and keeps the screen's column table.
    g->m_printing = 1;
    QImage page(3100, 400, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        CDC paper(&painter);
        g->DrawStoredTriggerMarks(paper, 0);
    }
    g->m_printing = 0;
    const auto inked = [&page](int x, int y0, int y1) {
        int n = 0;
        for (int y = y0; y <= y1; ++y) n += page.pixel(x, y) != kWhite;
        return n;
    };
    EXPECT_EQ(0, inked(320, 0, 59));
    EXPECT_GT(inked(320, 60, 300), 100);
    EXPECT_GT(inked(2620, 60, 300), 100);
    EXPECT_EQ(0, inked(321, 0, 399));
    EXPECT_EQ(1, g->m_trigger_columns[320]);

    // Live: the mark goes to the given surface too.
    core::g_recording_state = 1;
    g->MarkTriggerColumn(dc, 0, 500);
    EXPECT_NE(kWhite, front.pixel(500, 1));
    EXPECT_EQ(1, g->m_trigger_columns[500]);
    g->MarkTriggerColumn(dc, 0, 20000);  // beyond the table: drawn nowhere, no crash
}

TEST_F(Graphic, CycleExactCursorReadsTheColumnTables) {
    MakeRows(1);
    TestDriver::status = 0x10;
    const FixtureFile file = write_cycle_exact_file(scratch_dir(), 2, 50);
    Show(file);
    EXPECT_EQ(50, core::signal_slot_channel_record(slot, kFixtureChannel, 1));
    ASSERT_EQ(kCycleExact, g->GetCycleMode(0, false));
    g->m_record_columns[500] = 3;
    g->m_scan_columns[500] = 12;
    g->ShowCursorPosition(0, 500);
    EXPECT_EQ(" 12. Zyklus", g->Bar()->Text(CTimeAxisBar::kCursorText));
    EXPECT_EQ((int64_t(3) << 32) + 12, g->m_cursor_time);
    EXPECT_EQ(500, g->TimeToX(g->m_cursor_time, 0));
    g->ShowCursorPosition(0, 501);
    EXPECT_EQ("", g->Bar()->Text(CTimeAxisBar::kCursorText));
    g->ShowCursorPosition(0, 500);
    g->ShowCursorPosition(0, -1);
    EXPECT_EQ("", g->Bar()->Text(CTimeAxisBar::kCursorText));
    EXPECT_EQ((int64_t(3) << 32) + 12, g->m_cursor_time) << "x = -1 keeps the cursor time";
    g->ShowCursorPosition(0, 12000);  // outside the tables
}

TEST_F(Graphic, CursorTextOfTimeStampedFiles) {
    MakeRows(1);
    Show(write_timed_file(scratch_dir(), 1000, 100000, {}, {0, 0, 0, 23, 1, 1, 2024}));
    Set().time_scale = 0.01f;
    Set().relative_time = 1;
    EXPECT_EQ(0, g->IsAbsoluteTime());
    g->ShowCursorPosition(0, 120 + 300);  // 3 s after the start
    EXPECT_EQ("00:00:03,000", g->Bar()->Text(CTimeAxisBar::kCursorText));
    EXPECT_EQ(31000, Set().cursor_time);
    Set().relative_time = 0;
    EXPECT_EQ(1, g->IsAbsoluteTime());
    g->ShowCursorPosition(0, 120 + 300);  // clock time: the file started at 23:00
    EXPECT_EQ("23:00:03,100", g->Bar()->Text(CTimeAxisBar::kCursorText));
    // Read in English with a decimal point.
    core::g_language = 1;
    g->ShowCursorPosition(0, 120 + 300);
    EXPECT_EQ("23:00:03.100", g->Bar()->Text(CTimeAxisBar::kCursorText));
    core::g_language = 0;
}

TEST_F(Graphic, FormatValueAsksTheLoadedDriver) {
    MakeRows(1);
    EXPECT_EQ("3.14", CGraphic::FormatValue(3.14159, records[0], core::NumberFor::file));
    EXPECT_EQ(1, TestDriver::format_flag);
    // A person reads a REAL in the user's decimal mark; pages keep the point.
    records[0]->value_format = 7;
    for (const auto& [language, text] : {std::pair{0, "3,14"}, {1, "3.14"}, {3, "3,14"}}) {
        core::g_language = language;
        EXPECT_EQ(text, CGraphic::FormatValue(3.14159, records[0], core::NumberFor::person)) << language;
        EXPECT_EQ("3.14", CGraphic::FormatValue(3.14159, records[0], core::NumberFor::file)) << language;
    }
    core::g_language = 0;
    SoftDriverSlot unloaded = *TestDriver::Slot();
    unloaded.hmodule = nullptr;
    records[0]->driver = &unloaded;
    EXPECT_EQ("", CGraphic::FormatValue(3.14159, records[0], core::NumberFor::file));
    EXPECT_EQ("", CGraphic::FormatValue(1.0, nullptr, core::NumberFor::file));
}

TEST_F(Graphic, HighlightAndCursorLine) {
    g->m_signal_area = {20, 0, 100, 50};
    QImage front(140, 60, QImage::Format_RGB32);
    front.fill(qRgb(0xF0, 0x0F, 0xFF));
    CDC dc(&front);
    g->HighlightRange(dc, 0, 10, 60, 30);
    const QRgb highlight = QApplication::palette().color(QPalette::Highlight).rgb();
    EXPECT_EQ((qRgb(0xF0, 0x0F, 0xFF) & highlight) | 0xFF000000u, front.pixel(20, 10));
    EXPECT_EQ((qRgb(0xF0, 0x0F, 0xFF) & highlight) | 0xFF000000u, front.pixel(59, 29));
    EXPECT_EQ(qRgb(0xF0, 0x0F, 0xFF), front.pixel(19, 10)) << "clipped to the signal area";
    EXPECT_EQ(qRgb(0xF0, 0x0F, 0xFF), front.pixel(60, 10));
    g->HighlightRange(dc, 90, 0, 20, 10);  // empty range: nothing

    Set().time_scale = 0.01f;
    g->m_cursor_time = 4000;  // live form: column 60
    front.fill(Qt::white);
    dc.SetPenColour(0x0000FF);
    g->DrawCursorLine(dc, 0);
    EXPECT_EQ(qRgb(255, 0, 0), front.pixel(60, 0));
    EXPECT_EQ(qRgb(255, 0, 0), front.pixel(60, 50));
    EXPECT_EQ(kWhite, front.pixel(61, 25));
}

TEST_F(Graphic, BackBuffersSqueezeTallRowsAtFourBytesPerPixel) {
    MakeRows(1000);
    Set().row_arrangement = 1;
    g->LayoutRows(0);  // 1,000 stacked rows of 115 pixels leave the 16-bit range: clamped
    EXPECT_EQ(32767, Set().rows[999].low_y);
    Set().row_arrangement = 0;
    for (int i = 0; i < 1000; ++i) {
        records[size_t(i)]->row_top[0] = int16_t(32 * i);
        records[size_t(i)]->row_bottom[0] = int16_t(32 * i + 30);
    }
    g->LayoutRows(0);
    g->m_signal_area = {120, 0, 1200, 400};  // W = 1,300: at most 9,230 rows of pixels
    g->CreateBackBuffers(0);
    EXPECT_EQ(9230, g->m_back_buffer_height);
    EXPECT_EQ(QSize(1300, 9230), g->m_trace_canvas.size());
    EXPECT_EQ(QSize(1300, 500), g->m_grid_canvas.size());
    EXPECT_EQ(QSize(1300, 5000), g->m_third_canvas.size());
    EXPECT_EQ(int(31998 * (9130.0 / 32098.0)), Set().rows[999].low_y);
    EXPECT_EQ(int(31968 * (9130.0 / 32098.0)), Set().rows[999].high_y);
    EXPECT_EQ(QImage::Format_RGB32, g->m_trace_canvas.format());

    // Growth keeps the picture and whitens the new strips.
    g->m_trace_canvas.setPixel(5, 5, qRgb(1, 2, 3));
    g->m_signal_area = {120, 0, 1400, 400};
    g->CreateBackBuffers(0);
    EXPECT_EQ(1500, g->m_trace_canvas.width());
    EXPECT_EQ(qRgb(1, 2, 3), g->m_trace_canvas.pixel(5, 5));
    EXPECT_EQ(kWhite, g->m_trace_canvas.pixel(1450, 5));
}

TEST_F(Graphic, RowsBottomCountsComputedSignalsOfTheSet) {
    MakeRows(2);
    g->LayoutRows(0);
    EXPECT_EQ(210, g->GetRowsBottom(0));
    core::CPseudoSignalTable table(core::g_project_config->live());
    const int n = table.AddFormula("f", "2*3", nullptr);
    ASSERT_GE(n, 0);
    table.GetTypeFlags(n)->row_bottom[0] = 900;
    core::CPseudoSignalTable* const previous = core::g_computed_signals;
    core::g_computed_signals = &table;
    EXPECT_EQ(210, g->GetRowsBottom(0)) << "not shown in this set";
    table.SetWindowRow(n, 0, 1);
    EXPECT_EQ(900, g->GetRowsBottom(0));
    g->LayoutRows(0);  // prepares its range, keeps the rows
    EXPECT_EQ(210, Set().rows[1].low_y);
    core::g_computed_signals = previous;
}

TEST_F(Graphic, ClientShowsTheFrontImage) {
    g->resize(300, 240);
    g->show();
    QApplication::processEvents();
    ASSERT_EQ(g->Client()->size(), g->Front().size()) << "the front image follows the client";
    CDC front(&g->Front());
    front.FillWhite(g->Front().rect());
    front.FillRect(QRect(10, 10, 30, 20), qRgb(200, 0, 0));
    g->ShowFront(QRect(10, 10, 30, 20));
    const QImage shot = g->Client()->grab().toImage();
    EXPECT_EQ(qRgb(200, 0, 0), shot.pixel(20, 20));
    EXPECT_EQ(kWhite, shot.pixel(50, 20));
}

TEST_F(Graphic, BlinkTimerRunsOnlyForAStoredFile) {
    g->m_file_slot = 3;
    g->EnableBlinkTimer(true);
    EXPECT_TRUE(g->m_blink_timer.isActive());
    g->EnableBlinkTimer(false);
    EXPECT_FALSE(g->m_blink_timer.isActive());
    g->m_file_slot = 20;
    g->EnableBlinkTimer(true);
    EXPECT_FALSE(g->m_blink_timer.isActive());
}

}  // namespace
