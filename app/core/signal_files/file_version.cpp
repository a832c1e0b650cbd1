#include "core/signal_files/file_version.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/file.h"

namespace korvex::core {

namespace {

constexpr uint32_t kShtNote = 7;
constexpr uint32_t kNoteType = 1;
constexpr char kNoteName[] = "korvex";
// Bounds that no deliverable comes near, so a damaged header cannot make the
// reader walk or allocate without end.
constexpr uint64_t kMaxSections = 4096;
constexpr uint64_t kMaxNoteSection = 64 * 1024;

uint64_t read_le(const uint8_t* p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

bool read_at(const platform::File& f, int64_t size, uint64_t offset, uint64_t length, void* out) {
    if (offset > uint64_t(size) || length > uint64_t(size) - offset) return false;
    return f.pread(out, length, int64_t(offset)) == length;
}

uint32_t align4(uint32_t n) { return (n + 3u) & ~3u; }

// The stamp among the notes of one note section, 0 when none is there.
uint32_t stamp_in_notes(const std::vector<uint8_t>& notes) {
    size_t at = 0;
    while (notes.size() - at >= 12) {
        const uint32_t name_size = uint32_t(read_le(&notes[at], 4));
        const uint32_t desc_size = uint32_t(read_le(&notes[at + 4], 4));
        const uint32_t type = uint32_t(read_le(&notes[at + 8], 4));
        const uint64_t name_at = at + 12;
        const uint64_t desc_at = name_at + align4(name_size);
        const uint64_t next = desc_at + align4(desc_size);
        if (name_size > notes.size() || desc_size > notes.size() || next > notes.size()) return 0;
        if (type == kNoteType && name_size == sizeof kNoteName && desc_size >= 3 &&
            std::memcmp(&notes[name_at], kNoteName, sizeof kNoteName) == 0)
            return uint32_t(notes[desc_at]) << 16 | uint32_t(notes[desc_at + 1]) << 8 | notes[desc_at + 2];
        at = size_t(next);
    }
    return 0;
}

uint32_t read_stamp(const std::string& path) {
    platform::File f;
    if (!f.open(path, platform::File::kRead)) return 0;
    const int64_t size = f.size();
    uint8_t ident[64];
    if (size < 0 || !read_at(f, size, 0, 16, ident)) return 0;
    if (std::memcmp(ident, "\x7f" "ELF", 4) != 0 || ident[5] != 1 /* little-endian */) return 0;
    const bool wide = ident[4] == 2;
    if (!wide && ident[4] != 1) return 0;
    const uint64_t header_size = wide ? 64 : 52;
    if (!read_at(f, size, 0, header_size, ident)) return 0;
    const uint64_t sh_offset = wide ? read_le(ident + 40, 8) : read_le(ident + 32, 4);
    const uint64_t sh_entry = read_le(ident + (wide ? 58 : 46), 2);
    const uint64_t sh_count = read_le(ident + (wide ? 60 : 48), 2);
    const uint64_t entry_min = wide ? 64 : 40;
    if (sh_entry < entry_min || sh_count > kMaxSections) return 0;
    for (uint64_t i = 0; i < sh_count; ++i) {
        uint8_t sh[64];
        if (!read_at(f, size, sh_offset + i * sh_entry, entry_min, sh)) return 0;
        if (read_le(sh + 4, 4) != kShtNote) continue;
        const uint64_t offset = wide ? read_le(sh + 24, 8) : read_le(sh + 16, 4);
        const uint64_t length = wide ? read_le(sh + 32, 8) : read_le(sh + 20, 4);
        if (length > kMaxNoteSection) continue;
        std::vector<uint8_t> notes(length);
        if (!read_at(f, size, offset, length, notes.data())) continue;
        if (const uint32_t stamp = stamp_in_notes(notes)) return stamp;
    }
    return 0;
}

}  // namespace

std::string version_text(uint32_t number) {
    char text[32];
    std::snprintf(text, sizeof text, "%3i.%2i.%2i", int(number >> 16 & 0xFF), int(number >> 8 & 0xFF),
                  int(number & 0xFF));
    return text;
}

uint32_t get_file_version(const std::string& path, std::string* text) {
    const uint32_t number = read_stamp(path);
    if (text) *text = number ? version_text(number) : std::string();
    return number;
}

}  // namespace korvex::core
