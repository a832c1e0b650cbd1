#pragma once
// The main program's resources in all three languages, one row per id, so
// an id cannot exist in one language and be missing in another. The German
// column also serves as the program's own built-in set. Menus are written
// here in the flat order of a standard menu template (a popup's items follow
// it; MF_END closes a level) and encoded to template bytes on demand.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace talmuna {

inline constexpr int kLanguageColumns = 3;  // de, en, fr

// Flags of a standard menu template item.
inline constexpr uint16_t kMfGrayed = 0x0001;
inline constexpr uint16_t kMfChecked = 0x0008;
inline constexpr uint16_t kMfPopup = 0x0010;
inline constexpr uint16_t kMfEnd = 0x0080;
inline constexpr uint16_t kMfSeparator = 0x0800;

struct StringEntry {
    uint32_t id;
    const char* text[kLanguageColumns];
};

struct MenuItemEntry {
    uint16_t flags;  // kMfPopup items carry no id
    uint16_t id;     // 0 with an empty text: a separator
    const char* text[kLanguageColumns];
};

// Accelerator entries as the standard table stores them.
inline constexpr uint8_t kAccVirtKey = 0x01;
inline constexpr uint8_t kAccShift = 0x04;
inline constexpr uint8_t kAccControl = 0x08;
inline constexpr uint8_t kAccAlt = 0x10;
inline constexpr uint8_t kAccLast = 0x80;

struct AccelEntry {
    uint8_t flags;
    uint16_t key;  // virtual-key code
    uint16_t command;
};

struct DialogTextEntry {
    uint32_t dialog;   // template id
    uint32_t control;  // 0: the caption
    const char* text[kLanguageColumns];
};

// Tables, defined in resource_table.cpp.
extern const StringEntry kStrings[];
extern const size_t kStringCount;
extern const MenuItemEntry kMainMenu[];
extern const size_t kMainMenuCount;
extern const uint32_t kMenuIds[];  // every menu id, each the main menu
extern const size_t kMenuIdCount;
extern const AccelEntry kAccelerators128[];
extern const size_t kAccelerator128Count;
extern const DialogTextEntry kDialogTexts[];
extern const size_t kDialogTextCount;

const char* find_string(uint32_t id, int column);
const char* find_dialog_text(uint32_t dialog, uint32_t control, int column);

// Appends UTF-8 `text` to `out` as UTF-16LE code units, then a zero unit.
inline void put_wide_z(std::vector<uint8_t>& out, const char* text) {
    auto put = [&out](uint32_t u) {
        out.push_back(uint8_t(u & 0xFF));
        out.push_back(uint8_t(u >> 8));
    };
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= (0x3F >> more);
        for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            put(0xD800 | (c >> 10));
            put(0xDC00 | (c & 0x3FF));
        } else {
            put(c);
        }
    }
    put(0);
}

// Standard menu template: version word 0, header-offset word 0, then the
// items (flags word, a command word unless a popup, zero-terminated text).
inline std::vector<uint8_t> encode_menu_template(const MenuItemEntry* items, size_t count, int column) {
    std::vector<uint8_t> out = {0, 0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        const MenuItemEntry& e = items[i];
        out.push_back(uint8_t(e.flags & 0xFF));
        out.push_back(uint8_t(e.flags >> 8));
        if (!(e.flags & kMfPopup)) {
            out.push_back(uint8_t(e.id & 0xFF));
            out.push_back(uint8_t(e.id >> 8));
        }
        put_wide_z(out, e.text[column] ? e.text[column] : "");
    }
    return out;
}

// Standard accelerator table: 8 bytes per entry (flags, key, command,
// padding), the last entry marked.
inline std::vector<uint8_t> encode_accelerators(const AccelEntry* entries, size_t count) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < count; ++i) {
        uint8_t flags = entries[i].flags | (i + 1 == count ? kAccLast : 0);
        const uint16_t words[4] = {flags, entries[i].key, entries[i].command, 0};
        for (uint16_t w : words) {
            out.push_back(uint8_t(w & 0xFF));
            out.push_back(uint8_t(w >> 8));
        }
    }
    return out;
}

}  // namespace talmuna
