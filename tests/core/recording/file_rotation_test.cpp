#include "core/recording/file_rotation.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>

#include "binding/quellix_api.h"
#include "core/config/program_settings.h"
#include "core/recording/recording_cache.h"
#include "core/acquisition/runtime_api.h"
#include "core/signal_files/file_services.h"
#include "signal_file_test_util.h"

using namespace sftest;
namespace fs = std::filesystem;

namespace {

void bind_rotation_runtime() {
    static const int bound = runtime_bound() ? 0 : bind_quellix(&g_quellix_api, KORVEX_BIN_DIR "quellix.so");
    ASSERT_EQ(bound, 0);
}

constexpr SignalFileDate kRotationDate{0, 1, 2, 3, 4, 5, 2025};

std::vector<std::string> signal_files_in(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".sps") out.push_back(e.path().string());
    std::sort(out.begin(), out.end());  // names carry the time, so this is the order of writing
    return out;
}

// A recording played through the cache with the rotation wired into its
// seams, as the signal store wires it.
class FileRotationTest : public ::testing::Test {
protected:
    void SetUp() override {
        bind_rotation_runtime();
        saved_ = copy_settings_block();
        dir = scratch_dir("rotation");
        path = dir + "/0000-first.sps";
        SignalFileWriterHooks h;
        h.signal_file_path = [this] { return path; };
        h.reserve_size = [] { return int64_t(256 * 1024); };
        h.active_channels = [this] { return channels; };
        h.local_date = [] { return kRotationDate; };
        h.config_chunk = [] { return std::vector<uint8_t>(300, 0x5A); };
        writer = std::make_unique<SignalFileWriter>(h);
        RecordingCacheHooks ch;
        ch.active_channels = [this] { return channels; };
        ch.periodic_checks = recording_periodic_checks;
        ch.split_file = recording_split_file;
        ch.new_file_after_window = [](SdrvTimestamp t) { recording_new_file_after_window(t); };
        ch.storage_mode = [] { return int(g_file_split_mode); };
        ASSERT_TRUE(cache_init(writer.get(), ch));
        cache_attach_to_writer(*writer);
        FileRotationHooks fh;
        fh.now_utc_ns = [this] { return now_ns; };
        fh.tick_ms = [this] { return tick; };
        fh.free_bytes = [this](const std::string&) { return free_bytes; };
        fh.local_now = [] { return LocalTime{2025, 5, 4, 3, 2, 1}; };
        fh.set_signal_file = [this](const std::string& n) {
            if (set_signal_file_seam)
                set_signal_file_seam(n);
            else
                path = n;
        };
        fh.watchdog_trigger = [] {};
        fh.watchdog_read_status = [] {};
        fh.report_no_free_name = [this](const std::string& folder) { no_free_name.push_back(folder); };
        file_rotation_init(writer.get(), fh);
        g_file_split_mode = 1;
        g_recording_mode = 1;
        g_cmdline_keep_days = kNoKeepDays;
        g_watchdog_mode = false;
        g_signal_file_comment.clear();
    }
    void TearDown() override {
        if (writer->is_recording()) writer->recording_close(last_time);
        cache_free();
        file_rotation_free();
        restore_settings_block(saved_);
        g_cmdline_keep_days = kNoKeepDays;
        g_watchdog_mode = false;
        g_signal_file_comment.clear();
    }

    void add(int type, int channel, SdrvTimestamp t, const std::vector<uint8_t>& payload = {}) {
        cache_add_entry(type, channel, t, int(payload.size()), payload.data());
        while (process_top_of_cache()) {
        }
        last_time = std::max(last_time, t);
    }

    // An address table, then `n` data entries of channels 1 and 2 in turn,
    // 1 ms apart; the channel and time of each.
    std::set<std::pair<int, int64_t>> record_two_channels(int n);

    std::vector<int> channels{1, 2};
    std::string dir, path;
    // Where a test steps in when the rotation names the next file.
    std::function<void(const std::string&)> set_signal_file_seam;
    std::vector<std::string> no_free_name;  // folders told of
    std::unique_ptr<SignalFileWriter> writer;
    int64_t now_ns = 0;
    uint64_t tick = 0;
    int64_t free_bytes = -1;
    SdrvTimestamp last_time = 0;
    SettingsBlockCopy saved_;
};

std::vector<uint8_t> value(int channel, int i) { return bytes(200, uint8_t(channel * 50 + i)); }

std::set<std::pair<int, int64_t>> FileRotationTest::record_two_channels(int n) {
    add(kEntryAddressTable, 1, 5, std::vector<uint8_t>(12, 0));
    std::set<std::pair<int, int64_t>> sent;
    for (int i = 0; i < n; ++i) {
        const int ch = 1 + i % 2;
        const SdrvTimestamp t = last_time + 10;
        sent.insert({ch, t});
        add(kEntryData, ch, t, value(ch, i));
    }
    return sent;
}

TEST_F(FileRotationTest, SizeLimitKeepsEveryFileBelowItAndTheFilesReadAsOneRecording) {
    g_file_split_mode = 2;
    g_file_split_size = 1 << 20;
    g_signal_file_comment = "Anlage 7";
    ASSERT_EQ(writer->recording_open(kRecordingPermanent), 1);
    std::vector<uint8_t> table(12, 0);
    add(kEntryAddressTable, 1, 5, table);
    add(kEntryAddressTable, 2, 5, table);
    std::map<std::pair<int, int64_t>, std::vector<uint8_t>> sent;
    for (int i = 0; i < 16000; ++i) {
        const int ch = 1 + i % 2;
        const SdrvTimestamp t = 10 + 10 * int64_t(i);
        sent[{ch, t}] = value(ch, i);
        add(kEntryData, ch, t, value(ch, i));
    }
    writer->recording_close(last_time);

    const auto files = signal_files_in(dir);
    ASSERT_GE(files.size(), 3u);
    std::map<std::pair<int, int64_t>, int> seen;
    std::map<int, std::vector<uint8_t>> last_value;
    for (size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(files[f]);
        EXPECT_LT(get_file_size(files[f]), int64_t(1) << 20);
        EXPECT_FALSE(fs::exists(reserve_file_name(files[f])));
        SignalFileReader r;
        ASSERT_EQ(r.open(files[f]), SfResult::kOk);
        EXPECT_EQ(r.directory().start_date, kRotationDate);
        std::string comment;
        EXPECT_EQ(r.read_comment(comment), SfResult::kOk);
        if (f + 1 < files.size()) {
            EXPECT_EQ(comment, "Anlage 7");  // the last one is the stop's
        }
        std::vector<Rec> recs;
        ASSERT_EQ(read_data_records(r, recs), SfResult::kOk);
        ASSERT_GE(recs.size(), 4u);
        if (f > 0) {
            // Tables first, then the other channel's value at the rotation time.
            EXPECT_EQ(recs[0].h.type, kEntryAddressTable);
            EXPECT_EQ(recs[1].h.type, kEntryAddressTable);
            const Rec& carried = recs[2];
            EXPECT_EQ(carried.h.type, kEntryData);
            EXPECT_EQ(carried.h.time, recs[0].h.time);
            EXPECT_EQ(recs[3].h.time, carried.h.time);
            EXPECT_NE(recs[3].h.channel, carried.h.channel);
            EXPECT_EQ(sent.count({carried.h.channel, carried.h.time}), 0u);
            EXPECT_EQ(carried.payload, last_value[carried.h.channel]);
        }
        if (f + 1 < files.size()) {
            // Ended channel by channel at the next file's first time.
            ASSERT_EQ(recs.back().h.type, kEntryEnd);
            EXPECT_EQ(recs[recs.size() - 2].h.type, kEntryEnd);
        }
        for (const Rec& x : recs) {
            if (x.h.type != kEntryData) continue;
            auto it = sent.find({x.h.channel, x.h.time});
            if (it == sent.end()) continue;  // a carried value, checked above
            EXPECT_EQ(x.payload, it->second);
            ++seen[it->first];
            last_value[x.h.channel] = x.payload;
        }
    }
    EXPECT_EQ(seen.size(), sent.size());
    for (const auto& [k, n] : seen) EXPECT_EQ(n, 1) << k.first << " " << k.second;
}

// The disk fills while a file is finished: the next file's reserve cannot
// be had. The user must learn it and the recording must stop, keeping the
// finished file whole, rather than go on dropping every entry unseen.
TEST_F(FileRotationTest, NextFileThatCannotBeCreatedIsToldAndStopsTheRecording) {
    g_file_split_mode = 2;
    g_file_split_size = 1 << 20;
    // More than any disk holds: the allocation of the next file's reserve fails.
    writer->hooks().reserve_size = [this, first = path] { return path == first ? int64_t(256 * 1024) : int64_t(1) << 60; };
    std::vector<std::string> errors;
    int stops = 0;
    writer->hooks().show_error = [&errors](int, const std::string& text) { errors.push_back(text); };
    writer->hooks().request_stop = [&stops] { ++stops; };
    ASSERT_EQ(writer->recording_open(kRecordingPermanent), 1);
    const std::string first = path;
    add(kEntryAddressTable, 1, 5, std::vector<uint8_t>(12, 0));
    int sent = 0;
    for (int i = 0; i < 16000 && stops == 0; ++i, ++sent) add(kEntryData, 1 + i % 2, 10 + 10 * int64_t(i), value(1 + i % 2, i));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(errors, std::vector<std::string>{kTextDiskFull});
    EXPECT_FALSE(writer->is_recording());
    writer->recording_close(last_time);

    // What was written before the failed change is a finished file; no
    // half-made next file is left behind.
    EXPECT_EQ(signal_files_in(dir), std::vector<std::string>{first});
    EXPECT_FALSE(fs::exists(reserve_file_name(first)));
    SignalFileReader r;
    ASSERT_EQ(r.open(first), SfResult::kOk);
    std::vector<Rec> recs;
    ASSERT_EQ(read_data_records(r, recs), SfResult::kOk);
    const auto data = std::count_if(recs.begin(), recs.end(), [](const Rec& x) { return x.h.type == kEntryData; });
    // Every entry but the one that asked for the change reached the file.
    EXPECT_EQ(data, sent - 1);
}

// Every name the next file could take belongs to another program's file
// (or its name is taken before the file is made): the user is told which
// folder has no free name and the recording is asked to stop. The stop
// finds the recording's own file as the current one, never a name that
// was only tried; the other files stay as they were and no entry is lost.
TEST_F(FileRotationTest, NoFreeNameForTheNextFileIsToldAndKeepsTheRecordingsOwnFile) {
    for (const bool taken_meanwhile : {false, true}) {
        SCOPED_TRACE(taken_meanwhile ? "taken between choice and creation" : "taken before");
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        path = dir + "/0000-first.sps";
        no_free_name.clear();
        g_file_split_mode = 2;
        g_file_split_size = 1 << 20;
        std::map<std::string, std::string> others;
        auto take = [&](const std::string& name) {
            others[name] = "another program's " + name;
            std::ofstream(name, std::ios::binary) << others[name];
        };
        for (int second = 1; second < 21 && !taken_meanwhile; ++second) {
            char name[64];
            std::snprintf(name, sizeof name, "/2025-05-04 03.%.2d.%.2d.sps", 2 + second / 60, second % 60);
            take(dir + name);
        }
        // Whatever the recording chooses, another program takes first.
        set_signal_file_seam = [&](const std::string& n) {
            if (taken_meanwhile && n != dir + "/0000-first.sps" && !others.count(n)) take(n);
            path = n;
        };
        int stops = 0;
        writer->hooks().request_stop = [&stops] { ++stops; };
        // As a recording starts: the first case's file, kept to its stop,
        // has the same name.
        ASSERT_EQ(recording_open_new_file(kRecordingPermanent), 1);
        const std::string first = path;
        const std::set<std::pair<int, int64_t>> sent = record_two_channels(8000);
        writer->recording_close(last_time);
        set_signal_file_seam = nullptr;

        EXPECT_EQ(stops, 1);
        EXPECT_EQ(no_free_name, std::vector<std::string>{dir + "/"});
        EXPECT_EQ(path, first) << "the stop would show a name that was only tried";
        for (const auto& [name, content] : others) {
            std::ifstream in(name, std::ios::binary);
            EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), content) << name;
        }
        SignalFileReader r;
        ASSERT_EQ(r.open(first), SfResult::kOk);
        std::vector<Rec> recs;
        ASSERT_EQ(read_data_records(r, recs), SfResult::kOk);
        std::set<std::pair<int, int64_t>> seen;
        for (const Rec& x : recs)
            if (x.h.type == kEntryData && sent.count({x.h.channel, x.h.time})) seen.insert({x.h.channel, x.h.time});
        if (!taken_meanwhile) {
            EXPECT_EQ(seen, sent) << "the recording stays in its file until the stop";
        } else {
            EXPECT_FALSE(seen.empty());
        }
    }
}

// Another program recording into the same folder creates, between the
// choice of the next file's name and its creation, the file of that name
// or its reserve. The recording goes on in a file of its own; the other
// program's file stays as it was and no record is lost.
TEST_F(FileRotationTest, NextFileNeverReplacesAFileAnotherProgramCreatedMeanwhile) {
    struct Case {
        const char* what;
        bool reserve_only;
    };
    for (const Case c : {Case{"the signal file", false}, Case{"only its reserve", true}}) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(dir)) fs::remove(e.path());
        path = dir + "/0000-first.sps";
        g_file_split_mode = 2;
        g_file_split_size = 1 << 20;
        std::string other;
        const std::string other_content = "another program's recording";
        set_signal_file_seam = [&](const std::string& n) {
            path = n;
            if (!other.empty()) return;
            other = c.reserve_only ? reserve_file_name(n) : n;
            std::ofstream(other, std::ios::binary) << other_content;
        };
        ASSERT_EQ(writer->recording_open(kRecordingPermanent), 1);
        const std::set<std::pair<int, int64_t>> sent = record_two_channels(8000);
        writer->recording_close(last_time);
        ASSERT_FALSE(other.empty()) << "the recording was never continued in a new file";

        std::ifstream in(other, std::ios::binary);
        const std::string now(std::istreambuf_iterator<char>(in), {});
        // The bytes themselves would flood the report: their count tells.
        EXPECT_TRUE(now == other_content) << other << " now holds " << now.size() << " bytes";
        std::set<std::pair<int, int64_t>> seen;
        std::vector<std::string> files = signal_files_in(dir);
        if (!c.reserve_only) files.erase(std::remove(files.begin(), files.end(), other), files.end());
        ASSERT_GE(files.size(), 2u);
        for (const std::string& f : files) {
            SCOPED_TRACE(f);
            EXPECT_FALSE(fs::exists(reserve_file_name(f)) && reserve_file_name(f) != other);
            SignalFileReader r;
            ASSERT_EQ(r.open(f), SfResult::kOk);
            std::vector<Rec> recs;
            ASSERT_EQ(read_data_records(r, recs), SfResult::kOk);
            for (const Rec& x : recs)
                if (x.h.type == kEntryData && sent.count({x.h.channel, x.h.time})) seen.insert({x.h.channel, x.h.time});
        }
        EXPECT_EQ(seen, sent);
        set_signal_file_seam = nullptr;
    }
}

TEST_F(FileRotationTest, IntervalRotatesOnRecordingTimeAndCatchesUpAfterAGap) {
    g_file_split_mode = 3;
    g_file_split_interval = 600000;  // one minute
    channels = {1};
    ASSERT_EQ(writer->recording_open(kRecordingPermanent), 1);
    const int64_t minute = 600000;
    // Times in minutes x 10; the gap from 2.5 to 5.5 minutes rotates once,
    // and each of the next two entries rotates again until the base caught up.
    const int64_t times[] = {5, 9, 10, 15, 20, 25, 55, 56, 57, 58};
    for (int64_t t : times) add(kEntryData, 1, t * minute / 10, value(1, int(t)));
    writer->recording_close(last_time);

    const auto files = signal_files_in(dir);
    std::vector<int64_t> first_times;
    for (const auto& f : files) {
        SignalFileReader r;
        ASSERT_EQ(r.open(f), SfResult::kOk);
        std::vector<Rec> recs;
        ASSERT_EQ(read_data_records(r, recs), SfResult::kOk);
        ASSERT_FALSE(recs.empty());
        first_times.push_back(recs.front().h.time * 10 / minute);
    }
    EXPECT_EQ(first_times, (std::vector<int64_t>{5, 10, 20, 55, 56, 57}));
}

// Files written into the signal folder with the given age.
void make_file(const std::string& p, bool signal, int64_t mtime_ns) {
    std::vector<uint8_t> data(600, 'x');
    if (signal) {
        uint8_t d[kSignalFileDirectorySize];
        encode_directory(SignalFileDirectory{}, d);
        data.insert(data.end(), d, d + sizeof d);
    }
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    const timespec ts[2] = {{time_t(mtime_ns / 1000000000), long(mtime_ns % 1000000000)},
                            {time_t(mtime_ns / 1000000000), long(mtime_ns % 1000000000)}};
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), ts, 0), 0);
}

constexpr int64_t kDay = 86400LL * 1000000000;

TEST_F(FileRotationTest, KeepDaysDeletesOnlyThisRunsSignalFilesOlderThanTheLimit) {
    const int64_t start = int64_t(1700000000) * 1000000000;
    g_program_start_time = start;
    g_cmdline_keep_days = 2;
    ASSERT_EQ(writer->recording_open(kRecordingPermanent), 1);
    add(kEntryData, 1, 10, value(1, 0));
    // The live reserve carries a trailer once a snapshot was taken.
    make_file(reserve_file_name(path), true, start + kDay / 5);
    struct Case {
        const char* name;
        bool signal;
        int64_t age;  // after the program start
        bool kept;
    } cases[] = {
        {"day1.sps", true, kDay / 2, false},
        {"day1_late.sps", true, kDay - 1000, false},
        {"notes.txt", false, kDay / 2, true},
        {"earlier_run.sps", true, -kDay, true},
        {"day2.sps", true, kDay + kDay / 2, true},
        {"day3.sps", true, 2 * kDay + kDay / 2, true},
    };
    for (const Case& c : cases) make_file(dir + "/" + c.name, c.signal, start + c.age);

    now_ns = start + kDay + kDay / 2;  // running shorter than the limit: nothing is due
    add(kEntryData, 1, 20, value(1, 1));
    for (const Case& c : cases) EXPECT_TRUE(fs::exists(dir + "/" + c.name)) << c.name;

    now_ns = start + 3 * kDay;
    add(kEntryData, 1, 30, value(1, 2));
    for (const Case& c : cases) EXPECT_EQ(fs::exists(dir + "/" + c.name), c.kept) << c.name;
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(fs::exists(reserve_file_name(path)));

    // The folder is listed again only after a while; then the late file goes.
    make_file(dir + "/late.sps", true, start + kDay / 3);
    now_ns += 1000000000;
    add(kEntryData, 1, 40, value(1, 3));
    EXPECT_TRUE(fs::exists(dir + "/late.sps"));
    now_ns += kKeepDaysListInterval;
    add(kEntryData, 1, 50, value(1, 4));
    EXPECT_FALSE(fs::exists(dir + "/late.sps"));

    // The recording-mode page's days take precedence over the command line.
    make_file(dir + "/late2.sps", true, start + kDay / 3);
    g_recording_mode = kRecordingModeKeepDays;
    g_keep_days = 4;
    now_ns += 2 * kKeepDaysListInterval;
    add(kEntryData, 1, 60, value(1, 5));
    EXPECT_TRUE(fs::exists(dir + "/late2.sps"));
}

TEST_F(FileRotationTest, LowDiskSpaceDeletesTheOldestFinishedSignalFileOnly) {
    const int64_t base = int64_t(1700000000) * 1000000000;
    g_watchdog_mode = true;
    ASSERT_EQ(writer->recording_open(kRecordingPermanent), 1);
    make_file(reserve_file_name(path), true, base - 10 * kDay);  // oldest of all, but live
    make_file(dir + "/old.txt", false, base - 9 * kDay);
    make_file(dir + "/a.sps", true, base - 5 * kDay);
    make_file(dir + "/b.sps", true, base - 3 * kDay);

    free_bytes = -1;  // unknown: nothing is deleted
    add(kEntryData, 1, 10, value(1, 0));
    tick = 5000;
    add(kEntryData, 1, 20, value(1, 1));
    EXPECT_TRUE(fs::exists(dir + "/a.sps"));

    free_bytes = kLowDiskSpace;  // exactly enough
    tick = 10000;
    add(kEntryData, 1, 30, value(1, 2));
    EXPECT_TRUE(fs::exists(dir + "/a.sps"));

    free_bytes = kLowDiskSpace - 1;
    tick = 14999;  // not yet 5 s since the last check
    add(kEntryData, 1, 40, value(1, 3));
    EXPECT_TRUE(fs::exists(dir + "/a.sps"));
    tick = 15000;
    add(kEntryData, 1, 50, value(1, 4));
    EXPECT_FALSE(fs::exists(dir + "/a.sps"));
    EXPECT_TRUE(fs::exists(dir + "/b.sps"));
    tick = 20000;
    add(kEntryData, 1, 60, value(1, 5));
    EXPECT_FALSE(fs::exists(dir + "/b.sps"));
    tick = 25000;
    add(kEntryData, 1, 70, value(1, 6));
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(fs::exists(dir + "/old.txt"));
    // The live reserve holds a snapshot's trailer now; even as the oldest
    // signal file of the folder it stays.
    make_file(dir + "/c.sps", true, base - kDay);
    const timespec old_age[2] = {{time_t(base / 1000000000 - 864000), 0}, {time_t(base / 1000000000 - 864000), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, reserve_file_name(path).c_str(), old_age, 0), 0);
    ASSERT_TRUE(is_signal_file(reserve_file_name(path)));
    EXPECT_EQ(recording_free_space_check(), 1);
    EXPECT_TRUE(fs::exists(reserve_file_name(path)));
    EXPECT_FALSE(fs::exists(dir + "/c.sps"));
    // A killed recording's reserve carries the only copy of its configuration:
    // deleting it as the oldest "signal file" would make the recording unopenable.
    make_file(dir + "/killed.sps", false, base - 20 * kDay);
    make_file(dir + "/killed.sps.tmp", true, base - 20 * kDay);
    make_file(dir + "/d.sps", true, base - kDay);
    EXPECT_EQ(recording_free_space_check(), 1);
    EXPECT_TRUE(fs::exists(dir + "/killed.sps.tmp"));
    EXPECT_FALSE(fs::exists(dir + "/d.sps"));
}

// A recording with enough records that the writer has written index blocks
// of every kind before the snapshot: time index, trigger events, block index.
std::vector<Rec> workload(int from, int to) {
    std::vector<Rec> out;
    for (int i = from; i < to; ++i) {
        const int64_t t = 100 + 10 * int64_t(i);
        if (i == 0)
            out.push_back(make(kRecAddressTable, 1, t, std::vector<uint8_t>(16, 1)));
        else if (i % 37 == 0)
            out.push_back(make(kRecTriggerEvent, 1, t, trigger_payload(i % 15)));
        else if (i % 11 == 0)
            out.push_back(make(kRecScanBlock, 2, t, bytes(40, uint8_t(i))));
        else
            out.push_back(make(kRecData, uint8_t(1 + i % 2), t, bytes(6, uint8_t(i))));
    }
    return out;
}

void record_workload(SignalFileWriter& w, int from, int to) {
    for (const Rec& r : workload(from, to)) ASSERT_EQ(w.write_data_record(r.h, r.payload.data()), 1);
}

// Runs `record` in a child process, which then waits to be killed; the
// parent kills it (SIGKILL) once it has said it is done.
void record_then_kill(const std::function<int()>& record) {
    int pipefd[2];
    ASSERT_EQ(::pipe(pipefd), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipefd[0]);
        if (const int failed = record()) ::_exit(failed);
        const char ok = 'k';
        if (::write(pipefd[1], &ok, 1) != 1) ::_exit(99);
        for (;;) ::pause();
    }
    ::close(pipefd[1]);
    char c = 0;
    ASSERT_EQ(::read(pipefd[0], &c, 1), 1);
    ::close(pipefd[0]);
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status));
}

// Killed after a snapshot, with records behind it: opening through the
// reserve's head alone (no configuration from outside) brings back every
// record that reached the disk, not only those the snapshot covered.
TEST_F(FileRotationTest, KilledRecordingRecoversEveryRecordBehindItsLastSnapshot) {
    constexpr int kBefore = 40000, kAfter = 45000;
    const SdrvTimestamp snapshot_time = 100 + 10 * kBefore;
    record_then_kill([&] {
        // Snapshot by the 5-s tick, then record on.
        g_watchdog_mode = true;
        if (writer->recording_open(kRecordingPermanent) != 1) return 2;
        record_workload(*writer, 0, kBefore);
        writer->recording_note_first_time(110);
        RecordingCacheEntry e{};
        e.time = snapshot_time;
        tick = 1000;
        recording_periodic_checks(&e);
        tick = 6000;
        recording_periodic_checks(&e);
        record_workload(*writer, kBefore, kAfter);
        writer->recording_flush();
        return 0;
    });
    {
        SignalFileReader r;
        EXPECT_NE(r.open(path), SfResult::kOk);  // no trailer until recovered
    }
    std::string why;
    ASSERT_EQ(signal_file_repair(path, SignalFileWriterHooks{}, &why), 1) << why;
    EXPECT_FALSE(fs::exists(reserve_file_name(path)));
    const std::vector<Rec> all = workload(0, kAfter);
    verify_file(path, all, channels.size());

    SignalFileReader r;
    ASSERT_EQ(r.open(path), SfResult::kOk);
    std::vector<uint8_t> chunk;
    ASSERT_EQ(r.read_config_chunk(chunk), SfResult::kOk);
    EXPECT_EQ(chunk, std::vector<uint8_t>(300, 0x5A));
    EXPECT_EQ(r.directory().start_date, kRotationDate);
    EXPECT_EQ(r.directory().start_time, 110);
    EXPECT_EQ(r.directory().end_time, 100 + 10 * (kAfter - 1));
    std::vector<int64_t> blocks;
    ASSERT_EQ(r.read_block_index(2, blocks), SfResult::kOk);
    EXPECT_EQ(blocks.size(),
              size_t(std::count_if(all.begin(), all.end(), [](const Rec& x) { return x.h.type == kRecScanBlock; })));
}

// A snapshot, then a full disk moves the rest into the reserve, then the
// process dies: the switch must leave the reserve's head and snapshot whole,
// and the recovery brings back the records of both files.
TEST_F(FileRotationTest, SnapshotThenFullDiskThenKillKeepsEveryRecord) {
    constexpr int kSnapshotAt = 3000, kFullAt = 4000, kEnd = 6000;
    record_then_kill([&] {
        g_watchdog_mode = true;
        if (writer->recording_open(kRecordingPermanent) != 1) return 2;
        record_workload(*writer, 0, kSnapshotAt);
        RecordingCacheEntry e{};
        e.time = 100 + 10 * kSnapshotAt;
        tick = 1000;
        recording_periodic_checks(&e);
        tick = 6000;
        recording_periodic_checks(&e);
        if (!is_signal_file(reserve_file_name(path))) return 3;
        record_workload(*writer, kSnapshotAt, kFullAt);
        const int64_t full = writer->position() + 100;
        writer->hooks().write_fault = [this, full](const std::string& p, int64_t off, size_t size) -> size_t {
            if (p != path || off + int64_t(size) <= full) return size;
            return off >= full ? 0 : size_t(full - off);
        };
        record_workload(*writer, kFullAt, kEnd);
        return writer->recording_reserve_in_use() && writer->recording_flush() ? 0 : 4;
    });
    {
        // The records the switch sent to the reserve lie behind its head and snapshot.
        platform::File r;
        ASSERT_TRUE(r.open(reserve_file_name(path), platform::File::kRead));
        ReserveHead head;
        ASSERT_TRUE(read_reserve_head(r, head));
        EXPECT_GT(closing_structure_end(r, reserve_region_end(head.size)), 0);
    }

    std::string why;
    ASSERT_EQ(signal_file_repair(path, SignalFileWriterHooks{}, &why), 1) << why;
    EXPECT_FALSE(fs::exists(reserve_file_name(path)));
    verify_file(path, workload(0, kEnd), channels.size());
    SignalFileReader r;
    ASSERT_EQ(r.open(path), SfResult::kOk);
    std::vector<uint8_t> chunk;
    ASSERT_EQ(r.read_config_chunk(chunk), SfResult::kOk);
    EXPECT_EQ(chunk, std::vector<uint8_t>(300, 0x5A));
}

TEST_F(FileRotationTest, SnapshotKeepsTheReserveAndTheFileWithoutTrailer) {
    g_watchdog_mode = true;
    ASSERT_EQ(writer->recording_open(kRecordingPermanent), 1);
    add(kEntryData, 1, 10, value(1, 0));
    tick = 4999;
    add(kEntryData, 1, 20, value(1, 1));
    EXPECT_FALSE(is_signal_file(reserve_file_name(path)));
    tick = 5000;
    add(kEntryData, 2, 30, value(2, 2));
    EXPECT_TRUE(is_signal_file(reserve_file_name(path)));
    EXPECT_FALSE(is_signal_file(path));
    // The snapshot gave the reserve its blocks back beyond its end.
    struct stat st;
    ASSERT_EQ(::stat(reserve_file_name(path).c_str(), &st), 0);
    EXPECT_GE(int64_t(st.st_blocks) * 512, int64_t(256 * 1024));
    // A second snapshot reads on from the first and the recording closes as usual.
    add(kEntryData, 1, 40, value(1, 3));
    tick = 10000;
    add(kEntryData, 2, 50, value(2, 4));
    writer->recording_close(60);
    SignalFileReader r;
    ASSERT_EQ(r.open(path), SfResult::kOk);
    std::vector<Rec> recs;
    ASSERT_EQ(read_data_records(r, recs), SfResult::kOk);
    EXPECT_EQ(std::count_if(recs.begin(), recs.end(), [](const Rec& x) { return x.h.type == kEntryData; }), 5);
}

}  // namespace
