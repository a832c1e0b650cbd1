#pragma once
// The text layer of the import: how a text table is cut into lines and
// fields, what a field's content hints at, and how time, date and
// time-of-day fields read. Plain functions and a line reader without any
// dependency on the recording core, shared by the column dialog, the import
// engine and the fuzz target.
//
// Text is UTF-8 inside: a UTF-8 byte-order mark at the start of the file is
// skipped, and a line that is not valid UTF-8 is read as Windows-1252.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace korvex::analysis {

// Kind of a column of the table.
enum ImportColumnKind : uint8_t {
    kColumnRelativeTime = 0,  // milliseconds since the start
    kColumnAbsoluteTime = 1,  // time of day h:m:s.ms
    kColumnDate = 2,          // d.m.y, taken from the first data line
    kColumnSignal = 3,
    kColumnIgnored = 4,
};

// A physical line longer than this arrives in pieces of this many
// characters (a CR LF pair counting as one).
inline constexpr size_t kImportLinePiece = 999;

// Reads the lines of a text table from an open stdio stream or from memory.
// The source is not owned.
class ImportLineReader {
public:
    void attach(std::FILE* file);
    void attach_memory(const char* data, size_t size);
    void detach();
    bool attached() const { return file_ || memory_; }

    // 0 when nothing is attached or nothing more can be read (`line` is then
    // left as it was); otherwise 1 and the next line without its end. With
    // rewind the source is first set back to its start. The line ends at its
    // first CR or LF; the rest of that piece is not used.
    int read_line(std::string& line, bool rewind);

    // Facts about the line read last.
    // It is a 999-character piece of a longer line.
    bool last_cut() const { return last_cut_; }
    // It held a NUL byte (a UTF-16 file, or binary data).
    bool last_had_nul() const { return last_had_nul_; }
    // Bytes of the source it took, its line end included.
    size_t last_raw_length() const { return last_raw_length_; }

private:
    // A whole line that lies in the buffer, read at once; false leaves
    // everything as it was for the byte-wise reading.
    bool read_whole_line(std::string& line);
    int next_byte();
    int peek_byte();
    bool fill();
    void restart();

    std::FILE* file_ = nullptr;
    const char* memory_ = nullptr;
    size_t memory_size_ = 0;
    std::vector<char> buffer_;
    size_t buffer_pos_ = 0;
    size_t buffer_end_ = 0;
    std::string pushed_back_;  // bytes given back, read before the buffer
    bool at_start_ = true;
    bool last_cut_ = false;
    bool last_had_nul_ = false;
    size_t last_raw_length_ = 0;
};

// ---- Fields -----------------------------------------------------------------

// The number of separators in the line plus 1.
int count_fields(std::string_view line, char separator);
// Field `index` (from 0); past the last field the count starts again at the
// first (field i is field i modulo the field count), so an empty line gives
// empty fields. A negative index gives field 0.
std::string_view get_field(std::string_view line, char separator, int index);
// Every field of the line in order (at least one).
void split_fields(std::string_view line, char separator, std::vector<std::string_view>& out);

// The kind a field's content hints at: a date with a time of day an
// absolute time, exactly two dots a date, else exactly two colons a time of
// day, else a signal. A "." or ":" at
// position 0 ends its count.
uint8_t classify_field(std::string_view field);

// The kind a heading name fixes ("Relativzeit", "Zyklus", "Absolutzeit",
// "Datum", case-sensitive), or -1 for any other heading.
int heading_kind(std::string_view heading);

// The separator whose field count in the first line is largest among ";",
// "," and tab, the earlier one on equal counts; never a blank.
char guess_separator(std::string_view first_line);

// ---- Numbers, times and dates -----------------------------------------------

// Leading white space, an optional sign, then digits up to the first other
// character; no digits give 0. Values beyond the type's range saturate.
int64_t read_decimal64(std::string_view text);
int32_t read_decimal32(std::string_view text);

// A relative-time field (milliseconds) as 0.1 ms ticks: 12.7 gives 120.
int64_t relative_time_ticks(std::string_view field);

// Hours, minutes, seconds and milliseconds of "h:m:s.ms" into parts[0..3].
// Each part needs its separator; from a missing one on, the parts keep what
// they held. With `leading_separator_missing` a first ":" at position 0
// counts as missing. Returns the number of parts read (1 to 4).
int read_time_of_day(std::string_view field, int32_t parts[4], bool leading_separator_missing);
// Day, month and year of "d.m.y" into parts[0..2], in the same way.
int read_date(std::string_view field, int32_t parts[3], bool leading_separator_missing);

// A date and a time of day in one field, as spreadsheets and loggers write
// them: "2026-12-13 08:00:00.000" (also with "T") or "13.12.2026
// 08:00:00,250". The fraction of a second is a fraction ("0,25" is 250 ms).
// An ISO time's zone ("Z", "+01:00", "-0500") is applied: the result is
// this machine's local date and time.
// True with day, month, year in date[0..2] and hour, minute, second,
// milliseconds in time[0..3]; false leaves both as they were.
bool read_date_time(std::string_view field, int32_t date[3], int32_t time[4]);

// A number as the drivers read it, with a decimal point: a decimal comma
// ("20,25", "1.234,5") becomes a point, a grouping comma ("1,234.5") goes.
std::string with_decimal_point(std::string_view field);
// The same into out, which holds field.size() characters (the text never
// grows); returns its length. No terminating zero is written.
size_t write_with_decimal_point(std::string_view field, char* out);
// The digits after a number's decimal mark, as with_decimal_point reads
// the mark: 2 for "20,25" and "1.234,50", 0 for "7".
int fraction_digits(std::string_view field);
// Whether a field is a number with a fraction ("1.5", "20,25").
bool has_fraction(std::string_view field);

// ---- Text encoding ------------------------------------------------------------

bool is_valid_utf8(std::string_view text);
// Each byte as its Windows-1252 character in UTF-8.
std::string windows1252_to_utf8(std::string_view text);
// The text as UTF-8: unchanged when it is valid UTF-8, else from Windows-1252.
std::string import_text_as_utf8(std::string_view text);

}  // namespace korvex::analysis
