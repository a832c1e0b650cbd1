// Recordings that outlive the process recording them. A child process
// records through the recording cache, the writer and the file rotation and
// is killed (SIGKILL) at a named point of its life: the point is the n-th
// write of a kind the full-disk seam sees (or the n-th entry), and the child
// names it through a pipe and waits there to be killed. Afterwards every
// file it left opens through a signal-file slot and holds every record that
// reached the disk before the kill, in order, once; the same recording run
// to its end (deterministic) tells which records those are.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "consumer_test_support.h"
#include "core/config/config_chunk.h"
#include "core/recording/file_rotation.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/recording/recording_cache.h"
#include "core/recording/recording_window.h"
#include "core/signal_files/signal_file_recovery.h"
#include "core/signal_files/signal_slots.h"
#include "core/signal_files/stored_data.h"
#include "signal_file_test_util.h"

using namespace sftest;
namespace fs = std::filesystem;

namespace {

constexpr SignalFileDate kDate{0, 1, 2, 3, 4, 5, 2025};
constexpr int kValueChannel = 1;
constexpr int kBlockChannel = 5;  // cycle-exact: blocks of recorded scans
const std::vector<int> kChannels{kValueChannel, kBlockChannel};
constexpr int kEntries = 2400;
constexpr int64_t kReserve = 64 * 1024;
constexpr size_t kValueSize = 24;  // payload of every value record

struct Scenario {
    const char* name;
    int kind;             // permanent or timed
    bool watchdog;        // snapshots every 500 entries
    bool blocks;          // every third entry a block of scans
    int32_t split_size;   // rotation by size; 0 one file
    int64_t disk_full_at; // the first file cannot grow beyond; -1 never
};

// The n-th event of a kind, in the recording (phase 0) or its close (1).
// Kinds: "entry" (before the child adds an entry), and the writes: "flush"
// (records to the signal file), "head" and "snapshot" (the reserve's front),
// "reserve" (into the reserve after a switch: records or the closing),
// "merge" (the reserve appended to the signal file).
struct KillPoint {
    const char* label;
    int phase;
    const char* kind;
    int nth;
    int torn = 0;  // bytes of the write the kill interrupted that still reached the file
};

std::string output_root() { return std::string(CORE_TEST_OUTPUT_DIR) + "/crash_matrix"; }

// ---- the recording child ------------------------------------------------------------------

std::vector<uint8_t> address_table(int n) {
    std::vector<uint8_t> t(12 + 4 * size_t(n));
    sf_put_i32(t.data(), 4 * n);
    for (int i = 0; i < n; ++i) sf_put_u16(t.data() + 12 + 4 * i, uint16_t(i));
    return t;
}

std::vector<uint8_t> scan_block(int i) {
    const int scans = 3;
    std::vector<uint8_t> b(4 + 8 * scans);
    sf_put_u16(b.data(), uint16_t(scans));
    for (size_t k = 4; k < b.size(); ++k) b[k] = uint8_t(i + k);
    return b;
}

[[noreturn]] void record_in_child(const Scenario& sc, const std::string& dir, const KillPoint* kill, int report_fd) {
    std::string path = dir + "/0000-first.sps";
    std::vector<std::string> files{path};
    uint64_t tick = 0;
    int phase = 0;
    int count = 0;
    SignalFileWriter* writer = nullptr;
    auto reached = [&](const char* kind) {
        if (getenv("CMDBG")) fprintf(stderr, "reached %d %d %s\n", int(getpid()), phase, kind);
        if (!kill || kill->phase != phase || std::strcmp(kill->kind, kind) != 0 || ++count != kill->nth) return;
        std::string line = std::to_string(writer->durable_position());
        for (const std::string& f : files) line += "|" + fs::path(f).filename().string();
        line += "\n";
        if (::write(report_fd, line.data(), line.size()) != ssize_t(line.size())) ::_exit(4);
        for (;;) ::pause();
    };

    SignalFileWriterHooks h;
    h.signal_file_path = [&] { return path; };
    h.reserve_size = [] { return kReserve; };
    h.active_channels = [] { return kChannels; };
    h.local_date = [] { return kDate; };
    h.config_chunk = [] { return serialize_live_configuration(-1); };
    h.cycle_status = [&sc](int c) { return sc.blocks && c == kBlockChannel ? 0 : 255; };
    h.write_fault = [&](const std::string& p, int64_t offset, size_t size) -> size_t {
        const bool switched = writer->recording_reserve_in_use();
        if (p == reserve_file_name(writer->current_file()))
            reached(switched                                                  ? "reserve"
                    : offset > 0 && offset == writer->reserve_snapshot_offset() ? "snapshot"
                                                                                : "head");
        else if (offset >= kSignalFileDataStart)
            reached(switched ? "merge" : "flush");
        if (sc.disk_full_at < 0 || p != files[0] || switched || offset + int64_t(size) <= sc.disk_full_at) return size;
        return offset >= sc.disk_full_at ? 0 : size_t(sc.disk_full_at - offset);
    };
    SignalFileWriter w(h);
    writer = &w;
    RecordingCacheHooks ch;
    ch.active_channels = [] { return kChannels; };
    ch.periodic_checks = recording_periodic_checks;
    ch.split_file = recording_split_file;
    ch.new_file_after_window = [](SdrvTimestamp t) { recording_new_file_after_window(t); };
    ch.storage_mode = [] { return int(g_file_split_mode); };
    if (!cache_init(&w, ch)) ::_exit(2);
    cache_attach_to_writer(w);
    FileRotationHooks fh;
    fh.tick_ms = [&] { return tick; };
    fh.free_bytes = [](const std::string&) { return int64_t(-1); };
    fh.local_now = [] { return LocalTime{2025, 5, 4, 3, 2, 1}; };
    fh.set_signal_file = [&](const std::string& n) {
        path = n;
        files.push_back(n);
    };
    fh.watchdog_trigger = [] {};
    fh.watchdog_read_status = [] {};
    file_rotation_init(&w, fh);
    g_file_split_mode = sc.split_size ? 2 : 1;
    g_file_split_size = sc.split_size;
    g_watchdog_mode = sc.watchdog;
    g_recording_mode = 1;
    g_cmdline_keep_days = kNoKeepDays;

    if (w.recording_open(sc.kind) != 1) ::_exit(3);
    const bool timed = sc.kind == kRecordingTimed;
    if (timed) recording_open_window(recording_main_window_get(), 1000, INT64_MAX);
    auto take = [&](SdrvTimestamp t) {
        if (timed)
            recording_advance(t);
        else
            while (process_top_of_cache()) {
            }
    };
    SdrvTimestamp t = 1000;
    for (int c : kChannels) {
        const auto table = address_table(3);
        cache_add_entry(kEntryAddressTable, c, t, int(table.size()), table.data());
    }
    for (int i = 0; i < kEntries; ++i) {
        reached("entry");
        tick += 10;
        t = 1000 + 50 * SdrvTimestamp(i);
        if (sc.blocks && i % 3 == 2) {
            const auto b = scan_block(i);
            cache_add_entry(kEntryScanBlock, kBlockChannel, t, int(b.size()), b.data(), 1);
        } else if (i % 10 == 9) {
            cache_add_time_mark(kValueChannel, t);
        } else {
            const auto v = bytes(kValueSize, uint8_t(i));
            cache_add_entry(kEntryData, sc.blocks ? kValueChannel : kChannels[size_t(i) % 2], t, int(v.size()), v.data());
        }
        take(t);
    }
    phase = 1;
    w.recording_close(t + 5);
    cache_free();
    file_rotation_free();
    ::_exit(0);
}

// ---- the parent -----------------------------------------------------------------------------

struct ChildReport {
    bool reached = false;
    int64_t durable = 0;
    std::vector<std::string> files;
};

// Runs the recording in a child; with a kill point, kills it there.
ChildReport run_child(const Scenario& sc, const std::string& dir, const KillPoint* kill) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        record_in_child(sc, dir, kill, fds[1]);
    }
    ::close(fds[1]);
    std::string line;
    char c = 0;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(fds[0]);
    ChildReport out;
    if (kill && !line.empty()) ::kill(pid, SIGKILL);
    int status = 0;
    EXPECT_EQ(::waitpid(pid, &status, 0), pid);
    if (!kill) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        return out;
    }
    if (line.empty()) return out;  // the point never came
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    out.reached = true;
    size_t at = line.find('|');
    out.durable = std::stoll(line.substr(0, at));
    while (at != std::string::npos) {
        const size_t next = line.find('|', at + 1);
        out.files.push_back(line.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
    }
    return out;
}

struct Placed {
    int64_t end;  // file position behind the record
    Rec rec;
};

// The data-area records of a finished file, with their positions.
std::vector<Placed> placed_records(const SignalFileReader& r) {
    std::vector<Placed> out;
    for (int64_t pos = kSignalFileDataStart; pos < r.records_end();) {
        SignalRecord rec;
        if (r.read_record(pos, rec) != SfResult::kOk || rec.header.type == kRecChannelList) break;
        if (is_data_area_type(rec.header.type)) out.push_back({rec.next(), make(rec.header.type, rec.header.channel, rec.header.time, rec.payload)});
        pos = rec.next();
    }
    return out;
}

bool same(const Rec& a, const Rec& b) {
    return a.h.type == b.h.type && a.h.channel == b.h.channel && a.h.time == b.h.time && a.payload == b.payload;
}

class CrashMatrix : public RuntimeQueueTest {
protected:
    void SetUp() override {
        RuntimeQueueTest::SetUp();
        signal_slots_init();
        replay_init();
        // No consumer runs: the replayed data packets are kept here.
        replay_sinks().append = [this](SbNode* node) {
            const auto* p = static_cast<const uint8_t*>(node->packet);
            replayed_.push_back(std::vector<uint8_t>(p, p + SB_PACKET_HEADER_SIZE + kValueSize));
        };
        replay_sinks().send = [](int, int, const uint8_t*, size_t) {};
        replay_sinks().flush = [] {};
        replay_sinks().values = nullptr;  // every record as a packet, to the list above
        g_project_config->Reset(false, true);
    }
    void TearDown() override {
        signal_slots_deinit();
        replay_deinit();
        g_project_config->Reset(false, true);
        RuntimeQueueTest::TearDown();
    }

    // Positions the slot at the record's time: the replayed packet of its
    // channel carries the record's time and values.
    bool replays(int slot, const Rec& r) {
        replayed_.clear();
        int64_t next = 0;
        if (signal_slot_seek_time(slot, r.h.time, &next) != 1) return false;
        for (const auto& p : replayed_)
            if (p.size() == SB_PACKET_HEADER_SIZE + r.payload.size() && p[0] == r.h.channel &&
                sf_get_i64(p.data() + 1) == r.h.time &&
                std::equal(r.payload.begin(), r.payload.end(), p.begin() + SB_PACKET_HEADER_SIZE))
                return true;
        return false;
    }

    // Reads a finished file of the complete run.
    static std::vector<Placed> reference(const std::string& path) {
        SignalFileReader r;
        EXPECT_EQ(r.open(path), SfResult::kOk) << path;
        std::vector<Placed> recs = placed_records(r);
        std::vector<Rec> plain;
        for (const Placed& p : recs) plain.push_back(p.rec);
        verify_file(path, plain, kChannels.size());
        return recs;
    }

    // Opens one file the killed child left, through a slot, and compares
    // its records with what reached the disk. The records recovered, or -1.
    int check_file(const std::string& path, const std::vector<Rec>& flushed, int* open_result) {
        int slot = -1;
        std::string error;
        *open_result = signal_file_open_into_slot(path, &slot, -1, -1, &error);
        if (flushed.empty()) {
            // Nothing reached the disk: the repair leaves no file behind, as
            // the closing of an empty recording leaves none.
            EXPECT_EQ(*open_result, kSlotNoData) << path << ": " << error;
            EXPECT_FALSE(fs::exists(path)) << path;
            EXPECT_FALSE(fs::exists(reserve_file_name(path))) << path;
            if (slot >= 0) signal_slot_close(&slot);
            return 0;
        }
        EXPECT_EQ(*open_result, kSlotOpened) << path << ": " << error;
        if (*open_result != kSlotOpened) return -1;
        std::vector<Rec> got;
        for (const Placed& p : placed_records(g_signal_slots->slots[size_t(slot)].reader)) got.push_back(p.rec);
        // A snapshot's closing may end the channels behind the last record.
        size_t n = got.size();
        while (n > flushed.size() && got[n - 1].h.type == kRecEndOfChannel) --n;
        EXPECT_EQ(n, flushed.size()) << path;
        size_t matching = 0;
        while (matching < std::min(n, flushed.size()) && same(got[matching], flushed[matching])) ++matching;
        EXPECT_EQ(matching, flushed.size()) << path << ": first difference at record " << matching;
        // The slot replays value records from its indexes, the last ones too;
        // where the channel ended at the same time there is no value to replay.
        auto ends_at = [&](size_t i) {
            return std::any_of(flushed.begin() + std::ptrdiff_t(i), flushed.end(), [&](const Rec& e) {
                return e.h.type == kRecEndOfChannel && e.h.channel == flushed[i].h.channel && e.h.time == flushed[i].h.time;
            });
        };
        for (size_t i = 0; i < flushed.size(); ++i)
            if (flushed[i].h.type == kRecData && (i % 97 == 0 || i + 12 >= flushed.size()) && !ends_at(i)) {
                EXPECT_TRUE(replays(slot, flushed[i])) << path << ": record " << i;
            }
        signal_slot_close(&slot);
        verify_file(path, got, kChannels.size());  // the independent check of the whole structure
        return int(matching);
    }

    std::vector<std::vector<uint8_t>> replayed_;
};

const Scenario kRotating{"permanent, rotation by size", kRecordingPermanent, false, false, 48 * 1024, -1};
const Scenario kRotatingWatchdog{"permanent, rotation by size, watchdog", kRecordingPermanent, true, false, 48 * 1024, -1};
const Scenario kTimedBlocksWatchdogFull{"timed, cycle-exact, watchdog, disk full", kRecordingTimed, true, true, 0, 60000};
const Scenario kTimedFull{"timed, disk full", kRecordingTimed, false, false, 0, 30000};
const Scenario kTimedBlocks{"timed, cycle-exact", kRecordingTimed, false, true, 0, -1};

struct Case {
    const Scenario* scenario;
    KillPoint point;
};

// A write cut by the kill: the first bytes of what the complete run wrote
// there reached the file, ending inside a record.
void tear(const std::string& reference, const std::string& killed, int64_t at, int bytes) {
    platform::File from, to;
    ASSERT_TRUE(from.open(reference, platform::File::kRead));
    ASSERT_TRUE(to.open(killed, platform::File::kReadWrite));
    ASSERT_EQ(to.size(), at);
    std::vector<uint8_t> part(static_cast<size_t>(bytes));
    ASSERT_EQ(from.pread(part.data(), part.size(), at), part.size());
    ASSERT_EQ(to.pwrite(part.data(), part.size(), at), part.size());
}

TEST_F(CrashMatrix, EveryRecordOnDiskSurvivesAKillAtAnyPoint) {
    const Case cases[] = {
        {&kRotating, {"before the first flush", 0, "flush", 1}},
        {&kRotating, {"mid-recording, records buffered", 0, "entry", 700}},
        {&kRotating, {"before the third flush", 0, "flush", 3}},
        {&kRotating, {"mid-record: a flush torn inside a record", 0, "flush", 4, 4100}},
        {&kRotating, {"rotation: closing into the reserve", 0, "reserve", 1}},
        {&kRotating, {"rotation: merge begins", 0, "merge", 1}},
        {&kRotating, {"rotation: merge, before the directory", 0, "merge", 2}},
        {&kRotating, {"rotation: next file before its head", 0, "head", 2}},
        {&kRotating, {"close: last flush", 1, "flush", 1}},
        {&kRotating, {"close: closing into the reserve", 1, "reserve", 1}},
        {&kRotating, {"close: merge", 1, "merge", 1}},
        {&kRotatingWatchdog, {"during the first snapshot", 0, "snapshot", 1}},
        {&kRotatingWatchdog, {"during the second snapshot", 0, "snapshot", 2}},
        {&kRotatingWatchdog, {"records behind a snapshot", 0, "entry", 1300}},
        {&kRotatingWatchdog, {"before the fifth flush", 0, "flush", 5}},
        {&kRotatingWatchdog, {"close: merge, before the directory", 1, "merge", 2}},
        {&kTimedBlocks, {"mid-recording", 0, "entry", 900}},
        {&kTimedBlocks, {"close: closing into the reserve", 1, "reserve", 1}},
        {&kTimedBlocksWatchdogFull, {"during a snapshot", 0, "snapshot", 2}},
        {&kTimedBlocksWatchdogFull, {"before the second flush", 0, "flush", 2}},
        {&kTimedBlocksWatchdogFull, {"reserve switch: nothing in it yet", 0, "reserve", 1}},
        {&kTimedBlocksWatchdogFull, {"after the switch: end records", 0, "reserve", 2}},
        {&kTimedBlocksWatchdogFull, {"after the switch: the closing", 0, "reserve", 4}},
        {&kTimedBlocksWatchdogFull, {"after the switch: merge", 0, "merge", 1}},
        {&kTimedFull, {"reserve switch without snapshot", 0, "reserve", 1}},
        {&kTimedFull, {"after the switch without snapshot", 0, "reserve", 3}},
    };
    // The complete runs: which records every file holds, by position.
    std::vector<const Scenario*> scenarios;
    for (const Case& c : cases)
        if (std::find(scenarios.begin(), scenarios.end(), c.scenario) == scenarios.end()) scenarios.push_back(c.scenario);
    auto ref_dir = [](const Scenario* s) { return output_root() + "/reference-" + std::to_string(s - &kRotating); };
    for (const Scenario* s : scenarios) run_child(*s, ref_dir(s), nullptr);

    std::printf("%-42s %-42s %6s %9s %9s %5s\n", "recording", "killed at", "files", "on disk", "recovered", "open");
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scenario->name) + " / " + c.point.label);
        const std::string dir = output_root() + "/case-" + std::to_string(++row);
        const ChildReport rep = run_child(*c.scenario, dir, &c.point);
        ASSERT_TRUE(rep.reached) << "the child never reached the point";
        if (c.point.torn) tear(ref_dir(c.scenario) + "/" + rep.files.back(), dir + "/" + rep.files.back(), rep.durable,
                               c.point.torn);
        int flushed_total = 0, recovered_total = 0;
        std::string opens;
        for (size_t i = 0; i < rep.files.size(); ++i) {
            std::vector<Rec> flushed;
            for (const Placed& p : reference(ref_dir(c.scenario) + "/" + rep.files[i])) {
                if (i + 1 < rep.files.size() || p.end <= rep.durable + c.point.torn) flushed.push_back(p.rec);
                if (c.point.torn && i + 1 == rep.files.size()) {
                    EXPECT_NE(p.end, rep.durable + c.point.torn);  // the tear lies inside a record
                }
            }
            int open_result = 0;
            const int got = check_file(dir + "/" + rep.files[i], flushed, &open_result);
            flushed_total += int(flushed.size());
            recovered_total += std::max(got, 0);
            opens += (opens.empty() ? "" : ",") + std::to_string(open_result);
        }
        std::printf("%-42s %-42s %6zu %9d %9d %5s\n", c.scenario->name, c.point.label, rep.files.size(), flushed_total,
                    recovered_total, opens.c_str());
    }
    std::fflush(stdout);
}

}  // namespace

namespace {

// Where the reserve's head is lost as well, nothing can rebuild the
// configuration: the slot says so and both files stay exactly as they were.
TEST_F(CrashMatrix, WithoutTheReserveHeadTheSlotSaysSoAndKeepsBothFiles) {
    const std::string dir = output_root() + "/no-head";
    const KillPoint point{"mid-recording", 0, "entry", 700};
    const ChildReport rep = run_child(kRotating, dir, &point);
    ASSERT_TRUE(rep.reached);
    const std::string path = dir + "/" + rep.files.back();
    {
        platform::File r;
        ASSERT_TRUE(r.open(reserve_file_name(path), platform::File::kReadWrite));
        const std::vector<uint8_t> zeros(4096, 0);
        ASSERT_EQ(r.pwrite(zeros.data(), zeros.size(), 0), zeros.size());
    }
    const auto size = fs::file_size(path), reserve_size = fs::file_size(reserve_file_name(path));
    int slot = -1;
    std::string error;
    EXPECT_EQ(signal_file_open_into_slot(path, &slot, -1, -1, &error), kSlotNoTrailer);
    EXPECT_EQ(slot, -1);
    EXPECT_NE(error.find("configuration"), std::string::npos) << error;
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_EQ(fs::file_size(reserve_file_name(path)), reserve_size);
}

}  // namespace
