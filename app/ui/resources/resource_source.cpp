#include "ui/resources/resource_source.h"

#include <memory>
#include <mutex>

#include "core/config/language_library.h"
#include "platform/dynlib.h"
#include "talmuna/resource_table.h"

namespace korvex::ui {

struct ResourceSource::Exports {
    void* handle;
    const char* (*string)(unsigned);
    const uint8_t* (*menu)(unsigned, size_t*);
    const uint8_t* (*accelerators)(unsigned, size_t*);
    const char* (*dialog_text)(unsigned, unsigned);
};

namespace {

// One entry per library ever used, kept for the life of the process.
const ResourceSource::Exports* exports_of(void* handle) {
    static std::mutex mutex;
    static std::vector<std::unique_ptr<ResourceSource::Exports>> known;
    std::lock_guard lk(mutex);
    for (const auto& e : known)
        if (e->handle == handle) return e.get();
    auto e = std::make_unique<ResourceSource::Exports>();
    e->handle = handle;
    e->string = reinterpret_cast<decltype(e->string)>(platform::dynlib_symbol(handle, "talmuna_string", nullptr));
    e->menu = reinterpret_cast<decltype(e->menu)>(platform::dynlib_symbol(handle, "talmuna_menu", nullptr));
    e->accelerators =
        reinterpret_cast<decltype(e->accelerators)>(platform::dynlib_symbol(handle, "talmuna_accelerators", nullptr));
    e->dialog_text =
        reinterpret_cast<decltype(e->dialog_text)>(platform::dynlib_symbol(handle, "talmuna_dialog_text", nullptr));
    // A library with only part of the exports is not a resource library.
    if (!e->string || !e->menu || !e->accelerators || !e->dialog_text) return nullptr;
    known.push_back(std::move(e));
    return known.back().get();
}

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
    const Exports* e = handle ? exports_of(handle) : nullptr;
    exports_.store(e);
    return e != nullptr;
}

bool ResourceSource::FollowLanguageBinding() { return UseLibrary(core::bound_language_handle()); }

std::string ResourceSource::String(uint32_t id) const {
    const Exports* e = exports_.load();
    const char* text = e ? e->string(id) : talmuna::find_string(id, kGermanColumn);
    return text ? text : "";
}

std::vector<uint8_t> ResourceSource::MenuTemplate(uint32_t id) const {
    size_t size = 0;
    const Exports* e = exports_.load();
    if (const uint8_t* bytes = e ? e->menu(id, &size) : nullptr) return {bytes, bytes + size};
    if (builtin_has_menu(id)) return builtin_menu_bytes();
    return {};
}

std::vector<Accelerator> ResourceSource::Accelerators(uint32_t id) const {
    size_t size = 0;
    const Exports* e = exports_.load();
    if (const uint8_t* bytes = e ? e->accelerators(id, &size) : nullptr)
        return parse_accelerator_table(bytes, size);
    if (id == 128) return parse_accelerator_table(builtin_accelerator_bytes().data(), builtin_accelerator_bytes().size());
    return {};
}

std::string ResourceSource::DialogText(uint32_t dialog, uint32_t control) const {
    const Exports* e = exports_.load();
    const char* text = e ? e->dialog_text(dialog, control) : talmuna::find_dialog_text(dialog, control, kGermanColumn);
    return text ? text : "";
}

std::string resource_string(uint32_t id) { return ResourceSource::instance().String(id); }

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
