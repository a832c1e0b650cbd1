#include "common/find_symbol.h"

#include <platform/paths.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <strings.h>

namespace drv {

namespace {

namespace fs = std::filesystem;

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

}  // namespace

// --- FindSymbolLogic -------------------------------------------------------

FindSymbolLogic::FindSymbolLogic(const std::string& initial_file)
    : kind_(is_seq_path(initial_file) ? kSeq : kStep7),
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
            if (is_seq_path(name) && e.is_regular_file(ec)) items_.push_back(Item{name, -1});
        }
        std::sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
            return strcasecmp(a.text.c_str(), b.text.c_str()) < 0;
        });
    } else {
        for (const SymbolSet& set : read_symbol_sets(folder)) items_.push_back(Item{set.name, static_cast<int>(set.record)});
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
    for (const SymbolSet& set : read_symbol_sets(folder_)) {
        if (set.record != static_cast<uint32_t>(item.data) || set.db_path.empty()) continue;
        chosen_ = symbol_list_path(folder_, set);
        return chosen_;
    }
    return std::nullopt;
}

}  // namespace drv
