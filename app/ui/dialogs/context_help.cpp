#include "ui/dialogs/context_help.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "core/services.h"
#include "ui/dialogs/dialog_kit.h"
#include "ui/dialogs/help_service.h"
#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_bridge.h"
#include "ui/resources/resource_ids.h"
#include "ui/resources/resource_source.h"

namespace korvex::ui {

ContextHelp::ContextHelp(QWidget* dialog, uint32_t template_id, std::map<int, uint32_t> popup_ids)
    : QObject(dialog), dialog_(dialog), template_id_(template_id), topic_(kHelpTopicBase + template_id), popup_ids_(std::move(popup_ids)) {
    dialog_->installEventFilter(this);
    for (QWidget* child : dialog_->findChildren<QWidget*>()) child->installEventFilter(this);
}

uint32_t ContextHelp::PopupIdAt(const QPoint& global) const {
    QWidget* w = dialog_->childAt(dialog_->mapFromGlobal(global));
    for (; w && w != dialog_; w = w->parentWidget()) {
        auto it = popup_ids_.find(control_id(w));
        if (it != popup_ids_.end()) return it->second;
    }
    if (include_hidden_)
        for (const auto& [id, popup_id] : popup_ids_) {
            const QWidget* control = find_control(dialog_, id);
            if (control && control->isHidden() && QRect(control->mapToGlobal(QPoint(0, 0)), control->size()).contains(global))
                return popup_id;
        }
    return area_popup ? area_popup(global) : 0;
}

bool ContextHelp::ShowMenuAt(const QPoint& global) {
    const uint32_t popup_id = PopupIdAt(global);
    if (!popup_id) return false;
    menus::BCMenu menu;
    menu.CreatePopupMenu();
    menu.AppendItemNarrow(ResourceSource::instance().String(res::kStrContextHelp).c_str(), 0, kCmdHelp);
    menus::MenuBridge bridge(nullptr);
    if (bridge.TrackPopupMenu(menu, global, dialog_) != int(kCmdHelp)) return false;
    show_help(popup_id, core::kHelpContextPopup);
    return true;
}

void ContextHelp::ShowTopic() {
    show_help(topic_, topic_is_popup_ ? core::kHelpContextPopup : core::kHelpContext);
}

bool ContextHelp::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::ContextMenu) {
        auto* menu_event = static_cast<QContextMenuEvent*>(event);
        if (PopupIdAt(menu_event->globalPos())) {
            ShowMenuAt(menu_event->globalPos());
            return true;
        }
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        ShowTopic();
        return true;
    }
    return false;
}

namespace {

// By dynamic_cast: the class has no meta-object of its own for findChild.
ContextHelp* own_help(const QWidget* w) {
    for (QObject* child : w->children())
        if (auto* help = dynamic_cast<ContextHelp*>(child)) return help;
    return nullptr;
}

bool has_help(const QWidget* w) { return w->property(kHelpTemplateProperty).isValid() || own_help(w); }

// The widget whose help the key opens for a key that went to `to`; null
// where only the page's start fits.
QWidget* help_holder(QWidget* to) {
    for (QWidget* w = to; w && !qobject_cast<QMainWindow*>(w);) {
        if (!w->isWindow()) {
            if (has_help(w)) return w;
            w = w->parentWidget();
            continue;
        }
        // On the window itself: a page it shows speaks for it.
        for (QWidget* page : w->findChildren<QWidget*>())
            if (page->isVisible() && has_help(page)) return page;
        if (has_help(w)) return w;
        w = w->parentWidget();
    }
    return nullptr;
}

void open_help_of(QWidget* holder) {
    if (!holder) {
        show_help(0, core::kHelpFinder);
    } else if (ContextHelp* help = own_help(holder)) {
        help->ShowTopic();
    } else {
        show_help(kHelpTopicBase + holder->property(kHelpTemplateProperty).toUInt(), core::kHelpContext);
    }
}

class HelpKey final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || offering_ || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_F1 || key->modifiers() != Qt::NoModifier) return false;
        auto* to = static_cast<QWidget*>(watched);
        QWidget* window = to->window();
        if (QApplication::activePopupWidget() || qobject_cast<QMenu*>(window) || qobject_cast<QMainWindow*>(window) ||
            window->objectName() == QLatin1String("helpWindow"))
            return false;
        // A control or page with a help of its own (a field's section, a
        // driver's page) takes the key first, as it would without us. Some
        // controls accept every key and open nothing (a file dialog's name
        // field): what counts is whether a help opened.
        std::unique_ptr<QEvent> offered(event->clone());
        const unsigned before = help_requests();
        offering_ = true;
        QCoreApplication::sendEvent(to, offered.get());
        offering_ = false;
        if (help_requests() == before) open_help_of(help_holder(to));
        return true;
    }

private:
    bool offering_ = false;
};

}  // namespace

void install_help_key() {
    // One per application object: tests make several in turn.
    static QPointer<HelpKey> key;
    if (key) return;
    key = new HelpKey(qApp);
    qApp->installEventFilter(key);
}

}  // namespace korvex::ui
