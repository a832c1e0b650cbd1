#include "signal_window/marks/ui/marker_note_dlg.h"

#include <QAbstractTextDocumentLayout>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

#include "signal_window/window/graphic.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/pictures/pictures.h"

namespace korvex::sigwin {

namespace {

constexpr uint32_t kArrowScreen = 0xA0A0A0;
constexpr uint32_t kArrowPaper = 0x808080;
constexpr uint32_t kNoteWhite = 0xFFFFFF;
constexpr int kFrame = 2;  // the popup's border around its client area

// Fills the triangle row by row over exact edge crossings, so a triangle
// symmetric about a pixel row or column is filled symmetrically.
void fill_triangle(CDC& dc, const std::array<QPoint, 3>& p, QRgb rgb) {
    const int top = std::min({p[0].y(), p[1].y(), p[2].y()});
    const int bottom = std::max({p[0].y(), p[1].y(), p[2].y()});
    for (int y = top; y <= bottom; ++y) {
        double lo = 1e18, hi = -1e18;
        for (int i = 0; i < 3; ++i) {
            const QPoint a = p[size_t(i)], b = p[size_t((i + 1) % 3)];
            if (y < std::min(a.y(), b.y()) || y > std::max(a.y(), b.y())) continue;
            if (a.y() == b.y()) {
                lo = std::min({lo, double(a.x()), double(b.x())});
                hi = std::max({hi, double(a.x()), double(b.x())});
                continue;
            }
            const double x = a.x() + double(y - a.y()) * (b.x() - a.x()) / (b.y() - a.y());
            lo = std::min(lo, x);
            hi = std::max(hi, x);
        }
        for (int x = int(std::ceil(lo - 1e-9)); x <= int(std::floor(hi + 1e-9)); ++x) dc.SetPixel(x, y, rgb);
    }
}

// Cuts the segment a-b to the rectangle (Liang-Barsky); false when
// nothing of it lies inside. A note far outside the file puts an end
// billions of pixels away, too far to walk pixel by pixel.
bool clip_segment(QPoint& a, QPoint& b, const QRect& r) {
    if (r.contains(a) && r.contains(b)) return true;
    const double x0 = a.x(), y0 = a.y(), dx = double(b.x()) - x0, dy = double(b.y()) - y0;
    double t0 = 0, t1 = 1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - r.left(), r.right() - x0, y0 - r.top(), r.bottom() - y0};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    const QPoint from(int(std::lround(x0 + t0 * dx)), int(std::lround(y0 + t0 * dy)));
    b = QPoint(int(std::lround(x0 + t1 * dx)), int(std::lround(y0 + t1 * dy)));
    a = from;
    return true;
}

// The edit of the popup: its text keeps 5 pixels from the left and right.
class NoteEdit : public QTextEdit {
public:
    explicit NoteEdit(QWidget* parent) : QTextEdit(parent) { setViewportMargins(5, 0, 5, 0); }
};

}  // namespace

std::array<QPoint, 3> arrow_head(QPoint tip, QPoint end) {
    const double angle = std::atan2(double(tip.y() - end.y()), double(tip.x() - end.x()));
    double c = std::cos(angle), s = std::sin(angle);
    if (std::fabs(c) < 1e-9) c = 0;
    if (std::fabs(s) < 1e-9) s = 0;
    return {tip, QPoint(tip.x() - int(std::trunc(2 * s + 8 * c)), tip.y() + int(std::trunc(2 * c - 8 * s))),
            QPoint(tip.x() + int(std::trunc(2 * s - 8 * c)), tip.y() - int(std::trunc(8 * s + 2 * c)))};
}

void draw_note_arrow(CDC& dc, const GdiRect& area, QPoint tip, QPoint end, bool printed, bool erase) {
    const std::array<QPoint, 3> head = arrow_head(tip, end);
    if (printed && dc.IsPrinting()) {
        QPainter* p = dc.Painter();
        if (!p) return;
        const QColor grey = rgb_of(kArrowPaper);
        p->save();
        p->setClipRect(area.ToQRect(), Qt::IntersectClip);
        p->setPen(QPen(grey, std::max(area.right / 1800, 0)));
        p->setBrush(grey);
        p->drawLine(tip, end);
        p->drawPolygon(head.data(), 3);
        p->restore();
        return;
    }
    if (area.Empty()) return;
    const uint32_t colour = erase ? kNoteWhite : printed ? kArrowPaper : kArrowScreen;
    const int width = area.right <= 3000 ? 1 : area.right / 1800;
    const QRect rect = area.ToQRect();
    CMemDC mem(dc, rect);
    mem.dc().CopyFrom(dc, rect, rect.topLeft());
    QPoint a = tip, b = end;
    if (clip_segment(a, b, rect.adjusted(-width, -width, width, width)))
        mem.dc().ColourLine(a.x(), a.y(), b.x(), b.y(), colour, width);
    fill_triangle(mem.dc(), head, rgb_of(colour));
}

QString text_for_edit(const std::string& note) {
    const QString text = QString::fromStdString(note);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch == QLatin1Char('\r')) {
            // A hard break stays a line break; a lone carriage return breaks nothing.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('\n')) {
                out += QLatin1Char('\n');
                ++i;
            }
            continue;
        }
        if (ch == QLatin1Char('\n')) continue;  // a soft line end: the text re-flows
        out += ch;
    }
    return out;
}

void CMarkerNoteClient::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Qt::white); }

// ---- the popup ---------------------------------------------------------------------

CMarkerNoteDlg::CMarkerNoteDlg(CDC* dc, CGraphic* window)
    : QDialog(window, Qt::Popup | Qt::FramelessWindowHint), m_dc(dc), m_window(window) {
    setObjectName(ui::control_name(kNoteTemplate));
    m_client = new CMarkerNoteClient(this);
    m_client->setAutoFillBackground(false);
    for (int id : {ui::kIdOk, ui::kIdCancel}) {
        auto* button = ui::with_id(new QPushButton(m_client), id);
        button->setAutoDefault(false);
        button->setGeometry(0, 0, 16, 16);
        // The note is committed by a click outside and cancelled with Esc;
        // the buttons stay out of sight, as the edit covers the whole note.
        button->hide();
        connect(button, &QPushButton::clicked, this, [this, id] {
            if (id == ui::kIdOk) OnOK();
            else reject();
        });
    }
    m_edit = ui::with_id(new NoteEdit(m_client), kNoteEdit);
    m_edit->setFrameStyle(QFrame::NoFrame);
    m_edit->setAcceptRichText(false);
    m_edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_edit->document()->setDocumentMargin(0);
    m_edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_edit->setLineWrapMode(QTextEdit::FixedPixelWidth);
    m_edit->setFont(window ? window->NoteFont() : program_font("MS Sans Serif", 11, 150));
    m_edit->raise();
    QPalette palette = m_edit->palette();
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Window, Qt::white);
    m_edit->setPalette(palette);
    m_edit->setAutoFillBackground(true);
    SizeTo(80, 21);
}

CMarkerNoteDlg::~CMarkerNoteDlg() = default;

int CMarkerNoteDlg::DoModal() {
    OnInitDialog();
    return ui::run_modal(*this);
}

QPoint CMarkerNoteDlg::ToWindow(QPoint global) const {
    return m_window ? m_window->Client()->mapFromGlobal(global) : global;
}

bool CMarkerNoteDlg::OnInitDialog() {
    m_initialised = true;
    const QPoint p = QCursor::pos() - QPoint(m_grab_x, m_grab_y);
    {
        const QSignalBlocker quiet(m_edit);
        m_edit->setPlainText(text_for_edit(m_text));
    }
    m_edit->selectAll();
    m_edit->ensureCursorVisible();
    // The popup opens with the edit as its focus child, so typing goes
    // into the note, not into the window below.
    m_edit->setFocus(Qt::PopupFocusReason);
    m_popup_x = p.x() + 20;
    m_popup_y = p.y() + 10;
    const QPoint tip = ToWindow(p);
    const QPoint end = ToWindow(QPoint(m_popup_x, m_popup_y + m_client->height() / 2));
    m_tip_x = tip.x();
    m_tip_y = tip.y();
    m_end_x = end.x();
    m_end_y = end.y();
    const GdiRect area = m_window ? m_window->SignalArea() : GdiRect{};
    core::SignalMarker* marker = m_marker ? m_marker() : nullptr;
    if (!m_text.empty() && marker && m_window) {
        marker->popup_open = 1;
        const QSize size = MeasureText(QString::fromStdString(m_text));
        const int set = m_window->m_window_index;
        const int label_height = m_window->m_measurements.GetLabelHeight();
        m_tip_x = note_column(m_window->TimeToX(marker->point_time, set));
        m_tip_y = label_height + marker->point_y - m_window->m_scroll_y;
        m_end_x = note_column(m_window->TimeToX(marker->note_time, set), size.width() / 2);
        m_end_y = label_height + marker->note_y - m_window->m_scroll_y + size.height() / 2;
    } else {
        DrawArrow(area.left, area.top, area.right, area.bottom, false, false);
    }
    move(m_popup_x, m_popup_y);
    if (auto* ok = ui::find_control<QPushButton>(this, ui::kIdOk)) ok->setIcon(ui::picture_icon(kNoteOkIcon));
    if (auto* cancel = ui::find_control<QPushButton>(this, ui::kIdCancel))
        cancel->setIcon(ui::picture_icon(kNoteCancelIcon));
    m_committed = false;
    connect(m_edit, &QTextEdit::textChanged, this, &CMarkerNoteDlg::FitToText, Qt::UniqueConnection);
    // A marker kept without a popup size (none was ever stored) opens as a new note does.
    if (marker && marker->popup_width > 0)
        SizeTo(marker->popup_width, marker->popup_height);
    else
        SizeTo(80, 21);
    return true;
}

void CMarkerNoteDlg::DrawArrow(int left, int top, int right, int bottom, bool printed, bool erase) {
    if (!m_dc) return;
    const GdiRect area{left, top, right, bottom};
    draw_note_arrow(*m_dc, area, QPoint(m_tip_x, m_tip_y), QPoint(m_end_x, m_end_y), printed, erase);
    m_arrow_drawn = !erase;
    if (m_window && !printed && m_dc->Image() == &m_window->Front()) m_window->ShowFront(area.ToQRect());
}

void CMarkerNoteDlg::SizeTo(int w, int h) {
    if (h <= 20) h = 21;
    w = std::max(w, 6);
    resize(w + 2 * kFrame, h + 2 * kFrame);
    m_client->setGeometry(kFrame, kFrame, w, h);
    PlaceEdit();
    // What a size change does to the arrow: it follows the note's middle.
    if (!m_window || !m_initialised) return;
    const GdiRect area = m_window->SignalArea();
    if (m_arrow_drawn) DrawArrow(area.left, area.top, area.right, area.bottom, false, true);
    QPoint end;
    if (const core::SignalMarker* marker = m_marker ? m_marker() : nullptr) {
        const QSize size = MeasureText(ShownLines().join(QLatin1Char('\n')));
        const int label_height = m_window->m_measurements.GetLabelHeight();
        end = QPoint(note_column(m_window->TimeToX(marker->note_time, m_window->m_window_index), size.width() / 2),
                     label_height + marker->note_y + size.height() / 2 - m_window->m_scroll_y);
    } else {
        end = ToWindow(QPoint(x() + width() / 2, y() + height() / 2));
    }
    m_end_x = end.x();
    m_end_y = end.y();
    DrawArrow(area.left, area.top, area.right, area.bottom, false, false);
    update();
}

void CMarkerNoteDlg::PlaceEdit() {
    m_edit->setGeometry(1, 1, std::max(m_client->width() - 5, 1), std::max(m_client->height() - 4, 1));
    m_edit->setLineWrapColumnOrWidth(std::max(m_edit->width() - 10, 1));
}

int CMarkerNoteDlg::LineHeight() const { return QFontMetrics(m_edit->font()).height(); }

namespace {

// Calls f(line text, hard break after it, last line) for every line the
// edit shows.
template <class F>
void for_each_shown_line(QTextEdit* edit, F f) {
    QTextDocument* doc = edit->document();
    doc->documentLayout()->documentSize();  // lays the whole text out
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        const QString text = block.text();
        const bool last_block = !block.next().isValid();
        const QTextLayout* layout = block.layout();
        const int lines = layout ? layout->lineCount() : 0;
        if (lines == 0) {
            f(text, !last_block, last_block);
            continue;
        }
        for (int i = 0; i < lines; ++i) {
            const QTextLine line = layout->lineAt(i);
            const bool block_end = i == lines - 1;
            f(text.mid(line.textStart(), line.textLength()), block_end && !last_block, block_end && last_block);
        }
    }
}

}  // namespace

int CMarkerNoteDlg::LineCount() const {
    int count = 0;
    for_each_shown_line(m_edit, [&](const QString&, bool, bool) { ++count; });
    return count;
}

std::string CMarkerNoteDlg::ReadLines() const {
    QString text;
    for_each_shown_line(m_edit, [&](const QString& line, bool hard, bool last) {
        text += line;
        if (hard) text += QLatin1String("\r\n");
        else if (!last) text += QLatin1Char('\n');
    });
    return text.toStdString();
}

QStringList CMarkerNoteDlg::ShownLines() const {
    QStringList lines;
    for_each_shown_line(m_edit, [&](const QString& line, bool, bool) { lines << line; });
    return lines;
}

void CMarkerNoteDlg::FitToText() { SizeTo(m_client->width(), LineCount() * LineHeight() + 5); }

QSize CMarkerNoteDlg::MeasureText(const QString& text) const {
    const QFontMetrics metrics(m_edit->font());
    int w = 0, h = 0;
    for (const QString& line : (text + QLatin1Char(' ')).split(QLatin1Char('\n'))) {
        w = std::max(w, metrics.horizontalAdvance(line));
        h += metrics.height();
    }
    return QSize(w, h);
}

void CMarkerNoteDlg::OnOK() {
    m_text = ReadLines();
    if (m_marker) {
        if (core::SignalMarker* marker = m_marker()) {
            marker->popup_width = m_client->width();
            marker->popup_height = m_client->height();
            marker->popup_open = 0;
        }
    } else {
        m_note_width = m_client->width();
        m_note_height = m_client->height();
    }
    m_committed = true;
    accept();
}

void CMarkerNoteDlg::done(int result) {
    // However the popup closes, the marker's note is drawn again.
    if (core::SignalMarker* marker = m_marker ? m_marker() : nullptr) marker->popup_open = 0;
    QDialog::done(result);
}

void CMarkerNoteDlg::CommitIfOutside() {
    if (!m_committed && isVisible() && !frameGeometry().contains(QCursor::pos())) OnOK();
}

bool CMarkerNoteDlg::event(QEvent* e) {
    if (e->type() == QEvent::WindowDeactivate) CommitIfOutside();
    return QDialog::event(e);
}

void CMarkerNoteDlg::mousePressEvent(QMouseEvent* e) {
    // A popup sees the presses outside it: a click elsewhere commits the note.
    if (!rect().contains(e->position().toPoint())) {
        if (!m_committed) OnOK();
        return;
    }
    QDialog::mousePressEvent(e);
}

void CMarkerNoteDlg::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    p.setPen(QPen(QColor(0, 0xC8, 0), 1, Qt::DotLine));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

}  // namespace korvex::sigwin
