// Signal-file writer timing: data records through the writer against a plain
// pwrite of the same bytes, the close time as the reserve grows, and whole
// scans of 16 channels of 1000 addresses through the recording cache and the
// writer, as the packet consumer hands them over, with large records and with
// small ones.
//   signal_file_bench [folder] [records] [scans per channel] [largest reserve MB]   (default 256)
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "binding/quellix_api.h"
#include "core/recording/recording_cache.h"
#include "core/recording/recording_window.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/signal_file_format.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_file_writer.h"
#include "platform/file.h"

#include "bench_check.h"

using namespace korvex::core;
using Clock = std::chrono::steady_clock;

namespace {

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

SignalFileWriterHooks make_hooks(const std::string& path, int64_t reserve, int channels) {
    SignalFileWriterHooks h;
    h.signal_file_path = [path] { return path; };
    h.reserve_size = [reserve] { return reserve; };
    h.active_channels = [channels] {
        std::vector<int> v;
        for (int c = 0; c < channels; ++c) v.push_back(c);
        return v;
    };
    return h;
}

RecordHeader data_header(int64_t i, int channels) {
    RecordHeader h;
    h.time = i / channels + 1;
    h.length = 16;
    h.channel = uint8_t(i % channels);
    h.type = kRecData;
    return h;
}

bool g_wrong = false;

// The baseline's file: the encoded records and nothing else.
bool plain_right(const std::string& path, int64_t records, int channels, const uint8_t* payload) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    size_t at = 0;
    for (int64_t i = 0; i < records; ++i) {
        DecodedHeader d;
        const RecordHeader want = data_header(i, channels);
        if (decode_record_header(bytes.data() + at, bytes.size() - at, d) != HeaderDecode::kOk ||
            d.header.time != want.time || d.header.channel != want.channel || d.header.length != want.length ||
            bytes.size() - at - d.header_size < want.length ||
            !std::equal(payload, payload + want.length, bytes.begin() + std::ptrdiff_t(at + d.header_size))) {
            std::printf("record %lld (at byte %zu) is not the one written\n", (long long)i, at);
            return false;
        }
        at += d.header_size + want.length;
    }
    return at == bytes.size();
}

// Reads a written file back, its time index too, its flip first when one is
// asked for.
bool written_right(const std::string& path, int64_t start_time, int64_t end_time, int64_t count,
                   const std::function<bool(const SignalRecord&, int64_t)>& check) {
    bench_check::flip_signal_file(path);
    return bench_check::signal_file_header_right(path, start_time, end_time) &&
           bench_check::data_records_right(path, count, check) && bench_check::time_index_right(path);
}

// Scans of `channels` channels, each with `payload` bytes of values, through
// cache and writer: the consumer appends one entry per scan and advances.
// With `window` a trigger-controlled recording with one window of 1 s
// pre-time that stays open, so every entry waits for its pre-time to pass.
void cache_run(const std::string& sps, int channels, int payload_size, int64_t scans, bool window) {
    SignalFileWriter w(make_hooks(sps, 16 << 20, channels));
    RecordingCacheHooks ch;
    ch.active_channels = w.hooks().active_channels;
    cache_init(&w, ch);
    cache_attach_to_writer(w);
    std::vector<uint8_t> values(static_cast<size_t>(payload_size));
    for (size_t i = 0; i < values.size(); ++i) values[i] = uint8_t(i * 7);
    const auto t0 = Clock::now();
    if (w.recording_open(window ? kRecordingTriggered : kRecordingPermanent) != 1) {
        std::fprintf(stderr, "cannot create %s\n", sps.c_str());
        std::exit(1);
    }
    const int win = window ? recording_add_window(10000, 0) : -1;
    SdrvTimestamp t = 1;
    for (int64_t i = 0; i < scans; ++i, t += 10) {  // 1 kHz per channel
        for (int c = 0; c < channels; ++c) {
            values[0] = uint8_t(i + c);  // a changing value
            cache_add_entry(kEntryData, c, t, payload_size, values.data());
            recording_advance(t);
        }
        if (win >= 0 && i == 0) recording_open_window(win, t, kWindowOpenEnded);
    }
    w.recording_close(t);
    const double secs = seconds_since(t0);
    // Each channel's scans in time order, its value byte as written.
    std::vector<int64_t> seen(size_t(channels), 0);
    const bool right = written_right(sps, 1, t, scans * channels, [&](const SignalRecord& rec, int64_t) {
        const int c = rec.header.channel;
        if (c >= channels || rec.payload.size() != size_t(payload_size)) return false;
        const int64_t i = seen[size_t(c)]++;
        return rec.header.time == 1 + i * 10 && rec.payload[0] == uint8_t(i + c);
    });
    if (!right) {
        std::printf("%s: WRONG, the file does not hold the scans written\n", window ? "window" : "permanent");
        g_wrong = true;
    }
    const double mb = double(std::filesystem::file_size(sps)) / (1024.0 * 1024.0);
    const double records = double(scans) * channels;
    std::printf("%-9s: %lld records in %.3f s  %.0f records/s  %.1f MB/s  (file %.1f MB; %.1f s of recording "
                "at 1 kHz, %.1fx real time)\n",
                window ? "window" : "permanent", (long long)(scans * channels), secs, records / secs, mb / secs, mb,
                double(scans) / 1000.0, double(scans) / 1000.0 / secs);
    cache_free();
    std::filesystem::remove(sps);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
    const int64_t records = argc > 2 ? std::atoll(argv[2]) : 10'000'000;
    const int64_t cache_scans = argc > 3 ? std::atoll(argv[3]) : 20'000;
    const int64_t largest_reserve_mb = argc > 4 ? std::atoll(argv[4]) : 256;
    const int channels = 8;
    const std::string sps = dir + "/bench_" + std::to_string(::getpid()) + ".sps";
    uint8_t payload[16];
    for (int i = 0; i < 16; ++i) payload[i] = uint8_t(i * 13);

    // 1. Through the writer: encoding, time index, channel states, closing.
    int64_t file_bytes = 0;
    double t_writer = 0;
    {
        SignalFileWriter w(make_hooks(sps, 16 << 20, channels));
        const auto t0 = Clock::now();
        if (w.recording_open(kRecordingPermanent) != 1) {
            std::fprintf(stderr, "cannot create %s\n", sps.c_str());
            return 1;
        }
        w.recording_note_first_time(1);
        for (int64_t i = 0; i < records; ++i) {
            const RecordHeader h = data_header(i, channels);
            if (!w.write_data_record(h, payload)) {
                std::fprintf(stderr, "write failed at %lld\n", (long long)i);
                return 1;
            }
        }
        w.recording_close(records / channels + 1);
        t_writer = seconds_since(t0);
        file_bytes = int64_t(std::filesystem::file_size(sps));
    }
    if (!written_right(sps, 1, data_header(records - 1, channels).time, records, [&](const SignalRecord& rec, int64_t i) {
            const RecordHeader h = data_header(i, channels);
            return rec.header.time == h.time && rec.header.channel == h.channel && rec.payload.size() == 16 &&
                   std::equal(rec.payload.begin(), rec.payload.end(), payload);
        })) {
        std::printf("writer: WRONG, the file does not hold the records written\n");
        g_wrong = true;
    }
    std::filesystem::remove(sps);

    // 2. The same record bytes with plain pwrite calls of the same size.
    double t_plain = 0;
    int64_t plain_bytes = 0;
    {
        platform::File f;
        const auto t0 = Clock::now();
        if (!f.open(sps, platform::File::kCreate)) return 1;
        std::vector<uint8_t> buf;
        buf.reserve(80 * 1024);
        int64_t off = 0;
        for (int64_t i = 0; i < records; ++i) {
            const RecordHeader h = data_header(i, channels);
            uint8_t head[kMaxEncodedHeaderSize];
            const size_t hs = encode_record_header(h.time, h.length, h.type, h.channel, head);
            buf.insert(buf.end(), head, head + hs);
            buf.insert(buf.end(), payload, payload + 16);
            if (buf.size() >= 64 * 1024) {
                off += int64_t(f.pwrite(buf.data(), buf.size(), off));
                buf.clear();
            }
        }
        off += int64_t(f.pwrite(buf.data(), buf.size(), off));
        f.close();
        t_plain = seconds_since(t0);
        plain_bytes = off;
    }
    // The plain file has no index: an index flip is the writer's alone.
    if (const auto flip = bench_check::asked_flip(); flip == bench_check::Flip::kHeader || flip == bench_check::Flip::kValue)
        bench_check::flip_bit_at(sps, plain_bytes / 2);
    if (!plain_right(sps, records, channels, payload)) {
        std::printf("pwrite: WRONG, the file does not hold the records written\n");
        g_wrong = true;
    }
    std::filesystem::remove(sps);

    const double mb = 1024.0 * 1024.0;
    std::printf("records %lld, 8 channels, 16-byte payload\n", (long long)records);
    std::printf("writer : %.3f s  %.2f M records/s  %.1f MB/s  (file %.1f MB incl. indexes)\n", t_writer,
                double(records) / t_writer / 1e6, double(file_bytes) / mb / t_writer, double(file_bytes) / mb);
    std::printf("pwrite : %.3f s  %.2f M records/s  %.1f MB/s  (%.1f MB)\n", t_plain,
                double(records) / t_plain / 1e6, double(plain_bytes) / mb / t_plain, double(plain_bytes) / mb);
    std::printf("writer / pwrite time ratio: %.2f\n", t_writer / t_plain);

    // 3. Open and close as the reserve grows: an ordinary close (the reserve
    // only takes the closing records) and a close after a full disk moved
    // the whole reserve's worth of records there.
    std::printf("\nreserve MB | open ms | close ms | close after full disk ms (reserve used MB)\n");
    for (int64_t reserve_mb : {1, 16, 64, 256}) {
        if (reserve_mb > largest_reserve_mb) break;
        const int64_t reserve = reserve_mb << 20;
        double open_ms = 0, close_ms = 0, full_ms = 0, used_mb = 0;
        for (int full = 0; full < 2; ++full) {
            SignalFileWriter w(make_hooks(sps, reserve, channels));
            auto t0 = Clock::now();
            if (w.recording_open(kRecordingPermanent) != 1) return 1;
            if (!full) open_ms = seconds_since(t0) * 1e3;
            w.recording_note_first_time(1);
            if (full) w.recording_switch_to_reserve();
            // Fill 90 % of the reserve on the full-disk run, 1000 records otherwise.
            const int64_t n = full ? reserve * 9 / 10 / 21 : 1000;
            for (int64_t i = 0; i < n; ++i) w.write_data_record(data_header(i, channels), payload);
            if (full) used_mb = double(w.position() - kSignalFileDataStart) / mb;
            t0 = Clock::now();
            w.recording_close(n / channels + 1);
            (full ? full_ms : close_ms) = seconds_since(t0) * 1e3;
            // The records moved to the reserve are in the file too.
            if (!written_right(sps, 1, data_header(n - 1, channels).time, n, [&](const SignalRecord& rec, int64_t i) {
                    const RecordHeader h = data_header(i, channels);
                    return rec.header.time == h.time && rec.header.channel == h.channel &&
                           std::equal(rec.payload.begin(), rec.payload.end(), payload) && rec.payload.size() == 16;
                })) {
                std::printf("reserve %lld MB%s: WRONG, the file does not hold the records written\n",
                            (long long)reserve_mb, full ? " after a full disk" : "");
                g_wrong = true;
            }
            std::filesystem::remove(sps);
        }
        std::printf("%10lld | %7.2f | %8.2f | %8.2f (%.1f)\n", (long long)reserve_mb, open_ms, close_ms, full_ms,
                    used_mb);
    }

    // 4. Through cache and writer: 16 channels of 1000 two-byte values.
    if (bind_quellix(&g_quellix_api, QUELLIX_PATH) != 0) {
        std::fprintf(stderr, "cannot bind %s\n", QUELLIX_PATH);
        return 1;
    }
    std::printf("\n16 channels x 1000 addresses (2000-byte records), %lld scans per channel:\n",
                (long long)cache_scans);
    cache_run(sps, 16, 2000, cache_scans, false);
    cache_run(sps, 16, 2000, cache_scans, true);
    // Small records, as a text import or a few signals per channel give:
    // here the cache's own work per entry counts, not the bytes.
    std::printf("\n16 channels x 4 addresses (8-byte records), %lld scans per channel:\n",
                (long long)(cache_scans * 50));
    cache_run(sps, 16, 8, cache_scans * 50, false);
    cache_run(sps, 16, 8, cache_scans * 50, true);
    return g_wrong ? 2 : 0;
}
