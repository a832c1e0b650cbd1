#pragma once
// The shared recording of the signal-window benchmarks: one channel of 100
// signals (64 bits, 24 words, 12 REAL values), one scan per millisecond,
// 10 million records (2 h 47 min), written once by the signal-file writer
// into $KORVEX_BENCH_DATA (default $TMPDIR/korvex-bench) and reused by every
// benchmark and every work tree on the machine while it is present and valid.
//
// Distinctive places, each found nowhere else in the file:
//  - near the end, bits 62 and 63 are both 1 (a forward bit-pattern search
//    from the start hits there);
//  - 50 minutes before the end, bit 62 is 1 and bit 63 is 0 (a backward
//    search from the end passes the end place and hits there);
//  - near the end, the REAL signal 99 lies in 150..160 (elsewhere 10..90).
// Trigger events every 10 minutes (triggers 0, 1, 2 in turn) and at the
// start of each distinctive bit place (triggers 4 and 5). Its header holds
// each word's and REAL's range of values, as a recording's does.
#include <cstdint>
#include <string>
#include <vector>

#include "core/signal_files/signal_file_format.h"

namespace korvex::bench {

struct BenchSignal {
    std::string address;  // as a driver writes it ("E 3.5", "MW 20", "MD 100")
    std::string symbol;
    uint16_t type = 0;    // kAddrTypeBit, kAddrTypeWord or kAddrTypeFloat
    int bit_offset = 0;   // of the value in the scan
    int record = 0;       // index in the configuration's address records (= row - 1 of online set 0)
};

// A span of records [first, last] and its times.
struct BenchPlace {
    int64_t first_record = 0, last_record = 0;
    int64_t first_time = 0, last_time = 0;
};

struct BenchEvent {
    int64_t time = 0;
    int32_t trigger = 0;
};

struct SignalWindowBenchFile {
    std::string path;
    int64_t records = 0;        // data records (scans), one per scan interval
    int64_t start_time = 0;     // of the first record, 0.1 ms units
    int64_t end_time = 0;       // of the last record
    int64_t scan_interval = 0;  // 0.1 ms units
    int channel = 0;
    korvex::core::SignalFileDate start_date{};
    int scan_size = 0;          // bytes per data record
    std::vector<BenchSignal> signals;  // in row order
    // Bits 62 and 63 as rows of online set 0.
    int fault_bit = 0, end_bit = 0;
    BenchPlace end_pattern;     // fault_bit 1, end_bit 1
    BenchPlace back_pattern;    // fault_bit 1, end_bit 0; 50 minutes before the end
    int analog_signal = 0;      // the REAL signal of the range place
    float normal_low = 0, normal_high = 0;  // its range elsewhere
    float place_low = 0, place_high = 0;    // its range in analog_place
    BenchPlace analog_place;
    std::vector<BenchEvent> events;
    int64_t file_size = 0;
    bool written = false;       // written by this call (else reused)
    double write_seconds = 0;   // when written
};

// The recording of `records` scans (at least 10,000): reused when a valid
// copy lies in the shared folder, else written there under a temporary name
// and renamed (processes wanting it at the same time wait for one writer).
// Leaves the live configuration holding the file's signals, each in online
// set 0 at its row, as opening the file would. False with `error` set when
// the file could not be written.
bool signal_window_bench_file(SignalWindowBenchFile& out, std::string* error, int64_t records = 10'000'000);

// Whether the file holds its header (the comment that names it, the time
// range) and every scan as written; prints the first difference. Reads the
// whole file.
bool bench_file_right(const SignalWindowBenchFile& f);

// The raw value of signal `s` in record `i` (a bit 0/1, a word, a REAL's
// bits), as the file holds it: for checking what a replay decoded.
uint32_t bench_signal_raw(const SignalWindowBenchFile& f, int s, int64_t i);
// A REAL signal's value in record `i`.
float bench_signal_real(const SignalWindowBenchFile& f, int s, int64_t i);

// The shared folder, created when missing.
std::string bench_data_folder();

// What showing a stored file needs, over the real runtime: the runtime bound
// with its queue and time base up, the slots and their replay ready, and the
// packet consumer running over the live configuration with `channel`
// allocated. False when a step failed.
bool bench_start_stored_data_road(int channel);
void bench_stop_stored_data_road();
// Opens the file into a slot over a started road: the slot, or -1 with
// `error` set. The slot activates the file's configuration.
int bench_open_file_in_slot(const std::string& path, std::string* error);
// The recording of `records` scans opened into a slot over a started road,
// as the signal-window benchmarks begin: the slot, or -1 (said why).
int bench_open_shared_file(SignalWindowBenchFile& f, int64_t records);
// Online set 0 as a window shows the open file in `slot`: the state of a
// shown file, display mode 1, the set owned by the slot's window 0. The
// file's row positions in set 0, in signal order.
std::vector<int16_t> bench_show_in_set0(const SignalWindowBenchFile& f, int slot);

// The slot's sequential replay: from `time` on, record after record, each
// decoded before the next, at most `count`; the records replayed.
int64_t bench_sequential_replay(int slot, int64_t time, int64_t count);

// The ceiling of a replay: `count` data records from file position `pos` on,
// read through one 1 MiB buffer with large reads, every record header
// decoded and each data record's first payload byte summed into *checksum. The data
// records read (fewer when the file ends or holds a bad header).
int64_t bench_buffered_read(int slot, int64_t pos, int64_t count, int64_t* checksum);
// The file position of the record the slot's replay last decoded for `channel`.
int64_t bench_replayed_position(int slot, int channel);

}  // namespace korvex::bench
