// The toolbar page: visibility check marks, the palette of the selected
// bar's default buttons and the drags it starts while it holds the mouse.
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <memory>

#include "core/config/program_settings.h"
#include "shell/main_frame.h"
#include "shell/options/option_pages.h"
#include "shell/options/option_values.h"
#include "shell/shell_state.h"
#include "ui/commands/command_registry.h"
#include "ui/dialogs/context_help.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/pictures/pictures.h"
#include "ui/resources/resource_source.h"

namespace kc = korvex::core;
namespace ku = korvex::ui;

namespace {

constexpr int kListId = 1041, kDescriptionId = 1224, kResetId = 1071;
constexpr uint32_t kPaletteHelp = 0x10193;

// The bar of a table entry made afresh from its resource, never shown.
std::unique_ptr<CToolBarEx> default_bar(int entry, ku::CommandRegistry& commands) {
    QToolBar* bar = make_flat_toolbar(kToolbarTable[entry], commands, nullptr);
    auto* flat = dynamic_cast<CToolBarEx*>(bar);
    if (!flat) delete bar;
    return std::unique_ptr<CToolBarEx>(flat);
}

bool inside(const QWidget* widget, const QWidget* ancestor) {
    for (; widget; widget = widget->parentWidget())
        if (widget == ancestor) return true;
    return false;
}

void send_press(QWidget* target, QMouseEvent* event, QPoint global) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(target->mapFromGlobal(global)), QPointF(global),
                      event->button(), event->buttons(), event->modifiers());
    QApplication::sendEvent(target, &press);
}

}  // namespace

COptToolbar::COptToolbar(CMainFrame& frame, QWidget* parent) : CPropertyPage(kDlgOptToolbar, parent), frame_(frame) {
    list_ = ku::with_id(new QListWidget(this), kListId);
    description_ = ku::with_id(new QLabel(this), kDescriptionId);
    description_->setWordWrap(true);
    description_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    reset_ = ku::with_id(new QPushButton(this), kResetId);
    list_->setGeometry(10, 10, 150, 200);
    description_->setGeometry(175, 80, 230, 60);
    reset_->setGeometry(175, 200, 110, 26);
    setMinimumSize(420, 270);
    ku::apply_dialog_texts(this, kDlgOptToolbar);
    QObject::connect(list_, &QListWidget::currentRowChanged, this, [this] { OnSelectionChanged(); });
    QObject::connect(reset_, &QPushButton::clicked, this, [this] { ResetSelectedBar(); });
    help_ = new ku::ContextHelp(this, kDlgOptToolbar, {{kListId, 0x10190}, {kDescriptionId, 0x10191}, {kResetId, 0x10192}});
    help_->IncludeHiddenControls();
    help_->area_popup = [this](const QPoint& global) -> uint32_t {
        const QPoint pos = mapFromGlobal(global);
        const int entry = SelectedEntry();
        CToolBarEx* bar = FrameBar(entry);
        const int hit = bar ? options::palette_hit(pos.x(), pos.y(), PaletteLeft(), image_height_, bar->ButtonCount()) : -1;
        return hit >= 0 ? kPaletteHelp : 0;
    };
}

COptToolbar::~COptToolbar() {
    EndDrag();
    if (QWidget::mouseGrabber() == this) releaseMouse();
}

void COptToolbar::OnInitDialog() {
    initialised_ = true;
    for (int entry = 0; entry < kToolbarCount; ++entry) {
        const char* name = options::toolbar_list_name(entry, kc::g_language);
        if (!name) break;
        auto* item = new QListWidgetItem(QString::fromUtf8(name), list_);
        item->setData(Qt::UserRole, kToolbarTable[entry].resource);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState((g_toolbar_mask >> entry) & 1 ? Qt::Checked : Qt::Unchecked);
    }
    if (list_->count() > 0) {
        list_->setFocus();
        list_->setCurrentRow(0);
    }
}

bool COptToolbar::OnSetActive() {
    if (!initialised_) OnInitDialog();
    LayoutControls();
    if (list_->count() > 0) {
        list_->setFocus();
        list_->setCurrentRow(0);
    }
    palette_pos_ = list_->count() > 0 ? 0 : -1;
    ShowDescription();
    for (int i = 0; i < kToolbarCount; ++i)
        if (CToolBarEx* bar = FrameBar(i)) bar->EnableAllButtons();
    TakeGrab();
    return true;
}

void COptToolbar::showEvent(QShowEvent* event) {
    CPropertyPage::showEvent(event);
    if (Sheet() && Sheet()->GetActivePage() == this) TakeGrab();
}

// The list ends 15 above the bottom; the description and the reset button
// stand right of it, the palette above them.
void COptToolbar::LayoutControls() {
    const QSize size = this->size().expandedTo(minimumSize());
    const int h = size.height(), w = size.width();
    list_->setGeometry(10, 10, 150, h - 25);
    const int left = description_->x(), reset_h = reset_->height();
    description_->setGeometry(left, 80, w - 15 - left, h - 30 - reset_h - 80);
    reset_->move(left, h - 15 - reset_h);
}

void COptToolbar::resizeEvent(QResizeEvent* event) {
    CPropertyPage::resizeEvent(event);
    LayoutControls();
}

// Also when the sheet closes: no drag or grab outlives the page's showing,
// and the buttons the page enabled for dragging show their commands' state
// again (Cancel leaves without OnKillActive).
void COptToolbar::hideEvent(QHideEvent* event) {
    EndDrag();
    if (QWidget::mouseGrabber() == this) releaseMouse();
    ShowCommandStates();
    CPropertyPage::hideEvent(event);
}

void COptToolbar::ShowCommandStates() {
    frame_.Commands().UpdateAll();
    for (int i = 0; i < kToolbarCount; ++i)
        if (CToolBarEx* bar = FrameBar(i)) bar->UpdateCommandStates();
}

void COptToolbar::TakeGrab() {
    if (isVisible() && window()->isVisible()) grabMouse();
}

uint16_t COptToolbar::StoreMask() const {
    uint16_t mask = 0;
    for (int i = 0; i < list_->count(); ++i)
        if (list_->item(i)->checkState() == Qt::Checked) mask |= uint16_t(1u << i);
    // Without a list (another language) the bars keep their visibility.
    return list_->count() > 0 ? mask : g_toolbar_mask;
}

bool COptToolbar::OnKillActive() {
    EndDrag();
    g_toolbar_mask = StoreMask();
    if (QWidget::mouseGrabber() == this) releaseMouse();
    ShowCommandStates();
    return true;
}

void COptToolbar::OnOK() { g_toolbar_mask = StoreMask(); }

int COptToolbar::SelectedEntry() const {
    if (list_->count() == 0) return -1;
    const int row = list_->currentRow();
    return row < 0 ? 0 : row;
}

CToolBarEx* COptToolbar::FrameBar(int entry) const {
    return entry >= 0 && entry < kToolbarCount ? dynamic_cast<CToolBarEx*>(frame_.Toolbar(entry)) : nullptr;
}

CToolBarEx* COptToolbar::BarAtPoint(QPoint global) const {
    for (int i = 0; i < kToolbarCount; ++i) {
        CToolBarEx* bar = FrameBar(i);
        if (bar && QRect(bar->mapToGlobal(QPoint(0, 0)), bar->size()).contains(global)) return bar;
    }
    return nullptr;
}

int COptToolbar::PaletteLeft() const { return description_->x(); }

int COptToolbar::DefaultIndexOf(uint16_t command) const {
    const std::vector<uint16_t> defaults = ku::toolbar_buttons(kToolbarTable[SelectedEntry()].resource);
    for (size_t i = 0; i < defaults.size(); ++i)
        if (defaults[i] == command) return int(i);
    return -1;
}

void COptToolbar::OnSelectionChanged() {
    palette_pos_ = SelectedEntry() >= 0 ? 0 : -1;
    ShowDescription();
    update(PaletteLeft() - 3, options::kPaletteTop - 3, width(), image_height_ + 7);
}

void COptToolbar::ShowDescription() {
    const int entry = SelectedEntry();
    uint16_t command = 0;
    if (entry >= 0 && palette_pos_ >= 0)
        command = options::palette_command(ku::toolbar_buttons(kToolbarTable[entry].resource), palette_pos_);
    description_->setText(command ? QString::fromStdString(options::first_line(ku::ResourceSource::instance().String(command)))
                                  : QString());
}

void COptToolbar::paintEvent(QPaintEvent* event) {
    CPropertyPage::paintEvent(event);
    const int entry = SelectedEntry();
    if (entry < 0) return;
    const QImage strip = ku::toolbar_strip(kToolbarTable[entry].resource);
    if (strip.isNull()) return;
    image_height_ = strip.height();
    QPainter p(this);
    const int left = PaletteLeft();
    for (int i = 0; i * image_height_ < strip.width(); ++i)
        p.drawImage(QPoint(left + i * options::kPalettePitch, options::kPaletteTop),
                    strip.copy(i * image_height_, 0, image_height_, image_height_));
    if (palette_pos_ < 0) return;
    // A 3-pixel halftone frame around the selected image.
    const int x0 = options::kPalettePitch * palette_pos_ + left - 3, y0 = options::kPaletteTop - 3;
    const int x1 = x0 + image_height_ + 7, y1 = image_height_ + options::kPaletteTop + 3;
    QBrush halftone(Qt::black, Qt::Dense4Pattern);
    p.fillRect(x0, y0, x1 - x0, 3, halftone);
    p.fillRect(x0, y1 - 3, x1 - x0, 3, halftone);
    p.fillRect(x0, y0, 3, y1 - y0, halftone);
    p.fillRect(x1 - 3, y0, 3, y1 - y0, halftone);
}

bool COptToolbar::PassPress(QMouseEvent* event, QPoint global) {
    QWidget* under = QApplication::widgetAt(global);
    QWidget* sheet = Sheet();
    if (!under || !sheet || !inside(under, sheet)) return false;
    const int id = ku::control_id(under);
    if (id == ku::kIdOk || id == ku::kIdCancel || id == kResetId) {
        releaseMouse();
        send_press(under, event, global);
        return true;
    }
    if (id == ku::kIdHelp) {
        releaseMouse();
        send_press(under, event, global);
        help_->ShowTopic();
        TakeGrab();
        return true;
    }
    if (inside(under, list_)) {
        releaseMouse();
        send_press(list_->viewport(), event, global);
        return true;
    }
    if (auto* tabs = qobject_cast<QTabBar*>(under)) {
        const int index = tabs->tabAt(tabs->mapFromGlobal(global));
        if (index >= 0 && index != 3) {
            releaseMouse();
            Sheet()->SetActivePage(index);
        }
        return true;
    }
    if (under == sheet) {
        releaseMouse();
        return true;
    }
    return false;
}

void COptToolbar::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || dragging_) return;
    const QPoint global = event->globalPosition().toPoint();
    if (!PassPress(event, global)) {
        const QPoint pos = mapFromGlobal(global);
        const int entry = SelectedEntry();
        CToolBarEx* selected = FrameBar(entry);
        const int hit = entry >= 0 && selected
                            ? options::palette_hit(pos.x(), pos.y(), PaletteLeft(), image_height_, selected->ButtonCount())
                            : -1;
        const uint16_t command =
            hit >= 0 ? options::palette_command(ku::toolbar_buttons(kToolbarTable[entry].resource), hit) : 0;
        if (command) {
            palette_pos_ = hit;
            update();
            command_ = command;
            source_ = selected;
            move_ = false;
            QApplication::setOverrideCursor(ku::picture_cursor(kCursorCopy));
            cursor_pushed_ = dragging_ = true;
        } else if (CToolBarEx* bar = BarAtPoint(global)) {
            const int index = bar->HitTest(bar->mapFromGlobal(global));
            if (index >= 0) {
                command_ = bar->Button(index).command;
                source_ = bar;
                move_ = true;
                QApplication::setOverrideCursor(ku::picture_cursor(kCursorMove));
                cursor_pushed_ = dragging_ = true;
            }
        }
    }
    ShowDescription();
}

void COptToolbar::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) return;
    const QPoint global = event->globalPosition().toPoint();
    CToolBarEx* bar = BarAtPoint(global);
    CToolBarEx::UpdateInsertionMark(bar, global);
    const int cursor = bar ? (move_ ? kCursorMove : kCursorCopy) : (move_ ? kCursorRemove : kCursorCopy);
    QApplication::changeOverrideCursor(ku::picture_cursor(cursor));
}

void COptToolbar::mouseReleaseEvent(QMouseEvent* event) {
    if (!dragging_ || event->button() != Qt::LeftButton) return;
    const QPoint global = event->globalPosition().toPoint();
    std::unique_ptr<CToolBarEx> defaults;
    ToolbarModel* source = source_.data();
    int d = -1;
    if (!move_) {
        defaults = default_bar(SelectedEntry(), frame_.Commands());
        source = defaults.get();
        d = DefaultIndexOf(command_);
    } else if (source_) {
        for (int i = 0; i < source_->ButtonCount() && d < 0; ++i)
            if (source_->Button(i).command == command_ && !source_->IsSeparator(i)) d = i;
    }
    CToolBarEx* target = BarAtPoint(global);
    if (source && d >= 0) {
        if (target) {
            CToolBarEx::UpdateInsertionMark(nullptr, global);
            // A copy comes from the unshown default bar, so every target is another bar.
            if (DropButton(*source, d, target, target->InsertionIndexAt(global), move_ ? DropKind::move : DropKind::copy) &&
                (!move_ || target != source_))
                target->EnableAllButtons();
        } else if (move_ && DropButton(*source, d, nullptr, -1, DropKind::move)) {
            source_->EnableAllButtons();
        }
    }
    EndDrag();
}

void COptToolbar::EndDrag() {
    CToolBarEx::UpdateInsertionMark(nullptr, {});
    if (cursor_pushed_) QApplication::restoreOverrideCursor();
    cursor_pushed_ = false;
    move_ = false;
    dragging_ = false;
}

void COptToolbar::ResetSelectedBar() {
    const int entry = SelectedEntry();
    CToolBarEx* bar = FrameBar(entry);
    std::unique_ptr<CToolBarEx> defaults = entry >= 0 ? default_bar(entry, frame_.Commands()) : nullptr;
    if (bar && defaults) {
        const int n = defaults->ButtonCount();
        // The frame's bar starts its image list with the same resource, so
        // the default buttons' image numbers hold there too.
        for (int i = 0; i < n; ++i) bar->InsertButton(i, defaults->Button(i));
        while (bar->ButtonCount() > n) bar->DeleteButton(bar->ButtonCount() - 1);
        bar->CommitLayout();
    }
    TakeGrab();
}
