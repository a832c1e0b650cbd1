#pragma once
// Signal files for the file-information tests, written by the recording
// core's writer: a start date, a first and last time and a number of
// stored trigger events; a comment may be put into the header afterwards.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/config_chunk.h"
#include "core/signal_files/signal_file_format.h"
#include "core/signal_files/signal_file_writer.h"

struct SignalFileSpec {
    korvex::core::SignalFileDate date{0, 59, 59, 23, 28, 2, 2023};  // ms, s, min, h, day, month, year
    int64_t first = 20000;   // 0.1 ms
    int64_t last = 1000000;
    int events = 0;
    bool event_at_first = false;  // one more event at the first time itself
    // Blocks of three scans recorded inside the PLC, each with this many
    // firings in it (a cycle-exact recording stores no events of its own).
    std::vector<int> block_firings;
};

// Writes `spec` to `path`; true when the file was closed whole.
inline bool write_signal_file(const std::string& path, const SignalFileSpec& spec) {
    using namespace korvex::core;
    constexpr int kChannel = 3;
    SignalFileWriterHooks hooks;
    hooks.signal_file_path = [path] { return path; };
    hooks.active_channels = [] { return std::vector<int>{kChannel}; };
    hooks.config_chunk = [] { return serialize_live_configuration(-1); };
    hooks.local_date = [spec] { return spec.date; };
    SignalFileWriter w(hooks);
    if (w.recording_open(kRecordingPermanent) != 1) return false;
    w.recording_note_first_time(spec.first);
    uint8_t scan[1] = {1};
    if (w.write_data_record(RecordHeader{spec.first, 1, kChannel, kRecData, 0}, scan) != 1) return false;
    if (spec.event_at_first) {
        uint8_t trigger[4];
        sf_put_i32(trigger, 0);
        if (w.write_data_record(RecordHeader{spec.first, 4, kChannel, kRecTriggerEvent, 0}, trigger) != 1) return false;
    }
    for (int k = 0; k < spec.events; ++k) {
        uint8_t trigger[4];
        sf_put_i32(trigger, k % 15);
        const int64_t t = spec.first + 10 * (k + 1);
        if (w.write_data_record(RecordHeader{t, 4, kChannel, kRecTriggerEvent, 0}, trigger) != 1) return false;
    }
    for (size_t b = 0; b < spec.block_firings.size(); ++b) {
        const size_t scans = 3, fired = size_t(spec.block_firings[b]);
        std::vector<uint8_t> block(4 + scans + 3 * fired);
        sf_put_u16(block.data(), uint16_t(scans));
        sf_put_u16(block.data() + 2, uint16_t(fired));
        for (size_t k = 0; k < fired; ++k) {
            block[4 + scans + 3 * k] = uint8_t(k);
            sf_put_u16(block.data() + 5 + scans + 3 * k, uint16_t(k % scans));
        }
        const int64_t t = spec.first + 5 + 10 * int64_t(b);
        if (w.write_data_record(RecordHeader{t, uint16_t(block.size()), kChannel, kRecScanBlock, 0}, block.data()) != 1)
            return false;
    }
    // The recording ends with its last record.
    if (w.write_data_record(RecordHeader{spec.last, 1, kChannel, kRecData, 0}, scan) != 1) return false;
    return w.recording_close(spec.last) == 1;
}
