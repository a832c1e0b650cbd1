// The member list's geometry and its mouse logic without a widget: grid,
// snaps, lanes, bit-row pushes, label columns, selection, drags, stretches,
// scrolling, auto-scroll steps and bad stored rows.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "config_dialogs/online_sets/member_list_logic.h"
#include "korvex/address_record.h"

namespace {

using namespace korvex::config_dialogs;

// Address records for members: each with its address text as label.
struct Signals {
    std::deque<AddressRecord> records;
    AddressRecord* Add(const char* address, bool bit) {
        AddressRecord& r = records.emplace_back();
        std::memset(&r, 0, sizeof r);
        std::strncpy(r.address, address, sizeof r.address - 1);
        std::strncpy(r.symbol, address, sizeof r.symbol - 1);
        r.type = bit ? kAddrTypeBit : kAddrTypeWord;
        r.colours[0] = 0x0000FF;
        return &r;
    }
};

// Every character 6 px wide.
int fixed_width(const std::string& text) { return int(text.size()) * 6; }

struct ListFixture {
    explicit ListFixture(int bin = 15, int reg = 100) : logic(bin, reg) {
        logic.Layout().SetColumns(60, 260);
        logic.Layout().SetTextWidth(fixed_width);
        logic.Scroll().client_height = 400;
        logic.SetNotify([this] { ++notifications; });
    }
    OnlineListMember* Add(const char* name, bool bit, int t, int b) {
        return logic.Layout().Add(signals.Add(name, bit), t, b);
    }
    MemberLayout& Layout() { return logic.Layout(); }
    std::vector<OnlineListMember*> Members() {
        std::vector<OnlineListMember*> all;
        for (auto* m = Layout().First(); m; m = Layout().Next(m)) all.push_back(m);
        return all;
    }
    std::string Selected() {
        std::string names;
        for (auto* m = Layout().First(); m; m = Layout().Next(m))
            if (m->Selected()) names += m->label;
        return names;
    }
    Signals signals;
    MemberListLogic logic;
    int notifications = 0;
};

TEST(MemberLayout, GridAndSnapsFromTheBitRowHeight) {
    struct Case {
        int bin, gap, pitch, top, snapped;
    } cases[] = {
        {15, 5, 20, 47, 45}, {15, 5, 20, 55, 65}, {15, 5, 20, 20, 25}, {17, 2, 19, 47, 41},
        {13, 3, 16, 47, 55}, {14, 4, 18, 47, 42}, {16, 5, 21, 47, 46}, {20, 5, 25, 47, 50},
    };
    for (const Case& c : cases) {
        ListFixture f(c.bin);
        EXPECT_EQ(c.gap, f.Layout().Grid().gap) << c.bin;
        EXPECT_EQ(c.pitch, f.Layout().Grid().pitch) << c.bin;
        OnlineListMember* m = f.Add("MW 2", false, c.top - kMemberHeaderBand, c.top - kMemberHeaderBand + 50);
        f.Layout().SnapToGrid(true);
        EXPECT_EQ(c.snapped, m->top) << c.bin << " top " << c.top;
        EXPECT_EQ(50, m->bottom - m->top) << "height kept";
        f.Layout().SnapToGrid(false);
        EXPECT_EQ(0, (m->bottom - kMemberHeaderBand) % c.pitch) << "bottom on the grid";
        EXPECT_EQ(c.gap, (m->top - kMemberHeaderBand) % c.pitch) << "top one gap below a grid line";
    }
}

TEST(MemberLayout, ShortRowNeverSnapsUpsideDown) {
    ListFixture f;
    OnlineListMember* m = f.Add("MW 2", false, 34, 49);  // content 54..69
    f.Layout().SnapToGrid(false);
    EXPECT_EQ(65, m->top);
    EXPECT_EQ(80, m->bottom);
}

TEST(MemberLayout, OverlappingRowsStandInLanesAndFallBackAfterAMove) {
    ListFixture f;
    OnlineListMember* a = f.Add("A", false, 5, 80);
    OnlineListMember* b = f.Add("B", false, 25, 100);
    EXPECT_EQ(10, a->bracket_x);
    EXPECT_EQ(20, b->bracket_x);

    // A is dragged far below B and let go: B falls back to lane 0.
    f.logic.Press(a->bracket_x, 60, false, false);
    ASSERT_EQ(MemberDrag::kMove, f.logic.Mode());
    f.logic.Move(a->bracket_x, 260, true);
    f.logic.Release(a->bracket_x, 260, false, false);
    EXPECT_GT(a->top, b->bottom);
    EXPECT_EQ(10, b->bracket_x);
    EXPECT_EQ(10, a->bracket_x);
}

TEST(MemberLayout, OverlappingBitRowsArePushedOneGapApart) {
    struct Case {
        const char* what;
        int stored_top;
        bool upper_moves;
    } cases[] = {{"room above", 45, true}, {"first row", 5, false}};
    for (const Case& c : cases) {
        ListFixture f;
        OnlineListMember* upper = f.Add("E 0.0", true, c.stored_top, c.stored_top + 15);
        OnlineListMember* lower = f.Add("E 0.1", true, c.stored_top, c.stored_top + 15);
        f.Add("MW 4", false, c.stored_top, c.stored_top + 60);  // a register row passed over
        const int top = upper->top;
        f.Layout().SnapToGrid(true);
        EXPECT_EQ(f.Layout().Grid().gap, lower->top - upper->bottom) << c.what;
        EXPECT_EQ(c.upper_moves ? top - 20 : top, upper->top) << c.what;
        EXPECT_EQ(c.upper_moves ? top : top + 20, lower->top) << c.what;
        EXPECT_EQ(15, upper->bottom - upper->top) << c.what;
        EXPECT_EQ(15, lower->bottom - lower->top) << c.what;
    }
}

TEST(MemberLayout, CrowdedLabelMovesToTheNextLabelColumn) {
    ListFixture f;
    for (const char* name : {"A", "B", "C"}) f.Add(name, false, 5, 40);  // content 25..60
    f.Layout().LayoutLabels();
    std::vector<OnlineListMember*> column0, column1;
    for (OnlineListMember* m : f.Members()) (m->label_column == 0 ? column0 : column1).push_back(m);
    ASSERT_EQ(2u, column0.size());
    ASSERT_EQ(1u, column1.size());
    const OnlineListMember& moved = *column1[0];
    EXPECT_EQ(moved.bracket_x + 60 + 63 - 11, moved.label_box.left);
    EXPECT_EQ((moved.top + moved.bottom - 15) / 2, moved.label_box.top) << "centred on its rows again";
    for (const OnlineListMember* m : column0) {
        EXPECT_GE(m->label_box.top, m->top) << m->label;
        EXPECT_LE(m->label_box.bottom, m->bottom) << m->label;
        EXPECT_EQ(m->bracket_x + 60 - 11, m->label_box.left);
        EXPECT_EQ(m->label_box.left + 8, m->label_box.right) << "text width + 2";
    }
    EXPECT_LE(std::min(column0[0]->label_box.bottom, column0[1]->label_box.bottom),
              std::max(column0[0]->label_box.top, column0[1]->label_box.top))
        << "the two labels left in column 0 do not overlap";
}

TEST(MemberLayout, SortAndNextFreeTop) {
    ListFixture f;
    EXPECT_EQ(10, f.Layout().NextFreeTop()) << "twice the gap when empty";
    OnlineListMember* b = f.Add("B", false, 45, 100);
    OnlineListMember* a = f.Add("A", false, 45, 100);
    OnlineListMember* c = f.Add("C", false, 5, 20);
    EXPECT_EQ(c, f.Layout().First());
    // Same top: lane first (A got lane 1), then selection, then text.
    EXPECT_EQ(b, f.Layout().Next(c));
    EXPECT_EQ(a, f.Layout().Last());
    a->bracket_x = 10;
    a->Select(true);
    f.Layout().SortMembers();
    EXPECT_EQ(a, f.Layout().Next(c)) << "selected before unselected";
    EXPECT_EQ(120 - 20 + 5, f.Layout().NextFreeTop());
    OnlineListMember* d = f.Add("D", false, 0, 30);
    EXPECT_EQ(120 + 5, d->top) << "one gap below the lowest row";
    EXPECT_EQ(30, d->bottom - d->top) << "the bottom given as a height";
    EXPECT_EQ(d, f.Layout().Last());
}

TEST(MemberLayout, StoredRowsFromOlderFilesAreClamped) {
    struct Case {
        int t, b, top, bottom;
    } cases[] = {
        {-40, 30, 21, 50},     // negative top: the first row
        {60, 20, 80, 175},     // upside down: the default register height (100 - gap)
        {-5, -9, 21, 116},     // both negative
        {60, 60, 80, 175},     // empty row
        {50000, 0, 32692, 32787},  // kept within 16-bit rows
    };
    for (const Case& c : cases) {
        ListFixture f;
        OnlineListMember* m = f.Add("MW 8", false, c.t, c.b);
        EXPECT_EQ(c.top, m->top) << c.t << ".." << c.b;
        EXPECT_EQ(c.bottom, m->bottom) << c.t << ".." << c.b;
        EXPECT_GT(m->bottom, m->top);
    }
}

TEST(MemberListLogic, EveryOperationOnAnEmptyListDoesNothing) {
    ListFixture f;
    f.logic.Press(10, 30, false, false);
    f.logic.Move(40, 80, true);
    f.logic.Release(40, 80, false, false);
    f.logic.Arrow(false);
    EXPECT_EQ(0, f.logic.MoveSelection(5, 5));
    f.logic.SetMemberState(nullptr, kMemberSelected);
    f.logic.RemoveAll(true);
    f.logic.Refresh();
    f.Layout().AssignLanes();
    f.logic.ScrollCommand(ListScrollCommand::kPageDown);
    EXPECT_EQ(0, f.notifications);
    EXPECT_EQ(0, f.Layout().Count());
    EXPECT_EQ(0, f.logic.Scroll().offset);
    EXPECT_FALSE(f.logic.Scroll().bar_shown);
}

TEST(MemberListLogic, ClickCtrlAndShiftFromTheAnchorsRun) {
    ListFixture f;
    for (const char* name : {"0", "1", "2", "3", "4"}) f.Add(name, true, 0, 0);
    auto at = [&](int i) { return f.Members()[size_t(i)]->top + 5; };
    struct Step {
        int member;
        bool shift, ctrl;
        const char* selected;
    } steps[] = {
        {1, false, false, "1"}, {3, true, false, "123"}, {0, true, false, "0123"},
        {2, false, true, "013"}, {4, true, false, "234"}, {3, false, false, "3"},
    };
    for (const Step& s : steps) {
        f.logic.Press(10, at(s.member), s.shift, s.ctrl);
        f.logic.Release(10, at(s.member), s.shift, s.ctrl);
        EXPECT_EQ(s.selected, f.Selected()) << "member " << s.member << (s.shift ? " shift" : "")
                                            << (s.ctrl ? " ctrl" : "");
    }
    f.logic.Arrow(false);
    EXPECT_EQ("4", f.Selected());
    f.logic.Arrow(false);
    EXPECT_EQ("4", f.Selected()) << "no member below the last";
    f.logic.Arrow(true);
    f.logic.Arrow(true);
    EXPECT_EQ("2", f.Selected());
}

TEST(MemberListLogic, BandSelectsWholeBracketsOrLabelsAndAnEmptyOneActsAsAClick) {
    ListFixture f;
    OnlineListMember* a = f.Add("AAAA", false, 5, 60);
    OnlineListMember* b = f.Add("BBBB", false, 105, 160);
    f.Layout().LayoutLabels();
    const LabelBox& label = b->label_box;
    struct Case {
        const char* what;
        int x0, y0, x1, y1;
        const char* selected;
    } cases[] = {
        {"around B's label", label.left - 2, label.top - 2, label.right + 2, label.bottom + 2, "BBBB"},
        {"around A's bracket", 4, a->top - 2, 16, a->bottom + 2, "AAAA"},
        {"half of A's bracket", 4, a->top - 2, 16, a->top + 10, ""},
        {"nothing inside, released on B's bracket", 2, b->top + 2, 8, b->top + 5, "BBBB"},
    };
    for (const Case& c : cases) {
        f.Layout().SelectAll(false);
        f.logic.Press(c.x0, c.y0, false, false);
        ASSERT_EQ(MemberDrag::kNone, f.logic.Mode()) << c.what;
        f.logic.Move(c.x1, c.y1, true);
        f.logic.Release(c.x1, c.y1, false, false);
        EXPECT_EQ(c.selected, f.Selected()) << c.what;
    }
}

TEST(MemberListLogic, HandlesStretchRegisterRowsAndOnlyMoveBitRows) {
    ListFixture f;
    OnlineListMember* reg = f.Add("MW 2", false, 5, 60);   // content 25..80
    OnlineListMember* bit = f.Add("E 1.0", true, 105, 120);  // content 125..140
    struct Case {
        OnlineListMember* m;
        int y, dy;
        MemberDrag mode;
        int top, bottom;
    } cases[] = {
        {reg, 78, 27, MemberDrag::kStretchBottom, 25, 100},  // 107 snaps to the grid line at 100
        {reg, 27, 500, MemberDrag::kStretchTop, 85, 100},     // at least 15 high until released
        {bit, 138, 40, MemberDrag::kMove, 165, 180},
    };
    for (const Case& c : cases) {
        f.Layout().SelectAll(false);
        f.logic.Press(c.m->bracket_x, c.y, false, false);
        EXPECT_EQ(c.mode, f.logic.Mode());
        f.logic.Move(c.m->bracket_x, c.y + c.dy, true);
        if (c.mode == MemberDrag::kStretchTop) {
            EXPECT_EQ(kMinMemberHeight, c.m->bottom - c.m->top);
        }
        f.logic.Release(c.m->bracket_x, c.y + c.dy, false, false);
        EXPECT_EQ(c.top, c.m->top);
        EXPECT_EQ(c.bottom, c.m->bottom);
    }
}

TEST(MemberListLogic, DragAboveTheFirstRowStopsAtContentTop21) {
    ListFixture f;
    OnlineListMember* m = f.Add("MW 2", false, 45, 100);  // content 65..120
    f.logic.Press(10, 90, false, false);
    ASSERT_EQ(MemberDrag::kMove, f.logic.Mode());
    f.logic.Move(10, -300, true);
    EXPECT_EQ(21, m->top);
    EXPECT_EQ(55, m->bottom - m->top);
    EXPECT_EQ(0, f.logic.Scroll().offset);
    f.logic.Release(10, -300, false, false);
    EXPECT_EQ(25, m->top);
    EXPECT_EQ(55, m->bottom - m->top);
}

TEST(MemberListLogic, ScrollCommandsKeepToThePitchAndTheContent) {
    ListFixture f;
    for (int i = 0; i < 40; ++i) f.Add("E", true, 0, 0);  // snapped to 25 + 20 i .. 40 + 20 i
    f.logic.Scroll().client_height = 200;
    f.logic.Snap(true);
    ASSERT_EQ(820, f.Layout().LargestBottom());
    EXPECT_TRUE(f.logic.Scroll().bar_shown);
    EXPECT_EQ((820 - 200) / 20 + 1, f.logic.Scroll().range_max);
    struct Case {
        ListScrollCommand command;
        int thumb, from, offset;
    } cases[] = {
        {ListScrollCommand::kLineDown, 0, 0, 20},   {ListScrollCommand::kLineUp, 0, 0, 0},
        {ListScrollCommand::kPageDown, 0, 0, 180},  {ListScrollCommand::kPageUp, 0, 180, 20},
        {ListScrollCommand::kThumb, 7, 0, 140},     {ListScrollCommand::kBottom, 0, 0, 620},
        {ListScrollCommand::kThumb, 99, 0, 640},    {ListScrollCommand::kTop, 0, 300, 0},
        {ListScrollCommand::kEnd, 0, 300, 300},
    };
    for (const Case& c : cases) {
        f.logic.Scroll().offset = c.from;
        f.logic.ScrollCommand(c.command, c.thumb);
        EXPECT_EQ(c.offset, f.logic.Scroll().offset) << int(c.command) << " from " << c.from;
        EXPECT_EQ(c.offset / 20, f.logic.Scroll().position);
    }
}

TEST(MemberListLogic, AutoScrollStepsWhileHeldPastTheEdgeAndEndsOnRelease) {
    ListFixture f;
    for (int i = 0; i < 40; ++i) f.Add("E", true, 0, 0);
    f.logic.Scroll().client_height = 200;
    f.logic.Snap(true);
    OnlineListMember* m = f.Members()[5];  // content 125..140
    f.logic.Press(10, 130, false, false);
    f.logic.Move(10, 215, true);  // its bottom runs past 200
    ASSERT_EQ(1, f.logic.TakeAutoScrollRequest());
    f.logic.StartAutoScroll(1);
    ASSERT_TRUE(f.logic.AutoScrolling());
    f.logic.Move(10, 245, true);  // held 30 px beyond where scrolling began
    const int top = m->top, offset = f.logic.Scroll().offset, before = f.notifications;
    EXPECT_TRUE(f.logic.AutoScrollStep());
    EXPECT_EQ(top + 30, m->top);
    EXPECT_EQ(m->bottom - 200, f.logic.Scroll().offset);
    EXPECT_GT(f.logic.Scroll().offset, offset);
    EXPECT_GT(f.notifications, before);
    EXPECT_TRUE(f.logic.AutoScrollStep());
    EXPECT_EQ(top + 60, m->top);
    f.logic.Move(10, 210, true);  // back above the start
    EXPECT_FALSE(f.logic.AutoScrollStep());
    EXPECT_FALSE(f.logic.AutoScrolling());

    f.logic.StartAutoScroll(1);
    EXPECT_TRUE(f.logic.AutoScrollStep());
    f.logic.Release(10, 300, false, false);
    EXPECT_FALSE(f.logic.AutoScrolling());
    EXPECT_FALSE(f.logic.AutoScrollStep());
    f.logic.StartAutoScroll(1);
    EXPECT_FALSE(f.logic.AutoScrolling()) << "only while members are moved";
}

}  // namespace
