// What needs a real display: a context menu shown at a point and picked
// with the mouse. Runs under xvfb-run (ctest -L xvfb); skipped elsewhere.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <cstdlib>

#include "ui/commands/command_registry.h"
#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_bridge.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::ui;
using namespace korvex::ui::menus;

bool under_xvfb() { return std::getenv("KORVEX_XVFB") != nullptr; }

TEST(XvfbContextMenu, ShownAtThePointAndPickedWithTheMouse) {
    if (!under_xvfb()) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    QMainWindow window;
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    CommandRegistry registry;
    for (uint32_t id : {32900u, 32919u, 32909u}) registry.Frame().On(id, [](uint32_t) {});
    registry.Frame().OnUpdate(32919, [](CommandUI& ui) { ui.Enable(false); });
    BCMenu context;
    ASSERT_TRUE(context.CreatePopupMenu());
    context.AppendItemNarrow("&Neu\tStrg+Y", 0, 32900);
    context.AppendItemNarrow("&Löschen\tEntf", 0, 32919);
    context.AppendItemNarrow("&Abtastpunkte anzeigen", 0, 32909);
    MenuBridge bridge(&registry);

    const QPoint at = window.mapToGlobal(QPoint(50, 60));
    QPoint shown_at;
    // Waits for the popup, then plays the user; a popup that never shows
    // or a failed step closes the menu, so the test cannot hang.
    const auto user = test::play_next_popup([&](QMenu* menu) {
        shown_at = menu->pos();
        test::save_screen(menu, "context_menu_at_point");
        // The user clicks the third item.
        QAction* third = menu->actions().value(2);
        if (third) QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(third).center());
    });
    EXPECT_EQ(bridge.TrackPopupMenu(context, at, &window), 32909);
    EXPECT_LE((shown_at - at).manhattanLength(), 2);
}

}  // namespace
