#include "signal_window_bench_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "binding/quellix_api.h"
#include "core/config/config_chunk.h"
#include "core/consumer/packet_consumer.h"
#include "core/consumer/running_range.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_file_writer.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "korvex/address_record.h"

#include "bench_check.h"

namespace korvex::bench {

using namespace korvex::core;

namespace {

// Raise when the contents change: older copies in the shared folder are then
// written anew under the new name.
constexpr int kLayout = 2;
constexpr int kChannel = 5;
constexpr int kBits = 64, kWords = 24, kReals = 12;
constexpr int kSignals = kBits + kWords + kReals;
constexpr int kWordBase = kBits / 8;                 // byte offset of the first word
constexpr int kRealBase = kWordBase + 2 * kWords;    // byte offset of the first REAL
constexpr int kScanSize = kRealBase + 4 * kReals;
constexpr int64_t kInterval = 10;                    // 1 ms
constexpr int64_t kStart = 10'000;
constexpr int kFaultBit = 62, kEndBit = 63;
constexpr int kAnalog = kSignals - 1;
constexpr int64_t kFiftyMinutes = 50 * 60 * 1000;    // in scans
constexpr int64_t kTenMinutes = 10 * 60 * 1000;
constexpr int kBitRowHeight = 15, kRegisterRowHeight = 40, kRowGap = 5;

uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

const std::array<float, 4096>& sine_table() {
    static const std::array<float, 4096> t = [] {
        std::array<float, 4096> s{};
        for (size_t k = 0; k < s.size(); ++k) s[k] = float(std::sin(2 * M_PI * double(k) / double(s.size())));
        return s;
    }();
    return t;
}

// sin(2 pi i / period) from the table.
float sine(int64_t i, int64_t period) { return sine_table()[size_t((i % period) * 4096 / period)]; }

struct Places {
    BenchPlace end, back, analog;
};

BenchPlace place(int64_t first, int64_t count) {
    return {first, first + count - 1, kStart + first * kInterval, kStart + (first + count - 1) * kInterval};
}

Places places_of(int64_t records) {
    Places p;
    p.end = place(records - 2000, 1000);
    p.analog = place(records - 6000, 2000);
    p.back = place(records > kFiftyMinutes + 10'000 ? records - kFiftyMinutes : records / 2, 1000);
    return p;
}

bool inside(const BenchPlace& p, int64_t i) { return i >= p.first_record && i <= p.last_record; }

// Square waves of many periods (from 3 ms to minutes), some as short pulses.
uint32_t bit_value(int k, int64_t i, const Places& p) {
    if (k == kFaultBit) return inside(p.end, i) || inside(p.back, i) ? 1 : 0;
    if (k == kEndBit) return inside(p.end, i) ? 1 : 0;
    static constexpr int64_t kHalf[12] = {3, 8, 25, 60, 150, 400, 1000, 2500, 7000, 20000, 60000, 180000};
    const int64_t half = kHalf[k % 12] * (1 + (k / 12) % 3);
    const int64_t at = i + 131 * k;
    if (k % 5 == 4) return at % (2 * half) < std::max<int64_t>(1, half / 8) ? 1 : 0;
    return uint32_t((at / half) & 1);
}

// A counter, a triangle, set points changing each minute and a noisy level.
uint32_t word_value(int j, int64_t i) {
    switch (j % 4) {
        case 0: return uint32_t(((i + 977 * j) / (1 + j)) & 0xFFFF);
        case 1: {
            const int64_t period = 2000 * (j + 1), at = i % period;
            return uint32_t(20000 * (at < period / 2 ? at : period - at) / (period / 2));
        }
        case 2: return uint32_t(100 * (mix(uint64_t((i + 7000 * j) / 60000) * 31 + uint64_t(j)) % 50));
        default: return uint32_t(5000 + int(2000 * sine(i, 5000 * (j + 1))) + int(mix(uint64_t(i) ^ uint64_t(j) << 40) % 50));
    }
}

// Sine waves of 3 s to 36 s with a little noise, in 10..90.
float real_value(int m, int64_t i, const Places& p) {
    const float noise = float(mix(uint64_t(i) * 13 + uint64_t(m)) % 1000) / 1000.0f - 0.5f;
    if (kBits + kWords + m == kAnalog && inside(p.analog, i)) return 155.0f + 4.0f * sine(i, 700) + noise;
    return 50.0f + 39.0f * sine(i, 3000 * (m + 1)) + noise;
}

uint32_t float_bits(float v) {
    uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

uint32_t raw_value(int s, int64_t i, const Places& p) {
    if (s < kBits) return bit_value(s, i, p);
    if (s < kBits + kWords) return word_value(s - kBits, i);
    return float_bits(real_value(s - kBits - kWords, i, p));
}

void fill_scan(int64_t i, const Places& p, uint8_t* scan) {
    for (int byte = 0; byte < kBits / 8; ++byte) {
        uint8_t v = 0;
        for (int b = 0; b < 8; ++b) v = uint8_t(v | bit_value(8 * byte + b, i, p) << b);
        scan[byte] = v;
    }
    for (int j = 0; j < kWords; ++j) sf_put_u16(scan + kWordBase + 2 * j, uint16_t(word_value(j, i)));
    for (int m = 0; m < kReals; ++m) sf_put_u32(scan + kRealBase + 4 * m, float_bits(real_value(m, i, p)));
}

std::vector<BenchSignal> signal_list() {
    std::vector<BenchSignal> v;
    for (int k = 0; k < kBits; ++k) {
        const char* name = k == kFaultBit ? "Stoerung" : k == kEndBit ? "Endlage" : nullptr;
        v.push_back({"E " + std::to_string(k / 8) + "." + std::to_string(k % 8),
                     name ? name : "Bit_" + std::to_string(k), kAddrTypeBit, k, k});
    }
    for (int j = 0; j < kWords; ++j)
        v.push_back({"MW " + std::to_string(20 + 2 * j), "Wort_" + std::to_string(j), kAddrTypeWord,
                     8 * (kWordBase + 2 * j), kBits + j});
    for (int m = 0; m < kReals; ++m)
        v.push_back({"MD " + std::to_string(100 + 4 * m), m == kReals - 1 ? "Temperatur" : "Analog_" + std::to_string(m),
                     kAddrTypeFloat, 8 * (kRealBase + 4 * m), kBits + kWords + m});
    return v;
}

std::vector<BenchEvent> event_list(int64_t records, const Places& p) {
    std::vector<BenchEvent> v;
    int n = 0;
    for (int64_t i = kTenMinutes / 2; i < records; i += kTenMinutes) v.push_back({kStart + i * kInterval, n++ % 3});
    v.push_back({p.back.first_time, 5});
    v.push_back({p.end.first_time, 4});
    std::stable_sort(v.begin(), v.end(), [](const BenchEvent& a, const BenchEvent& b) { return a.time < b.time; });
    return v;
}

// The live configuration: one record per signal, each in online set 0 at
// its row, rows stacked as the frame would.
void configure(const std::vector<BenchSignal>& signals) {
    ProjectConfigRecord& live = *g_project_config->live();
    live.reset(true);
    int bottom = 0;
    for (const BenchSignal& s : signals) {
        AddressRecord& r = live.address_records[size_t(s.record)];
        r.type = s.type;
        r.reference_count = r.use_counter = r.active_counter = 1;
        r.factor = 1;
        copy_text_field(r.address, sizeof r.address, s.address);
        copy_text_field(r.symbol, sizeof r.symbol, s.symbol);
        r.positions[0] = int16_t(s.record + 1);
        const int top = bottom + kRowGap;
        bottom = top + (s.type == kAddrTypeBit ? kBitRowHeight : kRegisterRowHeight);
        r.row_top[0] = r.values_b[0] = int16_t(top);
        r.row_bottom[0] = r.values_a[0] = int16_t(bottom);
        r.colours[0] = int32_t(mix(uint64_t(s.record)) & 0x7F7F7F);
    }
    live.signal_count = int16_t(signals.size());
    OnlineSet& set = live.online_sets[0];
    copy_text_field(set.name, sizeof set.name, "Benchmark");
    set.in_use = 1;
    set.member_count = int16_t(signals.size());
    set.window_index = -1;
    set.time_scale = 0.005f;
}

std::vector<uint8_t> address_table(const std::vector<BenchSignal>& signals) {
    std::vector<uint8_t> t(SCAN_STRUC_PAYLOAD_HEAD + 4 * signals.size());
    sf_put_u32(t.data(), uint32_t(kScanSize));
    sf_put_i64(t.data() + 4, kStart);
    for (size_t k = 0; k < signals.size(); ++k) {
        sf_put_u16(t.data() + SCAN_STRUC_PAYLOAD_HEAD + 4 * k, uint16_t(signals[k].record));
        sf_put_u16(t.data() + SCAN_STRUC_PAYLOAD_HEAD + 4 * k + 2, uint16_t(signals[k].bit_offset));
    }
    return t;
}

std::string stamp(int64_t records) {
    return "korvex signal-window benchmark recording, layout " + std::to_string(kLayout) + ", " +
           std::to_string(records) + " scans";
}

bool write(const SignalWindowBenchFile& f, const Places& p, const std::string& path, std::string* error) {
    SignalFileWriterHooks h;
    h.signal_file_path = [path] { return path; };
    h.reserve_size = [] { return int64_t(1 << 20); };
    h.active_channels = [] { return std::vector<int>{kChannel}; };
    h.config_chunk = [] { return serialize_live_configuration(-1); };
    h.local_date = [date = f.start_date] { return date; };
    SignalFileWriter w(h);
    if (w.recording_open(kRecordingPermanent) != 1) {
        if (error) *error = "cannot create " + path;
        return false;
    }
    w.recording_note_first_time(kStart);
    const std::vector<uint8_t> table = address_table(f.signals);
    bool ok = w.write_data_record(RecordHeader{kStart, uint16_t(table.size()), kChannel, kRecAddressTable, 0},
                                  table.data()) == 1;
    uint8_t scan[kScanSize];
    size_t next_event = 0;
    // The register signals' ranges as a recording's closing header holds
    // them: the values the file holds. A window scales its rows to them from
    // the start, so no drawing widens them.
    std::array<uint32_t, kWords> word_low, word_high;
    std::array<float, kReals> real_low, real_high;
    word_low.fill(UINT32_MAX);
    word_high.fill(0);
    real_low.fill(INFINITY);
    real_high.fill(-INFINITY);
    for (int64_t i = 0; ok && i < f.records; ++i) {
        const int64_t t = kStart + i * kInterval;
        fill_scan(i, p, scan);
        for (int j = 0; j < kWords; ++j) {
            const uint32_t v = sf_get_u16(scan + kWordBase + 2 * j);
            word_low[size_t(j)] = std::min(word_low[size_t(j)], v);
            word_high[size_t(j)] = std::max(word_high[size_t(j)], v);
        }
        for (int m = 0; m < kReals; ++m) {
            float v;
            std::memcpy(&v, scan + kRealBase + 4 * m, sizeof v);
            real_low[size_t(m)] = std::min(real_low[size_t(m)], v);
            real_high[size_t(m)] = std::max(real_high[size_t(m)], v);
        }
        ok = w.write_data_record(RecordHeader{t, uint16_t(kScanSize), kChannel, kRecData, 0}, scan) == 1;
        for (; ok && next_event < f.events.size() && f.events[next_event].time <= t; ++next_event) {
            uint8_t trigger[4];
            sf_put_i32(trigger, f.events[next_event].trigger);
            ok = w.write_data_record(RecordHeader{t, 4, kChannel, kRecTriggerEvent, 0}, trigger) == 1;
        }
    }
    auto& records = g_project_config->live()->address_records;
    for (int j = 0; j < kWords; ++j)
        acq_set_running_range(records[size_t(kBits + j)], {word_low[size_t(j)], word_high[size_t(j)]});
    for (int m = 0; m < kReals; ++m)
        acq_set_running_range(records[size_t(kBits + kWords + m)],
                              {float_bits(real_low[size_t(m)]), float_bits(real_high[size_t(m)])});
    if (w.recording_close(f.end_time) != 1 || !ok) {
        if (error) *error = "writing " + path + " failed (disk full?)";
        return false;
    }
    if (signal_file_write_comment(path, stamp(f.records)) != 1) {
        if (error) *error = "cannot write the comment of " + path;
        return false;
    }
    return true;
}

bool valid(const SignalWindowBenchFile& f) {
    SignalFileReader r;
    std::string comment;
    if (r.open(f.path) != SfResult::kOk || r.read_comment(comment) != SfResult::kOk) return false;
    const SignalFileDirectory& d = r.directory();
    return comment == stamp(f.records) && d.start_time == f.start_time && d.end_time == f.end_time &&
           d.trigger_event_count == int64_t(f.events.size());
}

// Held while a process checks and writes the file, so a second one waits
// and then reuses it.
class FolderLock {
public:
    explicit FolderLock(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        if (fd_ >= 0) ::flock(fd_, LOCK_EX);
    }
    ~FolderLock() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int fd_;
};

}  // namespace

std::string bench_data_folder() {
    const char* env = std::getenv("KORVEX_BENCH_DATA");
    const std::string folder =
        env && *env ? std::string(env) : (std::filesystem::temp_directory_path() / "korvex-bench").string();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

uint32_t bench_signal_raw(const SignalWindowBenchFile& f, int s, int64_t i) {
    return raw_value(s, i, places_of(f.records));
}

float bench_signal_real(const SignalWindowBenchFile& f, int s, int64_t i) {
    return real_value(s - kBits - kWords, i, places_of(f.records));
}

bool signal_window_bench_file(SignalWindowBenchFile& out, std::string* error, int64_t records) {
    if (records < 10'000) {
        if (error) *error = "at least 10,000 records";
        return false;
    }
    const Places p = places_of(records);
    SignalWindowBenchFile f;
    f.records = records;
    f.start_time = kStart;
    f.end_time = kStart + (records - 1) * kInterval;
    f.scan_interval = kInterval;
    f.channel = kChannel;
    f.start_date = SignalFileDate{0, 0, 0, 6, 2, 3, 2026};
    f.scan_size = kScanSize;
    f.signals = signal_list();
    f.fault_bit = kFaultBit;
    f.end_bit = kEndBit;
    f.end_pattern = p.end;
    f.back_pattern = p.back;
    f.analog_signal = kAnalog;
    f.normal_low = 10.5f;
    f.normal_high = 89.5f;
    f.place_low = 150.5f;
    f.place_high = 159.5f;
    f.analog_place = p.analog;
    f.events = event_list(records, p);
    const std::string folder = bench_data_folder();
    const std::string name = "signal_window_" + std::to_string(records) + "_v" + std::to_string(kLayout);
    f.path = folder + "/" + name + ".sps";
    configure(f.signals);

    FolderLock lock(folder + "/" + name + ".lock");
    if (!valid(f)) {
        const std::string temporary = folder + "/" + name + ".writing-" + std::to_string(::getpid()) + ".sps";
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = write(f, p, temporary, error);
        std::error_code ec;
        if (ok) std::filesystem::rename(temporary, f.path, ec);
        if (!ok || ec) {
            std::filesystem::remove(temporary, ec);
            std::filesystem::remove(reserve_file_name(temporary), ec);
            if (ok && error) *error = "cannot rename the file to " + f.path;
            return false;
        }
        f.written = true;
        f.write_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (!valid(f)) {
            if (error) *error = f.path + " does not read back as written";
            return false;
        }
    }
    f.file_size = get_file_size(f.path);
    out = std::move(f);
    return true;
}

bool bench_file_right(const SignalWindowBenchFile& f) {
    const Places p = places_of(f.records);
    uint8_t scan[kScanSize];
    return bench_check::signal_file_header_right(f.path, f.start_time, f.end_time, stamp(f.records)) &&
           bench_check::data_records_right(f.path, f.records, [&](const SignalRecord& rec, int64_t i) {
               fill_scan(i, p, scan);
               return rec.header.time == kStart + i * kInterval && rec.header.channel == kChannel &&
                      rec.payload.size() == sizeof scan && std::equal(rec.payload.begin(), rec.payload.end(), scan);
           });
}

bool bench_start_stored_data_road(int channel) {
    if (bind_quellix(&g_quellix_api, QUELLIX_PATH) != 0) return false;
    g_quellix_api.init_highres_timer();
    g_quellix_api.timer_restart(1, 0);
    if (g_quellix_api.sb_init() != 1) return false;
    signal_slots_init();
    replay_init();
    // The channel's owner while the road runs.
    static SoftDriverSlot owner{};
    g_quellix_api.softdrv_use_ch_num(&owner, channel);
    AcqSetup setup;
    setup.config = g_project_config->live();
    if (acq_runtime_start(setup) != 0) return false;
    g_quellix_api.send_ip_packet(IP_CHANNEL_ALLOCATED, channel, 0, nullptr);
    return true;
}

void bench_stop_stored_data_road() {
    acq_runtime_shutdown();
    g_quellix_api.sb_deinit();
}

int bench_open_shared_file(SignalWindowBenchFile& f, int64_t records) {
    std::string error;
    int slot = -1;
    if (!signal_window_bench_file(f, &error, records))
        std::fprintf(stderr, "%s\n", error.c_str());
    else if (bench_start_stored_data_road(f.channel) && (slot = bench_open_file_in_slot(f.path, &error)) < 0)
        std::fprintf(stderr, "%s\n", error.c_str());
    return slot;
}

std::vector<int16_t> bench_show_in_set0(const SignalWindowBenchFile& f, int slot) {
    ProjectConfigRecord& live = *g_project_config->live();
    std::vector<int16_t> positions;
    for (const BenchSignal& s : f.signals) positions.push_back(live.address_records[size_t(s.record)].positions[0]);
    g_recording_state = kStateShowingStoredFile;
    g_window_display_mode[0] = 1;
    OnlineSet& set = live.online_sets[0];
    set.window_index = 0;
    set.owner_key = slot;
    return positions;
}

int bench_open_file_in_slot(const std::string& path, std::string* error) {
    int slot = -1;
    std::string why;
    const int opened = signal_file_open_into_slot(path, &slot, -1, -1, &why);
    if (opened == kSlotOpened) return slot;
    if (error) *error = "cannot open " + path + " (" + std::to_string(opened) + "): " + why;
    return -1;
}

int64_t bench_buffered_read(int slot, int64_t pos, int64_t count, int64_t* checksum) {
    const SignalFileSlot* s = file_slot(slot);
    if (!s) return 0;
    // One buffer, filled by large reads, each starting at the first record
    // the last one did not hold whole.
    constexpr size_t kChunk = size_t(1) << 20;
    static std::vector<uint8_t> bytes(kChunk);
    const int64_t end = s->reader.records_end();
    int64_t read = 0, sum = 0;
    while (read < count && pos < end) {
        const size_t got = s->reader.file().pread(bytes.data(), size_t(std::min<int64_t>(int64_t(kChunk), end - pos)), pos);
        size_t at = 0;
        while (read < count) {
            DecodedHeader d;
            if (decode_record_header(bytes.data() + at, got - at, d) != HeaderDecode::kOk) break;
            const size_t next = at + d.header_size + d.header.length;
            if (next > got) break;
            if (d.header.type == kRecData) {
                if (d.header.length) sum += bytes[at + d.header_size];
                ++read;
            }
            at = next;
        }
        if (at == 0) break;  // a bad header, or a record larger than the buffer
        pos += int64_t(at);
    }
    if (checksum) *checksum = sum;
    return read;
}

int64_t bench_replayed_position(int slot, int channel) {
    const SignalFileSlot* s = file_slot(slot);
    return s && channel >= 0 && channel < kMaxChannels ? s->states[size_t(channel)].current_record : 0;
}

int64_t bench_sequential_replay(int slot, int64_t time, int64_t count) {
    int64_t done = 0;
    for (; done < count; ++done) {
        int64_t next = 0;
        if (signal_slot_seek_time(slot, time, &next) != 1) break;
        time = next;
    }
    return done;
}

}  // namespace korvex::bench
