#pragma once
// Measuring and painting of owner-drawn menu items from their records, in
// the classic or the modern look. Coordinates are item rectangles with
// exclusive right and bottom edges (L, T, R, B).
#include <QColor>
#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_look.h"

class QPainter;

namespace korvex::ui::menus {

class MenuImageRegistry;

struct MenuItemState {
    bool selected = false;
    bool grayed = false;
    bool checked = false;
    bool radio = false;  // a checked mark drawn as a dot
};

// Where an item's texts go: the label left-aligned in `label`, the
// accelerator text right-aligned in `accelerator` (empty without a tab).
struct MenuTextPlacement {
    QRect label, accelerator;
    QString label_text, accelerator_text;
};

// Seven one-pixel strokes; the thin form is one row shorter.
void DrawCheckMark(QPainter& p, int x, int y, const QColor& color, bool thin);
void DrawRadioDot(QPainter& p, int x, int y, const QColor& color);

class MenuPainter {
public:
    // `images` may be null: items then show no image.
    MenuPainter(MenuLook look, const MenuImageRegistry* images, QFont font, int menu_height = kSystemMenuHeight);

    QSize MeasureItem(const MenuItemRecord& record) const;
    void DrawItem(QPainter& p, int left, int top, int right, int bottom, const MenuItemRecord& record,
                  MenuItemState state) const;
    MenuTextPlacement PlaceText(int left, int top, int right, int bottom, const MenuItemRecord& record) const;

private:
    void DrawClassic(QPainter& p, int l, int t, int r, int b, const MenuItemRecord& record, MenuItemState s) const;
    void DrawModern(QPainter& p, int l, int t, int r, int b, const MenuItemRecord& record, MenuItemState s) const;
    void DrawTexts(QPainter& p, const MenuTextPlacement& place, const QColor& color, int shift) const;
    QImage RegistryImage(int index) const;

    MenuLook look_;
    const MenuImageRegistry* images_;
    QFont font_;
    int menu_height_;
};

}  // namespace korvex::ui::menus
