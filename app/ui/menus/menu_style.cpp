#include "ui/menus/menu_style.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionMenuItem>

#include "ui/menus/menu_images.h"
#include "ui/menus/menu_painter.h"

namespace korvex::ui::menus {

namespace {

const MenuItemRecord* record_of(const QStyleOption* option, const QWidget* widget) {
    const auto* menu = dynamic_cast<const CManagedMenu*>(widget);
    const auto* action = option ? qobject_cast<const QAction*>(option->styleObject) : nullptr;
    return menu && action ? menu->RecordOf(action) : nullptr;
}

QFont menu_font(const QWidget* widget) { return widget ? widget->font() : QApplication::font("QMenu"); }

}  // namespace

void CManagedMenu::Bind(const QAction* action, MenuHandle popup, int position) {
    bindings_[action] = {popup, position};
}

const MenuItemRecord* CManagedMenu::RecordOf(const QAction* action) const {
    auto it = bindings_.find(action);
    if (it == bindings_.end()) return nullptr;
    BCMenu* model = BCMenu::FromHandle(it->second.first);
    return model ? model->Record(it->second.second) : nullptr;
}

void CManagedMenu::initStyleOption(QStyleOptionMenuItem* option, const QAction* action) const {
    QMenu::initStyleOption(option, action);
    option->styleObject = const_cast<QAction*>(action);
}

CMenuStyle::CMenuStyle(MenuLook look, const MenuImageRegistry* images, int menu_height)
    : look_(look), images_(images), menu_height_(menu_height) {}

QSize CMenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                   const QWidget* widget) const {
    if (type == CT_MenuItem)
        if (const MenuItemRecord* r = record_of(option, widget)) {
            QSize measured = MenuPainter(look_, images_, menu_font(widget), menu_height_).MeasureItem(*r);
            // Qt drops items of no width; the menu's width is the widest item's anyway.
            return measured.expandedTo(QSize(1, 0));
        }
    return QProxyStyle::sizeFromContents(type, option, size, widget);
}

void CMenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    const MenuItemRecord* r = element == CE_MenuItem ? record_of(option, widget) : nullptr;
    const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
    if (!r || !item) {
        QProxyStyle::drawControl(element, option, painter, widget);
        return;
    }
    MenuItemState state;
    state.selected = option->state & State_Selected;
    state.grayed = !(option->state & State_Enabled);
    state.checked = item->checkType != QStyleOptionMenuItem::NotCheckable && item->checked;
    state.radio = item->checkType == QStyleOptionMenuItem::Exclusive;
    const QRect& rect = option->rect;
    MenuPainter(look_, images_, menu_font(widget), menu_height_)
        .DrawItem(*painter, rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height(), *r,
                  state);
    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // The system adds the arrow of a popup item after the owner's drawing.
        QStyleOption arrow = *option;
        arrow.rect = QRect(rect.right() - 15, rect.top(), 12, rect.height());
        proxy()->drawPrimitive(PE_IndicatorArrowRight, &arrow, painter, widget);
    }
}

CMenuStyle* CMenuStyle::instance() {
    static QPointer<CMenuStyle> style;
    if (!style) {
        style = new CMenuStyle(process_menu_look(), &menu_image_registry());
        style->setParent(QCoreApplication::instance());
    }
    return style;
}

}  // namespace korvex::ui::menus
