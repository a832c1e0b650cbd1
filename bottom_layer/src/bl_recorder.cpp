#include "bl_recorder.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include "bl_block_image.h"
#include "bl_state.h"
#include "korvex/address_record.h"
#include "platform/clock.h"
#include "platform/dynlib.h"
#include "platform/registry.h"

namespace dunmere {

namespace {

constexpr int kUploadBufferSize = kMc7BufferSize;
constexpr int kVarResponseSize = 500;
constexpr int kBlockWaitMs = 100;
constexpr int kStopWaitMs = 10000;

struct Recorder {
    std::mutex m;  // the cycle buffer hand-over and the scan list
    std::condition_variable new_data;
    RecorderSettings settings;
    std::string vendor_path;
    RecorderLayout layout;
    std::atomic<bool> installed{false};
    std::atomic<int> run{0};
    std::atomic<int> stopped{1};
    std::thread thread;
    std::atomic<int> close_running{0};
    std::atomic<int> close_done{0};
    // decoder state
    int current_db = 0;
    bool first_block = true;
    uint16_t previous_counter = 0;
    int64_t previous_delta = 0;
    int64_t running_time = 1000;
    // scan list handed over by the first mode-1 read
    std::vector<ScanListEntry> list;
    std::atomic<int> entries{0};
    // cycle buffer
    int block_scans = 0;
    int32_t cycle_difference = 0;
    int taken = 0;
    bool block_available = false;
    std::vector<uint8_t> data = std::vector<uint8_t>(kCycleBufferBytes);
    std::vector<int64_t> times = std::vector<int64_t>(kCycleBufferTimes);
    std::vector<uint8_t> saved_ob;
    // A module unloaded with its recorder running must not leave the thread behind.
    ~Recorder() {
        run = 0;
        if (thread.joinable()) thread.join();
    }
};

Recorder g_rec;
VendorBinding g_vendor;

int width_of(char w) { return w == 'B' ? 1 : w == 'W' ? 2 : w == 'D' ? 4 : 0; }

int32_t handle() { return g_vendor.handles[g_vendor.current]; }

bool plc_stop_start(bool stop) {
    if (stop) return g_vendor.plc_stop && g_vendor.plc_stop(handle(), 0, 0) == 0;
    return g_vendor.plc_start && g_vendor.plc_start(handle(), 0, 0) == 0;
}

void var_request(uint8_t* req, int width, int db, int offset) {
    const uint32_t bits = uint32_t(offset) * 8;
    const uint8_t transport = width == 4 ? 0x02 : width == 8 ? 0x04 : 0x06;
    const uint8_t r[12] = {0x12, 0x0A, 0x10, transport, 0x00, 0x01, uint8_t(db >> 8), uint8_t(db), 0x84,
                           uint8_t(bits >> 16), uint8_t(bits >> 8), uint8_t(bits)};
    std::memcpy(req, r, 12);
}

}  // namespace

// ---- settings ----------------------------------------------------------------

void load_recorder_settings(const char* driver_folder) {
    platform::Registry& reg = platform::Registry::instance();
    RecorderSettings s;
    auto take = [&](const char* name, int& field) {
        if (auto v = reg.get_dword(kRecorderKey, name)) field = int(*v);
    };
    take("FC", s.fc);
    take("DB1", s.db1);
    take("DB2", s.db2);
    take("OB", s.ob);
    take("DBSize", s.db_size);
    take("RepeatLimit", s.repeat_limit);
    std::lock_guard<std::mutex> hold(g_rec.m);
    g_rec.settings = s;
    std::string folder = driver_folder ? driver_folder : "";
    if (!folder.empty() && folder.back() != '/') folder += '/';
    g_rec.vendor_path = folder + PLC_VENDOR_LIBRARY + platform::kLibrarySuffix;
}

void set_recorder_settings(const RecorderSettings& s) {
    std::lock_guard<std::mutex> hold(g_rec.m);
    g_rec.settings = s;
}

RecorderSettings recorder_settings() {
    std::lock_guard<std::mutex> hold(g_rec.m);
    return g_rec.settings;
}

void set_vendor_library_path(const std::string& path) {
    std::lock_guard<std::mutex> hold(g_rec.m);
    g_rec.vendor_path = path;
}

// ---- the vendor library -------------------------------------------------------

VendorBinding& vendor() { return g_vendor; }

int32_t bind_vendor(const BlConnection& record) {
    if (!g_vendor.module) {
        std::string path;
        {
            std::lock_guard<std::mutex> hold(g_rec.m);
            path = g_rec.vendor_path;
        }
        void* h = path.empty() ? nullptr : platform::dynlib_open(path.c_str(), nullptr);
        if (!h) return kErrObUpload;
        VendorBinding b;
        bool complete = true;
#define VENDOR_BIND(name)                                                                      \
    b.name = reinterpret_cast<name##_fn>(platform::dynlib_symbol(h, #name, nullptr));          \
    complete = complete && b.name;
        PLC_VENDOR_FUNCTIONS(VENDOR_BIND)
#undef VENDOR_BIND
        auto open = reinterpret_cast<plc_open_connection_fn>(platform::dynlib_symbol(h, "plc_open_connection", nullptr));
        if (!complete || !open) {
            platform::dynlib_close(h);
            return kErrObUpload;
        }
        b.module = h;
        g_vendor = b;
    }
    auto open = reinterpret_cast<plc_open_connection_fn>(platform::dynlib_symbol(g_vendor.module, "plc_open_connection", nullptr));
    char station[BL_STATION_SIZE + 1] = {};
    std::memcpy(station, record.station, BL_STATION_SIZE);
    const int32_t h = open(station, record.rack, record.slot);
    if (h <= 0) return kErrObUpload;
    int i = 0;
    while (i < BL_MAX_CONNECTIONS - 1 && g_vendor.handles[i] != 0) ++i;
    g_vendor.handles[i] = h;
    g_vendor.current = i;
    return 0;
}

void close_all_vendor_connections() {
    if (!g_vendor.plc_close_connection) return;
    for (int i = 0; i < BL_MAX_CONNECTIONS && g_vendor.handles[i] != 0; ++i)
        if (g_vendor.plc_close_connection(g_vendor.handles[i], 0, 0) == 0) g_vendor.handles[i] = 0;
}

void unbind_vendor() {
    if (g_vendor.module) platform::dynlib_close(g_vendor.module);
    g_vendor = VendorBinding{};
}

int32_t map_vendor_result(int32_t r) {
    if (r == 0) return 0;
    if ((r & 0xFFFF) == 0x8301) return kErrVendor8301;
    if ((r & 0xFFFF) == 0xD241) return kErrVendorD241;
    return r;
}

// ---- block transfers ------------------------------------------------------------

int32_t download_block(uint16_t type, int number, const std::vector<uint8_t>& image) {
    if (image.empty()) return kErrOutOfMemory;
    if (!g_vendor.plc_download_block) return kErrObUpload;
    return map_vendor_result(
        g_vendor.plc_download_block(handle(), 0, 0, 4096, type, number, image.data(), int32_t(image.size())));
}

int32_t activate_block(int ob, int db, int fc) {
    if (!g_vendor.plc_activate_block) return kErrObUpload;
    uint16_t block[2];
    if (db) block[0] = kBlockTypeDb, block[1] = uint16_t(db);
    else if (fc) block[0] = kBlockTypeFc, block[1] = uint16_t(fc);
    else block[0] = kBlockTypeOb, block[1] = uint16_t(ob);
    return g_vendor.plc_activate_block(handle(), 0, 0, 1, block);
}

int32_t build_recorder_fc(const RecorderLayout& l, const AddressRecord* const* list, int n) {
    auto gen = std::make_unique<Mc7Generator>(l);
    gen->build(list, n);
    if (gen->code().overflow()) return kErrOutOfMemory;
    return download_block(kBlockTypeFc, l.fc, build_fc_image(l.fc, *gen, l.timestamps));
}

int32_t build_recorder_db(const RecorderLayout& l, int db, int n_recorded) {
    const int c = recorder_db_body_length(l.db_size, l.timestamps, l.record_format, n_recorded);
    return download_block(kBlockTypeDb, db, build_db_image(db, c));
}

int32_t patch_ob_call(int fc, bool check, int ob) {
    if (!g_vendor.plc_upload_block) return kErrObUpload;
    std::vector<uint8_t> buffer(kUploadBufferSize);
    uint8_t* p = buffer.data();
    int32_t length = 0;
    if (g_vendor.plc_upload_block(handle(), 0, 0, 64, kBlockTypeOb, ob, &p, kUploadBufferSize, &length) != 0)
        return kErrObUpload;
    if (length < 0 || length > kUploadBufferSize) return kErrObUpload;
    ObPatch patch = patch_ob_image(buffer.data(), length, fc, check);
    if (patch.result != 0 && patch.result != 1) return patch.result;
    g_rec.saved_ob = std::move(patch.saved);
    if (patch.result == 1) return 1;
    return download_block(kBlockTypeOb, ob, patch.download);
}

bool has_saved_ob() { return !g_rec.saved_ob.empty(); }

int32_t restore_ob(int ob) {
    if (g_rec.saved_ob.empty()) return kErrNoBlockEnd;
    const int32_t r = download_block(kBlockTypeOb, ob, g_rec.saved_ob);
    g_rec.saved_ob.clear();
    if (r != 0) return r;
    activate_block(ob, 0, 0);
    return 0;
}

bool read_plc_var(int width, int db, int offset, uint32_t* out) {
    if (!g_vendor.plc_read_var) return false;
    uint8_t req[12], resp[kVarResponseSize] = {};
    var_request(req, width, db, offset);
    int32_t len = 0;
    if (g_vendor.plc_read_var(handle(), 0, 0, 1, req, 12, resp, kVarResponseSize, &len) != 0 || resp[0] != 0xFF)
        return false;
    const uint8_t* d = resp + 4;
    if (width == 4) *out = d[0];
    else if (width == 8) *out = uint32_t(d[0]) << 8 | d[1];
    else std::memcpy(out, d, 4);
    return true;
}

bool write_plc_var(int width, int db, int offset, uint32_t value) {
    if (!g_vendor.plc_write_var) return false;
    uint8_t req[20], resp[kVarResponseSize] = {};
    var_request(req, width, db, offset);
    const int bytes = width == 4 ? 1 : width == 8 ? 2 : 4;
    req[12] = 0x00;
    req[13] = 0x04;
    req[14] = 0x00;
    req[15] = uint8_t(bytes * 8);
    if (bytes == 1) req[16] = uint8_t(value);
    else if (bytes == 2) req[16] = uint8_t(value >> 8), req[17] = uint8_t(value);
    else std::memcpy(req + 16, &value, 4);
    int32_t len = 0;
    return g_vendor.plc_write_var(handle(), 0, 0, 1, req, 16 + bytes, resp, kVarResponseSize, &len) == 0 &&
           resp[0] == 0xFF;
}

// ---- decoding -------------------------------------------------------------------

int64_t TimeCodeReader::next() {
    if (r >= length) return previous;
    const uint8_t b = area[r];
    // A second byte beyond the area reads as 0.
    const uint8_t following = r + 1 < length ? area[r + 1] : 0;
    int64_t delta = previous;
    if (nibble) {
        const int nib = b & 0x0F;
        if (nib == 0xC) {
            if (++repeat >= (following >> 4)) {
                repeat = 0;
                ++r;
            }
        } else if (nib == 0xD || nib == 0xF) {
            nibble = false;
            ++r;
        } else {
            delta = (nib & 7) * 10;
            nibble = false;
            ++r;
        }
    } else if (b >= 0x80 && b <= 0x9F) {
        delta = ((b & 0x1F) + 8) * 10;
        r += 1;
    } else if (b >= 0xA0 && b <= 0xBF) {
        delta = ((b & 0x1F) * 256 + following + 40) * 10;
        r += 2;
    } else if (b >= 0xC0 && b <= 0xCF) {
        if (++repeat >= (b & 0x0F)) {
            repeat = 0;
            ++r;
        }
    } else if (b >= 0xD0 && b <= 0xDF) {
        nibble = true;
    } else {
        delta = ((b >> 4) & 7) * 10;
        nibble = true;
    }
    previous = delta;
    return delta;
}

int decoded_scan_size(const ScanListEntry* list, int entries, bool with_padding) {
    int size = 0;
    for (int i = 0; i < entries; ++i) {
        size += width_of(list[i].width);
        if (with_padding && list[i].width == 'B' && list[i].area == 'D') ++size;
    }
    return size;
}

void reset_decoder_state() {
    g_rec.first_block = true;
    g_rec.previous_counter = 0;
    g_rec.previous_delta = 0;
    g_rec.running_time = 1000;
}

DecodedBlock decode_recorder_image(const uint8_t* image, int length, const RecorderLayout& l,
                                   const ScanListEntry* list, int e, uint8_t* D, int data_size, int64_t* T,
                                   int time_count, bool ts) {
    DecodedBlock out;
    const int S = l.db_size;
    if (!image || length < kBlockHeaderSize || S <= kControlAreaSize) return out;
    const uint32_t B = get_u32(image + kHdrBodyLength);
    if (uint64_t(B) + kBlockHeaderSize > uint64_t(length) || int64_t(B) < S) return out;
    const uint8_t* body = image + kBlockHeaderSize;
    const int scan_size = decoded_scan_size(list, e, true);
    int g = 0, i = 0, p = 0, scans = 0;
    TimeCodeReader times{body + S, int(B) - S};
    times.previous = g_rec.previous_delta;
    while (g + p < S - kControlAreaSize) {
        int c = 1;
        if (l.record_format == 0) c = body[g++];
        for (int rep = 0; rep < c; ++rep) {
            if (i + scan_size > data_size || scans >= time_count) goto full;
            if (rep > 0) g -= p;
            p = 0;
            int pads = 0;
            for (int k = 0; k < e; ++k) {
                const int w = width_of(list[k].width);
                if (g + w > S) goto full;  // a record cannot run into the control area
                if (w == 1) {
                    D[i] = body[g];
                    if (list[k].area == 'D') ++pads;
                } else if (w == 2) {
                    D[i] = body[g + 1];
                    D[i + 1] = body[g];
                } else if (w == 4) {
                    D[i] = body[g + 1];
                    D[i + 1] = body[g];
                    D[i + 2] = body[g + 3];
                    D[i + 3] = body[g + 2];
                }
                i += w;
                g += w;
                p += w;
            }
            for (; pads > 0; --pads) D[i++] = 0;
            if (ts) {
                const int64_t delta = times.next();
                g_rec.running_time += delta ? delta : 1;
                T[scans] = g_rec.running_time;
            } else {
                g_rec.running_time += 10;
                T[0] = g_rec.running_time;
            }
            ++scans;
        }
        if (c == 0 && p == 0 && e == 0) break;
    }
full:
    g_rec.previous_delta = times.previous;
    const uint16_t w = uint16_t(body[S - kCtlCycleAtComplete] << 8 | body[S - kCtlCycleAtComplete + 1]);
    if (g_rec.first_block) {
        out.cycle_difference = scans;
        g_rec.first_block = false;
    } else {
        out.cycle_difference = uint16_t(w - g_rec.previous_counter);
    }
    g_rec.previous_counter = w;
    out.scans = scans;
    return out;
}

// ---- the cycle thread ---------------------------------------------------------

namespace {

bool poll_recorder_status() {
    uint32_t status = 0;
    return read_plc_var(4, g_rec.current_db, g_rec.layout.db_size - kCtlStatus, &status) && (status & 3) == 1;
}

int decode_current_block() {
    std::vector<uint8_t> buffer(kUploadBufferSize);
    uint8_t* p = buffer.data();
    int32_t length = 0;
    if (g_vendor.plc_upload_block)
        g_vendor.plc_upload_block(handle(), 0, 0, 64, kBlockTypeDb, g_rec.current_db, &p, kUploadBufferSize, &length);
    DecodedBlock d;
    if (length > 0 && length <= kUploadBufferSize) {
        const int e = g_rec.entries.load();
        d = decode_recorder_image(buffer.data(), length, g_rec.layout, g_rec.list.data(), e, g_rec.data.data(),
                                  kCycleBufferBytes, g_rec.times.data(), kCycleBufferTimes,
                                  g_rec.layout.timestamps);
    }
    g_rec.cycle_difference = d.cycle_difference;
    // Hand the DB back; the PLC completes the other one next.
    write_plc_var(4, g_rec.current_db, g_rec.layout.db_size - kCtlStatus, kStatusHandedBack);
    g_rec.current_db = g_rec.current_db == g_rec.layout.db2 ? g_rec.layout.db1 : g_rec.layout.db2;
    return d.scans;
}

void cycle_thread() {
    while (g_rec.entries.load() == 0 && g_rec.run.load()) platform::sleep_ms(1);
    g_rec.stopped = 0;
    while (g_rec.run.load()) {
        bool complete = false;
        while (g_rec.run.load() && !(complete = poll_recorder_status())) platform::sleep_ms(1);
        if (!complete) break;
        {
            std::unique_lock<std::mutex> hold(g_rec.m);
            if (g_rec.block_scans != 0) {
                hold.unlock();
                platform::sleep_ms(1);  // the previous block was not taken yet
                continue;
            }
        }
        // The reader takes the buffer only while block_scans is non-zero.
        const int scans = decode_current_block();
        {
            std::lock_guard<std::mutex> hold(g_rec.m);
            g_rec.block_scans = scans;
            g_rec.taken = 0;
            g_rec.block_available = true;
        }
        g_rec.new_data.notify_all();
    }
    g_rec.stopped = 1;
}

}  // namespace

// ---- start, stop, removal -----------------------------------------------------

namespace {

// The repeat limit that keeps a whole DB's worth of scans inside the cycle
// buffer; 0 when not even one scan per record fits.
int fitting_repeat_limit(int S, int a, int scan_size) {
    const int records = (S - kControlAreaSize + a - 1) / a;
    if (records <= 0 || scan_size <= 0) return 255;
    const int by_times = kCycleBufferTimes / records;
    const int by_bytes = kCycleBufferBytes / (records * scan_size);
    return std::min({255, by_times, by_bytes});
}

int32_t start_recorder(const RecorderLayout& l, AddressRecord** list, int n) {
    const AddressRecord* const* cl = list;
    int32_t r = build_recorder_fc(l, cl, n);
    if (r != 0) return r;
    if ((r = activate_block(0, 0, l.fc)) != 0) return r;
    const int m = recorded_address_count(cl, n);
    if ((r = build_recorder_db(l, l.db1, m)) != 0) return r;
    if ((r = activate_block(0, l.db1, 0)) != 0) return r;
    if ((r = build_recorder_db(l, l.db2, m)) != 0) return r;
    if ((r = activate_block(0, l.db2, 0)) != 0) return r;
    g_rec.current_db = l.db1;
    r = patch_ob_call(l.fc, l.check_conditional_end, l.ob);
    if (r != 0 && r != 1) return r;
    if (r == 0 && (r = activate_block(l.ob, 0, 0)) != 0) return r;
    const int S = l.db_size;
    write_plc_var(4, l.db1, S - kCtlStatus, kStatusHandedBack);
    write_plc_var(4, l.db2, S - kCtlStatus, kStatusHandedBack);
    write_plc_var(8, l.db1, S - kCtlTimePos, uint32_t(S));
    write_plc_var(8, l.db2, S - kCtlTimePos, uint32_t(S));
    write_plc_var(4, l.db1, S - kCtlActive, 1);
    g_rec.previous_delta = 0;
    g_rec.running_time = 1000;
    return 0;
}

}  // namespace

int32_t recorder_start_cycle(AddressRecord** list, int32_t n) {
    if (g_rec.thread.joinable()) recorder_wait_stopped();
    {
        std::lock_guard<std::mutex> hold(g_rec.m);
        g_rec.block_scans = 0;
        g_rec.taken = 0;
        g_rec.cycle_difference = 0;
        g_rec.block_available = false;
        g_rec.entries = 0;
        g_rec.list.clear();
    }
    g_rec.run = 1;
    if (n <= 0 || !list) return 0;
    BlConnection record{};
    RecorderLayout l;
    if (!recorder_connection(&record, &l)) {
        g_rec.run = 0;
        return kErrObUpload;
    }
    for (int i = 0; i < n; ++i)
        if (!list[i]) {
            g_rec.run = 0;
            return kErrRecorderSettings;
        }
    const RecorderSettings s = recorder_settings();
    l.fc = s.fc;
    l.db1 = s.db1;
    l.db2 = s.db2;
    l.ob = s.ob;
    l.db_size = s.db_size;
    const AddressRecord* const* cl = list;
    const int a = recorder_record_size(cl, n, l.record_format);
    const int m = recorded_address_count(cl, n);
    // Padded bytes of one decoded scan: data-block bytes take one more.
    int scan_size = 0;
    for (int i = 0; i < n && i < kMaxStoredAddresses; ++i) {
        const int w = recorded_width(*list[i]);
        const ParsedAddress p = parse_recorder_address(list[i]->address, sizeof list[i]->address);
        scan_size += w + ((w == 1 && p.area == 'D') ? 1 : 0);
    }
    const int fitting = l.record_format == 0 ? fitting_repeat_limit(l.db_size, a, scan_size) : 255;
    l.repeat_limit = s.repeat_limit > 0 ? s.repeat_limit : fitting;
    int32_t r = check_recorder_layout(l, a, m);
    if (r == 0 && (n > kMaxStoredAddresses || (l.record_format == 0 && l.repeat_limit > fitting) ||
                   (l.record_format != 0 && fitting_repeat_limit(l.db_size, a, scan_size) < 1)))
        r = kErrRecorderSettings;
    if (r == 0 && m == 0) r = kErrRecorderSettings;  // nothing to record
    if (r != 0) {
        g_rec.run = 0;
        return r;
    }
    if ((r = bind_vendor(record)) != 0) {
        g_rec.run = 0;
        return r;
    }
    const bool stop_plc = (option_byte() & 2) != 0;
    if (stop_plc) plc_stop_start(true);
    g_rec.layout = l;
    r = start_recorder(l, list, n);
    if (stop_plc) plc_stop_start(false);
    g_rec.installed = true;  // also a failed installation is removed on disconnect
    if (r != 0) {
        g_rec.stopped = 1;
        g_rec.run = 0;
        return r;
    }
    if (g_rec.thread.joinable()) g_rec.thread.join();
    g_rec.stopped = 0;
    g_rec.thread = std::thread(cycle_thread);
    return 0;
}

void recorder_stop() {
    g_rec.run = 0;
    g_rec.new_data.notify_all();
}

bool recorder_wait_stopped() {
    recorder_stop();
    if (!g_rec.thread.joinable()) return true;
    for (int waited = 0; waited < kStopWaitMs && !g_rec.stopped.load(); waited += 10) platform::sleep_ms(10);
    if (!g_rec.stopped.load()) {
        std::fprintf(stderr, "dunmere: the recorder thread did not end\n");
        return false;
    }
    g_rec.thread.join();
    return true;
}

void remove_recorder(bool stop_plc) {
    const RecorderLayout& l = g_rec.layout;
    if (stop_plc) plc_stop_start(true);
    if (restore_ob(l.ob) == 0 && g_vendor.plc_delete_block) {
        const uint16_t blocks[3][2] = {{kBlockTypeDb, uint16_t(l.db1)},
                                       {kBlockTypeDb, uint16_t(l.db2)},
                                       {kBlockTypeFc, uint16_t(l.fc)}};
        for (const auto& b : blocks) g_vendor.plc_delete_block(handle(), 0, 0, 64, 1, b);
    }
    if (stop_plc) plc_stop_start(false);
    close_all_vendor_connections();
    unbind_vendor();
    g_rec.first_block = true;
    g_rec.installed = false;
}

void close_and_wait() {
    // Copies that reconnect together close and unbind one after another: one
    // copy's unbind must not pull the library from under another's close.
    static std::mutex one_at_a_time;
    std::lock_guard<std::mutex> hold(one_at_a_time);
    for (int i = 0; i < 20 && g_rec.close_running.load(); ++i) platform::sleep_ms(500);
    g_rec.close_done = 0;
    std::thread closer([] {
        g_rec.close_running = 1;
        close_all_vendor_connections();
        g_rec.close_done = 1;
        g_rec.close_running = 0;
    });
    closer.join();
    unbind_vendor();
}

bool recorder_installed() { return g_rec.installed.load(); }
RecorderLayout recorder_layout() { return g_rec.layout; }

// ---- the mode-1 read -----------------------------------------------------------

int32_t read_recorded_block(int32_t count, ScanListEntry* list, int32_t data_size, uint8_t* out) {
    if (!out || data_size < kBlockHead) return BL_READ_NO_RECONNECT;
    std::unique_lock<std::mutex> hold(g_rec.m);
    if (g_rec.entries.load() == 0 && list) {
        int e = 0;
        while (e < kMaxRecorderEntries && list[e].area != 0) ++e;
        g_rec.list.assign(list, list + e);
        g_rec.entries = e;
    }
    std::memset(out, 0, kBlockHead);
    // A test of the access only: leave the block for the cycle.
    if (count < 0) return BL_READ_BLOCK;
    if (g_rec.block_scans == 0) {
        if (!g_rec.run.load()) return BL_READ_STOP;
        g_rec.new_data.wait_for(hold, std::chrono::milliseconds(kBlockWaitMs),
                                [] { return g_rec.block_scans != 0 || !g_rec.run.load(); });
        if (g_rec.block_scans == 0) return g_rec.run.load() ? BL_READ_BLOCK : BL_READ_STOP;
    }
    const int e = g_rec.entries.load();
    const int padded = decoded_scan_size(g_rec.list.data(), e, true);
    const int packed = decoded_scan_size(g_rec.list.data(), e, false);
    if (packed <= 0) {
        g_rec.block_scans = 0;
        return BL_READ_BLOCK;
    }
    // The host steps through the scans by its own scan size: the padding of
    // data-block bytes stays behind. A block larger than the packet goes
    // out over several reads.
    const int fit = (data_size - kBlockHead) / packed;
    const int n = std::min(fit, g_rec.block_scans - g_rec.taken);
    for (int s = 0; s < n; ++s)
        std::memcpy(out + kBlockHead + s * packed, g_rec.data.data() + size_t(g_rec.taken + s) * padded, size_t(packed));
    const int32_t scans = n;
    std::memcpy(out + 8, &scans, 4);
    g_rec.taken += n;
    if (g_rec.taken >= g_rec.block_scans) {
        g_rec.block_scans = 0;
        g_rec.taken = 0;
        g_rec.block_available = false;
    }
    return BL_READ_BLOCK;
}

}  // namespace dunmere
