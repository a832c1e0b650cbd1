// Stand-in for the PLC vendor's communication library: one simulated PLC
// per process that keeps the blocks downloaded to it, answers uploads and
// data-block variable requests, and on each PLC cycle does to the recorder
// DBs what the recorder FC called from OB 1 does (it models the FC's effect
// from the recorder description it is given; it does not run MC7).
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "plc_vendor_api.h"
#include "plcsim.h"

#define PLC_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kHeader = 78;
constexpr int32_t kNoSuchBlock = 0xD209;
constexpr size_t kMaxLog = 200000;

struct Plc {
    std::mutex m;
    std::map<std::pair<int, int>, std::vector<uint8_t>> blocks;  // (type, number) -> image
    bool running = true;
    int next_handle = 1;
    PlcSimRecorder rec{};
    uint32_t cycle = 0;
    std::vector<uint8_t> log;  // value bytes of every recorded scan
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

// One PLC cycle of OB 1 with the recorder FC in it.
void recorder_cycle(Plc& p) {
    const PlcSimRecorder& r = p.rec;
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
    if (p.log.size() + size_t(r.value_bytes) <= kMaxLog * 256) p.log.insert(p.log.end(), values, values + r.value_bytes);
    if (counted || wp < S - a - 16) return;
    // Complete this DB and make the other one active.
    put_word(db, S - 8, counter);
    db[S - 2] = uint8_t((db[S - 2] | 1) & ~2);
    db[S - 1] &= uint8_t(~1);
    put_word(db, S - 4, 0);
    put_word(db, S - 10, S);
    uint8_t* other = db == d1 ? d2 : d1;
    other[S - 1] |= 1;
}

}  // namespace

PLC_EXPORT int32_t plc_open_connection(const char*, int32_t, int32_t) {
    std::lock_guard<std::mutex> hold(plc().m);
    if (!plc().blocks.count({8, 1})) default_ob1(plc());
    return plc().next_handle++;
}

PLC_EXPORT int32_t plc_download_block(int32_t, int32_t, int32_t, int32_t, int32_t type, int32_t number,
                                      const uint8_t* image, int32_t length) {
    if (!image || length < kHeader) return 0x8301;
    std::lock_guard<std::mutex> hold(plc().m);
    plc().blocks[{type, number}] = std::vector<uint8_t>(image, image + length);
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
    p.cycle = 0;
    p.log.clear();
    p.running = true;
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
