#include "signal_window/marks/time_measurement.h"

#include <QFontMetrics>
#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "signal_window/window/graphic.h"
#include "signal_window/drawing/row_layout.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

namespace {

constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;

// Label colours on which the label text is white and the arrows are drawn white.
bool dark_signal_colour(uint32_t c) {
    switch (c) {
        case 0x000000: case 0x000080: case 0x008000: case 0x008080:
        case 0x800080: case 0x910000: case 0xFF0000: return true;
        default: return false;
    }
}

bool column_in_range(int x) { return x >= 0 && x < kColumnCount; }

std::string cycles_text(const char* format, long long n) {
    const uint32_t id = n == 1 ? ui::res::kStrCycle : ui::res::kStrCycles;
    char buf[200];
    std::snprintf(buf, sizeof buf, format, n, ui::resource_string(id).c_str());
    return buf;
}

// A bit-row height from the settings whose grid has no positive step
// stacks on the default height's: the band arithmetic divides by it.
int row_step(const CGraphic* g) {
    const int pitch = row_grid(g ? g->BinDefault() : core::g_signal_bin_default).pitch;
    return pitch > 0 ? pitch : row_grid(core::SettingsBlock{}.signal_bin_default).pitch;
}

}  // namespace

// ---- one bar -----------------------------------------------------------------------

CTimeMeasurement::CTimeMeasurement(CGraphic* owner, int entry) : m_entry(entry), m_owner(owner) {
    m_label_font = program_font("Arial", -10, 150);
    const float scale = owner ? owner->m_print_scale[2] : 1.0f;
    m_print_font = program_font("Arial", -int((int(core::g_address_font_size) - 3) * scale), 150);
}

core::TimeMeasurementEntry* CTimeMeasurement::Entry() const {
    if (!m_owner) return nullptr;
    core::OnlineSet* s = m_owner->Set(m_owner->m_window_index);
    if (!s || m_entry < 0 || size_t(m_entry) >= s->measurements.size()) return nullptr;
    return &s->measurements[size_t(m_entry)];
}

void CTimeMeasurement::UpdatePixels() {
    const core::TimeMeasurementEntry* e = Entry();
    if (!e) return;
    m_start_x = m_owner->TimeToX(e->start_time, m_owner->m_window_index);
    m_end_x = m_owner->TimeToX(e->end_time, m_owner->m_window_index);
}

void CTimeMeasurement::SetStartTime(int64_t t) {
    if (core::TimeMeasurementEntry* e = Entry()) e->start_time = t;
    UpdatePixels();
}

void CTimeMeasurement::SetEndTime(int64_t t) {
    if (core::TimeMeasurementEntry* e = Entry()) e->end_time = t;
    UpdatePixels();
}

void CTimeMeasurement::SetStartX(int32_t x) {
    m_start_x = x;
    if (core::TimeMeasurementEntry* e = Entry()) e->start_time = m_owner->XToTime(m_owner->m_window_index, x);
}

void CTimeMeasurement::SetEndX(int32_t x) {
    m_end_x = x;
    if (core::TimeMeasurementEntry* e = Entry()) e->end_time = m_owner->XToTime(m_owner->m_window_index, x);
}

void CTimeMeasurement::MoveStart(int32_t x) {
    if (!IsFree() || !m_owner) return;
    if (x > m_end_x) {
        m_owner->m_bar_end_drag = m_owner->m_bar_start_drag;
        m_owner->m_bar_start_drag = -1;
        SetStartX(m_end_x);
        MoveEnd(x);
        return;
    }
    SetStartX(x);
}

void CTimeMeasurement::MoveEnd(int32_t x) {
    if (!IsFree() || !m_owner) return;
    if (x < m_start_x) {
        m_owner->m_bar_start_drag = m_owner->m_bar_end_drag;
        m_owner->m_bar_end_drag = -1;
        SetEndX(m_start_x);
        MoveStart(x);
        return;
    }
    SetEndX(x);
}

void CTimeMeasurement::SetBitLevel(int32_t level) {
    if (IsFree() || !m_owner) return;
    m_bit_level = level;
    if (core::TimeMeasurementEntry* e = Entry()) e->bit_level = level;
}

std::string CTimeMeasurement::GetText() const {
    const core::TimeMeasurementEntry* e = Entry();
    if (!e) return {};
    const uint8_t mode = m_owner->GetCycleMode(m_owner->m_window_index, false);
    if (mode == kCycleExact) {
        // A column outside the tables has no record: the difference is unknown.
        if (!column_in_range(m_start_x) || !column_in_range(m_end_x)) return "???";
        const size_t s = size_t(m_start_x), t = size_t(m_end_x);
        if (m_owner->m_record_columns[s] != m_owner->m_record_columns[t]) return "???";
        return cycles_text("%3lld %s", std::llabs(int64_t(m_owner->m_scan_columns[t]) - m_owner->m_scan_columns[s]));
    }
    const uint64_t d = e->end_time >= e->start_time ? uint64_t(e->end_time) - uint64_t(e->start_time)
                                                     : uint64_t(e->start_time) - uint64_t(e->end_time);
    char buf[64];
    if (mode == kPlcNoStamps) return cycles_text("%lld %s", (long long)((d + 5) / 100));
    // A read-out for a person: the decimal mark of the user's language.
    const char mark = core::number_marks(core::g_language).decimal;
    if (d < 10000)
        std::snprintf(buf, sizeof buf, "%d%c%d ms", int(d / 10), mark, int(d % 10));
    else if (d < 1000000)
        std::snprintf(buf, sizeof buf, "%d%c%.3d s", int((d + 5) / 10000), mark, int(((d + 5) / 10) % 1000));
    else
        std::snprintf(buf, sizeof buf, "%.2" PRIu64 ":%.2d:%.2d%c%.3d", (d + 5) / 36000000, int(((d + 5) / 600000) % 60),
                      int(((d + 5) / 10000) % 60), mark, int(((d + 5) / 10) % 1000));
    return buf;
}

bool CTimeMeasurement::Overlaps(const CTimeMeasurement& o) const {
    const bool y = std::max(m_line_y, o.m_line_y) - 1 < std::min(m_line_y, o.m_line_y) + 1;
    const int a0 = std::min(m_start_x, m_end_x), a1 = std::max(m_start_x, m_end_x);
    const int b0 = std::min(o.m_start_x, o.m_end_x), b1 = std::max(o.m_start_x, o.m_end_x);
    if (a0 == a1) return y && b0 < a0 && a0 < b1;
    if (b0 == b1) return y && a0 < b0 && b0 < a1;
    return y && std::max(a0, b0) < std::min(a1, b1);
}

bool CTimeMeasurement::StartHandleHit(int x, int y) const {
    const int c = LabelCentreY();
    return HandlesShown() && x >= m_start_x && x < m_start_x + 8 && y >= c - 3 && y < c + 3;
}

bool CTimeMeasurement::EndHandleHit(int x, int y) const {
    const int c = LabelCentreY();
    return HandlesShown() && x >= m_end_x - 8 && x < m_end_x && y >= c - 3 && y < c + 3;
}

bool CTimeMeasurement::AttachedRow(int* top, int* bottom, int* position, uint32_t* colour) const {
    const int set = m_owner ? m_owner->m_window_index : 0;
    core::OnlineSet* s = m_owner ? m_owner->Set(set) : nullptr;
    // A signal outside the address table counts as one that left the set.
    if (!s || !core::g_project_config || m_signal < 0 || m_signal >= core::kMaxSignals) return false;
    AddressRecord& rec = core::g_project_config->live()->address_records[size_t(m_signal)];
    const int k = per_set_index(*s, set);
    if (k < 0 || rec.reference_count <= 0 || rec.positions[k] < 1) return false;
    *position = rec.positions[k];
    *top = rec.row_top[k];
    *bottom = rec.row_bottom[k];
    for (int r = 0; s->rows && r < s->row_count; ++r) {
        if (s->rows[r].record != &rec) continue;
        *top = s->rows[r].high_y;
        *bottom = s->rows[r].low_y;
    }
    *colour = uint32_t(rec.colours[k]);
    return true;
}

int CTimeMeasurement::HitTest(int x, int y) const {
    const GdiRect& r = m_label_rect;
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return 1;
    if (x < m_start_x || x > m_end_x) return 0;
    if (IsFree()) return std::abs(y - LabelCentreY()) <= 3 ? 1 : 0;
    int top = 0, bottom = 0, position = 0;
    uint32_t colour = 0;
    if (!AttachedRow(&top, &bottom, &position, &colour)) return 0;
    const int base = m_owner->m_measurements.GetLabelHeight() - m_owner->m_scroll_y;
    return y >= base + top && y <= base + bottom ? 1 : 0;
}

void CTimeMeasurement::DoubleArrowLine(CDC& dc, uint32_t pen, int y, int x1, int x2, int x3, int x4) const {
    if (x1 + 6 >= x2 || x3 + 6 >= x4) return;
    const GdiRect r = m_owner->SignalArea();
    const bool left_head = x1 >= r.left, right_head = x4 <= r.right;
    x1 = std::max(x1, r.left);
    x4 = std::min(x4, r.right);
    const bool paper = m_owner->m_printing || dc.IsPrinting();
    const int width = paper ? std::max(r.right / 1800, 1) : 1;
    dc.ColourLine(x1, y, x2, y, pen, width);
    dc.ColourLine(x3, y, x4, y, pen, width);
    if (!paper) {
        if (left_head)
            for (int d : {-2, -1, 1, 2}) dc.ColourLine(x1 + (std::abs(d) == 1 ? 2 : 5), y + d, x1 + 8, y + d, pen);
        if (right_head)
            for (int d : {-2, -1, 1, 2}) dc.ColourLine(x4 - (std::abs(d) == 1 ? 3 : 6), y + d, x4 - 9, y + d, pen);
        return;
    }
    // Printed heads: filled wedges A pixels long, a row of each 3 pixels shorter.
    const int a = r.right / 300;
    const QRgb rgb = rgb_of(pen);
    for (int i = 0; 3 * i < a; ++i) {
        for (int row : {y + i, y - i}) {
            if (left_head) dc.FillRect(QRect(QPoint(x1 + 3 * i, row), QPoint(x1 + a, row)), rgb);
            if (right_head) dc.FillRect(QRect(QPoint(x4 - a, row), QPoint(x4 - 3 * i, row)), rgb);
        }
    }
}

void CTimeMeasurement::Draw(CDC& dc) {
    if (!m_owner || !Entry()) return;
    CGraphic& g = *m_owner;
    const GdiRect r = g.SignalArea();
    const int label_height = g.m_measurements.GetLabelHeight();
    const bool printing = g.m_printing != 0, exporting = g.m_exporting != 0;
    const bool screen = !printing && !exporting && !dc.IsPrinting();
    const int width = printing ? std::max(r.right / 1800, 1) : 1;
    uint32_t pen = m_erasing ? kWhite : kGrey;
    UpdatePixels();
    if (m_start_x > r.right || m_end_x < r.left) return;
    const uint32_t highlight = ui::sys_colorref(ui::kColorHighlight);
    uint32_t text_colour = kBlack, background = kWhite;
    if (IsFree()) {
        const int top = printing ? r.bottom / 5 + m_line_y + 12 : exporting ? m_line_y + 90 : m_line_y + 12;
        const auto inside = [&](int x) { return x >= r.left && x <= r.right; };
        if (screen) {
            for (int x : {m_drawn_start_x, m_drawn_end_x})
                if (inside(x)) dc.ColourLine(x, m_line_y + 9 * m_highlighted, x, label_height, m_erase_pen);
        }
        for (int x : {m_start_x, m_end_x})
            if (inside(x)) dc.ColourLine(x, top, x, r.bottom, pen, width);
        if (m_selected) {
            background = highlight;
            text_colour = kWhite;
        }
    } else {
        int top = 0, bottom = 0, position = 0;
        uint32_t colour = 0;
        if (!AttachedRow(&top, &bottom, &position, &colour)) return;
        if (printing && position - 1 < g.m_first_row) return;
        m_line_y = 0;
        m_row_top = top + 1;
        m_signal_colour = colour;
        const core::OnlineSet* s = g.Set(g.m_window_index);
        if (m_selected) {
            background = highlight;
            text_colour = kWhite;
        } else if (s && s->bar_display && m_bit_level == 1) {
            const bool dark = dark_signal_colour(colour);
            if (dark) pen = kWhite;
            background = colour;
            text_colour = dark ? kWhite : kBlack;
        }
    }
    if (m_erasing) text_colour = background = kWhite;
    DrawLabel(dc, pen, text_colour, background);
}

void CTimeMeasurement::DrawLabel(CDC& dc, uint32_t pen, uint32_t text_colour, uint32_t background) {
    CGraphic& g = *m_owner;
    const GdiRect r = g.SignalArea();
    const int label_height = g.m_measurements.GetLabelHeight();
    const bool printing = g.m_printing != 0, exporting = g.m_exporting != 0;
    const bool screen = !printing && !exporting && !dc.IsPrinting();
    if (printing) {
        const float scale = g.m_print_scale[2];
        m_print_font = program_font("Arial", -int((int(core::g_address_font_size) - 3) * scale), 150);
    }
    const QFont& font = printing ? m_print_font : m_label_font;
    const QString text = QString::fromStdString(GetText());
    const QFontMetrics metrics(font);
    const int w = metrics.horizontalAdvance(text), h = metrics.height();
    int y = IsFree() ? m_line_y : label_height + m_row_top - g.m_scroll_y;
    // 64-bit: the ends of a bar reaching far outside the file are clamped near the int limits.
    const int x0 = int((int64_t(m_start_x) + m_end_x - w) / 2);
    if (m_highlighted) y += 7;
    if (IsFree() && printing) y += r.bottom / 5;
    if (IsFree() && exporting) y += 90;
    const int line = y + h / 2 - 1;

    if (!IsFree() && w > int64_t(m_end_x) - m_start_x) {
        const uint32_t arrows = m_selected && !m_erasing ? ui::sys_colorref(ui::kColorHighlight) : pen;
        if (m_start_x + 12 < m_end_x) {
            DoubleArrowLine(dc, arrows, line, m_start_x + 1, m_end_x, m_start_x + 1, m_end_x);
        } else {
            dc.ColourLine(m_start_x, line, m_end_x, line, arrows);
            dc.ColourLine(m_start_x, line + 1, m_end_x, line + 1, arrows);
        }
        return;
    }
    // The label is the text's whole cell, so its background, clip and wipe
    // take the descenders and the comma's tail too.
    const int text_y = (m_owner ? m_owner->BinDefault() : core::g_signal_bin_default) <= 10 ? y - 1 : y;
    GdiRect rect{0, text_y, 0, text_y + h};
    if (!IsFree()) {
        rect.top = std::max(rect.top, label_height);
        rect.bottom = std::max(rect.bottom, label_height);
    }
    rect.left = x0 < r.left ? std::min(r.left, m_end_x - w) : x0;
    rect.right = rect.left + w;
    if (rect.right > r.right) {
        rect.right = std::max(r.right, m_start_x + w);
        rect.left = rect.right - w;
    }
    if (screen && IsFree()) {
        const GdiRect& old = m_label_rect;
        DoubleArrowLine(dc, m_erase_pen, m_drawn_line, m_drawn_start_x + 1, old.left - 3, old.right + 3, m_drawn_end_x);
        GdiRect wiped = old;
        if (m_selected) {
            wiped.top -= 2;
            wiped.bottom += 3;
        }
        wiped = wiped.Intersected(r);
        if (!wiped.Empty()) dc.FillWhite(wiped.ToQRect());
    }
    m_drawn_start_x = m_start_x;
    m_drawn_end_x = m_end_x;
    m_drawn_line = line;
    m_label_rect = rect;
    DoubleArrowLine(dc, pen, line, m_start_x + 1, rect.left - 3, rect.right + 3, m_end_x);
    const GdiRect clip = rect.Intersected(r);
    dc.TextOut(font, rect.left, text_y, text, clip.ToQRect(), text_colour, background);
    if (IsFree() && rect.left >= m_start_x && rect.right <= m_end_x) {
        const int shift = printing ? r.bottom / 5 : 0;
        const int width = printing ? std::max(r.right / 1800, 1) : 1;
        for (int x : {m_start_x, m_end_x})
            if (x >= r.left && x <= r.right)
                dc.ColourLine(x, m_line_y + shift + 9 * m_highlighted, x, label_height + shift, pen, width);
    }
}

// ---- the list ----------------------------------------------------------------------

std::vector<core::TimeMeasurementEntry>* CTimeMeasurementList::Entries() const {
    core::OnlineSet* s = m_owner ? m_owner->Set(m_owner->m_window_index) : nullptr;
    return s ? &s->measurements : nullptr;
}

void CTimeMeasurementList::Attach(CGraphic* owner) {
    m_owner = owner;
    for (auto& bar : m_bars) bar->m_owner = owner;
}

std::unique_ptr<CTimeMeasurement> CTimeMeasurementList::MirrorEntry(size_t i) const {
    auto bar = std::make_unique<CTimeMeasurement>(m_owner, int(i));
    bar->UpdatePixels();
    bar->m_signal = (*Entries())[i].signal;
    bar->SetBitLevel((*Entries())[i].bit_level);
    return bar;
}

int CTimeMeasurementList::Load() {
    Free();
    const auto* entries = Entries();
    if (!entries || entries->empty()) return 1;
    try {
        m_bars.reserve(entries->size() + 1);
        for (size_t i = 0; i < entries->size(); ++i) m_bars.push_back(MirrorEntry(i));
    } catch (const std::bad_alloc&) {
        Free();
        return 0;
    }
    return 1;
}

void CTimeMeasurementList::Free() { m_bars.clear(); }

void CTimeMeasurementList::Reattach() {
    for (size_t i = 0; i < m_bars.size(); ++i) {
        m_bars[i]->m_entry = int(i);
        m_bars[i]->UpdatePixels();
    }
}

int CTimeMeasurementList::GetCount(bool bars) const {
    const auto* entries = Entries();
    const int set_count = entries ? int(entries->size()) : 0;
    return bars ? std::min(int(m_bars.size()), set_count) : set_count;
}

CTimeMeasurement* CTimeMeasurementList::GetAt(int n) const {
    if (n < 0 || !m_owner || n >= GetCount(true)) return nullptr;
    return m_bars[size_t(n)].get();
}

int CTimeMeasurementList::Add(int32_t signal) {
    auto* entries = Entries();
    if (!entries) return 0;
    try {
        // Entries no bar mirrors yet (the list was not loaded) get their
        // bars first rather than being dropped: they are the user's.
        m_bars.reserve(entries->size() + 1);
        entries->reserve(entries->size() + 1);
        while (m_bars.size() < entries->size()) m_bars.push_back(MirrorEntry(m_bars.size()));
        m_bars.resize(entries->size());
        auto bar = std::make_unique<CTimeMeasurement>(m_owner, int(m_bars.size()));
        entries->push_back(core::TimeMeasurementEntry{signal, 0, 0, 0});
        m_bars.push_back(std::move(bar));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    Reattach();
    CTimeMeasurement& bar = *m_bars.back();
    bar.m_signal = signal;
    bar.m_bit_level = entries->back().bit_level;
    if (signal >= 0) bar.m_line_y = 0;
    return 1;
}

int CTimeMeasurementList::RemoveAt(int n) {
    auto* entries = Entries();
    if (n < 0 || n >= int(m_bars.size())) return 0;
    m_bars.erase(m_bars.begin() + n);
    if (entries && n < int(entries->size())) entries->erase(entries->begin() + n);
    Reattach();
    ArrangeLines();
    return 1;
}

int CTimeMeasurementList::RemoveSelected() {
    for (int n = int(m_bars.size()) - 1; n >= 0; --n)
        if (m_bars[size_t(n)]->m_selected) RemoveAt(n);
    return 1;
}

void CTimeMeasurementList::ArrangeLines() {
    const int step = row_step(m_owner);
    for (auto& bar : m_bars) bar->m_line_y = bar->IsFree() ? 10 : 0;
    const int count = int(m_bars.size());
    // Push down: a bar that overlaps another moves a row step lower, and
    // the sweep starts again from the last bar until nothing moves.
    for (bool moved = true; moved;) {
        moved = false;
        for (int r = count - 1; r >= 0 && !moved; --r) {
            CTimeMeasurement& bar = *m_bars[size_t(r)];
            if (!bar.IsFree()) continue;
            for (int o = 0; o < count; ++o) {
                const CTimeMeasurement& other = *m_bars[size_t(o)];
                if (o == r || !other.IsFree() || !bar.Overlaps(other)) continue;
                bar.m_line_y += step;
                moved = true;
            }
        }
    }
    // Pull up: each bar takes the highest free line above it.
    for (auto& bar : m_bars) {
        if (!bar->IsFree() || bar->m_line_y <= 10) continue;
        const int own = bar->m_line_y;
        int best = own;
        for (int y = own - step;; y -= step) {
            bar->m_line_y = y;
            bool clear = true;
            for (auto& other : m_bars)
                if (other != bar && other->IsFree() && bar->Overlaps(*other)) clear = false;
            if (clear) best = y;
            if (y <= 10) break;
        }
        bar->m_line_y = best;
    }
}

int CTimeMeasurementList::GetLabelHeight() const {
    int a = 0;
    for (const auto& bar : m_bars) a = std::max(a, bar->m_line_y);
    if (a == 0) return 0;
    const int step = row_step(m_owner);
    return step * ((a + 20) / step + 1);
}

int CTimeMeasurementList::HitStart(int x, int y) const {
    for (const auto& bar : m_bars)
        if (bar->IsFree() && bar->StartHandleHit(x, y)) return 1;
    for (const auto& bar : m_bars)
        if (bar->IsFree() && std::abs(bar->m_start_x - x) <= 3 && y >= bar->m_line_y) return 1;
    return 0;
}

int CTimeMeasurementList::HitEnd(int x, int y) const {
    for (const auto& bar : m_bars)
        if (bar->IsFree() && bar->EndHandleHit(x, y)) return 1;
    for (const auto& bar : m_bars)
        if (bar->IsFree() && std::abs(bar->m_end_x - x) <= 3 && y >= bar->m_line_y) return 1;
    return 0;
}

int CTimeMeasurementList::Nearest(int x, int y, bool start, bool free_only) const {
    const int count = int(m_bars.size());
    for (int n = 0; n < count; ++n) {
        const CTimeMeasurement& bar = *m_bars[size_t(n)];
        if ((!free_only || bar.IsFree()) && (start ? bar.StartHandleHit(x, y) : bar.EndHandleHit(x, y))) return n;
    }
    int found = -1, best = 65535;
    for (int n = 0; n < count; ++n) {
        const CTimeMeasurement& bar = *m_bars[size_t(n)];
        if ((free_only && !bar.IsFree()) || y < bar.m_line_y) continue;
        const int d = std::abs((start ? bar.m_start_x : bar.m_end_x) - x);
        if (d < best) {
            best = d;
            found = n;
        }
    }
    return found;
}

int CTimeMeasurementList::FindAt(int x, int y, int mode) const {
    const int count = int(m_bars.size());
    switch (mode) {
        case 0: case 4: {
            for (bool start : {true, false}) {
                for (int n = 0; n < count; ++n) {
                    const CTimeMeasurement& bar = *m_bars[size_t(n)];
                    if (bar.IsFree() && (start ? bar.StartHandleHit(x, y) : bar.EndHandleHit(x, y))) return n;
                }
                for (int n = 0; n < count; ++n) {
                    const CTimeMeasurement& bar = *m_bars[size_t(n)];
                    if (bar.IsFree() && std::abs((start ? bar.m_start_x : bar.m_end_x) - x) < 3 && y >= bar.m_line_y)
                        return n;
                }
            }
            for (int n = 0; n < count; ++n)
                if (m_bars[size_t(n)]->HitTest(x, y)) return n;
            return -1;
        }
        case 1: case 5: return Nearest(x, y, true, mode == 5);
        case 2: case 6: return Nearest(x, y, false, mode == 6);
        default: return -1;
    }
}

void CTimeMeasurementList::DrawOne(CDC& dc, int n, GdiRect rect, bool buffered) {
    CTimeMeasurement* bar = GetAt(n);
    if (!bar) return;
    CGraphic& g = *m_owner;
    int top = 0, bottom = 0, position = 0;
    uint32_t colour = 0;
    (void)buffered;  // every screen drawing goes through a buffer that starts from the screen
    if (!bar->IsFree() && !bar->AttachedRow(&top, &bottom, &position, &colour)) {
        if (g.m_printing || g.m_exporting) RemoveAt(n);
        return;
    }
    if (g.m_printing || dc.IsPrinting()) {
        bar->Draw(dc);
        return;
    }
    const GdiRect r = g.SignalArea();
    GdiRect clip;
    if (!bar->IsFree()) {
        bar->UpdatePixels();
        const int label_height = GetLabelHeight();
        const int base = label_height - g.m_scroll_y;
        // A row lower than the label's text: the label's cell (from the
        // row's top + 1) reaches a little below it, and shows whole.
        const int cell_bottom = base + top + 1 + QFontMetrics(bar->m_label_font).height();
        clip = GdiRect{bar->m_start_x, std::max(base + top, label_height), bar->m_end_x + 1,
                       std::max(std::max(base + bottom, cell_bottom), label_height)}
                   .Intersected(r);
    } else if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) {
        clip = r;
    } else {
        clip = rect;
        clip.left = std::max(clip.left, r.left);
        clip.right = std::min(clip.right, r.right);
    }
    if (clip.Empty()) return;
    {
        CMemDC mem(dc, clip.ToQRect());
        mem.dc().CopyFrom(dc, clip.ToQRect(), clip.ToQRect().topLeft());
        bar->Draw(mem.dc());
    }
    // The traces show through the end lines; never on paper or a picture.
    if (bar->IsFree() && !g.m_exporting) {
        const core::OnlineSet* s = g.Set(g.m_window_index);
        const bool grid = s && s->grid;
        CDC canvas(grid ? &g.m_grid_canvas : &g.m_trace_canvas);
        const int dy = grid ? 0 : g.m_scroll_y;
        for (int x : {bar->m_start_x, bar->m_end_x}) {
            if (x < clip.left || x >= clip.right) continue;  // ends far outside stay off the canvas
            const GdiRect column = GdiRect{x, clip.top, x + 1, clip.bottom}.Intersected(clip);
            if (!column.Empty()) dc.AndFrom(canvas, column.ToQRect(), QPoint(x, column.top + dy));
        }
    }
}

void CTimeMeasurementList::DrawAll(CDC& dc, GdiRect rect, bool buffered) {
    if (!m_owner) return;
    CGraphic& g = *m_owner;
    if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) rect = g.SignalArea();
    const auto draw = [&](CDC& target) {
        if (!g.m_printing && !g.m_exporting && !target.IsPrinting())
            target.FillWhite(QRect(rect.left, rect.top, rect.Width(), GetLabelHeight()));
        for (int n = int(m_bars.size()) - 1; n >= 0; --n) DrawOne(target, n, rect, false);
    };
    if (buffered && !dc.IsPrinting()) {
        CMemDC mem(dc, rect.ToQRect());
        mem.dc().CopyFrom(dc, rect.ToQRect(), rect.ToQRect().topLeft());
        draw(mem.dc());
    } else {
        draw(dc);
    }
}

void CTimeMeasurementList::EraseLabel(CDC& dc, int n) {
    CTimeMeasurement* bar = GetAt(n);
    if (!bar) return;
    bar->m_erasing = true;
    bar->Draw(dc);
    bar->m_erasing = false;
}

void CTimeMeasurementList::Highlight(CDC& dc, int n) {
    if (!GetAt(n)) return;
    const QRect area = m_owner->SignalArea().ToQRect();
    CMemDC mem(dc, area);
    mem.dc().CopyFrom(dc, area, area.topLeft());
    EraseLabel(mem.dc(), n);
    GetAt(n)->m_highlighted = 1;
    DrawAll(mem.dc(), {}, false);
}

void CTimeMeasurementList::Unhighlight(CDC& dc, int n) {
    if (!GetAt(n)) return;
    const GdiRect r = m_owner->SignalArea();
    CMemDC mem(dc, r.ToQRect());
    mem.dc().CopyFrom(dc, r.ToQRect(), r.ToQRect().topLeft());
    EraseLabel(mem.dc(), n);
    GetAt(n)->m_highlighted = 0;
    ArrangeLines();
    mem.dc().FillWhite(QRect(r.left, r.top, r.Width(), GetLabelHeight() - r.top));
    DrawAll(mem.dc(), {}, false);
}

}  // namespace korvex::sigwin
