// One drag step of the online-set member list (move the selection, snap,
// lanes, labels) over 300 and 1000 members, beside a plain sort of the same
// chain in the same run: microseconds per step and whether 60 steps a
// second fit. A small timing program; prints its figures.
// Usage: member_layout_bench [steps]   (default 200)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>

#include "config_dialogs/online_sets/member_list_logic.h"
#include "korvex/address_record.h"

using namespace korvex::config_dialogs;

namespace {

using Clock = std::chrono::steady_clock;

double micros_since(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

struct Chain {
    explicit Chain(int members) : logic(15, 100) {
        logic.Layout().SetColumns(60, 400);
        logic.Layout().SetTextWidth([](const std::string& t) { return int(t.size()) * 7; });
        logic.Scroll().client_height = 600;
        for (int i = 0; i < members; ++i) {
            AddressRecord& r = records.emplace_back();
            std::memset(&r, 0, sizeof r);
            std::snprintf(r.address, sizeof r.address, "MW %d", 2 * i);
            r.type = i % 3 == 0 ? kAddrTypeWord : kAddrTypeBit;
            // Register rows overlap their neighbours, so lanes and labels work.
            logic.Layout().Add(&r, 0, r.type == kAddrTypeWord ? 75 : 0);
        }
        logic.Refresh();
        // A block of ten members in the middle is dragged.
        for (int i = members / 2; i < members / 2 + 10; ++i) logic.Layout().At(i)->Select(true);
    }
    std::deque<AddressRecord> records;
    MemberListLogic logic;
};

// What the steps leave: every member still in the chain, in the order of
// its rows, the dragged block still selected; after drag steps (which keep
// heights, unlike the bare moves before a plain sort) no row upside down.
bool layout_right(const MemberLayout& layout, int members, bool heights) {
    int selected = 0;
    for (int i = 0; i < layout.Count(); ++i) {
        const OnlineListMember* m = layout.At(i);
        selected += m->Selected();
        if ((heights && m->bottom < m->top) || (i > 0 && layout.At(i - 1)->top > m->top)) {
            std::printf("%d members: WRONG, member %d holds rows %d..%d after %d..%d\n", members, i, m->top,
                        m->bottom, layout.At(i > 0 ? i - 1 : 0)->top, layout.At(i > 0 ? i - 1 : 0)->bottom);
            return false;
        }
    }
    if (layout.Count() != members || selected != 10) {
        std::printf("%d members: WRONG, %d members, %d selected\n", members, layout.Count(), selected);
        return false;
    }
    return true;
}

bool run(int members, int steps) {
    Chain chain(members);
    const auto start = Clock::now();
    for (int i = 0; i < steps; ++i) {
        chain.logic.MoveSelection(0, i % 2 ? -23 : 23);
        chain.logic.Layout().SnapToGrid(true);
        chain.logic.Layout().AssignLanes();
        chain.logic.Layout().LayoutLabels();
    }
    const double step = micros_since(start) / steps;
    bool right = layout_right(chain.logic.Layout(), members, true);

    const auto sort_start = Clock::now();
    for (int i = 0; i < steps; ++i) {
        chain.logic.Layout().At(i % members)->top += i % 2 ? -23 : 23;
        chain.logic.Layout().SortMembers();
    }
    const double sort = micros_since(sort_start) / steps;
    right = layout_right(chain.logic.Layout(), members, false) && right;
    std::printf("%5d members: drag step %9.1f us, plain sort %7.1f us, 60 steps/s use %5.1f %% of a second: %s\n",
                members, step, sort, step * 60 / 1e4, step * 60 < 1e6 ? "fits" : "does not fit");
    return right;
}

}  // namespace

int main(int argc, char** argv) {
    const int steps = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const bool right = run(300, steps);
    return right && run(1000, steps) ? 0 : 2;
}
