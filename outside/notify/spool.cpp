#include "spool.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace notify {

namespace {

std::string env(const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : "";
}

// mkdir -p; an existing folder is fine.
bool make_dirs(const std::string& path) {
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        const std::string part = path.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}

void escape_into(std::string& out, const std::string& value) {
    for (char c : value) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            default: out += c;
        }
    }
}

}  // namespace

std::string decimal(long long value) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%lld", value);
    return buf;
}

std::string spool_dir() {
    std::string dir = env("KORVEX_NOTIFY_SPOOL");
    if (dir.empty()) {
        std::string data = env("XDG_DATA_HOME");
        if (data.empty()) data = env("HOME") + "/.local/share";
        dir = data + "/korvex/spool";
    }
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

bool spool_append(const char* file, const char* call, const Fields& fields) {
    const std::string dir = spool_dir();
    if (!make_dirs(dir)) return false;
    std::string entry = "call: ";
    entry += call;
    entry += '\n';
    for (const auto& [key, value] : fields) {
        entry += key;
        entry += ": ";
        escape_into(entry, value);
        entry += '\n';
    }
    entry += '\n';

    const std::string path = dir + "/" + file;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    // O_APPEND alone keeps one write() together; the lock also keeps a
    // write that the kernel splits from meeting another caller's entry.
    bool ok = ::flock(fd, LOCK_EX) == 0;
    for (size_t done = 0; ok && done < entry.size();) {
        const ssize_t n = ::write(fd, entry.data() + done, entry.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ok = false;
        else done += size_t(n);
    }
    ::flock(fd, LOCK_UN);
    ::close(fd);
    return ok;
}

}  // namespace notify
