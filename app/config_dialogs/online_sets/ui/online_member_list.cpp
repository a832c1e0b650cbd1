#include "config_dialogs/online_sets/ui/online_member_list.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>

#include "core/config/program_settings.h"
#include "ui/system_colors.h"

namespace korvex::config_dialogs {

namespace {

constexpr int kDefaultBin = 15, kDefaultReg = 100;
const QColor kOrange(255, 128, 0);

int setting_or(int value, int fallback) { return value > 0 ? value : fallback; }

}  // namespace

CAdrOnlineList::CAdrOnlineList(QWidget* parent)
    : QAbstractScrollArea(parent),
      logic_(setting_or(core::g_signal_bin_default, kDefaultBin), setting_or(core::g_signal_reg_default, kDefaultReg)) {
    setObjectName(QStringLiteral("id%1").arg(kControlId));
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);

    header_model_ = new QStandardItemModel(0, 0, this);
    header_ = new QHeaderView(Qt::Horizontal, viewport());
    header_->setModel(header_model_);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    header_->setStretchLastSection(false);
    header_->setFixedHeight(kMemberHeaderBand);
    QObject::connect(header_, &QHeaderView::sectionResized, header_, [this] { ColumnsChanged(); });

    logic_.Layout().SetTextWidth([this](const std::string& text) {
        return QFontMetrics(ListFont()).horizontalAdvance(QString::fromUtf8(text.c_str()));
    });
    logic_.SetRepaint([this] {
        SyncScrollBars();
        viewport()->update();
    });
    logic_.SetNotify([this] {
        if (notify_) notify_(kControlId, kChangeCode);
    });

    auto_timer_.setInterval(kAutoScrollMs);
    QObject::connect(&auto_timer_, &QTimer::timeout, this, [this] { AutoScrollTick(); });
    QObject::connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
                     [this](int action) { VerticalAction(action); });
    QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        h_offset_ = value;
        header_->setOffset(value);
        viewport()->update();
    });
}

CAdrOnlineList::~CAdrOnlineList() { auto_timer_.stop(); }

void CAdrOnlineList::InsertColumn(int column, const QString& heading, int width) {
    header_model_->insertColumn(column);
    header_model_->setHeaderData(column, Qt::Horizontal, heading);
    header_->resizeSection(column, width);
    ColumnsChanged();
}

void CAdrOnlineList::SetColumnWidth(int column, int width) { header_->resizeSection(column, width); }

int CAdrOnlineList::ColumnWidth(int column) const {
    return column < header_model_->columnCount() ? header_->sectionSize(column) : 0;
}

void CAdrOnlineList::ColumnsChanged() {
    const int c0 = ColumnWidth(0);
    logic_.Layout().SetColumns(c0, c0 + ColumnWidth(1));
    logic_.Layout().LayoutLabels();
    SyncScrollBars();
    viewport()->update();
}

QFont CAdrOnlineList::ListFont() const {
    QFont f = font();
    const int pitch = logic_.Layout().Grid().pitch;
    if (QFontMetrics(f).height() > pitch) f.setPixelSize(std::max(pitch, 1));
    return f;
}

void CAdrOnlineList::SyncScrollBars() {
    if (syncing_) return;
    syncing_ = true;
    const ListScroll& s = logic_.Scroll();
    QScrollBar* v = verticalScrollBar();
    v->setRange(0, s.range_max);
    v->setPageStep(1);
    v->setValue(s.position);
    setVerticalScrollBarPolicy(s.bar_shown ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    QScrollBar* h = horizontalScrollBar();
    const int columns = ColumnWidth(0) + ColumnWidth(1);
    h->setRange(0, std::max(columns - viewport()->width(), 0));
    h->setPageStep(std::max(viewport()->width(), 1));
    header_->setGeometry(0, 0, std::max(viewport()->width(), columns), kMemberHeaderBand);
    syncing_ = false;
}

void CAdrOnlineList::VerticalAction(int action) {
    ListScrollCommand command = ListScrollCommand::kEnd;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: command = ListScrollCommand::kLineUp; break;
    case QAbstractSlider::SliderSingleStepAdd: command = ListScrollCommand::kLineDown; break;
    case QAbstractSlider::SliderPageStepSub: command = ListScrollCommand::kPageUp; break;
    case QAbstractSlider::SliderPageStepAdd: command = ListScrollCommand::kPageDown; break;
    case QAbstractSlider::SliderToMinimum: command = ListScrollCommand::kTop; break;
    case QAbstractSlider::SliderToMaximum: command = ListScrollCommand::kBottom; break;
    case QAbstractSlider::SliderMove: command = ListScrollCommand::kThumb; break;
    default: break;
    }
    logic_.ScrollCommand(command, verticalScrollBar()->sliderPosition());
    // The slider takes the list's position, not its own step.
    verticalScrollBar()->setSliderPosition(logic_.Scroll().position);
}

void CAdrOnlineList::scrollContentsBy(int, int) {
    // The list paints from its own offsets.
    viewport()->update();
}

OnlineListMember* CAdrOnlineList::AddMember(AddressRecord* signal, int top, int bottom, int relayout) {
    OnlineListMember* m = logic_.Layout().Add(signal, top, bottom);
    if (logic_.Layout().Column0Width() > ColumnWidth(0) && header_model_->columnCount() > 0)
        header_->resizeSection(0, logic_.Layout().Column0Width());
    if (relayout) {
        logic_.Layout().LayoutLabels();
        logic_.Snap(false);
    }
    return m;
}

int CAdrOnlineList::RemoveMember(AddressRecord* signal) {
    OnlineListMember* m = logic_.Layout().Find(signal);
    if (!m) return 0;
    logic_.RemoveMember(m);
    return 1;
}

void CAdrOnlineList::RemoveAll(int notify) { logic_.RemoveAll(notify != 0); }

void CAdrOnlineList::SetMemberState(AddressRecord* signal, uint16_t state) {
    logic_.SetMemberState(logic_.Layout().Find(signal), state);
}

int CAdrOnlineList::MoveSelection(int dx, int dy) {
    const int r = logic_.MoveSelection(dx, dy);
    StartPendingAutoScroll();
    return r;
}

void CAdrOnlineList::ResizeMember(OnlineListMember* m, int kind, int delta) { logic_.ResizeMember(m, kind, delta); }

void CAdrOnlineList::AssignLanes() {
    logic_.Layout().AssignLanes();
    viewport()->update();
}

void CAdrOnlineList::LayoutLabels() {
    logic_.Layout().LayoutLabels();
    viewport()->update();
}

void CAdrOnlineList::SetHideSelection(bool on) {
    logic_.SetHideSelection(on);
    viewport()->update();
}

void CAdrOnlineList::StartPendingAutoScroll() {
    const int direction = logic_.TakeAutoScrollRequest();
    if (direction == 0) return;
    logic_.StartAutoScroll(direction);
    if (logic_.AutoScrolling() && !auto_timer_.isActive()) auto_timer_.start();
}

void CAdrOnlineList::AutoScrollTick() {
    if (!logic_.AutoScrollStep()) auto_timer_.stop();
}

// ---- mouse and keys --------------------------------------------------------

void CAdrOnlineList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    setFocus(Qt::MouseFocusReason);
    const QPoint p = event->position().toPoint();
    const auto mods = event->modifiers();
    logic_.Press(p.x() + h_offset_, p.y(), mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier));
}

void CAdrOnlineList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const int x = p.x() + h_offset_;
    const bool left = event->buttons().testFlag(Qt::LeftButton);
    if (logic_.OverSizingHandle(x, p.y()))
        viewport()->setCursor(Qt::SizeVerCursor);
    else if (left && logic_.HitMember(x, p.y()))
        viewport()->setCursor(Qt::SizeAllCursor);
    else
        viewport()->unsetCursor();
    const bool left_only = event->buttons() == Qt::LeftButton &&
                           !event->modifiers().testAnyFlags(Qt::ShiftModifier | Qt::ControlModifier);
    logic_.Move(x, p.y(), left_only);
    StartPendingAutoScroll();
}

void CAdrOnlineList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mouseReleaseEvent(event);
    auto_timer_.stop();
    const QPoint p = event->position().toPoint();
    const auto mods = event->modifiers();
    logic_.Release(p.x() + h_offset_, p.y(), mods.testFlag(Qt::ShiftModifier), mods.testFlag(Qt::ControlModifier));
}

void CAdrOnlineList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up: logic_.Arrow(true); break;
    case Qt::Key_Down: logic_.Arrow(false); break;
    case Qt::Key_Delete:
        if (command_) command_(kRemoveCommand);
        break;
    default: QAbstractScrollArea::keyPressEvent(event); break;
    }
}

void CAdrOnlineList::wheelEvent(QWheelEvent* event) {
    logic_.ScrollCommand(event->angleDelta().y() > 0 ? ListScrollCommand::kLineUp : ListScrollCommand::kLineDown);
    event->accept();
}

void CAdrOnlineList::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    auto_timer_.stop();
    logic_.FocusLost();
}

void CAdrOnlineList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    logic_.Scroll().client_height = viewport()->height();
    logic_.ScrollForSize();
    SyncScrollBars();
}

// ---- painting --------------------------------------------------------------

void CAdrOnlineList::paintEvent(QPaintEvent*) {
    const QImage buffer = Render();
    QPainter p(viewport());
    p.drawImage(0, 0, buffer, h_offset_, 0);
}

QImage CAdrOnlineList::Render() {
    const QSize client = viewport()->size();
    QImage buffer(std::max(client.width() + h_offset_, 1), std::max(client.height(), 1), QImage::Format_RGB32);
    buffer.fill(ui::sys_color(ui::kColorWindow));
    QPainter p(&buffer);
    p.setFont(ListFont());
    const int s = logic_.Scroll().offset;
    for (OnlineListMember* m = logic_.Layout().First(); m; m = logic_.Layout().Next(m)) {
        if (m->top - s > client.height() || m->bottom < s) continue;
        DrawMember(p, *m);
    }
    BandRect band = logic_.Band();
    if (logic_.Mode() == MemberDrag::kNone && !(band.left == band.right && band.top == band.bottom)) {
        const QRect r = QRect(QPoint(band.left, band.top), QPoint(band.right, band.bottom)).normalized();
        p.setPen(QPen(Qt::black, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r.adjusted(0, 0, -1, -1));
    }
    return buffer;
}

void CAdrOnlineList::DrawMember(QPainter& p, OnlineListMember& m) {
    const int s = logic_.Scroll().offset;
    const bool hidden = logic_.HideSelection() && m.Selected();
    const QColor colour = hidden ? QColor(Qt::white) : ui::colorref_to_qcolor(m.colour);
    DrawBracket(p, m.bracket_x, m.top - s, m.bottom - s, colour, m.Selected());

    const MemberLayout& layout = logic_.Layout();
    const QString text = QString::fromUtf8(m.label.c_str());
    m.label_box.right =
        std::min(m.label_box.left + QFontMetrics(p.font()).horizontalAdvance(text) + 2, layout.Column1Right());
    const QRect box(QPoint(m.label_box.left, m.label_box.top - s),
                    QPoint(m.label_box.right - 1, m.label_box.bottom - s));
    QColor fill = Qt::white, ink = Qt::black;
    if (m.Selected()) {
        if (hidden) {
            ink = Qt::white;
        } else if (hasFocus()) {
            fill = ui::sys_color(ui::kColorHighlight);
            ink = ui::sys_color(ui::kColorHighlightText);
        } else {
            fill = ui::sys_color(ui::kColorBtnFace);
            ink = ui::sys_color(ui::kColorBtnText);
        }
    }
    p.fillRect(box, fill);
    if (m.Selected() && !hidden && hasFocus()) {
        p.setPen(kOrange);
        for (int x = box.left(); x <= box.right(); x += 2) {
            p.drawPoint(x, box.top());
            p.drawPoint(x, box.bottom());
        }
        for (int y = box.top(); y <= box.bottom(); y += 2) {
            p.drawPoint(box.left(), y);
            p.drawPoint(box.right(), y);
        }
    }
    p.setPen(ink);
    p.drawText(box.adjusted(1, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    DrawConnector(p, m, colour);
}

void CAdrOnlineList::DrawBracket(QPainter& p, int x, int top, int bottom, const QColor& colour, bool selected) const {
    if (x + 1 >= logic_.Layout().Column0Width()) return;
    const int t = selected ? 3 : 2;
    const int tick = selected ? 10 : 8;
    p.fillRect(x - t - 2, top, tick, t, colour);
    p.fillRect(x - 1, top, t, bottom - top, colour);
    p.fillRect(x - t - 2, bottom - t, tick, t, colour);
}

// Dots at every x that is a multiple of 3, from the bracket to the label;
// a label moved to a later label column is reached past the labels of the
// columns before it, then diagonally to its middle.
void CAdrOnlineList::DrawConnector(QPainter& p, const OnlineListMember& m, const QColor& colour) const {
    const MemberLayout& layout = logic_.Layout();
    const int s = logic_.Scroll().offset;
    const int middle = m.label_box.top + layout.BinDefault() / 2 + 2;
    int x = m.bracket_x + 1, y = middle + m.label_column;
    p.setPen(colour);
    // Diagonally until the height is reached, then straight on.
    auto run_to = [&](int x_end, int y_end) {
        for (; x < x_end; ++x) {
            if (y != y_end) y += y_end > y ? 1 : -1;
            if (x % 3 == 0) p.drawPoint(x, y - s);
        }
    };
    for (int i = 0; i < m.label_column; ++i) {
        const int x_end = layout.Column0Width() + kLabelColumnStep * i + 61;
        int lane_y = middle + m.label_column;
        for (const OnlineListMember* o = layout.First(); o; o = layout.Next(o)) {
            const LabelBox& b = o->label_box;
            if (o == &m || o->label_column != i || b.right < x || b.left > x_end) continue;
            if (b.top <= lane_y && lane_y < b.bottom)
                lane_y = lane_y - b.top < b.bottom - lane_y ? b.top - 1 : b.bottom - 2;
        }
        run_to(x_end, lane_y);
    }
    run_to(m.label_box.left, middle);
}

}  // namespace korvex::config_dialogs
