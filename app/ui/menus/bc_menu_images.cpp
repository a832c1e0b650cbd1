// BCMenu's toolbar images: which items get which image of the registry.
#include <QImage>

#include "ui/menus/bc_menu.h"
#include "ui/menus/menu_images.h"
#include "ui/pictures/pictures.h"
#include "ui/pictures/toolbar_resources.h"
#include "ui/system_colors.h"

namespace korvex::ui::menus {

namespace {

// Every (menu, position) of the tree that holds the command, depth first.
void collect_command_items(BCMenu& menu, uintptr_t command, std::vector<std::pair<BCMenu*, int>>& out) {
    const MenuHandle h = menu.GetSafeHmenu();
    const int count = GetMenuItemCount(h);
    for (int i = 0; i < count; ++i) {
        if (MenuHandle sub = GetSubMenu(h, i)) {
            if (BCMenu* m = BCMenu::FromHandle(sub); m && m != &menu) collect_command_items(*m, command, out);
        } else if (!(GetMenuState(h, uint32_t(i), MF_BYPOSITION) & MF_SEPARATOR) && GetMenuItemID(h, i) == command) {
            out.emplace_back(&menu, i);
        }
    }
}

}  // namespace

int BCMenu::ImageRegistry::AddListImage(const QImage& list, int index, uintptr_t command) {
    const QImage icon = list_image(list, index);
    return icon.isNull() ? -1 : Add(icon, command);
}

int BCMenu::SetCommandImage(uintptr_t command, const QImage& list, int index) {
    std::vector<std::pair<BCMenu*, int>> items;
    collect_command_items(*this, command, items);
    int result = 0;
    for (auto [menu, position] : items) {
        MenuItemRecord* r = menu->Record(position);
        if (!r) continue;
        r->image_index = GetImageRegistry() ? GetImageRegistry()->AddListImage(list, index, command) : -1;
        r->flags = (r->flags & ~MF_BYPOSITION) | MF_OWNERDRAW;
        // Each item keeps its own record: two items of one command may
        // differ in text.
        result = menus::ModifyMenu(menu->GetSafeHmenu(), uint32_t(position), MF_BYPOSITION | r->flags, command, r)
                     ? 1
                     : 0;
    }
    return result;
}

int BCMenu::LoadToolbar(const std::vector<uint16_t>& buttons, const QImage& strip) {
    if (buttons.empty() || strip.isNull()) return 0;
    const QColor face = sys_color(kColorBtnFace);
    QImage bitmap = strip.convertToFormat(QImage::Format_RGB32);
    const QRgb xp_background = 0xFF000000u | pictures::kTransparentRgb;
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            if ((bitmap.pixel(x, y) | 0xFF000000u) == xp_background) bitmap.setPixel(x, y, face.rgb());
    const QImage list = image_list_from_bitmap(bitmap, face);

    int image = 0;
    for (size_t position = 0; position < buttons.size(); ++position) {
        const uint16_t id = buttons[position];
        if (id == 0) continue;
        // The first image's index is 0, which stands for the position.
        const int index = image == 0 ? int(position) : image;
        ++image;
        if (GetMenuState(menu_, id, MF_BYCOMMAND) == kStateError) continue;
        SetCommandImage(id, list, index);
    }
    return 1;
}

int BCMenu::LoadToolbar(int id) { return LoadToolbar(toolbar_buttons(id), toolbar_strip(id)); }

int BCMenu::LoadToolbars(const int* ids, int count) {
    int all = 1;
    for (int i = 0; ids && i < count; ++i)
        if (!LoadToolbar(ids[i])) all = 0;
    return all;
}

}  // namespace korvex::ui::menus
