#include "config_dialogs/online_sets/member_layout.h"

#include <algorithm>
#include <cstring>

#include "core/config/program_settings.h"
#include "core/triggers/pseudo_signals.h"
#include "korvex/address_record.h"

namespace korvex::config_dialogs {

namespace {

bool rows_overlap(const OnlineListMember& a, const OnlineListMember& b) {
    return a.top < b.bottom && b.top < a.bottom;
}

// Remainder with the sign of the dividend, as the grid rules count it.
int rem(int v, int m) { return m > 0 ? v % m : 0; }

}  // namespace

bool OnlineListMember::Bit() const { return signal && (signal->type & kAddrTypeBit) != 0; }

const char* OnlineListMember::AddressText() const { return signal ? signal->address : ""; }

MemberLayout::MemberLayout(int bin_default, int reg_default)
    : grid_(core::row_grid(bin_default)), bin_(bin_default), reg_(reg_default) {}

void MemberLayout::SetColumns(int column0_width, int column1_right) {
    column0_ = column0_width;
    column1_right_ = column1_right;
}

void MemberLayout::Reindex() {
    for (size_t i = 0; i < chain_.size(); ++i) chain_[i]->index = int(i);
}

OnlineListMember* MemberLayout::Next(const OnlineListMember* m) const {
    const size_t i = size_t(m->index) + 1;
    return i < chain_.size() ? chain_[i].get() : nullptr;
}

OnlineListMember* MemberLayout::Previous(const OnlineListMember* m) const {
    return m->index > 0 ? chain_[size_t(m->index) - 1].get() : nullptr;
}

OnlineListMember* MemberLayout::FirstSelected() const {
    for (const auto& m : chain_)
        if (m->Selected()) return m.get();
    return nullptr;
}

OnlineListMember* MemberLayout::NextSelected(const OnlineListMember* m) const {
    for (OnlineListMember* n = Next(m); n; n = Next(n))
        if (n->Selected()) return n;
    return nullptr;
}

OnlineListMember* MemberLayout::Find(const AddressRecord* signal) const {
    for (const auto& m : chain_)
        if (m->signal == signal) return m.get();
    return nullptr;
}

OnlineListMember* MemberLayout::Add(AddressRecord* signal, int t, int b) {
    // Rows of older files may be negative or upside down: the member then
    // starts on the first row or takes the default height.
    t = std::clamp(t, -1, kMaxStoredRow);
    b = std::clamp(b, 0, kMaxStoredRow);
    if (t < 0) t = 1;
    if (t == 0) {
        t = NextFreeTop();
        if (b != 0) b = std::min(b + t, kMaxStoredRow);
    }
    if (b != 0 && b <= t) b = 0;

    auto m = std::make_unique<OnlineListMember>();
    m->signal = signal;
    if (signal) {
        m->label = core::formula_display_name(*signal, core::g_address_display);
        m->colour = uint32_t(signal->colours[std::clamp(set_index_, 0, kAddressRecordOnlineSets - 1)]);
    }
    m->top = t + kMemberHeaderBand;
    m->bottom = b != 0 ? b + kMemberHeaderBand : m->top + (m->Bit() ? bin_ : reg_ - grid_.gap);
    m->bottom = std::max(m->bottom, m->top + 1);
    if (m->bottom > kMaxStoredRow + kMemberHeaderBand) {
        const int h = m->bottom - m->top;
        m->bottom = kMaxStoredRow + kMemberHeaderBand;
        m->top = m->bottom - h;
    }
    m->bracket_x = kLaneStep * (FreeLane(m.get()) + 1);
    column0_ = std::max(column0_, m->bracket_x + 5);
    m->index = Count();
    PlaceLabel(*m);
    OnlineListMember* added = m.get();
    chain_.push_back(std::move(m));
    SortMembers();
    return added;
}

void MemberLayout::Remove(OnlineListMember* m) {
    if (!m) return;
    chain_.erase(chain_.begin() + m->index);
    Reindex();
}

void MemberLayout::Clear() { chain_.clear(); }

void MemberLayout::SelectAll(bool on) {
    for (auto& m : chain_) m->Select(on);
}

int MemberLayout::LargestBottom() const {
    int b = 0;
    for (const auto& m : chain_) b = std::max(b, m->bottom);
    return b;
}

int MemberLayout::NextFreeTop() const {
    if (chain_.empty()) return 2 * grid_.gap;
    return LargestBottom() - kMemberHeaderBand + grid_.gap;
}

int MemberLayout::SnapToGrid(bool keep_heights) {
    const int pitch = grid_.pitch, gap = grid_.gap;
    for (auto& mp : chain_) {
        OnlineListMember& m = *mp;
        const int h = m.bottom - m.top;
        const int d = rem(m.top - kMemberHeaderBand, pitch);
        m.top -= d;
        if (2 * d > pitch) m.top += pitch;
        if (m.top < kMemberHeaderBand) m.top = kMemberHeaderBand + pitch - rem(kMemberHeaderBand, pitch);
        m.top += gap;
        if (keep_heights) {
            m.bottom = m.top + h;
        } else {
            const int u = rem(m.bottom - kMemberHeaderBand, pitch);
            m.bottom -= u;
            if (2 * u > pitch) m.bottom += pitch;
            // A short row must not snap upside down: it keeps the first
            // grid line below its top.
            while (m.bottom <= m.top) m.bottom += pitch;
        }
    }

    // Bit rows never overlap: the upper one moves up when the whole move
    // stays below the row before it, else the lower one moves down.
    bool moved = false;
    int p = bin_ + gap + kMemberHeaderBand;
    for (size_t i = 0; i < chain_.size(); ++i) {
        OnlineListMember* r = chain_[i].get();
        if (r->Bit()) {
            OnlineListMember* q = nullptr;
            for (size_t j = i + 1; j < chain_.size() && !q; ++j)
                if (chain_[j]->Bit()) q = chain_[j].get();
            if (q && r->bottom + gap > q->top) {
                const int up = q->top - r->bottom - gap;
                const int aligned = up - rem(r->top + up - gap - kMemberHeaderBand, pitch);
                if (p <= r->top + aligned - gap)
                    MoveMember(r, up);
                else
                    MoveMember(q, r->bottom + gap - q->top);
                moved = true;
            }
        }
        p = std::max(r->bottom, kMemberHeaderBand);
    }
    if (moved) SortMembers();
    LayoutLabels();
    return LargestBottom();
}

void MemberLayout::MoveMember(OnlineListMember* m, int a) {
    const int pitch = grid_.pitch, gap = grid_.gap;
    const int e = m->top + a - gap - kMemberHeaderBand;
    if (a < 0) {
        a -= rem(e, pitch);
    } else if (pitch > 0) {
        const int r = ((e % pitch) + pitch) % pitch;
        if (r != 0) a += pitch - r;
    }
    // Never above the first grid row.
    a = std::max(a, kMemberHeaderBand + gap - m->top);

    for (OnlineListMember* q = Next(m); q; q = Next(q)) {
        if (q->Bit()) {
            if (q->top < m->bottom + a + gap) MoveMember(q, m->bottom + gap + a - q->top);
            break;
        }
        if (q->top == m->top + a && q->bracket_x == m->bracket_x) m->bracket_x += kLaneStep;
    }
    m->top += a;
    m->bottom += a;
    for (const auto& o : chain_)
        if (o.get() != m && rows_overlap(*m, *o) && o->bracket_x == m->bracket_x) m->bracket_x += kLaneStep;
}

int MemberLayout::FreeLane(const OnlineListMember* m) const {
    std::vector<char> used(chain_.size() + 1, 0);
    for (const auto& o : chain_) {
        if (o.get() == m || !rows_overlap(*o, *m)) continue;
        const int lane = lane_of(o->bracket_x);
        if (lane >= 0 && size_t(lane) < used.size()) used[size_t(lane)] = 1;
    }
    return int(std::find(used.begin(), used.end(), 0) - used.begin());
}

void MemberLayout::AssignLanes() {
    for (const auto& qp : chain_) {
        OnlineListMember& q = *qp;
        if (!q.Selected()) continue;
        const int f = FreeLane(&q);
        const int c = lane_of(q.bracket_x);
        if (c < f - 1) {
            // Into the lane right of its own, making room there: the lanes
            // right of it move over for the members beside it.
            const int old_x = q.bracket_x;
            q.bracket_x = kLaneStep * c + 2 * kLaneStep;
            for (const auto& o : chain_)
                if (o.get() != &q && o->bracket_x > old_x && rows_overlap(*o, q)) o->bracket_x += kLaneStep;
        } else {
            q.bracket_x = kLaneStep * f + kLaneStep;
        }
    }
    int visited = 0, highest = 0;
    for (const auto& m : chain_) highest = std::max(highest, lane_of(m->bracket_x));
    for (int j = 0; visited < Count() && j <= highest; ++j) {
        for (const auto& m : chain_) {
            if (lane_of(m->bracket_x) != j) continue;
            ++visited;
            const int f = FreeLane(m.get());
            if (f < j) m->bracket_x = kLaneStep * f + kLaneStep;
        }
    }
}

int MemberLayout::LabelRight(const OnlineListMember& m, int left) const {
    const int width = text_width_ ? text_width_(m.label) : 0;
    return std::min(left + width + 2, column1_right_);
}

LabelBox MemberLayout::CentredLabelBox(const OnlineListMember& m) const {
    LabelBox box;
    box.top = (m.top + m.bottom - bin_) / 2;
    box.bottom = box.top + bin_;
    box.left = m.bracket_x + column0_ + kLabelColumnStep * m.label_column - 11;
    box.right = LabelRight(m, box.left);
    return box;
}

// The labels of one label column, ordered by top (ties by chain order);
// pushes keep that order, and labels that move on to the next column
// leave it.
struct MemberLayout::Column {
    std::vector<OnlineListMember*> labels;
    std::vector<char> gone;
    int Above(int at) const {
        for (int i = at - 1; i >= 0; --i)
            if (!gone[size_t(i)]) return i;
        return -1;
    }
    int Below(int at) const {
        for (size_t i = size_t(at) + 1; i < labels.size(); ++i)
            if (!gone[i]) return int(i);
        return -1;
    }
};

void MemberLayout::PushUp(Column& column, int at, int b) {
    LabelBox& r = column.labels[size_t(at)]->label_box;
    const int above = column.Above(at);
    if (above >= 0) {
        OnlineListMember& pm = *column.labels[size_t(above)];
        const int e = bin_ + pm.label_box.top + b - r.top;
        if (e > 0) {
            if (pm.label_box.top - e < pm.top) {
                if (pm.label_box.top > pm.top) PushUp(column, above, pm.label_box.top - pm.top);
                const int down = b + pm.top + bin_ - r.top;
                if (down > 0) PushDown(column, at, down);
            } else {
                PushUp(column, above, e);
            }
        }
    }
    r.top -= b;
    r.bottom -= b;
}

void MemberLayout::PushDown(Column& column, int at, int b) {
    LabelBox& s = column.labels[size_t(at)]->label_box;
    const int below = column.Below(at);
    if (below >= 0) {
        const LabelBox& t = column.labels[size_t(below)]->label_box;
        if (s.bottom >= t.top)
            PushDown(column, below, b);
        else if (t.top - s.bottom < b)
            PushDown(column, below, b - (t.top - s.bottom));
    }
    s.top += b;
    s.bottom += b;
}

// Pushed below its member's rows (a row lower than a label may keep the
// label's centred place).
bool MemberLayout::Overflows(const OnlineListMember& m) const {
    const int centred_bottom = (m.top + m.bottom - bin_) / 2 + bin_;
    return m.label_box.bottom > std::max(m.bottom, centred_bottom);
}

void MemberLayout::LayoutLabels() {
    int highest = 0;
    for (auto& m : chain_) {
        m->label_column = 0;
        PlaceLabel(*m);
    }
    for (int k = 0; k <= highest && k <= Count(); ++k) {
        Column column;
        for (auto& m : chain_)
            if (m->label_column == k) column.labels.push_back(m.get());
        std::stable_sort(column.labels.begin(), column.labels.end(),
                         [](const OnlineListMember* a, const OnlineListMember* b) {
                             return a->label_box.top < b->label_box.top;
                         });
        column.gone.assign(column.labels.size(), 0);
        int r = column.labels.empty() ? -1 : 0;
        while (r >= 0) {
            const int s = column.Below(r);
            if (s < 0) break;
            const int overlap = column.labels[size_t(s)]->label_box.top - column.labels[size_t(r)]->label_box.top;
            if (overlap < bin_) {
                const int b = (bin_ - overlap + 1) / 2;
                PushUp(column, r, b);
                PushDown(column, s, b);
            }
            for (size_t i = 0; i < column.labels.size(); ++i) {
                OnlineListMember& m = *column.labels[i];
                if (column.gone[i] || !Overflows(m)) continue;
                column.gone[i] = 1;
                ++m.label_column;
                PlaceLabel(m);
                highest = std::max(highest, m.label_column);
            }
            if (!column.gone[size_t(s)]) {
                r = s;
            } else if (column.gone[size_t(r)]) {
                r = column.Below(s);
            }
        }
    }
}

void MemberLayout::SortMembers() {
    std::stable_sort(chain_.begin(), chain_.end(), [](const auto& a, const auto& b) {
        if (a->top != b->top) return a->top < b->top;
        if (a->bracket_x != b->bracket_x) return a->bracket_x < b->bracket_x;
        if (a->Selected() != b->Selected()) return a->Selected();
        if (!a->label.empty() && !b->label.empty()) return a->label < b->label;
        return std::strcmp(a->AddressText(), b->AddressText()) < 0;
    });
    Reindex();
}

}  // namespace korvex::config_dialogs
