#include "config_dialogs/triggers/ui/adr_trigger_list.h"

#include <korvex/address_record.h>

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>

#include "config_dialogs/triggers/ui/condition_value_dialogs.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/system_colors.h"

namespace korvex::config_dialogs {

namespace {

constexpr int kLineV = 3, kLineH = 1, kWheelStep = 3;
constexpr int kSingleConnector = 55, kGroupConnector = 10, kAndOutput = 10, kOrOutput = 5;

QRect qrect(const GridRect& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// One ring of a raised edge: light top and left, dark bottom and right.
void draw_ring(QPainter& p, const QRect& r, const QColor& light, const QColor& dark) {
    p.fillRect(r.left(), r.top(), r.width(), 1, light);
    p.fillRect(r.left(), r.top(), 1, r.height(), light);
    p.fillRect(r.left(), r.bottom(), r.width(), 1, dark);
    p.fillRect(r.right(), r.top(), 1, r.height(), dark);
}

}  // namespace

CAdrTriggerList::CAdrTriggerList(QWidget* parent) : QAbstractScrollArea(parent), background_(Qt::white) {
    ui::with_id(this, kTriggerGridId);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    model_.SetTextWidth([this](const std::string& text) {
        return QFontMetrics(font()).horizontalAdvance(QString::fromStdString(text));
    });
    model_.SetAsk([this](AddressRecord* signal, ConditionTexts* texts) { return AskCondition(signal, texts); });
    for (Qt::Orientation o : {Qt::Horizontal, Qt::Vertical}) {
        QScrollBar* bar = o == Qt::Horizontal ? horizontalScrollBar() : verticalScrollBar();
        connect(bar, &QScrollBar::actionTriggered, this, [this, o, bar](int action) {
            if (!syncing_) Scroll(o, action, bar->sliderPosition());
        });
    }
    UpdateScrollBars();
}

void CAdrTriggerList::Changed() {
    UpdateScrollBars();
    viewport()->update();
}

void CAdrTriggerList::SetTitle(const std::string& title) {
    model_.SetTitle(title);
    Changed();
}

void CAdrTriggerList::Select(int kind, int group, int index) {
    if (model_.Select(kind, group, index)) viewport()->update();
}

void CAdrTriggerList::EnableGrid(bool enable) {
    background_ = enable ? QColor(Qt::white) : ui::sys_color(ui::kColorBtnFace);
    setEnabled(enable);
    viewport()->update();
}

bool CAdrTriggerList::AskCondition(AddressRecord* signal, ConditionTexts* texts) {
    if (signal && is_bit_signal(*signal)) {
        CTriggerBinValue dialog(signal, this);
        dialog.SetChoice(texts->value);
        if (ui::run_modal(dialog) != ui::kIdOk) return false;
        *texts = {"=", dialog.GetValueText(), {}};
        return true;
    }
    CTriggerRegValue dialog(signal, this);
    dialog.SetOperator(texts->op);
    dialog.SetValueText(texts->value);
    dialog.SetToleranceText(texts->tolerance);
    if (ui::run_modal(dialog) != ui::kIdOk) return false;
    *texts = {dialog.GetOperator(), dialog.GetValueText(), dialog.GetToleranceText()};
    return true;
}

// ---- drawing -------------------------------------------------------------------

void CAdrTriggerList::DrawBox(QPainter& p, const GridRect& box, const ConditionEntry* entry, bool selected,
                              int connector) const {
    const QRect r = qrect(box);
    p.fillRect(r, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(r.adjusted(0, 0, -1, -1));
    QColor fill = background_, text = ui::sys_color(ui::kColorBtnText);
    if (selected) {
        fill = ui::sys_color(hasFocus() ? ui::kColorHighlight : ui::kColorBtnFace);
        text = ui::sys_color(hasFocus() ? ui::kColorHighlightText : ui::kColorBtnText);
    }
    p.fillRect(r.adjusted(1, 1, -1, -1), fill);
    const int middle = box.top + (box.bottom - box.top) / 2;
    p.fillRect(box.right, middle - 1, connector, 2, Qt::black);
    if (!entry) return;
    p.setPen(text);
    p.drawText(QRect(box.left + 5, box.top, r.width() - 5, r.height()), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromStdString(model_.BoxText(*entry)));
}

void CAdrTriggerList::DrawBlock(QPainter& p, const GridRect& block, const char* above, const char* below,
                                bool or_block) const {
    const QRect r = qrect(block);
    draw_ring(p, r, ui::sys_color(ui::kColor3dLight), ui::sys_color(ui::kColor3dDkShadow));
    draw_ring(p, r.adjusted(1, 1, -1, -1), ui::sys_color(ui::kColorBtnHighlight), ui::sys_color(ui::kColorBtnShadow));
    p.fillRect(r.adjusted(2, 2, -2, -2), ui::sys_color(ui::kColorBtnFace));
    const int middle = block.top + (block.bottom - block.top) / 2;
    p.fillRect(block.right, middle - 1, or_block ? kOrOutput : kAndOutput, 2, Qt::black);
    const QFontMetrics fm(font());
    p.setPen(Qt::black);
    const QRect upper(r.left(), middle - fm.height(), r.width(), fm.height());
    const QRect lower(r.left(), middle, r.width(), fm.height());
    p.drawText(upper, Qt::AlignHCenter | Qt::AlignBottom, above);
    p.drawText(lower, Qt::AlignHCenter | Qt::AlignTop, below);
    if (or_block) {
        // ">1" reads as greater-or-equal 1 with a line under its first half.
        const int width = fm.horizontalAdvance(above);
        const int x = r.left() + (r.width() - width) / 2;
        p.drawLine(x, middle - fm.descent(), x + width / 2, middle - fm.descent());
    }
}

void CAdrTriggerList::Draw(QPainter& p) const {
    p.setFont(font());
    const ConditionGridModel& m = model_;
    const GridHit sel = m.Selection();
    for (int k = 0; k <= m.SingleCount(); ++k)
        DrawBox(p, m.GetSingleRect(k), m.Entry(-1, k), sel.group < 0 && sel.index == k, kSingleConnector);
    for (int g = 0; g < m.GroupCount(); ++g) {
        for (int k = 0; k <= m.GroupSize(g); ++k)
            DrawBox(p, m.GetGroupEntryRect(g, k), m.Entry(g, k), sel.group == g && sel.index == k, kGroupConnector);
        DrawBlock(p, m.AndBlockRect(g), "&", "AND", false);
    }
    const GridRect or_block = m.OrBlockRect();
    DrawBlock(p, or_block, ">1", "OR", true);
    const QFontMetrics fm(font());
    const int middle = or_block.top + (or_block.bottom - or_block.top) / 2;
    p.setPen(Qt::black);
    p.drawText(m.TitleX(), middle - fm.height() / 2, fm.horizontalAdvance(QString::fromStdString(m.Title())) + 1,
               fm.height(), Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(m.Title()));
}

QImage CAdrTriggerList::RenderClient() const {
    QImage image(viewport()->size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(background_);
    QPainter p(&image);
    p.translate(-hpos_, -vpos_);
    Draw(p);
    return image;
}

void CAdrTriggerList::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.drawImage(0, 0, RenderClient());
}

// ---- scrolling -----------------------------------------------------------------

int CAdrTriggerList::ScrollMaxX() const {
    return model_.TitleX() + QFontMetrics(font()).horizontalAdvance(QString::fromStdString(model_.Title()));
}

int CAdrTriggerList::ScrollMaxY() const { return model_.OrBlockRect().bottom; }

void CAdrTriggerList::UpdateScrollBars() {
    syncing_ = true;
    const QSize client = viewport()->size();
    auto fit = [](QScrollBar* bar, int& pos, int max, int client_size) {
        if (client_size < max) {
            bar->setRange(0, max - client_size + 1);
            bar->setPageStep(client_size);
            bar->setSliderPosition(std::min(pos, bar->maximum()));
        } else {
            pos = 0;
            bar->setRange(0, 0);
        }
    };
    fit(horizontalScrollBar(), hpos_, ScrollMaxX(), client.width());
    fit(verticalScrollBar(), vpos_, ScrollMaxY(), client.height());
    syncing_ = false;
}

void CAdrTriggerList::Scroll(Qt::Orientation orientation, int action, int position) {
    const bool vertical = orientation == Qt::Vertical;
    int& pos = vertical ? vpos_ : hpos_;
    const int max = vertical ? ScrollMaxY() : ScrollMaxX();
    const int line = vertical ? kLineV : kLineH;
    const int page = vertical ? viewport()->height() : viewport()->width();
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd: pos += line; break;
        case QAbstractSlider::SliderSingleStepSub: pos -= line; break;
        case QAbstractSlider::SliderPageStepAdd: pos += page; break;
        case QAbstractSlider::SliderPageStepSub: pos -= page; break;
        case QAbstractSlider::SliderToMinimum: pos = 0; break;
        case QAbstractSlider::SliderToMaximum: pos = max; break;
        case QAbstractSlider::SliderMove: pos = position; break;
        default: return;
    }
    pos = std::clamp(pos, 0, std::max(0, max));
    syncing_ = true;
    QScrollBar* bar = vertical ? verticalScrollBar() : horizontalScrollBar();
    bar->setSliderPosition(std::min(pos, bar->maximum()));
    syncing_ = false;
    viewport()->update();
}

void CAdrTriggerList::wheelEvent(QWheelEvent* event) {
    Scroll(Qt::Vertical, QAbstractSlider::SliderMove, vpos_ + (event->angleDelta().y() <= 0 ? kWheelStep : -kWheelStep));
    event->accept();
}

void CAdrTriggerList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    UpdateScrollBars();
}

// ---- mouse and keys ------------------------------------------------------------

void CAdrTriggerList::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    button_down_ = event->buttons() == Qt::LeftButton;
    down_point_ = p;
    const GridHit hit = HitTest(p);
    Select(hit.kind, hit.group, hit.index);
    QAbstractScrollArea::mousePressEvent(event);
}

void CAdrTriggerList::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->buttons() != Qt::LeftButton || drag_started_ || !button_down_ || p == down_point_) return;
    const GridHit hit = HitTest(p);
    if (!model_.Entry(hit.group, hit.index) || hit.kind == kHitNone) return;
    drag_started_ = true;
    button_down_ = false;
    if (on_begin_drag) on_begin_drag(p);
}

void CAdrTriggerList::mouseReleaseEvent(QMouseEvent* event) {
    drag_started_ = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void CAdrTriggerList::EditAt(QPoint point) {
    const GridHit hit = point.isNull() ? model_.Selection() : HitTest(point);
    if (hit.kind == kHitNone || !model_.Entry(hit.group, hit.index)) return;
    if (model_.EditEntry(hit.group, hit.index)) Changed();
}

void CAdrTriggerList::mouseDoubleClickEvent(QMouseEvent* event) {
    EditAt(event->position().toPoint());
    event->accept();
}

void CAdrTriggerList::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Up: model_.KeyUp(); break;
        case Qt::Key_Down: model_.KeyDown(); break;
        case Qt::Key_Delete:
            if (model_.DeleteSelected()) {
                Changed();
                if (on_deleted) on_deleted();
            }
            break;
        default: return QAbstractScrollArea::keyPressEvent(event);
    }
    viewport()->update();
}

void CAdrTriggerList::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    viewport()->update();
}

void CAdrTriggerList::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    viewport()->update();
}

}  // namespace korvex::config_dialogs
