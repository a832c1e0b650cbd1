#pragma once
// Statistics of one stored signal over a range of a shown file: phases of a
// bit signal, minimum, maximum and mean of a register signal, and how long
// a register signal met a comparison. The walks position a file slot and
// read the replayed value through a StatisticsSource; a progress callback
// and a stop flag, checked at every step, let a worker thread run them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace korvex::analysis {

// Recording kinds: positions are ticks (0, 2) or packed record and scan (1).
inline constexpr int kStatTimeStamped = 0;
inline constexpr int kStatCycleExact = 1;
inline constexpr int kStatPlcRecorded = 2;

// From the driver's get_cycle_status: 255 time-stamped, 240 and 224
// recorded inside the PLC, anything else cycle-exact.
int statistics_recording_kind(int cycle_status);

// Kind 1 positions: block record number from 1 high, scan number low.
inline int64_t statistics_pack_position(uint32_t record, uint32_t scan) {
    return int64_t((uint64_t(record) << 32) | scan);
}
inline uint32_t statistics_position_record(int64_t p) { return uint32_t(uint64_t(p) >> 32); }
inline uint32_t statistics_position_scan(int64_t p) { return uint32_t(uint64_t(p)); }

// The signal's value at the position last replayed.
struct StatSample {
    bool has_value = false;
    bool bit = false;
    double value = 0;
};

// The stored data as the walks see them. The slot implementation positions
// a file slot and reads the signal's record from the window's channel group.
class StatisticsSource {
public:
    virtual ~StatisticsSource() = default;
    virtual int TimeRange(int64_t* start, int64_t* end) = 0;          // 1 or 0
    virtual int SeekActive(int64_t time) = 0;                          // 1 or 0
    // Replays the state at `time`: 1 with the sample and the next record's
    // time, 0 when the slot holds no data there.
    virtual int Seek(int64_t time, int64_t* next, StatSample* sample) = 0;
    virtual int RecordCount() = 0;                                     // block records of the channel
    virtual int RecordScans(int record) = 0;                           // record from 0
    virtual int LoadScan(int record, int scan, StatSample* sample) = 0;  // 0 or a negative code
    // Around a walk's steps: a source may keep its reader's locks from step
    // to step and read only the signal asked for until the walk ends.
    virtual void BeginWalk() {}
    virtual void EndWalk() {}
};

// A range and how to run over it.
struct StatWalk {
    int kind = kStatTimeStamped;
    int64_t start = 0, end = 0;
    const std::atomic<bool>* stop = nullptr;       // set: the walk ends at its next step
    std::function<void(int percent)> progress;     // called when the percent changes
};

inline constexpr int64_t kStatNoneShortest = -1;  // all ones: none seen

struct BitStatistics {
    int64_t time_at_1 = 0, time_at_0 = 0;
    int64_t shortest_0 = kStatNoneShortest, shortest_1 = kStatNoneShortest;
    int64_t longest_0 = 0, longest_1 = 0;
    int64_t longest_period = 0, shortest_period = kStatNoneShortest, mean_period = 0;
    int changes = 0;
    int share_0 = 0, share_1 = 0;  // per mille
};

struct RegisterStatistics {
    double minimum = 1e300, maximum = -1e300, mean = 0;
};

struct ComparisonResult {
    int64_t duration = 0;  // ticks (kinds 0, 2) or scans (kind 1)
    int share = 0;         // per mille
};

// Start and end of the range: the marks, or with `whole_file` the file's
// times (kinds 0, 2) or record 1 scan 1 to the last record's last scan
// (kind 1). 1, or 0 when the file gives no range.
int statistics_get_range(StatisticsSource& source, int kind, bool whole_file, int64_t mark_start,
                         int64_t mark_end, int64_t* start, int64_t* end);

// Results of the computations.
inline constexpr int kStatEmptyRange = 0;  // equal range ends, nothing read
inline constexpr int kStatDone = 1;
inline constexpr int kStatNoValue = 2;     // register or comparison: no value in the range
inline constexpr int kStatStopped = -1;    // the stop flag ended the walk

// `rising`: periods between 0-to-1 edges, else between 1-to-0 edges.
int compute_bit_statistics(StatisticsSource& source, const StatWalk& walk, bool rising, BitStatistics* out);
int compute_register_statistics(StatisticsSource& source, const StatWalk& walk, RegisterStatistics* out);

// "=", "<", "<=", ">", ">=", "<>"; any other operator never holds.
bool meets_comparison(const std::string& op, double x, double v);
int compute_comparison(StatisticsSource& source, const StatWalk& walk, const std::string& op, double v,
                       ComparisonResult* out);

// A duration as shown: kind 0 takes ms, kinds 1 and 2 cycles with the
// singular and plural unit texts; fractions of seconds and shares with the
// reader's decimal mark.
struct CycleUnits {
    std::string one, many;
    char decimal = '.';
};
std::string format_duration(int kind, int64_t value, const CycleUnits& units);
// "<duration> (<percent> %)", widened by blanks after the duration while the
// text is narrower than width - 5 (at most 20 blanks). Without a measure
// (no control) the text is empty.
std::string format_duration_percent(int kind, int64_t value, double percent, const CycleUnits& units,
                                    const std::function<int(const std::string&)>& measure, int width);

// A stored duration in the unit shown: ms for kind 0, cycles for kind 2,
// scans for kind 1.
int64_t statistics_shown_duration(int kind, int64_t duration);

// The texts of the result fields, as the dialog shows them.
struct BitTexts {
    std::string time_at_1, time_at_0, longest_1, shortest_1, longest_0, shortest_0;
    std::string longest_period, shortest_period, mean_period, changes;
};
BitTexts statistics_bit_texts(int kind, const BitStatistics& s, const CycleUnits& units,
                              const std::function<int(const std::string&)>& measure, int width);

}  // namespace korvex::analysis
