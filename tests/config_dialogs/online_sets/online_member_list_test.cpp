// CAdrOnlineList with synthetic mouse and key events: drags, bands, the
// auto-scroll timer, notifications and commands to the page, and the
// painted brackets. The crowded-list picture needs a display (xvfb-run).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <vector>

#include "config_dialogs/online_sets/ui/online_member_list.h"
#include "core/config/program_settings.h"
#include "korvex/address_record.h"
#include "ui/system_colors.h"
#include "ui_test_support.h"

namespace {

using namespace korvex::config_dialogs;

// The row heights the list takes when it is made.
struct DefaultRowHeights {
    DefaultRowHeights() {
        korvex::core::g_signal_bin_default = 15;
        korvex::core::g_signal_reg_default = 100;
    }
};

struct ListOnPage {
    ListOnPage() {
        list.InsertColumn(0, "Position", 60);
        list.InsertColumn(1, "Signal", 240);
        list.resize(320, 300);
        list.SetNotifyHandler([this](int control, int code) {
            if (control == 1041 && code == 1036) ++changes;
        });
        list.SetCommandHandler([this](int command) { commands.push_back(command); });
        list.show();
        QApplication::processEvents();
    }
    AddressRecord* Signal(const char* name, bool bit, uint32_t colour = 0x0000C0) {
        AddressRecord& r = records.emplace_back();
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.address, name, sizeof r.address - 1);
        std::strncpy(r.symbol, name, sizeof r.symbol - 1);
        r.type = bit ? kAddrTypeBit : kAddrTypeWord;
        r.colours[0] = int32_t(colour);
        return &r;
    }
    OnlineListMember* Add(const char* name, bool bit, int t, int b, uint32_t colour = 0x0000C0) {
        return list.AddMember(Signal(name, bit, colour), t, b, 0);
    }
    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = list.viewport();
        QMouseEvent event(type, at, target->mapToGlobal(at), button, held, mods);
        QApplication::sendEvent(target, &event);
    }
    void Press(QPoint at) { Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton); }
    void Drag(QPoint at) { Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton); }
    void Release(QPoint at) { Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton); }

    std::deque<AddressRecord> records;
    DefaultRowHeights heights;
    CAdrOnlineList list;
    int changes = 0;
    std::vector<int> commands;
};

TEST(CAdrOnlineList, DragAboveTheFirstRowStopsAtContentTop21) {
    ListOnPage page;
    OnlineListMember* m = page.Add("MW 10", false, 45, 100);  // content 65..120
    page.list.Refresh();
    page.Press({10, 80});
    EXPECT_EQ(MemberDrag::kMove, page.list.DragMode());
    EXPECT_EQ(Qt::SizeAllCursor, (page.Drag({10, 75}), page.list.viewport()->cursor().shape()));
    page.Drag({10, 2});
    EXPECT_EQ(21, m->top);
    EXPECT_EQ(55, m->bottom - m->top);
    page.Release({10, 2});
    EXPECT_EQ(25, m->top) << "snapped to the first row on release";
    EXPECT_EQ(55, m->bottom - m->top);
    EXPECT_EQ(MemberDrag::kNone, page.list.DragMode());
    EXPECT_GE(page.changes, 3) << "press, drag steps and release each notify";
}

TEST(CAdrOnlineList, BandAroundALabelOrBracketSelectsAndAnEmptyBandActsAsAClick) {
    ListOnPage page;
    OnlineListMember* a = page.Add("AAAA", false, 5, 60);
    OnlineListMember* b = page.Add("BBBB", false, 105, 160);
    page.list.Refresh();
    page.list.Render();  // stores the label boxes' right edges
    const LabelBox label = b->label_box;
    struct Case {
        QPoint from, to;
        bool a, b;
    } cases[] = {
        {{label.left - 3, label.top - 3}, {label.right + 3, label.bottom + 3}, false, true},
        {{3, a->top - 3}, {18, a->bottom + 3}, true, false},
        {{2, b->top + 2}, {8, b->top + 6}, false, true},  // nothing inside: a click on B's bracket
        {{2, 22}, {4, 24}, false, false},                  // nothing inside, nothing under it
    };
    for (const Case& c : cases) {
        page.Press(c.from);
        page.Drag(c.to);
        page.Release(c.to);
        EXPECT_EQ(c.a, a->Selected()) << c.from.x() << "," << c.from.y();
        EXPECT_EQ(c.b, b->Selected()) << c.from.x() << "," << c.from.y();
    }
}

TEST(CAdrOnlineList, AutoScrollStepsWhileHeldPastTheEdgeAndStopsOnRelease) {
    ListOnPage page;
    for (int i = 0; i < 30; ++i) page.Add("E 0.0", true, 0, 0);
    page.list.Refresh();
    ASSERT_TRUE(page.list.verticalScrollBar()->isVisible() || page.list.Logic().Scroll().bar_shown);
    OnlineListMember* m = page.list.GetFirstMember();
    const int height = page.list.viewport()->height();
    page.Press({10, m->top + 5});
    page.Drag({10, height + 10});  // its bottom runs 20 px past the edge
    ASSERT_TRUE(page.list.AutoScrolling());
    EXPECT_TRUE(page.list.AutoScrollTimer().isActive());
    EXPECT_EQ(50, page.list.AutoScrollTimer().interval());
    page.Drag({10, height + 30});  // held 20 px beyond where scrolling began
    const int top = m->top, offset = page.list.VerticalOffset(), changes = page.changes;
    page.list.AutoScrollTick();
    EXPECT_EQ(top + 20, m->top);
    EXPECT_GT(page.list.VerticalOffset(), offset);
    EXPECT_EQ(page.list.VerticalOffset() / 20, page.list.verticalScrollBar()->value());
    EXPECT_GT(page.changes, changes);
    page.list.AutoScrollTick();
    EXPECT_EQ(top + 40, m->top);
    page.Release({10, height + 30});
    EXPECT_FALSE(page.list.AutoScrolling());
    EXPECT_FALSE(page.list.AutoScrollTimer().isActive());
    const int after = m->top;
    page.list.AutoScrollTick();
    EXPECT_EQ(after, m->top) << "no step after the release";
}

TEST(CAdrOnlineList, WheelAndScrollBarStepByThePitch) {
    ListOnPage page;
    for (int i = 0; i < 30; ++i) page.Add("E 0.0", true, 0, 0);  // 25 + 20 i .. 40 + 20 i
    page.list.Refresh();
    QScrollBar* bar = page.list.verticalScrollBar();
    ASSERT_TRUE(page.list.Logic().Scroll().bar_shown);
    const int h = page.list.viewport()->height();
    EXPECT_EQ((620 - h) / 20 + 1, bar->maximum());
    QWheelEvent down({10, 50}, page.list.viewport()->mapToGlobal(QPoint(10, 50)), {}, {0, -120}, Qt::NoButton,
                     Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(page.list.viewport(), &down);
    EXPECT_EQ(20, page.list.VerticalOffset());
    EXPECT_EQ(1, bar->value());
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    const int c = 20 + h - 20;
    EXPECT_EQ(c - c % 20, page.list.VerticalOffset());
    EXPECT_EQ(page.list.VerticalOffset() / 20, bar->value());
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(620 - h, page.list.VerticalOffset()) << "the largest bottom less the client height";
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    EXPECT_EQ(0, page.list.VerticalOffset());
    EXPECT_EQ(0, bar->value());
}

TEST(CAdrOnlineList, BracketsInLanesArePaintedInTheMemberColour) {
    ListOnPage page;
    OnlineListMember* a = page.Add("MW 2", false, 5, 80, 0x00C000);   // green
    OnlineListMember* b = page.Add("MW 4", false, 25, 100, 0xC00000);  // blue (0x00BBGGRR)
    page.list.Refresh();
    ASSERT_EQ(10, a->bracket_x);
    ASSERT_EQ(20, b->bracket_x);
    const QImage image = page.list.Render();
    const int y = (b->top + a->bottom) / 2;  // both rows
    EXPECT_EQ(QColor(0, 192, 0).rgb(), image.pixel(10, y));
    EXPECT_EQ(QColor(0, 0, 192).rgb(), image.pixel(20, y));
    EXPECT_EQ(QColor(0, 0, 192).rgb(), image.pixel(19, b->top + 1)) << "top tick";
    EXPECT_NE(QColor(0, 0, 192).rgb(), image.pixel(20, b->top - 2)) << "nothing above the row";
    page.list.SetHideSelection(true);
    b->Select(true);
    EXPECT_EQ(QColor(Qt::white).rgb(), page.list.Render().pixel(20, y)) << "hidden while dragged out";
}

TEST(CAdrOnlineList, ShiftedLabelIsJoinedToItsBracketByDots) {
    ListOnPage page;
    const uint32_t colours[] = {0x0000C0, 0x00A000, 0xC00000};
    for (uint32_t colour : colours) page.Add("MW 2", false, 5, 40, colour);  // three short rows side by side
    page.list.Refresh();
    const OnlineListMember* shifted = nullptr;
    for (auto* m = page.list.GetFirstMember(); m; m = page.list.GetNextMember(m))
        if (m->label_column == 1) shifted = m;
    ASSERT_NE(nullptr, shifted);
    const QImage image = page.list.Render();
    const QRgb ink = korvex::ui::colorref_to_qcolor(shifted->colour).rgb();
    // Dots at every third x from the bracket up to the label, none between.
    const int middle = shifted->label_box.top + 15 / 2 + 2;
    int dots = 0, off_grid = 0;
    for (int x = shifted->bracket_x + 2; x < shifted->label_box.left; ++x)
        for (int y = middle - 12; y <= middle + 12; ++y)
            if (image.pixel(x, y) == ink && x > 60) (x % 3 == 0 ? dots : off_grid) += 1;
    EXPECT_GE(dots, (shifted->label_box.left - 60) / 3 - 1);
    EXPECT_EQ(0, off_grid);
    EXPECT_EQ(ink, image.pixel(shifted->label_box.left - 1 - (shifted->label_box.left - 1) % 3, middle))
        << "it ends at the label's middle";
}

TEST(CAdrOnlineList, LabelColoursFollowSelectionFocusAndHiding) {
    using namespace korvex::ui;
    ListOnPage page;
    OnlineListMember* m = page.Add("MW 2", false, 5, 40);
    page.list.Refresh();
    page.list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.list));
    auto corner = [&](int dx, int dy) {
        const QImage image = page.list.Render();
        return image.pixel(m->label_box.left + dx, m->label_box.top + dy);
    };
    EXPECT_EQ(QColor(Qt::white).rgb(), corner(0, 0)) << "not selected";
    m->Select(true);
    page.list.setFocus();
    ASSERT_TRUE(page.list.hasFocus());
    EXPECT_EQ(QColor(255, 128, 0).rgb(), corner(0, 0)) << "orange dot on the frame";
    EXPECT_EQ(sys_color(kColorHighlight).rgb(), corner(1, 0)) << "every second pixel";
    EXPECT_EQ(sys_color(kColorHighlight).rgb(), corner(1, 1));
    page.list.clearFocus();
    EXPECT_EQ(sys_color(kColorBtnFace).rgb(), corner(0, 0)) << "selected without the focus";
    page.list.SetHideSelection(true);
    EXPECT_EQ(QColor(Qt::white).rgb(), corner(1, 1)) << "hidden while dragged out";
}

TEST(CAdrOnlineList, KeysCursorsAndThePagesCommands) {
    ListOnPage page;
    AddressRecord* first = page.Signal("MW 2", false);
    page.list.AddMember(first, 5, 60, 0);
    OnlineListMember* bit = page.Add("E 0.1", true, 105, 120);
    page.list.Refresh();
    page.list.setFocus();
    page.Mouse(QEvent::MouseMove, {10, 78}, Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(Qt::SizeVerCursor, page.list.viewport()->cursor().shape());
    page.Mouse(QEvent::MouseMove, {10, bit->bottom - 2}, Qt::NoButton, Qt::NoButton);
    EXPECT_NE(Qt::SizeVerCursor, page.list.viewport()->cursor().shape()) << "a bit row does not stretch";

    page.Press({10, 30});
    page.Release({10, 30});
    QTest::keyClick(&page.list, Qt::Key_Down);
    EXPECT_TRUE(bit->Selected());
    QTest::keyClick(&page.list, Qt::Key_Delete);
    EXPECT_EQ(std::vector<int>{1261}, page.commands);
    const int changes = page.changes;
    EXPECT_EQ(1, page.list.RemoveMember(first));
    EXPECT_EQ(0, page.list.RemoveMember(first));
    EXPECT_EQ(changes + 1, page.changes);
    EXPECT_EQ(1, page.list.GetMemberCount());
    page.list.RemoveAll(1);
    EXPECT_EQ(0, page.list.GetMemberCount());
    EXPECT_EQ(changes + 2, page.changes);
}

bool under_xvfb() { return std::getenv("KORVEX_XVFB") != nullptr; }

TEST(XvfbOnlineList, CrowdedListForReview) {
    if (!under_xvfb()) GTEST_SKIP() << "needs xvfb-run (ctest -L xvfb)";
    ListOnPage page;
    page.list.resize(340, 330);
    const uint32_t colours[] = {0x0000C0, 0x00A000, 0xC00000, 0x008080, 0x800080};
    const char* names[] = {"E 0.0", "E 0.1", "MW 10", "MW 12", "MD 20", "A 4.0", "EW 30", "PEW 256"};
    int i = 0, k_short = 2;
    for (const char* name : names) {
        const bool bit = name[0] == 'E' && name[1] == ' ';
        const int t = bit ? 5 + 20 * i : 25;
        page.Add(name, bit, t, bit ? t + 15 : 25 + 60 + 10 * i, colours[i % 5]);
        ++i;
    }
    for (int k = 0; k < 4; ++k) page.Add("M 1.0", true, 0, 0, colours[k % 5]);
    // Three short rows side by side: their labels do not fit beside them.
    const int t = page.list.Logic().Layout().NextFreeTop();
    for (const char* name : {"DB1.DBW 0", "DB1.DBW 2", "DB1.DBW 4"}) page.Add(name, false, t, t + 35, colours[k_short++ % 5]);
    page.list.Refresh();
    page.list.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.list));
    page.Press({10, 30});
    page.Release({10, 30});
    EXPECT_TRUE(page.list.hasFocus());
    int moved = 0;
    for (auto* m = page.list.GetFirstMember(); m; m = page.list.GetNextMember(m)) moved += m->label_column > 0;
    EXPECT_GT(moved, 0) << "some label stands in a later column";
    korvex::ui::test::save_screen(&page.list, "online_member_list_crowded");
}

}  // namespace
