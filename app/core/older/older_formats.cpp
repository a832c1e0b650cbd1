#include "core/older/older_formats.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <limits>
#include <set>
#include <string_view>
#include <system_error>

#include "korvex/address_record.h"
#include "platform/file.h"

namespace korvex::core {

namespace fs = std::filesystem;

namespace {

// Every read of a fixed offset goes through here: false when the field
// does not lie wholly inside the data.
struct Bytes {
    const uint8_t* p;
    size_t n;
    bool has(size_t off, size_t len) const { return off <= n && len <= n - off; }
    bool i16(size_t off, int16_t& v) const {
        if (!has(off, 2)) return false;
        v = int16_t(p[off] | p[off + 1] << 8);
        return true;
    }
    bool i32(size_t off, int32_t& v) const {
        if (!has(off, 4)) return false;
        v = int32_t(uint32_t(p[off]) | uint32_t(p[off + 1]) << 8 | uint32_t(p[off + 2]) << 16 |
                    uint32_t(p[off + 3]) << 24);
        return true;
    }
    bool f32(size_t off, float& v) const {
        int32_t raw;
        if (!i32(off, raw)) return false;
        std::memcpy(&v, &raw, 4);
        return true;
    }
    // A zero-terminated text in a field of at most `max` bytes.
    bool text(size_t off, size_t max, std::string& out) const {
        if (!has(off, 1)) return false;
        const size_t len = std::min(max, n - off);
        const auto* b = p + off;
        out.assign(reinterpret_cast<const char*>(b), strnlen(reinterpret_cast<const char*>(b), len));
        return true;
    }
};

bool starts_with(const std::string& s, const char* prefix, size_t count) {
    return s.size() >= count && s.compare(0, count, prefix, count) == 0;
}

std::string trim_right(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0' || s.back() == '\r')) s.pop_back();
    return s;
}

double number_of(const std::string& text, double fallback) {
    std::string t = text;
    std::replace(t.begin(), t.end(), ',', '.');
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    return end == t.c_str() ? fallback : v;
}

// A whole number from a text column, kept inside its field: converting a
// value the field cannot hold (or NaN) would be undefined.
template <typename T>
T whole_number_of(const std::string& text, T fallback) {
    const double v = number_of(text, double(fallback));
    if (std::isnan(v)) return fallback;
    if (v <= double(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v >= double(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return T(v);
}

bool read_whole(const std::string& name, std::vector<uint8_t>& out) {
    platform::File f;
    if (!f.open(name, platform::File::kRead)) return false;
    const int64_t size = f.size();
    if (size < 0 || size > (int64_t(1) << 31)) return false;
    out.resize(size_t(size));
    return f.pread(out.data(), out.size(), 0) == out.size();
}

bool copy_to_backup(const std::string& name, const std::string& backup) {
    std::error_code ec;
    return fs::copy_file(name, backup, fs::copy_options::overwrite_existing, ec) && !ec;
}

}  // namespace

std::string old_backup_name(const std::string& name) {
    return name.size() < 3 ? name + "BAK" : name.substr(0, name.size() - 3) + "BAK";
}

int plc_family_of_driver_name(const std::string& name) {
    static const struct {
        const char* prefix;
        size_t count;
        int family;
    } table[] = {
        {"AS511.DRV", 9, 2}, {"SIMATIC", 6, 2},  {"SIEMENS", 6, 2}, {"S5", 2, 2},      {"AS511Z.DRV", 10, 1},
        {"SINUMERIK", 9, 5}, {"PLC135", 6, 5},   {"FESTO", 5, 6},   {"MODICON", 7, 3}, {"MBP", 3, 3},
        {"AB_PLC5", 7, 9},   {"CL", 2, 7},       {"MELSEC", 6, 8},
    };
    for (const auto& t : table)
        if (starts_with(name, t.prefix, t.count)) return t.family;
    return kOldNoDriver;
}

int driver_type_for_family(int family, bool alternative) {
    switch (family) {
        case 1: return alternative ? 0x300 : 0x400;
        case 2: return alternative ? 0x400 : 0x300;
        case 3: return alternative ? 0 : 0xA00;
        case 5: return alternative ? 0x600 : 0x500;
        case 6: return alternative ? 0x800 : 0x700;
        case 7: return alternative ? 0 : 0xD00;
        case 8: return alternative ? 0 : 0x900;
        case 9: return alternative ? 0 : 0xC00;
        default: return 0;
    }
}

int type_code_of_address(const std::string& text, int family, char letter) {
    auto at = [&](size_t i) { return i < text.size() ? text[i] : '\0'; };
    const char c0 = at(0), c1 = at(1), c2 = at(2);
    (void)letter;
    switch (family) {
        case 1: case 2: case 5: case 6:
            if (std::isdigit(uint8_t(c0))) {
                const char c4 = at(4);
                if (c4 == 'D') return 0x410;
                if (c4 == 'G') return 0x420;
                if (c4 == 'W' || c4 == 'X') return 0x408;
                return 0;
            }
            switch (c0) {
                case 'A': return c1 == ' ' ? 0x202 : c1 == 'B' ? 0x204 : c1 == 'D' ? 0x210 : c1 == 'W' ? 0x208 : 0;
                case 'E': return c1 == ' ' ? 0x102 : c1 == 'B' ? 0x104 : c1 == 'D' ? 0x110 : c1 == 'W' ? 0x108 : 0;
                case 'M':
                    return c1 == ' ' ? 0x302 : c1 == 'B' ? 0x304 : c1 == 'D' ? 0x310 : c1 == 'G' ? 0x320
                         : c1 == 'W' ? 0x308 : 0;
                case 'S':
                    return c1 == ' ' ? 0x302 : c1 == 'Y' ? 0x304 : c1 == 'D' ? 0x310 : c1 == 'G' ? 0x320
                         : c1 == 'W' ? 0x308 : 0;
                case 'P': return 0x708;
                case 'T': return 0x508;
                case 'Z': return 0x608;
                default: return 0;
            }
        case 3:
            switch (c0) {
                case '0': return 0x202;
                case '1': return 0x102;
                case '3': return 0x308;
                case '4': return 0x508;
                default: return 0;
            }
        case 9:
            switch (c0) {
                case 'B': return 0x408;
                case 'C': return 0x608;
                case 'F': return 0x720;
                case 'I': return 0x108;
                case 'N': return 0x308;
                case 'O': return 0x208;
                case 'T': return 0x508;
                default: return 0;
            }
        case 7:
            if (std::isdigit(uint8_t(c0))) return 0x408;
            switch (c0) {
                case 'A': return c1 == 'W' ? 0x208 : c1 == 'Z' ? (c2 == 'W' ? 0x208 : 0x204) : 0x204;
                case 'E': return c1 == 'W' ? 0x108 : c1 == 'Z' ? (c2 == 'W' ? 0x108 : 0x104) : 0x104;
                case 'D': return c1 == 'Y' ? 0x404 : 0x408;
                case 'M': return c1 == 'W' ? 0x308 : 0x304;
                case 'S': return c2 == 'W' ? 0x308 : c1 == 'W' ? 0x708 : c1 == 'Y' ? 0x704 : 0x508;
                case 'T': return 0x508;
                case 'Z': return 0x608;
                default: return 0;
            }
        case 8:
            switch (c0) {
                case 'C': return c1 == 'C' || c1 == 'S' ? 0x602 : 0x608;
                case 'T': return c1 == 'C' || c1 == 'S' ? 0x502 : 0x508;
                case 'D': case 'W': return 0x408;
                case 'F': case 'L': case 'M': case 'S': return 0x302;
                case 'X': return 0x102;
                case 'Y': return 0x202;
                default: return 0;
            }
        default:
            return 0;
    }
}

int old_signal_file_version(const uint8_t* data, size_t size) {
    if (size < 20) return kOldUnknown;
    auto is = [&](const char* t) { return std::memcmp(data, t, std::strlen(t)) == 0; };
    if (is("SIGNAL V 2.0")) return 7;
    if (is("SIGNAL V 1.2a")) return 6;
    if (is("SIGNAL V 1.2")) return 5;
    if (is("SIGNAL V 1.1")) return 4;
    if (is("SIGNAL V 1.0")) return 3;
    if (size < 200) return kOldUnknown;
    auto marks = [&](size_t i) {
        return (data[i] == 'L' || data[i] == 'W') && (data[i + 1] == '0' || data[i + 1] == '1' || data[i + 1] == 'X');
    };
    if (marks(180)) return 2;
    if (marks(168)) return 1;
    return kOldUnknown;
}

namespace {

void apply_defaults_and_type(OldSignal& s, int family) {
    s.type_code |= type_code_of_address(s.address, family, s.type_letter) & ~1;
}

// The binary versions mark each record with a leading 0xFF byte that the
// rebuilt text keeps; no driver takes such a text, so the address is the
// text behind the mark, and the type letter stands in where the text tells
// no type (the sample layout needs bit and word apart).
void keep_binary_address(OldSignal& s) {
    size_t from = 0;
    while (from < s.address.size() && (uint8_t(s.address[from]) == 0xFF || s.address[from] == ' ')) ++from;
    s.address = trim_right(s.address.substr(from));
}

// For the families whose bit addresses are read through their byte, the
// byte comes first, once per byte address.
void add_signal(OldSignalFile& f, OldSignal s, std::set<std::string>& bytes_made) {
    const int fam = f.family;
    if ((fam == 1 || fam == 2 || fam == 5 || fam == 6 || fam == 7) && s.type_letter == 'L' && s.address.size() >= 2) {
        OldSignal b;
        b.address = s.address;
        b.address[1] = 'B';
        // One byte for all bits of it: the bit number is not part of its name.
        if (const size_t dot = b.address.find('.'); dot != std::string::npos) b.address = trim_right(b.address.substr(0, dot));
        b.type_letter = 'W';
        b.byte_companion = true;
        b.factor = 1.0;
        b.offset = 0.0;
        b.type_code = type_code_of_address(b.address, fam, 'W');
        if (bytes_made.insert(b.address).second) f.signals.push_back(b);
    }
    f.signals.push_back(std::move(s));
}

// A bit signal's condition character: equal to the character's code.
OldSignal::Condition bit_condition(char mark) {
    if (mark == 'X' || mark == ' ' || mark == '\0') return {};
    return {kTriggerOpEqual, int32_t(uint8_t(mark))};
}

// An operator followed by its value; float signals compare float bits.
OldSignal::Condition value_condition(const std::string& text, int type_code) {
    if (text.empty() || std::string_view("<=>u").find(text[0]) == std::string_view::npos) return {};
    const double v = number_of(text.substr(1), 0.0);
    if (type_code & kAddrTypeFloat) {
        const float f = float(std::clamp(v, -double(FLT_MAX), double(FLT_MAX)));
        int32_t bits;
        std::memcpy(&bits, &f, 4);
        return {text[0], bits};
    }
    const double whole = std::isnan(v) ? 0.0 : std::clamp(std::round(v), double(INT32_MIN), double(INT32_MAX));
    return {text[0], int32_t(whole)};
}

// A text-version signal line; columns as written by versions 3 to 6 (the
// version-3 columns from 11 on lie 2 further left).
void parse_text_signal(OldSignalFile& f, const std::string& line, int version, std::set<std::string>& made) {
    const int shift = version == 3 ? 2 : 0;
    auto col = [&](int from, int len) {
        const int a = from >= 11 ? from - shift : from;
        if (a < 0 || size_t(a) >= line.size()) return std::string();
        return line.substr(size_t(a), size_t(len));
    };
    auto ch = [&](int at) {
        const std::string c = col(at, 1);
        return c.empty() ? ' ' : c[0];
    };
    OldSignal s;
    s.address = trim_right(line.substr(0, std::min<size_t>(line.size(), version >= 4 ? 10 : 8)));
    s.symbol = trim_right(col(11, 10));
    s.type_letter = ch(32);
    // A bit signal's condition characters of rows 0..3; rows 1..3 from version 5 on.
    const char marks[4] = {ch(33), version >= 5 ? ch(39) : 'X', version >= 5 ? ch(40) : 'X',
                           version >= 5 ? ch(41) : 'X'};
    if (version >= 4) {
        s.offset = number_of(col(39, 18), 0.0);
        s.factor = number_of(col(57, 17), 1.0);
        s.unit = trim_right(col(74, 6));
        if (ch(81) == '1') s.type_code |= 1;
        s.value_format = ch(83) == '1' ? 0 : 1;
    } else {
        s.value_format = 1;  // no format column: as a blank one
    }
    if (version >= 5) {
        if (ch(82) == '1') s.flags = 0x8007;
        const std::string mn = col(85, 6), mx = col(91, 5);
        if (!trim_right(mn).empty()) s.raw_min = whole_number_of<int32_t>(mn, 0);
        if (!trim_right(mx).empty()) s.raw_max = whole_number_of<int32_t>(mx, 0x7FFF);
    }
    if (f.version <= 2) {
        keep_binary_address(s);
        s.symbol = trim_right(s.symbol.substr(std::min(s.symbol.find_first_not_of("\xFF "), s.symbol.size())));
    }
    apply_defaults_and_type(s, f.family);
    if (f.version <= 2 && (s.type_code & ~1) == 0) s.type_code |= s.type_letter == 'L' ? 2 : s.type_letter == 'W' ? 8 : 0;
    if (version >= 4 && s.is_bit()) {
        // Versions from 4 on put the offset where bit signals keep their
        // row conditions; those have no scaling.
        if (version >= 5) {
            s.offset = 0.0;
            s.factor = 1.0;
        }
    }
    if (s.is_bit()) {
        for (int row = 0; row < 4; ++row) s.conditions[row] = bit_condition(marks[row]);
    } else if (version >= 5) {
        for (int row = 0; row < 4; ++row) s.conditions[row] = value_condition(col(96 + 7 * row, 7), s.type_code);
    }
    if (version == 6) {
        const int base = s.is_bit() ? 42 : 124;
        for (int i = 0; i < 4; ++i) s.rows[i] = whole_number_of<int16_t>(col(base + 7 * i, 7), 0);
    }
    add_signal(f, std::move(s), made);
}

// Samples of the signals flagged as recorded, from `at` to the end.
int read_samples(OldSignalFile& f, const Bytes& b, size_t at) {
    int bits = 0, words = 0;
    for (const OldSignal& s : f.signals) {
        if (!old_signal_recorded(f, s)) continue;
        if (s.type_code & 6)
            ++bits;
        else
            ++words;
    }
    f.recorded_bits = bits;
    f.recorded_words = words;
    const size_t bit_bytes = size_t(bits + 7) / 8;
    const size_t data = size_t((bits + 15) / 16) * 2 + 2 * size_t(words);
    const size_t record = data + (f.version == 1 ? 6 : 8);
    const bool padded = bit_bytes % 2 == 1;
    while (b.has(at, record)) {
        OldSample s;
        s.data.assign(b.p + at, b.p + at + bit_bytes);
        s.data.insert(s.data.end(), b.p + at + bit_bytes + (padded ? 1 : 0), b.p + at + data);
        int32_t t = 0;
        b.i32(at + data, t);
        s.time_ms = t;
        s.trigger = b.p[at + data + 4];
        f.samples.push_back(std::move(s));
        at += record;
    }
    return 0;
}

int read_version7(OldSignalFile& f, const Bytes& b, std::set<std::string>& made) {
    if (!b.has(0, 318)) return kOldReadFailed;
    b.text(35, 165, f.driver_name);
    f.family = plc_family_of_driver_name(f.driver_name);
    int16_t count = 0;
    int32_t start = 0;
    b.i16(200, count);
    b.i32(204, start);
    f.start_seconds = start;
    if (count < 0) return kOldReadFailed;
    const bool early = std::any_of(b.p + 276, b.p + 276 + 39, [](uint8_t x) { return x != 0; });
    size_t at = early ? 276 : 318;
    for (int i = 0; i < count; ++i, at += 158) {
        if (!b.has(at, 158)) return kOldReadFailed;
        const Bytes r{b.p + at, 158};
        OldSignal s;
        r.text(0, 20, s.address);
        r.text(20, 70, s.symbol);
        for (int k = 0; k < 4; ++k) r.i16(90 + 2 * size_t(k), s.rows[k]);
        std::string off, fac, unit;
        r.text(98, 10, off);
        r.text(108, 10, fac);
        r.text(118, 15, unit);
        s.offset = number_of(off, 0.0);
        s.factor = number_of(fac, 1.0);
        s.unit = trim_right(unit);
        s.type_letter = char(r.p[133]);
        int32_t flags = 0;
        r.i32(136, flags);
        s.flags = (flags & 0x8000) ? 0x8007 : 7;
        if (flags & 0x4000) s.flags |= 0x4000;
        if (flags & 0x4) s.flags |= 0x2000;
        s.value_format = (uint32_t(flags) & 0x80000000u) ? 0 : 1;
        if (flags & 0x40000000) s.type_code |= 1;
        r.i32(140, s.raw_min);
        r.i32(144, s.raw_max);
        // A file from a driver no longer known tells its family by its addresses.
        if (f.family < 0) {
            const bool digits = !s.address.empty() &&
                                std::all_of(s.address.begin(), s.address.end(), [](char c) { return std::isdigit(uint8_t(c)); });
            if (digits) {
                f.driver_name = "MODICON";
            } else if (!s.address.empty() && std::strchr("BCFINOT", s.address[0]) && s.address.find(':') != std::string::npos) {
                f.driver_name = "AB_PLC5";
            }
            f.family = plc_family_of_driver_name(f.driver_name);
        }
        apply_defaults_and_type(s, f.family);
        add_signal(f, std::move(s), made);
    }
    return read_samples(f, b, at);
}

int read_text_version(OldSignalFile& f, const Bytes& b, std::set<std::string>& made) {
    size_t at = 0;
    auto next_line = [&](std::string& line) {
        if (at >= b.n) return false;
        const uint8_t* nl = static_cast<const uint8_t*>(std::memchr(b.p + at, '\n', b.n - at));
        const size_t end = nl ? size_t(nl - b.p) : b.n;
        line.assign(reinterpret_cast<const char*>(b.p + at), end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        at = nl ? end + 1 : b.n;
        return true;
    };
    std::string line;
    for (int n = 1; n <= 7; ++n) {
        if (!next_line(line)) return kOldReadFailed;
        if (n == 3) f.driver_name = trim_right(line);
    }
    f.family = plc_family_of_driver_name(f.driver_name);
    if (f.version >= 4) {
        if (!next_line(line)) return kOldReadFailed;
        // The binary version's 32-bit field bounds it as well.
        f.start_seconds = whole_number_of<int32_t>(line, 0);
    }
    for (;;) {
        if (!next_line(line)) return kOldReadFailed;  // no end-of-list line
        if (!line.empty() && uint8_t(line[0]) == 0xFF) break;
        parse_text_signal(f, line, f.version, made);
    }
    return read_samples(f, b, at);
}

int read_binary_version(OldSignalFile& f, const Bytes& b, std::set<std::string>& made) {
    if (!b.has(0, 162)) return kOldReadFailed;
    b.text(0, 162, f.driver_name);
    f.driver_name = trim_right(f.driver_name);
    f.family = plc_family_of_driver_name(f.driver_name);
    const size_t size = f.version == 1 ? 10 : 22;
    size_t at = 162;
    while (b.has(at, size) && b.p[at] == 0xFF) {
        const uint8_t* r = b.p + at;
        std::string t(38, ' ');
        if (f.version == 1) {
            t[0] = char(r[0]);
            for (int i = 0; i < 3; ++i) t[size_t(3 + i)] = char(r[1 + i]);
            t[6] = '.';
            t[7] = char(r[4]);
            for (int i = 0; i < 8; ++i) t[size_t(9 + i)] = t[size_t(i)];
            t[30] = char(r[6]);
            t[31] = char(r[7]);
        } else {
            for (int i = 0; i < 8; ++i) t[size_t(i)] = char(r[i]);
            for (int i = 9; i <= 16; ++i) t[size_t(i)] = char(r[i]);
            t[30] = char(r[18]);
            t[31] = char(r[19]);
        }
        parse_text_signal(f, t, 3, made);
        at += size;
    }
    return read_samples(f, b, at);
}

}  // namespace

bool old_signal_recorded(const OldSignalFile& f, const OldSignal& s) {
    return f.version == 7 ? (s.flags & 0x2000) && !(s.flags & 0x4000) : !s.byte_companion;
}

int read_old_signal_file(const std::vector<uint8_t>& file, OldSignalFile& out) {
    out = OldSignalFile{};
    out.version = old_signal_file_version(file.data(), file.size());
    if (out.version < 0) return kOldUnknown;
    const Bytes b{file.data(), file.size()};
    std::set<std::string> made;
    if (out.version == 7) return read_version7(out, b, made);
    if (out.version >= 3) return read_text_version(out, b, made);
    return read_binary_version(out, b, made);
}

int read_old_project_file(const std::vector<uint8_t>& file, OldProjectFile& out) {
    out = OldProjectFile{};
    const Bytes b{file.data(), file.size()};
    size_t at = 0;
    auto next_line = [&](std::string& line) {
        const uint8_t* nl = at < b.n ? static_cast<const uint8_t*>(std::memchr(b.p + at, '\n', b.n - at)) : nullptr;
        if (!nl) return false;
        line.assign(reinterpret_cast<const char*>(b.p + at), size_t(nl - (b.p + at)));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        at = size_t(nl - b.p) + 1;
        return true;
    };
    if (!next_line(out.version_line)) return kOldUnknown;
    out.version_line = trim_right(out.version_line);
    size_t header = 0, table = 0, record = 0, first = 0;
    int layout = 0;  // 0: 1.3 and 1.3a, 1: 2.0 short, 2: 2.0 long
    bool counted = false;
    if (out.version_line == "Projekt 1.3") {
        header = 1120, table = 19802, record = 99, first = 2, counted = true;
    } else if (out.version_line == "Projekt 1.3a" || out.version_line == "TmpFile 1.0a") {
        header = 1120, table = 21003, record = 105, first = 3;
    } else if (out.version_line == "Projekt 2.0") {
        layout = 1;
        header = 1265, table = 21003, record = 105, first = 3;
    } else {
        return kOldUnknown;
    }
    if (!next_line(out.project_name)) return kOldReadFailed;
    out.project_name = trim_right(out.project_name);
    if (layout == 1 && file.size() >= 26538 + out.project_name.size()) {
        layout = 2;
        header = 1346, table = 24803, record = 124, first = 3;
    }
    const Bytes h{b.p + at, b.n - at};
    if (!h.has(0, header + 376 + table)) return kOldReadFailed;
    static const size_t station_at[] = {808, 951, 951}, number_at[] = {1065, 1208, 1209},
                        display_at[] = {1072, 1215, 1216}, minutes_at[] = {1074, 1219, 1220},
                        option_at[] = {1080, 1225, 1226};
    h.text(129, 128, out.signal_folder);
    h.text(257, 128, out.project_folder);
    h.text(795, 13, out.driver_name);
    h.text(station_at[layout], 64, out.station);
    h.i32(number_at[layout], out.station_number);
    out.display = h.p[display_at[layout]];
    h.i32(minutes_at[layout], out.minutes);
    h.i16(option_at[layout], out.storage_option);

    const Bytes t{h.p + header + 376, table};
    size_t count = (table - first) / record;
    if (counted) {
        int16_t n = 0;
        t.i16(0, n);
        if (n < 0 || size_t(n) > count) return kOldReadFailed;
        count = size_t(n);
    }
    static const size_t row_at[] = {23, 23, 32}, flags_at[] = {25, 31, 40}, flagb_at[] = {26, 32, 41},
                        min_at[] = {43, 49, 58}, factor_at[] = {51, 57, 66}, offset_at[] = {55, 61, 70},
                        unit_at[] = {59, 65, 74}, bit0_at[] = {72, 78, 87}, fmt_at[] = {74, 80, 89},
                        cv_at[] = {76, 82, 91}, ct_at[] = {84, 90, 99}, op_at[] = {92, 98, 107},
                        shift_at[] = {96, 102, 111};
    const int k = record == 99 ? 0 : record == 105 ? 1 : 2;
    for (size_t i = 0; i < count; ++i) {
        const size_t off = first + i * record;
        if (!t.has(off, record)) return kOldReadFailed;
        const Bytes r{t.p + off, record};
        OldProjectSignal s;
        s.type_letter = char(r.p[0]);
        r.text(1, 11, s.address);
        if (s.address.empty()) continue;  // an unused row of the table
        r.text(12, 11, s.symbol);
        for (int j = 0; j < (k == 0 ? 1 : 4); ++j) r.i16(row_at[k] + 2 * size_t(j), s.rows[j]);
        int16_t fw = 0;
        r.i16(flags_at[k], fw);
        s.flags = uint16_t(((r.p[flagb_at[k]] & 0x80) ? 0x8007 : 7) | (fw & 0x4000));
        r.i16(min_at[k], s.raw_min);
        r.i16(min_at[k] + 2, s.raw_max);
        r.f32(factor_at[k], s.factor);
        r.f32(offset_at[k], s.offset);
        r.text(unit_at[k], 13, s.unit);
        int16_t v = 0;
        r.i16(bit0_at[k], v);
        s.type_bit0 = v != 0;
        r.i16(fmt_at[k], v);
        s.value_format = v == 0 ? 1 : 0;
        for (int j = 0; j < 4; ++j) {
            r.i16(cv_at[k] + 2 * size_t(j), s.cond_value[j]);
            r.i16(ct_at[k] + 2 * size_t(j), s.cond_tolerance[j]);
            s.cond_op[j] = char(r.p[op_at[k] + size_t(j)]);
        }
        s.mask_shift = r.p[shift_at[k]];
        out.signals.push_back(std::move(s));
    }
    return 0;
}

int convert_old_signal_file(const std::string& name, const OldFormatHooks& hooks) {
    const std::string backup = old_backup_name(name);
    std::vector<uint8_t> data;
    if (!read_whole(name, data)) return kOldCannotOpen;
    OldSignalFile f;
    // Read first: a file that cannot be converted is refused before any copy
    // is made or anything is asked.
    const int r = read_old_signal_file(data, f);
    if (r != 0) return r;
    if (f.family < 0) return kOldNoDriver;
    if (hooks.confirm && !hooks.confirm(kMsgConvertSignalFile, name, backup)) return kOldDeclined;
    if (hooks.progress) hooks.progress(0);
    if (!copy_to_backup(name, backup)) return kOldCannotOpen;
    const int res = hooks.replay_signal_file ? hooks.replay_signal_file(f) : kOldNoRecording;
    if (hooks.progress) hooks.progress(101);
    return res;
}

int convert_old_project_file(const std::string& name, const OldFormatHooks& hooks) {
    const std::string backup = old_backup_name(name);
    std::vector<uint8_t> data;
    if (!read_whole(name, data)) return kOldCannotOpen;
    OldProjectFile p;
    const int r = read_old_project_file(data, p);
    if (r != 0) return r;
    if (hooks.confirm && !hooks.confirm(kMsgConvertProjectFile, name, backup)) return kOldDeclined;
    if (!copy_to_backup(name, backup)) return kOldCannotOpen;
    if (plc_family_of_driver_name(p.driver_name) < 0) return kOldNoDriver;
    return hooks.take_project ? hooks.take_project(p) : 0;
}

}  // namespace korvex::core
