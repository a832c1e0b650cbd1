#include "common/symbol_table.h"

#include <dirent.h>
#include <iconv.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "common/address_text.h"
#include "platform/file.h"
#include "platform/paths.h"

namespace drv {

namespace {

// ---- text ------------------------------------------------------------------

bool valid_utf8(std::string_view s) {
    for (size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > s.size()) return false;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
        i += len;
    }
    return true;
}

// Symbol files written on Windows hold Windows-1252.
std::string to_utf8(std::string_view s) {
    if (valid_utf8(s)) return std::string(s);
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "WINDOWS-1252");
    if (cd == iconv_t(-1)) return std::string(s);
    std::string in(s);
    out.resize(in.size() * 3 + 4);
    char* ip = in.data();
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    while (il > 0 && iconv(cd, &ip, &il, &op, &ol) == size_t(-1)) {
        // A byte the code page leaves unassigned: keep a '?' in its place.
        if (ol == 0) break;
        *op++ = '?';
        --ol;
        ++ip;
        --il;
    }
    iconv_close(cd);
    out.resize(out.size() - ol);
    return out;
}

std::string_view trim_right(std::string_view s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.remove_suffix(1);
    return s;
}

// Copies into a fixed field, cut at a character boundary, trailing blanks
// removed.
void put_field(char* field, size_t size, std::string_view text) {
    std::string_view s = text.substr(0, std::min(text.size(), size - 1));
    if (s.size() < text.size())
        while (!s.empty() && (static_cast<unsigned char>(text[s.size()]) & 0xC0) == 0x80) s.remove_suffix(1);
    s = trim_right(s);
    std::memset(field, 0, size);
    std::memcpy(field, s.data(), s.size());
}

void add_row(SymbolReadResult& r, std::string_view operand, std::string_view symbol, std::string_view comment,
             OperandFilter accept) {
    SymbolEntry e{};
    put_field(e.operand, sizeof e.operand, to_utf8(operand));
    if (accept && !accept(e.operand)) return;
    put_field(e.symbol, sizeof e.symbol, to_utf8(symbol));
    put_field(e.comment, sizeof e.comment, to_utf8(comment));
    if (!e.symbol[0] && !e.comment[0]) return;
    e.area_class = symbol_area_class(e.operand);
    r.rows.push_back(e);
}

SymbolReadResult failure(SymbolFileError error, std::string message) {
    SymbolReadResult r;
    r.error = error;
    r.message = std::move(message);
    return r;
}


// ---- dBase III -------------------------------------------------------------

uint16_t le16(std::string_view b, size_t at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

struct DbaseField {
    std::string name;
    uint32_t position;  // in the record; the deletion flag is position 0
    uint32_t length;
};

class DbaseTable {
public:
    // False with a message when the bytes are no dBase III table.
    bool parse(std::string_view bytes, std::string& error) {
        data_ = bytes;
        if (bytes.size() < 32 || (uint8_t(bytes[0]) & 0x07) != 3) return fail(error, "not a dBase table");
        count_ = uint32_t(uint8_t(bytes[4])) | uint32_t(uint8_t(bytes[5])) << 8 | uint32_t(uint8_t(bytes[6])) << 16 |
                 uint32_t(uint8_t(bytes[7])) << 24;
        header_ = le16(bytes, 8);
        record_ = le16(bytes, 10);
        if (header_ < 33 || header_ > bytes.size() || record_ < 1)
            return fail(error, "not a dBase table (bad header or record length)");
        uint32_t position = 1;
        for (size_t at = 32; at + 32 <= header_ && bytes[at] != '\x0D'; at += 32) {
            std::string_view name = bytes.substr(at, 11);
            name = name.substr(0, std::min(name.find('\0'), name.size()));
            const uint32_t length = le16(bytes, at + 16);
            if (position + length > record_) return fail(error, "not a dBase table (fields exceed the record)");
            fields_.push_back({std::string(name), position, length});
            position += length;
        }
        return true;
    }
    uint32_t declared_records() const { return count_; }
    // Records the file really holds, at most the declared count.
    uint32_t present_records() const {
        return uint32_t(std::min<uint64_t>(count_, (data_.size() - header_) / record_));
    }
    const DbaseField* field(const char* name) const {
        for (const DbaseField& f : fields_)
            if (strcasecmp(f.name.c_str(), name) == 0) return &f;
        return nullptr;
    }
    bool deleted(uint32_t i) const { return data_[record_at(i)] == '*'; }
    std::string_view value(uint32_t i, const DbaseField& f) const {
        return trim_right(data_.substr(record_at(i) + f.position, f.length));
    }

private:
    static bool fail(std::string& error, const char* what) {
        error = what;
        return false;
    }
    size_t record_at(uint32_t i) const { return size_t(header_) + size_t(i) * record_; }

    std::string_view data_;
    uint32_t count_ = 0;
    uint32_t header_ = 0;
    uint32_t record_ = 0;
    std::vector<DbaseField> fields_;
};

// ---- paths -----------------------------------------------------------------

std::string upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool ends_with_nocase(const std::string& s, const char* suffix) {
    const size_t n = std::strlen(suffix);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, suffix) == 0;
}

// A folder entry named `name` whatever its case; the name as given when the
// folder cannot be read or holds no such entry.
std::string entry_nocase(const std::string& dir, const std::string& name) {
    std::string found = name;
    if (DIR* d = opendir(dir.empty() ? "." : dir.c_str())) {
        while (dirent* e = readdir(d))
            if (strcasecmp(e->d_name, name.c_str()) == 0) {
                found = e->d_name;
                if (std::strcmp(e->d_name, name.c_str()) == 0) break;  // the exact case wins
            }
        closedir(d);
    }
    return found;
}

// Joins the relative parts below `base` ('\' or '/' inside), finding every
// folder and the file whatever their case on disk.
std::string resolve_below(std::string base, const std::string& relative) {
    base = platform::normalize_separators(base);
    if (!base.empty() && base.back() != '/') base += '/';
    const std::string rel = platform::normalize_separators(relative);
    size_t at = 0;
    while (at <= rel.size()) {
        const size_t slash = std::min(rel.find('/', at), rel.size());
        const std::string part = rel.substr(at, slash - at);
        if (!part.empty()) {
            base += entry_nocase(base, part);
            if (slash < rel.size()) base += '/';
        }
        at = slash + 1;
    }
    return base;
}

// A stored path, found whatever the case of its folders and name on disk.
std::string resolve_path(const std::string& path) {
    const std::string p = platform::normalize_separators(path);
    if (p.empty()) return p;
    if (p[0] == '/') return resolve_below("/", p.substr(1));
    return resolve_below("", p);
}

bool read_file(const std::string& path, std::string& bytes) {
    return platform::read_whole_file(resolve_path(path), bytes);
}

// Position of the "ydbs" folder part of an upper-cased, '/'-separated path.
size_t ydbs_part(const std::string& upper_path) { return upper_path.find("/YDBS/"); }

}  // namespace

bool s7_operand_accepted(const char* operand) {
    const char c = operand ? operand[0] : 0;
    return (c >= '0' && c <= '9') || (c && std::strchr("ACDEIMQTZ", c));
}

uint16_t symbol_area_class(const char* operand) {
    switch (operand ? operand[0] : 0) {
    case 'A':
    case 'Q': return kSymbolAreaOutput;
    case 'C':
    case 'Z': return kSymbolAreaCounter;
    case 'E':
    case 'I': return kSymbolAreaInput;
    case 'F':
    case 'M': return kSymbolAreaFlag;
    case 'T': return kSymbolAreaTimer;
    default: return kSymbolAreaOther;
    }
}

SymbolReadResult parse_seq_symbols(std::string_view text, OperandNormaliser normalise, OperandFilter accept) {
    SymbolReadResult r;
    size_t at = 0;
    while (at < text.size()) {
        // The last line counts once, with or without its line feed.
        const size_t lf = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, lf - at);
        at = lf + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const size_t t1 = line.find('\t');
        const size_t t2 = t1 == line.npos ? line.npos : line.find('\t', t1 + 1);
        const size_t t3 = t2 == line.npos ? line.npos : line.find('\t', t2 + 1);
        if (t3 == line.npos || t2 == t1 + 1) continue;
        const std::string_view operand = line.substr(t1 + 1, t2 - t1 - 1);
        // The bit suffix stays out of the normaliser.
        const size_t dot = operand.rfind('.');
        const std::string_view base = operand.substr(0, dot == operand.npos ? operand.size() : dot);
        const std::string_view suffix = dot == operand.npos ? std::string_view() : operand.substr(dot);
        char buf[kAddressTextSize] = {};
        std::memcpy(buf, base.data(), std::min(base.size(), sizeof buf - 1));
        if (normalise) normalise(buf);
        std::string full(buf, strnlen(buf, sizeof buf));
        full.append(suffix);
        add_row(r, full, line.substr(t2 + 1, t3 - t2 - 1), line.substr(t3 + 1), accept);
    }
    return r;
}

SymbolReadResult read_seq_symbol_file(const std::string& path, OperandNormaliser normalise, OperandFilter accept) {
    std::string bytes;
    if (!read_file(path, bytes)) return failure(SymbolFileError::kOpen, "cannot read the symbol file " + path);
    return parse_seq_symbols(bytes, normalise, accept);
}

SymbolReadResult parse_step7_symbol_list(std::string_view bytes, OperandFilter accept) {
    DbaseTable t;
    std::string error;
    if (!t.parse(bytes, error)) return failure(SymbolFileError::kNotDbase, error);
    const DbaseField* op = t.field("_OPHIST");
    const DbaseField* sym = t.field("_SKZ");
    const DbaseField* com = t.field("_COMMENT");
    if (!op || !sym || !com)
        return failure(SymbolFileError::kNoFields, "the table has no fields _OPHIST, _SKZ and _COMMENT");
    SymbolReadResult r;
    const uint32_t present = t.present_records();
    for (uint32_t i = 0; i < present; ++i)
        if (!t.deleted(i)) add_row(r, t.value(i, *op), t.value(i, *sym), t.value(i, *com), accept);
    if (present < t.declared_records()) {
        r.error = SymbolFileError::kTruncated;
        // snprintf, not std::to_string: its digit table would be a
        // process-wide (UNIQUE) symbol shared by every driver copy.
        char text[96];
        std::snprintf(text, sizeof text, "the symbol list is truncated: %u of %u records read", unsigned(present),
                      unsigned(t.declared_records()));
        r.message = text;
    }
    return r;
}

SymbolReadResult read_step7_symbol_list(const std::string& path, OperandFilter accept) {
    std::string bytes;
    if (!read_file(path, bytes)) return failure(SymbolFileError::kOpen, "cannot read the symbol list " + path);
    SymbolReadResult r = parse_step7_symbol_list(bytes, accept);
    if (r.error != SymbolFileError::kNone) r.message = path + ": " + r.message;
    return r;
}

std::vector<SymbolSet> parse_symbol_sets(std::string_view bytes, std::string* error) {
    std::vector<SymbolSet> sets;
    DbaseTable t;
    std::string why;
    if (!t.parse(bytes, why)) {
        if (error) *error = why;
        return sets;
    }
    const DbaseField* name = t.field("_UNAME");
    const DbaseField* path = t.field("_DBPATH");
    if (!name || !path) {
        if (error) *error = "the table has no fields _UNAME and _DBPATH";
        return sets;
    }
    for (uint32_t i = 0; i < t.present_records(); ++i)
        if (!t.deleted(i)) sets.push_back({i, to_utf8(t.value(i, *name)), to_utf8(t.value(i, *path))});
    return sets;
}

std::vector<SymbolSet> read_symbol_sets(const std::string& project_folder, std::string* error) {
    std::string bytes;
    const std::string path = resolve_below(project_folder, "ydbs/symlists.dbf");
    if (!platform::read_whole_file(path, bytes)) {
        if (error) *error = "cannot read " + path;
        return {};
    }
    return parse_symbol_sets(bytes, error);
}

std::string symbol_list_path(const std::string& project_folder, const SymbolSet& set) {
    return resolve_below(project_folder, "ydbs/" + set.db_path + "/symlist.dbf");
}

std::string symbol_set_of_path(const std::string& path) {
    const std::string p = platform::normalize_separators(path);
    const std::string u = upper(p);
    if (ends_with_nocase(u, ".SEQ")) return p.substr(p.rfind('/') + 1);
    const size_t y = ydbs_part(u);
    if (!ends_with_nocase(u, ".DBF") || y == std::string::npos) return {};
    const std::string below = u.substr(y + 6);
    for (const SymbolSet& s : read_symbol_sets(p.substr(0, y)))
        if (!s.db_path.empty() && below.compare(0, s.db_path.size(), upper(platform::normalize_separators(s.db_path))) == 0)
            return s.name;
    return {};
}

std::string project_of_path(const std::string& path) {
    const std::string p = platform::normalize_separators(path);
    const std::string u = upper(p);
    if (ends_with_nocase(u, ".SEQ")) {
        const size_t slash = p.rfind('/');
        return slash == std::string::npos ? std::string() : p.substr(0, slash);
    }
    const size_t y = ydbs_part(u);
    return (ends_with_nocase(u, ".DBF") && y != std::string::npos) ? p.substr(0, y) : std::string();
}

bool is_seq_path(const std::string& path) { return ends_with_nocase(path, ".seq"); }

}  // namespace drv
