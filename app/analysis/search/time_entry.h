#pragma once
// The time a user types to move a signal window there: clock time and date
// when the window shows clock times, time since the recording's start
// otherwise. Parsing, stepping single fields, the texts shown and the time
// in the file they stand for.
#include <cstdint>
#include <string>

#include "core/signal_files/signal_file_format.h"

namespace korvex::analysis {

inline constexpr unsigned kMsgTimeOutsideFile = 0x20100301;

// `field` minus `step`, wrapped into low..high as unsigned 16-bit numbers:
// above high gives low, below low gives high.
uint16_t wrap_field(uint16_t field, uint16_t low, uint16_t high, int step);

struct TimeEntryFields {
    uint16_t millisecond = 0, second = 0, minute = 0, hour = 0, day = 0, month = 0, year = 0;
};

class TimeEntry {
public:
    // The shown file's start and end (0.1 ms) and its start date.
    TimeEntry(bool absolute, int64_t start, int64_t end, const core::SignalFileDate& date);

    // The first time shown: the next whole millisecond after the start.
    void Init();
    void ParseTime(const std::string& text);
    void ParseDate(const std::string& text);
    std::string TimeText() const;
    std::string DateText() const;
    // Steps the field the caret stands in by minus `delta`.
    void StepTime(int caret, int delta);
    void StepDate(int caret, int delta);
    // The entered time in 0.1 ms; false when it lies outside the file
    // (both ends belong to it).
    bool ComputeTarget(int64_t* time) const;

    bool Absolute() const { return absolute_; }
    const TimeEntryFields& Fields() const { return f_; }

private:
    uint16_t HourLimit() const { return absolute_ ? 23 : 9999; }

    bool absolute_;
    int64_t start_, end_;
    core::SignalFileDate date_;
    TimeEntryFields f_;
};

}  // namespace korvex::analysis
