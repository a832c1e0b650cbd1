#pragma once
// The notification stand-ins send nothing: each call appends one entry that
// says what would have been sent to a spool file, so a user or a test can
// read it. Folder: $KORVEX_NOTIFY_SPOOL, else $XDG_DATA_HOME/korvex/spool,
// else ~/.local/share/korvex/spool, created on demand.
//
// An entry is "call: <export>", then "key: value" lines, then an empty line.
// Line breaks and backslashes inside a value are written as \n, \r and \\,
// so an entry always stays one block of lines.
#include <string>
#include <utility>
#include <vector>

namespace notify {

using Fields = std::vector<std::pair<std::string, std::string>>;

std::string spool_dir();
// Appends the entry to <spool>/<file> in one locked write, so entries of
// concurrent callers never interleave. False when it could not be written.
bool spool_append(const char* file, const char* call, const Fields& fields);
// What a send export answers: 0 when its entry was spooled, else the main
// program's message code for a message that could not be handed on.
inline constexpr int kSpoolFailed = 0x20100B30;
inline int send_result(bool spooled) { return spooled ? 0 : kSpoolFailed; }
// A C text that may be null.
inline std::string text(const char* s) { return s ? s : ""; }
// Decimal text of a number (std::to_string would export libstdc++'s digit
// table from this module).
std::string decimal(long long value);

}  // namespace notify

#define NOTIFY_EXPORT extern "C" __attribute__((visibility("default")))
