#pragma once
// Signal files written by the real writer whose configuration holds a
// given number of online sets of a given number of signals, for the frame's
// file tests and its benchmark.
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/acquisition/driver_config.h"
#include "core/config/config_chunk.h"
#include "core/config/program_settings.h"
#include "core/config/project_config.h"
#include "core/signal_files/signal_file_format.h"
#include "core/signal_files/signal_file_writer.h"

namespace shell_test {

inline constexpr int kMakerChannel = 5;

// The live configuration: `sets` online sets named "Set <k>", each of
// `signals` byte signals (signal s of set k at position s + 1), stacked in
// rows of the register height as the configuration places new signals.
inline void fill_live_sets(int sets, int signals) {
    using namespace korvex::core;
    ProjectConfigRecord& r = *g_project_config->live();
    r.reset(true);
    const int bin = g_signal_bin_default;
    const int gap = bin % 5 > 1 ? bin % 5 : 5;
    const int step = g_signal_reg_default;
    for (int k = 0; k < sets && k < kMaxOnlineSets; ++k) {
        OnlineSet& s = r.online_sets[size_t(k)];
        std::snprintf(s.name, sizeof s.name, "Set %d", k);
        s.flags_word = 2;
        s.in_use = 1;
        for (int n = 0; n < signals; ++n) {
            const int index = k * signals + n;
            if (index >= kMaxSignals) break;
            AddressRecord& a = r.address_records[size_t(index)];
            a.reference_count = 1;
            a.type = kAddrTypeByte;
            std::snprintf(a.address, sizeof a.address, "MB %d", index);
            std::snprintf(a.symbol, sizeof a.symbol, "Signal %d", index);
            a.factor = 1.0;
            a.positions[k] = int16_t(n + 1);
            a.row_top[k] = int16_t(step * n + gap);
            a.row_bottom[k] = int16_t(step * (n + 1));
            a.values_b[k] = a.row_top[k];
            a.values_a[k] = a.row_bottom[k];
            ++r.signal_count;
        }
    }
    r.online_set_count = int16_t(sets);
}

// The driver a file was recorded with, when it is to be one of its own:
// its signals name it, and the file's driver block lists it alone.
struct RecordedDriver {
    std::string name;
    int32_t type_id = 0;
    int32_t version = 1;
};

// A driver block of one entry without settings.
inline std::vector<uint8_t> driver_block_of(const RecordedDriver& d) {
    using namespace korvex::core;
    std::vector<uint8_t> block(4 + kDriverEntryHeaderSize, 0);
    sf_put_u32(block.data(), 1);
    uint8_t* e = block.data() + 4;
    std::memcpy(e + kDriverEntryNameOffset, d.name.data(), std::min<size_t>(d.name.size(), kDriverEntryPathOffset - 1));
    sf_put_u32(e + kDriverEntryVersionOffset, uint32_t(d.version));
    sf_put_u32(e + kDriverEntryTypeOffset, uint32_t(d.type_id));
    return block;
}

// A timed recording of one byte channel, values every 100 units for
// `values` values, with the live configuration of `sets` x `signals`; with
// `driver`, its signals are that driver's.
inline std::string write_sets_file(const std::string& path, int sets, int signals, int values = 50,
                                   const RecordedDriver* driver = nullptr) {
    using namespace korvex::core;
    fill_live_sets(sets, signals);
    SignalFileWriterHooks h;
    h.signal_file_path = [path] { return path; };
    h.active_channels = [] { return std::vector<int>{kMakerChannel}; };
    h.cycle_status = [](int) { return 255; };
    h.local_date = [] { return SignalFileDate{0, 0, 0, 10, 4, 5, 2025}; };
    h.config_chunk = [] { return serialize_live_configuration(-1); };
    // The chunk names a signal's driver by its place among the loaded ones:
    // a stand-in slot takes the first place while the chunk is written.
    auto stand_in = std::make_shared<SoftDriverSlot>();
    if (driver) {
        ProjectConfigRecord& r = *g_project_config->live();
        for (AddressRecord& a : r.address_records)
            if (a.reference_count > 0) a.driver = stand_in.get();
        h.config_chunk = [stand_in] {
            ConfigChunkEnv env = live_chunk_env();
            env.drivers = {stand_in.get()};
            return config_chunk_write(env, -1);
        };
        h.driver_config = [d = *driver] { return driver_block_of(d); };
    }
    SignalFileWriter w(h);
    if (w.recording_open(kRecordingPermanent) != 1) return {};
    w.recording_note_first_time(100);
    const uint8_t table[24] = {3, 0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 3, 0, 2, 0, 8, 0};
    w.write_data_record(RecordHeader{100, 24, kMakerChannel, kRecAddressTable, 0}, table);
    for (int v = 0; v < values; ++v) {
        const uint8_t scan[3] = {uint8_t(v), 0, 0};
        w.write_data_record(RecordHeader{100 + 100 * int64_t(v), 3, kMakerChannel, kRecData, 0}, scan);
    }
    w.recording_close(100 + 100 * int64_t(values));
    // The sets shown again belong to the file once it is opened.
    g_project_config->live()->reset(true);
    return path;
}

}  // namespace shell_test
