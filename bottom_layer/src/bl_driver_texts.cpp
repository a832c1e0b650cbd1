#include "bl_driver_texts.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

#include "korvex/abi.h"

namespace dunmere {

namespace {

struct Search {
    const char* base_name;
    std::string path;
};

int match_module(dl_phdr_info* info, size_t, void* data) {
    auto* s = static_cast<Search*>(data);
    const char* name = info->dlpi_name;
    if (!name || !*name) return 0;
    const char* slash = std::strrchr(name, '/');
    if (std::strcmp(slash ? slash + 1 : name, s->base_name) != 0) return 0;
    s->path = name;
    return 1;
}

// The string export of the first text module in the process, with a
// reference of our own on the module while it is used.
struct TextModule {
    void* handle = nullptr;
    drv_load_string_fn load = nullptr;
    TextModule() {
        for (const char* base : kTextModules) {
            Search s{base, {}};
            if (!dl_iterate_phdr(match_module, &s)) continue;
            handle = dlopen(s.path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
            if (!handle) continue;
            load = reinterpret_cast<drv_load_string_fn>(dlsym(handle, BL_DRIVER_STRING_EXPORT));
            return;
        }
    }
    ~TextModule() {
        if (handle) dlclose(handle);
    }
    TextModule(const TextModule&) = delete;
    TextModule& operator=(const TextModule&) = delete;
};

}  // namespace

bool driver_module_loaded() { return TextModule().handle != nullptr; }

bool load_driver_string(int32_t id, std::string& out) {
    out.clear();
    TextModule m;
    if (!m.load) return false;
    char buf[1024];
    const int32_t n = m.load(id, buf, int32_t(sizeof buf));
    if (n < 0) return false;
    buf[sizeof buf - 1] = '\0';
    out = buf;
    return true;
}

}  // namespace dunmere
