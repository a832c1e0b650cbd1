#pragma once
// The process-wide registry of menu images (16 x 16, by command) with the
// variants the modern look paints, and the makers of those variants.
#include <QColor>
#include <QImage>
#include <cstdint>
#include <optional>
#include <vector>

#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_look.h"

namespace korvex::ui::menus {

// Each maker changes a 16 x 16 bitmap drawn over the button face in place;
// pixels that show the button face stay as they are (the grey maker turns
// them into `background` when one is given).
void MakeWashedOutImage(QImage& bitmap);
void MakeShadowImage(QImage& bitmap);
void MakeGreyImage(QImage& bitmap, std::optional<QColor> background = std::nullopt);

// An image list from a bitmap: pixels of the mask colour become transparent.
QImage image_list_from_bitmap(const QImage& bitmap, const QColor& mask);
// The 16 x 16 image at `index` of a list; null when it has none there.
QImage list_image(const QImage& list, int index);

class MenuImageRegistry : public BCMenu::ImageRegistry {
public:
    explicit MenuImageRegistry(MenuLook look) : look_(look) {}

    // The registry index of the command's image, -1 when the list has no
    // image at `index`. In the modern look the washed-out, shadow and grey
    // variants follow it under the same command; a command that has images
    // already gets them replaced in place.
    int AddGlobalImage(const QImage& list, int index, uintptr_t command);
    int FindGlobalImage(uintptr_t command) const;

    int Add(const QImage& bitmap, uintptr_t command) override;
    int Find(uintptr_t command) override { return FindGlobalImage(command); }
    int AddListImage(const QImage& list, int index, uintptr_t command) override {
        return AddGlobalImage(list, index, command);
    }

    // Transparent where masked; null outside the registry.
    QImage Image(int index) const;
    int Count() const { return int(images_.size()); }
    const MenuLook& Look() const { return look_; }

private:
    MenuLook look_;
    std::vector<QImage> images_;
    std::vector<uintptr_t> commands_;
};

// The registry of this process, in the process's look.
MenuImageRegistry& menu_image_registry();

}  // namespace korvex::ui::menus
