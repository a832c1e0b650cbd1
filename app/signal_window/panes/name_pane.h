#pragma once
// The signal-name pane left of the signal area: a label per signal of the
// window's online set at the height of its row, with the row's scale
// beside it. The mouse code moves and resizes rows through it.
#include <QFont>
#include <QPoint>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/signal_row.h"
#include "korvex/address_record.h"
#include "signal_window/panes/pane_sash.h"
#include "signal_window/panes/row_scale.h"
#include "signal_window/drawing/surface.h"

namespace korvex::core {
struct OnlineSet;
}

namespace korvex::sigwin {

class CGraphic;

struct SignalNameLabel {
    AddressRecord* m_signal = nullptr;
    // Noted when the label is made: its record may go before the label does.
    bool m_computed = false;
    CRowScale m_row_scale;
    int32_t m_window_index = 0;
    int32_t m_text_top = 0;     // pane coordinates, like the rectangle
    int32_t m_text_height = 0;  // as last drawn
    QFont m_second_font;
    QString m_text;
    GdiRect m_rect;
    uint32_t m_colour = 0;
    CGraphic* m_owner = nullptr;

    void SetColour(uint32_t colour);
    bool IsComputed() const;
};

// Text of a signal's label by "AddressDisplay".
QString signal_label_text(const AddressRecord& signal, int address_display);

// Row order of an online set after a row move: top, bottom, address text.
int CompareSignalRows(const SignalRow& a, const SignalRow& b);

// Strings of the five status rows of a cycle-exact recording.
inline constexpr uint32_t kStrStatusRows[5] = {77, 78, 79, 80, 81};

class CSignalNamePane : public CPaneSash {
public:
    CSignalNamePane();
    ~CSignalNamePane();
    CSignalNamePane(const CSignalNamePane&) = delete;
    CSignalNamePane& operator=(const CSignalNamePane&) = delete;

    void RecreateFont();
    void Rebuild(CDC& dc, int window_index, int height, int width);
    void Draw(CDC& dc);
    void Relayout(CDC& dc, int width);
    // part: 1 label or row body, 2 top handle, 3 bottom handle. With
    // `row_index` the index is a row index, and computed labels are no hit.
    int HitTest(QPoint p, int* index, int* part, bool row_index) const;
    int IsOnTopHandle(QPoint p) const;
    int IsOnBottomHandle(QPoint p) const;
    int IsOnBody(QPoint p) const;
    // phase 0 anchor, 1 move, 2 top edge, 3 bottom edge; y in window
    // coordinates plus the vertical offset.
    void DragRow(CDC& dc, int label, int window_index, int phase, int y);
    // mode 1 move, 2 top edge, 3 bottom edge.
    void SnapRow(int window_index, int label, int mode);
    SignalNameLabel* GetLabel(int index) const;
    // A configuration was loaded meanwhile: the computed signals' records the
    // labels point at are freed. Forgotten until the next rebuild, so that
    // nothing reads through them.
    void ForgetSignals();
    CRowScale* GetRowScale(int index) const;
    static int CompareItems(const SignalNameLabel& a, const SignalNameLabel& b);

    int LabelCount() const { return int(m_labels.size()); }
    // y at which the value pane draws the signal's value: its label's text
    // top in window coordinates after the last rebuild; -1 unknown.
    int LabelTextY(const AddressRecord* signal) const;
    // Row index of a label: the computed labels before it not counted.
    int RowIndexOf(int label) const;

    // The window's vertical offset: record coordinates = pane coordinates
    // + this. The window owns it, so labels and traces never part.
    int ScrollY() const;

    CGraphic* m_owner = nullptr;
    int32_t m_drag_anchor = 0;
    QFont m_font;

private:
    struct TextY {
        const AddressRecord* signal;
        int y;
    };
    int LabelHeight() const;
    core::OnlineSet* Set(int window_index) const;
    int PerSet(int window_index) const;
    bool CycleExact() const;
    void AddLabel(CDC& dc, AddressRecord* signal, const QString& text, int window_index, int status_row);
    // Lays out in columns of width w the row scales that overlap [top,
    // bottom] (and the scales overlapping those); the group's leftmost edge.
    int LayoutColumns(int top, int bottom, int w);
    int PlaceBracket(int top, int bottom, int x0, GdiRect* bracket);
    void StackLabels(int top, int bottom);
    int TextHeight(const SignalNameLabel& label) const;
    // Indices of the labels whose row scales overlap [top, bottom], and of
    // every scale overlapping those, in label order.
    std::vector<int> OverlapGroup(int top, int bottom) const;
    int LabelsRightEdge(int top, int bottom, const SignalNameLabel* except) const;
    void DrawLabel(CDC& dc, SignalNameLabel& label);
    void Sort();
    // Writes a label's row (pane coordinates) to the record and its row.
    void WriteRow(SignalNameLabel& label, int window_index, int label_index, int top, int bottom);
    void NoteTextY(const SignalNameLabel& label);

    std::vector<std::unique_ptr<SignalNameLabel>> m_labels;
    std::vector<TextY> m_text_y;
};

}  // namespace korvex::sigwin
