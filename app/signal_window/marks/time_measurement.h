#pragma once
// Time-difference bars of a signal window. The entries live in the online
// set (and so in the project); the window mirrors each entry with a bar
// that knows its pixels, fonts and last drawn label. A bar refers to its
// entry by index, so the entry array may move without re-pointing.
#include <QFont>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/config/project_config_record.h"
#include "signal_window/drawing/surface.h"

namespace korvex::sigwin {

class CGraphic;

class CTimeMeasurement {
public:
    CTimeMeasurement(CGraphic* owner, int entry);

    void SetStartTime(int64_t t);
    void SetEndTime(int64_t t);
    void SetStartX(int32_t x);
    void SetEndX(int32_t x);
    // Drags an end of a free bar; crossing the other end swaps their roles.
    void MoveStart(int32_t x);
    void MoveEnd(int32_t x);
    void SetBitLevel(int32_t level);
    int32_t GetLineY() const { return m_line_y; }
    std::string GetText() const;
    int HitTest(int x, int y) const;
    void Draw(CDC& dc);

    // Both ends' pixels from the entry's times.
    void UpdatePixels();
    bool IsFree() const { return m_signal < 0; }
    bool Overlaps(const CTimeMeasurement& other) const;
    // The handles exist only on a bar wider than its label by more than 16.
    bool StartHandleHit(int x, int y) const;
    bool EndHandleHit(int x, int y) const;
    core::TimeMeasurementEntry* Entry() const;
    // Row of the attached signal in the window's set: top and bottom (row
    // coordinates), its 1-based position and colour; false when the
    // signal left the set.
    bool AttachedRow(int* top, int* bottom, int* position, uint32_t* colour) const;

    int m_entry;  // index of the entry in the set
    QFont m_label_font;
    QFont m_print_font;
    uint32_t m_erase_pen = 0xFFFFFF;
    int32_t m_start_x = 0, m_end_x = 0;
    int32_t m_line_y = 10;
    int32_t m_drawn_start_x = 0, m_drawn_end_x = 0;
    int32_t m_drawn_line = 0;  // the arrow line's y as last drawn, wiped with the label
    GdiRect m_label_rect;
    int32_t m_selected = 0;
    int32_t m_signal = -1;
    int32_t m_row_top = 0;
    uint32_t m_signal_colour = 0;
    int32_t m_bit_level = 0;
    CGraphic* m_owner;
    int32_t m_highlighted = 0;
    // Set while Highlight and Unhighlight draw the label away in white.
    bool m_erasing = false;

private:
    int LabelCentreY() const { return (m_label_rect.top + m_label_rect.bottom) / 2; }
    bool HandlesShown() const { return m_label_rect.Width() + 16 < int64_t(m_end_x) - m_start_x; }
    void DrawLabel(CDC& dc, uint32_t pen, uint32_t text_colour, uint32_t background);
    void DoubleArrowLine(CDC& dc, uint32_t pen, int y, int x1, int x2, int x3, int x4) const;
};

class CTimeMeasurementList {
public:
    CTimeMeasurementList() = default;
    ~CTimeMeasurementList() = default;
    CTimeMeasurementList(const CTimeMeasurementList&) = delete;
    CTimeMeasurementList& operator=(const CTimeMeasurementList&) = delete;

    void Attach(CGraphic* owner);
    int Load();
    void Free();
    void Reattach();
    // With the flag the number of bars, else the set's measurement count.
    int GetCount(bool bars = true) const;
    CTimeMeasurement* GetAt(int n) const;
    int Add(int32_t signal);
    int RemoveAt(int n);
    int RemoveSelected();
    void ArrangeLines();
    int GetLabelHeight() const;
    int HitStart(int x, int y) const;
    int HitEnd(int x, int y) const;
    int FindAt(int x, int y, int mode) const;
    // `rect` all zero: the signal area.
    void DrawOne(CDC& dc, int n, GdiRect rect, bool buffered);
    void DrawAll(CDC& dc, GdiRect rect, bool buffered);
    void Highlight(CDC& dc, int n);
    void Unhighlight(CDC& dc, int n);

    uint32_t m_white_pen = 0xFFFFFF;

private:
    std::vector<core::TimeMeasurementEntry>* Entries() const;
    int Nearest(int x, int y, bool start, bool free_only) const;
    // A bar for entry i with its signal, bit level and pixels.
    std::unique_ptr<CTimeMeasurement> MirrorEntry(size_t i) const;
    void EraseLabel(CDC& dc, int n);

    std::vector<std::unique_ptr<CTimeMeasurement>> m_bars;
    CGraphic* m_owner = nullptr;
};

}  // namespace korvex::sigwin
