#include "ui/menus/menu_bridge.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

#include "core/services.h"
#include "ui/commands/command_registry.h"
#include "ui/menus/menu_style.h"
#include "ui/resources/resource_text.h"

namespace korvex::ui::menus {

namespace {
MenuBridge::PopupRunner g_runner;

// F1 over a command of the frame's menus: the menus close and the help
// opens at the command's topic, 0x10000 plus its id.
class MenuItemHelp final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1) return false;
        const QAction* item = static_cast<QMenu*>(watched)->activeAction();
        if (!item || item->menu() || item->isSeparator() || item->data().toUInt() == 0) return false;
        const uint32_t topic = 0x10000 + item->data().toUInt();
        while (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        QMetaObject::invokeMethod(
            qApp, [topic] { core::frame_services().WinHelp(topic, core::kHelpContext); }, Qt::QueuedConnection);
        return true;
    }
};

CManagedMenu* new_managed_menu(QWidget* parent) {
    auto* menu = new CManagedMenu(parent);
    menu->setStyle(CMenuStyle::instance());
    return menu;
}
}

void MenuBridge::SetPopupRunner(PopupRunner runner) { g_runner = std::move(runner); }

QString display_text(const std::u16string& record_text) {
    QString text = QString::fromStdU16String(record_text);
    const qsizetype tab = text.indexOf(QLatin1Char('\t'));
    if (tab < 0) return text;
    QString label = text.left(tab);
    while (label.endsWith(QLatin1Char(' '))) label.chop(1);
    return label + text.mid(tab);
}

MenuBridge::MenuBridge(CommandRegistry* registry) : registry_(registry) {}

MenuBridge::~MenuBridge() {
    for (auto& [handle, qmenu] : qt_menus_) delete qmenu.data();
}

QMenu* MenuBridge::QtMenu(MenuHandle popup, QWidget* parent) {
    auto it = qt_menus_.find(popup);
    if (it != qt_menus_.end() && it->second) return it->second;
    QMenu* qmenu = new_managed_menu(parent);
    qmenu->setObjectName(QStringLiteral("menu%1").arg(qulonglong(popup)));
    qmenu->installEventFilter(new MenuItemHelp(qmenu));
    QObject::connect(qmenu, &QMenu::aboutToShow, qmenu, [this, popup] { Refresh(popup); });
    qt_menus_[popup] = qmenu;
    return qmenu;
}

void MenuBridge::BindMenuBar(BCMenu& menu, QMenuBar* bar) {
    bar->clear();
    // A menu loaded anew (after a language change) leaves the mirrors of
    // its destroyed popups behind. The command that loaded it may have run
    // from one of them, which Qt goes on using once the command returns.
    for (auto it = qt_menus_.begin(); it != qt_menus_.end();) {
        if (IsMenu(it->first) && it->second) {
            ++it;
            continue;
        }
        if (it->second) it->second->deleteLater();
        it = qt_menus_.erase(it);
    }
    const MenuHandle h = menu.GetSafeHmenu();
    for (int pos = 0; pos < GetMenuItemCount(h); ++pos) {
        const MenuHandle popup = GetSubMenu(h, pos);
        MenuItemRecord* r = menu.Record(pos);
        if (!popup || !r) continue;
        QMenu* qmenu = QtMenu(popup, bar);
        qmenu->setTitle(display_text(r->text));
        bar->addMenu(qmenu);
        Refresh(popup);
    }
}

void MenuBridge::Refresh(MenuHandle popup) {
    auto it = qt_menus_.find(popup);
    if (it == qt_menus_.end() || !it->second) return;
    if (popup_update_) popup_update_(popup);
    BCMenu* model = BCMenu::FromHandle(popup);
    if (model && BCMenu::IsManagedMenu(popup)) BCMenu::SynchronizeMenu(model);
    Fill(it->second, popup, registry_ == nullptr);
}

void MenuBridge::Fill(QMenu* qmenu, MenuHandle popup, bool own_actions) {
    qmenu->clear();
    auto* managed = dynamic_cast<CManagedMenu*>(qmenu);
    if (managed) managed->ClearBindings();
    BCMenu* model = BCMenu::FromHandle(popup);
    for (int pos = 0; pos < GetMenuItemCount(popup); ++pos) {
        const uint32_t state = GetMenuState(popup, uint32_t(pos), MF_BYPOSITION);
        MenuItemRecord* r = model ? model->Record(pos) : nullptr;
        const std::u16string text = r ? r->text : GetMenuString(popup, uint32_t(pos), MF_BYPOSITION);
        QAction* action;
        if (state & MF_SEPARATOR) {
            action = qmenu->addSeparator();
        } else if (state & MF_POPUP) {
            const MenuHandle sub = GetSubMenu(popup, pos);
            QMenu* child;
            if (own_actions) {
                child = new_managed_menu(qmenu);
                Fill(child, sub, true);
            } else {
                child = QtMenu(sub, qmenu);
            }
            child->setTitle(display_text(text));
            action = qmenu->addMenu(child);
        } else {
            const uint32_t id = uint32_t(GetMenuItemID(popup, pos));
            if (own_actions) {
                action = qmenu->addAction(display_text(text));
                action->setData(uint(id));
                action->setStatusTip(command_status_text(id));
                action->setEnabled(!(state & (MF_GRAYED | MF_DISABLED)));
                if (state & MF_CHECKED) {
                    action->setCheckable(true);
                    action->setChecked(true);
                }
            } else {
                action = registry_->Action(id);
                action->setText(display_text(text));
                // Hovered in a menu or on a bar, the command's prompt shows.
                action->setStatusTip(command_status_text(id));
                action->setToolTip(command_tool_tip(id));
                qmenu->addAction(action);
                registry_->Update(id);
            }
        }
        if (managed) managed->Bind(action, popup, pos);
    }
}

int MenuBridge::TrackPopupMenu(BCMenu& popup, const QPoint& global, QWidget* parent) {
    const MenuHandle h = popup.GetSafeHmenu();
    if (!IsMenu(h)) return 0;
    // Private actions: the choice is returned to the caller, not executed.
    CManagedMenu qmenu(parent);
    qmenu.setStyle(CMenuStyle::instance());
    qmenu.setObjectName(QStringLiteral("contextMenu"));
    if (BCMenu::IsManagedMenu(h)) BCMenu::SynchronizeMenu(&popup);
    Fill(&qmenu, h, true);
    if (registry_) {
        for (QAction* action : qmenu.actions()) {
            if (action->isSeparator() || action->menu()) continue;
            CommandUI ui = registry_->Evaluate(action->data().toUInt());
            action->setEnabled(ui.Enabled());
            if (ui.Check() >= 0) {
                action->setCheckable(true);
                action->setChecked(ui.Check() == 1);
            }
            if (ui.HasText()) action->setText(ui.Text());
        }
    }
    QAction* chosen = nullptr;
    QObject::connect(&qmenu, &QMenu::triggered, &qmenu, [&chosen](QAction* a) { chosen = a; });
    QAction* returned = g_runner ? g_runner(qmenu, global) : qmenu.exec(global);
    if (!chosen) chosen = returned;
    return chosen && chosen->isEnabled() ? int(chosen->data().toUInt()) : 0;
}

}  // namespace korvex::ui::menus
