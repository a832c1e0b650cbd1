#pragma once
// Mirrors BCMenu trees into Qt menus. Before a popup shows, its model is
// synchronised with items added behind it, its items are rebuilt from the
// records, and the update rules run on their actions.
#include <QMenu>
#include <QPoint>
#include <QPointer>
#include <functional>
#include <map>

#include "ui/menus/bc_menu.h"

class QMenuBar;
class QWidget;

namespace korvex::ui {
class CommandRegistry;
}

namespace korvex::ui::menus {

class MenuBridge {
public:
    // Without a registry every item has an action of its own (context menus).
    explicit MenuBridge(CommandRegistry* registry);
    ~MenuBridge();

    // Fills `bar` with the popups of the loaded menu bar `menu`.
    void BindMenuBar(BCMenu& menu, QMenuBar* bar);
    // The Qt menu mirroring a popup handle (made on first use, parent `parent`).
    QMenu* QtMenu(MenuHandle popup, QWidget* parent);
    // Rebuilds a mirrored popup now, as when it is about to show.
    void Refresh(MenuHandle popup);
    // Runs before a popup is rebuilt, for items that change the popup itself
    // (the recent-file lists put their entries in place of a placeholder).
    using PopupUpdate = std::function<void(MenuHandle popup)>;
    void SetPopupUpdate(PopupUpdate update) { popup_update_ = std::move(update); }

    // Shows `popup` at a screen point and returns the chosen command, 0 when
    // the user chose none. The command is returned, not executed.
    int TrackPopupMenu(BCMenu& popup, const QPoint& global, QWidget* parent);

    // How a context menu runs; tests script the user's choice. Null: exec().
    using PopupRunner = std::function<QAction*(QMenu& menu, const QPoint& global)>;
    static void SetPopupRunner(PopupRunner runner);

private:
    void Fill(QMenu* qmenu, MenuHandle popup, bool own_actions);

    CommandRegistry* registry_;
    PopupUpdate popup_update_;
    std::map<MenuHandle, QPointer<QMenu>> qt_menus_;
};

// The text an item shows: the label with its padding trimmed, then a tab and
// the accelerator text when it has one.
QString display_text(const std::u16string& record_text);

}  // namespace korvex::ui::menus
