#pragma once
// The recording index of a project (".PRI" beside the project file): a u32
// count, then one 280-byte entry per recording stored while the project was
// open (start and end as FILETIME, the signal file's path). Each operation
// opens the file, does its work and closes it; nothing is kept in memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/services.h"  // SystemTime

namespace korvex::analysis {

inline constexpr size_t kRecordingIndexHeaderSize = 4;
inline constexpr size_t kRecordingIndexEntrySize = 280;
inline constexpr size_t kRecordingIndexPathSize = 264;  // with its terminating zero

struct RecordingIndexRow {
    int64_t start = 0;  // FILETIME, in the clock of the recording's start date
    int64_t end = 0;
    std::string path;   // the signal file
};

void encode_recording_index_entry(const RecordingIndexRow& entry, uint8_t out[kRecordingIndexEntrySize]);
RecordingIndexRow decode_recording_index_entry(const uint8_t in[kRecordingIndexEntrySize]);

// The whole entries of an index image; a count beyond them counts as their
// number, a short count field as 0.
std::vector<RecordingIndexRow> parse_recording_index(const uint8_t* data, size_t size);

// The index file of a project: an existing one in any case of its last
// component, else core::recording_index_name's name.
std::string recording_index_file(const std::string& project_path);

// Appends one entry (start = the start date + start_time * 1000, end the
// same with end_time). A file that cannot be opened or written is left as
// it was as far as possible; no error reaches the caller.
void AppendRecordingIndex(const std::string& project_path, const std::string& signal_file,
                          const core::SystemTime& start_date, int64_t start_time, int64_t end_time);

// The path of entry n, or "" when the file holds no whole entry n.
std::string ReadRecordingIndex(const std::string& project_path, int n);

// Every whole entry, in the order of the appends; none for a missing file.
std::vector<RecordingIndexRow> ListRecordingIndex(const std::string& project_path);

// A signal file copied along with a project saved under another name, and
// its copy.
using CopiedSignalFile = std::pair<std::string, std::string>;

// The index of a project saved as `to_project` from `from_project`'s: an
// entry whose file was copied names the copy, one whose file lies in the
// new project's folder stays, every other is left out, so the new project
// leads to no file of another project. Nothing happens without an index of
// `from_project` or when both projects name the same index.
void CarryRecordingIndex(const std::string& from_project, const std::string& to_project,
                         const std::vector<CopiedSignalFile>& copies);

}  // namespace korvex::analysis
