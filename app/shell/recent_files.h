#pragma once
// A most-recent-first list of file names kept in a registry section (one
// value per entry, named by the entry format counting from 1), shown in a
// menu in place of a placeholder item.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/menus/menu_layer.h"

namespace platform {
class Registry;
}

// The profile key the sections of the lists live under.
inline constexpr const char* kProfileKey = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO";

// The state of one menu item being updated: its menu, position and
// command; the update sets `enabled` and `handled`, and for a list moves
// `index` to the last inserted entry and sets `index_max`.
struct RecentMenuItem {
    korvex::ui::menus::MenuHandle menu = 0;
    int index = 0;
    uint32_t id = 0;
    int index_max = 0;
    bool enabled = true;
    bool handled = false;
};

class CRecentFileListEx {
public:
    CRecentFileListEx(int first_offset, std::string section, std::string entry_format, int size,
                      int display_length);

    int Size() const { return static_cast<int>(entries_.size()); }
    // The entry at `index`; empty when there is none.
    const std::string& operator[](int index) const;
    // Puts the path first; an equal entry further down moves up, the last
    // one drops off a full list.
    void Add(const std::string& path);
    void Remove(int index);

    void ReadList(platform::Registry& registry);
    // Writes every entry, deleting the values of empty ones.
    void WriteList(platform::Registry& registry) const;

    // The name shown for an entry: relative to `current_dir` when inside it,
    // shortened to the display length (the file name at least). False for an
    // empty entry.
    bool GetDisplayName(std::string& out, int index, const std::string& current_dir) const;

    // Replaces the list's items (the placeholder's command id onwards) with
    // its entries numbered "&1 " to "&9 ", "&0 ", or shows the placeholder
    // disabled when the list is empty.
    void UpdateMenu(RecentMenuItem& item, const std::string& current_dir);

private:
    int first_offset_;
    std::string section_, entry_format_;
    int display_length_;
    std::vector<std::string> entries_;
    std::u16string placeholder_text_;
    // The menu the placeholder was read from: a menu built anew (another
    // language) is read again.
    uintptr_t placeholder_menu_ = 0;
};
