// The CSV export of a large recording (3 signals: a bit, a word and a REAL;
// or 16: six bits, five words and five REALs; one record per ms, recorded
// through the whole road by the text import): rows per second, MB/s and
// peak RSS of the export at every stored record and with a fixed step of
// 2 ms, beside a plain fprintf loop writing the same times and values; each
// export's lines are compared with the loop's, and a difference fails. A
// small timing program; prints its figures. With several rounds the three
// runs take turns, so that a change in the machine's load falls on each of
// them alike, and the ratios of each round and their median are printed.
// Usage: text_export_bench [records] [signals: 3 or 16] [rounds]   (default 10000000 3 1)

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis_bench_support.h"
#include "bench_check.h"
#include "analysis/export/export_settings.h"
#include "analysis/export/text_export.h"
#include "analysis/import/text_import.h"
#include "core/acquisition/acquisition.h"
#include "core/acquisition/driver_types.h"
#include "core/consumer/packet_consumer.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/signal_slots.h"
#include "platform/message_box.h"

namespace fs = std::filesystem;
using namespace analysis_bench;
using namespace korvex::analysis;
using namespace korvex::core;

namespace {

constexpr int kGroup = 5;

int bit_of(long i) { return int((i >> 3) & 1); }
long word_of(long i) { return i % 65536; }
double real_of(long i) { return double(i % 1000) * 0.25; }

// The signals of the two layouts: name and value format (1 bit, 3 word, 7 REAL).
struct BenchSignal {
    const char* name;
    uint16_t format;
};
constexpr BenchSignal kSignals3[] = {{"Lampe", 1}, {"MW 20", 3}, {"Wert", 7}};
constexpr BenchSignal kSignals16[] = {{"Lampe", 1}, {"MW 20", 3}, {"Wert", 7}, {"B1", 1},  {"B2", 1}, {"B3", 1},
                                      {"B4", 1},    {"B5", 1},    {"W1", 3},   {"W2", 3},  {"W3", 3}, {"W4", 3},
                                      {"R1", 7},    {"R2", 7},    {"R3", 7},   {"R4", 7}};

void write_table(const std::string& path, long rows, bool sixteen) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return;
    if (!sixteen) {
        std::fputs("Relativzeit;Lampe;MW 20;Wert\r\n", f);
        for (long i = 0; i < rows; ++i)
            std::fprintf(f, "%ld;%d;%ld;%.2f\r\n", i + 1, bit_of(i), word_of(i), real_of(i));
    } else {
        std::fputs("Relativzeit;Lampe;MW 20;Wert;B1;B2;B3;B4;B5;W1;W2;W3;W4;R1;R2;R3;R4\r\n", f);
        for (long i = 0; i < rows; ++i)
            std::fprintf(f, "%ld;%d;%ld;%.2f;%d;%d;%d;%d;%d;%ld;%ld;%ld;%ld;%.2f;%.2f;%.2f;%.2f\r\n", i + 1,
                         bit_of(i), word_of(i), real_of(i), bit_of(i + 1), bit_of(i + 2), bit_of(i + 3),
                         bit_of(i + 4), bit_of(i + 5), word_of(i + 1000), word_of(i + 2000), word_of(i + 3000),
                         word_of(i + 4000), real_of(i + 1), real_of(i + 2), real_of(i + 3), real_of(i + 4));
    }
    std::fclose(f);
}

// The clock of the recording's rows: its start date and time of day, and
// the date text of each day the rows reach (made once per day, outside the
// timed loops' cost as the export makes it).
struct PlainClock {
    SignalFileDate start{};
    long day = -1;
    char date[40] = "";
    // Milliseconds of the day and the date of the row `ms` after the start.
    long at(long ms) {
        const long since = (long(start[3]) * 3600 + start[2] * 60 + start[1]) * 1000 + ms;
        if (since / 86400000 != day) {
            day = since / 86400000;
            std::tm t{};
            t.tm_year = start[6] - 1900;
            t.tm_mon = start[5] - 1;
            t.tm_mday = start[4] + int(day);
            const std::time_t at = timegm(&t);
            gmtime_r(&at, &t);
            std::snprintf(date, sizeof date, "%02d.%02d.%04d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900);
        }
        return since % 86400000;
    }
};

// The same lines as the export writes, by one fprintf per line.
double plain_fprintf(const std::string& path, long rows, bool sixteen, const SignalFileDate& start) {
    PlainClock clock{start};
    const double t0 = now_s();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (!sixteen)
        std::fputs("Relativzeit;Datum;Absolutzeit;Lampe;MW 20;Wert;Trigger;Fehler\r\n", f);
    else
        std::fputs("Relativzeit;Datum;Absolutzeit;Lampe;MW 20;Wert;B1;B2;B3;B4;B5;W1;W2;W3;W4;R1;R2;R3;R4;"
                   "Trigger;Fehler\r\n",
                   f);
    for (long i = 0; i < rows; ++i) {
        const long ms = i + 1, c = clock.at(ms);
        if (!sixteen)
            std::fprintf(f, "%ld;%s;%02ld:%02ld:%02ld.%03ld;%d;%ld;%.2f;0;0\r\n", ms, clock.date, c / 3600000 % 24,
                         c / 60000 % 60, c / 1000 % 60, c % 1000, bit_of(i), word_of(i), real_of(i));
        else
            std::fprintf(f,
                         "%ld;%s;%02ld:%02ld:%02ld.%03ld;%d;%ld;%.2f;%d;%d;%d;%d;%d;%ld;%ld;%ld;%ld;%.2f;"
                         "%.2f;%.2f;%.2f;0;0\r\n",
                         ms, clock.date, c / 3600000 % 24, c / 60000 % 60, c / 1000 % 60, c % 1000, bit_of(i), word_of(i),
                         real_of(i), bit_of(i + 1), bit_of(i + 2), bit_of(i + 3), bit_of(i + 4), bit_of(i + 5),
                         word_of(i + 1000), word_of(i + 2000), word_of(i + 3000), word_of(i + 4000), real_of(i + 1),
                         real_of(i + 2), real_of(i + 3), real_of(i + 4));
    }
    std::fclose(f);
    return now_s() - t0;
}

// Whether each line of the export stands in the baseline: the header
// first, then the data line of each `step`-th millisecond (the baseline
// holds one per ms). Prints the first difference.
bool same_lines(const std::string& exported, const std::string& plain, long step, int64_t rows) {
    std::FILE* a = std::fopen(exported.c_str(), "rb");
    std::FILE* b = std::fopen(plain.c_str(), "rb");
    bool same = a && b;
    char x[512], y[512];
    int64_t line = 0;
    for (; same && std::fgets(x, sizeof x, a); ++line) {
        // The baseline's lines between two of the export's are passed over.
        for (long skip = line == 0 ? 0 : step - 1; skip > 0 && std::fgets(y, sizeof y, b);) --skip;
        if (!std::fgets(y, sizeof y, b) || std::strcmp(x, y) != 0) {
            std::printf("line %lld differs:\n  export:   %s  baseline: %s", (long long)line + 1, x, y);
            same = false;
        }
    }
    if (same && line != rows + 1) {
        std::printf("the export wrote %lld lines, the baseline's %lld rows ask %lld\n", (long long)line,
                    (long long)rows, (long long)rows + 1);
        same = false;
    }
    if (a) std::fclose(a);
    if (b) std::fclose(b);
    return same;
}

double report(const char* what, int64_t rows, double s, const std::string& file) {
    const double mb = double(fs::file_size(file)) / 1e6;
    std::printf("%-22s %10.0f rows/s  %7.1f MB/s  (%lld rows, %.1f MB, %.2f s)  peak RSS %ld MB\n", what,
                double(rows) / s, mb / s, static_cast<long long>(rows), mb, s, peak_rss_mb());
    return double(rows) / s;
}

}  // namespace

int main(int argc, char** argv) {
    const long records = argc > 1 ? std::atol(argv[1]) : 10000000;
    const bool sixteen = argc > 2 && std::atoi(argv[2]) == 16;
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 1;
    const BenchSignal* signals = sixteen ? kSignals16 : kSignals3;
    const int signal_count = sixteen ? 16 : 3;
    const fs::path dir = fs::temp_directory_path() / ("text_export_bench_" + std::to_string(getpid()));
    fs::create_directories(dir);
    const std::string table = (dir / "table.csv").string();
    write_table(table, records, sixteen);
    if (!start_road(dir)) {
        std::puts("the acquisition system did not start");
        return 1;
    }
    CTextImport engine;
    engine.SetColumnCount(signal_count + 1);
    engine.SetColumn(0, kColumnRelativeTime, 0, 0, "");
    for (int k = 0; k < signal_count; ++k)
        engine.SetColumn(k + 1, kColumnSignal, kS7TypeId, signals[k].format, signals[k].name);
    engine.SetLayout(signal_count + 1, ';', true);
    double t0 = now_s();
    if (engine.Import(table) != 0) {
        std::puts("the recording could not be made");
        return 1;
    }
    const std::string recording = table + ".sps";
    std::printf("recording: %ld records of %d signals, %.1f MB signal file, made in %.1f s\n", records, signal_count,
                double(fs::file_size(recording)) / 1e6, now_s() - t0);

    int slot = -1;
    if (signal_file_open_into_slot(recording, &slot, -1, -1) != kSlotOpened || !signal_slot_activate(slot, 0)) {
        std::puts("the recording could not be opened");
        return 1;
    }
    std::vector<ExportRow> rows;
    std::vector<AddressRecord*> records_of_rows;
    for (int k = 0; k < signal_count; ++k)
        g_project_config->live()->for_each_used([&](int, AddressRecord& r) {
            if (std::strcmp(r.symbol, signals[k].name) == 0) {
                rows.push_back({r.address, r.symbol, &r});
                records_of_rows.push_back(&r);
            }
        });
    auto* list = static_cast<AddressRecord**>(
        g_quellix_api.xmalloc_intern(int(records_of_rows.size() * sizeof(AddressRecord*))));
    for (size_t i = 0; i < records_of_rows.size(); ++i) list[i] = records_of_rows[i];
    set_channel_group(kGroup, int(records_of_rows.size()), list);
    void* mine = list;
    g_quellix_api.xfree_intern(&mine);
    int64_t start = 0, end = 0;
    SignalFileDate date{};
    signal_slot_time_range(slot, &start, &end, &date);

    const std::string out = (dir / "export.csv").string();
    const std::string baseline = (dir / "plain.csv").string();
    const struct {
        const char* what;
        float interval;
        uint32_t flag;
        long step_ms;  // the export's rows: every step_ms-th of the baseline's
        int64_t rows;
    } runs[] = {
        {"export, every record", kExportFixedInterval, kExportSemicolon | kExportHeader | kExportEveryRecord, 1,
         records},
        {"export, 2 ms step", 1.0f / 20, kExportSemicolon | kExportHeader, 2, records / 2},
    };
    // Per round: rows/s of the plain loop, then of each export, whose lines
    // are then compared with the baseline's.
    std::vector<double> ratio[2];
    bool right = true;
    for (int round = 0; round < rounds; ++round) {
        double rate[2] = {0, 0};
        const double s = plain_fprintf(baseline, records, sixteen, date);
        const double plain = report("plain fprintf", records, s, baseline);
        for (size_t k = 0; k < 2; ++k) {
            const auto& run = runs[k];
            TextExportRequest r;
            r.file = out;
            r.start = start;
            r.end = end;
            r.header = 1;
            r.interval = run.interval;
            r.flag = run.flag;
            r.per_sample = (run.flag & kExportEveryRecord) ? 1 : 0;
            r.slot = slot;
            r.group = kGroup;
            r.rows = rows;
            r.cycle_mode = [] { return 0; };
            t0 = now_s();
            const TextExportResult result = ExportText(r);
            rate[k] = report(run.what, result.rows, now_s() - t0, out);
            bench_check::flip_text_file(out);
            if (!same_lines(out, baseline, run.step_ms, run.rows)) {
                std::printf("%s: WRONG, its lines are not the baseline's\n", run.what);
                right = false;
            }
        }
        for (size_t k = 0; k < 2; ++k) ratio[k].push_back(rate[k] / plain);
        if (rounds > 1)
            std::printf("round %d: rows/s of the export over those of fprintf: every record %.3f, 2 ms step %.3f\n",
                        round + 1, ratio[0].back(), ratio[1].back());
    }
    if (rounds > 1)
        for (size_t k = 0; k < 2; ++k)
            std::printf("%-22s median ratio to fprintf %.3f (%.3f-%.3f) over %d rounds\n", runs[k].what,
                        median_of(ratio[k]), *std::min_element(ratio[k].begin(), ratio[k].end()),
                        *std::max_element(ratio[k].begin(), ratio[k].end()), rounds);

    set_channel_group(kGroup, 0, nullptr);
    signal_slot_close(&slot);
    acq_system_stop();
    fs::remove_all(dir);
    return right ? 0 : 2;
}
