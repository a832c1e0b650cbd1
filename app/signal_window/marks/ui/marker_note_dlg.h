#pragma once
// The note popup of a signal marker (template 294): a frameless window
// with one multi-line edit (1050) that grows by whole lines with its text,
// tied by a grey arrow to the marked point of the signal window.
#include <QDialog>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <array>
#include <functional>
#include <string>

#include "core/config/project_config_record.h"
#include "signal_window/drawing/surface.h"

class QTextEdit;

namespace korvex::sigwin {

class CGraphic;

inline constexpr int kNoteTemplate = 294;
inline constexpr int kNoteEdit = 1050;
inline constexpr int kNoteOkIcon = 281;
inline constexpr int kNoteCancelIcon = 282;

// x + d for a note's column, kept far enough inside the int range that
// further sums cannot overflow (a note far outside the file maps to the
// largest column).
inline int32_t note_column(int64_t x, int64_t d = 0) {
    const int64_t limit = int64_t(1) << 29;
    const int64_t v = x + d;
    return int32_t(v < -limit ? -limit : v > limit ? limit : v);
}

// The three corners of the arrow head at `tip` for an arrow from `end`:
// 8 pixels long, 4 wide; a direction within 1e-9 of an axis counts as on
// it, so heads of straight arrows are symmetric.
std::array<QPoint, 3> arrow_head(QPoint tip, QPoint end);

// The arrow from `end` to `tip` limited to `area`: grey on screen (white
// when erasing), darker and wider on paper.
void draw_note_arrow(CDC& dc, const GdiRect& area, QPoint tip, QPoint end, bool printed, bool erase);

// The text as the edit shows it: line feeds without a carriage return
// before them were soft line ends and are dropped, so the text re-flows.
QString text_for_edit(const std::string& note);

// The client area of the popup: white, holding the edit.
class CMarkerNoteClient : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CMarkerNoteDlg : public QDialog {
public:
    CMarkerNoteDlg(CDC* dc, CGraphic* window);
    ~CMarkerNoteDlg() override;

    // Sets up the popup (OnInitDialog) and runs it modally through the
    // dialog runner: QDialog::Accepted after OK, else Rejected.
    int DoModal();
    bool OnInitDialog();
    void DrawArrow(int left, int top, int right, int bottom, bool printed, bool erase);
    void SizeTo(int w, int h);
    QSize MeasureText(const QString& text) const;
    void OnOK();
    // Line height of the edit's font.
    int LineHeight() const;
    // Lines the edit shows (wrapped lines counted one by one).
    int LineCount() const;
    QWidget* Client() const { return m_client; }
    QTextEdit* Edit() const { return m_edit; }

    std::string m_text;
    int m_grab_x = 0, m_grab_y = 0;
    CDC* m_dc;
    CGraphic* m_window;
    int m_tip_x = 0, m_tip_y = 0;
    int m_end_x = 0, m_end_y = 0;
    int m_popup_x = 0, m_popup_y = 0;
    // Finds the edited marker (null: a new note). Looked up at each use:
    // what runs while the note is open may move or remove the set's markers.
    std::function<core::SignalMarker*()> m_marker;
    int m_note_width = 0, m_note_height = 0;
    bool m_committed = false;

protected:
    void done(int result) override;
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FitToText();
    void PlaceEdit();
    void CommitIfOutside();
    QPoint ToWindow(QPoint global) const;
    // The edit's lines as the user sees them, hard breaks as "\r\n" and
    // wrapped line ends as "\n".
    std::string ReadLines() const;
    QStringList ShownLines() const;

    CMarkerNoteClient* m_client;
    QTextEdit* m_edit;
    bool m_arrow_drawn = false;
    bool m_initialised = false;
};

}  // namespace korvex::sigwin
