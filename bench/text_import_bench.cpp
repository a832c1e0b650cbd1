// The text import of a large table (relative time, 8 bool, a word and a
// REAL column): rows per second of a plain fgets + strtod loop over the
// file, of the import's text layer alone (lines, fields, row time, row
// encoding with a stand-in parser), and of the whole road (the S7 driver's
// parser, one packet per row through the packet consumer into a signal
// file, read back and checked record by record) with its processor time
// per row, and the check that each value fits its register alone; peak RSS
// after each. A small timing program; prints its figures.
// With several rounds the three runs take turns, so that a change in the
// machine's load falls on each of them alike, and the ratios of each round
// to the plain loop and their median are printed.
// Usage: text_import_bench [rows] [road rows] [rounds]   (default 10000000 10000000 1)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis_bench_support.h"
#include "bench_check.h"
#include "analysis/import/import_text.h"
#include "analysis/import/row_encoder.h"
#include "analysis/import/text_import.h"
#include "core/acquisition/acquisition.h"
#include "core/acquisition/driver_types.h"
#include "core/config/program_settings.h"
#include "core/signal_files/signal_file_format.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/signal_file_reader.h"
#include "platform/message_box.h"

namespace fs = std::filesystem;
using namespace analysis_bench;
using namespace korvex::analysis;
using namespace korvex::core;

namespace {

constexpr int kColumns = 11;

void write_table(const std::string& path, long rows) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    std::fputs("Relativzeit;B0;B1;B2;B3;B4;B5;B6;B7;MW 20;Wert\r\n", f);
    for (long i = 0; i < rows; ++i) {
        std::fprintf(f, "%ld", i * 10);
        for (int b = 0; b < 8; ++b) std::fprintf(f, ";%d", int((i >> b) & 1));
        std::fprintf(f, ";%ld;%.3f\r\n", i % 65536, double(i) * 0.25);
    }
    std::fclose(f);
}

// The plain loop: every field of every line through strtod.
double fgets_strtod(const std::string& path, long* rows_out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    char line[1000];
    long rows = 0;
    double sum = 0;
    const double t0 = now_s();
    std::fgets(line, sizeof line, f);
    while (std::fgets(line, sizeof line, f)) {
        char* p = line;
        for (int c = 0; c < kColumns; ++c) {
            sum += std::strtod(p, &p);
            if (*p == ';') ++p;
        }
        ++rows;
    }
    const double s = now_s() - t0;
    std::fclose(f);
    if (sum == -1) std::puts("");  // keeps the loop
    *rows_out = rows;
    return s;
}

// The import's text layer over the same file, without the recording road.
double text_layer(const std::string& path, long* rows_out) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return 0;
    ImportLineReader reader;
    reader.attach(f);
    std::vector<RowValueSlot> slots;
    for (int b = 0; b < 8; ++b) slots.push_back({1 + b, 1, 2, 0, b});
    slots.push_back({9, 3, 8, 1, -1});
    slots.push_back({10, 0x1007, 32, 3, -1});
    const RowFieldParser parse = [](const RowValueSlot& s, std::string_view field, double* v) {
        if (s.format == 1) {
            *v = !field.empty() && field[0] == '0' ? 0 : 1;
            return 0;
        }
        const std::string text(field);
        *v = std::strtod(text.c_str(), nullptr);
        return 0;
    };
    std::vector<std::string_view> fields;
    uint8_t scan[7];
    std::string line;
    long rows = 0;
    int64_t last = 0;
    const double t0 = now_s();
    reader.read_line(line, true);
    while (reader.read_line(line, false)) {
        split_fields(line, ';', fields);
        last = relative_time_ticks(fields[0]);
        encode_row(fields, slots, parse, scan, sizeof scan);
        ++rows;
    }
    const double s = now_s() - t0;
    std::fclose(f);
    if (last < 0) std::puts("");
    *rows_out = rows;
    return s;
}

// The road's check that each value fits its register, alone: the table's
// word and REAL values of `rows` rows, as the import checks them; seconds.
double value_check(long rows) {
    long held = 0;
    const double t0 = now_s();
    for (long i = 0; i < rows; ++i) {
        held += register_holds(double(i % 65536), 8);
        held += register_holds(double(i) * 0.25, 32);
    }
    const double s = now_s() - t0;
    if (held != 2 * rows) std::puts("value check: a value of the table does not fit its register");
    return s;
}

// User and system time of the whole process.
double process_cpu_s() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double thread_cpu_s() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The signal file read back: its header, and one data record per table
// row at the row's time (row i at i * 10 ms; the first, at the start, one
// tick in) holding the row's values as the driver's scan lays them out:
// each of the eight bits in a byte of its own, the word after them, then
// the REAL.
// Prints the first difference.
bool records_read_back(const std::string& path, long rows) {
    using namespace korvex::core;
    const auto time_of = [](int64_t i) { return i == 0 ? int64_t(1) : i * 100; };
    bench_check::flip_signal_file(path);
    // The import ends its recording one tick after the last row.
    if (!bench_check::signal_file_header_right(path, time_of(0), time_of(rows - 1) + 1)) return false;
    return bench_check::data_records_right(
        path, rows,
        [&](const SignalRecord& rec, int64_t i) {
            uint8_t want[14] = {};
            for (int b = 0; b < 8; ++b) want[b] = uint8_t((i >> b) & 1);
            sf_put_u16(want + 8, uint16_t(i % 65536));
            sf_put_u32(want + 10, real_bits_of(double(i) * 0.25));
            return rec.header.time == time_of(i) && rec.payload.size() == sizeof want &&
                   std::equal(rec.payload.begin(), rec.payload.end(), want);
        },
        true);
}

}  // namespace

int main(int argc, char** argv) {
    const long rows = argc > 1 ? std::atol(argv[1]) : 10000000;
    const long road_rows = argc > 2 ? std::atol(argv[2]) : rows;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const fs::path dir = fs::temp_directory_path() / ("text_import_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string table = (dir / "table.csv").string();
    const std::string road_table = (dir / "road.csv").string();
    write_table(table, rows);
    if (road_rows != rows) write_table(road_table, road_rows);
    std::printf("table: %ld rows, %.1f MB\n", rows, double(fs::file_size(table)) / 1e6);

    if (!start_road(dir)) {
        std::puts("the acquisition system did not start");
        return 1;
    }
    CTextImport engine;
    const std::vector<std::string> signals = {"B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "MW 20", "Wert"};
    engine.SetColumnCount(kColumns);
    engine.SetColumn(0, kColumnRelativeTime, 0, 0, "");
    for (int c = 1; c < kColumns; ++c)
        engine.SetColumn(c, kColumnSignal, kS7TypeId, c <= 8 ? 1 : c == 9 ? 3 : 7, signals[size_t(c - 1)]);
    engine.SetLayout(kColumns, ';', true);
    const std::string input = road_rows != rows ? road_table : table;

    // Per round: the plain loop, the text layer, the whole road, each over
    // the same file as in every other round.
    std::vector<double> road_ratio, layer_ratio, road_rate;
    int result = 0;
    for (int round = 0; round < rounds && result == 0; ++round) {
        long n = 0;
        double s = fgets_strtod(table, &n);
        const double plain = double(n) / s;
        std::printf("fgets + strtod:      %10.0f rows/s  (%ld rows, %.2f s)  peak RSS %ld MB\n", plain, n, s,
                    peak_rss_mb());
        s = text_layer(table, &n);
        const double layer = double(n) / s;
        std::printf("text layer:          %10.0f rows/s  (%ld rows, %.2f s)  peak RSS %ld MB\n", layer, n, s,
                    peak_rss_mb());

        const double cpu0 = process_cpu_s(), own0 = thread_cpu_s();
        const double t0 = now_s();
        result = engine.Import(input);
        s = now_s() - t0;
        const double cpu = process_cpu_s() - cpu0, own = thread_cpu_s() - own0;
        const double road = double(road_rows) / s;
        std::printf("whole road:          %10.0f rows/s  (%ld rows, %.2f s, result 0x%X, %.1f MB signal file)"
                    "  peak RSS %ld MB\n",
                    road, road_rows, s, unsigned(result), double(fs::file_size(input + ".sps")) / 1e6,
                    peak_rss_mb());
        // Both threads' processor time: what the road costs, apart from waits.
        std::printf("whole road's CPU:    %10.2f us per row  (%.2f cores; the importing thread %.2f us per row, "
                    "the other threads %.2f)\n",
                    cpu * 1e6 / double(road_rows), cpu / s, own * 1e6 / double(road_rows),
                    (cpu - own) * 1e6 / double(road_rows));
        // Inside the road's time; shown apart, so that its share is seen.
        const double check = value_check(road_rows);
        std::printf("value check alone:   %10.1f ns per row  (%.2f %% of the whole road's time)\n",
                    check * 1e9 / double(road_rows), 100 * check / s);
        if (result == 0 && !records_read_back(input + ".sps", road_rows)) {
            std::puts("whole road: WRONG, the signal file does not hold the table's rows");
            result = -1;
        }
        road_ratio.push_back(road / plain);
        layer_ratio.push_back(layer / plain);
        road_rate.push_back(road);
        if (rounds > 1)
            std::printf("round %d: rows/s over those of fgets + strtod: whole road %.3f, text layer %.3f\n",
                        round + 1, road_ratio.back(), layer_ratio.back());
    }
    if (rounds > 1 && result == 0) {
        const auto line = [&](const char* what, const std::vector<double>& v) {
            std::printf("%-22s median ratio to fgets + strtod %.3f (%.3f-%.3f) over %d rounds\n", what,
                        median_of(v), *std::min_element(v.begin(), v.end()),
                        *std::max_element(v.begin(), v.end()), rounds);
        };
        line("whole road", road_ratio);
        line("text layer", layer_ratio);
        std::printf("whole road, median:  %10.0f rows/s\n", median_of(road_rate));
    }
    acq_system_stop();
    fs::remove_all(dir);
    return result == 0 ? 0 : 1;
}
