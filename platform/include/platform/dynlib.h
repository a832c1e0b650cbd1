#pragma once
#include <string>

namespace platform {

// The platform's shared-library suffix: the module "quellix" is the file
// "quellix" + kLibrarySuffix.
inline constexpr const char* kLibrarySuffix = ".so";

class DynLib {
public:
    DynLib() = default;
    ~DynLib() { close(); }
    DynLib(const DynLib&) = delete;
    DynLib& operator=(const DynLib&) = delete;
    DynLib(DynLib&& o) noexcept : handle_(o.handle_), path_(std::move(o.path_)) { o.handle_ = nullptr; }

    // RTLD_NOW | RTLD_LOCAL. error() names the file and the loader's reason.
    bool open(const std::string& path);
    void* symbol(const char* name);  // null on failure; error() names file and symbol
    void close();
    bool is_open() const { return handle_ != nullptr; }
    void* handle() const { return handle_; }
    const std::string& error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    void* handle_ = nullptr;
    std::string path_;
    std::string error_;
};

// C-level helpers for modules that keep raw handles in C tables.
void* dynlib_open(const char* path, std::string* error);
void* dynlib_symbol(void* handle, const char* name, std::string* error);
void dynlib_close(void* handle);

}  // namespace platform
