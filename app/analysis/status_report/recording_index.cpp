#include "analysis/status_report/recording_index.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "analysis/calendar/calendar.h"
#include "core/config/program_settings.h"  // copy_text_field
#include "core/shared_helpers.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_format.h"  // little-endian primitives
#include "core/signal_files/signal_file_writer.h"  // file_exists_check
#include "core/signal_files/signal_slots.h"        // same_signal_file
#include "platform/file.h"
#include "platform/paths.h"

namespace korvex::analysis {

namespace {

int64_t entry_offset(int64_t n) { return int64_t(kRecordingIndexHeaderSize) + n * int64_t(kRecordingIndexEntrySize); }

// The count as the file states it, but never more than the whole entries it
// holds: a damaged count would otherwise send the next append far past the
// end and leave a gap of garbage entries.
uint32_t readable_count(const platform::File& f) {
    uint8_t b[kRecordingIndexHeaderSize];
    if (f.pread(b, sizeof b, 0) != sizeof b) return 0;
    const int64_t size = f.size();
    const int64_t whole = size < entry_offset(0) ? 0 : (size - entry_offset(0)) / int64_t(kRecordingIndexEntrySize);
    return uint32_t(std::min<int64_t>(core::sf_get_u32(b), whole));
}

}  // namespace

void encode_recording_index_entry(const RecordingIndexRow& entry, uint8_t out[kRecordingIndexEntrySize]) {
    core::sf_put_i64(out, entry.start);
    core::sf_put_i64(out + 8, entry.end);
    core::copy_text_field(reinterpret_cast<char*>(out + 16), kRecordingIndexPathSize, entry.path);
}

RecordingIndexRow decode_recording_index_entry(const uint8_t in[kRecordingIndexEntrySize]) {
    RecordingIndexRow e;
    e.start = core::sf_get_i64(in);
    e.end = core::sf_get_i64(in + 8);
    const char* path = reinterpret_cast<const char*>(in + 16);
    e.path.assign(path, strnlen(path, kRecordingIndexPathSize));
    return e;
}

std::vector<RecordingIndexRow> parse_recording_index(const uint8_t* data, size_t size) {
    std::vector<RecordingIndexRow> rows;
    if (size < kRecordingIndexHeaderSize) return rows;
    const size_t whole = (size - kRecordingIndexHeaderSize) / kRecordingIndexEntrySize;
    const size_t count = std::min<size_t>(core::sf_get_u32(data), whole);
    rows.reserve(count);
    for (size_t n = 0; n < count; ++n)
        rows.push_back(decode_recording_index_entry(data + entry_offset(int64_t(n))));
    return rows;
}

std::string recording_index_file(const std::string& project_path) {
    return core::recording_index_path(project_path);
}

void AppendRecordingIndex(const std::string& project_path, const std::string& signal_file,
                          const core::SystemTime& start_date, int64_t start_time, int64_t end_time) {
    const std::string name = recording_index_file(project_path);
    platform::File f;
    uint32_t count = 0;
    if (core::file_exists_check(name) != 0) {
        if (!f.open(name, platform::File::kReadWrite)) return;
        count = readable_count(f);
    } else if (!f.open(name, platform::File::kCreate)) {
        return;
    }
    // A date that is no calendar date counts from the FILETIME origin, so
    // the recording is still listed with its length.
    const int64_t base = std::max<int64_t>(system_time_to_filetime(start_date), 0);
    const RecordingIndexRow entry{base + start_time * kFiletimePerTick, base + end_time * kFiletimePerTick,
                                    signal_file};
    uint8_t e[kRecordingIndexEntrySize];
    encode_recording_index_entry(entry, e);
    // The entry goes first: a failed write leaves the count as it was.
    if (f.pwrite(e, sizeof e, entry_offset(count)) != sizeof e) return;
    uint8_t c[kRecordingIndexHeaderSize];
    core::sf_put_u32(c, count + 1);
    f.pwrite(c, sizeof c, 0);
}

std::string ReadRecordingIndex(const std::string& project_path, int n) {
    if (n < 0) return {};
    platform::File f;
    if (!f.open(recording_index_file(project_path), platform::File::kRead)) return {};
    uint8_t e[kRecordingIndexEntrySize];
    if (f.pread(e, sizeof e, entry_offset(n)) != sizeof e) return {};
    return decode_recording_index_entry(e).path;
}

std::vector<RecordingIndexRow> ListRecordingIndex(const std::string& project_path) {
    // Read only: a write-protected index is listed as well.
    std::string bytes;
    if (!platform::read_whole_file(recording_index_file(project_path), bytes)) return {};
    return parse_recording_index(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void CarryRecordingIndex(const std::string& from_project, const std::string& to_project,
                         const std::vector<CopiedSignalFile>& copies) {
    namespace fs = std::filesystem;
    const std::string from = recording_index_file(from_project), to = recording_index_file(to_project);
    std::error_code ec;
    if (from.empty() || to.empty() || fs::equivalent(from, to, ec) || !fs::exists(from, ec)) return;
    const fs::path folder = fs::path(to_project).parent_path();
    std::string out(kRecordingIndexHeaderSize, '\0');
    uint32_t count = 0;
    for (RecordingIndexRow row : ListRecordingIndex(from_project)) {
        const auto copied = std::find_if(copies.begin(), copies.end(), [&](const CopiedSignalFile& c) {
            return core::same_signal_file(c.first, row.path);
        });
        if (copied != copies.end())
            row.path = copied->second;
        else if (!fs::equivalent(fs::path(row.path).parent_path(), folder.empty() ? "." : folder, ec))
            continue;
        uint8_t e[kRecordingIndexEntrySize];
        encode_recording_index_entry(row, e);
        out.append(reinterpret_cast<const char*>(e), sizeof e);
        ++count;
    }
    core::sf_put_u32(reinterpret_cast<uint8_t*>(out.data()), count);
    platform::write_file_atomic(to, out.data(), out.size());
}

}  // namespace korvex::analysis
