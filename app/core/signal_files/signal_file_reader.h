#pragma once
// Checked reading of signal files. Every length, count and offset taken from
// the file is checked against the file before it is used, so a truncated or
// hostile file yields an error result, never a read outside the file or an
// endless walk along a broken chain.
#include <cstdint>
#include <string>
#include <vector>

#include "core/signal_files/signal_file_format.h"
#include "platform/file.h"

namespace korvex::core {

enum class SfResult : int {
    kOk = 0,
    kNotFound = -1,
    kIoError = -2,
    kNotSignalFile = -3,   // no known magic in the last 4 bytes
    kOldMagic = -4,        // older file kind; not opened here
    kBadVersion = -5,      // major version not 5 (or minor not 0)
    kBadDirectoryLength = -6,
    kBadDirectory = -7,    // a directory field points outside the file
    kBadRecord = -8,       // header or payload outside the file, undecodable
    kWrongRecordType = -9,
    kBadPayload = -10,     // payload size or count inconsistent
    kBrokenChain = -11,    // index chain not strictly ordered
};
const char* sf_result_text(SfResult r);

struct SignalRecord {
    int64_t position = 0;
    size_t header_size = 0;
    RecordHeader header;
    std::vector<uint8_t> payload;
    int64_t next() const { return position + int64_t(header_size) + header.length; }
};

// What the last 12 bytes of a file say about it.
enum class TrailerKind { kMissing, kNone, kCurrent, kOld };
TrailerKind probe_trailer(const platform::File& f, SignalFileTrailer* out = nullptr);

// Low-level readers over any open file; `limit` is the end of the region
// that may hold records (the file size minus the directory).
SfResult read_encoded_record(const platform::File& f, int64_t limit, int64_t pos, SignalRecord& out,
                             bool with_payload = true);
SfResult read_raw_record(const platform::File& f, int64_t limit, int64_t pos, uint8_t type,
                         uint32_t expected_length, std::vector<uint8_t>& payload);
SfResult read_directory_at_end(const platform::File& f, SignalFileDirectory& out);

class SignalFileReader {
public:
    // Opens a current signal file and checks its trailer and directory.
    SfResult open(const std::string& path);
    void close() { file_.close(); }
    bool is_open() const { return file_.is_open(); }

    const SignalFileDirectory& directory() const { return dir_; }
    int64_t file_size() const { return size_; }
    int64_t records_end() const { return size_ - int64_t(kSignalFileDirectorySize); }
    const platform::File& file() const { return file_; }

    SfResult read_record(int64_t pos, SignalRecord& out, bool with_payload = true) const;
    SfResult read_comment(std::string& comment) const;
    SfResult read_channel_list(std::vector<ChannelListEntry>& out) const;
    SfResult read_time_index_list(std::vector<int64_t>& out) const;
    SfResult read_time_index_block(int64_t pos, size_t channels, TimeIndexBlock& out) const;
    // The block's payload as stored, checked as a block of that many
    // channels; read_time_index_block decodes it.
    SfResult read_time_index_payload(int64_t pos, size_t channels, std::vector<uint8_t>& payload) const;
    // The time of the block's first entry, read without the rest of it.
    SfResult read_time_index_first_time(int64_t pos, size_t channels, int64_t& time) const;
    SfResult read_trigger_block(int64_t pos, TriggerEventBlock& out) const;
    SfResult read_block_index_block(int64_t pos, BlockIndexBlock& out) const;
    // Whole forward chains from the directory.
    SfResult read_trigger_events(std::vector<TriggerEventEntry>& out) const;
    SfResult read_block_index(int channel, std::vector<int64_t>& out) const;
    SfResult read_config_chunk(std::vector<uint8_t>& out) const;
    SfResult read_driver_config(std::vector<uint8_t>& out) const;

private:
    platform::File file_;
    SignalFileDirectory dir_;
    int64_t size_ = 0;
};

}  // namespace korvex::core
