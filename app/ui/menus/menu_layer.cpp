#include "ui/menus/menu_layer.h"

#include <map>
#include <memory>
#include <vector>

namespace korvex::ui::menus {

namespace {

struct Item {
    uint32_t flags = 0;
    uintptr_t id = 0;
    std::u16string text;
    void* data = nullptr;
};

struct Menu {
    bool popup = false;
    std::vector<Item> items;
};

std::map<MenuHandle, std::unique_ptr<Menu>>& menus() {
    static std::map<MenuHandle, std::unique_ptr<Menu>> table;
    return table;
}
MenuHandle g_next_handle = 0x1000;

Menu* find(MenuHandle h) {
    auto it = menus().find(h);
    return it == menus().end() ? nullptr : it->second.get();
}

MenuHandle create(bool popup) {
    MenuHandle h = g_next_handle;
    g_next_handle += 0x10;
    auto m = std::make_unique<Menu>();
    m->popup = popup;
    menus().emplace(h, std::move(m));
    return h;
}

Item make_item(uint32_t flags, uintptr_t id, const void* item) {
    Item it;
    it.flags = flags & ~(MF_BYPOSITION | MF_END);
    it.id = (flags & MF_SEPARATOR) ? 0 : id;
    if (flags & MF_OWNERDRAW) {
        it.data = const_cast<void*>(item);
    } else if (!(flags & MF_SEPARATOR) && item) {
        it.text = static_cast<const char16_t*>(item);
    }
    return it;
}

// The menu and position an argument names; by command the popups are
// searched depth first, as the system does.
bool locate(MenuHandle h, uint32_t position, uint32_t flags, Menu** out_menu, size_t* out_pos) {
    Menu* m = find(h);
    if (!m) return false;
    if (flags & MF_BYPOSITION) {
        if (position >= m->items.size()) return false;
        *out_menu = m;
        *out_pos = position;
        return true;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        if (it.flags & MF_POPUP) {
            if (locate(it.id, position, flags, out_menu, out_pos)) return true;
        } else if (!(it.flags & MF_SEPARATOR) && it.id == position) {
            *out_menu = m;
            *out_pos = i;
            return true;
        }
    }
    return false;
}

const Item* item_at(MenuHandle h, uint32_t position, uint32_t flags) {
    Menu* m;
    size_t pos;
    return locate(h, position, flags, &m, &pos) ? &m->items[pos] : nullptr;
}

}  // namespace

MenuHandle CreateMenu() { return create(false); }
MenuHandle CreatePopupMenu() { return create(true); }
bool IsMenu(MenuHandle menu) { return find(menu) != nullptr; }

bool DestroyMenu(MenuHandle menu) {
    auto it = menus().find(menu);
    if (it == menus().end()) return false;
    std::unique_ptr<Menu> m = std::move(it->second);
    menus().erase(it);
    for (const Item& item : m->items)
        if (item.flags & MF_POPUP) DestroyMenu(item.id);
    return true;
}

bool AppendMenu(MenuHandle menu, uint32_t flags, uintptr_t id, const void* item) {
    Menu* m = find(menu);
    if (!m) return false;
    if ((flags & MF_POPUP) && !find(id)) return false;
    m->items.push_back(make_item(flags, id, item));
    return true;
}

bool InsertMenu(MenuHandle menu, uint32_t position, uint32_t flags, uintptr_t id, const void* item) {
    Menu* m = find(menu);
    if (!m) return false;
    if ((flags & MF_POPUP) && !find(id)) return false;
    if (flags & MF_BYPOSITION) {
        size_t pos = position >= m->items.size() ? m->items.size() : position;
        m->items.insert(m->items.begin() + long(pos), make_item(flags, id, item));
        return true;
    }
    Menu* target;
    size_t pos;
    if (!locate(menu, position, flags, &target, &pos)) return false;
    target->items.insert(target->items.begin() + long(pos), make_item(flags, id, item));
    return true;
}

bool ModifyMenu(MenuHandle menu, uint32_t position, uint32_t flags, uintptr_t id, const void* item) {
    Menu* target;
    size_t pos;
    if (!locate(menu, position, flags, &target, &pos)) return false;
    if ((flags & MF_POPUP) && !find(id)) return false;
    Item& old = target->items[pos];
    // A popup replaced by something else is destroyed, as the system does.
    if ((old.flags & MF_POPUP) && !((flags & MF_POPUP) && id == old.id)) DestroyMenu(old.id);
    old = make_item(flags, id, item);
    return true;
}

static bool remove_item(MenuHandle menu, uint32_t position, uint32_t flags, bool destroy) {
    Menu* target;
    size_t pos;
    if (!locate(menu, position, flags, &target, &pos)) return false;
    Item old = target->items[pos];
    target->items.erase(target->items.begin() + long(pos));
    if (destroy && (old.flags & MF_POPUP)) DestroyMenu(old.id);
    return true;
}

bool DeleteMenu(MenuHandle menu, uint32_t position, uint32_t flags) { return remove_item(menu, position, flags, true); }
bool RemoveMenu(MenuHandle menu, uint32_t position, uint32_t flags) { return remove_item(menu, position, flags, false); }

int GetMenuItemCount(MenuHandle menu) {
    Menu* m = find(menu);
    return m ? int(m->items.size()) : -1;
}

uint32_t GetMenuState(MenuHandle menu, uint32_t position, uint32_t flags) {
    const Item* it = item_at(menu, position, flags);
    return it ? it->flags : kStateError;
}

uintptr_t GetMenuItemID(MenuHandle menu, int position) {
    const Item* it = position < 0 ? nullptr : item_at(menu, uint32_t(position), MF_BYPOSITION);
    return it ? it->id : kStateError;
}

MenuHandle GetSubMenu(MenuHandle menu, int position) {
    const Item* it = position < 0 ? nullptr : item_at(menu, uint32_t(position), MF_BYPOSITION);
    return it && (it->flags & MF_POPUP) ? it->id : 0;
}

std::u16string GetMenuString(MenuHandle menu, uint32_t position, uint32_t flags) {
    const Item* it = item_at(menu, position, flags);
    return it && !(it->flags & MF_OWNERDRAW) ? it->text : std::u16string();
}

void* GetMenuItemData(MenuHandle menu, uint32_t position, uint32_t flags) {
    const Item* it = item_at(menu, position, flags);
    return it && (it->flags & MF_OWNERDRAW) ? it->data : nullptr;
}

}  // namespace korvex::ui::menus
