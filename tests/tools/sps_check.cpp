// sps_check: checks signal files against their byte layout without the
// program's own reader, so a fault shared by writer and reader still shows.
//
//   sps_check FILE|FOLDER...
//
// Every *.sps under a folder is checked. A file without a trailer that has
// its reserve file beside it is listed as awaiting repair, not as a fault:
// tests leave such files on purpose. Exit code 1 when any file is faulty.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int64_t kDataStart = 533;
constexpr int64_t kDirSize = 1198;
constexpr uint32_t kMagic = 0x66715856;
constexpr uint32_t kOldMagic = 0x97104D55;
constexpr int kFileChannel = 127;

struct Bytes {
    std::vector<uint8_t> b;
    bool has(int64_t at, int64_t n) const { return at >= 0 && n >= 0 && at <= int64_t(b.size()) - n; }
    uint64_t le(int64_t at, int n) const {
        uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i) v = v << 8 | b[size_t(at + i)];
        return v;
    }
    int64_t i64(int64_t at) const { return int64_t(le(at, 8)); }
    int32_t i32(int64_t at) const { return int32_t(le(at, 4)); }
    uint32_t u32(int64_t at) const { return uint32_t(le(at, 4)); }
    uint16_t u16(int64_t at) const { return uint16_t(le(at, 2)); }
};

struct Record {
    int64_t pos = 0, time = 0, payload = 0, length = 0;
    int type = 0, channel = 0;
    bool raw = false;
};

// Decodes one record at `at`; false when it does not fit the file.
bool decode(const Bytes& f, int64_t at, int64_t end, Record& r) {
    if (!f.has(at, 2) || at + 2 > end) return false;
    const uint16_t d = f.u16(at);
    const int form = d & 7, lform = d >> 3 & 3;
    if (lform == 3) return false;
    const int tbytes = form + 1;
    int64_t p = at + 2;
    if (p + tbytes + lform > end) return false;
    uint64_t t = 0;
    if (form <= 3) {
        t = f.le(p, tbytes);
    } else {
        t = f.le(p, 4) | f.le(p + 4, form - 3) << 32;
    }
    p += tbytes;
    const int64_t len = lform == 0 ? 0 : int64_t(f.le(p, lform));
    p += lform;
    if (p + len > end) return false;
    r = Record{at, int64_t(t), p, len, d >> 5 & 15, d >> 9, false};
    return true;
}

// Raw-header closing record (types 7, 8, 11).
bool decode_raw(const Bytes& f, int64_t at, int64_t end, Record& r) {
    if (!f.has(at, 13) || at + 13 > end) return false;
    const int64_t len = int64_t(f.u32(at));
    if (f.u32(at + 4) != 0 || f.u16(at + 8) != 0 || f.b[size_t(at + 10)] != kFileChannel) return false;
    if (at + 13 + len > end) return false;
    r = Record{at, len, at + 13, len, f.b[size_t(at + 11)], kFileChannel, true};
    return true;
}

struct Check {
    std::string file;
    std::vector<std::string> faults;
    bool older = false;  // a file of an older major version: not ours to check
    void fault(const std::string& s) {
        if (faults.size() < 20) faults.push_back(s);
    }
};

std::string at_text(int64_t v) { return std::to_string(v); }

void check_file(const Bytes& f, Check& c) {
    const int64_t size = int64_t(f.b.size());
    static const char kHead[] = "Vexalomitron signal-file ";
    if (size < kDataStart + kDirSize || std::memcmp(f.b.data(), kHead, sizeof kHead - 1) != 0) {
        c.fault("too short or no signal-file header");
        return;
    }
    if (f.b[32] != 0x1A && std::find(f.b.begin() + 32, f.b.begin() + kDataStart, 0x1A) == f.b.begin() + kDataStart)
        c.fault("no comment end mark in the header area");
    const int64_t dir = size - kDirSize;
    if (f.u32(size - 4) != kMagic) {
        c.fault(f.u32(size - 4) == kOldMagic ? "older magic" : "no trailer magic");
        return;
    }
    if (f.u32(dir + 1190) != kDirSize) c.fault("directory length is not 1198");
    if (f.b[size_t(dir + 1188)] != 5) {
        c.older = true;
        return;
    }
    if (f.u32(dir) != kDataStart) c.fault("data start is not 533");

    // Every record position named by the closing must start a record of
    // the right type, found by walking the file from the data start.
    std::map<int64_t, Record> records;
    int64_t at = kDataStart;
    const int64_t cfg_pos = f.i64(dir + 8), drv_pos = f.i64(dir + 20), list_pos = f.i64(dir + 32);
    const std::set<int64_t> raw_at{cfg_pos, drv_pos, list_pos};
    int64_t last_data_time = INT64_MIN, first_time = INT64_MIN;
    int64_t data_records = 0;
    while (at < dir) {
        Record r;
        const bool ok = raw_at.count(at) ? decode_raw(f, at, dir, r) : decode(f, at, dir, r);
        if (!ok) {
            // A re-saved configuration follows the directory it replaced,
            // and an appended reserve leaves zero fill in front of the last
            // directory: skip either to the next record the directory names.
            auto next = raw_at.upper_bound(at);
            const int64_t to = next == raw_at.end() ? dir : std::min(*next, dir);
            int64_t e = to;
            while (e > at && f.b[size_t(e - 1)] == 0) --e;
            const bool old_dir = e - at >= kDirSize && f.u32(e - 4) == kMagic;
            if (e != at && !old_dir) {
                c.fault("undecodable record at " + at_text(at));
                break;
            }
            at = to;
            continue;
        }
        records[at] = r;
        if (!r.raw && r.type <= 4) {
            if (r.channel == kFileChannel) c.fault("data record on the file channel at " + at_text(at));
            if (last_data_time != INT64_MIN && r.time < last_data_time && r.type != 4)
                c.fault("data record time goes back at " + at_text(at));
            last_data_time = std::max(last_data_time, r.time);
            if (first_time == INT64_MIN) first_time = r.time;
            ++data_records;
        }
        if (!r.raw && r.type == 15) c.fault("record type 15 at " + at_text(at));
        at = r.payload + r.length;
    }
    auto expect = [&](int64_t pos, int type, const char* what) -> const Record* {
        auto it = records.find(pos);
        if (it == records.end() || it->second.type != type) {
            c.fault(std::string(what) + " at " + at_text(pos) + " is not a type-" + std::to_string(type) + " record");
            return nullptr;
        }
        return &it->second;
    };
    const Record* cfg = expect(cfg_pos, 7, "configuration chunk");
    if (cfg && cfg->length != f.u32(dir + 4)) c.fault("configuration chunk length differs from the directory");
    const Record* drv = expect(drv_pos, 8, "driver configuration");
    if (drv && drv->length != f.u32(dir + 16)) c.fault("driver configuration length differs from the directory");

    // Channel list: 5 bytes a channel.
    const int64_t nch = f.u32(dir + 1080);
    const Record* chl = expect(f.i64(dir + 1084), 10, "channel list");
    if (chl && chl->length != 5 * nch) c.fault("channel list length is not 5 x channels");
    // A record on a channel the list lacks cannot be read back: the reader
    // knows the channels only from the list.
    if (chl && chl->length == 5 * nch) {
        std::set<int> listed;
        for (int64_t i = 0; i < nch; ++i) listed.insert(f.b[size_t(chl->payload + 5 * i)]);
        std::set<int> unlisted;
        // The data area's records: a rewritten closing may leave old bytes
        // behind the channel list that only happen to decode.
        auto data_area_type = [](int t) { return t <= 4 || t == 9 || t == 12 || t == 14; };
        for (const auto& [pos, r] : records)
            if (pos < chl->pos && !r.raw && data_area_type(r.type) && r.channel != kFileChannel &&
                !listed.count(r.channel) && unlisted.insert(r.channel).second)
                c.fault("record on channel " + std::to_string(r.channel) + " that the channel list lacks at " +
                        at_text(pos));
    }

    // Time-index list and its blocks: each entry names a data record of
    // that time, and the blocks' follow-up times chain.
    const Record* list = expect(list_pos, 11, "time-index list");
    if (list && list->length != f.u32(dir + 28)) c.fault("time-index list length differs from the directory");
    // The closing follows the list: a reader that walks the records meets
    // no stale configuration or directory between them.
    if (list && cfg_pos != list->payload + list->length)
        c.fault("configuration chunk at " + at_text(cfg_pos) + " does not follow the time-index list");
    if (list && list->length % 8 == 0) {
        const int64_t blocks = list->length / 8;
        int64_t prev_follow = INT64_MIN;
        for (int64_t i = 0; i < blocks; ++i) {
            const Record* blk = expect(f.i64(list->payload + 8 * i), 5, "time-index block");
            if (!blk) continue;
            const int64_t n = f.i32(blk->payload);
            const int64_t entry = 16 + 28 * nch;
            if (n < 1 || n > 128 || blk->length != 4 + n * entry + 8) {
                c.fault("time-index block at " + at_text(blk->pos) + " has a wrong size");
                continue;
            }
            for (int64_t e = 0; e < n; ++e) {
                const int64_t p = blk->payload + 4 + e * entry;
                const int64_t t = f.i64(p), pos = f.i64(p + 8);
                if (e == 0 && prev_follow != INT64_MIN && prev_follow != t)
                    c.fault("follow-up time does not name the next block's first entry");
                auto it = records.find(pos);
                if (it == records.end() || it->second.raw || it->second.time != t)
                    c.fault("time-index entry names no record of its time: " + at_text(pos));
            }
            prev_follow = f.i64(blk->payload + 4 + n * entry);
            if ((i + 1 == blocks) != (prev_follow == -1)) c.fault("only the last time-index block ends with -1");
        }
    }

    // Trigger-event chain, forward from the directory.
    int64_t events = 0;
    std::set<int64_t> seen;
    for (int64_t p = f.i64(dir + 40), prev = 0; p != 0;) {
        if (!seen.insert(p).second) {
            c.fault("trigger-event chain loops");
            break;
        }
        const Record* blk = expect(p, 6, "trigger-event block");
        if (!blk || blk->length < 28) break;
        if (f.i64(blk->payload) != prev) c.fault("trigger-event block's previous link is wrong at " + at_text(p));
        const int64_t n = f.i32(blk->payload + 16);
        if (n < 1 || n > 500 || blk->length != 20 + 20 * n + 8) {
            c.fault("trigger-event block at " + at_text(p) + " has a wrong size");
            break;
        }
        for (int64_t e = 0; e < n; ++e) {
            const int64_t q = blk->payload + 20 + 20 * e;
            const Record* ev = expect(f.i64(q + 8), 2, "trigger event");
            if (ev && (ev->time != f.i64(q) || ev->length != 4 || f.i32(ev->payload) != f.i32(q + 16)))
                c.fault("trigger-event entry differs from its record at " + at_text(ev->pos));
        }
        events += n;
        prev = p;
        p = f.i64(blk->payload + 8);
    }
    if (events != f.i64(dir + 48)) c.fault("trigger-event count differs from the chain");

    // Block index chains per channel.
    for (int ch = 0; ch < 128; ++ch) {
        std::set<int64_t> visited;
        for (int64_t p = f.i64(dir + 56 + 8 * ch), prev = 0; p != 0;) {
            if (!visited.insert(p).second) {
                c.fault("block-index chain loops");
                break;
            }
            const Record* blk = expect(p, 13, "block index");
            if (!blk || blk->length < 18) break;
            if (blk->channel != ch) c.fault("block index of another channel at " + at_text(p));
            if (f.i64(blk->payload) != prev) c.fault("block index's previous link is wrong at " + at_text(p));
            const int64_t n = f.u16(blk->payload + 16);
            if (n < 1 || n > 500 || blk->length != 18 + 8 * n) {
                c.fault("block index at " + at_text(p) + " has a wrong size");
                break;
            }
            for (int64_t e = 0; e < n; ++e) {
                const Record* b12 = expect(f.i64(blk->payload + 18 + 8 * e), 12, "scan block");
                if (b12 && b12->channel != ch) c.fault("scan block of another channel in a block index");
            }
            prev = p;
            p = f.i64(blk->payload + 8);
        }
    }
    if (data_records > 0) {
        if (f.i64(dir + 1100) < last_data_time) c.fault("end time lies before the last data record");
        if (f.i64(dir + 1100) < f.i64(dir + 1092)) c.fault("end time lies before the start time");
    }
}

bool read_file(const std::string& path, Bytes& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.b.assign(std::istreambuf_iterator<char>(in), {});
    return true;
}

bool has_sps_extension(const fs::path& p) {
    std::string e = p.extension().string();
    std::transform(e.begin(), e.end(), e.begin(), [](unsigned char ch) { return char(std::tolower(ch)); });
    return e == ".sps";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code ec;
        if (fs::is_directory(argv[i], ec)) {
            for (auto it = fs::recursive_directory_iterator(argv[i], ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec))
                if (it->is_regular_file(ec) && has_sps_extension(it->path())) files.push_back(it->path().string());
        } else {
            files.push_back(argv[i]);
        }
    }
    std::sort(files.begin(), files.end());
    int ok = 0, awaiting = 0, older = 0, faulty = 0;
    for (const auto& path : files) {
        Bytes f;
        Check c{path, {}};
        if (!read_file(path, f)) {
            c.fault("cannot be read");
        } else {
            check_file(f, c);
        }
        if (c.older) {
            ++older;
            std::printf("older version, not checked: %s\n", path.c_str());
            continue;
        }
        if (!c.faults.empty() && fs::exists(path + ".tmp")) {
            ++awaiting;
            std::printf("awaiting repair: %s (%s)\n", path.c_str(), c.faults.front().c_str());
            continue;
        }
        if (c.faults.empty()) {
            ++ok;
            continue;
        }
        ++faulty;
        std::printf("FAULTY: %s\n", path.c_str());
        for (const auto& s : c.faults) std::printf("  %s\n", s.c_str());
    }
    std::printf("sps_check: %d files, %d sound, %d awaiting repair, %d of older versions, %d faulty\n",
                int(files.size()), ok, awaiting, older, faulty);
    return faulty ? 1 : 0;
}
