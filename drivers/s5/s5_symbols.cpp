#include "s5/s5_symbols.h"

#include "common/address_text.h"
#include "s5/s5_address.h"

#include <cstring>

namespace drv::s5 {

uint16_t symbol_area_class(const char* operand) {
    if (!operand) return 0;
    const char c = operand[0];
    if (c >= '0' && c <= '9') return 0x0400;
    switch (c) {
    case 'A': return 0x0200;
    case 'E': return 0x0100;
    case 'M': case 'S': return 0x0300;
    case 'T': return 0x0500;
    case 'Z': return 0x0600;
    case 'P': return operand[1] == 'W' ? 0x0700 : 0;
    default: return 0;
    }
}

bool symbol_operand(const char* operand, char* out, size_t out_size) {
    char text[kAddressTextSize] = {};
    const size_t len = strnlen(operand, kAddressTextSize);
    if (len >= kAddressTextSize || out_size == 0) return false;
    memcpy(text, operand, len);
    const char* dot = strrchr(text, '.');
    const size_t body = dot ? static_cast<size_t>(dot - text) : len;
    char suffix[kAddressTextSize] = {};
    memcpy(suffix, text + body, len - body);
    text[body] = 0;
    normalize_address_text(text);
    const size_t n = strlen(text), m = strlen(suffix);
    if (n + m >= out_size) return false;
    memcpy(out, text, n);
    memcpy(out + n, suffix, m + 1);
    return true;
}

}  // namespace drv::s5
