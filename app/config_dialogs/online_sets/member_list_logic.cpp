#include "config_dialogs/online_sets/member_list_logic.h"

#include <algorithm>

namespace korvex::config_dialogs {

namespace {

constexpr int kHandleReach = 5;   // either side of the bracket
constexpr int kHandleHeight = 7;  // from the row's end
constexpr int kFirstContentTop = kMemberHeaderBand + 1;
constexpr int kLowestContentRow = kMaxStoredRow + kMemberHeaderBand;

bool point_in(const BandRect& r, int x, int y) { return r.left <= x && x < r.right && r.top <= y && y < r.bottom; }

BandRect normalised(BandRect r) {
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.top > r.bottom) std::swap(r.top, r.bottom);
    return r;
}

}  // namespace

MemberListLogic::MemberListLogic(int bin_default, int reg_default) : layout_(bin_default, reg_default) {}

void MemberListLogic::Changed() {
    if (notify_) notify_();
}

void MemberListLogic::Repaint() {
    if (repaint_) repaint_();
}

bool MemberListLogic::InBracketColumn(const OnlineListMember& m, int x) const {
    return x < layout_.Column0Width() && m.bracket_x - kHandleReach < x && x < m.bracket_x + kHandleReach;
}

OnlineListMember* MemberListLogic::HitTopHandle(int x, int y) const {
    const int cy = y + scroll_.offset;
    for (OnlineListMember* m = layout_.First(); m; m = layout_.Next(m))
        if (InBracketColumn(*m, x) && m->top <= cy && cy <= m->top + kHandleHeight) return m;
    return nullptr;
}

OnlineListMember* MemberListLogic::HitBottomHandle(int x, int y) const {
    const int cy = y + scroll_.offset;
    for (OnlineListMember* m = layout_.First(); m; m = layout_.Next(m))
        if (InBracketColumn(*m, x) && m->bottom - kHandleHeight <= cy && cy <= m->bottom) return m;
    return nullptr;
}

OnlineListMember* MemberListLogic::HitMember(int x, int y) const {
    const int cy = y + scroll_.offset;
    for (OnlineListMember* m = layout_.First(); m; m = layout_.Next(m)) {
        if (x < layout_.Column0Width()) {
            if (InBracketColumn(*m, x) && m->top <= cy && cy <= m->bottom) return m;
        } else if (x < layout_.Column1Right()) {
            const LabelBox& b = m->label_box;
            if (point_in({b.left, b.top, b.right, b.bottom}, x, cy)) return m;
        }
    }
    return nullptr;
}

bool MemberListLogic::OverSizingHandle(int x, int y) const {
    const OnlineListMember* m = HitTopHandle(x, y);
    if (!m) m = HitBottomHandle(x, y);
    return m && !m->Bit();
}

void MemberListLogic::RangeSelect(OnlineListMember* m) {
    if (!anchor_) anchor_ = layout_.FirstSelected();
    if (!anchor_) anchor_ = m;
    const bool forward = m->index >= anchor_->index;
    // The anchor stands for the whole run of selected members around it.
    if (anchor_->Selected()) {
        if (forward) {
            while (OnlineListMember* p = layout_.Previous(anchor_)) {
                if (!p->Selected()) break;
                anchor_ = p;
            }
        } else {
            while (OnlineListMember* n = layout_.Next(anchor_)) {
                if (!n->Selected()) break;
                anchor_ = n;
            }
        }
    }
    const int from = std::min(anchor_->index, m->index), to = std::max(anchor_->index, m->index);
    for (OnlineListMember* o = layout_.First(); o; o = layout_.Next(o)) o->Select(from <= o->index && o->index <= to);
}

void MemberListLogic::Press(int x, int y, bool shift, bool ctrl) {
    last_x_ = x;
    last_y_ = y;
    moved_ = false;
    OnlineListMember* m = HitMember(x, y);
    if (!m) {
        band_ = {x, y, x, y};
        if (layout_.Count() == 0) return;
        layout_.SelectAll(false);
        anchor_ = nullptr;
        Repaint();
        Changed();
        return;
    }
    if (shift && !ctrl) {
        RangeSelect(m);
    } else if (ctrl && !shift) {
        m->Select(!m->Selected());
    } else {
        if (!m->Selected()) layout_.SelectAll(false);
        m->Select(true);
    }
    if (x >= layout_.Column0Width() || m->Bit())
        mode_ = MemberDrag::kMove;
    else if (HitBottomHandle(x, y) == m)
        mode_ = MemberDrag::kStretchBottom;
    else if (HitTopHandle(x, y) == m)
        mode_ = MemberDrag::kStretchTop;
    else
        mode_ = MemberDrag::kMove;
    anchor_ = m;
    Repaint();
    Changed();
}

void MemberListLogic::Stretch(int dy, bool bottoms) {
    for (OnlineListMember* m = layout_.FirstSelected(); m; m = layout_.NextSelected(m)) {
        // A bit row keeps its one height.
        if (m->Bit()) continue;
        if (bottoms)
            m->bottom = std::min(std::max(m->bottom + dy, m->top + kMinMemberHeight), kLowestContentRow);
        else
            m->top = std::max(std::min(m->top + dy, m->bottom - kMinMemberHeight), kFirstContentTop);
        layout_.LayoutLabels();
        Repaint();
        Changed();
    }
    Changed();
}

void MemberListLogic::Move(int x, int y, bool left_only) {
    if (left_only) {
        switch (mode_) {
        case MemberDrag::kMove:
            MoveSelection(x - last_x_, y - last_y_);
            break;
        case MemberDrag::kStretchBottom:
            Stretch(y - last_y_, true);
            break;
        case MemberDrag::kStretchTop:
            Stretch(y - last_y_, false);
            break;
        case MemberDrag::kNone:
            band_.right = x;
            band_.bottom = y;
            Repaint();
            break;
        }
    }
    last_x_ = x;
    last_y_ = y;
}

int MemberListLogic::DragMember(OnlineListMember& m, int dx, int dy) {
    const int h = m.bottom - m.top;
    if (dy < 0 && m.top < -dy) {
        m.top = 0;
        m.bottom = h;
    } else {
        m.top += dy;
        m.bottom += dy;
    }
    m.bracket_x = std::max(m.bracket_x + dx, 1);
    for (OnlineListMember* o = layout_.First(); o; o = layout_.Next(o)) {
        if (o != &m && o->top == m.top && o->bracket_x == m.bracket_x) {
            m.bracket_x += dx > 0 ? 1 : -1;
            break;
        }
    }
    const int lowest = layout_.LargestBottom();
    if (m.top <= kMemberHeaderBand) {
        m.top = kFirstContentTop;
        m.bottom = m.top + h;
    }
    // Rows are stored as 16-bit values.
    if (m.bottom > kLowestContentRow) {
        m.bottom = kLowestContentRow;
        m.top = m.bottom - h;
    }
    m.bracket_x = std::max(std::min(m.bracket_x, layout_.Column0Width() - kHandleReach), 1);

    const int pitch = std::max(layout_.Grid().pitch, 1);
    ListScroll& s = scroll_;
    if (dy > 0 && m.bottom > s.offset + s.client_height) {
        s.offset = m.bottom - s.client_height;
        s.bar_shown = true;
        s.range_max = std::max((lowest - s.client_height) / pitch + 1, 0);
        s.position = s.offset / pitch;
        return 1;
    }
    if (dy < 0 && m.top - s.offset - kMemberHeaderBand < 0) {
        s.offset = m.top - kMemberHeaderBand;
        s.position = s.offset / pitch;
        return -1;
    }
    return 0;
}

int MemberListLogic::MoveSelection(int dx, int dy) {
    if ((dx == 0 && dy == 0) || layout_.Count() == 0) return 0;
    int result = 0;
    for (OnlineListMember* m = layout_.FirstSelected(); m; m = layout_.NextSelected(m)) {
        result = DragMember(*m, dx, dy);
        layout_.PlaceLabel(*m);
    }
    if (result != 0 && !AutoScrolling()) auto_request_ = result;
    moved_ = true;
    layout_.SortMembers();
    Repaint();
    Changed();
    return result;
}

void MemberListLogic::Release(int x, int y, bool shift, bool ctrl) {
    const BandRect band = normalised(band_);
    bool band_selected = false;
    if (!band.Empty()) {
        const int s = scroll_.offset;
        for (OnlineListMember* m = layout_.First(); m; m = layout_.Next(m)) {
            const LabelBox& b = m->label_box;
            const bool inside =
                (point_in(band, m->bracket_x, m->top - s) && point_in(band, m->bracket_x, m->bottom - s)) ||
                (point_in(band, b.left, b.top - s) && point_in(band, b.right, b.bottom - s));
            m->Select(inside);
            band_selected = band_selected || inside;
        }
    }
    if (moved_) {
        layout_.SortMembers();
    } else if (!band_selected && !shift && !ctrl) {
        layout_.SelectAll(false);
        if (OnlineListMember* m = HitMember(x, y)) m->Select(true);
    }
    moved_ = false;
    band_ = {};
    auto_direction_ = 0;
    const bool was_moving = mode_ == MemberDrag::kMove;
    mode_ = MemberDrag::kNone;
    if (layout_.Count() == 0) return;
    Snap(was_moving);
    layout_.AssignLanes();
    layout_.LayoutLabels();
    Repaint();
    Changed();
}

void MemberListLogic::Arrow(bool up) {
    if (layout_.Count() == 0) return;
    if (anchor_) {
        if (OnlineListMember* n = up ? layout_.Previous(anchor_) : layout_.Next(anchor_)) {
            layout_.SelectAll(false);
            n->Select(true);
            anchor_ = n;
        }
    }
    Changed();
    Repaint();
}

void MemberListLogic::FocusLost() {
    mode_ = MemberDrag::kNone;
    auto_direction_ = 0;
    Repaint();
}

void MemberListLogic::ResizeMember(OnlineListMember* m, int kind, int delta) {
    if (!m) return;
    if (kind == 1)
        m->top = std::max(std::min(m->top + delta, m->bottom - kMinMemberHeight), kFirstContentTop);
    else if (kind == 2)
        m->bottom = std::min(std::max(m->bottom + delta, m->top + kMinMemberHeight), kLowestContentRow);
    layout_.LayoutLabels();
    Repaint();
    Changed();
}

void MemberListLogic::RemoveMember(OnlineListMember* m) {
    if (!m) return;
    OnlineListMember* next = layout_.Next(m);
    anchor_ = next ? next : layout_.Previous(m);
    layout_.Remove(m);
    Repaint();
    Changed();
}

void MemberListLogic::RemoveAll(bool notify) {
    const bool had_members = layout_.Count() > 0;
    layout_.Clear();
    anchor_ = nullptr;
    if (notify && had_members) {
        Repaint();
        Changed();
    }
}

void MemberListLogic::SetMemberState(OnlineListMember* m, uint16_t state) {
    if (layout_.Count() == 0) return;
    if (m) m->state = state;
    Repaint();
    Changed();
}

void MemberListLogic::Snap(bool keep_heights) {
    ScrollToContent(layout_.SnapToGrid(keep_heights));
    Repaint();
}

void MemberListLogic::Refresh() {
    layout_.LayoutLabels();
    Snap(true);
}

void MemberListLogic::ScrollCommand(ListScrollCommand command, int thumb) {
    const int pitch = std::max(layout_.Grid().pitch, 1), gap = layout_.Grid().gap;
    const int lowest = layout_.LargestBottom(), h = scroll_.client_height;
    int s = scroll_.offset;
    switch (command) {
    case ListScrollCommand::kLineUp: s -= pitch; break;
    case ListScrollCommand::kLineDown: s += pitch; break;
    case ListScrollCommand::kPageUp: {
        const int c = s - (h - kMemberHeaderBand);
        s = c + pitch - c % pitch;
        break;
    }
    case ListScrollCommand::kPageDown: {
        const int c = s + h - kMemberHeaderBand;
        s = c - c % pitch;
        break;
    }
    case ListScrollCommand::kTop: s = 0; break;
    case ListScrollCommand::kBottom: s = lowest - h; break;
    case ListScrollCommand::kThumb: s = thumb * pitch; break;
    case ListScrollCommand::kEnd: break;
    }
    const int v = gap + lowest - h;
    if (v < s) s = v + pitch - v % pitch;
    scroll_.offset = std::max(s, 0);
    scroll_.position = scroll_.offset / pitch;
    layout_.LayoutLabels();
    Repaint();
}

void MemberListLogic::ScrollToContent(int lowest_bottom) {
    const int pitch = std::max(layout_.Grid().pitch, 1);
    ListScroll& s = scroll_;
    if (lowest_bottom > s.client_height) {
        s.bar_shown = true;
        s.range_max = (lowest_bottom - s.client_height) / pitch + 1;
        s.offset = std::min(s.offset, layout_.Grid().gap + lowest_bottom - s.client_height);
        s.position = s.offset / pitch;
    } else {
        s.bar_shown = false;
        s.range_max = 0;
        s.offset = 0;
        s.position = 0;
    }
}

void MemberListLogic::ScrollForSize() {
    const OnlineListMember* last = layout_.Last();
    ScrollToContent(last ? last->bottom : 0);
}

int MemberListLogic::TakeAutoScrollRequest() {
    const int r = auto_request_;
    auto_request_ = 0;
    return r;
}

void MemberListLogic::StartAutoScroll(int direction) {
    if (auto_direction_ != 0 || direction == 0 || mode_ != MemberDrag::kMove) return;
    auto_direction_ = direction > 0 ? 1 : -1;
    auto_y0_ = last_y_;
}

bool MemberListLogic::AutoScrollStep() {
    if (auto_direction_ == 0) return false;
    const int y = last_y_;
    const bool beyond = auto_direction_ > 0 ? y >= auto_y0_ : y <= auto_y0_ && scroll_.offset > 0;
    if (mode_ != MemberDrag::kMove || !beyond) {
        auto_direction_ = 0;
        return false;
    }
    MoveSelection(0, y - auto_y0_);
    layout_.LayoutLabels();
    Repaint();
    Changed();
    return true;
}

}  // namespace korvex::config_dialogs
