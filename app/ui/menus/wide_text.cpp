#include "ui/menus/wide_text.h"

#include <cstdint>
#include <cstring>

namespace korvex::ui::menus {

std::optional<std::u16string> narrow_to_wide(const char* text) {
    if (!text) return std::nullopt;
    std::u16string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t c = *p++;
        int more = 0;
        uint32_t min = 0;
        if (c >= 0x80) {
            if (c >= 0xF0 && c <= 0xF4) more = 3, c &= 0x07, min = 0x10000;
            else if (c >= 0xE0) more = 2, c &= 0x0F, min = 0x800;
            else if (c >= 0xC2 && c < 0xE0) more = 1, c &= 0x1F, min = 0x80;
            else return std::nullopt;
        }
        for (; more > 0; --more) {
            if ((*p & 0xC0) != 0x80) return std::nullopt;
            c = (c << 6) | (*p++ & 0x3F);
        }
        if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(char16_t(0xD800 | (c >> 10)));
            out.push_back(char16_t(0xDC00 | (c & 0x3FF)));
        } else {
            out.push_back(char16_t(c));
        }
    }
    return out;
}

std::optional<std::string> wide_to_narrow(const std::u16string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return std::nullopt;
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return std::nullopt;
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

char* WideToNarrow(char* destination, const char16_t* source, size_t destination_size, unsigned) {
    if (!destination || !source) return nullptr;
    std::optional<std::string> narrow = wide_to_narrow(std::u16string(source));
    if (!narrow || narrow->size() + 1 > destination_size) return nullptr;
    std::memcpy(destination, narrow->c_str(), narrow->size() + 1);
    return destination;
}

}  // namespace korvex::ui::menus
