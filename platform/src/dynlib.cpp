#include "platform/dynlib.h"

#include <dlfcn.h>

namespace platform {

void* dynlib_open(const char* path, std::string* error) {
    dlerror();
    // RTLD_NOW: a missing symbol must refuse the load, not kill the process
    // at its first call. RTLD_LOCAL: copies of one plug-in keep apart.
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!h && error) {
        const char* why = dlerror();
        *error = std::string("cannot load library \"") + (path ? path : "(null)") + "\": " + (why ? why : "unknown error");
    }
    return h;
}

void* dynlib_symbol(void* handle, const char* name, std::string* error) {
    if (!handle) {
        if (error) *error = std::string("symbol \"") + (name ? name : "(null)") + "\" requested from a library that is not loaded";
        return nullptr;
    }
    dlerror();
    void* s = dlsym(handle, name);
    if (!s && error) {
        const char* why = dlerror();
        *error = std::string("symbol \"") + name + "\" not found: " + (why ? why : "no such export");
    }
    return s;
}

void dynlib_close(void* handle) {
    if (handle) dlclose(handle);
}

bool DynLib::open(const std::string& path) {
    close();
    path_ = path;
    handle_ = dynlib_open(path.c_str(), &error_);
    return handle_ != nullptr;
}

void* DynLib::symbol(const char* name) {
    std::string why;
    void* s = dynlib_symbol(handle_, name, &why);
    if (!s) error_ = "\"" + path_ + "\": " + why;
    return s;
}

void DynLib::close() {
    dynlib_close(handle_);
    handle_ = nullptr;
}

}  // namespace platform
