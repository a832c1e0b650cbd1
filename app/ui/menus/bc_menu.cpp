#include "ui/menus/bc_menu.h"

#include <QApplication>
#include <QFontMetrics>
#include <QString>
#include <algorithm>
#include <map>

#include "ui/menus/menu_template.h"
#include "ui/menus/wide_text.h"
#include "ui/resources/resource_source.h"

namespace korvex::ui::menus {

namespace {

// Process-wide state of all menus.
std::vector<MenuHandle> g_managed_popups;
std::map<MenuHandle, BCMenu*> g_handle_map;
BCMenu::TextMeasure g_measure;
BCMenu::ImageRegistry* g_images = nullptr;

void remove_all(std::vector<MenuHandle>& list, MenuHandle h) { list.erase(std::remove(list.begin(), list.end(), h), list.end()); }

int measure(const std::string& text) {
    if (g_measure) return g_measure(text);
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return QFontMetrics(QApplication::font("QMenu")).horizontalAdvance(QString::fromUtf8(text));
    return 8 * int(QString::fromUtf8(text).size());
}

std::u16string wide_or_empty(const char* text) { return narrow_to_wide(text).value_or(std::u16string()); }

}  // namespace

BCMenu::BCMenu() = default;

BCMenu::~BCMenu() { DestroyMenu(); }

void BCMenu::SetTextMeasure(TextMeasure m) { g_measure = std::move(m); }
void BCMenu::SetImageRegistry(ImageRegistry* registry) { g_images = registry; }
BCMenu::ImageRegistry* BCMenu::GetImageRegistry() { return g_images; }

BCMenu* BCMenu::FromHandle(MenuHandle menu) {
    auto it = g_handle_map.find(menu);
    return it == g_handle_map.end() ? nullptr : it->second;
}

int BCMenu::FindGlobalImage(uintptr_t command) { return g_images ? g_images->Find(command) : -1; }

int BCMenu::IsManagedMenu(MenuHandle menu) {
    return std::find(g_managed_popups.begin(), g_managed_popups.end(), menu) != g_managed_popups.end() ? 1 : 0;
}

bool BCMenu::CreatePopupMenu() {
    DestroyMenu();
    menu_ = menus::CreatePopupMenu();
    g_handle_map[menu_] = this;
    return menu_ != 0;
}

MenuHandle BCMenu::Detach() {
    MenuHandle h = menu_;
    g_handle_map.erase(h);
    menu_ = 0;
    return h;
}

MenuItemRecord* BCMenu::Record(int index) {
    return index >= 0 && index < int(records_.size()) ? records_[size_t(index)].get() : nullptr;
}

std::string escape_ampersands(const std::string& name) {
    std::string doubled;
    for (char c : name) {
        doubled += c;
        if (c == '&') doubled += '&';
    }
    return doubled;
}

std::string BCMenu::NarrowRecordText(const MenuItemRecord& record) const {
    return wide_to_narrow(record.text).value_or(std::string());
}

void BCMenu::DestroyMenu() {
    remove_all(g_managed_popups, menu_);
    for (MenuHandle sub : sub_menus_) remove_all(g_managed_popups, sub);
    std::vector<MenuHandle> subs;
    subs.swap(sub_menus_);
    for (MenuHandle sub : subs)
        if (BCMenu* m = FromHandle(sub); m && m != this) delete m;
    records_.clear();
    if (menu_) {
        g_handle_map.erase(menu_);
        menus::DestroyMenu(menu_);
        menu_ = 0;
    }
    menu_bar_ = false;
}

int BCMenu::LoadMenu(uint32_t id) {
    std::vector<uint8_t> bytes = ResourceSource::instance().MenuTemplate(id);
    if (bytes.empty()) return 0;
    return LoadMenuTemplate(bytes.data(), bytes.size());
}

int BCMenu::LoadMenu(const char* name) {
    if (!name || name[0] != '#') return 0;
    char* end = nullptr;
    unsigned long id = std::strtoul(name + 1, &end, 10);
    if (end == name + 1 || *end || id > 0xFFFF) return 0;
    return LoadMenu(uint32_t(id));
}

int BCMenu::LoadMenuTemplate(const uint8_t* data, size_t size) {
    // Read the whole template first: a damaged one leaves the menu as it was.
    std::optional<std::vector<TemplateItem>> items = parse_menu_template(data, size);
    if (!items) return 0;
    DestroyMenu();
    menu_ = menus::CreateMenu();
    if (!menu_) return 0;
    g_handle_map[menu_] = this;

    struct Level {
        BCMenu* menu;
        bool ended;
    };
    std::vector<Level> stack = {{this, false}};
    for (const TemplateItem& item : *items) {
        if (stack.empty()) break;
        const uint32_t flags = item.flags & ~MF_END;
        if (item.flags & MF_POPUP) {
            if (item.flags & MF_END) stack.back().ended = true;
            auto* popup = new BCMenu;
            popup->CreatePopupMenu();
            stack.back().menu->AppendItem(item.text.c_str(), flags, popup->menu_);
            stack.push_back({popup, false});
            continue;
        }
        stack.back().menu->AppendItem(item.text.c_str(), flags, item.id);
        if (item.flags & MF_END) stack.back().ended = true;
        while (!stack.empty() && stack.back().ended) {
            stack.back().menu->AlignAccelerators();
            stack.pop_back();
        }
    }

    // The bar's own items are plain text items drawn by the system.
    for (int i = 0; i < RecordCount(); ++i) {
        MenuItemRecord& r = *records_[size_t(i)];
        const bool popup = menus::GetMenuState(menu_, uint32_t(i), MF_BYPOSITION) & MF_POPUP;
        r.flags = popup ? (MF_BYPOSITION | MF_POPUP) : MF_BYPOSITION;
        const uintptr_t id = popup ? menus::GetSubMenu(menu_, i) : r.id;
        menus::ModifyMenu(menu_, uint32_t(i), MF_BYPOSITION | MF_STRING | (popup ? MF_POPUP : 0), id, r.text.c_str());
    }
    menu_bar_ = true;
    return 1;
}

void BCMenu::AlignAccelerators() {
    int widest = 0;
    for (const auto& r : records_) {
        std::string text = NarrowRecordText(*r);
        widest = std::max(widest, measure(text.substr(0, text.find('\t')) + " "));
    }
    for (const auto& r : records_) {
        std::string text = NarrowRecordText(*r);
        const size_t tab = text.find('\t');
        if (tab == std::string::npos) continue;
        std::string label = text.substr(0, tab);
        // Stop when a space adds no width, so odd metrics cannot loop forever.
        for (int width = measure(label); width < widest;) {
            label += ' ';
            const int next = measure(label);
            if (next <= width) break;
            width = next;
        }
        r->text = wide_or_empty((label + text.substr(tab)).c_str());
    }
}

int BCMenu::AppendItem(const char16_t* text, uint32_t flags, uintptr_t id) {
    if (id == 0)
        flags = (flags & MF_BYPOSITION) | MF_SEPARATOR | MF_OWNERDRAW;
    else
        flags |= MF_OWNERDRAW;
    auto record = std::make_unique<MenuItemRecord>();
    record->text = text ? text : u"";
    record->image_index = FindGlobalImage(id);
    record->flags = flags;
    record->id = id;
    MenuItemRecord* r = record.get();
    if (!menus::AppendMenu(menu_, flags, id, r)) return 0;  // keeps one record per position
    if (flags & MF_POPUP) {
        g_managed_popups.push_back(id);
        sub_menus_.push_back(id);
    }
    records_.push_back(std::move(record));
    if (menu_bar_) PlainTopLevelItems();
    return 1;
}

int BCMenu::InsertItem(int position, const char16_t* text, uint32_t flags, uintptr_t id) {
    if (!(flags & MF_BYPOSITION)) {
        int found = -1;
        BCMenu* menu = FindCommandMenu(uintptr_t(uint32_t(position)), &found);
        if (!menu) return 0;
        return menu->InsertItem(found, text, flags | MF_BYPOSITION, id);
    }
    return InsertRecordAndItem(position, text, flags, id, FindGlobalImage(id), true, true);
}

int BCMenu::InsertBitmapItem(int position, uint32_t flags, uintptr_t id, const char16_t* text, const QImage* bitmap) {
    if (!(flags & MF_BYPOSITION)) {
        int found = -1;
        BCMenu* menu = FindCommandMenu(uintptr_t(uint32_t(position)), &found);
        if (!menu) return 0;
        return menu->InsertBitmapItem(found, flags | MF_BYPOSITION, id, text, bitmap);
    }
    const int image = bitmap && g_images ? g_images->Add(*bitmap, id) : -1;
    return InsertRecordAndItem(position, text, flags, id, image, false, false);
}

int BCMenu::InsertRecordAndItem(int position, const char16_t* text, uint32_t flags, uintptr_t id, int image,
                                bool use_leading_offset, bool plain_pass) {
    if (id == 0)
        flags = MF_BYPOSITION | MF_SEPARATOR | MF_OWNERDRAW;
    else
        flags |= MF_OWNERDRAW;
    int leading = 0;
    if ((flags & MF_POPUP) && use_leading_offset && menu_bar_) {
        leading = LeadingItemCount();
        if (position != -1 && position < leading) leading = 0;
    }
    if (position == -1) position = menus::GetMenuItemCount(menu_);
    // A record index outside the array fails the call; the menu keeps one
    // record per position.
    const int index = position - leading;
    if (position < 0 || index < 0 || index > RecordCount()) return 0;

    auto record = std::make_unique<MenuItemRecord>();
    record->text = text ? text : u"";
    record->image_index = image;
    record->flags = flags;
    record->id = id;
    MenuItemRecord* r = record.get();
    if (!menus::InsertMenu(menu_, uint32_t(position), flags, id, r)) return 0;
    if (flags & MF_POPUP) {
        g_managed_popups.push_back(id);
        sub_menus_.push_back(id);
    }
    records_.insert(records_.begin() + index, std::move(record));
    if (plain_pass && menu_bar_) PlainTopLevelItems();
    return 1;
}

void BCMenu::ForgetPopup(MenuHandle popup) {
    remove_all(sub_menus_, popup);
    remove_all(g_managed_popups, popup);
}

int BCMenu::DeleteItem(int position, uint32_t flags) {
    if (!(flags & MF_BYPOSITION)) {
        int found = -1;
        if (BCMenu* menu = FindCommandMenu(uintptr_t(uint32_t(position)), &found))
            return menu->DeleteItem(found, MF_BYPOSITION);
        return menus::DeleteMenu(menu_, uint32_t(position), flags) ? 1 : 0;
    }
    const uint32_t state = menus::GetMenuState(menu_, uint32_t(position), MF_BYPOSITION);
    if (state == kStateError) return 0;
    auto erase_record = [this](auto it) {
        if (it != records_.end()) records_.erase(it);
    };
    if (state & MF_POPUP) {
        const MenuHandle popup = menus::GetSubMenu(menu_, position);
        ForgetPopup(popup);
        if (BCMenu* sub = FromHandle(popup)) {
            for (int i = menus::GetMenuItemCount(popup) - 1; i >= 0; --i) sub->DeleteItem(i, MF_BYPOSITION);
        }
        auto rit = std::find_if(records_.rbegin(), records_.rend(), [&](const auto& r) { return r->id == popup; });
        if (rit != records_.rend()) erase_record(std::next(rit).base());
        delete FromHandle(popup);
    } else if (!(state & MF_SEPARATOR)) {
        const uintptr_t id = menus::GetMenuItemID(menu_, position);
        erase_record(std::find_if(records_.begin(), records_.end(), [&](const auto& r) { return r->id == id; }));
    } else if (MenuItemRecord* r = Record(position); r && r->text.empty()) {
        records_.erase(records_.begin() + position);
    }
    return menus::DeleteMenu(menu_, uint32_t(position), MF_BYPOSITION) ? 1 : 0;
}

int BCMenu::SetItemText(int position, const char* text, uint32_t flags) {
    if (!(flags & MF_BYPOSITION)) {
        int found = -1;
        BCMenu* menu = FindCommandMenu(uintptr_t(uint32_t(position)), &found);
        return menu ? menu->SetItemText(found, text, MF_BYPOSITION) : 0;
    }
    MenuItemRecord* r = Record(position);
    if (!r) return 0;
    r->text = wide_or_empty(text);
    return 1;
}

int BCMenu::GetItemText(int position, std::string* text, uint32_t flags) {
    if (!(flags & MF_BYPOSITION)) {
        int found = -1;
        BCMenu* menu = FindCommandMenu(uintptr_t(uint32_t(position)), &found);
        return menu ? menu->GetItemText(found, text, MF_BYPOSITION) : 0;
    }
    MenuItemRecord* r = Record(position);
    if (!r) return 0;
    if (text) *text = NarrowRecordText(*r);
    return 1;
}

int BCMenu::AppendItemNarrow(const char* text, uint32_t flags, uintptr_t id) {
    std::optional<std::u16string> wide = narrow_to_wide(text);
    return AppendItem(wide ? wide->c_str() : nullptr, flags, id);
}

int BCMenu::InsertItemNarrow(int position, const char* text, uint32_t flags, uintptr_t id) {
    std::optional<std::u16string> wide = narrow_to_wide(text);
    return InsertItem(position, wide ? wide->c_str() : nullptr, flags, id);
}

int BCMenu::AppendBitmapItemNarrow(int position, const char* text, uint32_t flags, uintptr_t id, const QImage* bitmap) {
    std::optional<std::u16string> wide = narrow_to_wide(text);
    return InsertBitmapItem(position, flags, id, wide ? wide->c_str() : nullptr, bitmap);
}

void BCMenu::Synchronize() {
    for (auto& r : records_) r->sync_mark = 0;
    std::vector<std::unique_ptr<MenuItemRecord>> created;
    std::vector<MenuItemRecord*> order;
    auto take_unmarked = [this](uintptr_t id) -> MenuItemRecord* {
        for (auto& r : records_)
            if (!r->sync_mark && r->id == id) {
                r->sync_mark = 1;
                return r.get();
            }
        return nullptr;
    };
    auto create = [&created](std::u16string text, uint32_t flags, uintptr_t id) {
        created.push_back(std::make_unique<MenuItemRecord>());
        MenuItemRecord* r = created.back().get();
        r->text = std::move(text);
        r->flags = flags;
        r->id = id;
        r->sync_mark = 1;
        return r;
    };

    const int count = menus::GetMenuItemCount(menu_);
    for (int pos = 0; pos < count; ++pos) {
        const uint32_t state = menus::GetMenuState(menu_, uint32_t(pos), MF_BYPOSITION);
        MenuItemRecord* r;
        if (state & MF_POPUP) {
            const MenuHandle popup = menus::GetSubMenu(menu_, pos);
            r = take_unmarked(popup);
            std::u16string text = menus::GetMenuString(menu_, uint32_t(pos), MF_BYPOSITION);
            if (!r) {
                r = create(text, (state & 0xEF) | MF_BYPOSITION | MF_OWNERDRAW | MF_POPUP, popup);
                menus::ModifyMenu(menu_, uint32_t(pos), r->flags, popup, r);
            } else if (!text.empty()) {
                r->text = text;
            }
        } else if (state & MF_SEPARATOR) {
            r = take_unmarked(0);
            if (!r) r = create(u"", state | MF_BYPOSITION | MF_SEPARATOR | MF_OWNERDRAW, 0);
            menus::ModifyMenu(menu_, uint32_t(pos), MF_BYPOSITION | MF_SEPARATOR | MF_OWNERDRAW, 0, r);
        } else {
            const uintptr_t id = menus::GetMenuItemID(menu_, pos);
            std::u16string text = menus::GetMenuString(menu_, uint32_t(pos), MF_BYPOSITION);
            r = take_unmarked(id);
            if (r) {
                r->flags = state | MF_BYPOSITION | MF_OWNERDRAW;
                if (!text.empty()) r->text = text;
            } else {
                r = create(text, state | MF_BYPOSITION | MF_OWNERDRAW, id);
            }
            menus::ModifyMenu(menu_, uint32_t(pos), r->flags, id, r);
        }
        order.push_back(r);
    }

    std::vector<std::unique_ptr<MenuItemRecord>> next;
    for (MenuItemRecord* r : order) {
        auto pick = [r](std::vector<std::unique_ptr<MenuItemRecord>>& pool) {
            auto it = std::find_if(pool.begin(), pool.end(), [r](const auto& p) { return p.get() == r; });
            return it == pool.end() ? nullptr : std::move(*it);
        };
        std::unique_ptr<MenuItemRecord> owned = pick(records_);
        if (!owned) owned = pick(created);
        next.push_back(std::move(owned));
    }
    records_ = std::move(next);  // the unmarked rest is freed here
}

void BCMenu::SynchronizeMenu(BCMenu* menu) {
    if (menu) menu->Synchronize();
}

uint32_t BCMenu::MatchMnemonic(char16_t character, uint32_t flags, BCMenu* menu) {
    if (!menu || !(flags & MF_POPUP)) return 0;
    const QString key = (QStringLiteral("&") + QChar(character)).toLower();
    if (menus::GetMenuItemCount(menu->menu_) != menu->RecordCount()) menu->Synchronize();
    for (int pos = 0; pos < menu->RecordCount(); ++pos) {
        std::string text;
        if (menu->GetItemText(pos, &text, MF_BYPOSITION) && QString::fromUtf8(text).toLower().contains(key))
            return (MNC_EXECUTE << 16) | uint32_t(pos);
    }
    return 0;
}

BCMenu* BCMenu::FindCommandMenu(uintptr_t command, int* position) {
    const int count = menus::GetMenuItemCount(menu_);
    for (int i = 0; i < count; ++i) {
        if (MenuHandle sub = menus::GetSubMenu(menu_, i)) {
            if (BCMenu* m = FromHandle(sub))
                if (BCMenu* found = m->FindCommandMenu(command, position)) return found;
        } else if (menus::GetMenuItemID(menu_, i) == command) {
            if (position) *position = i;
            return this;
        }
    }
    if (position) *position = -1;
    return nullptr;
}

int BCMenu::LeadingItemCount() {
    if (!menu_bar_) return 0;
    const int count = menus::GetMenuItemCount(menu_);
    for (int i = 0; i < count; ++i) {
        std::optional<std::string> text = wide_to_narrow(menus::GetMenuString(menu_, uint32_t(i), MF_BYPOSITION));
        if (!text || text->empty()) continue;
        for (int j = 0; j < RecordCount(); ++j)
            if (NarrowRecordText(*records_[size_t(j)]) == *text) return i >= j ? i - j : 0;
    }
    return 0;
}

void BCMenu::PlainTopLevelItems() {
    const int leading = LeadingItemCount();
    const int count = menus::GetMenuItemCount(menu_);
    for (int i = 0; i < RecordCount() && leading + i < count; ++i) {
        const uint32_t pos = uint32_t(leading + i);
        if (!(menus::GetMenuState(menu_, pos, MF_BYPOSITION) & MF_POPUP)) continue;
        MenuItemRecord& r = *records_[size_t(i)];
        r.flags = MF_BYPOSITION | MF_POPUP;
        menus::ModifyMenu(menu_, pos, MF_BYPOSITION | MF_STRING | MF_POPUP, menus::GetSubMenu(menu_, int(pos)),
                          r.text.c_str());
    }
}

}  // namespace korvex::ui::menus
