#pragma once
// What the tool's stand-ins share: the call log and the modem record's copy.
#include <cstddef>
#include <cstdint>

#define QUORVANT_EXPORT extern "C" __attribute__((visibility("default")))

namespace quorvant {

inline constexpr size_t kModemRecordSize = 4332;

// Appends one line to the log (nothing without QUORVANT_STANDIN_LOG).
void log_line(const char* text);
// Writes the record's bytes beside the log, after the call's log line.
void log_record(const uint8_t* record);

}  // namespace quorvant
