#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "core/signal_files/file_services.h"
#include "signal_file_test_util.h"

using namespace sftest;
namespace fs = std::filesystem;

namespace {

class SignalFileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = scratch_dir("writer");
        path = dir + "/rec.sps";
    }

    SignalFileWriterHooks hooks() {
        SignalFileWriterHooks h;
        h.signal_file_path = [this] { return path; };
        h.reserve_size = [this] { return reserve; };
        h.active_channels = [this] { return channels; };
        h.config_chunk = [this] { return chunk; };
        h.driver_config = [] { return std::vector<uint8_t>{1, 2, 3}; };
        h.local_date = [] { return SignalFileDate{0, 1, 2, 3, 4, 5, 2025}; };
        h.restart_time_base = [this] { ++restarts; };
        h.show_error = [this](int id, const std::string& text) { errors.push_back({id, text}); };
        h.request_stop = [this] { ++stops; };
        h.report_unfinished = [this](const std::string& f) { unfinished.push_back(f); };
        h.project_open = [this] { return project_open; };
        h.append_recording_index = [this](const RecordingIndexEntry& e) { index.push_back(e); };
        h.write_fault = [this](const std::string& p, int64_t off, size_t size) -> size_t {
            if (p != fault_file || fault_limit < 0 || (fault_once && fault_fired)) return size;
            if (off + int64_t(size) <= fault_limit) return size;
            fault_fired = true;
            return off >= fault_limit ? 0 : size_t(fault_limit - off);
        };
        return h;
    }

    // Plays the recording cache: writes, and ends the recording in order
    // once the writer has moved to its reserve file.
    bool put(SignalFileWriter& w, const Rec& r) {
        if (r.h.type != kRecAddressTable && r.h.type != kRecEndOfChannel) w.recording_note_first_time(r.h.time);
        const int ok = w.write_data_record(r.h, r.payload.data());
        if (ok) written.push_back(r);
        if (w.recording_reserve_in_use()) {
            if (on_switch) on_switch();
            w.recording_finish_and_stop(r.h.time);
            for (int c : channels) written.push_back(make(kRecEndOfChannel, uint8_t(c), r.h.time));
            return false;
        }
        return true;
    }

    // A recording on `channels`: tables first, then data with the odd trigger,
    // clock and block of scans.
    void record(SignalFileWriter& w, int n, int trigger_every = 0, int block_every = 0) {
        int64_t t = 1;
        for (int c : channels)
            if (!put(w, make(kRecAddressTable, uint8_t(c), t, bytes(12 + 4 * 2, uint8_t(c))))) return;
        for (int i = 0; int(written.size()) < n; ++i, t += 7) {
            const uint8_t c = uint8_t(channels[size_t(i) % channels.size()]);
            Rec r = make(kRecData, c, t, bytes(16, uint8_t(i)));
            if (trigger_every && i % trigger_every == trigger_every - 1) r = make(kRecTriggerEvent, c, t, trigger_payload(i % 15));
            else if (block_every && i % block_every == block_every - 1) r = make(kRecScanBlock, c, t, bytes(40, uint8_t(i)));
            else if (i % 10 == 9) r = make(kRecSampleClock, c, t);
            if (!put(w, r)) return;
        }
    }

    // The finished file carries the hooks' configuration and start date.
    void expect_configuration_and_date() {
        SignalFileReader r;
        ASSERT_EQ(r.open(path), SfResult::kOk);
        std::vector<uint8_t> c, d;
        ASSERT_EQ(r.read_config_chunk(c), SfResult::kOk);
        ASSERT_EQ(r.read_driver_config(d), SfResult::kOk);
        EXPECT_EQ(c, chunk);
        EXPECT_EQ(d, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_EQ(r.directory().start_date, (SignalFileDate{0, 1, 2, 3, 4, 5, 2025}));
    }

    std::string dir, path;
    int64_t reserve = 64 * 1024;
    std::vector<int> channels{0, 3};
    std::vector<uint8_t> chunk{0x55, 0x55, 0x55, 0x55, 9};
    int restarts = 0, stops = 0;
    bool project_open = false;
    std::vector<std::pair<int, std::string>> errors;
    std::vector<std::string> unfinished;
    std::vector<RecordingIndexEntry> index;
    std::vector<Rec> written;
    std::string fault_file;
    int64_t fault_limit = -1;
    bool fault_once = true, fault_fired = false;
    std::function<void()> on_switch;  // when the writer has moved to its reserve
};

TEST_F(SignalFileWriterTest, RecordingReadsBackRecordForRecord) {
    SignalFileWriter w(hooks());
    ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(fs::exists(path + ".tmp"));
    EXPECT_EQ(fs::file_size(path + ".tmp"), uint64_t(reserve));
    record(w, 5000, 37, 11);
    w.recording_close(written.back().h.time);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    verify_file(path, written, channels.size());

    SignalFileReader r;
    ASSERT_EQ(r.open(path), SfResult::kOk);
    EXPECT_EQ(r.directory().start_time, 1);
    EXPECT_EQ(r.directory().start_date, (SignalFileDate{0, 1, 2, 3, 4, 5, 2025}));
    std::vector<uint8_t> c, d;
    ASSERT_EQ(r.read_config_chunk(c), SfResult::kOk);
    ASSERT_EQ(r.read_driver_config(d), SfResult::kOk);
    EXPECT_EQ(c, chunk);
    EXPECT_EQ(d, (std::vector<uint8_t>{1, 2, 3}));
    std::vector<ChannelListEntry> cl;
    ASSERT_EQ(r.read_channel_list(cl), SfResult::kOk);
    std::map<int, int> per_channel;
    for (const auto& x : written) ++per_channel[x.h.channel];
    ASSERT_EQ(cl.size(), 2u);
    EXPECT_EQ(cl[0].channel, 0);
    EXPECT_EQ(cl[0].count, per_channel[0]);
    EXPECT_EQ(cl[1].count, per_channel[3]);
}

// Records of every header form (each width of time and length, no payload
// up to the largest) over several flushes of the staging buffer: each lies
// in the file at the position the writer reported, byte for byte as the
// format encodes it, the reader reads the same records back, and the counts
// other threads read follow every record.
TEST_F(SignalFileWriterTest, EveryHeaderFormReachesTheFileAsEncodedAndCounted) {
    const int64_t times[] = {1, 200, 70000, int64_t(1) << 25, int64_t(1) << 33,
                             int64_t(1) << 41, int64_t(1) << 49, int64_t(1) << 57};
    const size_t sizes[] = {0, 1, 16, 255, 256, 3000, 65535};
    channels = {0, 5, 126};
    reserve = 1 << 20;
    SignalFileWriter w(hooks());
    ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
    std::vector<int64_t> positions;
    std::map<int, uint32_t> per_channel;
    int i = 0;
    for (const int64_t base : times)
        for (int k = 0; k < 300; ++k, ++i) {
            const uint8_t c = uint8_t(channels[size_t(i) % channels.size()]);
            Rec r = make(kRecData, c, base + k, bytes(sizes[size_t(i) % std::size(sizes)], uint8_t(i)));
            w.recording_note_first_time(r.h.time);
            ASSERT_EQ(w.write_data_record(r.h, r.payload.data()), 1) << i;
            positions.push_back(w.last_data_position());
            written.push_back(r);
            ++per_channel[c];
            ASSERT_EQ(w.records_written(), written.size());
            ASSERT_EQ(w.channel_records(c), per_channel[c]);
        }
    ASSERT_FALSE(w.recording_reserve_in_use());
    w.recording_close(written.back().h.time);
    verify_file(path, written, channels.size());

    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(file.size(), size_t(4 * 65536)) << "a handful of flushes at least";
    size_t previous_size = 0;
    for (size_t n = 0; n < written.size(); ++n) {
        const Rec& r = written[n];
        std::vector<uint8_t> expected(kMaxEncodedHeaderSize);
        expected.resize(encode_record_header(r.h.time, r.h.length, r.h.type, r.h.channel, expected.data()));
        expected.insert(expected.end(), r.payload.begin(), r.payload.end());
        ASSERT_LE(size_t(positions[n]) + expected.size(), file.size()) << n;
        const auto at = file.begin() + positions[n];
        const std::vector<uint8_t> got(at, at + std::ptrdiff_t(expected.size()));
        ASSERT_EQ(got, expected) << "record " << n;
        // No record overlaps the one before (index records may lie between).
        if (n > 0) {
            EXPECT_GE(positions[n], positions[n - 1] + int64_t(previous_size)) << n;
        }
        previous_size = expected.size();
    }
}

// Counting edges of the three indexes: 129/130 records, the 501st trigger
// event and block, no trigger events at all.
TEST_F(SignalFileWriterTest, IndexBoundaries) {
    struct Case {
        int records, trigger_every, block_every;
    };
    for (const Case& c : {Case{129, 0, 0}, Case{130, 0, 0}, Case{128, 0, 0}, Case{3, 0, 0},
                          Case{600 + 2, 1, 0}, Case{1200, 0, 2}}) {
        SCOPED_TRACE(testing::Message() << c.records << " records, triggers " << c.trigger_every);
        written.clear();
        fs::remove(path);
        SignalFileWriter w(hooks());
        ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        record(w, c.records, c.trigger_every, c.block_every);
        w.recording_close(written.back().h.time);
        verify_file(path, written, channels.size());
    }
}

TEST_F(SignalFileWriterTest, FiveHundredFirstTriggerEventStartsSecondBlockLinkedForward) {
    SignalFileWriter w(hooks());
    ASSERT_EQ(w.recording_open(kRecordingTriggered), 1);
    record(w, 502, 1);  // two tables, then 500 trigger events... and the 501st is below
    for (int i = 0; i < 2; ++i) put(w, make(kRecTriggerEvent, 0, 100000 + i, trigger_payload(7)));
    w.recording_close(written.back().h.time);

    SignalFileReader r;
    ASSERT_EQ(r.open(path), SfResult::kOk);
    EXPECT_EQ(r.directory().trigger_event_count, 502);
    TriggerEventBlock first, second;
    ASSERT_EQ(r.read_trigger_block(r.directory().first_trigger_block, first), SfResult::kOk);
    EXPECT_EQ(first.prev, 0);
    EXPECT_EQ(first.entries.size(), 500u);
    ASSERT_NE(first.next, 0);
    ASSERT_EQ(r.read_trigger_block(first.next, second), SfResult::kOk);
    EXPECT_EQ(second.prev, r.directory().first_trigger_block);
    EXPECT_EQ(second.next, 0);
    EXPECT_EQ(second.entries.size(), 2u);
    EXPECT_EQ(first.follow_up, second.entries[0].time);
    EXPECT_EQ(second.follow_up, -1);
    verify_file(path, written, channels.size());
}

// File rotation relies on the estimate: the closing records must never
// need more than it says, whatever the indexes hold at the moment.
TEST_F(SignalFileWriterTest, ClosingNeverNeedsMoreThanItsEstimate) {
    struct Case {
        int records, trigger_every, block_every;
    };
    for (const Case& c : {Case{3, 0, 0}, Case{129, 0, 0}, Case{5000, 0, 0}, Case{1300, 2, 0}, Case{3000, 0, 3}}) {
        SCOPED_TRACE(testing::Message() << c.records << " records");
        written.clear();
        fs::remove(path);
        SignalFileWriter w(hooks());
        ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        record(w, c.records, c.trigger_every, c.block_every);
        const int64_t estimate = w.closing_size_estimate(true);
        const int64_t data_end = w.position();
        w.recording_close(written.back().h.time);
        const int64_t closing = int64_t(fs::file_size(path)) - data_end;
        EXPECT_LE(closing, estimate);
        EXPECT_GT(closing, int64_t(kSignalFileDirectorySize));
    }
}

// A file that is deleted for want of data is no recording of the project:
// the index would list a file that does not exist.
TEST_F(SignalFileWriterTest, NothingRecordedLeavesNoFilesAndNoIndexEntry) {
    project_open = true;
    SignalFileWriter w(hooks());
    ASSERT_EQ(w.recording_open(kRecordingTriggered), 1);
    w.write_data_record(make(kRecAddressTable, 0, 1, bytes(20, 1)).h, bytes(20, 1).data());
    w.recording_close(10);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    EXPECT_TRUE(index.empty());
}

// A held entry waits for the file's final name and is given to whoever takes
// it; the holding ends with that recording, so the next one is indexed again.
TEST_F(SignalFileWriterTest, HeldIndexEntryWaitsForItsTaker) {
    project_open = true;
    SignalFileWriter w(hooks());
    w.hold_index_entry();
    ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
    record(w, 50);
    w.recording_close(written.back().h.time);
    EXPECT_TRUE(index.empty());
    const std::optional<RecordingIndexEntry> held = w.take_held_index_entry();
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->signal_file, path);
    EXPECT_EQ(held->end_time, written.back().h.time);
    EXPECT_FALSE(w.take_held_index_entry().has_value());

    written.clear();
    ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
    record(w, 50);
    w.recording_close(written.back().h.time);
    ASSERT_EQ(index.size(), 1u);
    EXPECT_EQ(index[0].signal_file, path);
}

TEST_F(SignalFileWriterTest, ReserveTheDiskCannotProvideLeavesNoFile) {
    reserve = int64_t(1) << 52;
    SignalFileWriter w(hooks());
    EXPECT_EQ(w.recording_open(kRecordingPermanent), 0);
    EXPECT_FALSE(fs::exists(path));
    EXPECT_FALSE(fs::exists(path + ".tmp"));
}

// The disk fills at some point of the recording (at the first data record,
// or later) and frees space again once the reserve is cut at the close.
TEST_F(SignalFileWriterTest, FullDiskMovesRestToReserveAndMerges) {
    for (int64_t limit : {int64_t(kSignalFileDataStart), int64_t(70000), int64_t(150001)}) {
        SCOPED_TRACE(limit);
        written.clear();
        errors.clear();
        stops = 0;
        fault_file = path;
        fault_limit = limit;
        fault_fired = false;
        SignalFileWriter w(hooks());
        ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        record(w, 20000, 41, 13);
        ASSERT_TRUE(fault_fired);
        ASSERT_EQ(stops, 1);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].first, kStringNoMemory);
        w.recording_close(written.back().h.time);
        EXPECT_FALSE(fs::exists(path + ".tmp"));
        verify_file(path, written, channels.size());
    }
}

// The first record a full disk cuts names the message: a data record "no
// memory", an index block the full disk. Cut just in front of the first
// time-index block and at and inside it; the records go on in the reserve.
TEST_F(SignalFileWriterTest, FullDiskIsReportedByTheKindOfRecordItCut) {
    reserve = 1 << 20;
    int64_t block_at = 0;
    {
        SignalFileWriter w(hooks());
        ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        record(w, 20000);
        w.recording_close(written.back().h.time);
        SignalFileReader r;
        ASSERT_EQ(r.open(path), SfResult::kOk);
        std::vector<int64_t> list;
        ASSERT_EQ(r.read_time_index_list(list), SfResult::kOk);
        ASSERT_GE(list.size(), 2u);
        block_at = list[0];
        fs::remove(path);
    }
    struct Case {
        int64_t limit;
        std::pair<int, std::string> message;
    };
    const Case cases[] = {{block_at - 1, {kStringNoMemory, kTextNoMemory}},
                          {block_at, {0, kTextDiskFull}},
                          {block_at + 1, {0, kTextDiskFull}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit - block_at);
        written.clear();
        errors.clear();
        fault_file = path;
        fault_limit = c.limit;
        fault_fired = false;
        // Until the merge the signal file ends with a whole record.
        int64_t size = -1, whole = -1;
        on_switch = [&] {
            size = int64_t(fs::file_size(path));
            platform::File f;
            if (!f.open(path, platform::File::kRead)) return;
            SignalRecord rec;
            for (whole = kSignalFileDataStart;
                 whole < size && read_encoded_record(f, size, whole, rec, false) == SfResult::kOk;)
                whole = rec.next();
        };
        SignalFileWriter w(hooks());
        ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        record(w, 20000);
        ASSERT_TRUE(fault_fired);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], c.message);
        EXPECT_LE(size, c.limit);
        EXPECT_EQ(whole, size);
        w.recording_close(written.back().h.time);
        verify_file(path, written, channels.size());
    }
}

// The disk stays full: the merge cannot grow the signal file, the reserve
// file stays with the closing records, and opening repairs the file later.
TEST_F(SignalFileWriterTest, MergeThatFailsIsRepairedOnOpening) {
    fault_file = path;
    fault_limit = 100000;
    fault_once = false;
    SignalFileWriter w(hooks());
    ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
    record(w, 50000, 23, 0);
    ASSERT_EQ(stops, 1);
    EXPECT_EQ(unfinished, std::vector<std::string>{path});  // the merge at the switch's end was refused
    EXPECT_EQ(w.recording_close(0), 1);                     // nothing left to close
    ASSERT_TRUE(fs::exists(path + ".tmp"));
    SignalFileReader r;
    EXPECT_EQ(r.open(path), SfResult::kNotSignalFile);

    fault_limit = -1;  // space again
    EXPECT_EQ(signal_file_repair(path, hooks()), 1);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    verify_file(path, written, channels.size());
}

// A signal file deep in the folder tree (a 400-character path) records,
// closes with its reserve merged and reopens. When the disk refuses the
// merge, the close says so and opening finishes the file later.
TEST_F(SignalFileWriterTest, LongPathRecordsClosesAndReopens) {
    const size_t rest = 400 - dir.size() - 3 - 4;  // three separators, ".sps"
    const std::string deep = dir + "/" + std::string(rest / 3, 'a') + "/" + std::string(rest / 3, 'b');
    fs::create_directories(deep);
    path = deep + "/" + std::string(rest - 2 * (rest / 3), 'c') + ".sps";
    ASSERT_EQ(path.size(), 400u);
    for (bool merge_refused : {false, true}) {
        SCOPED_TRACE(merge_refused);
        written.clear();
        unfinished.clear();
        SignalFileWriter w(hooks());
        ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        record(w, 3000, 29, 11);
        fault_file = path;
        fault_once = false;
        fault_limit = merge_refused ? w.position() : -1;
        EXPECT_EQ(w.recording_close(written.back().h.time), merge_refused ? 0 : 1);
        if (merge_refused) {
            EXPECT_EQ(unfinished, std::vector<std::string>{path});
            ASSERT_TRUE(fs::exists(path + ".tmp"));
            fault_limit = -1;
            EXPECT_EQ(signal_file_repair(path, hooks()), 1);
        } else {
            EXPECT_TRUE(unfinished.empty());
        }
        EXPECT_FALSE(fs::exists(path + ".tmp"));
        verify_file(path, written, channels.size());
    }
}

// The disk fills in the middle of the merge: part of the reserve is already
// in the signal file. Finishing the merge on opening must still find the
// configuration chunk and the driver configuration where they landed.
TEST_F(SignalFileWriterTest, MergeStoppedHalfwayIsFinishedOnOpening) {
    chunk = bytes(30000, 0x5A);
    SignalFileWriter w(hooks());
    ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
    record(w, 2000, 37, 11);
    fault_file = path;
    fault_limit = w.position() + 8192;  // room for the first pieces only
    fault_once = false;
    w.recording_close(written.back().h.time);
    ASSERT_TRUE(fs::exists(path + ".tmp"));
    ASSERT_GT(int64_t(fs::file_size(path)), w.position());  // some of the reserve made it

    fault_limit = -1;
    EXPECT_EQ(signal_file_repair(path, hooks()), 1);
    EXPECT_FALSE(fs::exists(path + ".tmp"));
    verify_file(path, written, channels.size());
    expect_configuration_and_date();
}

// The reserve fills up as well: the records that fit are kept, the rest is
// refused, and the recording still ends with a readable file.
TEST_F(SignalFileWriterTest, SecondFailureOnReserveLosesOnlyThatRecord) {
    reserve = 8192;
    fault_file = path + ".tmp";
    fault_limit = 2000;
    fault_once = false;
    SignalFileWriter w(hooks());
    ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
    record(w, 500, 0, 0);
    w.recording_switch_to_reserve();
    ASSERT_TRUE(w.recording_reserve_in_use());
    int lost = 0;
    for (int i = 0; i < 200; ++i) {
        Rec r = make(kRecData, 0, 100000 + i, bytes(16, 3));
        if (w.write_data_record(r.h, r.payload.data()))
            written.push_back(r);
        else
            ++lost;
    }
    EXPECT_GT(lost, 0);
    fault_limit = -1;
    w.recording_finish_and_stop(200000);
    for (int c : channels) written.push_back(make(kRecEndOfChannel, uint8_t(c), 200000));
    verify_file(path, written, channels.size());
}

// Crash: the process ends without a close. Opening rebuilds the closing
// from what reached the disk, before and after a switch to the reserve.
TEST_F(SignalFileWriterTest, CrashLeavesFileThatRepairOpens) {
    for (bool after_switch : {false, true}) {
        SCOPED_TRACE(after_switch);
        written.clear();
        fs::remove(path);
        {
            SignalFileWriter w(hooks());
            ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
            record(w, 3000, 17, 9);
            if (after_switch) {
                w.recording_switch_to_reserve();
                for (int i = 0; i < 300; ++i) {
                    Rec r = make(kRecData, 3, 900000 + i, bytes(16, 9));
                    ASSERT_EQ(w.write_data_record(r.h, r.payload.data()), 1);
                    written.push_back(r);
                }
            }
            // Destroyed without a close, as a killed process leaves it.
        }
        ASSERT_TRUE(fs::exists(path + ".tmp"));
        EXPECT_EQ(signal_file_repair(path, hooks()), 1);
        EXPECT_FALSE(fs::exists(path + ".tmp"));
        verify_file(path, written, channels.size());
        SignalFileReader r;
        ASSERT_EQ(r.open(path), SfResult::kOk);
        std::vector<uint8_t> c;
        ASSERT_EQ(r.read_config_chunk(c), SfResult::kOk);
        EXPECT_EQ(c, chunk);
    }
}

// What a folder holds that a crash left for the repair: a signal file cut
// off with its reserve beside it, in any case of its extension. A finished
// recording with a stray reserve, a file that is no signal file, and a cut
// one without its reserve await nothing; the file a running recording
// writes is left out, and a repaired one awaits nothing any more.
TEST_F(SignalFileWriterTest, ATornRecordingAwaitsRepairUntilItIsOpened) {
    const auto write = [this](const std::string& name, bool finish) {
        path = dir + "/" + name;
        written.clear();
        SignalFileWriter w(hooks());
        ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        record(w, 200, 17);
        if (finish) w.recording_close(written.back().h.time);
    };
    write("Torn.SPS", false);
    const std::string torn = path;
    write("done.sps", true);
    std::ofstream(path + ".tmp") << "left over";
    write("cut.sps", false);
    fs::remove(path + ".tmp");
    std::ofstream(dir + "/junk.sps") << "no signal file at all";
    std::ofstream(dir + "/junk.sps.tmp") << "nor its reserve";

    EXPECT_EQ(recordings_awaiting_repair(dir), std::vector<std::string>{torn});
    EXPECT_TRUE(recordings_awaiting_repair(dir, torn).empty());
    EXPECT_TRUE(recordings_awaiting_repair(dir + "/missing").empty());
    ASSERT_EQ(signal_file_repair(torn, SignalFileWriterHooks{}), 1);
    EXPECT_TRUE(recordings_awaiting_repair(dir).empty());
}

std::string file_contents(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A recording still being written (here, or by another program) holds its
// file's lock: it awaits no repair, a repair leaves the file and its reserve
// exactly as they are, even while the recording runs on its reserve after a
// full disk; once finished, the file is whole. A recording left unfinished
// lets go of its file, and the repair takes it.
TEST_F(SignalFileWriterTest, ARecordingThatStillRunsIsNeverRepaired) {
    reserve = 64 * 1024;
    for (const bool full_disk : {false, true}) {
        SCOPED_TRACE(full_disk ? "on its reserve after a full disk" : "in its file");
        path = dir + (full_disk ? "/full.sps" : "/live.sps");
        written.clear();
        SignalFileWriter w(hooks());
        ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        record(w, 200, 17);
        if (full_disk) w.recording_switch_to_reserve();
        for (int i = 0; i < 20; ++i) {
            Rec r = make(kRecData, 3, 900000 + i, bytes(16, 9));
            ASSERT_EQ(w.write_data_record(r.h, r.payload.data()), 1);
        }
        ASSERT_TRUE(w.is_recording());
        ASSERT_TRUE(w.recording_flush());
        const std::string before = file_contents(path), reserve_before = file_contents(path + ".tmp");
        EXPECT_TRUE(recordings_awaiting_repair(dir).empty());
        std::string why;
        EXPECT_EQ(signal_file_repair(path, SignalFileWriterHooks{}, &why), kRepairFileInUse) << why;
        EXPECT_TRUE(file_contents(path) == before);
        EXPECT_TRUE(file_contents(path + ".tmp") == reserve_before);
        EXPECT_EQ(w.recording_close(900020), 1);
        EXPECT_FALSE(fs::exists(path + ".tmp"));
        EXPECT_EQ(signal_file_check(path), SfResult::kOk);
    }
    path = dir + "/torn.sps";
    {
        SignalFileWriter w(hooks());
        ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        record(w, 50, 17);
    }
    EXPECT_EQ(recordings_awaiting_repair(dir), std::vector<std::string>{path});
    EXPECT_EQ(signal_file_repair(path, SignalFileWriterHooks{}), 1);
}

// A reserve file joins only the file of its own recording: two recordings
// cut off, the second's reserve renamed beside the first, leave both files
// as they are; with its own reserve the first is repaired. Neither a
// repaired nor a finished file keeps the stamp of its recording.
TEST_F(SignalFileWriterTest, AReserveJoinsOnlyTheFileOfItsOwnRecording) {
    const auto unstamped = [&](const std::string& file) {
        const std::string bytes = file_contents(file).substr(size_t(kRecordingStampAt), size_t(kRecordingStampSize));
        return bytes == std::string(size_t(kRecordingStampSize), '\0');
    };
    const auto recording = [&](const std::string& name, uint16_t minute, bool finish) {
        path = dir + "/" + name;
        written.clear();
        SignalFileWriterHooks h = hooks();
        h.local_date = [minute] { return SignalFileDate{0, 1, minute, 3, 4, 5, 2025}; };
        SignalFileWriter w(h);
        ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        record(w, 60, 17);
        if (finish) w.recording_close(written.back().h.time);
        else ASSERT_TRUE(w.recording_flush());
    };
    recording("first.sps", 2, false);
    recording("second.sps", 7, false);
    recording("finished.sps", 9, true);
    EXPECT_TRUE(unstamped(dir + "/finished.sps"));
    const std::string first = dir + "/first.sps";
    fs::rename(first + ".tmp", dir + "/first.own");
    fs::rename(dir + "/second.sps.tmp", first + ".tmp");
    const std::string file_before = file_contents(first), reserve_before = file_contents(first + ".tmp");
    std::string why;
    EXPECT_EQ(signal_file_repair(first, SignalFileWriterHooks{}, &why), kRepairReserveOfAnother) << why;
    EXPECT_TRUE(file_contents(first) == file_before);
    EXPECT_TRUE(file_contents(first + ".tmp") == reserve_before);
    fs::rename(first + ".tmp", dir + "/second.sps.tmp");
    fs::rename(dir + "/first.own", first + ".tmp");
    EXPECT_EQ(signal_file_repair(first, SignalFileWriterHooks{}, &why), 1) << why;
    EXPECT_EQ(signal_file_check(first), SfResult::kOk);
    EXPECT_TRUE(unstamped(first));
}

// Killed without a watchdog snapshot, and opened by someone who does not
// know the recording's configuration (a signal-file slot): the reserve's
// head brings it, with the channels and the start date.
// Without a reserve size the reserve is the head alone and ends in its
// directory: that is no closing to append.
TEST_F(SignalFileWriterTest, RepairTakesTheConfigurationFromTheReserveHead) {
    chunk = bytes(3000, 0x33);
    for (int64_t size : {int64_t(64 * 1024), int64_t(0)}) {
        SCOPED_TRACE(size);
        reserve = size;
        written.clear();
        fs::remove(path);
        {
            SignalFileWriter w(hooks());
            ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
            record(w, 2000, 17, 9);
        }
        std::string why;
        ASSERT_EQ(signal_file_repair(path, SignalFileWriterHooks{}, &why), 1) << why;
        EXPECT_FALSE(fs::exists(path + ".tmp"));
        verify_file(path, written, channels.size());
        expect_configuration_and_date();
    }
}

// Nowhere a configuration to close the file with: nothing is written or
// deleted, so the file stays as repairable as it was, and the reason is told.
TEST_F(SignalFileWriterTest, RepairWithoutAnyConfigurationKeepsBothFiles) {
    {
        SignalFileWriter w(hooks());
        ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        record(w, 500);
    }
    fs::resize_file(path + ".tmp", 0);  // the head is gone
    fs::resize_file(path + ".tmp", uint64_t(reserve));
    const auto size = fs::file_size(path);
    std::string why;
    EXPECT_EQ(signal_file_repair(path, SignalFileWriterHooks{}, &why), 0);
    EXPECT_NE(why.find("configuration"), std::string::npos) << why;
    EXPECT_EQ(fs::file_size(path), size);
    EXPECT_TRUE(fs::exists(path + ".tmp"));
    // With the configuration from elsewhere it opens after all.
    ASSERT_EQ(signal_file_repair(path, hooks()), 1);
    verify_file(path, written, channels.size());
}

// What a recording killed before its reserve's head leaves: the signal
// file's header and a reserve of zeros.
void KilledBeforeItsHead(const std::string& path, int64_t reserve) {
    platform::File f;
    ASSERT_TRUE(f.open(path, platform::File::kCreate));
    const auto header = build_file_header();
    ASSERT_EQ(f.pwrite(header.data(), header.size(), 0), header.size());
    platform::File r;
    ASSERT_TRUE(r.open(path + ".tmp", platform::File::kCreate));
    ASSERT_TRUE(r.allocate(0, reserve));
}

// A recording killed before its first record, before or after the
// reserve's head was written: nothing was recorded, so the repair leaves no
// file behind, as the closing of an empty recording leaves none.
TEST_F(SignalFileWriterTest, KilledBeforeTheFirstRecordLeavesNoFiles) {
    for (const bool head : {false, true}) {
        SCOPED_TRACE(head);
        if (head) {
            SignalFileWriter w(hooks());
            ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        } else {
            KilledBeforeItsHead(path, reserve);
        }
        ASSERT_TRUE(fs::exists(path));
        std::string why;
        ASSERT_EQ(signal_file_repair(path, SignalFileWriterHooks{}, &why), 2) << why;
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(fs::exists(path + ".tmp"));
    }
}

// A reserve that holds something the repair cannot place is never deleted.
TEST_F(SignalFileWriterTest, EmptyFileWithAnUnknownReserveIsKept) {
    {
        KilledBeforeItsHead(path, reserve);
        platform::File r;
        ASSERT_TRUE(r.open(path + ".tmp", platform::File::kReadWrite));
        const uint8_t junk[3] = {1, 2, 3};
        ASSERT_EQ(r.pwrite(junk, sizeof junk, 100), sizeof junk);
    }
    std::string why;
    EXPECT_EQ(signal_file_repair(path, SignalFileWriterHooks{}, &why), 0);
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(fs::exists(path + ".tmp"));
}

TEST_F(SignalFileWriterTest, CrashWithCutLastRecordKeepsCompleteOnes) {
    {
        SignalFileWriter w(hooks());
        ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        record(w, 1000);
    }
    fs::resize_file(path, fs::file_size(path) - 5);  // the last record is cut in half
    written.pop_back();
    EXPECT_EQ(signal_file_repair(path, hooks()), 1);
    verify_file(path, written, channels.size());
}

// Hostile record times (a forged or damaged file) must not upset the
// closing rebuild: the start date it estimates from the file's age and the
// recorded span stays a real date when the span is nonsense.
TEST_F(SignalFileWriterTest, RepairOfHostileRecordTimesKeepsARealStartDate) {
    struct Case {
        int64_t first, last;
    };
    for (const Case& c : {Case{INT64_MIN, 1}, Case{INT64_MIN + 5, INT64_MAX}, Case{-1, INT64_MAX},
                          Case{INT64_MAX, INT64_MIN}}) {
        SCOPED_TRACE(testing::Message() << c.first << " .. " << c.last);
        written.clear();
        fs::remove(path);
        {
            SignalFileWriter w(hooks());
            ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
            for (int64_t t : {c.first, c.last}) {
                Rec r = make(kRecData, 0, t, bytes(8, 1));
                ASSERT_EQ(w.write_data_record(r.h, r.payload.data()), 1);
                written.push_back(r);
            }
        }
        fs::remove(path + ".tmp");  // only the records are left to go by
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        localtime_r(&now, &tm);
        ASSERT_EQ(signal_file_repair(path, hooks()), 1);
        SignalFileReader r;
        ASSERT_EQ(r.open(path), SfResult::kOk);
        const SignalFileDate d = r.directory().start_date;
        EXPECT_LE(d[6], tm.tm_year + 1900);  // year
        EXPECT_GE(d[6], 1970);
        EXPECT_TRUE(d[5] >= 1 && d[5] <= 12) << d[5];  // month
        std::vector<Rec> got;
        ASSERT_EQ(read_data_records(r, got), SfResult::kOk);
        EXPECT_EQ(got.size(), written.size());
    }
}

// A slow recording: a crash must not take more than the last second of
// recording time with it, so older records are already in the file.
TEST_F(SignalFileWriterTest, SlowRecordingReachesTheFileWithinASecond) {
    SignalFileWriter w(hooks());
    ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
    for (int64_t t = 0; t <= 10000; t += 2500) {
        const Rec r = make(kRecData, 0, t, bytes(16, uint8_t(t)));
        ASSERT_EQ(w.write_data_record(r.h, r.payload.data()), 1);
    }
    EXPECT_EQ(int64_t(fs::file_size(path)), w.position());
}

// A real file-size limit in a child process: the kernel refuses the writes
// (EFBIG) exactly as on a full disk; the parent then opens what is left.
TEST_F(SignalFileWriterTest, FileSizeLimitInChildProcess) {
    reserve = 256 * 1024;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGXFSZ, SIG_IGN);
        rlimit lim{512 * 1024, 512 * 1024};
        setrlimit(RLIMIT_FSIZE, &lim);
        SignalFileWriter w(hooks());
        if (w.recording_open(kRecordingPermanent) != 1) _exit(2);
        record(w, 100000, 31, 0);
        w.recording_close(0);
        _exit(stops == 1 ? 0 : 3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);
    // The parent replays the same recording (deterministic) to know what the
    // child wrote: everything up to the stop.
    EXPECT_EQ(signal_file_repair(path, hooks()), 1);
    SignalFileReader r;
    ASSERT_EQ(r.open(path), SfResult::kOk);
    std::vector<Rec> got;
    ASSERT_EQ(read_data_records(r, got), SfResult::kOk);
    EXPECT_GT(got.size(), 10000u);
    EXPECT_EQ(got.back().h.type, kRecEndOfChannel);
    for (size_t i = 1; i + channels.size() < got.size(); ++i) EXPECT_GE(got[i].h.time, got[i - 1].h.time);
}

TEST_F(SignalFileWriterTest, MaximumTimeIndexEndsRecording) {
    channels = {5};
    SignalFileWriter w(hooks());
    w.set_time_index_block_stop(3);
    ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
    const std::vector<uint8_t> payload(2, 7);
    Rec r = make(kRecData, 5, 0, payload);
    int64_t n = 0;
    for (; n < 128LL * 128 * 10; ++n) {
        r.h.time = n;
        w.recording_note_first_time(n);
        ASSERT_EQ(w.write_data_record(r.h, r.payload.data()), 1);
        if (w.recording_reserve_in_use()) break;
    }
    // One entry per 128 records, 128 entries per block: the third block is
    // written when record 3 x 128 x 128 arrives.
    EXPECT_EQ(n, 3LL * 128 * 128);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, kStringMaxFileSize);
    EXPECT_EQ(errors[0].second, "Achtung, die maximale Dateigr\xC3\xB6\xC3\x9F" "e wurde erreicht!");
    w.recording_finish_and_stop(n);
    EXPECT_EQ(stops, 1);
    SignalFileReader rd;
    ASSERT_EQ(rd.open(path), SfResult::kOk);
    std::vector<int64_t> list;
    ASSERT_EQ(rd.read_time_index_list(list), SfResult::kOk);
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(rd.directory().end_time, n);
}

TEST_F(SignalFileWriterTest, CommentOnWrittenFile) {
    SignalFileWriter w(hooks());
    ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
    record(w, 10);
    w.recording_close(100);
    std::string c;
    ASSERT_EQ(signal_file_read_comment(path, c), 1);
    EXPECT_EQ(c, "");
    ASSERT_EQ(signal_file_write_comment(path, std::string(520, 'k')), 1);
    ASSERT_EQ(signal_file_read_comment(path, c), 1);
    EXPECT_EQ(c, std::string(500, 'k'));
    verify_file(path, written, channels.size());  // the data is untouched
    EXPECT_EQ(signal_file_read_comment(dir + "/missing.sps", c), 0);
}

TEST_F(SignalFileWriterTest, FileLevelServices) {
    EXPECT_EQ(file_exists_check(""), 0);
    EXPECT_EQ(file_exists_check(dir + "/nope.sps"), 0);
    EXPECT_EQ(file_exists_check(dir + "/a*.sps"), -18);
    EXPECT_EQ(file_exists_check(dir + "/c:x.sps"), -18);
    platform::File f;
    ASSERT_TRUE(f.open(dir + "/x.sps", platform::File::kCreate));
    ASSERT_EQ(f.pwrite("12345", 5, 0), 5u);
    EXPECT_EQ(file_exists_check(dir + "/x.sps"), -19);
    EXPECT_EQ(get_file_size(dir + "/x.sps"), 5);
    EXPECT_EQ(get_file_size(dir + "/nope.sps"), 0);
    EXPECT_TRUE(truncate_file_here(f, 2));
    EXPECT_EQ(get_file_size(dir + "/x.sps"), 2);
}

TEST_F(SignalFileWriterTest, MergeRefusesReserveWithoutTrailer) {
    {
        SignalFileWriter w(hooks());
        ASSERT_EQ(w.recording_open(kRecordingPermanent), 1);
        record(w, 100);
    }
    const auto before = fs::file_size(path);
    EXPECT_EQ(merge_reserve_into_signal_file(path, path + ".tmp"), 0);
    EXPECT_EQ(fs::file_size(path), before);  // no reserved zeros appended
    EXPECT_TRUE(fs::exists(path + ".tmp"));
    EXPECT_EQ(merge_reserve_into_signal_file(path, path), 0);
}

}  // namespace
