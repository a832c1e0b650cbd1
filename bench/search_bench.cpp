// The searches in a shown file over the shared 10-million-record recording,
// in records per second: a forward bit-pattern search from the start to its
// hit near the end, a backward one from the end to its hit 50 minutes back,
// a backward analogue search from the end (which reads the file from its
// start), and a forward analogue search from the start that finds nothing
// (the whole file). Beside them, in the same run, a plain sequential replay
// of 2 million records of the same file record by record, the same under a
// walk's hold (each right when every signal then holds the last record's
// value), as their ceiling the same records read with one large read and
// their headers decoded, and as a floor the three locks a plain step takes,
// alone. The walks are the
// signal window's, with its condition tests over the rows of online set 0
// (each step decodes and scales the rows its test reads, the last packets
// and the group whole once at the end); nothing is drawn. Last, the
// statistics of one bit over the whole file, as the statistics dialog
// computes them, checked against the bit's values as the file holds them.
//   search_bench [records]   (default 10000000)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "binding/quellix_api.h"
#include "core/acquisition/acq_locks.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_row.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "analysis/statistics/signal_statistics.h"
#include "analysis/statistics/slot_statistics_source.h"
#include "signal_window/drawing/condition_tests.h"
#include "signal_window/drawing/search_walks.h"
#include "signal_window_bench_file.h"

using namespace korvex;
using namespace korvex::bench;
using namespace korvex::core;
using namespace korvex::sigwin;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Rows {
    SignalRow* rows = nullptr;
    int count = 0;
};

// The file's signals as the rows of online set 0, latched by group 0.
bool make_rows(const SignalWindowBenchFile& f, Rows* out) {
    ProjectConfigRecord& live = *g_project_config->live();
    const int n = int(f.signals.size());
    out->rows = signal_rows_allocate(n);
    out->count = n;
    auto** list = static_cast<AddressRecord**>(g_quellix_api.xmalloc_intern(int(sizeof(AddressRecord*)) * n));
    if (!out->rows || !list) return false;
    for (int i = 0; i < n; ++i) {
        AddressRecord* r = &live.address_records[size_t(f.signals[size_t(i)].record)];
        out->rows[i].record = r;
        out->rows[i].type = uint16_t(r->type & 0xFF);
        list[i] = r;
    }
    const int set = set_channel_group(0, n, list);
    void* mine = list;
    g_quellix_api.xfree_intern(&mine);
    return set == 0;
}

struct Figure {
    const char* what;
    int expected = kWalkFound;
    int result = -9;
    int64_t records = 0;
    double seconds = 0;
    bool right = false;
};

void print(const Figure& f) {
    const char* verdict = f.result != f.expected ? (f.result == kWalkFound ? "FOUND WRONGLY" : "NOT FOUND")
                          : f.right                ? (f.result == kWalkFound ? "hit right" : "right")
                                                   : "HIT WRONG";
    std::printf("%-44s %9.0f records/s (%lld records in %.2f s, %s)\n", f.what, double(f.records) / f.seconds,
                (long long)f.records, f.seconds, verdict);
}

// Every signal holds its value in record `i`, as a reader finds it.
bool values_of_record(const SignalWindowBenchFile& f, int64_t i) {
    const ProjectConfigRecord& live = *g_project_config->live();
    bool right = true;
    acq_lock_values();
    for (int s = 0; s < int(f.signals.size()); ++s)
        right = right && live.address_records[size_t(f.signals[size_t(s)].record)].current_raw == bench_signal_raw(f, s, i);
    acq_unlock_values();
    return right;
}

}  // namespace

int main(int argc, char** argv) {
    const int64_t records = argc > 1 ? std::atoll(argv[1]) : 10'000'000;
    SignalWindowBenchFile f;
    int slot = bench_open_shared_file(f, records);
    if (slot < 0) return 1;
    Rows rows;
    if (!make_rows(f, &rows)) return 1;
    std::printf("file: %s, %lld records\n", f.path.c_str(), (long long)f.records);

    // The plain sequential replay, as the stored-data benchmark times it,
    // and the same under a walk's hold, as the export and the searches
    // replay record by record.
    const int64_t first = f.records / 3, steps = std::min<int64_t>(f.records - first, 2'000'000);
    auto sequential = [&](Figure& fig, bool hold) {
        std::optional<SlotWalkHold> held;
        if (hold) held.emplace();
        int64_t t = f.start_time + first * f.scan_interval;
        const auto t0 = Clock::now();
        for (; fig.records < steps; ++fig.records) {
            int64_t next = 0;
            if (signal_slot_seek_time(slot, t, &next) != 1) break;
            t = next;
        }
        held.reset();
        fig.seconds = seconds_since(t0);
        fig.result = kWalkFound;
        fig.right = fig.records == steps && values_of_record(f, first + steps - 1);
    };
    Figure replay{"sequential replay"};
    sequential(replay, false);
    Figure held{"sequential replay, under a walk's hold"};
    sequential(held, true);
    // The same records with one large read, their headers decoded.
    Figure buffered{"the same records, buffered read + headers"};
    {
        signal_slot_seek_time(slot, f.start_time + f.records / 3 * f.scan_interval, nullptr);
        const int64_t pos = bench_replayed_position(slot, f.channel);
        int64_t checksum = 0;
        const auto t0 = Clock::now();
        buffered.records = bench_buffered_read(slot, pos, replay.records, &checksum);
        buffered.seconds = seconds_since(t0);
        buffered.result = kWalkFound;
        buffered.right = buffered.records == replay.records && checksum > 0;
    }
    // The three locks a plain step takes and lets go (the slot's, a try of
    // the decoder's, the values'), alone: a floor under the plain replay
    // that no walk or decode can lower.
    Figure locks{"the plain step's three locks alone"};
    {
        std::mutex decoder;  // the consumer's decoder is a std::mutex too
        const auto t0 = Clock::now();
        for (; locks.records < steps; ++locks.records) {
            if (g_slot_read_lock) g_slot_read_lock->enter();
            const bool own = decoder.try_lock();
            g_acq_values_lock.lock_unhooked();
            g_acq_values_lock.unlock();
            if (own) decoder.unlock();
            if (g_slot_read_lock) g_slot_read_lock->leave();
        }
        locks.seconds = seconds_since(t0);
        locks.result = kWalkFound;
        locks.right = g_slot_read_lock != nullptr;
    }

    SearchStart start;
    start.slot = slot;
    start.file_start = f.start_time;
    start.file_end = f.end_time;
    start.channel = f.channel;
    int32_t last_state = 0;
    const core::ChannelGroup* group = acq_channel_group(0);
    auto pattern = [&](Figure& fig, int direction, int64_t cursor, uint8_t end_bit_condition, int64_t expected) {
        rows.rows[f.fault_bit].search_condition = 0x10;
        rows.rows[f.end_bit].search_condition = end_bit_condition;
        start.direction = direction;
        start.cursor_time = cursor;
        SearchHit hit;
        // As the window's search: each step decodes and scales only the rows
        // its test reads, the whole last packet and group once the walk has ended.
        const std::vector<int> tested = pattern_tested_entries({rows.rows, rows.count, group}, kTestLevel);
        std::vector<const AddressRecord*> read;
        for (int i : tested) read.push_back(rows.rows[i].record);
        const auto t0 = Clock::now();
        acq_replay_decode_only(read.data(), int(read.size()));
        fig.result = walk_pattern_times(
            start,
            [&] {
                // After the first step only the tested rows are saved again.
                const std::vector<int>* saved = fig.records++ == 0 ? nullptr : &tested;
                channel_group_update_entries(0, tested.data(), int(tested.size()));
                return test_pattern_condition({rows.rows, rows.count, group}, kTestLevel, direction, &last_state,
                                              saved, &tested) == -1;
            },
            &hit);
        acq_replay_decode_all();
        channel_group_update_values(0);
        fig.seconds = seconds_since(t0);
        fig.right = hit.time == expected;
    };
    Figure forward{"forward bit pattern, hit at the end"};
    pattern(forward, kSearchForward, f.start_time, 0x10, f.end_pattern.first_time);
    Figure backward{"backward bit pattern, hit 50 minutes back"};
    pattern(backward, kSearchBackward, f.end_time, 0x20, f.back_pattern.last_time + f.scan_interval);

    Figure analog{"backward analogue value, hit near the end"};
    {
        const AddressRecord& a = g_project_config->live()->address_records[size_t(f.signals[size_t(f.analog_signal)].record)];
        const double limit = (f.normal_high + f.place_low) / 2;
        start.direction = kSearchBackward;
        start.cursor_time = f.end_time;
        SearchHit hit;
        const int entry = f.analog_signal;  // row i is entry i of group 0
        const AddressRecord* read = &a;
        const auto t0 = Clock::now();
        acq_replay_decode_only(&read, 1);
        analog.result = walk_analog_times(
            start,
            [&] {
                ++analog.records;
                channel_group_update_entries(0, &entry, 1);
                return CompareAnalogValues(a.scaled_value, limit, ">", float(a.factor)) == 1;
            },
            &hit);
        acq_replay_decode_all();
        channel_group_update_values(0);
        analog.seconds = seconds_since(t0);
        analog.right = hit.time == f.analog_place.last_time;
    }
    // The whole file forward from its start: the REAL signal never exceeds
    // its place's highest value, so there is no hit.
    Figure whole{"forward analogue value, whole file, no hit"};
    whole.expected = kWalkNotFound;
    {
        const AddressRecord& a = g_project_config->live()->address_records[size_t(f.signals[size_t(f.analog_signal)].record)];
        const int entry = f.analog_signal;
        const AddressRecord* read = &a;
        start.direction = kSearchForward;
        start.cursor_time = f.start_time - 1;
        SearchHit hit;
        const auto t0 = Clock::now();
        acq_replay_decode_only(&read, 1);
        whole.result = walk_analog_times(
            start,
            [&] {
                ++whole.records;
                channel_group_update_entries(0, &entry, 1);
                return CompareAnalogValues(a.scaled_value, f.place_high + 1, ">", float(a.factor)) == 1;
            },
            &hit);
        acq_replay_decode_all();
        channel_group_update_values(0);
        whole.seconds = seconds_since(t0);
        whole.right = whole.records == f.records;  // a step at every record
    }
    // One bit's statistics over the whole file. The bit as the file holds
    // it: its time at 1 and 0 up to the last record, and its changes.
    Figure statistics{"statistics of one bit, whole file"};
    {
        using namespace korvex::analysis;
        const int bit = 0;
        BitStatistics want;
        for (int64_t i = 0; i < f.records; ++i) {
            const uint32_t v = bench_signal_raw(f, bit, i);
            if (i > 0 && v != bench_signal_raw(f, bit, i - 1)) ++want.changes;
            if (i + 1 < f.records) (v ? want.time_at_1 : want.time_at_0) += f.scan_interval;
        }
        SlotStatisticsSource source(slot, f.channel, 0, bit);
        StatWalk walk;
        walk.kind = kStatTimeStamped;
        walk.start = f.start_time;
        walk.end = f.end_time;
        BitStatistics got;
        const auto t0 = Clock::now();
        const int result = compute_bit_statistics(source, walk, true, &got);
        statistics.seconds = seconds_since(t0);
        statistics.records = f.records;
        statistics.result = result == kStatDone ? kWalkFound : kWalkNotFound;
        statistics.right = got.time_at_1 == want.time_at_1 && got.time_at_0 == want.time_at_0 &&
                           got.changes == want.changes;
        std::printf("statistics: at 1 %lld, at 0 %lld ticks, %d changes (the file: %lld, %lld, %d)\n",
                    (long long)got.time_at_1, (long long)got.time_at_0, got.changes, (long long)want.time_at_1,
                    (long long)want.time_at_0, want.changes);
    }
    for (const Figure* fig : {&replay, &held, &buffered, &locks, &forward, &backward, &analog, &whole, &statistics})
        print(*fig);
    const double buffered_rate = double(buffered.records) / buffered.seconds;
    std::printf("replay / buffered read: %.3f\n", (double(replay.records) / replay.seconds) / buffered_rate);
    std::printf("replay under a walk's hold / buffered read: %.3f\n", (double(held.records) / held.seconds) / buffered_rate);
    auto ns = [](const Figure& fig) { return fig.seconds * 1e9 / double(fig.records); };
    std::printf("ns per record: replay %.1f, under a walk's hold %.1f, buffered read %.1f, the plain step's locks %.1f\n",
                ns(replay), ns(held), ns(buffered), ns(locks));

    signal_slot_close(&slot);
    signal_rows_free(&rows.rows);
    set_channel_group(0, 0, nullptr);
    acq_runtime_shutdown();
    g_quellix_api.sb_deinit();
    bool all_right = true;
    for (const Figure* fig : {&replay, &held, &buffered, &locks, &forward, &backward, &analog, &whole, &statistics})
        all_right = all_right && fig->right && fig->result == fig->expected;
    return all_right ? 0 : 2;
}
