#include "signal_window/window/graphic.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPaintEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/config/config_chunk.h"
#include "core/config/language_library.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "signal_window/drawing/row_layout.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/font_faces.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"
#include "ui/system_colors.h"

namespace korvex::sigwin {

namespace {

bool is_text_control(int id) {
    switch (id) {
        case 1054: case 1055: case 1057: case 1058: case 1065: case 1059: case 1063: case 1064: case 1190:
            return true;
        default: return false;
    }
}

// The fields the user types into (the scale, its unit, the compare offset)
// and the cursor text, which is read-only until a file's layout opens it.
bool is_edit_control(int id) { return id == 1050 || id == 1059 || id == 1061 || id == 1064; }

bool in_column_range(int x) { return x >= 0 && x < kColumnCount; }

bool is_spin_control(int id) { return id == 1035 || id == 1062 || id == 1216; }

// The up-down controls of the scale, its unit and the shift count up on the
// upper half and down on the lower one, so both arrows show.
class SpinButton final : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override {
        QToolButton::paintEvent(event);
        QPainter p(this);
        QStyleOption o;
        o.initFrom(this);
        const int half = height() / 2;
        o.rect = QRect(0, 0, width(), half).adjusted(4, 2, -4, -1);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowUp, &o, &p, this);
        o.rect = QRect(0, half, width(), height() - half).adjusted(4, 1, -4, -2);
        style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &o, &p, this);
    }
};

}  // namespace

// ---- time-axis bar and client --------------------------------------------------------

CTimeAxisBar::CTimeAxisBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("id151"));
    setFixedHeight(kHeight);
    // The size of a dialog bar's font, which the controls' places are made for.
    setFont(program_font("MS Sans Serif", 11, 400));
    int x = 4;
    for (int id : kControlIds) {
        // 1054 and 1055 name the two compared files and choose the one in front.
        // 1217 frames the two file choices and lies under them.
        QWidget* w = is_edit_control(id)        ? new QLineEdit(this)
                     : id == 1054 || id == 1055 ? static_cast<QWidget*>(new QRadioButton(this))
                     : id == 1217               ? static_cast<QWidget*>(new QGroupBox(this))
                     : is_text_control(id)      ? static_cast<QWidget*>(new QLabel(this))
                     : is_spin_control(id)      ? new SpinButton(this)
                                                : new QToolButton(this);
        if (id == 1217) w->lower();
        if (auto* edit = qobject_cast<QLineEdit*>(w)) edit->setReadOnly(id == kCursorText);
        w->setObjectName(QStringLiteral("id%1").arg(id));
        const int width = is_text_control(id) || is_edit_control(id) ? 90 : 22;
        w->setGeometry(x, 10, width, 20);
        x += width + 2;
    }
    // The captions no command writes (the compare offset's) come from the language.
    ui::apply_dialog_texts(this, ui::res::kDlgTimeAxisBar);
}

void CTimeAxisBar::paintEvent(QPaintEvent* event) {
    if (m_image.isNull()) return;
    QPainter p(this);
    p.drawImage(event->rect(), m_image, event->rect());
}

QWidget* CTimeAxisBar::Control(int id) const {
    return findChild<QWidget*>(QStringLiteral("id%1").arg(id), Qt::FindDirectChildrenOnly);
}

std::string CTimeAxisBar::Text(int id) const {
    if (auto* label = qobject_cast<QLabel*>(Control(id))) return label->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) return edit->text().toStdString();
    if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) return button->text().toStdString();
    return {};
}

void CTimeAxisBar::SetText(int id, const std::string& text) {
    const QString t = QString::fromStdString(text);
    if (auto* label = qobject_cast<QLabel*>(Control(id))) label->setText(t);
    else if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) edit->setText(t);
    else if (auto* button = qobject_cast<QAbstractButton*>(Control(id))) button->setText(t);
}

CGraphicClient::CGraphicClient(CGraphic* owner, QImage* front, QWidget* parent)
    : QWidget(parent), owner_(owner), front_(front) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void CGraphicClient::paintEvent(QPaintEvent* event) {
    // The layout draws into the front image; what it changes outside this
    // paint's rectangle was asked for with its invalidation.
    if (owner_) {
        owner_->EnsureLayout();
        owner_->EnsureReadouts();
    }
    QPainter p(this);
    p.drawImage(event->rect(), *front_, event->rect());
}

void CGraphicClient::resizeEvent(QResizeEvent*) {
    if (front_->size() != size() && !size().isEmpty()) {
        QImage grown(size(), QImage::Format_RGB32);
        grown.fill(Qt::white);
        QPainter(&grown).drawImage(0, 0, *front_);
        *front_ = grown;
    }
    for (QObject* child : children())
        if (auto* bar = dynamic_cast<CTimeAxisBar*>(child))
            bar->setGeometry(0, height() - bar->height(), width(), bar->height());
    if (owner_) owner_->ClientResized();
}

QFont program_font(const char* face, int height, int weight) {
    QFont font = ui::dejavu_font(face);
    font.setPixelSize(std::max(std::abs(height), 1));
    font.setWeight(weight >= 700 ? QFont::Bold : QFont::Normal);
    return font;
}

ScrollBarPlaces place_scroll_bars(QSize frame, bool vertical, int vertical_width, bool horizontal,
                                  int horizontal_height) {
    const int w = std::max(frame.width() - (vertical ? vertical_width : 0), 0);
    const int h = std::max(frame.height() - (horizontal ? horizontal_height : 0), 0);
    ScrollBarPlaces p;
    p.client = QRect(0, 0, w, h);
    if (vertical) p.vertical = QRect(w, 0, frame.width() - w, h);
    if (horizontal) p.horizontal = QRect(0, h, w, frame.height() - h);
    return p;
}

// ---- construction ------------------------------------------------------------------

namespace {

// The window's content: the client and the window's own scroll bars, which
// take their room from the client along its right and bottom edges. It
// places them once it has a size of its own; before that the client keeps
// whatever size it was given.
class CGraphicFrame final : public QWidget {
public:
    explicit CGraphicFrame(CGraphic* owner) : QWidget(owner), owner_(owner) {}

    bool sized = false;

protected:
    void resizeEvent(QResizeEvent*) override {
        sized = true;
        owner_->PlaceScrollBars();
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent)
            owner_->PlaceScrollBars();
        return false;
    }

private:
    CGraphic* owner_;
};

}  // namespace

CGraphic::CGraphic(QWidget* parent) : QMdiSubWindow(parent) {
    auto* frame = new CGraphicFrame(this);
    m_client = new CGraphicClient(this, &m_front, frame);
    // A click into the signals gives the window's keys to the window.
    m_client->setFocusPolicy(Qt::ClickFocus);
    m_bar = new CTimeAxisBar(m_client);
    m_vertical_bar = new QScrollBar(Qt::Vertical, frame);
    m_vertical_bar->setObjectName(QStringLiteral("vertical_bar"));
    m_vertical_bar->hide();
    m_horizontal_bar = new QScrollBar(Qt::Horizontal, frame);
    m_horizontal_bar->setObjectName(QStringLiteral("horizontal_bar"));
    m_horizontal_bar->hide();
    m_vertical_bar->installEventFilter(frame);
    m_horizontal_bar->installEventFilter(frame);
    setWidget(frame);
    m_cursor_font = program_font("Courier New", 14, 100);
    m_small_font = program_font("Arial", -11, 100);
    m_name_pane.m_owner = this;
    m_value_pane.m_owner = this;
    m_blink_timer.setInterval(500);
    QObject::connect(&m_blink_timer, &QTimer::timeout, [this] { m_blink_phase = !m_blink_phase; });
}

CGraphic::~CGraphic() = default;

core::OnlineSet* CGraphic::Set(int set) const {
    if (set < 0 || set >= core::kMaxOnlineSets || !core::g_project_config) return nullptr;
    core::ProjectConfigRecord* live = core::g_project_config->live();
    return live ? &live->online_sets[size_t(set)] : nullptr;
}

bool CGraphic::StoredShown() const {
    return core::g_recording_state == core::kStateShowingStoredFile && m_file_slot != core::kProjectSlot;
}

// ---- time and geometry ---------------------------------------------------------------

uint8_t CGraphic::GetCycleMode(int set, bool force) {
    const core::OnlineSet* s = Set(set);
    if (!s || !s->rows || s->row_count < 1) return kTimeStamped;
    SoftDriverSlot* driver = s->rows[0].record ? s->rows[0].record->driver : nullptr;
    if (driver != m_cached_driver || force) {
        m_cached_driver = driver;
        // The status is asked once, so the three comparisons see one answer.
        m_cycle_mode = driver && driver->get_cycle_status ? cycle_mode_of_status(driver->get_cycle_status())
                                                          : kTimeStamped;
    }
    // A shown file is drawn as it was recorded: when the first row's
    // channel holds blocks of scans recorded inside the PLC, its columns
    // are the cycles of these blocks, whatever the driver does now (once
    // the recording has stopped its connection is gone and it reports a
    // time-stamped acquisition).
    if (StoredShown() && m_file_slot >= 0 && driver && driver->get_channel_numbers) {
        int channel = -1;
        driver->get_channel_numbers(&channel);
        if (core::signal_slot_channel_value_size(m_file_slot, channel) > 0) return kCycleExact;
    }
    return m_cycle_mode;
}

int CGraphic::IsAbsoluteTime() {
    const core::OnlineSet* s = Set(m_window_index);
    return s && s->relative_time == 0 ? 1 : 0;
}

TimeView CGraphic::View(int set) {
    TimeView v;
    v.left = m_signal_area.left;
    v.right = m_signal_area.right;
    v.time_origin = m_time_origin;
    v.scroll_x = m_scroll_x;
    v.cycle_mode = GetCycleMode(set, false);
    v.stored_shown = StoredShown();
    v.record_columns = m_record_columns.data();
    v.scan_columns = m_scan_columns.data();
    return v;
}

int32_t CGraphic::TimeToX(int64_t t, int set) {
    const core::OnlineSet* s = Set(set);
    return time_to_x(View(set), s ? s->time_scale : kDefaultZoom, t);
}

int64_t CGraphic::XToTime(int set, int32_t x) {
    const core::OnlineSet* s = Set(set);
    return x_to_time(View(set), s ? s->time_scale : kDefaultZoom, x);
}

void CGraphic::SetZoom(int set, int op, float value) {
    core::OnlineSet* s = Set(set);
    if (!s) return;
    ZoomRequest q;
    q.zoom = s->time_scale;
    q.op = op;
    q.value = value;
    q.unit = m_bar->Text(CTimeAxisBar::kScaleUnit);
    q.mode = GetCycleMode(set, false);
    q.recording = core::g_recording_state >= 1 && core::g_recording_state <= 3;
    q.stored_state = core::g_recording_state == core::kStateShowingStoredFile;
    q.stored_shown = StoredShown();
    if (op != kZoomSet && q.stored_shown) {
        const int w = m_signal_area.right - m_signal_area.left - 10;
        if (q.mode == kCycleExact) {
            if (w > 0 && s->rows && s->row_count > 0) {
                core::signal_slot_seek_time_active(m_file_slot, m_time_origin);
                int channel = -1;
                const AddressRecord* first = s->rows[0].record;
                if (first && first->driver && first->driver->get_channel_numbers)
                    first->driver->get_channel_numbers(&channel);
                int64_t sum = 0;
                const int records = core::signal_slot_channel_value_size(m_file_slot, channel);
                for (int n = 0; n < records; ++n) sum += core::signal_slot_channel_record(m_file_slot, channel, n) + 5;
                q.fit_minimum = fit_minimum_cycles(w, sum);
            }
        } else {
            int64_t start = 0, end = 0;
            core::SignalFileDate date{};
            if (core::signal_slot_time_range(m_file_slot, &start, &end, &date)) {
                m_start_date = date;
                q.fit_minimum = fit_minimum_timed(w, end - start);
            }
        }
    }
    const ZoomResult r = apply_zoom(q);
    s->time_scale = r.zoom;
    m_bar->SetText(CTimeAxisBar::kScaleValue, r.value);
    m_bar->SetText(CTimeAxisBar::kScaleUnit, r.unit);
}

void CGraphic::LayoutRows(int set) {
    core::OnlineSet* s = Set(set);
    if (!s) return;
    RowLayoutInput in;
    in.set = s;
    in.set_index = set;
    in.bin_default = BinDefault();
    in.copy_rows = !(GetCycleMode(set, false) == kCycleExact && !StoredShown());
    in.computed = core::g_computed_signals;
    layout_rows(in);
}

int CGraphic::RecalcLayout(int set, CDC& dc, const QRect& update) {
    core::OnlineSet* s = Set(set);
    if (!s) return 1;
    m_grid_overlay = s->grid;
    const QRect client = m_client->rect();
    if (update.isEmpty() || update.bottom() > client.bottom() - 80) LayoutHeaderBar(set);
    const bool has_rows = s->rows && s->row_count > 0;
    const bool vertical_before = !m_vertical_bar->isHidden();
    if (has_rows) {
        LayoutRows(set);
        const int b = GetRowsBottom(set), label_height = m_measurements.GetLabelHeight();
        if (m_scroll_y + b > client.bottom() - m_bar->height() - label_height - 10) {
            m_vertical_bar->show();
            set_scroll_bar_range(m_vertical_bar, 0, b + 10 + label_height, m_signal_area.bottom - m_signal_area.top);
            // Fewer rows than before (another file in front) end higher up.
            m_scroll_y = std::min(m_scroll_y, m_vertical_bar->maximum());
        } else {
            m_vertical_bar->hide();
            m_scroll_y = 0;
        }
        // The bar shows the offset the rows are drawn at.
        m_vertical_bar->setValue(m_scroll_y);
    }
    // Showing or hiding the vertical bar changed the client: the time-axis
    // bar's fields follow its new width.
    if (!m_vertical_bar->isHidden() != vertical_before) LayoutHeaderBar(set);
    const QRect area = m_client->rect();
    const int name_width = s->placement_defaults[0], value_width = s->placement_defaults[1];
    m_signal_area = {name_width, area.top(), area.right() + 1 - value_width, area.bottom() + 1 - m_bar->height() - 2};
    if (m_next_column < m_signal_area.left || m_next_column > m_signal_area.right)
        m_next_column = m_signal_area.left + 2;
    CreateBackBuffers(set);
    m_name_pane.Rebuild(dc, set, m_signal_area.bottom + 2, name_width);
    m_value_pane.m_left = m_signal_area.right;
    m_value_pane.m_top = 0;
    m_value_pane.m_height = m_signal_area.bottom + 2;
    m_value_pane.m_width = value_width;
    // The pane's background goes under values placed by the new rows, so
    // none of the old layout's stays beside them.
    if (update.isEmpty() || update.right() >= m_value_pane.m_left)
        m_value_pane.DrawSash(dc, m_value_pane.m_top, m_value_pane.m_left, m_value_pane.m_height, m_value_pane.m_width);
    if (!has_rows && !m_trace_canvas.isNull()) CDC(&m_trace_canvas).FillWhite(SignalArea().ToQRect());
    SetZoom(set, kZoomSet, s->time_scale);
    return 1;
}

void CGraphic::PlaceScrollBars() {
    auto* frame = dynamic_cast<CGraphicFrame*>(m_client->parentWidget());
    if (!frame || !frame->sized) return;
    const ScrollBarPlaces p = place_scroll_bars(frame->size(), m_vertical_bar->isVisibleTo(frame),
                                                m_vertical_bar->sizeHint().width(),
                                                m_horizontal_bar->isVisibleTo(frame),
                                                m_horizontal_bar->sizeHint().height());
    m_client->setGeometry(p.client);
    m_vertical_bar->setGeometry(p.vertical);
    m_horizontal_bar->setGeometry(p.horizontal);
}

void CGraphic::InvalidateLayout() {
    m_layout_dirty = true;
    m_client->update();
}

void CGraphic::InvalidateReadouts() {
    m_readouts_dirty = true;
    m_client->update();
}

void CGraphic::EnsureReadouts() {
    // Printing and export draw their own values; the screen's wait for them.
    if (!m_readouts_dirty || m_printing || m_exporting) return;
    m_readouts_dirty = false;
    if (!StoredShown()) return;
    CDC front(&m_front);
    DrawCursorValues(front, m_window_index, m_next_column);
}

void set_scroll_bar_range(QScrollBar* bar, int minimum, int maximum, int page) {
    page = std::max(page, 1);
    bar->setPageStep(page);
    bar->setRange(minimum, std::max(minimum, maximum - page + 1));
}

int scroll_bar_range_maximum(const QScrollBar* bar) {
    return bar->maximum() + bar->pageStep() - 1;
}

int CGraphic::GetRowsBottom(int set) {
    const core::OnlineSet* s = Set(set);
    return s ? rows_bottom(*s, set, core::g_computed_signals) : 0;
}

void CGraphic::EnableBlinkTimer(bool on) {
    if (on && StoredShown())
        m_blink_timer.start();
    else
        m_blink_timer.stop();
}

// ---- drawing surface -----------------------------------------------------------------

void CGraphic::EnsureCanvas(QImage& canvas, int width, int height, int lowest) {
    if (!canvas.isNull() && canvas.width() >= width && canvas.height() >= height) return;
    QImage made;
    for (int h = height; h > lowest || h == height; h -= 500) {
        made = QImage(width, h, QImage::Format_RGB32);
        if (!made.isNull() || lowest < 0) break;
    }
    if (made.isNull()) return;  // the previous canvas stays in use
    made.fill(Qt::white);
    if (!canvas.isNull()) QPainter(&made).drawImage(0, 0, canvas);
    canvas = made;
}

void CGraphic::CreateBackBuffers(int set) {
    core::OnlineSet* s = Set(set);
    if (!s) return;
    const bool has_rows = s->rows && s->row_count > 0;
    const int area_height = m_signal_area.bottom - m_signal_area.top;
    BackBufferPlan plan = plan_back_buffers(4, m_signal_area.right, area_height, has_rows,
                                            has_rows ? s->rows[s->row_count - 1].low_y : 0, back_buffer_budget());
    if (plan.squeeze) {
        squeeze_rows(*s, set, plan.factor);
        LayoutRows(set);
    }
    m_back_buffer_height = plan.height;
    EnsureCanvas(m_trace_canvas, plan.width, plan.height, area_height);
    if (m_trace_canvas.isNull()) return;  // nothing to draw into yet
    EnsureCanvas(m_grid_canvas, plan.width, m_signal_area.bottom + 100, -1);
    QImage third = m_third_canvas;
    EnsureCanvas(third, plan.width, std::min(plan.height, 5000), -1);
    if (third.isNull() || third.height() < std::min(plan.height, 5000))
        EnsureCanvas(third, plan.width, m_signal_area.bottom, -1);
    if (!third.isNull()) m_third_canvas = third;
}

LineContext CGraphic::Line() {
    LineContext c;
    c.thickness = core::g_signal_width;
    c.scroll_x = m_scroll_x;
    c.right_edge = m_signal_area.right;
    c.pen_colour = &m_pen_colour;
    return c;
}

void CGraphic::DrawLine(CDC& dc, int x1, int y1, int x2, int y2, uint32_t colour, int style) {
    draw_line(dc, Line(), x1, y1, x2, y2, colour, style);
}

void CGraphic::MarkTriggerColumn(CDC& dc, int, int x) {
    if (in_column_range(x)) m_trigger_columns[size_t(x)] = 1;
    if (!StoredShown()) DrawLine(dc, x, 0, x, m_signal_area.bottom, 0, kDashed);
    CDC trace(&m_trace_canvas);
    DrawLine(trace, x, 0, x, m_back_buffer_height, 0, kDashed);
}

void CGraphic::DrawStoredTriggerMarks(CDC& dc, int set) {
    if (!m_printing) m_trigger_columns.fill(0);
    const core::OnlineSet* s = Set(set);
    const TimeView v = View(set);
    const float zoom = s ? s->time_scale : kDefaultZoom;
    int64_t t = 0;
    for (int more = core::signal_slot_next_event(m_file_slot, core::kBeforeFirstEvent); more;
         more = core::signal_slot_next_event(m_file_slot, t)) {
        core::signal_slot_event_time(m_file_slot, &t);
        const int64_t x = event_column(v, zoom, t);
        if (x > m_signal_area.right) break;  // events come in time order
        if (x < m_signal_area.left) continue;
        if (m_printing || m_exporting)
            DrawLine(dc, int(x), DrawingTop(), int(x), m_signal_area.bottom, 0, kDashed);
        else
            MarkTriggerColumn(dc, set, int(x));
    }
}

int CGraphic::DrawingTop() const {
    if (m_exporting) return 100;
    if (m_printing) return int(0.2 * m_signal_area.bottom);
    return 0;
}

void CGraphic::DrawCursorLine(CDC& dc, int set) {
    const int x = TimeToX(m_cursor_time, set);
    dc.PenLine(x, DrawingTop(), x, m_signal_area.bottom);
}

void CGraphic::HighlightRange(CDC& screen, int left, int top, int right, int bottom) {
    left = std::max(left, m_signal_area.left);
    right = std::min(right, m_signal_area.right);
    if (left >= right || screen.IsPrinting()) return;
    const QRect rect(left, top, right - left, bottom - top);
    CMemDC mem(screen, rect);
    mem.dc().FillRect(rect, rgb_of(ui::sys_colorref(ui::kColorHighlight)));
    mem.dc().AndFrom(screen, rect, rect.topLeft());
}

void CGraphic::ShowFront(const QRect& rect) { m_client->update(rect); }

// ---- texts ---------------------------------------------------------------------------

std::string CGraphic::FormatTime(int set, int x, int64_t* time, bool date_or_hours, bool no_wrap, bool time_given,
                                 core::NumberFor reader) {
    int64_t own = 0;
    if (!time) time = &own;
    if (!time_given) *time = XToTime(set, x);
    TimeTextView v;
    v.time_origin = m_time_origin;
    v.start_date = m_start_date;
    v.relative = IsAbsoluteTime() == 0;
    if (reader == core::NumberFor::person) v.decimal = core::number_marks(core::g_language).decimal;
    return format_time_text(v, *time, date_or_hours, no_wrap);
}

void CGraphic::ShowCursorPosition(int set, int x) {
    std::string text;
    core::OnlineSet* s = Set(set);
    const uint8_t mode = GetCycleMode(set, false);
    if (mode == kCycleExact) {
        if (x != -1 && in_column_range(x)) {
            const int32_t scan = m_scan_columns[size_t(x)];
            if (scan != 0) {
                char buf[160];
                std::snprintf(buf, sizeof buf, "%3d. %s", scan,
                              ui::ResourceSource::instance().String(ui::res::kStrCycle).c_str());
                text = buf;
            }
            m_cursor_time = int64_t((uint64_t(uint32_t(m_record_columns[size_t(x)])) << 32) | uint32_t(scan));
        }
    } else if (mode == kPlcNoStamps) {
        int64_t t = 0;
        FormatTime(set, x, &t, false, false, false);
        m_cursor_time = t;
        if (s) s->cursor_time = t;
        text = std::to_string((t - m_time_origin) / 100);
    } else {
        int64_t t = 0;
        text = FormatTime(set, x, &t, false, true, false, core::NumberFor::person);
        m_cursor_time = t;
        if (s) s->cursor_time = t;
    }
    m_bar->SetText(CTimeAxisBar::kCursorText, x == -1 ? std::string() : QString::fromStdString(text).left(14).toStdString());
}

std::string CGraphic::FormatValue(double value, AddressRecord* record, core::NumberFor reader) {
    if (!record || !record->driver || !record->driver->hmodule || !record->driver->adr_get_format_str) return {};
    char text[200] = {};
    record->driver->adr_get_format_str(record, 1, text, &value);
    text[sizeof text - 1] = 0;
    if (reader == core::NumberFor::file) return text;
    return core::value_text_for_person(record->value_format, text, core::g_language);
}

}  // namespace korvex::sigwin
