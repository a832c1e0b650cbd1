#pragma once
// The style of the owner-drawn popups: items of a CManagedMenu are measured
// and painted from their BCMenu records; everything else (the menu bar
// above all) stays as the application's style draws it.
#include <QMenu>
#include <QProxyStyle>
#include <map>
#include <utility>

#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_look.h"

namespace korvex::ui::menus {

class MenuImageRegistry;

// A Qt menu mirroring a BCMenu popup: each action knows the menu position
// whose record it shows, looked up when it is measured or painted.
class CManagedMenu : public QMenu {
public:
    using QMenu::QMenu;
    void Bind(const QAction* action, MenuHandle popup, int position);
    void ClearBindings() { bindings_.clear(); }
    // Null when the action shows no record (any more).
    const MenuItemRecord* RecordOf(const QAction* action) const;

protected:
    // Hands the action to the style with the option.
    void initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const override;

private:
    std::map<const QAction*, std::pair<MenuHandle, int>> bindings_;
};

class CMenuStyle : public QProxyStyle {
public:
    // `images` may be null: no item shows an image.
    CMenuStyle(MenuLook look, const MenuImageRegistry* images, int menu_height = kSystemMenuHeight);

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

    // The style of this process's menus (its look and image registry); it
    // lives as long as the application.
    static CMenuStyle* instance();

private:
    MenuLook look_;
    const MenuImageRegistry* images_;
    int menu_height_;
};

}  // namespace korvex::ui::menus
