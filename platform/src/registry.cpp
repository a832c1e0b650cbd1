#include "platform/registry.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <sstream>
#include <system_error>
#include <utility>

#include "platform/file.h"
#include "platform/message_box.h"

namespace platform {

// Store file: a text file people can read.
//   KORVEX-REGISTRY 1
//   [key path]
//   name=dword:0000001f | name=str:text | name=bin:0a0b...
// Names and strings are percent-encoded where they hold '%', '=', '[', ']'
// or control characters.

namespace {

constexpr const char* kMagic = "KORVEX-REGISTRY 1";

// A leading blank is encoded too: the reader takes blanks before a line
// for an editor's indent.
std::string encode(const std::string& s) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x20 || c == '%' || c == '=' || c == '[' || c == ']' || c == 0x7f || (out.empty() && c == ' ')) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

int hexval(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool decode(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        if (i + 2 >= s.size()) return false;
        int hi = hexval(s[i + 1]), lo = hexval(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += char(hi * 16 + lo);
        i += 2;
    }
    return true;
}

// Whether the text's first line that is not blank is the store's heading:
// a UTF-8 byte-order mark and blank lines before it and CR LF or blanks
// after it, as an editor may leave them, do not count. `body` is then where
// the keys begin, and `heading_line` the heading's line number.
bool read_heading(const std::string& text, size_t& body, int& heading_line) {
    size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    heading_line = 1;
    for (size_t blank = start; blank < text.size() && (text[blank] == ' ' || text[blank] == '\t' || text[blank] == '\r' ||
                                                       text[blank] == '\n');
         ++blank)
        if (text[blank] == '\n') {
            start = blank + 1;
            ++heading_line;
        }
    size_t end = text.find('\n', start);
    body = end == std::string::npos ? text.size() : end + 1;
    if (end == std::string::npos) end = text.size();
    while (end > start && (text[end - 1] == '\r' || text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
    return text.compare(start, end - start, kMagic) == 0;
}

// "name=dword:...", "name=str:..." or "name=bin:..."; nothing when the line
// is none of them.
std::optional<std::pair<std::string, RegValue>> parse_value_line(const std::string& line) {
    const auto eq = line.find('=');
    std::string name;
    if (eq == std::string::npos || !decode(line.substr(0, eq), name)) return std::nullopt;
    std::string rest = line.substr(eq + 1);
    RegValue v;
    if (rest.rfind("str:", 0) == 0) {
        v.type = RegType::string;
        if (!decode(rest.substr(4), v.string)) return std::nullopt;
        return std::pair{name, v};
    }
    // Blanks after a number are no part of it.
    rest.erase(rest.find_last_not_of(" \t") + 1);
    if (rest.rfind("dword:", 0) == 0) {
        char* end = nullptr;
        v.type = RegType::dword;
        v.dword = uint32_t(std::strtoul(rest.c_str() + 6, &end, 16));
        if (rest.size() == 6 || *end) return std::nullopt;
        return std::pair{name, v};
    }
    if (rest.rfind("bin:", 0) != 0) return std::nullopt;
    v.type = RegType::binary;
    const std::string hex = rest.substr(4);
    if (hex.size() % 2) return std::nullopt;
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int hi = hexval(hex[i]), lo = hexval(hex[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        v.binary.push_back(uint8_t(hi * 16 + lo));
    }
    return std::pair{name, v};
}

std::string default_path() {
    const char* env = std::getenv("KORVEX_REGISTRY");
    if (env && *env) return env;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base = (xdg && *xdg) ? std::string(xdg) : std::string(std::getenv("HOME") ? std::getenv("HOME") : "/tmp") + "/.config";
    std::string dir = base + "/korvex";
    mkdir(base.c_str(), 0755);
    mkdir(dir.c_str(), 0755);
    return dir + "/registry.txt";
}

// Serialises writers across modules and processes that share the store.
class FileLock {
public:
    explicit FileLock(const std::string& path) {
        fd_ = ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd_ >= 0) flock(fd_, LOCK_EX);
    }
    ~FileLock() {
        if (fd_ >= 0) {
            flock(fd_, LOCK_UN);
            ::close(fd_);
        }
    }

private:
    int fd_ = -1;
};

std::mutex g_not_written_mutex;
StoreNotWrittenHook g_not_written_hook;

}  // namespace

void set_store_not_written_hook(StoreNotWrittenHook hook) {
    std::lock_guard lk(g_not_written_mutex);
    g_not_written_hook = std::move(hook);
}

bool Registry::NoCase::operator()(const std::string& a, const std::string& b) const {
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

Registry& Registry::instance() {
    static Registry store(default_path());
    return store;
}

Registry::Registry(std::string file_path) : path_(std::move(file_path)) {
    Guard lk(*this);
    load_locked();
}

void Registry::load_locked() {
    keys_.clear();
    read_only_ = false;
    struct stat st;
    if (::stat(path_.c_str(), &st) != 0) {
        stamp_ = Stamp{};
        return;
    }
    stamp_ = Stamp{int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, int64_t(st.st_size), int64_t(st.st_ino)};
    std::string text;
    if (!read_whole_file(path_, text)) {
        keep_unreadable_locked(nullptr, false);
        return;
    }
    size_t body = 0;
    int line_number = 1;
    if (!read_heading(text, body, line_number)) {
        // Not ours, or damaged: start empty rather than half-read, once the
        // old content is safe.
        if (!text.empty()) keep_unreadable_locked(&text, false);
        return;
    }
    // Editors leave CR CR LF line ends, indented lines and blanks after a
    // heading: none of them is data. A line that is still not understood
    // would be gone at the next write, so the store is kept beside first.
    std::istringstream in(text.substr(body));
    std::string line;
    Key* current = nullptr;
    int not_understood = 0;
    auto trim_end = [](std::string& t, const char* chars) {
        t.erase(t.find_last_not_of(chars) + 1);
    };
    while (std::getline(in, line)) {
        ++line_number;
        trim_end(line, "\r");
        line.erase(0, line.find_first_not_of(" \t"));
        if (line.empty()) continue;
        if (line.front() == '[') {
            trim_end(line, " \t");
            std::string key;
            current = nullptr;
            if (line.size() >= 2 && line.back() == ']' && decode(line.substr(1, line.size() - 2), key))
                current = &keys_[key];
            else if (!not_understood++)
                first_not_understood_ = line_number;
            continue;
        }
        std::optional<std::pair<std::string, RegValue>> value;
        if (current) value = parse_value_line(line);
        if (!value) {
            if (!not_understood++) first_not_understood_ = line_number;
            continue;
        }
        (*current)[value->first] = std::move(value->second);
    }
    if (not_understood) keep_unreadable_locked(&text, true);
}

// Keeps the unreadable store as a copy beside it, unless an equal copy is
// there already (every module of the process, and every later start, finds
// the same file), and notes what to tell the user.
void Registry::keep_unreadable_locked(const std::string* text, bool partly) {
    std::string copy;
    bool kept = false;
    if (text) {
        for (int n = 1; n < 100 && !kept; ++n) {
            copy = path_ + ".unreadable" + (n > 1 ? "-" + std::to_string(n) : std::string());
            std::string existing;
            if (::access(copy.c_str(), F_OK) == 0) {
                if (read_whole_file(copy, existing) && existing == *text) return;  // told before
                continue;
            }
            kept = write_file_atomic(copy, text->data(), text->size());
            if (!kept) break;
        }
    }
    read_only_ = !kept;
    char buf[2048];
    if (kept && partly)
        std::snprintf(buf, sizeof buf,
                      "Zeile %d des Einstellungsspeichers\n%s\nkann nicht gelesen werden. Der Speicher wurde als\n%s\n"
                      "aufbewahrt; das Programm arbeitet mit den lesbaren Einstellungen weiter.",
                      first_not_understood_, path_.c_str(), copy.c_str());
    else if (kept)
        std::snprintf(buf, sizeof buf,
                      "Der Einstellungsspeicher\n%s\nkann nicht gelesen werden. Er wurde als\n%s\naufbewahrt; "
                      "das Programm arbeitet mit leeren Einstellungen weiter.",
                      path_.c_str(), copy.c_str());
    else
        std::snprintf(buf, sizeof buf,
                      "Der Einstellungsspeicher\n%s\nkann nicht gelesen und nicht gesichert werden. Er bleibt "
                      "unverändert; Einstellungen werden nicht gespeichert.",
                      path_.c_str());
    notice_ = buf;
}

Registry::Guard::~Guard() {
    const std::string notice = std::move(r_.notice_);
    r_.notice_.clear();
    lk_.unlock();
    if (!notice.empty()) message_box(notice, "Einstellungen", kMbOk, kIconWarning);
}

void Registry::refresh_locked() {
    struct stat st;
    Stamp now{};
    if (::stat(path_.c_str(), &st) == 0)
        now = Stamp{int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, int64_t(st.st_size), int64_t(st.st_ino)};
    if (!(now == stamp_)) load_locked();
}

// A store named into a folder that does not exist yet gets its folder.
void Registry::make_folder_locked() {
    if (const auto slash = path_.rfind('/'); slash != std::string::npos && slash > 0) {
        std::error_code ec;
        std::filesystem::create_directories(path_.substr(0, slash), ec);
    }
}

bool Registry::check_writable() {
    Guard lk(*this);
    if (read_only_) return false;
    make_folder_locked();
    // A write replaces the store by a new file beside it.
    const std::string probe = path_ + ".probe." + std::to_string(::getpid());
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.c_str());
        return true;
    }
    const std::string reason = std::strerror(errno);
    std::fprintf(stderr, "the settings store %s cannot be written: %s\n", path_.c_str(), reason.c_str());
    StoreNotWrittenHook hook;
    {
        std::lock_guard hook_lock(g_not_written_mutex);
        hook = g_not_written_hook;
    }
    if (hook) {
        hook(path_, reason);
    } else {
        char text[2048];
        std::snprintf(text, sizeof text,
                      "Der Einstellungsspeicher\n%s\nkann nicht geschrieben werden (%s). Einstellungen werden nicht "
                      "gespeichert.",
                      path_.c_str(), reason.c_str());
        notice_ = text;
    }
    return false;
}

bool Registry::save_locked() {
    if (read_only_) return false;
    static const char* hex = "0123456789abcdef";
    std::string out(kMagic);
    out += '\n';
    for (const auto& [key, values] : keys_) {
        out += '[';
        out += encode(key);
        out += "]\n";
        for (const auto& [name, v] : values) {
            out += encode(name) + "=";
            switch (v.type) {
                case RegType::dword: {
                    char buf[16];
                    snprintf(buf, sizeof buf, "%08x", v.dword);
                    out += std::string("dword:") + buf;
                    break;
                }
                case RegType::string: out += "str:" + encode(v.string); break;
                case RegType::binary:
                    out += "bin:";
                    for (uint8_t b : v.binary) {
                        out += hex[b >> 4];
                        out += hex[b & 15];
                    }
                    break;
            }
            out += "\n";
        }
    }
    make_folder_locked();
    bool ok = write_file_atomic(path_, out.data(), out.size());
    struct stat st;
    if (ok && ::stat(path_.c_str(), &st) == 0)
        stamp_ = Stamp{int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, int64_t(st.st_size), int64_t(st.st_ino)};
    return ok;
}

std::optional<RegValue> Registry::get(const std::string& key, const std::string& name) {
    Guard lk(*this);
    refresh_locked();
    auto k = keys_.find(key);
    if (k == keys_.end()) return std::nullopt;
    auto v = k->second.find(name);
    if (v == k->second.end()) return std::nullopt;
    return v->second;
}

std::optional<uint32_t> Registry::get_dword(const std::string& key, const std::string& name) {
    auto v = get(key, name);
    if (!v || v->type != RegType::dword) return std::nullopt;
    return v->dword;
}

std::optional<std::string> Registry::get_string(const std::string& key, const std::string& name) {
    auto v = get(key, name);
    if (!v || v->type != RegType::string) return std::nullopt;
    return v->string;
}

std::optional<std::vector<uint8_t>> Registry::get_binary(const std::string& key, const std::string& name) {
    auto v = get(key, name);
    if (!v || v->type != RegType::binary) return std::nullopt;
    return v->binary;
}

bool Registry::set(const std::string& key, const std::string& name, const RegValue& value) {
    Guard lk(*this);
    FileLock fl(path_);
    refresh_locked();
    keys_[key][name] = value;
    return save_locked();
}

bool Registry::set_dword(const std::string& key, const std::string& name, uint32_t value) {
    RegValue v;
    v.type = RegType::dword;
    v.dword = value;
    return set(key, name, v);
}

bool Registry::set_string(const std::string& key, const std::string& name, const std::string& value) {
    RegValue v;
    v.type = RegType::string;
    v.string = value;
    return set(key, name, v);
}

bool Registry::set_binary(const std::string& key, const std::string& name, const void* data, size_t size) {
    RegValue v;
    v.type = RegType::binary;
    const auto* p = static_cast<const uint8_t*>(data);
    v.binary.assign(p, p + size);
    return set(key, name, v);
}

bool Registry::delete_value(const std::string& key, const std::string& name) {
    Guard lk(*this);
    FileLock fl(path_);
    refresh_locked();
    auto k = keys_.find(key);
    if (k == keys_.end() || k->second.erase(name) == 0) return false;
    return save_locked();
}

bool Registry::delete_key(const std::string& key) {
    Guard lk(*this);
    FileLock fl(path_);
    refresh_locked();
    std::string prefix = key + "\\";
    bool any = false;
    for (auto it = keys_.begin(); it != keys_.end();) {
        if (strcasecmp(it->first.c_str(), key.c_str()) == 0 ||
            (it->first.size() > prefix.size() && strncasecmp(it->first.c_str(), prefix.c_str(), prefix.size()) == 0)) {
            it = keys_.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    return any ? save_locked() : false;
}

bool Registry::key_exists(const std::string& key) {
    Guard lk(*this);
    refresh_locked();
    return keys_.count(key) != 0;
}

std::vector<std::string> Registry::value_names(const std::string& key) {
    Guard lk(*this);
    refresh_locked();
    std::vector<std::string> names;
    auto k = keys_.find(key);
    if (k != keys_.end())
        for (const auto& [name, v] : k->second) names.push_back(name);
    return names;
}

void Registry::reload() {
    Guard lk(*this);
    load_locked();
}

}  // namespace platform
