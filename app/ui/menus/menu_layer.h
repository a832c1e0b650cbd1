#pragma once
// A small menu layer with the semantics the owner-drawn menu model expects
// of the system's menus: handles, items by position or by command, plain
// string items, owner-drawn items carrying item data, popups. It is what
// the Qt menus are mirrored from. GUI thread only.
#include <cstdint>
#include <string>

namespace korvex::ui::menus {

using MenuHandle = uintptr_t;  // 0: none

inline constexpr uint32_t MF_STRING = 0x0000;
inline constexpr uint32_t MF_BYCOMMAND = 0x0000;
inline constexpr uint32_t MF_GRAYED = 0x0001;
inline constexpr uint32_t MF_DISABLED = 0x0002;
inline constexpr uint32_t MF_CHECKED = 0x0008;
inline constexpr uint32_t MF_POPUP = 0x0010;
inline constexpr uint32_t MF_END = 0x0080;
inline constexpr uint32_t MF_OWNERDRAW = 0x0100;
inline constexpr uint32_t MF_BYPOSITION = 0x0400;
inline constexpr uint32_t MF_SEPARATOR = 0x0800;
inline constexpr uint32_t kStateError = 0xFFFFFFFFu;

MenuHandle CreateMenu();
MenuHandle CreatePopupMenu();
// Destroys the menu and every popup it holds. False for an unknown handle.
bool DestroyMenu(MenuHandle menu);
bool IsMenu(MenuHandle menu);

// `item`: the text (const char16_t*, may be null) of a string item, the item
// data of an MF_OWNERDRAW item; unused for a separator. With MF_POPUP `id`
// is the popup's handle.
bool AppendMenu(MenuHandle menu, uint32_t flags, uintptr_t id, const void* item);
// Inserts in front of `position` (by position; past the end appends) or of
// the item with that command (searched through the popups too).
bool InsertMenu(MenuHandle menu, uint32_t position, uint32_t flags, uintptr_t id, const void* item);
bool ModifyMenu(MenuHandle menu, uint32_t position, uint32_t flags, uintptr_t id, const void* item);
// Removes the item; DeleteMenu also destroys a popup it holds.
bool DeleteMenu(MenuHandle menu, uint32_t position, uint32_t flags);
bool RemoveMenu(MenuHandle menu, uint32_t position, uint32_t flags);

int GetMenuItemCount(MenuHandle menu);  // -1 for an unknown handle
// The item's flags (MF_POPUP, MF_SEPARATOR, MF_OWNERDRAW, MF_GRAYED, ...),
// kStateError when there is no such item.
uint32_t GetMenuState(MenuHandle menu, uint32_t position, uint32_t flags);
// Command id by position; a popup's handle for a popup; 0 for a separator;
// kStateError when out of range.
uintptr_t GetMenuItemID(MenuHandle menu, int position);
MenuHandle GetSubMenu(MenuHandle menu, int position);
// The item's string; empty for owner-drawn items, separators and unknown items.
std::u16string GetMenuString(MenuHandle menu, uint32_t position, uint32_t flags);
// The item data of an owner-drawn item, else null.
void* GetMenuItemData(MenuHandle menu, uint32_t position, uint32_t flags);

}  // namespace korvex::ui::menus
