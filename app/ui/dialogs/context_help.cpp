#include "ui/dialogs/context_help.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QWidget>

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

}  // namespace korvex::ui
