// Flat toolbars with a real pointer: runs under xvfb-run (ctest -L xvfb);
// skipped elsewhere.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QMainWindow>
#include <QTest>
#include <cstdlib>

#include "shell/toolbars/toolbar_ex.h"
#include "ui/commands/command_registry.h"
#include "ui_test_support.h"

namespace {

namespace ku = korvex::ui;

bool under_xvfb() { return std::getenv("KORVEX_XVFB") != nullptr; }

TEST(XvfbFlatToolbar, LeavingTheBarRemovesTheRaisedEdgeWhenTheHoverTimerFires) {
    if (!under_xvfb()) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    ku::CommandRegistry registry;
    for (uint32_t id : {32781u, 32782u, 32778u}) registry.Frame().On(id, [](uint32_t) {});
    QMainWindow frame;
    frame.resize(400, 200);
    auto* bar = static_cast<CToolBarEx*>(make_flat_toolbar(*find_toolbar(59398), registry, &frame));
    ASSERT_NE(bar, nullptr);
    frame.addToolBar(Qt::TopToolBarArea, bar);
    EnableFlatDocking(frame, Qt::AllToolBarAreas);
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    registry.UpdateAll();

    const QRect button = bar->ButtonRect(1);
    QCursor::setPos(bar->mapToGlobal(button.center()));
    QTRY_COMPARE_WITH_TIMEOUT(bar->HotButton(), 1, 10000);
    QApplication::processEvents();
    QImage pixels = bar->grab().toImage();
    ku::test::save_screen(&frame, "toolbar_hot_button");
    const QColor face = bar->Colors().face, highlight = bar->Colors().highlight;
    EXPECT_EQ(QColor(pixels.pixel(button.left() + 5, button.top())), highlight);

    // Out of the bar but still over the frame: no move reaches the bar, the
    // hover timer finds the pointer outside.
    QCursor::setPos(frame.mapToGlobal(QPoint(200, 150)));
    QTRY_COMPARE_WITH_TIMEOUT(bar->HotButton(), -1, 10000);
    EXPECT_FALSE(bar->HoverTimerActive());
    QApplication::processEvents();
    pixels = bar->grab().toImage();
    ku::test::save_screen(&frame, "toolbar_after_leaving");
    EXPECT_EQ(QColor(pixels.pixel(button.left() + 5, button.top())), face);
}

TEST(XvfbFlatToolbar, AltDragOntoAnotherBarWithTheRealPointer) {
    if (!under_xvfb()) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    ku::CommandRegistry registry;
    for (uint32_t id : {32787u, 32826u, 32805u, 57667u, 57669u}) registry.Frame().On(id, [](uint32_t) {});
    QMainWindow frame;
    frame.resize(400, 200);
    CToolBarEx* bars[2] = {};
    int n = 0;
    for (int id : {59399, 59397}) {
        auto* bar = static_cast<CToolBarEx*>(make_flat_toolbar(*find_toolbar(id), registry, &frame));
        ASSERT_NE(bar, nullptr);
        bar->query_edit = [](int, int, const ToolButton&) { return 1; };
        frame.addToolBar(Qt::TopToolBarArea, bar);
        bars[n++] = bar;
    }
    CToolBarEx* source = bars[0];  // project: 32787 32826 32805
    CToolBarEx* target = bars[1];  // help: 57667 57669
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    registry.UpdateAll();

    QTest::mousePress(source, Qt::LeftButton, Qt::AltModifier, source->ButtonRect(1).center());
    ASSERT_TRUE(CToolBarEx::ButtonDragRunning());
    // The pointer itself goes onto the right half of the help bar's first
    // button; the grab brings its moves to the dragging bar.
    const QRect onto = target->ButtonRect(0);
    const QPoint global = target->mapToGlobal(QPoint(onto.right() - 3, onto.center().y()));
    QCursor::setPos(global);
    QTRY_VERIFY_WITH_TIMEOUT(CToolBarEx::ButtonDragTarget() == target && CToolBarEx::InsertionMarkBar() == target, 10000);
    QTest::mouseRelease(source, Qt::LeftButton, Qt::AltModifier, source->mapFromGlobal(global));
    EXPECT_FALSE(CToolBarEx::ButtonDragRunning());
    ASSERT_EQ(source->ButtonCount(), 2);
    EXPECT_EQ(source->Button(1).command, 32805);
    ASSERT_EQ(target->ButtonCount(), 3);
    EXPECT_EQ(target->Button(1).command, 32826);
    QCursor::setPos(frame.mapToGlobal(QPoint(300, 150)));
    QApplication::processEvents();
    ku::test::save_screen(&frame, "toolbar_alt_drag_onto_another_bar");
}

}  // namespace
