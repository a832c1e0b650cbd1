#include "shell/toolbars/toolbar_ex.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QHelpEvent>
#include <QLayout>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStatusTipEvent>
#include <QToolTip>

#include "ui/commands/command_registry.h"
#include "ui/pictures/pictures.h"
#include "ui/pictures/toolbar_resources.h"
#include "ui/resources/resource_source.h"
#include "ui/resources/resource_text.h"

namespace kt = korvex::shell::toolbars;
namespace ku = korvex::ui;

// ---- image list ------------------------------------------------------------------

bool ToolImageList::FromStrip(const QImage& strip, ToolImageList& list) {
    if (strip.isNull() || strip.width() < kSize) return false;
    list.images_.clear();
    const QRgb transparent = ku::pictures::kTransparentRgb;
    for (int x = 0; x + kSize <= strip.width(); x += kSize) list.Add(strip.copy(x, 0, kSize, strip.height()), transparent);
    return true;
}

const QImage* ToolImageList::Image(int index) const {
    return index >= 0 && index < Count() ? &images_[size_t(index)] : nullptr;
}

int ToolImageList::Add(const QImage& picture, QRgb transparent) {
    if (picture.isNull()) return -1;
    // Whatever size a picture comes in, the list keeps 16 x 16.
    QImage image = picture.convertToFormat(QImage::Format_ARGB32).copy(0, 0, kSize, kSize);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            if ((line[x] & 0xFFFFFFu) == (transparent & 0xFFFFFFu)) line[x] = 0;
    }
    images_.push_back(image);
    return Count() - 1;
}

// ---- the bar's metrics ------------------------------------------------------------

namespace {

// The client area starts 4 pixels further in a horizontal bar and 6 in a
// vertical one, behind the gripper; buttons and bars touch.
class CToolBarStyle : public QProxyStyle {
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        const auto* bar = qobject_cast<const QToolBar*>(widget);
        if (bar) {
            switch (metric) {
                case PM_ToolBarHandleExtent:
                    return 6 + (bar->orientation() == Qt::Horizontal ? 4 : 6);
                case PM_ToolBarItemSpacing:
                case PM_ToolBarItemMargin:
                    return 0;
                case PM_ToolBarFrameWidth:
                    return 1;
                default:
                    break;
            }
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
};

// One style for every bar; the application owns it, so it outlives them.
QStyle* bar_style() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new CToolBarStyle;
        style->setParent(qApp);
    }
    return style;
}

// A button's place on the bar: sized by the layout, painted by the bar.
QWidget* make_slot(QWidget* parent) {
    auto* slot = new QWidget(parent);
    slot->setAttribute(Qt::WA_TransparentForMouseEvents);
    slot->setAttribute(Qt::WA_NoSystemBackground);
    return slot;
}

QString command_text(uint16_t command, bool tooltip) {
    return tooltip ? ku::command_tool_tip(command) : ku::command_status_text(command);
}

}  // namespace

// ---- the bar ---------------------------------------------------------------------

CToolBarEx::CToolBarEx(ku::CommandRegistry& commands, QWidget* parent)
    : QToolBar(parent), commands_(commands), colors_(kt::current_bar_colors()) {
    setStyle(bar_style());
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    cursor_pos = [] { return QCursor::pos(); };
    window_active = [this] { return window()->isActiveWindow(); };
    connect(this, &QToolBar::orientationChanged, this, [this] { SizeSlots(); });
}

CToolBarEx::~CToolBarEx() { ForgetButtonDrag(); }

bool CToolBarEx::Create(QWidget* parent, uint32_t style, int bar_id) {
    const ToolbarInfo* info = find_toolbar(bar_id);
    if (!info) return false;
    const QImage strip = ku::toolbar_strip(info->resource);
    // Normal, hot and disabled lists, as the bar's control keeps them; the
    // bar paints with the normal one only.
    if (!ToolImageList::FromStrip(strip, normal_) || !ToolImageList::FromStrip(strip, hot_images_) ||
        !ToolImageList::FromStrip(strip, disabled_images_))
        return false;
    if (parent != parentWidget()) setParent(parent);
    owner_ = parent;
    bar_id_ = bar_id;
    bar_style_ = style;
    setObjectName(QStringLiteral("id%1").arg(bar_id));
    return true;
}

bool CToolBarEx::LoadToolBar(int resource) {
    const std::vector<uint16_t> ids = ku::toolbar_buttons(resource);
    if (ids.empty()) return false;
    std::vector<ToolButton> buttons;
    int image = 0;
    for (uint16_t id : ids) {
        if (id == 0) buttons.push_back({0, kSeparatorWidth, kTbEnabled, kTbStyleSeparator});
        else buttons.push_back({id, image++, kTbEnabled, 0});
    }
    SetButtons(std::move(buttons));
    return true;
}

QAction* CToolBarEx::CommandAction(uint16_t command) const { return commands_.Action(command); }

void CToolBarEx::SetButtons(std::vector<ToolButton> buttons) {
    buttons_ = std::move(buttons);
    if (hot_ >= ButtonCount()) hot_ = -1;
    pressed_ = -1;
    RebuildSlots();
    for (const QMetaObject::Connection& c : watched_) disconnect(c);
    watched_.clear();
    for (const ToolButton& b : buttons_)
        if (!(b.style & kTbStyleSeparator))
            watched_.push_back(connect(CommandAction(b.command), &QAction::changed, this, [this] { UpdateCommandStates(); }));
    UpdateCommandStates();
    CommitLayout();
    update();
}

void CToolBarEx::RebuildSlots() {
    for (QAction* slot : slots_) delete slot;  // takes its widget along
    slots_.clear();
    for (size_t i = 0; i < buttons_.size(); ++i) slots_.push_back(addWidget(make_slot(this)));
    SizeSlots();
}

void CToolBarEx::SizeSlots() {
    const bool horizontal = orientation() == Qt::Horizontal;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const ToolButton& b = buttons_[i];
        QAction* action = slots_[i];
        QWidget* slot = widgetForAction(action);
        if (!slot) continue;
        if (b.style & kTbStyleSeparator) {
            const int width = std::max(b.image, 0);
            slot->setFixedSize(horizontal ? QSize(width, kToolButtonHeight) : QSize(kToolButtonWidth, width));
        } else {
            slot->setFixedSize(kToolButtonWidth, kToolButtonHeight);
        }
        action->setVisible(!(b.state & kTbHidden));
    }
}

void CToolBarEx::SetButtonState(int index, uint8_t state) {
    if (index < 0 || index >= ButtonCount()) return;
    const bool was_hidden = buttons_[size_t(index)].state & kTbHidden;
    buttons_[size_t(index)].state = state;
    if (was_hidden != bool(state & kTbHidden)) SizeSlots();
    InvalidateButton(index);
}

QRect CToolBarEx::ButtonRect(int index) const {
    if (index < 0 || index >= int(slots_.size())) return {};
    const QWidget* slot = widgetForAction(slots_[size_t(index)]);
    if (!slot || slot->isHidden()) return {};
    return slot->geometry();
}

int CToolBarEx::HitTest(QPoint pos) const {
    for (int i = 0; i < ButtonCount(); ++i) {
        const ToolButton& b = buttons_[size_t(i)];
        if ((b.style & kTbStyleSeparator) || !(b.state & kTbEnabled)) continue;
        if (ButtonRect(i).contains(pos)) return i;
    }
    return -1;
}

bool CToolBarEx::IsSeparator(int index) const {
    if (index < 0 || index >= ButtonCount()) return false;
    const ToolButton& b = buttons_[size_t(index)];
    return (b.style & kTbStyleSeparator) && b.image <= kSeparatorWidth;
}

void CToolBarEx::EnableAllButtons() {
    for (int i = 0; i < ButtonCount(); ++i) SetButtonState(i, buttons_[size_t(i)].state | kTbEnabled);
}

void CToolBarEx::InvalidateButton(int index) {
    const QRect r = ButtonRect(index);
    if (!r.isEmpty()) update(r);
}

void CToolBarEx::UpdateCommandStates() {
    snapshot_.clear();
    for (const ToolButton& b : buttons_) snapshot_.push_back(uint32_t(b.style) << 16 | b.state);
    for (size_t i = 0; i < buttons_.size(); ++i) {
        ToolButton& b = buttons_[i];
        if (b.style & kTbStyleSeparator) continue;
        const QAction* action = CommandAction(b.command);
        b.state = uint8_t((b.state & ~(kTbEnabled | kTbChecked)) | (action->isEnabled() ? kTbEnabled : 0) |
                          (action->isCheckable() && action->isChecked() ? kTbChecked : 0));
        if ((uint32_t(b.style) << 16 | b.state) != snapshot_[i]) InvalidateButton(int(i));
    }
    if (hot_ >= 0 && !(buttons_[size_t(hot_)].state & kTbEnabled)) hot_ = -1;
}

// ---- images ----------------------------------------------------------------------

QImage CToolBarEx::GetButtonBitmap(int image, QSize size) const {
    const QImage* picture = normal_.Image(image);
    if (!picture || size.isEmpty()) return {};
    QImage bitmap(size, QImage::Format_RGB32);
    bitmap.fill(colors_.face);
    QPainter p(&bitmap);
    p.drawImage(0, 0, *picture);
    return bitmap;
}

int CToolBarEx::AddButtonBitmap(const QImage& bitmap) {
    if (bitmap.isNull()) return -1;
    // The first pixel is the fill around the image (the face colour of a
    // copied button), so it is what turns transparent.
    return normal_.Add(bitmap, bitmap.pixel(0, 0));
}

// ---- showing ---------------------------------------------------------------------

void CToolBarEx::ShowBar(bool show) {
    setVisible(show);
    CommitLayout();
}

void CToolBarEx::CommitLayout() {
    // Laid out now, not at the next pass of the event loop, so the buttons'
    // rectangles are right for whatever follows a change.
    if (layout()) layout()->invalidate();
    updateGeometry();
    if (isFloating()) {
        adjustSize();
    } else if (auto* frame = qobject_cast<QMainWindow*>(parentWidget()); frame && frame->layout()) {
        frame->layout()->invalidate();
        frame->layout()->activate();
    }
    if (layout()) layout()->activate();
    update();
}

bool CToolBarEx::InFlatDockRow() const {
    auto* frame = qobject_cast<QMainWindow*>(parentWidget());
    return frame && !isFloating() && frame->toolBarArea(const_cast<CToolBarEx*>(this)) != Qt::NoToolBarArea;
}

int CToolBarEx::Notify(uint32_t stage, QPainter* p, const QRect& rect, uint16_t command, uint32_t item) {
    if (!custom_draw) return 0;
    ToolbarCustomDraw cd;
    cd.bar_id = bar_id_;
    cd.stage = stage;
    cd.painter = p;
    cd.rect = rect;
    cd.command = command;
    cd.item_state = item;
    return custom_draw(cd);
}

void CToolBarEx::paintEvent(QPaintEvent* event) {
    const QRect update_rect = event->rect();
    if (update_rect.isEmpty()) return;
    const QPoint cursor = mapFromGlobal(cursor_pos());
    const bool active = window_active();
    QPainter p(this);
    p.fillRect(update_rect, colors_.face);
    const bool horizontal = orientation() == Qt::Horizontal;
    if (InFlatDockRow()) {
        kt::DrawBorders(p, rect(), bar_style_, colors_);
        if (isMovable() && allowedAreas() != Qt::NoToolBarArea) kt::DrawGripper(p, size(), horizontal, colors_);
    }
    const uint32_t answer = uint32_t(Notify(ToolbarCustomDraw::kPrePaint, &p));
    for (int i = 0; i < ButtonCount(); ++i) {
        const ToolButton& b = buttons_[size_t(i)];
        const QRect r = ButtonRect(i);
        if ((b.state & kTbHidden) || r.isEmpty()) continue;
        if (b.style & kTbStyleSeparator) {
            if (!((b.state & kTbWrap) && isFloating())) kt::DrawSeparator(p, r, horizontal, colors_);
            continue;
        }
        if (r.intersects(update_rect)) PaintButton(p, i, cursor, active, answer);
    }
    if (answer & kCdrfNotifyPostPaint) Notify(ToolbarCustomDraw::kPostPaint, &p);
}

void CToolBarEx::PaintButton(QPainter& p, int index, QPoint cursor, bool active, uint32_t answer) {
    const ToolButton& b = buttons_[size_t(index)];
    const QRect r = ButtonRect(index);
    kt::ButtonLook look;
    look.enabled = b.state & kTbEnabled;
    look.hot = active && r.contains(cursor);
    look.down = b.state & (kTbChecked | kTbPressed);
    const uint32_t item = (look.enabled ? 0 : kCdisDisabled) | (look.down ? kCdisChecked : 0);
    uint32_t item_answer = 0;
    if (answer & kCdrfNotifyItemDraw) {
        item_answer = uint32_t(Notify(ToolbarCustomDraw::kItemPrePaint, &p, r, b.command, item));
        if (item_answer & kCdrfSkipDefault) return;
    }
    const QPoint offset((kToolButtonWidth - ToolImageList::kSize) / 2, (kToolButtonHeight - ToolImageList::kSize) / 2);
    p.drawImage(r.topLeft(), kt::RenderButton(r.size(), look, normal_.Image(b.image), offset, colors_));
    ++painted_buttons;
    if (item_answer & kCdrfNotifyPostPaint) Notify(ToolbarCustomDraw::kItemPostPaint, &p, r, b.command, item);
}

// ---- mouse -----------------------------------------------------------------------

void CToolBarEx::SetHot(int index) {
    if (index == hot_) return;
    const int old = hot_;
    hot_ = index;
    InvalidateButton(old);
    InvalidateButton(hot_);
    ShowStatusText(hot_);
}

void CToolBarEx::ShowStatusText(int index) {
    const QString text = index >= 0 ? command_text(buttons_[size_t(index)].command, false) : QString();
    QStatusTipEvent tip(text);
    QCoreApplication::sendEvent(this, &tip);
}

void CToolBarEx::mouseMoveEvent(QMouseEvent* event) {
    QToolBar::mouseMoveEvent(event);
    if (ButtonDragRunning() || !window_active() || !isEnabled()) return;
    SetHot(HitTest(event->position().toPoint()));
    hover_.start(kHoverTimerMs, this);
}

void CToolBarEx::timerEvent(QTimerEvent* event) {
    if (event->timerId() != hover_.timerId()) {
        QToolBar::timerEvent(event);
        return;
    }
    if (hot_ >= 0 && !rect().contains(mapFromGlobal(cursor_pos()))) SetHot(-1);
    if (hot_ < 0) hover_.stop();
}

bool CToolBarEx::event(QEvent* event) {
    // Alt starts a button drag where one can start; a running drag takes the
    // mouse and Escape.
    if (DragEvent(event)) return true;
    if (event->type() == QEvent::MouseButtonPress) {
        // Shift does nothing, not even move the bar.
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ShiftModifier)) return true;
    } else if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        for (int i = 0; i < ButtonCount(); ++i) {
            if (buttons_[size_t(i)].style & kTbStyleSeparator) continue;
            const QRect r = ButtonRect(i);
            if (!r.contains(help->pos())) continue;
            const QString tip = command_text(buttons_[size_t(i)].command, true);
            if (!tip.isEmpty()) {
                QToolTip::showText(help->globalPos(), tip, this, r);
                return true;
            }
            break;
        }
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    return QToolBar::event(event);
}

void CToolBarEx::mousePressEvent(QMouseEvent* event) {
    const int index = event->button() == Qt::LeftButton ? HitTest(event->position().toPoint()) : -1;
    if (index < 0) {
        QToolBar::mousePressEvent(event);
        return;
    }
    pressed_ = index;
    SetButtonState(index, buttons_[size_t(index)].state | kTbPressed);
}

void CToolBarEx::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_ < 0 || event->button() != Qt::LeftButton) {
        QToolBar::mouseReleaseEvent(event);
        return;
    }
    const int index = pressed_;
    pressed_ = -1;
    SetButtonState(index, buttons_[size_t(index)].state & ~kTbPressed);
    const ToolButton& b = buttons_[size_t(index)];
    if ((b.state & kTbEnabled) && ButtonRect(index).contains(event->position().toPoint()))
        CommandAction(b.command)->trigger();
}

void CToolBarEx::moveEvent(QMoveEvent* event) {
    QToolBar::moveEvent(event);
    update();
}

void CToolBarEx::changeEvent(QEvent* event) {
    QToolBar::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ApplicationPaletteChange) {
        colors_ = kt::current_bar_colors();
        update();
    }
}

// ---- frame -----------------------------------------------------------------------

void EnableFlatDocking(QMainWindow& frame, Qt::ToolBarAreas areas) {
    for (CToolBarEx* bar : frame.findChildren<CToolBarEx*>(Qt::FindDirectChildrenOnly)) {
        bar->setAllowedAreas(areas);
        bar->setMovable(true);
    }
}

QToolBar* make_flat_toolbar(const ToolbarInfo& info, ku::CommandRegistry& commands, QWidget* parent) {
    auto* bar = new CToolBarEx(commands, parent);
    if (!bar->Create(parent, kBarStyleFrame, info.bar_id) || !bar->LoadToolBar(info.resource)) {
        delete bar;
        return nullptr;
    }
    bar->setWindowTitle(QString::fromUtf8(info.title));
    bar->SetToolStyle(kTbStyleFlat | kTbStyleAdjustable);
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    return bar;
}
