// Stand-in for the PLC vendor's communication library: one simulated PLC
// per process that keeps the blocks downloaded to it, answers uploads and
// data-block variable requests, and on each PLC cycle does to the recorder
// DBs what the recorder FC called from OB 1 does, cycle times included (it
// models the FC's effect from the recorder description it is given, or
// else from the parameters it finds in the downloaded FC; it does not run
// MC7). The PLC cycles on its own clock once a connection is open; tests
// switch to stepping it by hand.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "plc_vendor_api.h"
#include "plcsim.h"
#include "platform/registry.h"

#define PLC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kHeader = 78;
constexpr int32_t kNoSuchBlock = 0xD209;
constexpr size_t kMaxLog = 200000;
constexpr int kBlockTypeFc = 12;
constexpr int kLearnedHoldCycles = 5;

// The scan cycle: the settings' "PlcCycle" in ms. Cycle times are coded in
// whole ms; below 8 ms a code stands for two scans, so the stand-in's
// cycle starts at 8 ms and one code always stands for one scan or a run.
constexpr const char* kSettingsKey = "Software\\ORLEK\\VEXALOMITRON pro 5 - DEMO\\Simulation";
constexpr const char* kCycleValue = "PlcCycle";
constexpr int kDefaultCycleMs = 10;
constexpr int kMinCycleMs = 8;
constexpr int kMaxCycleMs = 0x1FFF + 40;
// Cycles a late clock catches up at once; beyond that it starts afresh.
constexpr int kMaxCatchUp = 100;

// Where the time codes of one DB stand: the delta of the last code and
// where a run of equal deltas (0xC1 .. 0xCF) was last written.
struct TimeArea {
    int last_ms = -1;
    int run_at = -1;
};

struct Plc {
    std::mutex m;
    std::map<std::pair<int, int>, std::vector<uint8_t>> blocks;  // (type, number) -> image
    bool running = true;
    int next_handle = 1;
    PlcSimRecorder rec{};      // as a test described it; value_bytes 0: none
    PlcSimRecorder learned{};  // as the downloaded FC describes it
    uint32_t cycle = 0;
    uint32_t last_stored_cycle = 0;
    int cycle_ms = 0;  // 0 until read from the settings
    std::map<int, TimeArea> times;  // by DB number
    std::vector<uint8_t> log;  // value bytes of every recorded scan
    // the PLC's own clock
    bool manual = false;
    bool quit = false;
    std::condition_variable wake;
    std::thread clock;
    // The module may be unloaded with its clock running.
    ~Plc() {
        {
            std::lock_guard<std::mutex> hold(m);
            quit = true;
        }
        wake.notify_all();
        if (clock.joinable()) clock.join();
    }
};

Plc& plc() {
    static Plc p;
    return p;
}

uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The data bytes of a DB image, or null.
uint8_t* db_body(Plc& p, int db, int* length) {
    auto it = p.blocks.find({10, db});
    if (it == p.blocks.end() || it->second.size() < size_t(kHeader)) return nullptr;
    const uint32_t c = u32(it->second.data() + 12);
    if (kHeader + size_t(c) > it->second.size()) return nullptr;
    *length = int(c);
    return it->second.data() + kHeader;
}

void default_ob1(Plc& p) {
    // L MB 5; T DBW 2; BE, with an empty interface and jump list.
    const uint8_t code[] = {0x0A, 0x05, 0x7E, 0x46, 0x00, 0x02, 0x65, 0x00};
    std::vector<uint8_t> img(kHeader, 0);
    img[2] = 8;
    img[4] = 1;
    img[12] = sizeof code;
    img[16] = 8;
    img[20] = 6;
    img.insert(img.end(), code, code + sizeof code);
    const uint8_t tail[] = {1, 1, 0, 0, 0, 0, 0, 0, 1, 0, sizeof code - 2, 0, 0, 0};
    img.insert(img.end(), tail, tail + sizeof tail);
    img[8] = uint8_t(img.size());
    p.blocks[{8, 1}] = img;
}

bool ob1_calls(Plc& p, int fc) {
    auto it = p.blocks.find({8, 1});
    if (it == p.blocks.end()) return false;
    const uint8_t call[] = {0x10, 0x01, 0x41, 0x60, 0x00, 0x14, 0x3D, uint8_t(fc), 0x70, 0x0B, 0x00, 0x02, 0x10, 0x02};
    const std::vector<uint8_t>& img = it->second;
    const size_t code = u32(img.data() + 12);
    for (size_t o = kHeader; o + sizeof call <= kHeader + code && o + sizeof call <= img.size(); o += 2)
        if (std::memcmp(img.data() + o, call, sizeof call) == 0) return true;
    return false;
}

uint16_t word_at(const uint8_t* b, int o) { return uint16_t(b[o] << 8 | b[o + 1]); }
void put_word(uint8_t* b, int o, int v) {
    b[o] = uint8_t(v >> 8);
    b[o + 1] = uint8_t(v);
}

// The process values of this cycle: each value byte changes every
// `hold_cycles` cycles.
void values_of(const PlcSimRecorder& r, uint32_t cycle, uint8_t* out) {
    const uint32_t step = cycle / uint32_t(r.hold_cycles > 0 ? r.hold_cycles : 1);
    for (int i = 0; i < r.value_bytes; ++i) out[i] = uint8_t(step * 7 + uint32_t(i) * 31 + 1);
}

bool writable(const uint8_t* b, int S) {
    const bool active = b[S - 1] & 1, complete = b[S - 2] & 1, handed = b[S - 2] & 2;
    return active && (!complete || handed);
}

// The open of a DB as the FC's code writes it: "20 n", or "FB 78" and a word.
int open_db_at(const uint8_t* c, int n, int* o) {
    if (*o + 2 <= n && c[*o] == 0x20) {
        *o += 2;
        return c[*o - 1];
    }
    if (*o + 4 <= n && c[*o] == 0xFB && c[*o + 1] == 0x78) {
        *o += 4;
        return word_at(c, *o - 2);
    }
    return -1;
}

// The first offset where `pattern` (0x100 for any byte) stands, or -1.
int find_code(const uint8_t* c, int n, std::initializer_list<int> pattern) {
    const int len = int(pattern.size());
    for (int o = 0; o + len <= n; ++o) {
        int k = 0;
        for (int b : pattern) {
            if (b != 0x100 && c[o + k] != b) break;
            ++k;
        }
        if (k == len) return o;
    }
    return -1;
}

// The recorder parameters of a downloaded recorder FC: the DB numbers and
// size from the code's start, the record size from its end test and the
// repeat limit from the compare section (none: records without a count).
bool learn_recorder(const std::vector<uint8_t>& img, int fc, PlcSimRecorder* out) {
    if (img.size() < size_t(kHeader)) return false;
    const int n = int(std::min<size_t>(u32(img.data() + 12), img.size() - kHeader));
    const uint8_t* c = img.data() + kHeader;
    int o = 0;
    const int db2 = open_db_at(c, n, &o);
    if (db2 < 0 || o + 14 > n || c[o] != 0x7E || c[o + 1] != 0x42) return false;
    const int S = word_at(c, o + 2) + 6;
    o += 14;
    const int db1 = open_db_at(c, n, &o);
    if (db1 < 0 || S <= 16) return false;
    const int s4 = S - 4, s6 = S - 6, s8 = S - 8;
    const int end = find_code(c, n, {0x7E, 0x42, s4 >> 8, s4 & 0xFF, 0x30, 0x03, 0x100, 0x100, 0x39, 0x40, 0x05, 0x00,
                                     0x7E, 0x42, s6 >> 8, s6 & 0xFF, 0x7E, 0x46, s8 >> 8, s8 & 0xFF});
    if (end < 0) return false;
    const int a = S - 16 - word_at(c, end + 6);
    if (a <= 0 || a + 16 > S) return false;
    const int limit = find_code(c, n, {0x30, 0x03, 0x100, 0x100, 0x39, 0x20, 0xFF, 0xF8, 0x00, 0x11});
    PlcSimRecorder r{};
    r.fc = fc;
    r.db1 = db1;
    r.db2 = db2;
    r.db_size = S;
    r.record_format = limit >= 0 ? 0 : 1;
    r.repeat_limit = limit >= 0 ? word_at(c, limit + 2) + 1 : 0;
    r.value_bytes = a - (limit >= 0 ? 1 : 0);
    r.hold_cycles = kLearnedHoldCycles;
    if (r.value_bytes <= 0 || r.value_bytes > 256) return false;
    *out = r;
    return true;
}

int cycle_ms_of_settings() {
    const uint32_t ms = platform::Registry::instance().get_dword(kSettingsKey, kCycleValue).value_or(kDefaultCycleMs);
    return int(std::clamp<uint32_t>(ms, kMinCycleMs, kMaxCycleMs));
}

// Appends the code of one scan's cycle time to the DB's time area (body
// offsets S .. length, write position at S-10); false when the area has
// no room for another code.
bool append_time_code(Plc& p, int db_number, uint8_t* db, int S, int length, int ms) {
    TimeArea& t = p.times[db_number];
    int at = word_at(db, S - 10);
    if (at < S) at = S;
    if (ms == t.last_ms && t.run_at >= 0 && (db[t.run_at] & 0x0F) < 0x0F) {
        ++db[t.run_at];
    } else if (ms == t.last_ms && at + 1 <= length) {
        t.run_at = at;
        db[at++] = 0xC1;
    } else if (ms < 40 && at + 1 <= length) {
        t.run_at = -1;
        db[at++] = uint8_t(0x80 | (ms - 8));
    } else if (at + 2 <= length) {
        t.run_at = -1;
        const int v = std::min(ms - 40, 0x1FFF);
        db[at++] = uint8_t(0xA0 | v >> 8);
        db[at++] = uint8_t(v);
    }
    t.last_ms = ms;
    put_word(db, S - 10, at);
    return at + 2 <= length;
}

const PlcSimRecorder& recorder_of(const Plc& p) { return p.rec.value_bytes > 0 ? p.rec : p.learned; }

// One PLC cycle of OB 1 with the recorder FC in it.
void recorder_cycle(Plc& p) {
    const PlcSimRecorder& r = recorder_of(p);
    if (p.cycle_ms == 0) p.cycle_ms = cycle_ms_of_settings();
    if (r.value_bytes <= 0 || !ob1_calls(p, r.fc) || !p.blocks.count({12, r.fc})) return;
    int len1 = 0, len2 = 0;
    uint8_t* d1 = db_body(p, r.db1, &len1);
    uint8_t* d2 = db_body(p, r.db2, &len2);
    const int S = r.db_size;
    if (!d1 || !d2 || len1 < S || len2 < S) return;
    ++p.cycle;
    const int counter = (word_at(d2, S - 6) + 1) & 0xFFFF;
    put_word(d2, S - 6, counter);
    put_word(d1, S - 6, counter);
    uint8_t* db = writable(d1, S) ? d1 : writable(d2, S) ? d2 : nullptr;
    if (!db) return;  // both DBs wait for the PC: this cycle is lost
    const int db_number = db == d1 ? r.db1 : r.db2;
    const int length = db == d1 ? len1 : len2;
    uint8_t values[256];
    values_of(r, p.cycle, values);
    const int a = r.value_bytes + (r.record_format == 0 ? 1 : 0);
    int wp = word_at(db, S - 4);
    bool counted = false;
    if (r.record_format == 0 && wp >= a) {
        uint8_t* prev = db + wp - a;
        if (std::memcmp(prev + 1, values, size_t(r.value_bytes)) == 0 && prev[0] < r.repeat_limit) {
            ++prev[0];
            counted = true;
        }
    }
    if (!counted) {
        if (r.record_format == 0) db[wp++] = 1;
        std::memcpy(db + wp, values, size_t(r.value_bytes));
        wp += r.value_bytes;
        put_word(db, S - 4, wp);
    }
    // The time since the scan stored before, lost cycles included.
    const int ms = int(std::min<int64_t>(int64_t(p.cycle - p.last_stored_cycle) * p.cycle_ms, kMaxCycleMs));
    p.last_stored_cycle = p.cycle;
    const bool time_room = length <= S || append_time_code(p, db_number, db, S, length, ms);
    if (p.log.size() + size_t(r.value_bytes) <= kMaxLog * 256) p.log.insert(p.log.end(), values, values + r.value_bytes);
    if (time_room && (counted || wp < S - a - 16)) return;
    // Complete this DB and make the other one active.
    put_word(db, S - 8, counter);
    db[S - 2] = uint8_t((db[S - 2] | 1) & ~2);
    db[S - 1] &= uint8_t(~1);
    put_word(db, S - 4, 0);
    put_word(db, S - 10, S);
    p.times.erase(db_number);
    uint8_t* other = db == d1 ? d2 : d1;
    other[S - 1] |= 1;
}

// The PLC's own clock: one cycle per scan cycle while the PLC runs.
void clock_loop() {
    Plc& p = plc();
    std::unique_lock<std::mutex> hold(p.m);
    if (p.cycle_ms == 0) p.cycle_ms = cycle_ms_of_settings();
    auto next = std::chrono::steady_clock::now();
    while (!p.quit && !p.manual) {
        next += std::chrono::milliseconds(p.cycle_ms);
        if (p.wake.wait_until(hold, next, [&] { return p.quit || p.manual; })) break;
        const auto now = std::chrono::steady_clock::now();
        int due = 1;
        while (next + std::chrono::milliseconds(p.cycle_ms) <= now && due < kMaxCatchUp) {
            next += std::chrono::milliseconds(p.cycle_ms);
            ++due;
        }
        if (next + std::chrono::milliseconds(p.cycle_ms) <= now) next = now;
        for (int i = 0; i < due && p.running; ++i) recorder_cycle(p);
    }
}

// Under the lock.
void start_clock(Plc& p) {
    if (p.manual || p.quit || p.clock.joinable()) return;
    p.clock = std::thread(clock_loop);
}

}  // namespace

PLC_EXPORT int32_t plc_open_connection(const char*, int32_t, int32_t) {
    std::lock_guard<std::mutex> hold(plc().m);
    if (!plc().blocks.count({8, 1})) default_ob1(plc());
    start_clock(plc());
    return plc().next_handle++;
}

PLC_EXPORT int32_t plc_download_block(int32_t, int32_t, int32_t, int32_t, int32_t type, int32_t number,
                                      const uint8_t* image, int32_t length) {
    if (!image || length < kHeader) return 0x8301;
    std::lock_guard<std::mutex> hold(plc().m);
    Plc& p = plc();
    p.blocks[{type, number}] = std::vector<uint8_t>(image, image + length);
    if (type == kBlockTypeFc && !learn_recorder(p.blocks[{type, number}], number, &p.learned) &&
        p.learned.fc == number)
        p.learned = PlcSimRecorder{};
    if (type == 10) p.times.erase(number);
    return 0;
}

PLC_EXPORT int32_t plc_upload_block(int32_t, int32_t, int32_t, int32_t, int32_t type, int32_t number,
                                    uint8_t** buffer, int32_t size, int32_t* length_out) {
    if (length_out) *length_out = 0;
    std::lock_guard<std::mutex> hold(plc().m);
    if (type == 8 && number == 1 && !plc().blocks.count({8, 1})) default_ob1(plc());
    auto it = plc().blocks.find({type, number});
    if (it == plc().blocks.end() || !buffer || !*buffer) return kNoSuchBlock;
    if (it->second.size() > size_t(size)) return kNoSuchBlock;
    std::memcpy(*buffer, it->second.data(), it->second.size());
    if (length_out) *length_out = int32_t(it->second.size());
    return 0;
}

PLC_EXPORT int32_t plc_activate_block(int32_t, int32_t, int32_t, int32_t, const uint16_t* block) {
    std::lock_guard<std::mutex> hold(plc().m);
    return block && plc().blocks.count({block[0], block[1]}) ? 0 : kNoSuchBlock;
}

PLC_EXPORT int32_t plc_delete_block(int32_t, int32_t, int32_t, int32_t, int32_t, const uint16_t* block) {
    std::lock_guard<std::mutex> hold(plc().m);
    return block && plc().blocks.erase({block[0], block[1]}) ? 0 : kNoSuchBlock;
}

namespace {
// A data-block request: width in bytes, DB and byte offset; false otherwise.
bool parse_request(const uint8_t* q, int32_t len, int* bytes, int* db, int* offset) {
    if (!q || len < 12 || q[0] != 0x12 || q[8] != 0x84) return false;
    *bytes = q[3] == 0x02 ? 1 : q[3] == 0x04 ? 2 : q[3] == 0x06 ? 4 : 0;
    *db = q[6] << 8 | q[7];
    *offset = int((uint32_t(q[9]) << 16 | uint32_t(q[10]) << 8 | q[11]) / 8);
    return *bytes > 0;
}
}  // namespace

PLC_EXPORT int32_t plc_read_var(int32_t, int32_t, int32_t, int32_t, const uint8_t* request, int32_t request_length,
                                uint8_t* response, int32_t response_size, int32_t* length_out) {
    int bytes, db, offset, len = 0;
    if (!response || response_size < 8 || !parse_request(request, request_length, &bytes, &db, &offset))
        return 0x8104;
    std::lock_guard<std::mutex> hold(plc().m);
    uint8_t* body = db_body(plc(), db, &len);
    if (!body || offset + bytes > len) return kNoSuchBlock;
    response[0] = 0xFF;
    response[1] = 0x04;
    response[2] = 0;
    response[3] = uint8_t(bytes * 8);
    std::memcpy(response + 4, body + offset, size_t(bytes));
    if (length_out) *length_out = 4 + bytes;
    return 0;
}

PLC_EXPORT int32_t plc_write_var(int32_t, int32_t, int32_t, int32_t, const uint8_t* request, int32_t request_length,
                                 uint8_t* response, int32_t response_size, int32_t* length_out) {
    int bytes, db, offset, len = 0;
    if (!response || response_size < 1 || !parse_request(request, request_length, &bytes, &db, &offset) ||
        request_length < 16 + bytes)
        return 0x8104;
    std::lock_guard<std::mutex> hold(plc().m);
    uint8_t* body = db_body(plc(), db, &len);
    if (!body || offset + bytes > len) return kNoSuchBlock;
    std::memcpy(body + offset, request + 16, size_t(bytes));
    response[0] = 0xFF;
    if (length_out) *length_out = 1;
    return 0;
}

PLC_EXPORT int32_t plc_close_connection(int32_t handle, int32_t, int32_t) { return handle > 0 ? 0 : -1; }

PLC_EXPORT int32_t plc_stop(int32_t, int32_t, int32_t) {
    std::lock_guard<std::mutex> hold(plc().m);
    plc().running = false;
    return 0;
}

PLC_EXPORT int32_t plc_start(int32_t, int32_t, int32_t) {
    std::lock_guard<std::mutex> hold(plc().m);
    plc().running = true;
    return 0;
}

// ---- controls of the simulation ------------------------------------------------

PLC_EXPORT void plcsim_reset(const PlcSimRecorder* recorder) {
    std::lock_guard<std::mutex> hold(plc().m);
    Plc& p = plc();
    p.blocks.clear();
    default_ob1(p);
    p.rec = recorder ? *recorder : PlcSimRecorder{};
    p.learned = PlcSimRecorder{};
    p.cycle = 0;
    p.last_stored_cycle = 0;
    p.cycle_ms = cycle_ms_of_settings();
    p.times.clear();
    p.log.clear();
    p.running = true;
}

PLC_EXPORT void plcsim_set_manual(int32_t on) {
    Plc& p = plc();
    std::thread ending;
    {
        std::lock_guard<std::mutex> hold(p.m);
        p.manual = on != 0;
        if (p.manual) ending = std::move(p.clock);
        else if (p.next_handle > 1) start_clock(p);
    }
    p.wake.notify_all();
    if (ending.joinable()) ending.join();
}

PLC_EXPORT void plcsim_run_cycles(int32_t n) {
    std::lock_guard<std::mutex> hold(plc().m);
    for (int i = 0; i < n && plc().running; ++i) recorder_cycle(plc());
}

PLC_EXPORT int32_t plcsim_recorded(uint8_t* out, int32_t size) {
    std::lock_guard<std::mutex> hold(plc().m);
    const int32_t n = int32_t(plc().log.size());
    if (out) std::memcpy(out, plc().log.data(), size_t(n < size ? n : size));
    return n;
}

PLC_EXPORT int32_t plcsim_block(int32_t type, int32_t number, uint8_t* out, int32_t size) {
    std::lock_guard<std::mutex> hold(plc().m);
    auto it = plc().blocks.find({type, number});
    if (it == plc().blocks.end()) return -1;
    const int32_t n = int32_t(it->second.size());
    if (out) std::memcpy(out, it->second.data(), size_t(n < size ? n : size));
    return n;
}

#define PLCSIM_CHECK(name) [[maybe_unused]] static constexpr name##_fn check_##name = &::name;
PLC_VENDOR_FUNCTIONS(PLCSIM_CHECK)
#undef PLCSIM_CHECK
