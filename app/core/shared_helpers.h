#pragma once
// Small stateless helpers used across the main program.
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace korvex::core {

// Default colour (0x00BBGGRR) of a type family (type word & 0xF00).
uint32_t colour_code_to_rgb(int family);

// Reads one line of at most 199 characters into buffer (200 bytes) and cuts
// it at the first CR or LF. 1, or -201 at the end of the file. A longer line
// continues in the next call.
inline constexpr int kReadTextLineEnd = -201;
int read_text_line(std::FILE* file, char* buffer);

// The value column's text: at most 7 characters, right-aligned so that it
// ends at out[7]; out[8] = 0, the rest of out[0..9] blanks. `out` must hold
// at least 10 bytes.
void format_value_8(double value, char* out);
std::string format_value_8(double value);  // out[0..7], leading blanks included

template <class T>
int sign_of(T n) {
    return (n > T(0)) - (n < T(0));
}

// 1 when left <= x <= right and top <= y <= bottom, else 0.
int point_in_rect(int x, int y, int left, int top, int right, int bottom);

// Each '1' sets the bit at its distance from the last character; any other
// character counts as 0; characters 64 and more places from the end are
// beyond the value and ignored.
uint64_t parse_binary64(const char* text);

// Optional "0x"/"0X", then at most 16 hex digits; stops at the first other
// character.
uint64_t parse_hex64(const char* text);

// Characters, not bytes, of UTF-8 text: the bytes that do not continue a
// character.
size_t utf8_length(std::string_view text);
// The first `count` characters of UTF-8 text; all of it when it has fewer.
std::string utf8_prefix(const std::string& text, size_t count);

// Directory and file-name parts. '\' (paths stored on Windows) and '/' are
// both separators; the result is always a part of the given text.
std::string path_directory_part(const std::string& path);
std::string path_file_name_part(const std::string& path);

// Removes the zeros after a decimal point at the end of the text, and the
// point when no digit follows it; a text without '.' is left alone. Returns
// the new length.
size_t strip_trailing_zeros(char* text);
size_t strip_trailing_zeros(std::string& text);

struct LocalTime {
    int year, month, day, hour, minute, second;
};
LocalTime local_time_now();

// Replaces the file name of `name` by "YYYY-MM-DD HH.MM.SS.sps" of `now`,
// counting the seconds up (past 59: 0, minutes + 1, no carry into the hour)
// while a file of that name exists; at most 20 names are tried. 1 when a
// free name was found, 0 otherwise; `name` holds the last name tried.
using FileExistsFn = std::function<bool(const std::string&)>;
int make_unique_signal_file_name(std::string& name, const LocalTime& now, const FileExistsFn& exists);
int make_unique_signal_file_name(std::string& name);  // local clock, real files

// Size of a regular file, -1 when there is none.
int64_t get_file_size64(const std::string& name);

// The program's folder with its trailing separator.
std::string program_directory();

// The recording index of a project: the project path as stored with its
// last character replaced by "I" (ANLAGE.PRJ -> ANLAGE.PRI, anlage.prj ->
// anlage.prI); empty for an empty path.
std::string recording_index_name(const std::string& project_path);
// The recording index a project uses: the existing file whatever the case
// of its name (one index per project), else the name to create.
std::string recording_index_path(const std::string& project_path);

}  // namespace korvex::core
