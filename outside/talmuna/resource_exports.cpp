// The library's resources: strings, menus, accelerator tables and dialog
// texts by id, in this copy's language. Texts are UTF-8; menus and
// accelerator tables are the standard template bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "talmuna/language_column.h"
#include "talmuna/resource_table.h"

namespace {

bool is_menu_id(unsigned id) {
    for (size_t i = 0; i < talmuna::kMenuIdCount; ++i)
        if (talmuna::kMenuIds[i] == id) return true;
    return false;
}

}  // namespace

TALMUNA_EXPORT const char* talmuna_string(unsigned id) { return talmuna::find_string(id, kLang); }

TALMUNA_EXPORT const uint8_t* talmuna_menu(unsigned id, size_t* size) {
    static const std::vector<uint8_t> bytes =
        talmuna::encode_menu_template(talmuna::kMainMenu, talmuna::kMainMenuCount, kLang);
    if (!is_menu_id(id)) return nullptr;
    if (size) *size = bytes.size();
    return bytes.data();
}

TALMUNA_EXPORT const uint8_t* talmuna_accelerators(unsigned id, size_t* size) {
    static const std::vector<uint8_t> bytes =
        talmuna::encode_accelerators(talmuna::kAccelerators128, talmuna::kAccelerator128Count);
    if (id != 128) return nullptr;
    if (size) *size = bytes.size();
    return bytes.data();
}

TALMUNA_EXPORT const char* talmuna_dialog_text(unsigned dialog, unsigned control) {
    return talmuna::find_dialog_text(dialog, control, kLang);
}
