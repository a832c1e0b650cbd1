#pragma once
// Reader of the standard menu template (not the extended one): header
// (version word, offset word), then items from 4 + offset: a flags word, a
// command word unless MF_POPUP, a zero-terminated UTF-16LE text. MF_END
// closes a level.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvex::ui::menus {

struct TemplateItem {
    uint16_t flags;  // as stored, MF_END included
    uint16_t id;     // 0 for popups
    std::u16string text;
    int depth;       // 0 for the top level
};

// The items in template order, or nothing when the template is truncated,
// its header offset points outside it or a level is never closed. Bytes
// after the last level are padding and ignored.
std::optional<std::vector<TemplateItem>> parse_menu_template(const uint8_t* data, size_t size);

}  // namespace korvex::ui::menus
