#include "shell/recent_files.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/registry.h"
#include "ui/menus/bc_menu.h"

namespace fs = std::filesystem;
namespace km = korvex::ui::menus;

namespace {

std::string section_key(const std::string& section) {
    // Appended in place: GCC 12 takes the temporary of literal + literal for
    // an overflow (-Warray-bounds).
    std::string key = kProfileKey;
    key += '\\';
    key += section;
    return key;
}

std::string entry_name(const std::string& format, int index) {
    char name[64];
    std::snprintf(name, sizeof name, format.c_str(), index + 1);
    return name;
}

std::u16string to_u16(const std::string& s) { return QString::fromStdString(s).toStdU16String(); }

// A name longer than `length`: the file name with the first part of the
// path in front as far as it fits, else the file name alone.
std::string abbreviate(const std::string& path, int length) {
    if (static_cast<int>(path.size()) <= length) return path;
    const fs::path p(path);
    const std::string file = p.filename().string();
    if (static_cast<int>(file.size()) >= length) return file;
    auto it = p.begin();
    std::string head = it != p.end() ? it->string() : std::string();
    if (head == "/" && ++it != p.end()) head = "/" + it->string();
    const std::string shortened = head + "/.../" + file;
    return static_cast<int>(shortened.size()) <= length ? shortened : file;
}

}  // namespace

CRecentFileListEx::CRecentFileListEx(int first_offset, std::string section, std::string entry_format, int size,
                                     int display_length)
    : first_offset_(first_offset),
      section_(std::move(section)),
      entry_format_(std::move(entry_format)),
      display_length_(display_length),
      entries_(static_cast<size_t>(std::max(size, 0))) {}

const std::string& CRecentFileListEx::operator[](int index) const {
    static const std::string none;
    return index >= 0 && index < Size() ? entries_[static_cast<size_t>(index)] : none;
}

void CRecentFileListEx::Add(const std::string& path) {
    if (entries_.empty() || path.empty()) return;
    auto same = std::find(entries_.begin(), entries_.end(), path);
    if (same == entries_.end()) same = entries_.end() - 1;
    std::rotate(entries_.begin(), same, same + 1);
    entries_.front() = path;
}

void CRecentFileListEx::Remove(int index) {
    if (index < 0 || index >= Size()) return;
    entries_.erase(entries_.begin() + index);
    entries_.emplace_back();
}

void CRecentFileListEx::ReadList(platform::Registry& registry) {
    const std::string key = section_key(section_);
    int used = 0;
    for (int i = 0; i < Size(); ++i) entries_[static_cast<size_t>(i)].clear();
    for (int i = 0; i < Size(); ++i) {
        const auto value = registry.get_string(key, entry_name(entry_format_, i));
        if (value && !value->empty()) entries_[static_cast<size_t>(used++)] = *value;
    }
}

void CRecentFileListEx::WriteList(platform::Registry& registry) const {
    const std::string key = section_key(section_);
    for (int i = 0; i < Size(); ++i) {
        const std::string& entry = entries_[static_cast<size_t>(i)];
        if (entry.empty())
            registry.delete_value(key, entry_name(entry_format_, i));
        else
            registry.set_string(key, entry_name(entry_format_, i), entry);
    }
}

bool CRecentFileListEx::GetDisplayName(std::string& out, int index, const std::string& current_dir) const {
    const std::string& path = (*this)[index];
    if (path.empty()) return false;
    std::string name = path;
    if (!current_dir.empty()) {
        const fs::path rel = fs::path(path).lexically_relative(current_dir);
        if (!rel.empty() && rel.begin()->string() != "..") name = rel.string();
    }
    out = abbreviate(name, display_length_);
    return true;
}

void CRecentFileListEx::UpdateMenu(RecentMenuItem& item, const std::string& current_dir) {
    if (!item.menu) return;
    if (item.menu != placeholder_menu_) {
        placeholder_text_ = km::GetMenuString(item.menu, item.id, km::MF_BYCOMMAND);
        // An owner-drawn item keeps its text in its record.
        std::string record_text;
        if (placeholder_text_.empty())
            if (km::BCMenu* owner = km::BCMenu::FromHandle(item.menu))
                if (owner->GetItemText(static_cast<int>(item.id), &record_text, km::MF_BYCOMMAND))
                    placeholder_text_ = to_u16(record_text);
        placeholder_menu_ = item.menu;
    }
    if ((*this)[0].empty()) {
        // Entries shown before the list was emptied go; the first is the
        // placeholder again.
        for (int i = 1; i < Size(); ++i)
            km::DeleteMenu(item.menu, item.id + static_cast<uint32_t>(i), km::MF_BYCOMMAND);
        if (!placeholder_text_.empty())
            km::ModifyMenu(item.menu, item.id, km::MF_BYCOMMAND | km::MF_STRING, item.id, placeholder_text_.c_str());
        item.enabled = false;
        item.handled = true;
        return;
    }
    km::MenuHandle menu = item.menu;
    if (km::MenuHandle popup = km::GetSubMenu(menu, item.index)) {
        menu = popup;
        item.index = 0;
    }
    for (int i = 0; i < Size(); ++i) km::DeleteMenu(menu, item.id + static_cast<uint32_t>(i), km::MF_BYCOMMAND);
    for (int i = 0; i < Size(); ++i) {
        std::string name;
        if (!GetDisplayName(name, i, current_dir)) break;
        char prefix[16];
        std::snprintf(prefix, sizeof prefix, "&%d ", (first_offset_ + i + 1) % 10);
        const std::u16string text = to_u16(prefix + km::escape_ampersands(name));
        km::InsertMenu(menu, static_cast<uint32_t>(item.index++), km::MF_BYPOSITION | km::MF_STRING, item.id++,
                       text.c_str());
    }
    item.index--;
    item.index_max = km::GetMenuItemCount(menu);
    item.handled = true;
}
