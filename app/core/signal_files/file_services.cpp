#include "core/signal_files/file_services.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include "core/signal_files/signal_file_format.h"
#include "core/signal_files/signal_file_reader.h"

namespace korvex::core {

namespace fs = std::filesystem;

namespace {

// Reads the header area of a signal file of either kind; false when the
// file is no signal file or its directory does not fit.
bool read_header_area(platform::File& f, std::vector<uint8_t>& area) {
    SignalFileTrailer t;
    const TrailerKind k = probe_trailer(f, &t);
    if (k != TrailerKind::kCurrent && k != TrailerKind::kOld) return false;
    const int64_t size = f.size();
    if (t.directory_length < kSignalFileTrailerSize + 4 || int64_t(t.directory_length) > size) return false;
    uint8_t ds[4];
    if (f.pread(ds, 4, size - int64_t(t.directory_length)) != 4) return false;
    const uint32_t data_start = sf_get_u32(ds);
    if (data_start > uint32_t(size - int64_t(t.directory_length)) || data_start > 64 * 1024) return false;
    area.resize(data_start);
    return f.pread(area.data(), area.size(), 0) == area.size();
}

}  // namespace

int signal_file_read_comment(const std::string& name, std::string& out) {
    out.clear();
    platform::File f;
    std::vector<uint8_t> area;
    if (!f.open(name, platform::File::kRead) || !read_header_area(f, area)) return 0;
    return parse_file_comment(area.data(), area.size(), out) ? 1 : 0;
}

int signal_file_write_comment(const std::string& name, const std::string& text) {
    platform::File f;
    std::vector<uint8_t> area;
    if (!f.open(name, platform::File::kReadWrite) || !read_header_area(f, area)) return 0;
    if (!place_file_comment(area.data(), area.size(), text)) return 0;
    return f.pwrite(area.data(), area.size(), 0) == area.size() ? 1 : 0;
}

int file_exists_check(const std::string& name) {
    if (name.empty()) return 0;
    const size_t slash = name.find_last_of("/\\");
    const std::string part = slash == std::string::npos ? name : name.substr(slash + 1);
    if (part.find_first_of("*?:") != std::string::npos) return -18;
    std::error_code ec;
    return fs::exists(name, ec) ? -19 : 0;
}

int64_t get_file_size(const std::string& name) {
    std::error_code ec;
    const auto n = fs::file_size(name, ec);
    return ec ? 0 : int64_t(n);
}

bool truncate_file_here(platform::File& f, int64_t position) { return f.truncate(position); }

}  // namespace korvex::core
