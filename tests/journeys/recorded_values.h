#pragma once
// What a recorded signal file stores, read with the file reader alone and
// not through the program's replay: the journeys compare the windows and
// the exports with it.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace korvex::core {
class ProjectConfigRecord;
}

namespace journey {

struct StoredValue {
    int64_t time;
    uint32_t raw;
    bool ended = false;  // the channel's end: no value from here on
};

// Every value the file stores for each record of the configuration it was
// recorded with (by its index in the address table), in time order: the
// data records decoded through the address table in force on their channel,
// as the file lays them out, and the end of the channel.
std::map<int, std::vector<StoredValue>> stored_values(const std::string& path,
                                                      const korvex::core::ProjectConfigRecord& project);

// One record of the file's data area: its type, channel and time.
struct StoredRecord {
    int type;
    int channel;
    int64_t time;
    auto operator<=>(const StoredRecord&) const = default;
};

// The records of the data area in file order, index blocks left out.
std::vector<StoredRecord> stored_records(const std::string& path);

// One block of scans recorded inside the PLC (a type-12 record), read with
// the file reader alone: each scan's raw value of every record of the
// address table in force on its channel (by the record's index in the
// configuration's address table), and the triggers that fired in it with
// the scan they fired at.
struct StoredBlock {
    int64_t time = 0;
    int channel = 0;
    std::vector<std::map<int, uint32_t>> scans;
    std::vector<std::pair<int, int>> firings;  // (trigger index, scan)
};
std::vector<StoredBlock> stored_blocks(const std::string& path, const korvex::core::ProjectConfigRecord& project);

// How many channels of the file hold recorded values, by its own channel
// list; the file must open and keep its configuration.
size_t channels_with_values(const std::string& path);

// The stored value in force at `time`: the last at or before it; null
// before the first and after the channel's end.
const StoredValue* value_in_force(const std::vector<StoredValue>& values, int64_t time);

// The value a stored integer signal has at `time`, as the export writes an
// integer: its last stored value at or before that time; empty before its
// first and after its channel's end. (The demo project has no REAL signal.)
QString value_at(const std::vector<StoredValue>& values, int64_t time, int type);
// A raw value of an integer signal of data type `type` as the export and
// the value column write it.
QString integer_text(uint32_t raw, int type);

}  // namespace journey
