#pragma once
// Recordings that ended without their closing records (a killed process, a
// merge the disk refused) are opened again here. The records that reached
// the disk are indexed afresh from the file itself; the configuration comes
// from the head that every recording writes into its reserve file when it
// opens; nothing is deleted before the result reads as a whole.
//
// The watchdog snapshot builds its closing records with the same index view.
#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "core/signal_files/signal_file_format.h"
#include "core/signal_files/signal_file_reader.h"
#include "platform/file.h"

namespace korvex::core {

struct SignalFileWriterHooks;

// A channel's block index while it is written: positions not yet in a
// block, the last block written, and the entries in all.
struct PendingBlockIndex {
    std::vector<int64_t> pending;
    int64_t prev = 0;
    uint32_t total = 0;
};

// The index state of a recording, rebuilt from the records of its file.
// Index blocks the writer wrote into the data area stay where they are:
// their entries drop out of the pending lists, and the chains continue from
// their positions.
struct FileIndexView {
    std::string path;
    int64_t scanned = kSignalFileDataStart;
    uint64_t records = 0;
    bool last_indexed = false;
    int64_t last_data_pos = 0;
    int64_t end_time = 0;
    bool noted = false;
    int64_t start_time = 0;
    std::vector<int> active;
    int highest = -1;
    std::array<ChannelState, kMaxChannels> states{};
    std::array<uint32_t, kMaxChannels> counts{};
    std::vector<std::vector<uint8_t>> ti_pending;  // encoded entries not yet in a block
    std::vector<int64_t> ti_list;
    std::vector<TriggerEventEntry> trg_pending;
    int64_t trg_prev = 0;
    int64_t trg_count = 0;
    std::array<PendingBlockIndex, kMaxChannels> blk{};

    void reset(const std::string& file, const std::vector<int>& channels);
    void add_time_index_entry(int64_t time, int64_t position);
    // As the writer accounts a data-area record.
    void account(const RecordHeader& h, int32_t trigger, int64_t position);
    // An index block the writer wrote: its entries are no longer pending.
    void index_block(const RecordHeader& h, const std::vector<uint8_t>& payload, int64_t position);
    // Reads the complete records in [scanned, limit). False when a record
    // cannot be decoded (the view is then useless for this file).
    bool catch_up(const platform::File& f, int64_t limit);
};

// What closing records need besides the records themselves.
struct ClosingInputs {
    std::vector<uint8_t> chunk;
    std::vector<uint8_t> drivers;
    SignalFileDate start_date{};
    std::function<int(int channel)> cycle_status;  // 255 when empty
};

struct BuiltClosing {
    std::vector<uint8_t> records;  // the closing records, without the directory
    SignalFileDirectory dir;       // chains still linked backwards
};

// The closing records for what the view has seen, laid out from logical
// position `at`; the configuration records are located by the stream's own
// offsets (logical position less `stream_base`). With `end_time`, an
// end-of-channel record for every active channel comes first.
BuiltClosing build_closing(FileIndexView v, int64_t at, int64_t stream_base, const ClosingInputs& in,
                           const int64_t* end_time);

// Where records start in the reserve file behind a region of `bytes`:
// whole pages, so the merge can give them back as holes.
int64_t reserve_region_end(int64_t bytes);

// The reserve file's head: the closing of a recording without records, at
// offset 0, written when the recording opens. It keeps the configuration,
// the channels and the start date for a recovery after a crash. The channel
// list's counts say how each channel is counted: 0 by records, 1 by blocks.
std::vector<uint8_t> build_reserve_head(const std::vector<int>& channels, const ClosingInputs& in);
inline constexpr size_t kHeadStartDateOffset = dir_offset::kStartDate;  // from the head's directory
struct ReserveHead {
    ClosingInputs inputs;
    std::vector<int> channels;
    int64_t size = 0;
};
bool read_reserve_head(const platform::File& reserve, ReserveHead& out);
// The end of a closing structure (records, then the directory) that starts
// at `at` in `f`; -1 when none is there whole.
int64_t closing_structure_end(const platform::File& f, int64_t at);

// The start date of a recording from a calendar time.
SignalFileDate local_signal_file_date(std::time_t t);

// Reads every index of a finished file: directory, configuration records,
// channel list, time index, trigger-event and block-index chains.
SfResult signal_file_check(const std::string& path);

// Opens the way for a signal file without a valid trailer: a finished
// closing in the reserve file is appended; else the closing is rebuilt from
// the records of the signal file and those the reserve file took after a
// full disk, with the configuration from the reserve's head (or, without a
// head, from the hooks). 1 the file has a trailer, 2 it held no record and
// was deleted with its reserve, 0 not repaired: both files stay as they
// were (but for an incomplete last record) and *why says why. *rebuilt is
// set when the closing was rebuilt: its configuration is the one the
// recording opened with, whose running ranges saw no value yet.
// kRepairFileInUse: a running recording (of another program) still writes
// the file; nothing is touched. kRepairReserveOfAnother: the reserve file
// beside it belongs to another recording; both files stay as they are.
inline constexpr int kRepairFileInUse = -1;
inline constexpr int kRepairReserveOfAnother = -2;
int signal_file_repair(const std::string& signal_file, const SignalFileWriterHooks& hooks, std::string* why = nullptr,
                       bool* rebuilt = nullptr);

// A recording cut off before its closing (the program ended while it ran):
// a signal file without a trailer with its reserve file beside it, which
// its next opening repairs. A file a running recording still writes (it
// holds its lock) awaits nothing.
bool signal_file_awaits_repair(const std::string& signal_file);
// Those among the signal files (".sps", in any case) of `folder`, sorted;
// `except` (the file a running recording writes) is none of them.
std::vector<std::string> recordings_awaiting_repair(const std::string& folder, const std::string& except = {});

}  // namespace korvex::core
