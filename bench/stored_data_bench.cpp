// Stored-data access on a large recording: a signal file of 10 million data
// records of one channel (a byte, its bit 3 and a word per scan) is written
// once, then timed: opening it into a slot, seeking to 1000 random times and
// decoding the state there (replayed through the packet queue and the
// packet consumer, the values read back and checked), and sequential replay
// record by record.
// The same records read with the signal-file reader alone (two reads per
// record) and read through one buffer with large reads, their headers
// decoded, stand beside the sequential replay as its ceiling; the signal
// statistics (bit and register)
// over the same range beside it, and the time a statistics worker takes to
// end after its stop request.
//   stored_data_bench [folder] [records]
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "analysis/statistics/signal_statistics.h"
#include "analysis/statistics/slot_statistics_source.h"
#include "analysis/statistics/statistics_worker.h"
#include "binding/quellix_api.h"
#include "core/config/config_chunk.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_format.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "signal_window_bench_file.h"
#include "bench_check.h"

using namespace korvex::core;
using namespace korvex::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kChannel = 44;

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

int64_t time_of(int64_t i) { return 110 + 10 * i; }
uint8_t byte_of(int64_t i) { return uint8_t(i * 5 + (i >> 8)); }
uint16_t word_of(int64_t i) { return uint16_t(i * 37 + 1); }

void setup_configuration() {
    ProjectConfigRecord& live = *g_project_config->live();
    const uint16_t types[3] = {kAddrTypeByte, kAddrTypeBit, kAddrTypeWord};
    for (int i = 0; i < 3; ++i) {
        AddressRecord& r = live.address_records[size_t(i)];
        r.type = types[i];
        r.reference_count = 1;
        r.use_counter = 1;
        r.factor = 1;  // scaled values as read, for the statistics
        std::snprintf(r.address, sizeof r.address, "Signal %d", i);
    }
    live.signal_count = 3;
}

bool write_file(const std::string& path, int64_t records) {
    SignalFileWriterHooks h;
    h.signal_file_path = [path] { return path; };
    h.reserve_size = [] { return int64_t(1 << 20); };
    h.active_channels = [] { return std::vector<int>{kChannel}; };
    h.config_chunk = [] { return serialize_live_configuration(-1); };
    SignalFileWriter w(h);
    if (w.recording_open(kRecordingPermanent) != 1) return false;
    w.recording_note_first_time(100);
    // The address table as the cache stores it: record index and bit offset.
    const uint8_t table[24] = {3, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 2, 0, 8, 0};
    RecordHeader th{100, uint16_t(sizeof table), kChannel, kRecAddressTable, 0};
    if (!w.write_data_record(th, table)) return false;
    uint8_t scan[3];
    for (int64_t i = 0; i < records; ++i) {
        scan[0] = byte_of(i);
        sf_put_u16(scan + 1, word_of(i));
        RecordHeader dh{time_of(i), 3, kChannel, kRecData, 0};
        if (!w.write_data_record(dh, scan)) return false;
    }
    w.recording_close(time_of(records - 1) + 5);
    return true;
}

bool values_match(int64_t i) {
    const ProjectConfigRecord& live = *g_project_config->live();
    acq_lock_values();
    const bool ok = live.address_records[0].current_raw == byte_of(i) &&
                    live.address_records[1].current_raw == uint32_t((byte_of(i) >> 3) & 1) &&
                    live.address_records[2].current_raw == word_of(i);
    acq_unlock_values();
    return ok;
}

// Bit statistics of the bit (record 1) and register statistics of the word
// (record 2) over the replayed range; then a worker over the whole file,
// stopped once it has begun.
void statistics_figures(int slot, int64_t start, int64_t end, double replay_ms) {
    using namespace korvex::analysis;
    ProjectConfigRecord& live = *g_project_config->live();
    auto* list = static_cast<AddressRecord**>(g_quellix_api.xmalloc_intern(2 * sizeof(AddressRecord*)));
    list[0] = &live.address_records[1];
    list[1] = &live.address_records[2];
    set_channel_group(0, 2, list);
    void* mine = list;
    g_quellix_api.xfree_intern(&mine);
    SlotStatisticsSource bit_source(slot, kChannel, 0, 0), word_source(slot, kChannel, 0, 1);
    StatWalk walk;
    walk.start = start;
    walk.end = end;
    BitStatistics bits;
    auto t0 = Clock::now();
    compute_bit_statistics(bit_source, walk, true, &bits);
    const double bit_ms = ms_since(t0);
    RegisterStatistics values;
    t0 = Clock::now();
    compute_register_statistics(word_source, walk, &values);
    const double register_ms = ms_since(t0);
    std::printf("bit statistics, same range:     %8.0f ms (%.2f x the replay; %d changes)\n", bit_ms,
                bit_ms / replay_ms, bits.changes);
    std::printf("register statistics, same range:%8.0f ms (%.2f x the replay; mean %.1f)\n", register_ms,
                register_ms / replay_ms, values.mean);

    int64_t file_start = 0, file_end = 0;
    signal_slot_time_range(slot, &file_start, &file_end, nullptr);
    std::atomic<int> percent{-1};
    StatisticsWorker worker;
    worker.Start([&](const std::atomic<bool>& stop, uint64_t) {
        StatWalk whole;
        whole.start = file_start;
        whole.end = file_end;
        whole.stop = &stop;
        whole.progress = [&](int p) { percent = p; };
        BitStatistics b;
        compute_bit_statistics(bit_source, whole, true, &b);
    });
    while (percent.load() < 1) std::this_thread::yield();
    t0 = Clock::now();
    worker.Stop();
    std::printf("statistics worker, stop to end: %8.3f ms\n", ms_since(t0));
}

}  // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const int64_t records = argc > 2 ? std::atoll(argv[2]) : 10'000'000;
    const std::string path = folder + "/stored_data_bench_" + std::to_string(::getpid()) + ".sps";

    setup_configuration();

    auto t0 = Clock::now();
    if (!write_file(path, records)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::printf("signal file: %lld data records, %.1f MB, written in %.0f ms\n", (long long)records,
                double(get_file_size(path)) / 1e6, ms_since(t0));
    bench_check::flip_signal_file(path);
    if (!bench_check::signal_file_header_right(path, 100, time_of(records - 1)) ||
        !bench_check::data_records_right(path, records, [](const SignalRecord& rec, int64_t i) {
            return rec.header.time == time_of(i) && rec.payload.size() == 3 && rec.payload[0] == byte_of(i) &&
                   sf_get_u16(rec.payload.data() + 1) == word_of(i);
        })) {
        std::printf("signal file: WRONG, it does not hold the records written\n");
        ::unlink(path.c_str());
        return 2;
    }

    g_project_config->Reset(false, true);
    if (!bench_start_stored_data_road(kChannel)) {
        std::fprintf(stderr, "cannot start the runtime %s\n", QUELLIX_PATH);
        return 1;
    }

    // Opening: trailer, directory, configuration, channel list, indexes,
    // activation (the configuration read into the live record).
    int slot = -1;
    std::string error;
    t0 = Clock::now();
    const int opened = signal_file_open_into_slot(path, &slot, -1, -1, &error);
    const double open_ms = ms_since(t0);
    if (opened != kSlotOpened) {
        std::fprintf(stderr, "open failed (%d): %s\n", opened, error.c_str());
        return 1;
    }
    std::printf("open into a slot:               %8.3f ms\n", open_ms);

    // 1000 random times: position, replay, wait for the consumer, read.
    std::mt19937_64 rng(12345);
    std::uniform_int_distribution<int64_t> pick(0, records - 1);
    double total = 0, worst = 0;
    std::vector<double> seeks;
    int wrong = 0;
    for (int k = 0; k < 1000; ++k) {
        const int64_t i = pick(rng);
        const int64_t t = time_of(i) + int64_t(rng() % 10);
        t0 = Clock::now();
        const int r = signal_slot_seek_time(slot, t, nullptr);
        const bool ok = r == 1 && values_match(i);
        const double ms = ms_since(t0);
        total += ms;
        seeks.push_back(ms);
        worst = std::max(worst, ms);
        if (!ok) ++wrong;
    }
    std::sort(seeks.begin(), seeks.end());
    std::printf("seek to a random time + decode: median %8.3f ms, mean %8.3f ms, p99 %8.3f ms, worst %8.3f ms "
                "(1000 seeks, %d wrong)\n",
                seeks[seeks.size() / 2], total / 1000, seeks[seeks.size() * 99 / 100], worst, wrong);

    // Sequential replay: every record in turn, each decoded before the next.
    const int64_t first = records / 3;
    const int64_t steps = std::min<int64_t>(records - first, 200'000);
    t0 = Clock::now();
    const int64_t done = bench_sequential_replay(slot, time_of(first), steps);
    const double replay_ms = ms_since(t0);
    const bool last_ok = values_match(first + done - 1);
    const double replay_rate = double(done) / (replay_ms / 1000);
    std::printf("sequential replay:              %8.0f records/s (%lld records in %.0f ms, last value %s)\n",
                replay_rate, (long long)done, replay_ms, last_ok ? "right" : "WRONG");

    statistics_figures(slot, time_of(first), time_of(first + done - 1), replay_ms);

    // The same records with the reader alone: record by record from the
    // first one replayed, each with its payload.
    signal_slot_seek_time(slot, time_of(first), nullptr);
    const SignalFileSlot& s = g_signal_slots->slots[size_t(slot)];
    int64_t pos = s.states[kChannel].current_record;
    SignalRecord rec;
    int64_t read = 0, sum = 0;
    t0 = Clock::now();
    while (read < done && s.reader.read_record(pos, rec) == SfResult::kOk) {
        if (rec.header.type == kRecData) {
            sum += rec.payload[0];
            ++read;
        }
        pos = rec.next();
    }
    const double read_ms = ms_since(t0);
    const double read_rate = double(read) / (read_ms / 1000);
    std::printf("the same records, reader alone: %8.0f records/s (%lld records in %.0f ms; checksum %lld)\n",
                read_rate, (long long)read, read_ms, (long long)sum);
    std::printf("replay / reader alone:          %8.2f\n", replay_rate / read_rate);
    // What each road read: the first value byte of every record replayed.
    int64_t want_sum = 0;
    for (int64_t i = first; i < first + done; ++i) want_sum += byte_of(i);
    bool sums_right = read == done && sum == want_sum;

    int64_t buffered_sum = 0;
    t0 = Clock::now();
    const int64_t buffered = bench_buffered_read(slot, s.states[kChannel].current_record, done, &buffered_sum);
    const double buffered_ms = ms_since(t0);
    const double buffered_rate = double(buffered) / (buffered_ms / 1000);
    std::printf("the same records, buffered read:%8.0f records/s (%lld records in %.1f ms; checksum %lld)\n",
                buffered_rate, (long long)buffered, buffered_ms, (long long)buffered_sum);
    std::printf("replay / buffered read:         %8.3f\n", replay_rate / buffered_rate);
    sums_right = sums_right && buffered == done && buffered_sum == want_sum;
    if (!sums_right)
        std::printf("the same records: WRONG, checksum %lld wanted of %lld records\n", (long long)want_sum,
                    (long long)done);

    signal_slot_close(&slot);
    bench_stop_stored_data_road();
    ::unlink(path.c_str());
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak resident memory:           %8.1f MB\n", double(ru.ru_maxrss) / 1024.0);
    return wrong || !last_ok || !sums_right ? 2 : 0;
}
