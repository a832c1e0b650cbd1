#include "analysis/import/import_text.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace korvex::analysis {

namespace {

constexpr size_t kReadChunk = 64 * 1024;

bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that
// cannot start one.
size_t utf8_sequence_length(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// How many bytes at the end of a piece begin a UTF-8 character that the cut
// left unfinished; 0 when the piece ends on a character boundary.
size_t unfinished_utf8_tail(const std::string& piece) {
    const size_t n = piece.size();
    for (size_t back = 1; back <= 3 && back <= n; ++back) {
        const auto c = static_cast<unsigned char>(piece[n - back]);
        if ((c & 0xC0) == 0x80) continue;
        const size_t need = utf8_sequence_length(c);
        return need > back ? back : 0;
    }
    return 0;
}

void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | (cp >> 6));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xE0 | (cp >> 12));
        out += char(0x80 | ((cp >> 6) & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

// Whether a text holds only ASCII characters other than CR and NUL: such a
// line is valid UTF-8, has no NUL and ends at its line feed. Eight bytes at
// a time, as is_valid_utf8 reads them.
bool is_plain_import_text(std::string_view text) {
    constexpr uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    const auto has_zero_byte = [](uint64_t w) { return (w - kOnes) & ~w & kHigh; };
    const char* p = text.data();
    const char* const end = p + text.size();
    for (; end - p >= 8; p += 8) {
        uint64_t w;
        std::memcpy(&w, p, 8);
        if ((w & kHigh) | has_zero_byte(w) | has_zero_byte(w ^ (kOnes * '\r'))) return false;
    }
    for (; p != end; ++p)
        if (*p == '\r' || *p == 0 || static_cast<unsigned char>(*p) >= 0x80) return false;
    return true;
}

// Windows-1252 0x80..0x9F; the five unassigned bytes keep their own value,
// as Windows converts them.
constexpr uint16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Number of occurrences of `mark`, searched from the start; one at position
// 0 ends the count.
int count_marks(std::string_view field, char mark) {
    int n = 0;
    for (size_t p = field.find(mark); p != std::string_view::npos; p = field.find(mark, p + 1)) {
        if (p == 0) break;
        ++n;
    }
    return n;
}

// Reads parts[0] from the field and each further part from the text after
// the next of `marks`, until a mark is missing. The number of parts read.
int read_parts(std::string_view field, const char* marks, int count, int32_t* parts, bool leading_missing) {
    parts[0] = read_decimal32(field);
    size_t at = 0;
    for (int k = 1; k < count; ++k) {
        const size_t p = field.find(marks[k - 1], k == 1 ? 0 : at + 1);
        if (p == std::string_view::npos || (k == 1 && p == 0 && leading_missing)) return k;
        parts[k] = read_decimal32(field.substr(p + 1));
        at = p;
    }
    return count;
}

}  // namespace

// ---- ImportLineReader -------------------------------------------------------------

void ImportLineReader::attach(std::FILE* file) {
    detach();
    file_ = file;
    restart();
}

void ImportLineReader::attach_memory(const char* data, size_t size) {
    detach();
    memory_ = data ? data : "";
    memory_size_ = data ? size : 0;
    restart();
}

void ImportLineReader::detach() {
    file_ = nullptr;
    memory_ = nullptr;
    memory_size_ = 0;
    buffer_.clear();
    buffer_.shrink_to_fit();
    buffer_pos_ = buffer_end_ = 0;
    pushed_back_.clear();
}

void ImportLineReader::restart() {
    pushed_back_.clear();
    at_start_ = true;
    buffer_pos_ = buffer_end_ = 0;
    if (file_) {
        std::clearerr(file_);
        std::fseek(file_, 0, SEEK_SET);
    }
    if (memory_) buffer_pos_ = 0, buffer_end_ = memory_size_;
}

bool ImportLineReader::fill() {
    if (!file_) return false;  // memory is one block, read once
    if (buffer_.size() < kReadChunk) buffer_.resize(kReadChunk);
    buffer_pos_ = 0;
    buffer_end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    return buffer_end_ > 0;
}

int ImportLineReader::peek_byte() {
    if (!pushed_back_.empty()) return static_cast<unsigned char>(pushed_back_.front());
    if (buffer_pos_ == buffer_end_ && !fill()) return -1;
    const char* data = memory_ ? memory_ : buffer_.data();
    return static_cast<unsigned char>(data[buffer_pos_]);
}

int ImportLineReader::next_byte() {
    const int c = peek_byte();
    if (c < 0) return c;
    if (!pushed_back_.empty())
        pushed_back_.erase(0, 1);
    else
        ++buffer_pos_;
    return c;
}

bool ImportLineReader::read_whole_line(std::string& line) {
    if (at_start_ || !pushed_back_.empty()) return false;
    if (buffer_pos_ == buffer_end_ && !fill()) return false;
    const char* data = (memory_ ? memory_ : buffer_.data()) + buffer_pos_;
    // A line feed within the first piece, before it only the line's text
    // or a CR of a CR LF pair; anything else takes the byte-wise road.
    const size_t window = std::min(buffer_end_ - buffer_pos_, kImportLinePiece + 1);
    const auto* feed = static_cast<const char*>(std::memchr(data, '\n', window));
    if (!feed) return false;
    size_t length = size_t(feed - data);
    const size_t raw = length + 1;
    if (length > 0 && data[length - 1] == '\r') --length;  // the pair counts as one character of the piece
    const std::string_view text(data, length);
    // The usual line, plain ASCII, is looked at once; any other is searched
    // for a CR of its own and a NUL.
    const bool plain = is_plain_import_text(text);
    if (!plain && std::memchr(data, '\r', length)) return false;
    if (length + 1 > kImportLinePiece) return false;
    last_cut_ = false;
    last_raw_length_ = raw;
    buffer_pos_ += raw;
    if (plain) {
        last_had_nul_ = false;
        line.assign(text);
        return true;
    }
    last_had_nul_ = std::memchr(data, '\0', length) != nullptr;
    if (is_valid_utf8(text))
        line.assign(text);
    else
        line = windows1252_to_utf8(text);
    return true;
}

int ImportLineReader::read_line(std::string& line, bool rewind) {
    if (!attached()) return 0;
    if (rewind) restart();
    if (read_whole_line(line)) return 1;
    if (at_start_) {
        at_start_ = false;
        std::string head;
        for (int i = 0; i < 3 && peek_byte() >= 0; ++i) head += char(next_byte());
        if (head != "\xEF\xBB\xBF") pushed_back_ = head;
    }

    // A piece of at most 999 characters, a CR LF pair read as one line feed.
    std::string piece;
    size_t raw = 0;
    bool ended = false;
    while (piece.size() < kImportLinePiece) {
        int c = next_byte();
        if (c < 0) break;
        ++raw;
        if (c == '\r' && peek_byte() == '\n') next_byte(), ++raw, c = '\n';
        piece += char(c);
        if (c == '\n') {
            ended = true;
            break;
        }
    }
    if (piece.empty()) return 0;

    bool cut = false;
    if (!ended && piece.size() == kImportLinePiece) {
        // A line of exactly 999 characters is whole: its end belongs to it.
        const int c = peek_byte();
        if (c == '\n') {
            next_byte(), ++raw;
        } else if (c == '\r') {
            next_byte();
            if (peek_byte() == '\n')
                next_byte(), raw += 2;
            else
                pushed_back_.insert(0, 1, '\r'), cut = true;
        } else {
            cut = c >= 0;
        }
    }
    if (cut) {
        // A UTF-8 character is never split between two pieces.
        const size_t tail = unfinished_utf8_tail(piece);
        if (tail && is_valid_utf8(std::string_view(piece).substr(0, piece.size() - tail))) {
            pushed_back_.insert(0, piece.substr(piece.size() - tail));
            piece.resize(piece.size() - tail);
            raw -= tail;
        }
    }

    const size_t end = piece.find_first_of("\r\n");
    if (end != std::string::npos) piece.resize(end);
    last_cut_ = cut;
    last_had_nul_ = piece.find('\0') != std::string::npos;
    last_raw_length_ = raw;
    line = import_text_as_utf8(piece);
    return 1;
}

// ---- Fields -------------------------------------------------------------------------

int count_fields(std::string_view line, char separator) {
    return int(std::count(line.begin(), line.end(), separator)) + 1;
}

std::string_view get_field(std::string_view line, char separator, int index) {
    const int k = count_fields(line, separator);
    int skip = index < 0 ? 0 : index % k;
    size_t start = 0;
    while (skip-- > 0) start = line.find(separator, start) + 1;
    const size_t end = line.find(separator, start);
    return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

void split_fields(std::string_view line, char separator, std::vector<std::string_view>& out) {
    out.clear();
    const char* const text = line.data();
    const size_t size = line.size();
    size_t start = 0, i = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight characters at a time: a field is a few characters, so most
        // words hold a separator or two, found together and taken in order.
        constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Fu;
        const uint64_t spread = 0x0101010101010101u * static_cast<unsigned char>(separator);
        for (; i + 8 <= size; i += 8) {
            uint64_t word;
            std::memcpy(&word, text + i, 8);
            word ^= spread;  // a separator is now a zero byte
            // The high bit of exactly the zero bytes, without a carry from
            // one byte into the next.
            uint64_t zeros = ~(((word & kLow7) + kLow7) | word | kLow7);
            for (; zeros; zeros &= zeros - 1) {
                const size_t at = i + size_t(std::countr_zero(zeros)) / 8;
                out.emplace_back(text + start, at - start);
                start = at + 1;
            }
        }
    }
    for (; i < size; ++i) {
        if (text[i] != separator) continue;
        out.emplace_back(text + start, i - start);
        start = i + 1;
    }
    out.emplace_back(text + start, size - start);
}

uint8_t classify_field(std::string_view field) {
    int32_t date[3], time[4];
    if (read_date_time(field, date, time)) return kColumnAbsoluteTime;
    if (count_marks(field, '.') == 2) return kColumnDate;
    if (count_marks(field, ':') == 2) return kColumnAbsoluteTime;
    return kColumnSignal;
}

int heading_kind(std::string_view heading) {
    if (heading == "Relativzeit" || heading == "Zyklus") return kColumnRelativeTime;
    if (heading == "Absolutzeit") return kColumnAbsoluteTime;
    if (heading == "Datum") return kColumnDate;
    return -1;
}

char guess_separator(std::string_view first_line) {
    char chosen = ';';
    for (const char candidate : {',', '\t'})
        if (count_fields(first_line, candidate) > count_fields(first_line, chosen)) chosen = candidate;
    return chosen;
}

// ---- Numbers, times and dates -------------------------------------------------------------

int64_t read_decimal64(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && is_space(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulated negative, so INT64_MIN itself fits. Eighteen digits never
    // reach the limit: only the digits after them are checked.
    int64_t v = 0;
    for (const size_t unchecked = std::min(text.size(), i + 18);
         i < unchecked && text[i] >= '0' && text[i] <= '9'; ++i)
        v = v * 10 - (text[i] - '0');
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const int d = text[i] - '0';
        if (v < (INT64_MIN + d) / 10) {
            v = INT64_MIN;
            break;
        }
        v = v * 10 - d;
    }
    if (!negative) return v == INT64_MIN ? INT64_MAX : -v;
    return v;
}

int32_t read_decimal32(std::string_view text) {
    return int32_t(std::clamp<int64_t>(read_decimal64(text), INT32_MIN, INT32_MAX));
}

namespace {

// The number at the field's start when it has an exponent ("1e3",
// "-9.9E+300"): its digits before the point alone would be another number.
bool read_with_exponent(std::string_view text, double* value) {
    size_t i = 0;
    const auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > from;
    };
    while (i < text.size() && is_space(text[i])) ++i;
    const size_t start = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    bool mantissa = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        mantissa = digits() || mantissa;
    }
    if (!mantissa || i >= text.size() || (text[i] != 'e' && text[i] != 'E')) return false;
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (!digits()) return false;
    *value = std::strtod(std::string(text.substr(start, i - start)).c_str(), nullptr);
    return true;
}

}  // namespace

int64_t relative_time_ticks(std::string_view field) {
    int64_t ms = read_decimal64(field);
    if (double whole; read_with_exponent(field, &whole)) {
        // Whole milliseconds, as without an exponent; beyond the range the
        // time saturates like an endless number.
        whole = std::trunc(whole);
        ms = whole >= 9.2e18 ? INT64_MAX : whole <= -9.2e18 ? INT64_MIN : int64_t(whole);
    }
    if (ms > INT64_MAX / 10) return INT64_MAX;
    if (ms < INT64_MIN / 10) return INT64_MIN;
    return ms * 10;
}

int read_time_of_day(std::string_view field, int32_t parts[4], bool leading_separator_missing) {
    return read_parts(field, "::.", 4, parts, leading_separator_missing);
}

int read_date(std::string_view field, int32_t parts[3], bool leading_separator_missing) {
    return read_parts(field, "..", 3, parts, leading_separator_missing);
}

namespace {

bool is_digit_text(std::string_view t) {
    return !t.empty() && std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "a<mark>b<mark>c" of digits only, into three numbers.
bool read_three(std::string_view text, char mark, int32_t out[3], size_t first_digits) {
    const size_t p1 = text.find(mark);
    if (p1 == std::string_view::npos) return false;
    const size_t p2 = text.find(mark, p1 + 1);
    if (p2 == std::string_view::npos) return false;
    const std::string_view a = text.substr(0, p1), b = text.substr(p1 + 1, p2 - p1 - 1), c = text.substr(p2 + 1);
    if (!is_digit_text(a) || !is_digit_text(b) || !is_digit_text(c)) return false;
    if (first_digits && a.size() != first_digits) return false;
    out[0] = read_decimal32(a);
    out[1] = read_decimal32(b);
    out[2] = read_decimal32(c);
    return true;
}

// A zone after an ISO time: "Z", or "+hh", "+hhmm", "+hh:mm" (or "-"), as
// minutes east of UTC. False for any other text.
bool read_zone(std::string_view zone, int* minutes) {
    if (zone == "Z") {
        *minutes = 0;
        return true;
    }
    if (zone.size() < 3 || (zone[0] != '+' && zone[0] != '-')) return false;
    const std::string_view hh = zone.substr(1, 2);
    std::string_view mm = zone.substr(3);
    if (!mm.empty() && mm.front() == ':') mm.remove_prefix(1);
    if (!is_digit_text(hh) || (!mm.empty() && (mm.size() != 2 || !is_digit_text(mm)))) return false;
    const int h = read_decimal32(hh), m = mm.empty() ? 0 : read_decimal32(mm);
    if (h > 23 || m > 59) return false;
    *minutes = (zone[0] == '-' ? -1 : 1) * (h * 60 + m);
    return true;
}

// A date and time in a zone as this machine's local date and time.
bool zone_to_local(int32_t date[3], int32_t time[4], int zone_minutes) {
    if (date[1] < 1 || date[1] > 12 || date[0] < 1 || date[0] > 31 || time[0] > 23 || time[1] > 59 || time[2] > 59)
        return false;
    std::tm utc{};
    utc.tm_year = date[2] - 1900;
    utc.tm_mon = date[1] - 1;
    utc.tm_mday = date[0];
    utc.tm_hour = time[0];
    utc.tm_min = time[1];
    utc.tm_sec = time[2];
    const std::time_t at = ::timegm(&utc) - std::time_t(zone_minutes) * 60;
    std::tm local{};
    if (!::localtime_r(&at, &local)) return false;
    date[0] = local.tm_mday;
    date[1] = local.tm_mon + 1;
    date[2] = local.tm_year + 1900;
    time[0] = local.tm_hour;
    time[1] = local.tm_min;
    time[2] = local.tm_sec;
    return true;
}

}  // namespace

bool read_date_time(std::string_view field, int32_t date[3], int32_t time[4]) {
    while (!field.empty() && is_space(field.front())) field.remove_prefix(1);
    while (!field.empty() && is_space(field.back())) field.remove_suffix(1);
    const size_t gap = field.find_first_of(" T");
    if (gap == std::string_view::npos) return false;
    const std::string_view day_part = field.substr(0, gap);
    std::string_view clock = field.substr(gap + 1);
    while (!clock.empty() && clock.front() == ' ') clock.remove_prefix(1);
    // An ISO time may end in its zone; the rows are local times.
    int zone_minutes = 0;
    bool zoned = false;
    if (const size_t z = clock.find_first_of("Z+-"); z != std::string_view::npos) {
        if (!read_zone(clock.substr(z), &zone_minutes)) return false;
        zoned = true;
        clock = clock.substr(0, z);
    }
    int32_t d[3];
    if (read_three(day_part, '-', d, 4)) {
        std::swap(d[0], d[2]);  // year-month-day
    } else if (!read_three(day_part, '.', d, 0)) {
        return false;
    }
    // h:m or h:m:s, with an optional fraction of a second.
    int32_t t[4] = {0, 0, 0, 0};
    const size_t frac = clock.find_first_of(".,");
    const std::string_view hms = clock.substr(0, frac);
    const size_t c1 = hms.find(':');
    if (c1 == std::string_view::npos || !is_digit_text(hms.substr(0, c1))) return false;
    const size_t c2 = hms.find(':', c1 + 1);
    const std::string_view minutes = hms.substr(c1 + 1, c2 == std::string_view::npos ? hms.npos : c2 - c1 - 1);
    if (!is_digit_text(minutes)) return false;
    t[0] = read_decimal32(hms.substr(0, c1));
    t[1] = read_decimal32(minutes);
    if (c2 != std::string_view::npos) {
        if (!is_digit_text(hms.substr(c2 + 1))) return false;
        t[2] = read_decimal32(hms.substr(c2 + 1));
    }
    if (frac != std::string_view::npos) {
        const std::string_view digits = clock.substr(frac + 1);
        if (!is_digit_text(digits)) return false;
        int32_t ms = 0;
        for (size_t k = 0; k < 3; ++k) ms = ms * 10 + (k < digits.size() ? digits[k] - '0' : 0);
        t[3] = ms;
    }
    if (zoned && !zone_to_local(d, t, zone_minutes)) return false;
    std::copy(d, d + 3, date);
    std::copy(t, t + 4, time);
    return true;
}

size_t write_with_decimal_point(std::string_view field, char* out) {
    const size_t comma = field.rfind(',');
    if (comma == std::string_view::npos) {
        std::copy(field.begin(), field.end(), out);
        return field.size();
    }
    const size_t point = field.rfind('.');
    const bool comma_is_decimal = point == std::string_view::npos || point < comma;
    size_t n = 0;
    for (size_t i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (comma_is_decimal) {
            if (c == '.') continue;  // grouping points of "1.234,5"
            out[n++] = i == comma ? '.' : c;
        } else if (c != ',') {
            out[n++] = c;
        }
    }
    return n;
}

std::string with_decimal_point(std::string_view field) {
    std::string out(field.size(), '\0');
    out.resize(write_with_decimal_point(field, out.data()));
    return out;
}

bool has_fraction(std::string_view field) {
    const size_t mark = field.find_first_of(".,");
    if (mark == std::string_view::npos || mark == 0 || mark + 1 >= field.size()) return false;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!digit(field[mark - 1]) || !digit(field[mark + 1])) return false;
    // One mark only: "1.2.3" is no number; a date is classified before.
    return field.find_first_of(".,", mark + 1) == std::string_view::npos;
}

int fraction_digits(std::string_view field) {
    const size_t comma = field.rfind(',');
    const size_t point = field.rfind('.');
    size_t mark = point;
    // The decimal mark as write_with_decimal_point takes it.
    if (comma != std::string_view::npos && (point == std::string_view::npos || point < comma)) mark = comma;
    if (mark == std::string_view::npos) return 0;
    size_t n = 0;
    while (mark + 1 + n < field.size() && field[mark + 1 + n] >= '0' && field[mark + 1 + n] <= '9') ++n;
    return int(n);
}

// ---- Text encoding ------------------------------------------------------------------------

bool is_valid_utf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // Tables are mostly plain ASCII: eight bytes at a time while no byte
        // has its high bit set.
        uint64_t eight;
        while (end - p >= 8 && (std::memcpy(&eight, p, 8), (eight & 0x8080808080808080u) == 0)) p += 8;
        if (p == end) break;
        const size_t n = utf8_sequence_length(*p);
        if (n == 0 || size_t(end - p) < n) return false;
        for (size_t k = 1; k < n; ++k)
            if ((p[k] & 0xC0) != 0x80) return false;
        // Overlong forms, surrogates and code points past U+10FFFF.
        if (n == 3 && ((p[0] == 0xE0 && p[1] < 0xA0) || (p[0] == 0xED && p[1] >= 0xA0))) return false;
        if (n == 4 && ((p[0] == 0xF0 && p[1] < 0x90) || (p[0] == 0xF4 && p[1] >= 0x90))) return false;
        p += n;
    }
    return true;
}

std::string windows1252_to_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        append_utf8(out, c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : c);
    }
    return out;
}

std::string import_text_as_utf8(std::string_view text) {
    return is_valid_utf8(text) ? std::string(text) : windows1252_to_utf8(text);
}

}  // namespace korvex::analysis
