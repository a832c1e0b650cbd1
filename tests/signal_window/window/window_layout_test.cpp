// The window's own scroll bars beside its client: where they go when they
// show, and what room the client keeps.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMdiArea>
#include <QScrollBar>

#include "core/config/project_config.h"
#include "signal_window/window/online_wnd.h"
#include "sigwin_fixtures.h"

using namespace korvex;
using namespace korvex::sigwin;
using namespace sigwin_test;

namespace {

TEST(ScrollBarPlaces, ShownBarsTakeTheirRoomFromTheClient) {
    struct Case {
        bool vertical, horizontal;
        QRect client, vertical_bar, horizontal_bar;
    };
    const Case cases[] = {
        {false, false, {0, 0, 800, 500}, {}, {}},
        {false, true, {0, 0, 800, 484}, {}, {0, 484, 800, 16}},
        {true, false, {0, 0, 785, 500}, {785, 0, 15, 500}, {}},
        {true, true, {0, 0, 785, 484}, {785, 0, 15, 484}, {0, 484, 785, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.vertical << c.horizontal);
        const ScrollBarPlaces p = place_scroll_bars(QSize(800, 500), c.vertical, 15, c.horizontal, 16);
        EXPECT_EQ(c.client, p.client);
        EXPECT_EQ(c.vertical_bar, p.vertical);
        EXPECT_EQ(c.horizontal_bar, p.horizontal);
    }
    // A frame smaller than its bars leaves an empty client, never a negative one.
    EXPECT_EQ(QRect(0, 0, 0, 0), place_scroll_bars(QSize(10, 10), true, 15, true, 16).client);
}

class ShownWindow : public WindowTest {};

TEST_F(ShownWindow, ScrollBarsLieAlongTheClientsBottomAndRightEdges) {
    MakeRows(2);
    QMdiArea area;
    area.resize(900, 600);
    COnlineWnd* w = open_signal_window(-1).release();
    area.addSubWindow(w);
    area.show();
    w->showMaximized();
    QCoreApplication::processEvents();
    const QWidget* client = w->Client();
    const QWidget* frame = client->parentWidget();
    const QScrollBar* h = w->HorizontalBar();
    const QScrollBar* v = w->VerticalBar();
    ASSERT_TRUE(h->isVisible());
    ASSERT_FALSE(v->isVisible());
    // Below the client (and so below the time-axis bar), as wide as the client.
    EXPECT_EQ(QRect(0, client->height(), client->width(), frame->height() - client->height()), h->geometry());
    EXPECT_EQ(frame->width(), client->width());
    EXPECT_EQ(client->height(), w->Bar()->geometry().bottom() + 1);

    // Rows lower than the area show the vertical bar right of the client;
    // the signal area ends the value pane's width left of it.
    records[1]->row_bottom[0] = 3000;
    {
        CDC dc(&w->Front());
        w->RecalcLayout(0, dc, QRect());
    }
    ASSERT_TRUE(v->isVisible());
    EXPECT_EQ(QRect(client->width(), 0, frame->width() - client->width(), client->height()), v->geometry());
    EXPECT_LT(client->width(), frame->width());
    EXPECT_EQ(client->width(), h->width());
    EXPECT_EQ(client->width() - Set().placement_defaults[1], w->m_signal_area.right);

    // The text display has neither bar: the client takes the whole frame.
    w->SetDisplayMode(2);
    EXPECT_EQ(frame->rect(), client->geometry());
    area.removeSubWindow(w);
    delete w;
}

}  // namespace
