#include "signal_window/panes/row_scale.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/consumer/packet_consumer.h"
#include "core/consumer/running_range.h"
#include "core/triggers/pseudo_signals.h"
#include "korvex/abi.h"
#include "signal_window/window/graphic.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

namespace {

// Bit 3 of the option word marks a computed signal.
constexpr uint16_t kScaleComputedSignal = 0x0008;
constexpr double kInt64Limit = 9e18;

bool has_no_fraction(double x) { return std::fabs(x) < kInt64Limit && double(int64_t(x)) == x; }

double raw_value(uint32_t raw, uint16_t type) {
    if (type & kAddrTypeFloat) {
        float f;
        std::memcpy(&f, &raw, sizeof f);
        return f;
    }
    if (type & kAddrTypeSigned) return int32_t(raw);
    return raw;
}

int64_t pow10i(int n) {
    int64_t p = 1;
    for (int i = 0; i < n; ++i) p *= 10;
    return p;
}

int to_int(double v) {
    if (!(v == v)) return 0;
    return int(std::clamp(std::trunc(v), double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

const QRect kWholeSurface(-100000, -100000, 200000, 200000);

}  // namespace

CRowScale::CRowScale() : m_tick_font(program_font("Arial", -9, 400)) {}

void CRowScale::Bind(AddressRecord* signal, int window_index, const GdiRect& rect, uint32_t colour) {
    m_signal = signal;
    m_window_index = window_index;
    m_rect = rect;
    m_colour = colour;
}

void CRowScale::SetDisplayRange(double maximum, double minimum) {
    // A negative factor turns the scaled ends round; the scale shows the
    // largest value on top whatever the factor.
    m_display_max = std::max(maximum, minimum);
    m_display_min = std::min(maximum, minimum);
}

void CRowScale::SetDisplayRange(core::CPseudoSignalTable* computed) {
    if (!m_signal) return SetDisplayRange(0.0, 0.0);
    const AddressRecord& r = *m_signal;
    if (r.option_word & kScaleComputedSignal) {
        const int n = computed ? computed->FindByName(r) : 0;
        if (!computed || n >= computed->Count()) return SetDisplayRange(0.0, 0.0);
        return SetDisplayRange(computed->GetMaxValue(n), computed->GetMinValue(n));
    }
    const bool explicit_range = (r.option_word & kAddrOptionFixedRange) != 0;
    core::acq_replay_catch_up();
    const core::RunningRange running = core::acq_running_range(r);
    const double hi = raw_value(explicit_range ? r.raw_maximum : running.maximum, r.type);
    const double lo = raw_value(explicit_range ? r.raw_minimum : running.minimum, r.type);
    SetDisplayRange(hi * r.factor + r.offset, lo * r.factor + r.offset);
}

int CRowScale::LabelHeight() const { return m_owner ? m_owner->m_measurements.GetLabelHeight() : 0; }

bool CRowScale::StoredShown() const { return m_owner && m_owner->StoredShown(); }

bool CRowScale::DriverLoaded() const {
    return m_signal && m_signal->driver && m_signal->driver->hmodule && m_signal->driver->adr_get_format_str;
}

std::string CRowScale::FormatValue(double v, int mode, core::NumberFor reader) const {
    if (!DriverLoaded()) return {};
    char text[200] = {};
    m_signal->driver->adr_get_format_str(m_signal, mode, text, &v);
    text[sizeof text - 1] = 0;
    if (reader == core::NumberFor::file) return text;
    return core::value_text_for_person(m_signal->value_format, text, core::g_language);
}

int CRowScale::ValueToY(double v) const {
    const int label_height = LabelHeight();
    if (m_display_max == m_display_min) return m_rect.bottom + label_height;
    return to_int(m_rect.bottom - (v - m_display_min) * (m_rect.bottom - m_rect.top) / (m_display_max - m_display_min)) +
           label_height;
}

double CRowScale::RoundValue(double v, int b, bool up) const {
    if (!std::isfinite(v) || std::fabs(v) > kInt64Limit || v == 0) return v;
    if (b <= 0) {
        const double e = std::pow(10.0, 1 - b);
        const double scaled = v * e;
        if (!std::isfinite(scaled) || std::fabs(scaled) > kInt64Limit) return v;  // too fine to round in 64 bits
        const int64_t g = int64_t(scaled);
        const double f = scaled - double(g);
        if (f > 0.5) return double(g + 1) / e;
        if (f < -0.5) return double(g - 1) / e;
        return double(g) / e;
    }
    if (b > 18) return v;  // 10^(b-1) no longer fits the integer step
    const double factor = m_signal ? m_signal->factor : 1.0;
    if (factor == 0) return 0;
    const int64_t e = pow10i(b - 1);
    const double af = std::fabs(factor);
    int k = 1;
    if (af < 1) {
        const double l = std::log10(1 / af);
        k = std::isfinite(l) ? int(std::min(l, 1000.0)) : 1000;
    }
    if (k >= b) k = b - 1;
    const double multiplier = k >= 1 ? double(pow10i(k - 1)) : 1.0;
    const double w = v * multiplier;
    if (std::fabs(w) > kInt64Limit) return v;
    int64_t g = int64_t(w);
    if (up) g += e - 1;
    return double(g / e * e) / multiplier;
}

std::string CRowScale::FormatTick(double v, int b, core::NumberFor reader) const {
    const QString text = QString::fromUtf8(FormatValue(v, 0, reader));
    return text.left(std::abs(b) + 5).toStdString();
}

int CRowScale::Overlaps(int top, int bottom) const { return m_rect.top <= bottom && m_rect.bottom >= top ? 1 : 0; }

int CRowScale::HitTopHandle(QPoint p) const {
    const int y0 = m_rect.top > 0 ? m_rect.top - 1 : m_rect.top;
    return p.x() >= m_rect.right - 6 && p.x() <= m_rect.right && p.y() >= y0 && p.y() < y0 + 5 ? 1 : 0;
}

int CRowScale::HitBottomHandle(QPoint p) const {
    return p.x() >= m_rect.right - 6 && p.x() <= m_rect.right && p.y() >= m_rect.bottom - 4 &&
                   p.y() <= m_rect.bottom
               ? 1
               : 0;
}

int CRowScale::HitBody(QPoint p) const {
    return p.x() >= m_rect.right - 12 && p.x() < m_rect.right && p.y() >= m_rect.top && p.y() < m_rect.bottom ? 1 : 0;
}

int CRowScale::IntervalLimit(int height) {
    int m = std::max((height + 5) / 50, 0);
    return m % 2 ? m + 1 : m;
}

int CRowScale::IntervalCount(int height, int width, TextExtent max_text, TextExtent min_text, bool* vertical) {
    const int m = IntervalLimit(height);
    const bool rotated = !(max_text.width + 3 < width && min_text.width + 3 < width);
    if (vertical) *vertical = rotated;
    int e = 0;
    if (rotated) {
        const int longest = std::max(max_text.width, min_text.width);
        if (max_text.height < width && min_text.height < width && longest > 0) e = height / longest;
    } else if (max_text.height > 0) {
        e = height / max_text.height;
    }
    e = std::min(std::abs(e), m);
    if (e > 9) return 10;
    if (e >= 4) return 4;
    if (e == 3) return 2;
    return e;
}

double CRowScale::StretchRange(double r) {
    if (std::trunc(r) < r || r > 100000000.0) return r * 1.000001;
    return r;
}

int CRowScale::DigitPosition(double r) {
    int o = int(std::trunc(std::log10(r)));
    if (o == 0 && r > -1 && r < 1) o = -1;
    return o;
}

void CRowScale::ResetTicks() {
    const int label_height = LabelHeight();
    m_tick_y.fill(m_rect.top + label_height);
    m_tick_y[1] = m_rect.bottom + label_height;
    m_tick_values.fill(0);
    m_tick_count = 2;
}

void CRowScale::Draw(CDC& dc) {
    const int label_height = LabelHeight();
    const GdiRect r{m_rect.left, m_rect.top + label_height, m_rect.right, m_rect.bottom + label_height};
    if (r.right > r.left) {
        const QRgb c = rgb_of(m_colour);
        for (int y = r.top; y <= r.bottom; ++y) dc.SetPixel(r.right - 1, y, c);
        for (int x = r.right - 2; x <= r.right; ++x) {
            dc.SetPixel(x, r.top, c);
            dc.SetPixel(x, r.bottom, c);
        }
    }
    ResetTicks();
    // The record's no-scale flag.
    if (!(m_signal && m_signal->bit_display_changed)) DrawValueScale(dc);
    m_tick_count = std::max(m_tick_count, 2);
}

bool CRowScale::EndsRoundToThemselves(int o) const {
    return RoundValue(m_display_max, o) == m_display_max && RoundValue(m_display_min, o) == m_display_min;
}

double CRowScale::FirstTick(int o) const {
    if (m_display_min >= std::trunc(m_display_min)) return RoundValue(m_display_min, o);
    return RoundValue(m_display_min * 1.000001, o, true);
}

bool CRowScale::TickTextsRepeat(double first, double step, int o, double limit) const {
    std::string previous;
    for (int i = 0; i < kMaxTicks && step > 0 && first + i * step <= limit; ++i) {
        std::string text = FormatTick(RoundValue(first + i * step, o), o, core::NumberFor::person);
        if (i > 0 && text == previous) return true;
        previous = std::move(text);
    }
    return false;
}

void CRowScale::DrawTickText(CDC& dc, const QString& text, int tick_y, bool vertical) {
    const int top = m_rect.top + LabelHeight(), bottom = m_rect.bottom + LabelHeight();
    const TextExtent te = text_extent(m_tick_font, text);
    if (vertical) {
        const int x = m_rect.right - te.height - 3;
        int y = tick_y + te.width / 2 - 1;
        if (y > bottom) y = bottom;
        if (y - te.width < top) y = top + te.width;
        dc.RotatedTextOut(m_tick_font, x, y, text, m_colour, ui::sys_colorref(ui::kColorBtnFace));
        return;
    }
    int text_top = tick_y + 1 - te.height / 2;
    if (text_top > bottom || text_top + te.height < top) return;
    if (text_top + te.height > bottom + 4) text_top = bottom + 4 - te.height;
    if (text_top < top - 1) text_top = top - 1;
    dc.TextOut(m_tick_font, m_rect.right - te.width - 4, text_top, text, kWholeSurface, m_colour,
               ui::sys_colorref(ui::kColorBtnFace));
}

void CRowScale::DrawValueScale(CDC& dc) {
    if (!StoredShown()) return;
    const int height = m_rect.Height();
    int n = 0;
    bool vertical = false;
    const QString max_text = QString::fromUtf8(FormatValue(m_display_max, 1, core::NumberFor::person));
    const QString min_text = QString::fromUtf8(FormatValue(m_display_min, 1, core::NumberFor::person));
    if (!max_text.isEmpty() && !min_text.isEmpty())
        n = IntervalCount(height, m_rect.Width(), text_extent(m_tick_font, max_text),
                          text_extent(m_tick_font, min_text), &vertical);
    double r = m_display_max - m_display_min;
    // An empty range keeps its two end ticks unrounded: there is no
    // logarithm of 0 to take.
    if (!(r > 0) || !std::isfinite(r)) {
        m_tick_values[0] = m_display_max;
        m_tick_values[1] = m_display_min;
        return;
    }
    r = StretchRange(r);
    int o = DigitPosition(r);
    // The top end counts with a small margin above it, on either side of 0.
    const double limit = m_display_max + std::fabs(m_display_max) * 0.000001;
    if (n == 0) {
        if (EndsRoundToThemselves(o) && o > 0 && has_no_fraction(r / 2)) --o;
        const double step = RoundValue(r * 0.5, o);
        const double first = FirstTick(o);
        double last = first;
        for (int i = 0; i <= 100 && first + i * step <= limit; ++i) last = RoundValue(first + i * step, o);
        m_tick_values[1] = first;
        m_tick_values[0] = last;
        m_tick_digit = o;
        return;
    }
    if (EndsRoundToThemselves(o) && has_no_fraction(r / n)) --o;
    double step = RoundValue(r / n, o);
    if (step == 0) {
        o += o < 0 ? -1 : 1;
        step = RoundValue(r / n, o);
    }
    double first = FirstTick(o);
    // A driver that shows whole numbers would label ticks of a finer step
    // alike ("0, 1, 1"): such a scale steps by whole units.
    if (o < 1 && TickTextsRepeat(first, step, o, limit)) {
        o = 1;
        step = std::max(RoundValue(r / n, o), 1.0);
        first = FirstTick(o);
    }
    m_tick_digit = o;
    const int top = m_rect.top + LabelHeight(), bottom = m_rect.bottom + LabelHeight();
    int count = 0;
    for (int i = 0; count < kMaxTicks && first + i * step <= limit; ++i) {
        const double v = RoundValue(first + i * step, o);
        const int y = ValueToY(v);
        if (y > top + 2 && y < bottom - 2) dc.SetPixel(m_rect.right - 2, y, rgb_of(m_colour));
        m_tick_y[size_t(count)] = y;
        m_tick_values[size_t(count)] = v;
        ++count;
        DrawTickText(dc, QString::fromStdString(FormatTick(v, o, core::NumberFor::person)), y, vertical);
        if (step == 0) break;
    }
    m_tick_count = count;
}

}  // namespace korvex::sigwin
