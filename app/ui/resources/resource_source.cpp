#include "ui/resources/resource_source.h"

#include "core/language_library.h"
#include "platform/dynlib.h"
#include "talmuna/resource_table.h"

namespace korvex::ui {

namespace {

constexpr int kGermanColumn = 0;

bool builtin_has_menu(uint32_t id) {
    for (size_t i = 0; i < talmuna::kMenuIdCount; ++i)
        if (talmuna::kMenuIds[i] == id) return true;
    return false;
}

const std::vector<uint8_t>& builtin_menu_bytes() {
    static const std::vector<uint8_t> bytes =
        talmuna::encode_menu_template(talmuna::kMainMenu, talmuna::kMainMenuCount, kGermanColumn);
    return bytes;
}

const std::vector<uint8_t>& builtin_accelerator_bytes() {
    static const std::vector<uint8_t> bytes =
        talmuna::encode_accelerators(talmuna::kAccelerators128, talmuna::kAccelerator128Count);
    return bytes;
}

}  // namespace

ResourceSource& ResourceSource::instance() {
    static ResourceSource source;
    return source;
}

bool ResourceSource::UseLibrary(void* handle) {
    string_ = nullptr;
    menu_ = nullptr;
    accelerators_ = nullptr;
    dialog_text_ = nullptr;
    if (!handle) return false;
    auto s = reinterpret_cast<StringFn>(platform::dynlib_symbol(handle, "talmuna_string", nullptr));
    auto m = reinterpret_cast<BytesFn>(platform::dynlib_symbol(handle, "talmuna_menu", nullptr));
    auto a = reinterpret_cast<BytesFn>(platform::dynlib_symbol(handle, "talmuna_accelerators", nullptr));
    auto d = reinterpret_cast<DialogTextFn>(platform::dynlib_symbol(handle, "talmuna_dialog_text", nullptr));
    // A library with only part of the exports is not a resource library.
    if (!s || !m || !a || !d) return false;
    string_ = s;
    menu_ = m;
    accelerators_ = a;
    dialog_text_ = d;
    return true;
}

bool ResourceSource::FollowLanguageBinding() { return UseLibrary(core::bound_language_handle()); }

std::string ResourceSource::String(uint32_t id) const {
    const char* text = string_ ? string_(id) : talmuna::find_string(id, kGermanColumn);
    return text ? text : "";
}

std::vector<uint8_t> ResourceSource::MenuTemplate(uint32_t id) const {
    size_t size = 0;
    if (const uint8_t* bytes = menu_ ? menu_(id, &size) : nullptr) return {bytes, bytes + size};
    if (builtin_has_menu(id)) return builtin_menu_bytes();
    return {};
}

std::vector<Accelerator> ResourceSource::Accelerators(uint32_t id) const {
    size_t size = 0;
    if (const uint8_t* bytes = accelerators_ ? accelerators_(id, &size) : nullptr)
        return parse_accelerator_table(bytes, size);
    if (id == 128) return parse_accelerator_table(builtin_accelerator_bytes().data(), builtin_accelerator_bytes().size());
    return {};
}

std::string ResourceSource::DialogText(uint32_t dialog, uint32_t control) const {
    const char* text = dialog_text_ ? dialog_text_(dialog, control) : talmuna::find_dialog_text(dialog, control, kGermanColumn);
    return text ? text : "";
}

std::vector<Accelerator> parse_accelerator_table(const uint8_t* data, size_t size) {
    std::vector<Accelerator> out;
    if (!data) return out;
    for (size_t at = 0; at + 8 <= size; at += 8) {
        auto word = [&](size_t i) { return uint16_t(data[at + i] | (data[at + i + 1] << 8)); };
        const uint16_t flags = word(0);
        out.push_back({uint8_t(flags & ~talmuna::kAccLast), word(2), word(4)});
        if (flags & talmuna::kAccLast) return out;
    }
    return {};
}

}  // namespace korvex::ui
