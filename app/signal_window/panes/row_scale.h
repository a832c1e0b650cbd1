#pragma once
// The row scale of one signal row in the name pane: a bracket over the
// row's vertical extent and, while a stored file is shown, a value scale
// whose ticks the grid overlay and the printed page read.
#include <QFont>
#include <QPoint>
#include <array>
#include <cstdint>
#include <string>

#include "core/config/language_library.h"
#include "korvex/address_record.h"
#include "signal_window/panes/pane_text.h"
#include "signal_window/drawing/surface.h"

namespace korvex::core {
class CPseudoSignalTable;
}

namespace korvex::sigwin {

class CGraphic;

class CRowScale {
public:
    static constexpr int kMaxTicks = 20;

    CRowScale();

    void Bind(AddressRecord* signal, int window_index, const GdiRect& rect, uint32_t colour);
    // The display range from the signal: a computed signal's from the
    // table, else its explicit or observed raw range scaled; the ends
    // ordered so the maximum is never below the minimum.
    void SetDisplayRange(core::CPseudoSignalTable* computed);
    void SetDisplayRange(double maximum, double minimum);
    void Draw(CDC& dc);

    int ValueToY(double v) const;
    double RoundValue(double v, int b, bool up = false) const;
    std::string FormatTick(double v, int b, core::NumberFor reader) const;
    int Overlaps(int top, int bottom) const;
    GdiRect GetRect() const { return m_rect; }
    void SetRect(const GdiRect& rect) { m_rect = rect; }
    int HitTopHandle(QPoint p) const;
    int HitBottomHandle(QPoint p) const;
    int HitBody(QPoint p) const;

    // The arithmetic of the value scale, on its own for the layout.
    // m: intervals the height allows, even.
    static int IntervalLimit(int height);
    // n from the height, the width and the two end texts' cells; `vertical`
    // says whether the texts go rotated.
    static int IntervalCount(int height, int width, TextExtent max_text, TextExtent min_text, bool* vertical);
    // r stretched by 1.000001 when it has a fraction or exceeds 10^8.
    static double StretchRange(double r);
    // o: the decimal logarithm of r truncated; -1 for a fraction below 1.
    static int DigitPosition(double r);

    uint32_t m_colour = 0;
    CGraphic* m_owner = nullptr;
    AddressRecord* m_signal = nullptr;
    int32_t m_tick_count = 0;
    std::array<int32_t, kMaxTicks> m_tick_y{};
    std::array<double, kMaxTicks> m_tick_values{};
    GdiRect m_rect;
    double m_display_max = 0;
    double m_display_min = 0;
    QFont m_tick_font;
    int32_t m_window_index = 0;
    // The digit position the ticks were formatted at (FormatTick's b).
    int32_t m_tick_digit = 0;

private:
    int LabelHeight() const;
    bool StoredShown() const;
    bool DriverLoaded() const;
    std::string FormatValue(double v, int mode, core::NumberFor reader) const;
    void ResetTicks();
    void DrawValueScale(CDC& dc);
    // First tick value of a range starting at the minimum, at digit o.
    double FirstTick(int o) const;
    bool EndsRoundToThemselves(int o) const;
    // Two neighbouring ticks of this walk would carry the same text.
    bool TickTextsRepeat(double first, double step, int o, double limit) const;
    void DrawTickText(CDC& dc, const QString& text, int tick_y, bool vertical);
};

}  // namespace korvex::sigwin
