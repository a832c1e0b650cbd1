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

}  // namespace
