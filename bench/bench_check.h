#pragma once
// A benchmark's figures count only when what it made is right: each one
// reads back the files it wrote and ends non-zero on a wrong value or
// header. These are the pieces they share.
//
// KORVEX_BENCH_FLIP=header or KORVEX_BENCH_FLIP=value flips one bit of the
// written file's header, or of a value in its middle, just before the
// benchmark reads it back: bench/flip_check.sh runs each benchmark so and
// wants it to fail, which shows that its check looks at what it claims to.
// KORVEX_BENCH_FLIP=index flips one in the middle of a signal file's time
// index, for the benchmarks that check the index too.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/signal_files/signal_file_format.h"
#include "core/signal_files/signal_file_reader.h"

namespace bench_check {

enum class Flip { kNone, kHeader, kValue, kIndex };

inline Flip asked_flip() {
    const char* asked = std::getenv("KORVEX_BENCH_FLIP");
    if (!asked) return Flip::kNone;
    if (std::strcmp(asked, "header") == 0) return Flip::kHeader;
    if (std::strcmp(asked, "value") == 0) return Flip::kValue;
    if (std::strcmp(asked, "index") == 0) return Flip::kIndex;
    return Flip::kNone;
}

// Flips bit 0 of the byte at `offset` of the file.
inline bool flip_bit_at(const std::string& path, int64_t offset) {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    char c = 0;
    if (!f.seekg(offset) || !f.get(c)) return false;
    c = char(c ^ 1);
    if (!f.seekp(offset) || !f.put(c)) return false;
    std::fprintf(stderr, "flipped a bit of %s at byte %lld\n", path.c_str(), (long long)offset);
    return bool(f.flush());
}

// Whether the walk of the data records from the data start (with
// `full_states`, the full-state ones too) finds `count` of them, each
// accepted by `check` with its number from 0. Prints the first difference.
inline bool data_records_right(const std::string& path, int64_t count,
                               const std::function<bool(const korvex::core::SignalRecord&, int64_t)>& check,
                               bool full_states = false) {
    using namespace korvex::core;
    SignalFileReader reader;
    if (const SfResult r = reader.open(path); r != SfResult::kOk) {
        std::printf("%s cannot be read back: %s\n", path.c_str(), sf_result_text(r));
        return false;
    }
    int64_t k = 0;
    for (int64_t pos = kSignalFileDataStart;;) {
        SignalRecord rec;
        if (reader.read_record(pos, rec) != SfResult::kOk) {
            std::printf("a record at %lld cannot be read\n", (long long)pos);
            return false;
        }
        if (rec.header.type == kRecChannelList) break;
        pos = rec.next();
        if (rec.header.type != kRecData && !(full_states && rec.header.type == kRecFullState)) continue;
        if (k >= count || !check(rec, k)) {
            std::printf("record %lld (at byte %lld, time %lld) is not the one written; it holds", (long long)k,
                        (long long)rec.position, (long long)rec.header.time);
            for (size_t i = 0; i < rec.payload.size() && i < 16; ++i) std::printf(" %02X", unsigned(rec.payload[i]));
            std::printf("\n");
            return false;
        }
        ++k;
    }
    if (k != count) std::printf("%lld records read back of %lld written\n", (long long)k, (long long)count);
    return k == count;
}

// Whether the file's time index is the one its records make: an entry for
// every 128th record of the data area (from the first) and, at the close,
// for the last one when it has none, each with the record's time and place
// and the states of the recorded channels after it; 128 entries a block,
// each block naming the time of the next one's first entry. Prints the
// first difference.
inline bool time_index_right(const std::string& path) {
    using namespace korvex::core;
    SignalFileReader reader;
    std::vector<ChannelListEntry> channels;
    std::vector<int64_t> blocks;
    if (reader.open(path) != SfResult::kOk || reader.read_channel_list(channels) != SfResult::kOk ||
        reader.read_time_index_list(blocks) != SfResult::kOk) {
        std::printf("%s: the time index cannot be read\n", path.c_str());
        return false;
    }
    std::vector<TimeIndexEntry> want;
    std::vector<ChannelState> states(kMaxChannels);
    const auto entry = [&](int64_t time, int64_t position) {
        TimeIndexEntry e{time, position, {}};
        for (const ChannelListEntry& c : channels) e.channels.push_back(states[c.channel]);
        want.push_back(std::move(e));
    };
    int64_t records = 0, last = 0;
    for (int64_t pos = kSignalFileDataStart;;) {
        SignalRecord rec;
        if (reader.read_record(pos, rec, false) != SfResult::kOk) {
            std::printf("a record at %lld cannot be read\n", (long long)pos);
            return false;
        }
        if (rec.header.type == kRecChannelList) break;
        pos = rec.next();
        if (!is_data_area_type(rec.header.type)) continue;
        channel_state_account(states[rec.header.channel], rec.header.type, rec.position);
        last = rec.position;
        if (records++ % kTimeIndexEntriesPerBlock == 0) entry(rec.header.time, rec.position);
    }
    if (records > 0 && (records - 1) % kTimeIndexEntriesPerBlock != 0) entry(reader.directory().end_time, last);
    size_t k = 0;
    for (size_t b = 0; b < blocks.size(); ++b) {
        TimeIndexBlock block;
        if (reader.read_time_index_block(blocks[b], channels.size(), block) != SfResult::kOk) {
            std::printf("%s: time-index block %zu cannot be read\n", path.c_str(), b);
            return false;
        }
        const int64_t follow_up = b + 1 < blocks.size() && k + block.entries.size() < want.size()
                                      ? want[k + block.entries.size()].time
                                      : -1;
        if (block.follow_up != follow_up) {
            std::printf("%s: time-index block %zu names %lld as the next one's time, not %lld\n", path.c_str(), b,
                        (long long)block.follow_up, (long long)follow_up);
            return false;
        }
        for (const TimeIndexEntry& e : block.entries) {
            if (k >= want.size() || e.time != want[k].time || e.position != want[k].position ||
                e.channels != want[k].channels) {
                std::printf("%s: time-index entry %zu (block %zu) says time %lld at byte %lld, not the one the records make\n",
                            path.c_str(), k, b, (long long)e.time, (long long)e.position);
                return false;
            }
            ++k;
        }
        if (b + 1 < blocks.size() && block.entries.size() != size_t(kTimeIndexEntriesPerBlock)) {
            std::printf("%s: time-index block %zu holds %zu entries\n", path.c_str(), b, block.entries.size());
            return false;
        }
    }
    if (k != want.size()) std::printf("%s: %zu time-index entries of %zu\n", path.c_str(), k, want.size());
    return k == want.size();
}

// The file's first bytes against the header of a new file with `comment`.
// Prints the first difference.
inline bool file_header_right(const std::string& path, const std::string& comment = {}) {
    using namespace korvex::core;
    auto want = build_file_header();
    if (!comment.empty() && !place_file_comment(want.data(), want.size(), comment)) return false;
    std::vector<char> have(want.size());
    std::ifstream in(path, std::ios::binary);
    if (!in.read(have.data(), std::streamsize(have.size()))) {
        std::printf("%s: no whole header\n", path.c_str());
        return false;
    }
    for (size_t i = 0; i < want.size(); ++i)
        if (uint8_t(have[i]) != want[i]) {
            std::printf("%s: header byte %zu is 0x%02X, written 0x%02X\n", path.c_str(), i, unsigned(uint8_t(have[i])),
                        unsigned(want[i]));
            return false;
        }
    return true;
}

// The header as above, and the directory's time range against the one
// recorded.
inline bool signal_file_header_right(const std::string& path, int64_t start_time, int64_t end_time,
                                     const std::string& comment = {}) {
    using namespace korvex::core;
    if (!file_header_right(path, comment)) return false;
    SignalFileReader reader;
    if (const SfResult r = reader.open(path); r != SfResult::kOk) {
        std::printf("%s cannot be read back: %s\n", path.c_str(), sf_result_text(r));
        return false;
    }
    const SignalFileDirectory& d = reader.directory();
    if (d.start_time != start_time || d.end_time != end_time) {
        std::printf("%s: the directory says %lld..%lld, recorded %lld..%lld\n", path.c_str(),
                    (long long)d.start_time, (long long)d.end_time, (long long)start_time, (long long)end_time);
        return false;
    }
    return true;
}

// The flip asked for, in a signal file: a bit of the header text, or of
// the middle byte of the value of the middle one of its data records.
inline void flip_signal_file(const std::string& path) {
    using namespace korvex::core;
    const Flip flip = asked_flip();
    if (flip == Flip::kNone) return;
    if (flip == Flip::kHeader) {
        flip_bit_at(path, 5);
        return;
    }
    if (flip == Flip::kIndex) {
        // The middle byte of the middle block of the time index.
        SignalFileReader reader;
        std::vector<int64_t> blocks;
        if (reader.open(path) != SfResult::kOk || reader.read_time_index_list(blocks) != SfResult::kOk ||
            blocks.empty())
            return;
        SignalRecord rec;
        const int64_t block = blocks[blocks.size() / 2];
        if (reader.read_record(block, rec, false) != SfResult::kOk) return;
        flip_bit_at(path, block + int64_t(rec.header_size) + rec.header.length / 2);
        return;
    }
    std::vector<int64_t> values;  // where each data record's value starts
    std::vector<size_t> sizes;
    {
        SignalFileReader reader;
        if (reader.open(path) != SfResult::kOk) return;
        for (int64_t pos = kSignalFileDataStart;;) {
            SignalRecord rec;
            if (reader.read_record(pos, rec) != SfResult::kOk || rec.header.type == kRecChannelList) break;
            pos = rec.next();
            if ((rec.header.type == kRecData || rec.header.type == kRecFullState) && !rec.payload.empty()) {
                values.push_back(rec.next() - int64_t(rec.payload.size()));
                sizes.push_back(rec.payload.size());
            }
        }
    }
    if (values.empty()) return;
    const size_t middle = values.size() / 2;
    flip_bit_at(path, values[middle] + int64_t(sizes[middle] / 2));
}

// The flip asked for, in a text file: a letter of its first line, or the
// last digit of its middle line (bit 0 keeps a digit a digit, so only the
// value changes).
inline void flip_text_file(const std::string& path) {
    const Flip flip = asked_flip();
    if (flip == Flip::kNone) return;
    if (flip == Flip::kHeader) {
        flip_bit_at(path, 1);
        return;
    }
    const int64_t middle = int64_t(std::filesystem::file_size(path) / 2);
    std::ifstream in(path, std::ios::binary);
    in.seekg(middle);
    std::string line;
    std::getline(in, line);  // the rest of the line the middle falls into
    const int64_t start = int64_t(in.tellg());
    if (!std::getline(in, line)) return;
    for (size_t i = line.size(); i-- > 0;)
        if (line[i] >= '0' && line[i] <= '9') {
            in.close();
            flip_bit_at(path, start + int64_t(i));
            return;
        }
}

}  // namespace bench_check
