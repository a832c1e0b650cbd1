// One language library; compiled once per language.
#include <cstdint>
#include <string>

#include "platform/message_box.h"
#include "talmuna/language_column.h"
#include "talmuna/message_table.h"

using HostMessageBox = int (*)(const char* text, const char* caption, int buttons, int icon);

namespace {
// This library carries its own copy of the platform layer, whose message-box
// hook the host never sees; the host hands over its own message box so that
// the GUI (or a test playing the user) answers. Without it the library's
// headless default answers.
HostMessageBox g_host_box = nullptr;

int show(const std::string& text, const char* caption, int buttons, int icon) {
    if (HostMessageBox box = __atomic_load_n(&g_host_box, __ATOMIC_ACQUIRE))
        return box(text.c_str(), caption, buttons, icon);
    return platform::message_box(text, caption, buttons, icon);
}
}  // namespace

TALMUNA_EXPORT void set_message_box_function(HostMessageBox box) {
    __atomic_store_n(&g_host_box, box, __ATOMIC_RELEASE);
}

TALMUNA_EXPORT const char* message_text(unsigned code) {
    const talmuna::MessageEntry* e = talmuna::find_message(code);
    return e ? e->text[kLang] : nullptr;
}

TALMUNA_EXPORT int display_message(unsigned code, intptr_t a, intptr_t b) {
    const talmuna::MessageEntry* e = talmuna::find_message(code);
    // An unknown code may carry a text pointer or a number; show both as
    // numbers rather than guess and dereference.
    std::string text = e ? talmuna::format_message(e->text[kLang], a, b) : talmuna::format_unknown(code, a, b, kLang);
    return show(text, talmuna::caption_of(code, kLang), talmuna::buttons_of(code), talmuna::icon_of(code));
}
