#include "ui/menus/menu_template.h"

#include "ui/menus/menu_layer.h"

namespace korvex::ui::menus {

namespace {

bool read_word(const uint8_t* data, size_t size, size_t* at, uint16_t* out) {
    if (*at > size || size - *at < 2) return false;
    *out = uint16_t(data[*at] | (data[*at + 1] << 8));
    *at += 2;
    return true;
}

}  // namespace

std::optional<std::vector<TemplateItem>> parse_menu_template(const uint8_t* data, size_t size) {
    if (!data || size < 4) return std::nullopt;
    size_t at = 0;
    uint16_t version = 0, offset = 0;
    read_word(data, size, &at, &version);
    read_word(data, size, &at, &offset);
    if (version != 0 || size_t(offset) > size - 4) return std::nullopt;
    at = 4 + size_t(offset);

    std::vector<TemplateItem> items;
    // Each open level remembers whether its last item was seen.
    std::vector<bool> ended = {false};
    while (!ended.empty()) {
        TemplateItem item{};
        item.depth = int(ended.size()) - 1;
        if (!read_word(data, size, &at, &item.flags)) return std::nullopt;
        if (!(item.flags & MF_POPUP) && !read_word(data, size, &at, &item.id)) return std::nullopt;
        for (;;) {
            uint16_t unit;
            if (!read_word(data, size, &at, &unit)) return std::nullopt;
            if (unit == 0) break;
            item.text.push_back(char16_t(unit));
        }
        const bool last = item.flags & MF_END;
        items.push_back(std::move(item));
        if (items.back().flags & MF_POPUP) {
            if (last) ended.back() = true;
            ended.push_back(false);
            continue;
        }
        if (last) ended.back() = true;
        while (!ended.empty() && ended.back()) ended.pop_back();
    }
    return items;
}

}  // namespace korvex::ui::menus
