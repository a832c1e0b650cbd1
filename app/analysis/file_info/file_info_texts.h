#pragma once
// The facts the signal file information dialog shows about a file in a
// signal-file slot, and the file comment as the dialogs read and write it.
#include <cstdint>
#include <optional>
#include <string>

#include "analysis/calendar/calendar.h"  // SystemTime

namespace korvex::analysis {

// At most this many characters of a comment are written into a file.
inline constexpr size_t kMaxFileCommentChars = 499;

struct SignalFileInfoTexts {
    std::string name;           // 1086
    std::string size;           // 1212
    std::string start;          // 1210
    std::string duration;       // 1211
    std::string event_count;    // 1171
    std::string signal_count;   // 1233
};

// The name whole up to 60 characters; a longer one as its first 3
// characters, "...", and its tail from the first separator within its last
// 55 characters (the last 55 when none lies there).
std::string shortened_file_name(const std::string& name);
// "%d Bytes", "%d KB" or "%d MB"; empty for a missing file (size < 0).
std::string file_size_text(int64_t size);
// "hh:mm:ss,mmm" of a span in 0.1 ms; the hours are not limited to 24.
std::string duration_text(int64_t ticks);
// "dd.mm.yyyy  hh:mm:ss".
std::string date_text(const SystemTime& t);

// The calendar date and clock time `ms` milliseconds after `start`, with
// the millisecond part 0; none when `start` is no date and time.
std::optional<SystemTime> add_duration_to_date(const SystemTime& start, int64_t ms);

// Trigger events stored in the slot's file, stepped through from time 0.
int count_slot_events(int slot);

// Every text of the dialog for the file in `slot`.
SignalFileInfoTexts compute_signal_file_info(int slot);

// The file's comment as UTF-8 (stored text that is not UTF-8 is read as
// Windows-1252); empty when the file holds none or cannot be read.
std::string read_file_comment(const std::string& file);
// Writes the comment, cut to its first 499 characters: 1 done, 0 failed.
int write_file_comment(const std::string& file, const std::string& comment);

}  // namespace korvex::analysis
