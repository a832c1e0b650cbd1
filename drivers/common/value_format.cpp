#include "common/value_format.h"

#include <korvex/address_record.h>

#include <charconv>
#include <cstdarg>
#include <iterator>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace drv {

namespace {

// --- format lists ----------------------------------------------------------

struct FormatInfo {
    uint16_t id;
    uint8_t category;
    const char* name[3];  // German, English, French
};

constexpr FormatInfo kBool{1, 0, {"BOOL", "BOOL", "BOOL"}};
constexpr FormatInfo kBoolFull{1, 0, {"Bool", "Bool", "Bool"}};
constexpr FormatInfo kHex{2, 0, {"Hexadezimal", "Hexadecimal", "Hexad\xC3\xA9" "cimal"}};
constexpr FormatInfo kUnsigned{3, 3, {"Dezimal ohne Vorzeichen", "Unsigned Decimal", "D\xC3\xA9" "cimal non sign\xC3\xA9"}};
constexpr FormatInfo kSigned{0x2004, 3, {"Dezimal mit Vorzeichen", "Signed Decimal", "D\xC3\xA9" "cimal sign\xC3\xA9"}};
constexpr FormatInfo kBinary{5, 0, {"Bin\xC3\xA4r", "Binary", "Binaire"}};
constexpr FormatInfo kChar{6, 0, {"Zeichen", "Character", "Caract\xC3\xA8re"}};
constexpr FormatInfo kReal{0x1007, 3, {"Gleitpunkt (REAL)", "Floating-Point (REAL)", "Virgule flottante (REAL)"}};
constexpr FormatInfo kCounter{8, 8, {"Z\xC3\xA4hler", "Counter", "Compteur"}};
constexpr FormatInfo kS5Time{9, 4, {"SIMATIC-Zeit (S5TIME)", "SIMATIC Time (S5TIME)", "Temps SIMATIC (S5TIME)"}};
constexpr FormatInfo kDate{10, 4, {"Datum (DATE)", "Date", "Date"}};
constexpr FormatInfo kTime{11, 4, {"Zeit (TIME)", "Time", "Dur\xC3\xA9" "e"}};
constexpr FormatInfo kTimeOfDay{12, 4, {"Tageszeit (TIME_OF_DAY)", "Time of Day", "Heure du jour"}};

constexpr const FormatInfo* kBitList[] = {&kBool};
constexpr const FormatInfo* kByteList[] = {&kUnsigned, &kSigned, &kHex, &kBinary, &kChar};
constexpr const FormatInfo* kTimerList[] = {&kS5Time, &kHex, &kUnsigned};
constexpr const FormatInfo* kCounterList[] = {&kCounter, &kHex, &kUnsigned};
constexpr const FormatInfo* kWordList[] = {&kDate, &kUnsigned, &kSigned, &kHex, &kBinary, &kChar};
constexpr const FormatInfo* kDwordList[] = {&kTime, &kTimeOfDay, &kReal, &kDate, &kUnsigned,
                                            &kSigned, &kHex, &kBinary, &kChar};
constexpr const FormatInfo* kFullList[] = {&kSigned, &kUnsigned, &kHex, &kReal, &kBinary, &kChar,
                                           &kBoolFull, &kTime, &kTimeOfDay, &kS5Time, &kCounter};
static_assert(std::size(kFullList) == kAdrFormatListMax);

constexpr unsigned kWidthBit = 2, kWidthByte = 4, kWidthWord = 8, kWidthDword = 16, kWidthReal = 32;
constexpr unsigned kAreaTimerClass = 5, kAreaCounterClass = 6;

unsigned width_of(uint16_t type_word) { return (type_word & 0xFFu) & ~1u; }
unsigned area_of(uint16_t type_word) { return type_word >> 8; }

template <size_t N>
int write_list(const FormatInfo* const (&list)[N], int language, AdrFormatEntry* out) {
    for (size_t i = 0; i < N; ++i) {
        AdrFormatEntry& e = out[i];
        memset(&e, 0, sizeof e);
        e.id = list[i]->id;
        e.category = list[i]->category;
        const char* name = list[i]->name[language >= 0 && language < 3 ? language : 0];
        strncpy(e.name, name, sizeof e.name - 1);
    }
    return static_cast<int>(N);
}

// --- number conversions ------------------------------------------------------

// Truncation toward zero that is defined for every double: NaN gives 0,
// values beyond the range saturate.
int64_t to_int64(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775807.0) return INT64_MAX;
    if (v <= -9223372036854775808.0) return INT64_MIN;
    return static_cast<int64_t>(v);
}

// The 32-bit pattern of the value: the same as an int cast inside the int
// range, and the right pattern for unsigned dwords above it.
uint32_t to_bits32(double v) { return static_cast<uint32_t>(static_cast<uint64_t>(to_int64(v))); }
int32_t to_int32(double v) { return static_cast<int32_t>(to_bits32(v)); }

struct Out {
    char* buf;
    size_t size;
    void set(const std::string& s) {
        const size_t n = s.size() < size - 1 ? s.size() : size - 1;
        memcpy(buf, s.data(), n);
        buf[n] = 0;
    }
};

std::string printf_string(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string printf_string(const char* fmt, ...) {
    char tmp[128];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(tmp, sizeof tmp, fmt, ap);
    va_end(ap);
    return tmp;
}

// "%.*e" with the three-digit exponent the stored and shown texts use.
std::string exponent_text(double v, int precision) {
    char tmp[64];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::scientific, precision);
    std::string s(tmp, r.ptr);
    const size_t e = s.find('e');
    if (e == std::string::npos || e + 2 > s.size()) return s;  // inf, nan
    const size_t digits = s.size() - (e + 2);
    if (digits < 3) s.insert(e + 2, 3 - digits, '0');
    return s;
}

std::string fixed_text(double v, int precision) {
    char tmp[128];
    auto r = std::to_chars(tmp, tmp + sizeof tmp, v, std::chars_format::fixed, precision);
    if (r.ec != std::errc()) return exponent_text(v, 3);
    return std::string(tmp, r.ptr);
}

void strip_trailing_zeros(std::string& s) {
    if (s.find('.') == std::string::npos) return;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
}

constexpr int kMaxDecimals = 30;

// --- calendar (civil days, independent of the time zone) ---------------------

constexpr int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void civil_from_days(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<int64_t>(yoe) + era * 400 + (m <= 2);
}

constexpr int64_t kDay0 = days_from_civil(1990, 1, 1);

unsigned days_in_month(int64_t y, unsigned m) {
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// --- Windows-1252 characters of the character format ----------------------------

// Code points of 0x80..0x9F; the five unassigned bytes keep their C1 code.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void append_utf8(std::string& s, uint32_t cp) {
    if (cp < 0x80) {
        s += static_cast<char>(cp);
    } else if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

void append_cp1252(std::string& s, uint8_t byte) {
    if (byte == 0) s += ' ';
    else if (byte >= 0x80 && byte < 0xA0) append_utf8(s, kCp1252High[byte - 0x80]);
    else append_utf8(s, byte);
}

// One UTF-8 character at *p back to its Windows-1252 byte; a byte that does
// not start valid UTF-8 is taken as Windows-1252 itself. -1: no such byte.
int next_cp1252(const unsigned char*& p) {
    const unsigned char c = *p;
    if (c < 0x80) return ++p, c;
    int len = 0;
    uint32_t cp = 0;
    if ((c & 0xE0) == 0xC0) len = 2, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) len = 3, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) len = 4, cp = c & 0x07;
    bool ok = len > 0;
    for (int i = 1; ok && i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80) ok = false;
        else cp = (cp << 6) | (p[i] & 0x3F);
    }
    if (!ok) return ++p, c;
    p += len;
    if (cp >= 0xA0 && cp <= 0xFF) return static_cast<int>(cp);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] == cp) return 0x80 + i;
    return -1;
}

// --- text to value helpers ---------------------------------------------------------

// A set of characters as a table: a text is checked in one pass, without a
// search of the allowed characters for each of its characters.
struct ValueCharSet {
    bool has[256] = {};
};

constexpr ValueCharSet value_char_set(const char* chars) {
    ValueCharSet set;
    for (; *chars; ++chars) set.has[static_cast<unsigned char>(*chars)] = true;
    return set;
}

constexpr ValueCharSet kNumberChars = value_char_set("0123456789Ee.+-,");
constexpr ValueCharSet kBinaryChars = value_char_set("01\n");

bool only_chars(const char* text, const ValueCharSet& allowed) {
    for (const char* p = text; *p; ++p)
        if (!allowed.has[static_cast<unsigned char>(*p)]) return false;
    return true;
}

// The powers of ten a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Digits with an optional fraction ("1234", "12.375") and nothing else, at
// most 15 digits: the digits are an exact integer and the divisor an exact
// power of ten, so the one division rounds once, to the nearest double, the
// same double a full conversion gives. False for every other text. A null
// end: the text ends at its terminating zero.
bool read_plain_decimal(const char* p, const char* end, double* out) {
    uint64_t digits = 0;
    int count = 0, scale = 0;
    for (; p != end && *p >= '0' && *p <= '9'; ++p, ++count) digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    if (count == 0) return false;
    if (p != end && *p == '.')
        for (++p; p != end && *p >= '0' && *p <= '9'; ++p, ++count, ++scale)
            digits = digits * 10 + static_cast<uint64_t>(*p - '0');
    if ((end ? p != end : *p != 0) || count > 15) return false;
    *out = static_cast<double>(digits) / kExactPowersOfTen[scale];
    return true;
}

// Steps over one leading sign; true when it is a minus.
bool skip_number_sign(const char*& p, const char* end) {
    if (p == end || (*p != '+' && *p != '-')) return false;
    return *p++ == '-';
}

// Reads a floating-point number from the start of [text, end) as far as it
// goes (0 when none). False when the number exceeds the double range.
bool read_double(const char* text, const char* end, double* out) {
    const char* p = text;
    const bool negate = skip_number_sign(p, end);
    double v = 0;
    if (!read_plain_decimal(p, end, &v)) {
        auto r = std::from_chars(p, end, v, std::chars_format::general);
        if (r.ec == std::errc::result_out_of_range) return false;
        if (r.ec != std::errc()) v = 0;
    }
    *out = negate ? -v : v;
    return true;
}

// An integer from the start of text as atoi reads it, saturated.
int64_t read_int(const char* text) {
    const char* p = text;
    bool negate = false;
    if (*p == '+' || *p == '-') negate = *p++ == '-';
    int64_t n = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        n = n * 10 + (*p - '0');
        if (n > INT32_MAX) n = static_cast<int64_t>(INT32_MAX) + 1;
    }
    return negate ? -n : n;
}

// The number written right before position pos: the digit run that ends
// there (0 when none), saturated at one billion.
int64_t number_before(const char* text, size_t pos) {
    size_t start = pos;
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9') --start;
    int64_t n = 0;
    for (size_t i = start; i < pos; ++i) {
        n = n * 10 + (text[i] - '0');
        if (n > 1000000000) n = 1000000000;
    }
    return n;
}

struct TimeParts {
    int64_t d = 0, h = 0, m = 0, s = 0, ms = 0;
};

// The numbers in front of the units of a time text ("1d 2h 3m 4s 5ms").
TimeParts read_time_parts(const char* text) {
    TimeParts t;
    const size_t len = strlen(text);
    if (const char* p = strstr(text, "ms")) t.ms = number_before(text, static_cast<size_t>(p - text));
    bool have_m = false, have_s = false, have_h = false, have_d = false;
    for (size_t i = 0; i < len; ++i) {
        const char c = text[i];
        if (c == 'm' && !have_m && text[i + 1] != 's') have_m = true, t.m = number_before(text, i);
        else if (c == 's' && !have_s) have_s = true, t.s = number_before(text, i);
        else if (c == 'h' && !have_h) have_h = true, t.h = number_before(text, i);
        else if (c == 'd' && !have_d) have_d = true, t.d = number_before(text, i);
    }
    return t;
}

int digits_at(const char* text, size_t pos, size_t max_digits, int64_t* out) {
    size_t n = 0;
    int64_t v = 0;
    while (n < max_digits && text[pos + n] >= '0' && text[pos + n] <= '9') v = v * 10 + (text[pos + n++] - '0');
    *out = v;
    return static_cast<int>(n);
}

// --- value to text per format ----------------------------------------------------------

std::string hex_text(double v, unsigned width, bool display, bool* written) {
    const uint32_t bits = to_bits32(v);
    if (!display) return printf_string("%#x", bits);
    switch (width) {
    case kWidthByte:
        if (v == 0) return "0x00";
        return v < 255 ? printf_string("%#.2x", bits & 0xFFu) : printf_string("%#x", bits);
    case kWidthWord:
        if (v == 0) return "0x0000";
        return v < 65535 ? printf_string("%#.4x", bits & 0xFFFFu) : printf_string("%#x", bits);
    case kWidthDword:
        if (v == 0) return "0x00000000";
        return v < 4294967295.0 ? printf_string("%#.8x", bits) : printf_string("%#x", bits);
    default:
        *written = false;
        return {};
    }
}

std::string decimal_text(double v, const FormatFields& f, bool display) {
    if (display) {
        if ((f.exponent_flag & 1) || needs_exponent_form(v) || !std::isfinite(v)) return exponent_text(v, 3);
        const int decimals = f.decimals > kMaxDecimals ? kMaxDecimals : f.decimals;
        if (decimals == 0) return printf_string("%lld", static_cast<long long>(to_int64(v)));
        return fixed_text(v, decimals);
    }
    if (needs_exponent_form(v) || !std::isfinite(v)) return exponent_text(v, 3);
    const int precision = v > 0 ? 14 - static_cast<int>(std::log10(v)) : 6;
    std::string s = fixed_text(v, precision);
    strip_trailing_zeros(s);
    return s;
}

std::string binary_text(double v, unsigned width, bool display) {
    uint32_t bits = to_bits32(v);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + (bits & 1)));
        bits >>= 1;
    } while (bits);
    if (!display) return digits;

    size_t field = 0;
    if (width == kWidthByte && v < 255) field = 8;
    else if (width == kWidthWord && v < 65535) field = 16;
    else if (width == kWidthDword && v < 4294967295.0) field = 32;
    if (digits.size() < field) digits.insert(0, field - digits.size(), '0');
    if (digits.size() % 8) digits.insert(0, 8 - digits.size() % 8, '0');
    std::string out;
    for (size_t i = 0; i < digits.size(); i += 8) {
        if (i) out += '\n';
        out.append(digits, i, 8);
    }
    return out;
}

std::string char_text(double v) {
    const uint32_t u = to_bits32(v);
    // As many characters as the value has bytes: a word shows both of them.
    int count = 4;
    if (u < 0x100) count = 1;
    else if (u < 0x10000) count = 2;
    else if (u < 0x1000000) count = 3;
    std::string s;
    for (int i = count - 1; i >= 0; --i) append_cp1252(s, static_cast<uint8_t>(u >> (8 * i)));
    return s;
}

std::string s5time_text(double v, bool* written) {
    const int w = static_cast<int>(to_bits32(v) & 0xFFFFu);
    const int base = w / 1000;
    const int64_t count = w % 1000;
    if (base >= 5) {
        *written = false;
        return {};
    }
    int64_t ms = count;
    for (int i = 0; i <= base; ++i) ms *= 10;
    const long long m = ms;
    switch (base) {
    case 0:
        return m < 1000 ? printf_string("%lldms", m) : printf_string("%llds %lldms", m / 1000, m % 1000);
    case 1:
        if (m > 60000) return printf_string("%lldm %llds %lldms", m / 60000, m % 60000 / 1000, m % 1000);
        return printf_string("%llds %lldms", m / 1000, m % 1000);
    case 2:
        return printf_string("%lldm %llds", m / 60000, m % 60000 / 1000);
    case 3:
        if (m > 3600000) return printf_string("%lldh %lldm %llds", m / 3600000, m % 3600000 / 60000, m % 60000 / 1000);
        return printf_string("%lldm %llds", m % 3600000 / 60000, m % 60000 / 1000);
    default:
        return printf_string("%lld", m / 100000);
    }
}

std::string date_text(double v) {
    const int64_t days = to_bits32(v) & 0xFFFFu;
    int64_t y;
    unsigned m, d;
    civil_from_days(kDay0 + days, y, m, d);
    return printf_string("%.4lld-%.2u-%.2u", static_cast<long long>(y), m, d);
}

std::string time_text(double v) {
    int64_t t = to_int32(v);
    if (t == INT32_MIN) return "-24d 20h 31m 23s 648ms";
    std::string s(1, t < 0 ? '-' : ' ');
    if (t < 0) t = -t;
    const long long x = t;
    if (x >= 86400000)
        s += printf_string("%lldd %lldh %lldm %llds %lldms", x / 86400000, x / 3600000 % 24, x / 60000 % 60, x / 1000 % 60, x % 1000);
    else if (x >= 3600000)
        s += printf_string("%lldh %lldm %llds %lldms", x / 3600000 % 24, x / 60000 % 60, x / 1000 % 60, x % 1000);
    else if (x >= 60000)
        s += printf_string("%lldm %llds %lldms", x / 60000 % 60, x / 1000 % 60, x % 1000);
    else if (x >= 1000)
        s += printf_string("%llds %lldms", x / 1000 % 60, x % 1000);
    else
        s += printf_string("%lldms", x);
    return s;
}

std::string time_of_day_text(double v) {
    const uint32_t t = to_bits32(v);
    return printf_string("%.2u:%.2u:%.2u.%.3u", t / 3600000, t / 60000 % 60, t / 1000 % 60, t % 1000);
}

// --- text to value per format -------------------------------------------------------------

int parse_hex(const char* text, double* out) {
    const char* p = text;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    if (!*p) return kInvalidValueText;
    uint64_t v = 0;
    for (; *p; ++p) {
        const char c = *p;
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return kInvalidValueText;
        if (v >> 60) return kInvalidValueText;  // more than 64 bits
        v = v << 4 | static_cast<uint64_t>(d);
    }
    *out = static_cast<double>(v);
    return 0;
}

// At most this many characters of a decimal or REAL text are read.
constexpr size_t kNumberTextRead = 200;

int parse_number(int number, const char* text, double* out) {
    // The usual text, a plain decimal ("12", "-3.25"), holds only allowed
    // characters and needs no copy: it is read in one pass.
    if (number != kFormatCounter) {
        const char* p = text;
        const bool negate = skip_number_sign(p, nullptr);
        double v;
        if (read_plain_decimal(p, nullptr, &v)) {
            *out = negate ? -v : v;
            return 0;
        }
    }
    size_t length = 0;
    bool comma = false;
    for (; text[length]; ++length) {
        const char c = text[length];
        if (!kNumberChars.has[static_cast<unsigned char>(c)]) return kInvalidValueText;
        comma |= c == ',';
    }
    if (number == kFormatCounter) {
        *out = static_cast<double>(static_cast<uint64_t>(read_int(text)) & 0xFFFFu);
        return 0;
    }
    const size_t read = length < kNumberTextRead ? length : kNumberTextRead;
    // A decimal comma reads as a point; only then is the text copied.
    char with_points[kNumberTextRead];
    const char* from = text;
    if (comma) {
        for (size_t i = 0; i < read; ++i) with_points[i] = text[i] == ',' ? '.' : text[i];
        from = with_points;
    }
    double v;
    if (!read_double(from, from + read, &v)) return kInvalidValueText;
    *out = v;
    return 0;
}

int parse_binary(const char* text, double* out) {
    if (!only_chars(text, kBinaryChars)) return kInvalidValueText;
    uint32_t bits = 0;
    int digits = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '\n') continue;
        if (++digits > 32) return kInvalidValueText;
        bits = bits << 1 | static_cast<uint32_t>(*p - '0');
    }
    *out = static_cast<int32_t>(bits);
    return 0;
}

int parse_char(const char* text, double* out) {
    uint64_t v = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const int byte = next_cp1252(p);
        if (byte < 0) return kInvalidValueText;
        v = v * 256 + static_cast<uint64_t>(byte);
    }
    *out = static_cast<double>(static_cast<int64_t>(v));
    return 0;
}

int parse_s5time(const char* text, double* out) {
    const TimeParts t = read_time_parts(text);
    int64_t count, base;
    if (t.h >= 1 || t.m >= 17) {
        count = (((t.h * 60 + t.m) * 60 + t.s) * 1000 + t.ms) / 10000;
        base = 3;
    } else if (t.m >= 2) {
        count = ((t.m * 60 + t.s) * 1000 + t.ms) / 1000;
        base = 2;
    } else if (t.m == 0 && t.s <= 10) {
        count = (t.s * 1000 + t.ms) / 10;
        base = 0;
    } else {
        // One minute and a few seconds as well: 100 ms steps hold them exactly.
        count = ((t.m * 60 + t.s) * 1000 + t.ms) / 100;
        base = 1;
    }
    // A count above 999 would be read as the next base: move up instead.
    while (count > 999 && base < 3) {
        count /= 10;
        ++base;
    }
    if (count > 999) return kInvalidValueText;
    *out = static_cast<double>((base * 1000 + count) & 0xFFFF);
    return 0;
}

int parse_time(const char* text, double* out) {
    const TimeParts t = read_time_parts(text);
    const char* p = text;
    while (*p == ' ') ++p;
    const bool negative = *p == '-';
    int64_t v = (((t.d * 24 + t.h) * 60 + t.m) * 60 + t.s) * 1000 + t.ms;
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return kInvalidValueText;
    *out = static_cast<double>(v);
    return 0;
}

int parse_time_of_day(const char* text, double* out) {
    if (strlen(text) < 10 || text[2] != ':' || text[5] != ':' || text[8] != '.') return kInvalidValueText;
    int64_t hh, mm, ss, mmm;
    if (!digits_at(text, 0, 2, &hh) || !digits_at(text, 3, 2, &mm) || !digits_at(text, 6, 2, &ss) ||
        !digits_at(text, 9, 3, &mmm))
        return kInvalidValueText;
    *out = static_cast<double>(((hh * 60 + mm) * 60 + ss) * 1000 + mmm);
    return 0;
}

FormatFields fields_of(const AddressRecord& r) {
    FormatFields f;
    f.type_word = r.type;
    f.format = r.value_format;
    f.decimals = r.display_digits;
    f.exponent_flag = r.digits_switch;
    return f;
}

}  // namespace

int available_formats(const uint16_t* type_word, int language, AdrFormatEntry* out) {
    if (!out) return 0;
    if (!type_word) return write_list(kFullList, language, out);
    switch (width_of(*type_word)) {
    case kWidthBit: return write_list(kBitList, language, out);
    case kWidthByte: return write_list(kByteList, language, out);
    case kWidthWord:
        if (area_of(*type_word) == kAreaTimerClass) return write_list(kTimerList, language, out);
        if (area_of(*type_word) == kAreaCounterClass) return write_list(kCounterList, language, out);
        return write_list(kWordList, language, out);
    case kWidthDword:
    case kWidthReal: return write_list(kDwordList, language, out);
    default: return 0;
    }
}

int default_format(uint16_t type_word) {
    switch (width_of(type_word)) {
    case kWidthBit: return kFormatBool;
    case kWidthByte:
    case kWidthWord:
    case kWidthDword:
        if (area_of(type_word) == kAreaTimerClass) return kFormatS5Time;
        if (area_of(type_word) == kAreaCounterClass) return kFormatCounter;
        return kFormatUnsigned;
    case kWidthReal: return kFormatReal;
    default: return 0;
    }
}

bool needs_exponent_form(double v) { return v > 1e8 || v < -1e8 || (v != 0 && v > -1e-8 && v < 1e-8); }

int date_text_to_days(const char* text) {
    if (!text || strlen(text) != 10 || text[4] != '-' || text[7] != '-') return -1;
    int64_t y, m, d;
    if (digits_at(text, 0, 4, &y) != 4 || digits_at(text, 5, 2, &m) != 2 || digits_at(text, 8, 2, &d) != 2) return -1;
    if (m < 1 || m > 12 || d < 1 || d > days_in_month(y, static_cast<unsigned>(m))) return -1;
    return static_cast<int>(days_from_civil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) - kDay0);
}

bool format_value(const FormatFields& f, bool display, double v, char* out_buf, size_t out_size) {
    if (!out_buf || out_size == 0) return false;
    Out out{out_buf, out_size};
    const unsigned width = width_of(f.type_word);
    bool written = true;
    std::string s;
    switch (f.format & 0xFF) {
    case kFormatBool: s.assign(1, v != 0 ? '1' : '0'); break;
    case kFormatHex: s = hex_text(v, width, display, &written); break;
    case kFormatUnsigned:
    case kFormatSigned: s = decimal_text(v, f, display); break;
    case kFormatBinary: s = binary_text(v, width, display); break;
    case kFormatChar: s = char_text(v); break;
    case kFormatReal:
        if (display) {
            if ((f.exponent_flag & 1) || needs_exponent_form(v) || !std::isfinite(v)) s = exponent_text(v, 4);
            else s = fixed_text(v, f.decimals > kMaxDecimals ? kMaxDecimals : f.decimals);
        } else if (needs_exponent_form(v) || !std::isfinite(v)) {
            s = exponent_text(v, 3);
        } else {
            s = fixed_text(v, 5);
            strip_trailing_zeros(s);
        }
        break;
    case kFormatCounter: s = printf_string("%u", to_bits32(v) & 0xFFFFu); break;
    case kFormatS5Time: s = s5time_text(v, &written); break;
    case kFormatDate: s = date_text(v); break;
    case kFormatTime: s = time_text(v); break;
    case kFormatTimeOfDay: s = time_of_day_text(v); break;
    default: written = false; break;
    }
    if (written) out.set(s);
    return written;
}

int parse_value(const FormatFields& f, const char* text, double* out) {
    if (!text || !out) return kInvalidValueText;
    const int number = f.format & 0xFF;
    switch (number) {
    case kFormatBool: *out = text[0] != '0' ? 1.0 : 0.0; return 0;
    case kFormatHex: return parse_hex(text, out);
    case kFormatUnsigned:
    case kFormatSigned:
    case kFormatReal:
    case kFormatCounter: return parse_number(number, text, out);
    case kFormatBinary: return parse_binary(text, out);
    case kFormatChar: return parse_char(text, out);
    case kFormatS5Time: return parse_s5time(text, out);
    case kFormatDate: *out = date_text_to_days(text); return 0;
    case kFormatTime: return parse_time(text, out);
    case kFormatTimeOfDay: return parse_time_of_day(text, out);
    default: return 0;
    }
}

// --- AddressRecord services ------------------------------------------------------

int adr_get_available_formats(const AddressRecord* record, AdrFormatEntry* out, int language) {
    return available_formats(record ? &record->type : nullptr, language, out);
}

int adr_get_available_formats_size(const AddressRecord* record, int language) {
    AdrFormatEntry scratch[kAdrFormatListMax];
    return adr_get_available_formats(record, scratch, language);
}

int adr_get_default_format(const uint16_t* type_word) { return type_word ? default_format(*type_word) : 0; }

int adr_get_format_str(const AddressRecord* record, int display, char* out, const double* value) {
    if (record && out && value) format_value(fields_of(*record), display != 0, *value, out, kFormatTextSize);
    return 0;
}

int adr_get_value_from_format_str(const AddressRecord* record, const char* text, double* out) {
    if (!record) return kInvalidValueText;
    return parse_value(fields_of(*record), text, out);
}

}  // namespace drv
