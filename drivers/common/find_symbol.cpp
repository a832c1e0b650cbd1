#include "common/find_symbol.h"

#include <platform/paths.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace drv {

namespace {

namespace fs = std::filesystem;

constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr uint8_t kDescriptorEnd = 0x0D;

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return get16(p) | static_cast<uint32_t>(get16(p + 2)) << 16; }

bool ends_with_nocase(const std::string& s, const char* suffix) {
    const size_t n = strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

std::string parent_of(const std::string& path) {
    const size_t pos = path.rfind('/');
    if (pos == std::string::npos) return {};
    return pos == 0 ? std::string("/") : path.substr(0, pos);
}

std::string join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// The entry of folder named name in whatever case it is stored (STEP 7
// projects come from Windows, which does not care); the name as given when
// there is none.
std::string entry_nocase(const std::string& folder, const std::string& name) {
    const std::string exact = join(folder, name);
    std::error_code ec;
    if (fs::exists(exact, ec)) return exact;
    for (const auto& e : fs::directory_iterator(folder.empty() ? "." : folder, ec)) {
        const std::string found = e.path().filename().string();
        if (strcasecmp(found.c_str(), name.c_str()) == 0) return join(folder, found);
    }
    return exact;
}

std::string symbol_sets_file(const std::string& project) {
    return entry_nocase(entry_nocase(project, "ydbs"), kSymbolSetsFile);
}

}  // namespace

// --- DbaseTable ------------------------------------------------------------

bool DbaseTable::open(const std::string& path) {
    close();
    if (!file_.open(path, platform::File::kRead)) return false;
    const int64_t size = file_.size();
    uint8_t head[kHeaderSize];
    if (size < static_cast<int64_t>(kHeaderSize) || file_.pread(head, sizeof head, 0) != sizeof head) {
        close();
        return false;
    }
    header_length_ = get16(head + 8);
    record_length_ = get16(head + 10);
    if (header_length_ < kHeaderSize || header_length_ > size || record_length_ == 0) {
        close();
        return false;
    }
    std::vector<uint8_t> descriptors(header_length_ - kHeaderSize);
    if (file_.pread(descriptors.data(), descriptors.size(), kHeaderSize) != descriptors.size()) {
        close();
        return false;
    }
    uint32_t position = 1;  // after the deletion flag
    for (size_t off = 0; off + kDescriptorSize <= descriptors.size() && descriptors[off] != kDescriptorEnd;
         off += kDescriptorSize) {
        const char* name = reinterpret_cast<const char*>(&descriptors[off]);
        const uint32_t length = get16(&descriptors[off + 16]);
        if (position + length > record_length_) break;  // the record cannot hold it
        fields_.push_back(Field{std::string(name, strnlen(name, 11)), position, length});
        position += length;
    }
    // Records the file really holds; a cut-off table ends early.
    const uint64_t available = static_cast<uint64_t>(size - header_length_) / record_length_;
    records_ = static_cast<uint32_t>(std::min<uint64_t>(get32(head + 4), available));
    return true;
}

void DbaseTable::close() {
    file_.close();
    fields_.clear();
    records_ = header_length_ = record_length_ = 0;
    record_.clear();
}

int DbaseTable::field_index(const char* name) const {
    for (size_t i = 0; i < fields_.size(); ++i)
        if (strcasecmp(fields_[i].name.c_str(), name) == 0) return static_cast<int>(i);
    return -1;
}

bool DbaseTable::read_record(uint32_t i) {
    record_.clear();
    if (i >= records_) return false;
    std::string buf(record_length_, '\0');
    const int64_t at = static_cast<int64_t>(header_length_) + static_cast<int64_t>(i) * record_length_;
    if (file_.pread(buf.data(), buf.size(), at) != buf.size()) return false;
    record_ = std::move(buf);
    return true;
}

std::string DbaseTable::field(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= fields_.size() || record_.empty()) return {};
    const Field& f = fields_[static_cast<size_t>(index)];
    std::string v = record_.substr(f.position, f.length);
    v.resize(strnlen(v.c_str(), v.size()));
    while (!v.empty() && v.back() == ' ') v.pop_back();
    return v;
}

// --- FindSymbolLogic -------------------------------------------------------

FindSymbolLogic::FindSymbolLogic(const std::string& initial_file)
    : kind_(ends_with_nocase(initial_file, ".seq") ? kSeq : kStep7),
      initial_(platform::normalize_separators(initial_file)) {}

std::string FindSymbolLogic::start_folder() const {
    std::string folder = parent_of(initial_);
    // "<project>/ydbs/<set>/symlist.dbf": the project folder, where the
    // chooser lists the project's symbol sets.
    if (ends_with_nocase(initial_, ".dbf")) folder = parent_of(parent_of(folder));
    return folder;
}

void FindSymbolLogic::set_type(int index) {
    kind_ = index == kSeq ? kSeq : kStep7;
    change_folder(folder_);
}

void FindSymbolLogic::change_folder(const std::string& folder) {
    folder_ = folder;
    items_.clear();
    selected_ = -1;
    if (kind_ == kSeq) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(folder.empty() ? "." : folder, ec)) {
            const std::string name = e.path().filename().string();
            if (ends_with_nocase(name, ".seq") && e.is_regular_file(ec)) items_.push_back(Item{name, -1});
        }
        std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            return strcasecmp(a.text.c_str(), b.text.c_str()) < 0;
        });
    } else {
        DbaseTable sets;
        if (sets.open(symbol_sets_file(folder))) {
            const int name = sets.field_index("_UNAME");
            for (uint32_t i = 0; i < sets.record_count() && sets.read_record(i); ++i)
                if (!sets.deleted()) items_.push_back(Item{sets.field(name), static_cast<int>(i)});
        }
    }
    if (!items_.empty()) selected_ = 0;
}

std::optional<std::string> FindSymbolLogic::choose() {
    if (selected_ < 0) return std::nullopt;
    const Item& item = items_[static_cast<size_t>(selected_)];
    if (kind_ == kSeq) {
        chosen_ = join(folder_, item.text);
        return chosen_;
    }
    DbaseTable sets;
    if (!sets.open(symbol_sets_file(folder_)) || !sets.read_record(static_cast<uint32_t>(item.data)))
        return std::nullopt;
    const std::string set_folder = platform::normalize_separators(sets.field("_DBPATH"));
    if (set_folder.empty()) return std::nullopt;
    chosen_ = entry_nocase(entry_nocase(entry_nocase(folder_, "ydbs"), set_folder), kSymbolListFile);
    return chosen_;
}

}  // namespace drv
