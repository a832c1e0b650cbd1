// Customising a flat bar: the owner's queries, inserting and deleting
// buttons, the insertion mark, the Alt-drag of a button and the bar's
// button layout in the per-user store.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <memory>

#include "platform/registry.h"
#include "shell/toolbars/toolbar_ex.h"
#include "shell/toolbars/toolbar_layout.h"
#include "ui/pictures/pictures.h"

namespace {

// The I-beam where a dropped button goes, drawn over the bar.
class CInsertionMark : public QWidget {
public:
    explicit CInsertionMark(QWidget* bar) : QWidget(bar) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = width(), h = height();
        const QColor black(0, 0, 0);
        p.fillRect(0, 0, w, 1, black);
        p.fillRect(1, 1, w - 2, 1, black);
        p.fillRect(2, 2, 2, h - 4, black);
        p.fillRect(0, h - 1, w, 1, black);
        p.fillRect(1, h - 2, w - 2, 1, black);
    }
};

// The halftone frame, 2 pixels wide, around the dragged button.
class CDragFrame : public QWidget {
public:
    explicit CDragFrame(QWidget* bar) : QWidget(bar) { setAttribute(Qt::WA_TransparentForMouseEvents); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const bool edge = x < 2 || y < 2 || x > r.right() - 2 || y > r.bottom() - 2;
                if (edge && ((x + y) & 1) == 0) p.fillRect(x, y, 1, 1, Qt::black);
            }
    }
};

// One drag and one mark in the process.
struct ButtonDrag {
    bool dragging = false;
    bool over_target = false;
    int index = -1;
    QPointer<CToolBarEx> source, target;
    QPoint last;  // global
    QPointer<QWidget> frame;
};
ButtonDrag g_drag;

struct InsertionMark {
    QPointer<CToolBarEx> bar;
    QRect rect;
    QPointer<QWidget> widget;
};
InsertionMark g_mark;

const ToolbarInfo* info_for_resource(int resource) {
    for (const ToolbarInfo& info : kToolbarTable)
        if (info.resource == resource) return &info;
    return nullptr;
}

}  // namespace

// ---- queries and button changes ------------------------------------------------------

int CToolBarEx::QueryInsert(const ToolButton& button, int index) {
    return query_edit ? query_edit(kTbnQueryInsertCode, index, button) : 0;
}

int CToolBarEx::QueryDelete(const ToolButton& button, int index) {
    return query_edit ? query_edit(kTbnQueryDeleteCode, index, button) : 0;
}

bool CToolBarEx::InsertButton(int index, const ToolButton& button) {
    std::vector<ToolButton> buttons = buttons_;
    if (index < 0 || index > int(buttons.size())) index = int(buttons.size());
    buttons.insert(buttons.begin() + index, button);
    SetButtons(std::move(buttons));
    return true;
}

void CToolBarEx::DeleteButton(int index) {
    if (index < 0 || index >= ButtonCount()) return;
    std::vector<ToolButton> buttons = buttons_;
    buttons.erase(buttons.begin() + index);
    SetButtons(std::move(buttons));
}

// ---- insertion mark --------------------------------------------------------------------

int CToolBarEx::InsertionIndexAt(QPoint global) const {
    const QPoint p = mapFromGlobal(global);
    for (int i = 0; i < ButtonCount(); ++i) {
        const QRect r = ButtonRect(i);
        if (!r.contains(p)) continue;
        const int left = r.left(), right = r.left() + r.width();
        if (p.x() - left < right - p.x()) return i;
        return i == ButtonCount() - 1 ? -1 : i + 1;
    }
    return -1;
}

QRect CToolBarEx::InsertionMarkRect(int index) const {
    QRect r;
    if (index < 0 || index >= ButtonCount()) {
        // A strip at the end of the last shown button.
        for (int i = ButtonCount() - 1; i >= 0 && r.isEmpty(); --i) r = ButtonRect(i);
        if (r.isEmpty()) return {};
        r.setLeft(r.left() + r.width() - 6);
    } else {
        r = ButtonRect(index);
        if (r.isEmpty()) return {};
        const int left = r.left() - 3 < 0 ? 0 : r.left() - 3;
        r = QRect(left, r.top(), 6, r.height());
    }
    return r.adjusted(0, 1, 0, -1);
}

void CToolBarEx::UpdateInsertionMark(CToolBarEx* bar, QPoint global) {
    QRect r;
    if (bar) r = bar->InsertionMarkRect(bar->InsertionIndexAt(global));
    if (bar && bar == g_mark.bar && r == g_mark.rect) return;
    delete g_mark.widget.data();
    g_mark = {};
    if (!bar || r.isEmpty()) return;
    g_mark.bar = bar;
    g_mark.rect = r;
    auto* mark = new CInsertionMark(bar);
    mark->setGeometry(r);
    mark->show();
    mark->raise();
    g_mark.widget = mark;
}

CToolBarEx* CToolBarEx::InsertionMarkBar() { return g_mark.bar; }
QRect CToolBarEx::InsertionMarkRectShown() { return g_mark.bar ? g_mark.rect : QRect(); }

// ---- Alt-drag ----------------------------------------------------------------------------

bool CToolBarEx::ButtonDragRunning() { return g_drag.dragging; }
CToolBarEx* CToolBarEx::ButtonDragTarget() { return g_drag.dragging && g_drag.over_target ? g_drag.target : nullptr; }

bool CToolBarEx::AcceptsDrop(QWidget* candidate) const {
    const auto* bar = dynamic_cast<const CToolBarEx*>(candidate);
    return bar && (bar->tool_style_ & kTbStyleAdjustable) && bar->owner_ == owner_;
}

bool CToolBarEx::BeginButtonDrag(QPoint pos) {
    if (!(tool_style_ & kTbStyleAdjustable) || g_drag.dragging) return false;
    SetHot(-1);
    int candidate = -1;
    for (int i = 0; i < ButtonCount() && candidate < 0; ++i)
        if (!IsSeparator(i) && ButtonRect(i).contains(pos)) candidate = i;
    if (candidate < 0 || !QueryDelete(buttons_[size_t(candidate)], candidate)) return false;

    g_drag = {};
    g_drag.index = candidate;
    auto* frame = new CDragFrame(this);
    frame->setGeometry(ButtonRect(candidate));
    frame->show();
    frame->raise();
    g_drag.frame = frame;
    QApplication::setOverrideCursor(korvex::ui::picture_cursor(kCursorDrop));
    grabMouse();
    grabKeyboard();
    setFocus(Qt::OtherFocusReason);
    g_drag.dragging = true;
    g_drag.over_target = true;
    g_drag.source = this;
    g_drag.target = this;
    g_drag.last = mapToGlobal(pos);
    UpdateInsertionMark(this, g_drag.last);
    return true;
}

void CToolBarEx::TrackButtonDrag(QPoint global) {
    CToolBarEx* found = nullptr;
    for (QWidget* w = QApplication::widgetAt(global); w && !found; w = w->parentWidget())
        if (AcceptsDrop(w)) found = dynamic_cast<CToolBarEx*>(w);
    if (found && !g_drag.over_target) {
        QApplication::changeOverrideCursor(korvex::ui::picture_cursor(kCursorDrop));
        g_drag.over_target = true;
    } else if (!found && g_drag.over_target) {
        QApplication::changeOverrideCursor(korvex::ui::picture_cursor(kCursorNoDrop));
        g_drag.over_target = false;
    }
    g_drag.last = global;
    g_drag.target = found;
    UpdateInsertionMark(found, global);
}

void CToolBarEx::EndButtonDrag(bool drop) {
    if (!g_drag.dragging || g_drag.source != this) return;
    UpdateInsertionMark(nullptr, {});
    delete g_drag.frame.data();
    QApplication::restoreOverrideCursor();
    const int dragged = g_drag.index;
    CToolBarEx* target = g_drag.over_target ? g_drag.target.data() : nullptr;
    const QPoint last = g_drag.last;
    g_drag = {};
    releaseMouse();
    releaseKeyboard();
    if (dragged >= 0 && dragged < ButtonCount()) {
        if (!drop) InvalidateButton(dragged);
        else if (target) DropButton(*this, dragged, target, target->InsertionIndexAt(last), DropKind::move);
        else DropButton(*this, dragged, nullptr, -1, DropKind::move);
    }
    CommitLayout();
}

void CToolBarEx::ForgetButtonDrag() {
    if (!g_drag.dragging || g_drag.source != this) return;
    delete g_mark.widget.data();
    g_mark = {};
    QApplication::restoreOverrideCursor();
    g_drag = {};
    releaseMouse();
    releaseKeyboard();
}

bool CToolBarEx::DragEvent(QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        return mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::AltModifier) &&
               BeginButtonDrag(mouse->position().toPoint());
    }
    if (!g_drag.dragging || g_drag.source != this) return false;
    switch (event->type()) {
        case QEvent::MouseMove:
            TrackButtonDrag(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
            return true;
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return true;
            EndButtonDrag(true);
            return true;
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
            event->accept();
            if (event->type() != QEvent::ShortcutOverride) EndButtonDrag(false);
            return true;
        case QEvent::WindowDeactivate:
        case QEvent::Hide:
            // The grab is gone with the window's activation: a cancel.
            EndButtonDrag(false);
            return false;
        default:
            return false;
    }
}

// ---- layout storage ----------------------------------------------------------------------

namespace {

std::string layout_key(const CToolBarEx& bar) {
    const ToolbarInfo* info = find_toolbar(bar.BarId());
    return ToolbarLayoutKey(info ? info->title : bar.windowTitle().toUtf8().constData());
}

}  // namespace

void CToolBarEx::SaveLayout() { SaveToolbarButtons(*this, !isHidden(), layout_key(*this), platform::Registry::instance()); }

void CToolBarEx::LoadLayout(const int* resources, int count) {
    // Bars read from the resources only for the images of other bars'
    // buttons, made when first asked for.
    std::vector<std::unique_ptr<CToolBarEx>> sources(size_t(std::max(count, 0)));
    auto foreign = [&](uint16_t command, QImage& bitmap) {
        const int at = FindToolbarResource(resources, count, command);
        if (at < 0) return false;
        std::unique_ptr<CToolBarEx>& source = sources[size_t(at)];
        const ToolbarInfo* info = info_for_resource(resources[at]);
        if (!source && info) {
            source = std::make_unique<CToolBarEx>(commands_);
            if (!source->Create(nullptr, kBarStyleFrame, info->bar_id) || !source->LoadToolBar(resources[at]))
                source.reset();
        }
        if (source)
            for (int i = 0; i < source->ButtonCount(); ++i)
                if (!source->IsSeparator(i) && source->Button(i).command == command) {
                    bitmap = source->GetButtonBitmap(source->Button(i).image, ImageSize());
                    break;
                }
        return true;
    };
    if (LoadToolbarButtons(*this, layout_key(*this), platform::Registry::instance(), foreign) == LayoutLoad::hidden)
        ShowBar(false);
}

void CToolBarEx::LoadButtonLayout() {
    static constexpr int kResources[] = {230, 231, 232, 233, 234, 235, 236};
    LoadLayout(kResources, kToolbarCount);
}
