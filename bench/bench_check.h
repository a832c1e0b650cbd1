#pragma once
// A benchmark's figures count only when what it made is right: each one
// reads back the files it wrote and ends non-zero on a wrong value or
// header. These are the pieces they share.
//
// KORVEX_BENCH_FLIP=header or KORVEX_BENCH_FLIP=value flips one bit of the
// written file's header, or of a value in its middle, just before the
// benchmark reads it back: bench/flip_check.sh runs each benchmark so and
// wants it to fail, which shows that its check looks at what it claims to.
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

enum class Flip { kNone, kHeader, kValue };

inline Flip asked_flip() {
    const char* asked = std::getenv("KORVEX_BENCH_FLIP");
    if (!asked) return Flip::kNone;
    if (std::strcmp(asked, "header") == 0) return Flip::kHeader;
    if (std::strcmp(asked, "value") == 0) return Flip::kValue;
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
