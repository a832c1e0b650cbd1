// libFuzzer target for the import's text layer on in-memory files: lines,
// fields, content hints, heading names, the separator guess and the time and
// date readers. The walk of get_field must agree with split_fields on every
// index. analysis_tests runs the same body over the seed corpus. Build by
// hand from the repository root (one line):
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -Iapp -Iinclude
//     tests/analysis/fuzz_text_import.cpp app/analysis/import/import_text.cpp -o fuzz_text_import
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis/import/import_text.h"

using namespace korvex::analysis;

namespace {

void check(bool ok) {
    if (!ok) std::abort();
}

void fuzz_line(const std::string& line, char separator, std::vector<std::string_view>& fields) {
    split_fields(line, separator, fields);
    const int k = count_fields(line, separator);
    check(int(fields.size()) == k);
    const int shown = k < 64 ? k : 64;
    for (int i = 0; i < shown + 2; ++i) check(get_field(line, separator, i) == fields[size_t(i % k)]);
    for (int i = 0; i < shown; ++i) {
        const std::string_view f = fields[size_t(i)];
        check(classify_field(f) >= kColumnAbsoluteTime && classify_field(f) <= kColumnSignal);
        heading_kind(f);
        relative_time_ticks(f);
        int32_t parts[4] = {};
        check(read_time_of_day(f, parts, true) >= 1 && read_time_of_day(f, parts, false) <= 4);
        check(read_date(f, parts, true) >= 1 && read_date(f, parts, false) <= 3);
    }
    check(is_valid_utf8(line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    ImportLineReader reader;
    reader.attach_memory(text, size);
    std::string line;
    std::vector<std::string_view> fields;
    char separator = ';';
    size_t taken = 0;
    for (bool first = true; reader.read_line(line, first); first = false) {
        if (first) separator = guess_separator(line);
        check(reader.last_raw_length() > 0);
        taken += reader.last_raw_length();
        fuzz_line(line, separator, fields);
        fuzz_line(line, ' ', fields);
    }
    // Every byte but a skipped byte-order mark was taken by some line.
    check(taken == size || taken + 3 == size);
    return 0;
}
