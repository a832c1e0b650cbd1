// libFuzzer target for the signal-file reader (scripts/fuzz.sh).
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/signal_files/file_services.h"
#include "core/signal_files/signal_file_reader.h"
#include "core/signal_files/signal_file_writer.h"

using namespace korvex::core;

namespace {

// In memory where there is a tmpfs: the repair syncs what it writes.
std::string scratch_file() {
    static const std::string path = std::string(::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") +
                                    "/fuzz_signal_file_" + std::to_string(::getpid()) + ".sps";
    return path;
}

void read_everything(const std::string& path) {
    SignalFileReader r;
    if (r.open(path) != SfResult::kOk) return;
    std::vector<ChannelListEntry> cl;
    r.read_channel_list(cl);
    int64_t pos = kSignalFileDataStart;
    for (int i = 0; i < 100000; ++i) {
        SignalRecord rec;
        if (r.read_record(pos, rec) != SfResult::kOk || rec.header.type == kRecChannelList) break;
        pos = rec.next();
    }
    std::vector<int64_t> list;
    if (r.read_time_index_list(list) == SfResult::kOk)
        for (int64_t p : list) {
            TimeIndexBlock b;
            r.read_time_index_block(p, cl.size(), b);
        }
    std::vector<TriggerEventEntry> ev;
    r.read_trigger_events(ev);
    for (int c = 0; c < kMaxChannels; ++c) r.read_block_index(c, list);
    std::vector<uint8_t> chunk;
    r.read_config_chunk(chunk);
    r.read_driver_config(chunk);
    std::string comment;
    r.read_comment(comment);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The pure decoders first, straight on the input.
    DecodedHeader d;
    decode_record_header(data, size, d);
    TimeIndexBlock tb;
    decode_time_index_payload(data, size, size ? data[0] % 4 : 0, tb);
    TriggerEventBlock eb;
    decode_trigger_index_payload(data, size, eb);
    BlockIndexBlock bb;
    decode_block_index_payload(data, size, bb);

    // Then the whole file path, including the repair of a file without trailer.
    const std::string path = scratch_file();
    platform::File f;
    if (!f.open(path, platform::File::kCreate)) return 0;
    if (size) f.pwrite(data, size, 0);
    f.close();
    read_everything(path);
    std::string comment;
    signal_file_read_comment(path, comment);
    // Without a reserve file the configuration comes from the caller, so the
    // closing rebuild itself is reached.
    SignalFileWriterHooks hooks;
    hooks.config_chunk = [] { return std::vector<uint8_t>(16, 0x55); };
    if (signal_file_repair(path, hooks) == 1) read_everything(path);

    // A signal file header with the input as its reserve file: the reserve's
    // head, a snapshot or a closing to merge, all hostile.
    if (f.open(path, platform::File::kCreate)) {
        const auto header = build_file_header();
        f.pwrite(header.data(), header.size(), 0);
        f.close();
        platform::File r;
        if (r.open(reserve_file_name(path), platform::File::kCreate)) {
            if (size) r.pwrite(data, size, 0);
            r.close();
            if (signal_file_repair(path, SignalFileWriterHooks{}) == 1) read_everything(path);
        }
    }
    ::unlink(path.c_str());
    ::unlink(reserve_file_name(path).c_str());
    return 0;
}
