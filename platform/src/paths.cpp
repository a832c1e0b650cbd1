#include "platform/paths.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

std::string dir_of(const std::string& file) {
    auto pos = file.rfind('/');
    return pos == std::string::npos ? std::string("./") : file.substr(0, pos + 1);
}

std::string env_or(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

std::string with_slash(std::string dir) {
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

void make_dirs(const std::string& dir) {
    for (size_t i = 1; i <= dir.size(); ++i) {
        if (i == dir.size() || dir[i] == '/') {
            std::string part = dir.substr(0, i);
            if (!part.empty()) mkdir(part.c_str(), 0755);
        }
    }
}

std::string home_dir() { return env_or("HOME", "/tmp"); }

}  // namespace

std::string program_dir() {
    std::vector<char> buf(4096);
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return "./";
    return dir_of(std::string(buf.data(), size_t(n)));
}

std::string module_dir(const void* address_in_module) {
    Dl_info info{};
    if (!address_in_module || !dladdr(address_in_module, &info) || !info.dli_fname) return program_dir();
    std::string file = info.dli_fname;
    if (!file.empty() && file[0] != '/') {
        char* real = realpath(file.c_str(), nullptr);
        if (real) {
            file = real;
            free(real);
        }
    }
    return dir_of(file);
}

std::string state_dir() {
    std::string base = env_or("XDG_STATE_HOME", home_dir() + "/.local/state");
    std::string dir = with_slash(base) + "korvex/";
    make_dirs(dir);
    return dir;
}

std::string data_dir() {
    std::string dir = with_slash(env_or("XDG_DATA_HOME", home_dir() + "/.local/share")) + "korvex/";
    make_dirs(dir);
    return dir;
}

std::string error_file_path() {
    const char* v = std::getenv("KORVEX_ERROR_FILE");
    if (v && *v) return v;
    return state_dir() + "error.txt";
}

std::string system_driver_dir() {
    const char* v = std::getenv("KORVEX_SYSTEM_DRIVER_DIR");
    if (v && *v) return with_slash(v);
    std::string dir = state_dir() + "system-drivers/";
    make_dirs(dir);
    return dir;
}

std::string cache_dir() {
    const char* v = std::getenv("KORVEX_CACHE_DIR");
    if (v && *v) return with_slash(v);
    std::string dir = with_slash(env_or("XDG_CACHE_HOME", home_dir() + "/.cache")) + "korvex/";
    make_dirs(dir);
    return dir;
}

std::string normalize_separators(const std::string& path) {
    std::string out = path;
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

bool file_exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> find_file_nocase(const std::string& path) {
    std::string p = normalize_separators(path);
    if (file_exists(p)) return p;
    auto pos = p.rfind('/');
    std::string dir = pos == std::string::npos ? std::string(".") : p.substr(0, pos == 0 ? 1 : pos);
    std::string name = pos == std::string::npos ? p : p.substr(pos + 1);
    DIR* d = opendir(dir.c_str());
    if (!d) return std::nullopt;
    std::optional<std::string> found;
    while (dirent* e = readdir(d)) {
        if (strcasecmp(e->d_name, name.c_str()) == 0) {
            std::string candidate = (pos == std::string::npos ? std::string() : with_slash(dir)) + e->d_name;
            if (file_exists(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    closedir(d);
    return found;
}

bool copy_file_no_overwrite(const std::string& from, const std::string& to) {
    int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    struct stat st;
    fstat(in, &st);
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, st.st_mode & 0777);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t off = 0; off < n;) {
            ssize_t w = ::write(out, buf + off, size_t(n - off));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                ok = false;
                break;
            }
            off += w;
        }
        if (!ok) break;
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(to.c_str());  // never leave a half copy under the real name
    return ok;
}

}  // namespace platform
