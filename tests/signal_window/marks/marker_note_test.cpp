// Marker notes drawn by the window, the note arrow and the note popup.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <cstdlib>
#include <functional>

#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "sigwin_fixtures.h"
#include "signal_window/window/graphic.h"
#include "signal_window/marks/ui/marker_note_dlg.h"
#include "ui/dialogs/dialog_kit.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

constexpr QRgb kPaper = 0xFFFFF0C0u;  // a background the note must cover
constexpr QRgb kArrowGrey = 0xFFA0A0A0u;

bool under_xvfb() { return std::getenv("KORVEX_XVFB") != nullptr; }

class Markers : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        g->m_measurements.Attach(g.get());
        Set().time_scale = 0.1f;  // x = left + t / 10
        g->m_signal_area = {120, 0, 400, 300};
        g->Front() = QImage(480, 340, QImage::Format_RGB32);
        g->Front().fill(kPaper);
        g->CreateBackBuffers(0);
    }
    core::SignalMarker& Add(int note_x, int note_y, int point_x, int point_y, const std::string& text) {
        EXPECT_EQ(1, g->AddMarker(0, note_x, note_y, point_x, point_y, text));
        return Set().markers.back();
    }
    // Rows of the box that hold text pixels (dark).
    static int dark_pixels(const QImage& image, const QRect& r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += qGray(image.pixel(x, y)) < 128;
        return n;
    }
};

TEST_F(Markers, AddedMarkersKeepRowCoordinatesAndColumnTimes) {
    g->m_scroll_y = 40;
    ASSERT_EQ(1, g->m_measurements.Add(-1));  // a free bar: band of 40
    ASSERT_EQ(40, g->m_measurements.GetLabelHeight());
    const core::SignalMarker& m = Add(220, 100, 170, 150, "note");
    EXPECT_EQ(100 - 40 + 40, m.note_y);
    EXPECT_EQ(150, m.point_y);
    EXPECT_EQ(1000, m.note_time);
    EXPECT_EQ(500, m.point_time);
    EXPECT_EQ("note", m.text);
    EXPECT_EQ(0, m.popup_open);
    // Cycle-exact windows keep the packed record and scan of the column.
    MakeRows(1);
    TestDriver::status = 0x10;
    g->GetCycleMode(0, true);
    g->m_record_columns[220] = 3;
    g->m_scan_columns[220] = 9;
    EXPECT_EQ((int64_t(3) << 32) | 9, Add(220, 100, 20000, 150, "x").note_time);
    EXPECT_EQ(0, Set().markers.back().point_time) << "a column outside the tables";
    g->FreeMarkers(0);
    EXPECT_TRUE(Set().markers.empty());
}

TEST_F(Markers, ThreeLineNoteIsClippedAtTheRightEdge) {
    for (int x = 0; x < g->m_trace_canvas.width(); ++x) g->m_trace_canvas.setPixel(x, 60, qRgb(0, 0, 0));
    const int h = QFontMetrics(g->NoteFont()).height();
    core::SignalMarker& m = Add(340, 50, 200, 200, "first line\r\nsecond line here\r\nthird");
    CDC dc(&g->Front());
    g->DrawMarkerNote(0, dc, 0);
    const QImage crlf = g->Front().copy();
    EXPECT_EQ(3 * h, m.drawn_height);
    EXPECT_GT(m.drawn_width, 60) << "the width is the widest line's, unclipped";
    // The box is white up to the area's right edge, and nothing lies beyond it.
    EXPECT_EQ(kWhite, crlf.pixel(341, 50 + 3 * h - 1));
    EXPECT_EQ(kWhite, crlf.pixel(399, 50 + 3 * h - 1));
    for (int y = 45; y < 50 + 3 * h + 2; ++y)
        for (int x = 401; x < 480; ++x) ASSERT_EQ(kPaper, crlf.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(kPaper, crlf.pixel(345, 50 + 3 * h + 1)) << "below the box";
    for (int line = 0; line < 3; ++line)
        EXPECT_GT(dark_pixels(crlf, QRect(340, 50 + line * h, 60, h - 1)), 5) << "line " << line;
    EXPECT_EQ(qRgb(0, 0, 0), crlf.pixel(398, 60)) << "the trace shows through the box";
    EXPECT_EQ(kArrowGrey, crlf.pixel(200, 200)) << "the arrow reaches the marked point";
    save_picture(crlf, "marker_note_clipped");

    // Carriage returns are not drawn: the same note with bare line feeds looks alike.
    g->Front().fill(kPaper);
    m.text = "first line\nsecond line here\nthird";
    g->DrawMarkerNote(0, dc, 0);
    EXPECT_EQ(crlf, g->Front());
}

TEST_F(Markers, NoteWhosePopupIsOpenIsAnEmptyBoxWithoutArrow) {
    const int h = QFontMetrics(g->NoteFont()).height();
    core::SignalMarker& m = Add(200, 50, 300, 250, "some text");
    m.popup_open = 1;
    CDC dc(&g->Front());
    g->DrawMarkerNote(0, dc, 0);
    const QRect box(200, 50, m.drawn_width, h);
    EXPECT_EQ(0, dark_pixels(g->Front(), box));
    EXPECT_EQ(kWhite, g->Front().pixel(box.center()));
    for (int y = 0; y < 340; ++y)
        for (int x = 0; x < 480; ++x) ASSERT_NE(kArrowGrey, g->Front().pixel(x, y));
}

TEST_F(Markers, BadNoteTextsAreDrawnWhole) {
    struct Case {
        std::string text;
        int lines;
        bool drawn;  // a box with text pixels
    } cases[] = {
        {"", 1, false},
        {"\r", 1, false},
        {"a\n\na", 3, true},
        {std::string(3000, 'W'), 1, true},
        {"x\r", 1, true},
    };
    const int h = QFontMetrics(g->NoteFont()).height();
    for (const Case& c : cases) {
        Set().markers.clear();
        g->Front().fill(kPaper);
        core::SignalMarker& m = Add(200, 50, 200, 50, c.text);
        CDC dc(&g->Front());
        g->DrawMarkerNote(0, dc, 0);
        EXPECT_EQ(c.lines * h, m.drawn_height) << c.text.size();
        EXPECT_EQ(c.drawn, dark_pixels(g->Front(), QRect(200, 50, 60, h)) > 0) << c.text.size();
        const QString first = QString::fromStdString(c.text).split(QLatin1Char('\n')).front().remove(QLatin1Char('\r'));
        EXPECT_EQ(QFontMetrics(g->NoteFont()).horizontalAdvance(first), m.drawn_width) << c.text.size();
    }
}

TEST_F(Markers, NoteFarOutsideTheFileDrawsOnlyItsArrowInside) {
    core::SignalMarker& m = Add(200, 50, 200, 150, "far away");
    m.note_time = int64_t(1) << 40;  // a column far beyond the area's right edge
    CDC dc(&g->Front());
    g->DrawMarkerNote(0, dc, 0);
    EXPECT_EQ(kArrowGrey, g->Front().pixel(200, 150)) << "the head at the point";
    int grey = 0;
    for (int y = 0; y < 340; ++y) grey += g->Front().pixel(398, y) == kArrowGrey;
    EXPECT_GT(grey, 0) << "the arrow runs to the area's edge";
    for (int y = 0; y < 340; ++y)
        for (int x = 401; x < 480; ++x) ASSERT_EQ(kPaper, g->Front().pixel(x, y)) << x << "," << y;
}

TEST_F(Markers, PrintedNotesAboveTheTopFifthAreLeftOut) {
    for (int x = 0; x < g->m_trace_canvas.width(); ++x) g->m_trace_canvas.setPixel(x, 130, qRgb(0, 0, 0));
    struct Case {
        int y;
        bool drawn;
    } cases[] = {{30, false}, {50, false}, {120, true}, {320, false}};  // top fifth: 60; bottom 300
    g->m_printing = 1;
    for (const Case& c : cases) {
        Set().markers.clear();
        core::SignalMarker& m = Add(200, c.y, 150, 280, "printed note");
        QImage paper(480, 340, QImage::Format_RGB32);
        paper.fill(kPaper);
        {
            QPainter painter(&paper);
            CDC printer(&painter);
            g->DrawMarkerNote(0, printer, 0);
        }
        bool drawn = false;
        for (int x = 200; x < 240; ++x) drawn |= paper.pixel(x, m.note_y + 2) != kPaper;
        EXPECT_EQ(c.drawn, drawn) << c.y;
        if (c.drawn) {
            EXPECT_NE(qRgb(0, 0, 0), paper.pixel(201, 130)) << "no screen pixels on paper";
        }
    }
    g->m_printing = 0;
}

TEST(NoteArrow, HeadsOfStraightArrowsAreSymmetric) {
    struct Case {
        QPoint tip, end;
        std::array<QPoint, 3> head;
    } cases[] = {
        {{50, 20}, {50, 80}, {QPoint(50, 20), QPoint(52, 28), QPoint(48, 28)}},   // up
        {{50, 80}, {50, 20}, {QPoint(50, 80), QPoint(48, 72), QPoint(52, 72)}},   // down
        {{90, 40}, {10, 40}, {QPoint(90, 40), QPoint(82, 42), QPoint(82, 38)}},   // right
        {{10, 40}, {90, 40}, {QPoint(10, 40), QPoint(18, 38), QPoint(18, 42)}},   // left
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.head, arrow_head(c.tip, c.end)) << c.tip.x() << "," << c.tip.y();
        QImage image(100, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        CDC dc(&image);
        draw_note_arrow(dc, {0, 0, 100, 100}, c.tip, c.end, false, false);
        const bool vertical = c.tip.x() == c.end.x();
        for (int a = 0; a < 100; ++a)
            for (int d = 1; d < 6; ++d) {
                const int axis = vertical ? c.tip.x() : c.tip.y();
                const QRgb one = vertical ? image.pixel(axis - d, a) : image.pixel(a, axis - d);
                const QRgb other = vertical ? image.pixel(axis + d, a) : image.pixel(a, axis + d);
                ASSERT_EQ(one, other) << a << " " << d;
            }
        EXPECT_EQ(kArrowGrey, image.pixel(c.tip));
        draw_note_arrow(dc, {0, 0, 100, 100}, c.tip, c.end, false, true);
        EXPECT_EQ(kWhite, image.pixel(c.tip)) << "erased";
    }
}

// ---- the popup -----------------------------------------------------------------------

class NotePopup : public Markers {
protected:
    void SetUp() override {
        Markers::SetUp();
        QCursor::setPos(500, 400);
    }
    void TearDown() override {
        ui::set_dialog_script(nullptr);
        Markers::TearDown();
    }
    static void Type(QTextEdit* edit, const QString& text) {
        for (QChar ch : text) {
            if (ch == QLatin1Char('\n'))
                QTest::keyClick(edit, Qt::Key_Return);
            else
                QTest::keyClicks(edit, QString(ch));
        }
    }
};

TEST_F(NotePopup, NewNoteOpensAtTheCursorAndGrowsByWholeLines) {
    CDC dc(&g->Front());
    CMarkerNoteDlg dlg(&dc, g.get());
    int lh = 0;
    QSize opened, two, three;
    QPoint at;
    ui::set_dialog_script([&](QDialog& d) {
        auto& note = static_cast<CMarkerNoteDlg&>(d);
        d.show();
        at = d.pos();
        opened = note.Client()->size();
        // A white popup in a dotted green frame.
        const QImage shown = d.grab().toImage();
        int green = 0;
        for (int x = 0; x < shown.width(); ++x) green += shown.pixel(x, 0) == qRgb(0, 0xC8, 0);
        EXPECT_GT(green, shown.width() / 3);
        EXPECT_LT(green, shown.width());
        EXPECT_EQ(qRgb(255, 255, 255), shown.pixel(1, 1));
        lh = note.LineHeight();
        note.Edit()->setFocus();
        Type(note.Edit(), QStringLiteral("one\ntwo"));
        two = note.Client()->size();
        Type(note.Edit(), QStringLiteral("\nthree"));
        three = note.Client()->size();
        QTest::keyClick(note.Edit(), Qt::Key_Backspace);
        for (int i = 0; i < 14; ++i) QTest::keyClick(note.Edit(), Qt::Key_Backspace);
        EXPECT_EQ(21, note.Client()->height()) << "never below 21";
        note.Edit()->setPlainText(QStringLiteral("one\ntwo\nthree"));
        note.OnOK();
        return d.result();
    });
    EXPECT_EQ(QDialog::Accepted, dlg.DoModal());
    EXPECT_EQ(QPoint(520, 410), at);
    EXPECT_EQ(QSize(80, 21), opened);
    EXPECT_EQ(80, two.width());
    EXPECT_EQ(std::max(2 * lh + 5, 21), two.height());
    EXPECT_EQ(two.height() + lh, three.height());
    EXPECT_EQ("one\r\ntwo\r\nthree", dlg.m_text);
    EXPECT_EQ(80, dlg.m_note_width);
    EXPECT_EQ(3 * lh + 5, dlg.m_note_height);
    EXPECT_NE(nullptr, ui::find_control<QPushButton>(&dlg, ui::kIdOk));
    EXPECT_FALSE(ui::find_control<QPushButton>(&dlg, ui::kIdCancel)->icon().isNull());
}

TEST_F(NotePopup, CancelKeepsTheMarkersText) {
    core::SignalMarker& m = Add(200, 50, 150, 100, "old\r\ntext");
    m.popup_width = 90;
    m.popup_height = 40;
    CDC dc(&g->Front());
    CMarkerNoteDlg dlg(&dc, g.get());
    dlg.m_text = m.text;
    dlg.m_marker = [&m] { return &m; };
    bool open_while_shown = false;
    ui::set_dialog_script([&](QDialog& d) {
        auto& note = static_cast<CMarkerNoteDlg&>(d);
        d.show();
        open_while_shown = m.popup_open == 1;
        EXPECT_EQ(QSize(90, 40), note.Client()->size());
        EXPECT_EQ(QStringLiteral("old\ntext"), note.Edit()->toPlainText());
        Type(note.Edit(), QStringLiteral("changed"));
        d.reject();
        return d.result();
    });
    EXPECT_EQ(QDialog::Rejected, dlg.DoModal());
    EXPECT_TRUE(open_while_shown);
    EXPECT_EQ("old\r\ntext", dlg.m_text);
    EXPECT_EQ(0, m.popup_open) << "the note is drawn again after Cancel";
    EXPECT_EQ(90, m.popup_width);
}

TEST_F(NotePopup, LongLinesWrapAsSoftBreaksAndComeBackWhole) {
    std::string line;
    for (int i = 0; line.size() < 1000; ++i) line += "word" + std::to_string(i % 10) + " ";
    line.resize(1000);
    const std::string text = line + "\r\nend";
    CDC dc(&g->Front());
    std::string stored = text;
    for (int round = 0; round < 2; ++round) {
        CMarkerNoteDlg dlg(&dc, g.get());
        dlg.m_text = stored;
        ui::set_dialog_script([&](QDialog& d) {
            auto& note = static_cast<CMarkerNoteDlg&>(d);
            d.show();
            EXPECT_EQ(QString::fromStdString(line + "\nend"), note.Edit()->toPlainText()) << "re-flowed";
            note.OnOK();
            return d.result();
        });
        ASSERT_EQ(QDialog::Accepted, dlg.DoModal());
        stored = dlg.m_text;
        EXPECT_GT(std::count(stored.begin(), stored.end(), '\n'), 10) << "wrapped lines end in line feeds";
        EXPECT_EQ(text, text_for_edit(stored).replace(QLatin1Char('\n'), QStringLiteral("\r\n")).toStdString());
    }
    // Soft and hard line ends, lone carriage returns and line feeds.
    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"a\r\nb", "a\nb"}, {"a\nb", "ab"}, {"a\rb", "ab"}, {"\n", ""}, {"a\r\n\r\nb\n", "a\n\nb"},
    };
    for (const Case& c : cases) EXPECT_EQ(QString::fromUtf8(c.shown), text_for_edit(c.stored)) << c.stored;
}

TEST_F(NotePopup, LosingActivationCommitsOnlyWithTheCursorOutside) {
    CDC dc(&g->Front());
    CMarkerNoteDlg dlg(&dc, g.get());
    dlg.m_text = "kept";
    bool open_with_cursor_inside = false;
    ui::set_dialog_script([&](QDialog& d) {
        d.show();
        QCursor::setPos(d.frameGeometry().center());
        QEvent inside(QEvent::WindowDeactivate);
        QApplication::sendEvent(&d, &inside);
        open_with_cursor_inside = d.isVisible();
        QCursor::setPos(d.frameGeometry().bottomRight() + QPoint(30, 30));
        QEvent outside(QEvent::WindowDeactivate);
        QApplication::sendEvent(&d, &outside);
        return d.result();
    });
    EXPECT_EQ(QDialog::Accepted, dlg.DoModal());
    EXPECT_TRUE(open_with_cursor_inside);
    EXPECT_TRUE(dlg.m_committed);
    EXPECT_EQ("kept", dlg.m_text);
}

// Under xvfb-run: the signal window shown, the cursor over its traces, and
// the popup run modally; `shown` runs once the popup is on the screen.
class XvfbNotePopup : public NotePopup {
protected:
    void ShowWindow() {
        g->resize(480, 380);
        g->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(g.get()));
        g->activateWindow();
        QCursor::setPos(g->Client()->mapToGlobal(QPoint(150, 100)));
    }
    int RunShown(CMarkerNoteDlg& dlg, const std::function<void()>& shown) {
        QTimer poll;
        int attempts = 0;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (!dlg.isVisible() || !QTest::qWaitForWindowExposed(&dlg)) {
                if (++attempts > 500) {
                    poll.stop();
                    ADD_FAILURE() << "the note never showed";
                    dlg.reject();
                }
                return;
            }
            poll.stop();
            shown();
        });
        poll.start(10);
        ui::set_dialog_script(nullptr);
        return dlg.DoModal();
    }
};

// A click into the signal window commits the note like OK.
TEST_F(XvfbNotePopup, XvfbClickOutsideCommits) {
    if (!under_xvfb()) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    ShowWindow();
    CDC dc(&g->Front());
    CMarkerNoteDlg dlg(&dc, g.get());
    dlg.m_text = "";
    EXPECT_EQ(QDialog::Accepted, RunShown(dlg, [&] {
                  dlg.Edit()->setFocus();
                  QTest::keyClicks(dlg.Edit(), QStringLiteral("clicked away"));
                  save_picture(dlg.grab().toImage(), "marker_note_popup");
                  save_picture(g->Front(), "marker_note_arrow");
                  // Through the window system, as a real click arrives.
                  QTest::mouseClick(g->windowHandle(), Qt::LeftButton, {},
                                    g->Client()->mapTo(g.get(), QPoint(400, 300)));
                  if (dlg.isVisible()) {
                      ADD_FAILURE() << "still open after the click";
                      dlg.reject();
                  }
              }));
    EXPECT_EQ(QStringLiteral("clicked away"), text_for_edit(dlg.m_text)) << dlg.m_text;
    EXPECT_TRUE(dlg.m_committed);
}

// The keys typed after the popup opens reach its edit, without a click
// into it first.
TEST_F(XvfbNotePopup, XvfbOpenedNoteTakesTheKeys) {
    if (!under_xvfb()) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    ShowWindow();
    CDC dc(&g->Front());
    CMarkerNoteDlg dlg(&dc, g.get());
    dlg.m_text = "";
    QWidget* focused = nullptr;
    EXPECT_EQ(QDialog::Accepted, RunShown(dlg, [&] {
                  focused = QApplication::focusWidget();
                  // No target: the keys go where the application routes them.
                  QTest::keyClicks(nullptr, QStringLiteral("typed"));
                  dlg.OnOK();
              }));
    EXPECT_EQ(static_cast<QWidget*>(dlg.Edit()), focused);
    EXPECT_EQ(QStringLiteral("typed"), text_for_edit(dlg.m_text)) << dlg.m_text;
}

}  // namespace
