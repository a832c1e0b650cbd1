#include "signal_window/panes/name_pane.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "core/config/config_chunk.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/triggers/pseudo_signals.h"
#include "signal_window/window/graphic.h"
#include "signal_window/panes/pane_text.h"
#include "signal_window/drawing/row_layout.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

namespace {

constexpr uint16_t kComputedSignal = 0x0008;  // option word bit 3
constexpr int kMaxPushSteps = 50000;

int16_t clamp_i16(int64_t v) { return int16_t(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }

int width_class(int width) { return width >= 25 ? 25 : width >= 10 ? 10 : 0; }

bool overlaps_vertically(const GdiRect& r, int top, int bottom) { return r.top <= bottom && r.bottom >= top; }

bool rects_meet(const GdiRect& a, const GdiRect& b) { return !a.Intersected(b).Empty(); }

QString comment_text(const char* comment) {
    return comment ? field_text(comment, std::strlen(comment)) : QString();
}

uint32_t button_face() { return ui::sys_colorref(ui::kColorBtnFace); }

}  // namespace

// ---- labels --------------------------------------------------------------------------

void SignalNameLabel::SetColour(uint32_t colour) {
    m_colour = colour;
    m_row_scale.m_colour = colour;
}

// Only computed signals' records are freed by a load; an address record
// stays in the live record's table.
void CSignalNamePane::ForgetSignals() {
    for (const auto& label : m_labels)
        if (label->m_computed) {
            label->m_signal = nullptr;
            label->m_row_scale.m_signal = nullptr;
        }
}

bool SignalNameLabel::IsComputed() const { return m_computed; }

QString signal_label_text(const AddressRecord& signal, int address_display) {
    const QString address = field_text(signal.address);
    QString text;
    switch (address_display) {
        case 1:
            if (signal.symbol[0] == 0 || std::strncmp(signal.symbol, signal.address, sizeof signal.address) == 0)
                return address;
            text = field_text(signal.symbol);
            break;
        case 2:
            text = comment_text(signal.comment);
            if (text.isEmpty() || text == address) return address;
            break;
        default:
            return address;
    }
    return text + QLatin1Char('\n') + address;
}

int CompareSignalRows(const SignalRow& a, const SignalRow& b) {
    if (a.high_y != b.high_y) return a.high_y < b.high_y ? -1 : 1;
    if (a.low_y != b.low_y) return a.low_y < b.low_y ? -1 : 1;
    const int c = field_compare(a.address, b.address);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int CSignalNamePane::CompareItems(const SignalNameLabel& a, const SignalNameLabel& b) {
    const GdiRect ra = a.m_row_scale.GetRect(), rb = b.m_row_scale.GetRect();
    if (ra.top != rb.top) return ra.top < rb.top ? -1 : 1;
    if (ra.bottom != rb.bottom) return ra.bottom < rb.bottom ? -1 : 1;
    static const char kNone[100] = {};
    const int c = field_compare(a.m_signal ? a.m_signal->address : kNone, b.m_signal ? b.m_signal->address : kNone);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// ---- pane ----------------------------------------------------------------------------

CSignalNamePane::CSignalNamePane() { RecreateFont(); }

CSignalNamePane::~CSignalNamePane() = default;

void CSignalNamePane::RecreateFont() { m_font = address_font(label_font_rule(address_font_size())); }

int CSignalNamePane::ScrollY() const { return m_owner ? m_owner->m_scroll_y : 0; }

int CSignalNamePane::LabelHeight() const { return m_owner ? m_owner->m_measurements.GetLabelHeight() : 0; }

core::OnlineSet* CSignalNamePane::Set(int window_index) const {
    if (window_index < 0 || window_index >= core::kMaxOnlineSets || !core::g_project_config) return nullptr;
    core::ProjectConfigRecord* live = core::g_project_config->live();
    return live ? &live->online_sets[size_t(window_index)] : nullptr;
}

int CSignalNamePane::PerSet(int window_index) const {
    const core::OnlineSet* s = Set(window_index);
    return s ? per_set_index(*s, window_index) : -1;
}

bool CSignalNamePane::CycleExact() const {
    return m_owner && m_owner->GetCycleMode(m_owner->m_window_index, false) == kCycleExact;
}

SignalNameLabel* CSignalNamePane::GetLabel(int index) const {
    return index >= 0 && index < LabelCount() ? m_labels[size_t(index)].get() : nullptr;
}

CRowScale* CSignalNamePane::GetRowScale(int index) const {
    SignalNameLabel* label = GetLabel(index);
    return label ? &label->m_row_scale : nullptr;
}

int CSignalNamePane::RowIndexOf(int label) const {
    int row = 0;
    for (int i = 0; i < label && i < LabelCount(); ++i) row += m_labels[size_t(i)]->IsComputed() ? 0 : 1;
    return row;
}

int CSignalNamePane::LabelTextY(const AddressRecord* signal) const {
    for (const TextY& t : m_text_y)
        if (t.signal == signal) return t.y;
    return -1;
}

void CSignalNamePane::NoteTextY(const SignalNameLabel& label) {
    const int y = label.m_text_top + LabelHeight();
    for (TextY& t : m_text_y)
        if (t.signal == label.m_signal) {
            t.y = y;
            return;
        }
    m_text_y.push_back({label.m_signal, y});
}

void CSignalNamePane::Sort() {
    std::stable_sort(m_labels.begin(), m_labels.end(),
                     [](const auto& a, const auto& b) { return CompareItems(*a, *b) < 0; });
}

int CSignalNamePane::TextHeight(const SignalNameLabel& label) const {
    const QString line = first_line(label.m_text);
    int h = text_extent(m_font, line).height;
    const bool one_line = label.m_signal && label.m_signal->row_extra;
    if (line.size() < label.m_text.size() && !one_line)
        h += text_extent(label.m_second_font, label.m_text.mid(line.size() + 1)).height;
    return h;
}

std::vector<int> CSignalNamePane::OverlapGroup(int top, int bottom) const {
    std::vector<bool> in(m_labels.size(), false);
    std::vector<int> group;
    for (size_t i = 0; i < m_labels.size(); ++i)
        if (m_labels[i]->m_row_scale.Overlaps(top, bottom)) {
            in[i] = true;
            group.push_back(int(i));
        }
    for (size_t g = 0; g < group.size(); ++g) {
        const GdiRect r = m_labels[size_t(group[g])]->m_row_scale.GetRect();
        for (size_t i = 0; i < m_labels.size(); ++i)
            if (!in[i] && m_labels[i]->m_row_scale.Overlaps(r.top, r.bottom)) {
                in[i] = true;
                group.push_back(int(i));
            }
    }
    std::sort(group.begin(), group.end());
    return group;
}

int CSignalNamePane::LayoutColumns(int top, int bottom, int w) {
    int leftmost = m_width;
    for (int i : OverlapGroup(top, bottom)) {
        CRowScale& scale = m_labels[size_t(i)]->m_row_scale;
        GdiRect r = scale.GetRect();
        const int d = r.right - r.left;
        // The column the scale stands in, counted from the right edge.
        const int k = std::max(d > 0 ? (m_width - r.right - 5) / (d + 1) : m_width - r.right - 5, 0);
        r.right = m_width - 5 - k * (w + 1);
        r.left = r.right - w;
        scale.SetRect(r);
        leftmost = std::min(leftmost, r.left);
    }
    return leftmost;
}

int CSignalNamePane::LabelsRightEdge(int top, int bottom, const SignalNameLabel* except) const {
    int right = 0;
    for (const auto& label : m_labels)
        if (label.get() != except && overlaps_vertically(label->m_rect, top, bottom))
            right = std::max(right, label->m_rect.right);
    return right;
}

int CSignalNamePane::PlaceBracket(int top, int bottom, int x0, GdiRect* bracket) {
    const CRowScale* first = nullptr;
    for (const auto& label : m_labels)
        if (label->m_row_scale.Overlaps(top, bottom)) {
            first = &label->m_row_scale;
            break;
        }
    if (!first) {
        *bracket = {x0, top, m_width - 5, bottom};
        return 0;
    }
    const int widths[] = {25, 10, 0};
    const int start = width_class(first->GetRect().Width());
    for (int w : widths) {
        if (w > start) continue;
        const int leftmost = LayoutColumns(top, bottom, w);
        GdiRect b{m_width - 5 - w, top, m_width - 5, bottom};
        // Each move goes left of one scale, so the scales bound the moves.
        for (size_t moves = 0; moves <= m_labels.size(); ++moves) {
            const CRowScale* hit = nullptr;
            for (const auto& label : m_labels)
                if (rects_meet(label->m_row_scale.GetRect(), b)) {
                    hit = &label->m_row_scale;
                    break;
                }
            if (!hit) break;
            b.right = hit->GetRect().left - 1;
            b.left = b.right - w;
        }
        *bracket = b;
        if (b.left >= x0 && leftmost >= x0) return w;
    }
    return 0;
}

void CSignalNamePane::StackLabels(int top, int bottom) {
    const std::vector<int> group = OverlapGroup(top, bottom);
    if (group.size() < 2) return;
    int above = INT_MIN;
    for (size_t g = 0; g < group.size(); ++g) {
        SignalNameLabel& label = *m_labels[size_t(group[g])];
        const GdiRect row = label.m_row_scale.GetRect();
        const int next_top = g + 1 < group.size() ? m_labels[size_t(group[g + 1])]->m_row_scale.GetRect().top : INT_MAX;
        const int t = std::max(row.top, above);
        int b = std::max(t + TextHeight(label), next_top);
        b = std::max(std::min(b, row.bottom), t);
        label.m_rect.top = t;
        label.m_rect.bottom = b;
        above = b;
    }
}

void CSignalNamePane::AddLabel(CDC&, AddressRecord* signal, const QString& text, int window_index, int status_row) {
    const int k = PerSet(window_index);
    if (!signal || k < 0) return;
    auto label = std::make_unique<SignalNameLabel>();
    label->m_signal = signal;
    label->m_computed = (signal->option_word & kComputedSignal) != 0;
    label->m_window_index = window_index;
    label->m_owner = m_owner;
    label->m_text = text;
    label->m_colour = uint32_t(signal->colours[k]);
    label->m_second_font = address_font(second_line_font_rule(address_font_size()));
    const int text_width = text_extent(m_font, first_line(text)).width + 2;
    GdiRect bracket, rect;
    if (status_row >= 0) {
        const int s = m_owner ? m_owner->BinDefault() : core::g_signal_bin_default;
        signal->row_top[k] = clamp_i16(int64_t(status_row) * (s + 5) + 15);
        signal->row_bottom[k] = clamp_i16(int64_t(status_row + 1) * (s + 5) + 10);
        const int top = signal->row_top[k] - ScrollY(), bottom = signal->row_bottom[k] - ScrollY();
        bracket = {m_width - 10, top, m_width - 5, bottom};
        rect = {5, top, m_width - 10, bottom};
    } else {
        const int top = signal->row_top[k] - ScrollY(), bottom = signal->row_bottom[k] - ScrollY();
        const int x0 = std::max(text_width, LabelsRightEdge(top, bottom, nullptr));
        PlaceBracket(top, bottom, x0, &bracket);
        rect = {2, top, std::min(text_width + 2, m_width - 2), bottom};
    }
    label->m_rect = rect;
    label->m_row_scale.m_owner = m_owner;
    label->m_row_scale.Bind(signal, window_index, bracket, label->m_colour);
    label->m_row_scale.SetDisplayRange(core::g_computed_signals);
    m_labels.push_back(std::move(label));
    Sort();
    if (status_row < 0) StackLabels(rect.top, rect.bottom);
}

void CSignalNamePane::Rebuild(CDC& dc, int window_index, int height, int width) {
    CMemDC mem(dc, QRect(0, 0, width, height));
    DrawSash(mem.dc(), 0, 0, height, width);
    m_labels.clear();
    m_text_y.clear();
    core::OnlineSet* set = Set(window_index);
    const int k = PerSet(window_index);
    if (!set || k < 0) return;

    struct Member {
        AddressRecord* signal;
        bool added;
    };
    std::vector<Member> members;
    core::ProjectConfigRecord* live = core::g_project_config->live();
    for (AddressRecord& r : live->address_records)
        if (r.reference_count > 0 && r.positions[k] >= 1) members.push_back({&r, false});
    if (core::CPseudoSignalTable* computed = core::g_computed_signals)
        for (int n = 0; n < computed->Count(); ++n)
            if (computed->IsInWindow(n, window_index))
                if (AddressRecord* r = computed->GetTypeFlags(n)) members.push_back({r, false});

    const int display = core::g_address_display;
    const auto add = [&](AddressRecord* signal, const QString& text, int status_row) {
        AddLabel(mem.dc(), signal, text, window_index, status_row);
    };
    const bool cycle_exact = CycleExact();
    for (int i = 0; set->rows && i < set->row_count; ++i) {
        const SignalRow& row = set->rows[i];
        if (!row.record) continue;
        for (Member& m : members)
            if (!m.added && m.signal->row_top[k] < row.high_y) {
                m.added = true;
                add(m.signal, signal_label_text(*m.signal, display), -1);
            }
        bool already = false;
        for (Member& m : members)
            if (m.signal == row.record) {
                already = m.added;
                m.added = true;
            }
        if (already) continue;
        if (cycle_exact && row.type == kRowTypeStatus && i < 5)
            add(row.record, ui::text_of(kStrStatusRows[i]), i);
        else
            add(row.record, signal_label_text(*row.record, display), -1);
    }
    for (Member& m : members)
        if (!m.added) {
            m.added = true;
            add(m.signal, signal_label_text(*m.signal, display), -1);
        }
    for (auto& label : m_labels) {
        DrawLabel(mem.dc(), *label);
        NoteTextY(*label);
    }
}

void CSignalNamePane::Draw(CDC& dc) {
    CMemDC mem(dc, QRect(m_left, m_top, std::max(m_width, 1), std::max(m_height, 1)));
    DrawSash(mem.dc(), m_top, m_left, m_height, m_width);
    for (auto& label : m_labels) {
        DrawLabel(mem.dc(), *label);
        NoteTextY(*label);
    }
}

void CSignalNamePane::Relayout(CDC& dc, int width) {
    const int old_width = m_width;
    CMemDC mem(dc, QRect(0, 0, std::max(std::max(old_width, width), 1), std::max(m_height, 1)));
    const int shift = width - old_width;
    if (!m_labels.empty()) {
        for (int w : {25, 10, 0}) {
            const int left = LayoutColumns(0, m_height, w) + shift;
            bool fits = true;
            for (const auto& label : m_labels) {
                const GdiRect r = label->m_row_scale.GetRect();
                fits = fits && left >= LabelsRightEdge(r.top, r.bottom, nullptr);
            }
            if (fits) break;
        }
        for (const auto& label : m_labels) {
            CRowScale& scale = label->m_row_scale;
            GdiRect r = scale.GetRect();
            int overlapping = 0;
            for (const auto& other : m_labels) overlapping += other->m_row_scale.Overlaps(r.top, r.bottom);
            if (overlapping == 1)
                r.left = LabelsRightEdge(r.top, r.bottom, nullptr);
            else
                r.left += shift;
            r.right += shift;
            scale.SetRect(r);
        }
    }
    MoveSash(mem.dc(), width, 1);
    for (auto& label : m_labels) {
        const QString line = first_line(label->m_text);
        int widest = text_extent(m_font, line).width;
        if (line.size() < label->m_text.size())
            widest = std::max(widest, text_extent(label->m_second_font, label->m_text.mid(line.size() + 1)).width);
        label->m_rect.right = std::min(label->m_rect.left + widest, width - 2);
    }
    for (auto& label : m_labels) {
        DrawLabel(mem.dc(), *label);
        NoteTextY(*label);
    }
}

void CSignalNamePane::DrawLabel(CDC& dc, SignalNameLabel& label) {
    const int label_height = LabelHeight();
    GdiRect r{label.m_rect.left, label.m_rect.top + label_height, label.m_rect.right, label.m_rect.bottom + label_height};
    QString text = label.m_text;
    if (label.m_signal && label.m_signal->row_extra) text = first_line(text);
    const qsizetype split = text.indexOf(QLatin1Char('\n'));
    if (split < 0) {
        const TextExtent e = text_extent(m_font, text);
        const int y = r.top + (r.Height() - e.height) / 2;
        dc.FillRect(r.ToQRect(), rgb_of(button_face()));
        dc.TextOut(m_font, r.left, y, text, r.ToQRect(), label.m_colour, button_face());
        label.m_text_top = y - label_height;
        label.m_text_height = std::min(e.height, std::max(r.Height(), 0));
    } else {
        const QString first = text.left(split), second = text.mid(split + 1);
        const TextExtent e1 = text_extent(m_font, first), e2 = text_extent(label.m_second_font, second);
        int y = (r.top + r.bottom) / 2 - e1.height;
        if (y < r.top - 1) {
            y = r.top - 1;
            r.bottom += 2;
        }
        const QRect clip(r.left, r.top - 1, std::max(r.Width(), 0), std::max(r.Height() + 5, 0));
        dc.TextOut(m_font, r.left, y, first, clip, label.m_colour, button_face());
        int drawn = e1.height;
        if (y + e1.height + e2.height <= r.bottom + 4) {
            dc.TextOut(label.m_second_font, r.left, y + e1.height, second, clip, label.m_colour, button_face());
            drawn += e2.height;
        }
        label.m_text_top = y - label_height;
        label.m_text_height = drawn;
    }
    label.m_row_scale.Draw(dc);
}

int CSignalNamePane::HitTest(QPoint p, int* index, int* part, bool row_index) const {
    const int label_height = LabelHeight();
    const QPoint in_pane = p - QPoint(0, label_height);
    for (int i = 0; i < LabelCount(); ++i) {
        const SignalNameLabel& label = *m_labels[size_t(i)];
        const CRowScale& scale = label.m_row_scale;
        int found = 0;
        if (p.x() >= label.m_rect.left && p.x() < label.m_rect.right && in_pane.y() >= label.m_text_top &&
            in_pane.y() < label.m_text_top + label.m_text_height)
            found = 1;
        else if (scale.HitTopHandle(in_pane))
            found = 2;
        else if (scale.HitBottomHandle(in_pane))
            found = 3;
        else if (scale.HitBody(in_pane))
            found = 1;
        if (!found) continue;
        if (row_index && label.IsComputed()) return 0;
        if (index) *index = row_index ? RowIndexOf(i) : i;
        if (part) *part = found;
        return 1;
    }
    return 0;
}

int CSignalNamePane::IsOnTopHandle(QPoint p) const {
    int index = 0, part = 0;
    return HitTest(p, &index, &part, false) && part == 2 ? 1 : 0;
}

int CSignalNamePane::IsOnBottomHandle(QPoint p) const {
    int index = 0, part = 0;
    return HitTest(p, &index, &part, false) && part == 3 ? 1 : 0;
}

int CSignalNamePane::IsOnBody(QPoint p) const {
    int index = 0, part = 0;
    return HitTest(p, &index, &part, false) && part == 1 ? 1 : 0;
}

void CSignalNamePane::WriteRow(SignalNameLabel& label, int window_index, int label_index, int top, int bottom) {
    GdiRect r = label.m_row_scale.GetRect();
    r.top = top;
    r.bottom = bottom;
    label.m_row_scale.SetRect(r);
    const int k = PerSet(window_index);
    if (!label.m_signal || k < 0) return;
    label.m_signal->row_top[k] = clamp_i16(int64_t(top) + ScrollY());
    label.m_signal->row_bottom[k] = clamp_i16(int64_t(bottom) + ScrollY());
    if (label.IsComputed()) return;
    core::OnlineSet* set = Set(window_index);
    if (!set || !set->rows) return;
    // The label's row by its index; the row that holds the signal when
    // the two orders differ.
    int row = RowIndexOf(label_index);
    if (row >= set->row_count || set->rows[row].record != label.m_signal) {
        row = -1;
        for (int i = 0; i < set->row_count; ++i)
            if (set->rows[i].record == label.m_signal) row = i;
    }
    if (row < 0) return;
    set->rows[row].high_y = label.m_signal->row_top[k];
    set->rows[row].low_y = label.m_signal->row_bottom[k];
}

void CSignalNamePane::DragRow(CDC& dc, int index, int window_index, int phase, int y) {
    SignalNameLabel* label = GetLabel(index);
    if (!label) return;
    const int label_height = LabelHeight();
    y = y - ScrollY() - label_height;
    if (phase == 0) {
        m_drag_anchor = y;
        return;
    }
    const GdiRect old = label->m_row_scale.GetRect();
    int top = old.top, bottom = old.bottom;
    if (phase == 1) {
        int dy = y - m_drag_anchor;
        if (old.top + ScrollY() + dy < 2) dy = 2 - (old.top + ScrollY());
        m_drag_anchor = y;
        top += dy;
        bottom += dy;
        label->m_rect.top += dy;
        label->m_rect.bottom += dy;
        label->m_text_top += dy;
        NoteTextY(*label);
    } else if (phase == 2) {
        top = y;
        if (y > old.bottom) {
            if (m_owner) {
                m_owner->m_row_bottom_drag = m_owner->m_row_top_drag;
                m_owner->m_row_top_drag = -1;
            }
            top = old.bottom;
        }
    } else if (phase == 3) {
        bottom = y;
        if (y < old.top) {
            if (m_owner) {
                m_owner->m_row_top_drag = m_owner->m_row_bottom_drag;
                m_owner->m_row_bottom_drag = -1;
            }
            bottom = old.top;
        }
    } else {
        return;
    }
    WriteRow(*label, window_index, index, top, bottom);
    dc.FillRect(QRect(old.left, old.top + label_height, old.Width() + 1, old.Height() + 1), rgb_of(button_face()));
    label->m_row_scale.Draw(dc);
}

void CSignalNamePane::SnapRow(int window_index, int index, int mode) {
    SignalNameLabel* label = GetLabel(index);
    if (!label || mode < 1 || mode > 3) return;
    const int step = core::row_grid(core::g_signal_bin_default).pitch;
    if (step <= 0) return;
    // On the grid of record coordinates, where the rows are laid out.
    const auto snap = [step](int v) {
        const int m = ((v % step) + step) % step;
        return 2 * m > step ? v - m + step : v - m;
    };
    const GdiRect r = label->m_row_scale.GetRect();
    int top = r.top + ScrollY(), bottom = r.bottom + ScrollY();
    if (mode == 1) {
        const int height = bottom - top;
        top = snap(top);
        bottom = top + height;
    } else if (mode == 2) {
        top = snap(top);
    } else {
        bottom = snap(bottom);
    }
    WriteRow(*label, window_index, index, top - ScrollY(), bottom - ScrollY());
    if (!label->m_signal || !(label->m_signal->type & kAddrTypeBit)) return;
    // Bit rows under the moved one's top make room, one grid step each.
    int moved = index;
    for (int steps = 0; steps < kMaxPushSteps; ++steps) {
        const int moved_top = m_labels[size_t(moved)]->m_row_scale.GetRect().top;
        int pushed = -1;
        for (int i = 0; i < LabelCount() && pushed < 0; ++i) {
            const SignalNameLabel& other = *m_labels[size_t(i)];
            const GdiRect o = other.m_row_scale.GetRect();
            if (i != moved && other.m_signal && (other.m_signal->type & kAddrTypeBit) && o.top <= moved_top &&
                o.bottom >= moved_top)
                pushed = i;
        }
        if (pushed < 0) return;
        const GdiRect o = m_labels[size_t(pushed)]->m_row_scale.GetRect();
        if (int64_t(o.bottom) + ScrollY() + step > INT16_MAX) return;  // no room left in the row coordinates
        WriteRow(*m_labels[size_t(pushed)], window_index, pushed, o.top + step, o.bottom + step);
        moved = pushed;
    }
}

}  // namespace korvex::sigwin
