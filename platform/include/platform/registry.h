#pragma once
// The per-user registry store: key paths like "Software\ORLEK\...\Settings",
// typed values (DWORD, string, binary), key and value names compared without
// regard to case. Backed by one file under $XDG_CONFIG_HOME/korvex/ (or
// ~/.config), or the file named by $KORVEX_REGISTRY; every change is saved
// atomically. A store file that cannot be read is kept as a copy beside it
// ("<file>.unreadable", "<file>.unreadable-2", ...) and the user is told,
// before anything is written over it; without the copy nothing is written.
// So is a store with a line that is not understood, whose other values are
// read.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Told by check_writable that the store cannot be written, with its path
// and the reason; without a hook the text goes to a message box. A write
// that fails later is its caller's to tell.
using StoreNotWrittenHook = std::function<void(const std::string& path, const std::string& reason)>;
void set_store_not_written_hook(StoreNotWrittenHook hook);

enum class RegType : uint32_t { dword = 4, string = 1, binary = 3 };

struct RegValue {
    RegType type = RegType::dword;
    uint32_t dword = 0;
    std::string string;          // UTF-8
    std::vector<uint8_t> binary;
};

class Registry {
public:
    // The process-wide store at the default location.
    static Registry& instance();
    explicit Registry(std::string file_path);

    std::optional<RegValue> get(const std::string& key, const std::string& name);
    std::optional<uint32_t> get_dword(const std::string& key, const std::string& name);
    std::optional<std::string> get_string(const std::string& key, const std::string& name);
    std::optional<std::vector<uint8_t>> get_binary(const std::string& key, const std::string& name);

    // Each returns false when the store could not be saved.
    bool set(const std::string& key, const std::string& name, const RegValue& value);
    bool set_dword(const std::string& key, const std::string& name, uint32_t value);
    bool set_string(const std::string& key, const std::string& name, const std::string& value);
    bool set_binary(const std::string& key, const std::string& name, const void* data, size_t size);
    bool delete_value(const std::string& key, const std::string& name);
    bool delete_key(const std::string& key);  // with its subkeys
    bool key_exists(const std::string& key);
    std::vector<std::string> value_names(const std::string& key);

    // Whether a write could replace the store now, tried beside it without
    // touching it. A store that cannot be written is told (the program checks
    // once, at its start: set_store_not_written_hook); one that could not be
    // read was told when it was read.
    bool check_writable();

    // Re-reads the file (tests; another process changed it).
    void reload();
    const std::string& file_path() const { return path_; }

private:
    // Holds the store's lock; a notice found while it was held is shown once
    // it is released (a shown box runs events that may read the store).
    class Guard {
    public:
        explicit Guard(Registry& r) : r_(r), lk_(r.m_) {}
        ~Guard();

    private:
        Registry& r_;
        std::unique_lock<std::mutex> lk_;
    };
    struct NoCase {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using Key = std::map<std::string, RegValue, NoCase>;
    bool save_locked();
    void make_folder_locked();
    void load_locked();
    void refresh_locked();  // re-reads when another module or process saved
    // `partly`: the store was read but for lines not understood.
    void keep_unreadable_locked(const std::string* text, bool partly);


    std::mutex m_;
    std::string path_;
    std::map<std::string, Key, NoCase> keys_;
    bool read_only_ = false;  // an unreadable store that could not be kept
    std::string notice_;      // to tell the user once the lock is released
    int first_not_understood_ = 0;  // line number
    struct Stamp {
        int64_t mtime_ns = -1, size = -1, inode = -1;
        bool operator==(const Stamp&) const = default;
    } stamp_;
};

}  // namespace platform
