#pragma once
// What the online-set member list does with the mouse, the keys and its
// scroll bar, apart from the widget: hit tests, selection, drags and
// stretches, the rubber band, vertical scrolling and auto-scroll steps.
// x is a content x (client x plus the horizontal offset), y a client y.
#include <functional>

#include "config_dialogs/online_sets/member_layout.h"

namespace korvex::config_dialogs {

enum class MemberDrag { kNone, kMove, kStretchBottom, kStretchTop };

enum class ListScrollCommand { kLineUp, kLineDown, kPageUp, kPageDown, kTop, kBottom, kThumb, kEnd };

struct ListScroll {
    int offset = 0;         // s, in pixels
    int client_height = 0;  // H, the header band included
    bool bar_shown = false;
    int range_max = 0;      // the bar's range is 0..range_max
    int position = 0;
};

struct BandRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};

class MemberListLogic {
public:
    MemberListLogic(int bin_default, int reg_default);

    MemberLayout& Layout() { return layout_; }
    const MemberLayout& Layout() const { return layout_; }
    ListScroll& Scroll() { return scroll_; }
    const ListScroll& Scroll() const { return scroll_; }
    // After every change of selection, position, size or membership.
    void SetNotify(std::function<void()> notify) { notify_ = std::move(notify); }
    void SetRepaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }

    OnlineListMember* HitTopHandle(int x, int y) const;
    OnlineListMember* HitBottomHandle(int x, int y) const;
    OnlineListMember* HitMember(int x, int y) const;
    // Over a handle that stretches (not a bit member's).
    bool OverSizingHandle(int x, int y) const;

    void Press(int x, int y, bool shift, bool ctrl);
    // A move with the left button alone held (`left_only`) drags, stretches
    // or spans the band; the last point is kept in every case.
    void Move(int x, int y, bool left_only);
    void Release(int x, int y, bool shift, bool ctrl);
    void Arrow(bool up);
    void FocusLost();

    // Moves every selected member; 1 or -1 when the last one ran past the
    // bottom or the top of the view (the scroll offset follows), else 0.
    int MoveSelection(int dx, int dy);
    // kind 1 the top, 2 the bottom; a row stays at least 15 px high.
    void ResizeMember(OnlineListMember* m, int kind, int delta);
    void RemoveMember(OnlineListMember* m);
    void RemoveAll(bool notify);
    void SetMemberState(OnlineListMember* m, uint16_t state);
    // Snap (and the scroll bar after it); `keep_heights` as SnapToGrid.
    void Snap(bool keep_heights);
    void Refresh();

    void ScrollCommand(ListScrollCommand command, int thumb = 0);
    // The bar after a snap (largest bottom) and after a size change (the
    // last member's bottom).
    void ScrollToContent(int lowest_bottom);
    void ScrollForSize();

    // Auto-scroll while dragged members run past an edge: started by a drag
    // step at the mouse y it begins from; each step moves the selection by
    // the mouse's distance from there. False once it has ended.
    void StartAutoScroll(int direction);
    bool AutoScrollStep();
    bool AutoScrolling() const { return auto_direction_ != 0; }
    int TakeAutoScrollRequest();

    MemberDrag Mode() const { return mode_; }
    void ClearMoveMode() { mode_ = MemberDrag::kNone; }
    bool HideSelection() const { return hide_selection_; }
    void SetHideSelection(bool on) { hide_selection_ = on; }
    OnlineListMember* Anchor() const { return anchor_; }
    const BandRect& Band() const { return band_; }
    int LastX() const { return last_x_; }
    int LastY() const { return last_y_; }

private:
    int DragMember(OnlineListMember& m, int dx, int dy);
    void RangeSelect(OnlineListMember* m);
    void Stretch(int dy, bool bottoms);
    bool InBracketColumn(const OnlineListMember& m, int x) const;
    void Changed();
    void Repaint();

    MemberLayout layout_;
    ListScroll scroll_;
    std::function<void()> notify_, repaint_;
    OnlineListMember* anchor_ = nullptr;
    MemberDrag mode_ = MemberDrag::kNone;
    bool hide_selection_ = false;
    int last_x_ = 0, last_y_ = 0;
    BandRect band_;
    bool moved_ = false;
    int auto_direction_ = 0;  // 1 down, -1 up, 0 none
    int auto_y0_ = 0;
    int auto_request_ = 0;
};

}  // namespace korvex::config_dialogs
